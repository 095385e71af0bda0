#pragma once
// What the NESYS SETTINGS page needs of the network service and the LAN: the service's state,
// connecting and disconnecting, the address and location texts, the versions.
#include <cstdint>

enum TestServiceState : int32_t {
  kTestServiceStopped = 0,
  kTestServiceOnline = 1,
  kTestServiceFailed = 3,
};

struct TestNetworkTexts {
  const char* locationName = "";
  const char* locationAddress = "";
  const char* globalAddress = "";
  const char* ipAddress = "";
  const char* subnetMask = "";
  const char* mac = "";  // twelve hex characters, or fewer when unknown
  const char* gateway = "";
  const char* dhcpServer = "";
  const char* dnsServer = "";
  const char* serviceVersion = "";
  const char* clientVersion = "";
};

class TestNetworkService {
 public:
  virtual ~TestNetworkService() = default;
  // The LAN transport, started so that the address information can be read.
  virtual void StartLan() = 0;
  virtual void StopLan() = 0;
  // 0 stopped, 1 online, 3 failed; anything else is on its way.
  virtual int32_t GetState() = 0;
  virtual void Connect() = 0;
  virtual void Disconnect() = 0;
  virtual void Update() = 0;
  // Asks the service for the global address and the network configuration.
  virtual void RequestAddresses() = 0;
  virtual TestNetworkTexts Texts() = 0;
};

// Over the program's network-service adapter and LAN transport.
TestNetworkService& NesysTestNetworkService();
