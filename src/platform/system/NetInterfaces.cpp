/*
 * Each query walks the IPv4 entries from getifaddrs through ForEachIpv4, which frees the list
 * after every walk and stops as soon as the visitor returns true. Each public function collects
 * its answer in a local that the visitor captures. The launcher settings override the local
 * address, the broadcast target and the port when they hold a usable value.
 */
#include "platform/system/NetInterfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include "platform/system/LaunchSettings.h"
#include "platform/system/Socket.h"

namespace platform {
namespace {

constexpr uint32_t kLoopbackHost = 0x0100007Fu;  // 127.0.0.1 in network order
constexpr uint32_t kDefaultMask = 0x00FFFFFFu;   // 255.255.255.0 in network order

// An empty setting and a failed parse (TextToAddress giving 0xFFFFFFFF) both come back as 0, which
// callers read as "not pinned".
uint32_t PinnedAddress(const std::string& text) {
  if (text.empty()) return 0;
  const uint32_t a = TextToAddress(text.c_str());
  return a == 0xFFFFFFFFu ? 0 : a;
}

// Calls visit for every IPv4 entry of the interface list; stops when it returns true.
template <typename Visit>
bool ForEachIpv4(Visit visit) {
  ifaddrs* list = nullptr;
  // When getifaddrs fails, the visitor never runs and the walk reports false, leaving the caller's
  // default in place.
  if (getifaddrs(&list) != 0) return false;
  bool found = false;
  for (ifaddrs* i = list; i != nullptr && !found; i = i->ifa_next) {
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
    found = visit(*i, reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
  }
  freeifaddrs(list);
  return found;
}

}  // namespace

bool FindLocalAddress(uint32_t* address) {
  if (const uint32_t pinned = PinnedAddress(Settings().lanAddress)) {
    *address = pinned;
    return true;
  }
  // The lowest address, as the sorted address table of the original system would list it.
  uint32_t best = 0;
  ForEachIpv4([&](const ifaddrs&, uint32_t a) {
    if (a == 0 || a == kLoopbackHost) return false;
    if (best == 0 || ntohl(a) < ntohl(best)) best = a;
    // Returning false keeps the walk going over every entry.
    return false;
  });
  if (best == 0) return false;
  *address = best;
  return true;
}

uint32_t FirstInterfaceIndex() {
  uint32_t index = 0;
  ForEachIpv4([&](const ifaddrs& i, uint32_t) {
    index = if_nametoindex(i.ifa_name);
    // The walk stops at the first entry whose name resolves to an index; a failed lookup moves on.
    return index != 0;
  });
  return index;
}

uint32_t FindInterfaceIndex(uint32_t address) {
  uint32_t index = 0;
  const bool loopback = (ntohl(address) >> 24) == 127;
  ForEachIpv4([&](const ifaddrs& i, uint32_t a) {
    // Every 127.x address lives on the loopback interface, whatever it lists.
    const bool match = a == address || (loopback && (i.ifa_flags & IFF_LOOPBACK) != 0);
    if (match) index = if_nametoindex(i.ifa_name);
    return index != 0;
  });
  return index;
}

int32_t IsInterfaceUp(uint32_t index) {
  if (index == 0) return 0;
  char name[IF_NAMESIZE] = {};
  if (if_indextoname(index, name) == nullptr) return 0;
  int32_t up = 0;
  ForEachIpv4([&](const ifaddrs& i, uint32_t) {
    if (std::string(i.ifa_name) != name) return false;
    // The first IPv4 entry with that name decides, and both UP and RUNNING are required. A name
    // with no IPv4 entry stays 0.
    up = (i.ifa_flags & IFF_UP) != 0 && (i.ifa_flags & IFF_RUNNING) != 0;
    return true;
  });
  return up;
}

uint32_t FindSubnetMask(uint32_t address) {
  uint32_t mask = kDefaultMask;
  const bool loopback = (ntohl(address) >> 24) == 127;
  ForEachIpv4([&](const ifaddrs& i, uint32_t a) {
    const bool match = a == address || (loopback && (i.ifa_flags & IFF_LOOPBACK) != 0);
    // A matching entry without a netmask is passed over, and the walk keeps looking.
    if (!match || i.ifa_netmask == nullptr) return false;
    mask = reinterpret_cast<const sockaddr_in*>(i.ifa_netmask)->sin_addr.s_addr;
    return true;
  });
  return mask;
}

uint16_t LanProtocolPort(uint16_t defaultPort) {
  const int64_t pinned = Settings().lanPort;
  // Zero, negative or too-large values fall back to the default; for example, 70000 gives
  // defaultPort.
  return pinned > 0 && pinned <= 65535 ? static_cast<uint16_t>(pinned) : defaultPort;
}

uint32_t BroadcastTarget() {
  const uint32_t pinned = PinnedAddress(Settings().lanBroadcast);
  return pinned != 0 ? pinned : 0xFFFFFFFFu;
}

}  // namespace platform
