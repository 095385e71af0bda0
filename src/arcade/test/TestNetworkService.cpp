/*
 * Implements TestNetworkService over the NetworkSystem and NesysAdapter singletons, mostly by
 * forwarding each call. NesysTestNetworkService hands out one static instance. That instance
 * remembers whether it started the LAN transport, so StopLan leaves alone a transport that was
 * already running.
 */
#include "arcade/test/TestNetworkService.h"

#include "net/lan/NetworkSystem.h"
#include "net/nesys/NesysAdapter.h"

namespace {

class NesysService final : public TestNetworkService {
 public:
  // The transport is stopped again only when this page started it.
  void StartLan() override {
    NetworkSystem& lan = NetworkSystem::Instance();
    startedHere_ = lan.IsStarted() == 0;
    if (startedHere_) lan.Start();
  }
  void StopLan() override {
    if (startedHere_) NetworkSystem::Instance().Stop();
    // The flag is cleared, so a second StopLan does nothing.
    startedHere_ = false;
  }
  int32_t GetState() override { return NesysAdapter::Instance().GetState(); }
  void Connect() override { NesysAdapter::Instance().Connect(); }
  void Disconnect() override { NesysAdapter::Instance().Disconnect(); }
  void Update() override { NesysAdapter::Instance().Update(); }
  void RequestAddresses() override {
    NesysAdapter& adapter = NesysAdapter::Instance();
    // Requests both the global address and the network configuration that Texts later reads.
    adapter.RequestGlobalAddress();
    adapter.RequestNetworkConfig();
  }
  TestNetworkTexts Texts() override {
    NesysAdapter& adapter = NesysAdapter::Instance();
    TestNetworkTexts texts;
    texts.serviceVersion = adapter.GetServiceVersion();
    texts.clientVersion = adapter.GetClientVersion();
    // The versions are always filled. The location and address fields are read only once the
    // adapter has started; otherwise they keep the defaults TestNetworkTexts gives them.
    if (adapter.IsStarted() == 0) return texts;
    texts.locationName = adapter.GetLocationName();
    texts.locationAddress = adapter.GetLocationAddress();
    texts.globalAddress = adapter.GetGlobalAddressRecord().address.text;
    const NesysNetworkConfigRecord& config = adapter.GetNetworkConfigRecord();
    texts.ipAddress = config.ipAddress.text;
    texts.subnetMask = config.subnetMask.text;
    texts.mac = config.mac;
    texts.gateway = config.gateway.text;
    texts.dhcpServer = config.dhcpServer.text;
    texts.dnsServer = config.dnsServer.text;
    return texts;
  }

 private:
  bool startedHere_ = false;
};

}  // namespace

TestNetworkService& NesysTestNetworkService() {
  static NesysService service;
  return service;
}
