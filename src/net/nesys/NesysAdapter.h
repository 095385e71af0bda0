#pragma once
// The game's side of the network service: the connection state, the client's events handled
// one per frame on the main thread, the member records that keep the replies' results, the
// listeners, the card, ranking and download services and the content file loader.
#include <cstdint>

#include "core/Result.h"
#include "net/nesys/ContentFiles.h"
#include "net/nesys/NesysCardService.h"
#include "net/nesys/NesysEventListener.h"
#include "net/nesys/NesysMemberRecords.h"
#include "net/nesys/NesysRankingState.h"
#include "net/nesys/NesysWire.h"
#include "platform/system/CriticalSection.h"

enum NesysAdapterState : int32_t {
  kNesysOffline = 0,
  kNesysOnline = 1,
  kNesysConnecting = 2,
  kNesysError = 3,
  kNesysTerminating = 4,
};

class NesysAdapter {
 public:
  static constexpr int32_t kRingPlaces = 17;
  static constexpr int32_t kTerminateFrames = 600;

  static NesysAdapter& Instance();

  // The pipe the client opens (tests point it at their own simulated service).
  void SetPipeName(const char* pipeName) { pipeName_ = pipeName; }

  Result Start();
  void Shutdown();
  void Connect();
  void Disconnect();
  void Update();

  NesysCardService& GetCardService() { return *cards_; }
  NesysRankingState& GetRankingService() { return *ranking_; }
  NesysDownloadList& GetDownloadList() { return downloads_; }
  ContentFileLoader& GetContentLoader() { return contentLoader_; }
  const char* GetClientVersion() const { return nesys::kLibraryVersion; }
  const char* GetServiceVersion() const;
  int32_t IsStarted() const { return started_; }
  int32_t AddListener(NesysEventListener* listener);
  void RemoveListener(NesysEventListener* listener);
  const NesysListenerList& GetListeners() const { return listeners_; }

  // Network status.
  const NesysSessionRecord& GetSessionRecord() const { return *session_; }
  const NesysServiceRecord& GetServiceRecord() const { return *service_; }
  int32_t RequestGlobalAddress();
  const NesysGlobalAddressRecord& GetGlobalAddressRecord() const { return *globalAddress_; }
  int32_t RequestRt(const char* text);
  const NesysRtRecord& GetRtRecord() const { return *rt_; }
  int32_t RequestNetworkConfig();
  const NesysNetworkConfigRecord& GetNetworkConfigRecord() const { return *networkConfig_; }
  int32_t GetState() const { return state_; }
  int32_t ReportMode(int32_t attract);

  // Location information (-1 and empty texts until a session brought a location record).
  int32_t GetLocationId() const { return locationId_; }
  const char* GetLocationName() const { return locationName_; }
  const char* GetLocationAddress() const { return locationAddress_; }
  const char* GetLocationThird() const { return locationThird_; }

  // The client's callback: stores the event in the ring (-1 when the ring is full).
  static int32_t OnClientEvent(int32_t online, int32_t event, int32_t zero);

 private:
  // The adapter's own listener: session and service results move the connection state.
  class OwnListener final : public NesysEventListener {
   public:
    explicit OwnListener(NesysAdapter& adapter) : adapter_(adapter) {}
    void OnSession(const NesysSessionRecord& record) override;
    void OnService(const NesysServiceRecord& record) override;

   private:
    NesysAdapter& adapter_;
  };

  NesysAdapter() = default;
  ~NesysAdapter();

  void ResetMembers();
  void FailConnection();
  void ClearRing();
  bool TakeEvent(int32_t* event);
  void DeleteMembers();

  NesysCardService* cards_ = nullptr;
  NesysRankingState* ranking_ = nullptr;
  NesysSessionRecord* session_ = nullptr;
  NesysDownloadRecord* download_ = nullptr;
  NesysServiceRecord* service_ = nullptr;
  NesysGlobalAddressRecord* globalAddress_ = nullptr;
  NesysRtRecord* rt_ = nullptr;
  NesysNetworkConfigRecord* networkConfig_ = nullptr;
  NesysServiceVersionRecord* version_ = nullptr;

  int32_t started_ = 0;
  int32_t firstOpen_ = 1;
  int32_t state_ = kNesysOffline;
  NesysListenerList listeners_;
  OwnListener ownListener_{*this};
  int32_t locationId_ = -1;
  char locationName_[31] = {};
  char locationAddress_[33] = {};
  char locationThird_[33] = {};
  int32_t terminateCounter_ = 0;
  NesysDownloadList downloads_;
  ContentFileLoader contentLoader_;
  const char* pipeName_ = nesys::kPipeName;

  platform::CriticalSection ringLock_;
  int32_t ring_[kRingPlaces] = {};
  int32_t ringWrite_ = -1;
  int32_t ringRead_ = -1;
};
