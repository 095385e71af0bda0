/*
 * Runs the game's side of the network service as one static instance. Start allocates nine member
 * records and registers the adapter's own listener first. Connect then opens the client's pipe, or
 * restarts the session on an open pipe. Update, once per frame, takes at most one client event
 * from a locked ring, passes it to every member record with the listener list, and then follows
 * the client's online flag. The client's callback touches only the ring. OwnListener turns session
 * and service replies into connection state. Start must precede Connect and Update, and Shutdown
 * undoes Start.
 */
#include "net/nesys/NesysAdapter.h"

#include <cstring>
#include <new>

#include "net/nesys/NesysClient.h"
#include "platform/system/ProgramEnding.h"

NesysAdapter& NesysAdapter::Instance() {
  static NesysAdapter adapter;
  return adapter;
}

// At a mid-run exit (see ProgramEnding.h) only the threads stop: the content decryptor's worker
// and the service client's reader and dispatcher.
NesysAdapter::~NesysAdapter() {
  if (platform::EndingMidRun()) {
    ContentDecryptor::Destroy();
    NesysClientClose();
    return;
  }
  // Shutdown does nothing if Start never ran.
  Shutdown();
}

// Repeated calls return kOk without reallocating. If any nothrow allocation fails, all nine
// records are deleted and started_ stays 0.
Result NesysAdapter::Start() {
  if (started_ != 0) return kOk;
  cards_ = new (std::nothrow) NesysCardService(*this);
  ranking_ = new (std::nothrow) NesysRankingState();
  session_ = new (std::nothrow) NesysSessionRecord();
  download_ = new (std::nothrow) NesysDownloadRecord();
  service_ = new (std::nothrow) NesysServiceRecord();
  globalAddress_ = new (std::nothrow) NesysGlobalAddressRecord();
  rt_ = new (std::nothrow) NesysRtRecord();
  networkConfig_ = new (std::nothrow) NesysNetworkConfigRecord();
  version_ = new (std::nothrow) NesysServiceVersionRecord();
  if (cards_ == nullptr || ranking_ == nullptr || session_ == nullptr || download_ == nullptr ||
      service_ == nullptr || globalAddress_ == nullptr || rt_ == nullptr ||
      networkConfig_ == nullptr || version_ == nullptr) {
    DeleteMembers();
    return kErrOutOfMemory;
  }
  // firstOpen_ makes the next Connect open the pipe rather than send start.
  downloads_.Bind(download_);
  firstOpen_ = 1;
  // The list is emptied before the own listener is added, so after Start that listener is first.
  listeners_ = NesysListenerList{};
  ClearRing();
  state_ = kNesysOffline;
  ResetMembers();
  AddListener(&ownListener_);
  contentLoader_.ClearEvents();
  ContentDecryptor::Create(&ContentFileLoader::OnProgress, &contentLoader_);
  started_ = 1;
  terminateCounter_ = 0;
  return kOk;
}

// The decryptor stops before the loader releases its slots. The client closes before the records
// are deleted, and the ring is cleared last.
void NesysAdapter::Shutdown() {
  if (started_ == 0) return;
  ContentDecryptor::Destroy();
  contentLoader_.ReleaseSlots();
  NesysClientClose();
  firstOpen_ = 1;
  RemoveListener(&ownListener_);
  DeleteMembers();
  downloads_.Bind(nullptr);
  ClearRing();
  started_ = 0;
}

// Deleting null is harmless, so Start's failure path can call this with only some records
// allocated. Nulling makes a second call harmless.
void NesysAdapter::DeleteMembers() {
  delete cards_;
  delete ranking_;
  delete session_;
  delete download_;
  delete service_;
  delete globalAddress_;
  delete rt_;
  delete networkConfig_;
  delete version_;
  cards_ = nullptr;
  ranking_ = nullptr;
  session_ = nullptr;
  download_ = nullptr;
  service_ = nullptr;
  globalAddress_ = nullptr;
  rt_ = nullptr;
  networkConfig_ = nullptr;
  version_ = nullptr;
}

// Every member in member order; the location is forgotten with the session.
void NesysAdapter::ResetMembers() {
  NesysMemberRecord* members[] = {cards_, ranking_, session_, download_, service_,
                                  globalAddress_, rt_, networkConfig_, version_};
  for (NesysMemberRecord* member : members) member->Reset();
  locationId_ = -1;
  locationName_[0] = locationAddress_[0] = locationThird_[0] = 0;
}

// Used when a connect fails or a session or service reply reports an error; it fails every card
// request and the ranking.
void NesysAdapter::FailConnection() {
  cards_->FailAll();
  ranking_->Fail();
}

// Acts only from offline after Start. The first connect opens the pipe with OnClientEvent as
// callback, where -1 is failure. Later connects drop the previous session's queued events and send
// start instead.
void NesysAdapter::Connect() {
  if (started_ == 0 || state_ != kNesysOffline) return;
  bool connected;
  if (firstOpen_ == 0) {
    ClearRing();
    connected = NesysClientSendStart() != 0;
  } else {
    connected = NesysClientOpen(&NesysAdapter::OnClientEvent, pipeName_) != -1;
    if (connected) firstOpen_ = 0;
  }
  // On success the session and service records wait for their replies. Update or OnService later
  // moves Connecting to Online.
  if (connected) {
    session_->state = kNesysRecordWaiting;
    service_->state = kNesysRecordWaiting;
    state_ = kNesysConnecting;
  } else {
    state_ = kNesysError;
    FailConnection();
  }
}

void NesysAdapter::Disconnect() {
  if (started_ == 0 || state_ == kNesysOffline || state_ == kNesysTerminating) return;
  // If the terminate request goes out, Terminating lasts until a service reply of kind 1 or
  // kTerminateFrames Update calls. Otherwise the state drops to offline at once.
  if (NesysClientSendTerminate() > 0) {
    state_ = kNesysTerminating;
    terminateCounter_ = 0;
  } else {
    state_ = kNesysOffline;
    ResetMembers();
  }
}

// Only the event is kept. After a clear, ringWrite_ is -1, so the first event goes to place 0. At
// most 16 of the 17 places fill: with read at 0 and write at 16, the next index wraps to 0 and the
// event is refused with -1.
int32_t NesysAdapter::OnClientEvent(int32_t, int32_t event, int32_t) {
  NesysAdapter& self = Instance();
  platform::ScopedLock hold(self.ringLock_);
  if (self.ringWrite_ < 0) {
    self.ring_[0] = event;
    self.ringWrite_ = 1;
    self.ringRead_ = 0;
    return 0;
  }
  const int32_t next = (self.ringWrite_ + 1) % kRingPlaces;
  if (next == self.ringRead_) return -1;
  self.ring_[self.ringWrite_] = event;
  self.ringWrite_ = next;
  return 0;
}

// Emptying the ring also lets the client hand over replies again.
void NesysAdapter::ClearRing() {
  {
    platform::ScopedLock hold(ringLock_);
    ringWrite_ = ringRead_ = -1;
  }
  NesysClientReleaseAllEvents();
}

bool NesysAdapter::TakeEvent(int32_t* event) {
  platform::ScopedLock hold(ringLock_);
  // A negative read index means nothing has arrived since the last clear; equal indices mean every
  // event was taken.
  if (ringRead_ < 0 || ringRead_ == ringWrite_) return false;
  *event = ring_[ringRead_];
  ringRead_ = (ringRead_ + 1) % kRingPlaces;
  return true;
}

void NesysAdapter::Update() {
  if (started_ == 0) return;
  // The content loader's event comes first. Only one client event is handled per call, so a burst
  // of replies takes several frames.
  contentLoader_.ApplyEvent();
  int32_t event = 0;
  if (TakeEvent(&event)) {
    NesysMemberRecord* members[] = {cards_, ranking_, session_, download_, service_,
                                    globalAddress_, rt_, networkConfig_, version_};
    for (NesysMemberRecord* member : members) member->OnEvent(event, listeners_);
    // The reply's stored data may now give way to the next reply.
    NesysClientReleaseEvent();
  }
  // Losing the link moves Online back to Connecting, and regaining it moves Connecting or Error to
  // Online. Terminating ignores the flag and counts calls instead.
  const int32_t online = NesysClientIsOnline();
  switch (state_) {
    case kNesysOnline:
      if (online == 0) state_ = kNesysConnecting;
      break;
    case kNesysConnecting:
    case kNesysError:
      if (online == 1) state_ = kNesysOnline;
      break;
    case kNesysTerminating:
      if (++terminateCounter_ >= kTerminateFrames) {
        state_ = kNesysOffline;
        ResetMembers();
        terminateCounter_ = 0;
      }
      break;
    default: break;
  }
}

const char* NesysAdapter::GetServiceVersion() const {
  // Empty until the version reply, requested after a session, has been received.
  if (started_ == 0 || version_->state != kNesysRecordReceived) return "";
  return version_->text;
}

int32_t NesysAdapter::AddListener(NesysEventListener* listener) {
  // A listener already in the list returns 1 without a second entry. 0 means all kCapacity places
  // are full.
  for (int32_t i = 0; i < listeners_.count; ++i) {
    if (listeners_.listeners[i] == listener) return 1;
  }
  if (listeners_.count == NesysListenerList::kCapacity) return 0;
  listeners_.listeners[listeners_.count++] = listener;
  return 1;
}

void NesysAdapter::RemoveListener(NesysEventListener* listener) {
  for (int32_t i = 0; i < listeners_.count; ++i) {
    if (listeners_.listeners[i] != listener) continue;
    // Later entries move down one place, keeping their order. An absent listener is ignored.
    for (int32_t j = i + 1; j < listeners_.count; ++j) {
      listeners_.listeners[j - 1] = listeners_.listeners[j];
    }
    listeners_.listeners[--listeners_.count] = nullptr;
    return;
  }
}

// The network status requests: one per record at a time, online only; 0 written, 1 refused or
// not written, 2 while the record waits.
int32_t NesysAdapter::RequestGlobalAddress() {
  if (state_ != kNesysOnline) return 1;
  if (globalAddress_->state == kNesysRecordWaiting) return 2;
  // The record is marked waiting before sending. A client result other than 1 puts it back to idle
  // and returns 1.
  globalAddress_->state = kNesysRecordWaiting;
  if (NesysClientRequestGlobalAddress() == 1) return 0;
  globalAddress_->state = kNesysRecordIdle;
  return 1;
}

int32_t NesysAdapter::RequestRt(const char* text) {
  if (state_ != kNesysOnline) return 1;
  if (rt_->state == kNesysRecordWaiting) return 2;
  rt_->state = kNesysRecordWaiting;
  if (NesysClientRequestRt(text) == 1) return 0;
  rt_->state = kNesysRecordIdle;
  return 1;
}

int32_t NesysAdapter::RequestNetworkConfig() {
  if (state_ != kNesysOnline) return 1;
  if (networkConfig_->state == kNesysRecordWaiting) return 2;
  networkConfig_->state = kNesysRecordWaiting;
  if (NesysClientRequestNetworkConfig() == 1) return 0;
  networkConfig_->state = kNesysRecordIdle;
  return 1;
}

int32_t NesysAdapter::ReportMode(int32_t attract) {
  if (started_ == 0) return 0;
  // Returns 0 before Start, otherwise the client's result, with attract reduced to 0 or 1.
  return NesysClientReportMode(attract != 0 ? 1 : 0);
}

void NesysAdapter::OwnListener::OnSession(const NesysSessionRecord& record) {
  NesysAdapter& a = adapter_;
  // Session kinds 0 and 1 succeed. The location texts are cut at 30, 32 and 32 bytes with a
  // terminator added, and the service version is requested. Any other kind is an error that fails
  // pending card and ranking requests.
  if (record.kind == 0 || record.kind == 1) {
    nesys::LocationRecord location;
    NesysClientGetLocationRecord(&location);
    a.locationId_ = location.locationId;
    std::memcpy(a.locationName_, location.name, 30);
    a.locationName_[30] = 0;
    std::memcpy(a.locationAddress_, location.address, 32);
    a.locationAddress_[32] = 0;
    std::memcpy(a.locationThird_, location.third, 32);
    a.locationThird_[32] = 0;
    NesysClientRequestServiceVersion();
    a.version_->state = kNesysRecordWaiting;
    return;
  }
  a.state_ = kNesysError;
  a.FailConnection();
}

void NesysAdapter::OwnListener::OnService(const NesysServiceRecord& record) {
  NesysAdapter& a = adapter_;
  switch (record.kind) {
    case 0:
      // A ready reply still queued when the game asked to terminate does not bring the
      // session back.
      if (a.state_ != kNesysTerminating) a.state_ = kNesysOnline;
      break;
    // Kind 1 ends a pending terminate; outside Terminating it changes nothing.
    case 1:
      if (a.state_ == kNesysTerminating) {
        a.state_ = kNesysOffline;
        a.ResetMembers();
      }
      break;
    default:
      a.state_ = kNesysError;
      a.FailConnection();
      break;
  }
}
