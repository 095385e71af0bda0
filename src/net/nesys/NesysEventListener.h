#pragma once
// Receivers of the network service's results. Every handler does nothing unless overridden;
// the adapter calls them on the main thread while it handles an event.
#include <cstdint>

struct NesysSessionRecord;
struct NesysServiceRecord;
struct NesysGlobalAddressRecord;
struct NesysRtRecord;
struct NesysNetworkConfigRecord;
struct NesysCardRequest;
struct NesysContentEntry;
class NesysRankingState;

class NesysEventListener {
 public:
  virtual void OnSession(const NesysSessionRecord&) {}
  virtual void OnService(const NesysServiceRecord&) {}
  virtual void OnMessage(int32_t) {}
  virtual void OnGlobalAddress(const NesysGlobalAddressRecord&) {}
  virtual void OnRtResult(const NesysRtRecord&) {}
  virtual void OnNetworkConfig(const NesysNetworkConfigRecord&) {}
  virtual void OnCardCreated(const NesysCardRequest&) {}
  virtual void OnCardLoaded(const NesysCardRequest&) {}
  virtual void OnCardResultSaved(const NesysCardRequest&) {}
  virtual void OnCardTransferred(const NesysCardRequest&) {}
  virtual void OnCardValue(const NesysCardRequest&) {}
  virtual void OnRankingList(const NesysRankingState&) {}
  virtual void OnNewsEntry(const NesysContentEntry&) {}
  virtual void OnDownloadList(int32_t) {}
  virtual ~NesysEventListener() = default;
};

// The adapter's listeners, kept compact.
struct NesysListenerList {
  static constexpr int32_t kCapacity = 16;
  int32_t count = 0;
  NesysEventListener* listeners[kCapacity] = {};
};

// The adapter's members: each keeps what one kind of reply brought.
class NesysMemberRecord {
 public:
  virtual ~NesysMemberRecord() = default;
  virtual void Reset() = 0;
  virtual void OnEvent(int32_t event, const NesysListenerList& listeners) = 0;
};

// Calls a handler of every listener in order.
template <typename Call>
void ForEachListener(const NesysListenerList& list, Call call) {
  for (int32_t i = 0; i < list.count; ++i) {
    if (list.listeners[i] != nullptr) call(*list.listeners[i]);
  }
}
