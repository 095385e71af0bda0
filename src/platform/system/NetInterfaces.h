#pragma once
// The host's IPv4 interfaces as the LAN transport needs them: the cabinet's address, the
// interface that carries it and its link state, the subnet it belongs to and where broadcasts
// go. The launcher settings may pin the address (lan_address) and the broadcast target
// (lan_broadcast), which lets several cabinets share one machine on 127.0.0.x. Addresses are in
// network byte order.
#include <cstdint>

namespace platform {

// The pinned address when the settings give one; else the lowest interface address that is
// neither 127.0.0.1 nor 0. False when there is none.
bool FindLocalAddress(uint32_t* address);
// The index of the first interface of the system (0 when there is none).
uint32_t FirstInterfaceIndex();
// The index of the interface that carries the address (0 when none does).
uint32_t FindInterfaceIndex(uint32_t address);
// 1 when the interface is up and running, 0 when it is down or unknown.
int32_t IsInterfaceUp(uint32_t index);
// The subnet mask of the interface that carries the address; 255.255.255.0 when no interface
// carries it.
uint32_t FindSubnetMask(uint32_t address);
// The pinned broadcast target, else 255.255.255.255.
uint32_t BroadcastTarget();
// The pinned port of the LAN protocol, else the given default.
uint16_t LanProtocolPort(uint16_t defaultPort);

}  // namespace platform
