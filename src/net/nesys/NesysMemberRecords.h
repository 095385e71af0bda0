#pragma once
// The adapter's records of the session, the service, the global address, the "rt" query, the
// network configuration and the service version. Each takes its events only while its state is
// 1 (waiting for its reply).
#include <cstdint>

#include "net/nesys/NesysEventListener.h"

enum NesysRecordState : int32_t {
  kNesysRecordIdle = 0,
  kNesysRecordWaiting = 1,
  kNesysRecordReceived = 2,
};

// Session kinds: 0 session with full data, 1 session, 2 and above a session error.
struct NesysSessionRecord final : NesysMemberRecord {
  int32_t state = 0;
  int32_t code = 0;
  int32_t kind = 0;
  void Reset() override;
  void OnEvent(int32_t event, const NesysListenerList& listeners) override;
};

// The session kind of an error code of a refused session.
int32_t NesysSessionErrorKind(int32_t code);

// Service kinds: 0 ready, 1 terminated, 2 error.
struct NesysServiceRecord final : NesysMemberRecord {
  int32_t state = 0;
  int32_t code = 0;
  int32_t kind = 1;
  int32_t GetKind() const { return kind; }
  void Reset() override;
  void OnEvent(int32_t event, const NesysListenerList& listeners) override;
};

// A dotted IPv4 text and its address in network byte order (0 and "" when it does not parse).
struct NesysAddress {
  uint32_t address = 0;
  char text[16] = {};
  void Take(const char* dotted);
};

struct NesysGlobalAddressRecord final : NesysMemberRecord {
  int32_t state = 0;
  int32_t code = 0;
  NesysAddress address;
  void Reset() override;
  void OnEvent(int32_t event, const NesysListenerList& listeners) override;
};

struct NesysRtRecord final : NesysMemberRecord {
  int32_t state = 0;
  int32_t code = 0;
  int32_t number1 = 0;
  int32_t number2 = 0;
  NesysAddress addressA;
  NesysAddress addressB;
  int32_t number3 = 0;
  int32_t number4 = 0;
  void Reset() override;
  void OnEvent(int32_t event, const NesysListenerList& listeners) override;
};

struct NesysNetworkConfigRecord final : NesysMemberRecord {
  int32_t state = 0;
  int32_t code = 0;
  int32_t first = 0;
  NesysAddress gateway;
  NesysAddress ipAddress;
  NesysAddress subnetMask;
  NesysAddress dhcpServer;
  NesysAddress dnsServer;
  char mac[32] = {};
  void Reset() override;
  void OnEvent(int32_t event, const NesysListenerList& listeners) override;
};

struct NesysServiceVersionRecord final : NesysMemberRecord {
  int32_t state = 0;
  int32_t code = 0;
  char text[1024] = {};
  void Reset() override;
  void OnEvent(int32_t event, const NesysListenerList& listeners) override;
};
