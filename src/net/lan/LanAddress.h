#pragma once
// A cabinet's IPv4 address with its dotted text, refreshed whenever the address is stored.
#include <cstdint>

#include "platform/system/Socket.h"

struct LanAddress {
  uint32_t address = 0xFFFFFFFFu;  // network byte order; the default is the parser's "none"
  char text[16] = {};

  void Set(uint32_t value) {
    address = value;
    platform::AddressToText(value, text);
  }
  void Clear() {
    address = 0xFFFFFFFFu;
    text[0] = '\0';
  }
};

// What a peer connection is opened with.
struct LanConnectParams {
  int32_t mode;                     // 0 connect to the address, 1 adopt the accepted socket
  platform::SocketHandle accepted;  // mode 1
  LanAddress address;               // mode 0
  uint16_t udpPort;
  uint16_t tcpPort;
};

// UDP and TCP port of the LAN protocol; the platform may pin another one.
constexpr uint16_t kLanPort = 30000;
uint16_t LanPort();
