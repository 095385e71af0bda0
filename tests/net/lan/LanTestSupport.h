#pragma once
// Helpers of the LAN tests: loopback cabinet addresses, plain POSIX sockets that play the other
// cabinet, and a listener that counts connections.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "net/lan/NetworkSystem.h"
#include "platform/system/LaunchSettings.h"

namespace lantest {

inline uint32_t Loopback(int last) { return htonl(0x7F000000u | static_cast<uint32_t>(last)); }

// The LAN port of this test process. Test runs of several worktrees share the machine's
// loopback, so each process takes its own port (below the ephemeral range) instead of 30000. It
// is fixed when the program starts, so that the cabinets it forks share it.
inline const uint16_t kTestPort = static_cast<uint16_t>(20000 + getpid() % 12000);
inline uint16_t TestPort() { return kTestPort; }

// Pins the cabinet's address, the loopback broadcast target and the test's port.
inline void UseCabinetAddress(int last) {
  char text[16];
  std::snprintf(text, sizeof(text), "127.0.0.%d", last);
  platform::Settings().lanAddress = text;
  platform::Settings().lanBroadcast = "127.255.255.255";
  platform::Settings().lanPort = TestPort();
}

inline void ForgetCabinetAddress() {
  platform::Settings().lanAddress.clear();
  platform::Settings().lanBroadcast.clear();
  platform::Settings().lanPort = 0;
}

inline sockaddr_in Address(uint32_t address, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = address;
  a.sin_port = htons(port);
  return a;
}

// A blocking socket of the given type bound to address:port.
inline int BoundSocket(int type, uint32_t address, uint16_t port) {
  const int fd = socket(AF_INET, type, 0);
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  const sockaddr_in a = Address(address, port);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof(a)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

inline int ConnectFrom(uint32_t from, uint32_t to, uint16_t port) {
  const int fd = BoundSocket(SOCK_STREAM, from, 0);
  const sockaddr_in a = Address(to, port);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof(a)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Reads exactly n bytes within timeoutMs; fewer on time-out or close.
inline std::vector<uint8_t> ReadBytes(int fd, size_t n, int timeoutMs = 2000) {
  std::vector<uint8_t> out;
  while (out.size() < n) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) break;
    uint8_t buffer[4096];
    const ssize_t got = recv(fd, buffer, std::min(sizeof(buffer), n - out.size()), 0);
    if (got <= 0) break;
    out.insert(out.end(), buffer, buffer + got);
  }
  return out;
}

// 1 when something (or the end of the stream) is waiting within timeoutMs.
inline bool Readable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, timeoutMs) > 0;
}

inline std::vector<uint8_t> Packet(int channel, const std::vector<uint8_t>& payload) {
  const uint16_t header = static_cast<uint16_t>((payload.size() << 5) | channel);
  std::vector<uint8_t> bytes = {static_cast<uint8_t>(header & 0xFF),
                                static_cast<uint8_t>(header >> 8)};
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

class CountingListener : public LanConnectionListener {
 public:
  void OnConnected(LanConnection*) override { ++connected; }
  void OnDisconnected(LanConnection*) override { ++disconnected; }
  const char* GetName() const override { return "Counting"; }
  int connected = 0;
  int disconnected = 0;
};

}  // namespace lantest
