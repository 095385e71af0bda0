#include "net/nesys/NesysConnect.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/system/DebugOutput.h"

namespace nesys {
namespace {

// Smallest body each reply needs for its fixed fields; shorter replies are not dispatched.
int32_t MinimumBody(ReplyBody body) {
  switch (body) {
    case ReplyBody::kStatus: return 12;
    case ReplyBody::kStatusText:
    case ReplyBody::kStatusData:
    case ReplyBody::kInList: return 4;
    case ReplyBody::kStart: return 119;
    case ReplyBody::kLocation: return static_cast<int32_t>(sizeof(LocationRecord));
    default: return 0;
  }
}

// Why a session reply cannot be read, or null when it can. The start reply must be filled
// exactly by its location record, its text of the length it states and its entries of the count
// it states; the short session reply must hold its location record.
const char* SessionReplyFault(ReplyBody body, const uint8_t* bytes, int32_t size) {
  if (body == ReplyBody::kLocation) {
    return size < static_cast<int32_t>(sizeof(LocationRecord))
               ? "the session reply is shorter than its location record"
               : nullptr;
  }
  if (body != ReplyBody::kStart) return nullptr;
  constexpr int32_t kFixed = 119;  // location record, text length, entry count, unread bytes
  if (size < kFixed) return "the start reply is shorter than its fixed fields";
  const uint32_t textLength = ReadLe32(bytes + 108);
  const auto room = static_cast<uint32_t>(size - kFixed);
  if (textLength > room) return "the start reply's text length passes its end";
  const uint64_t count = ReadLe32(bytes + 114 + textLength);
  if (count * sizeof(StartEntry) != room - textLength) {
    return "the start reply's entry count does not match its entries";
  }
  return nullptr;
}

// A zero-filled copy of the bytes with a terminating zero (the stored texts); null when no
// memory can be had.
char* CopyText(const uint8_t* bytes, int32_t length) {
  char* text = static_cast<char*>(std::calloc(static_cast<size_t>(length) + 1, 1));
  if (text != nullptr && length > 0) std::memcpy(text, bytes, static_cast<size_t>(length));
  return text;
}

void ReplaceText(StoredText* stored, const uint8_t* bytes, int32_t length) {
  std::free(stored->text);
  stored->text = CopyText(bytes, length);
  stored->length = stored->text != nullptr ? length : 0;
}

void ReplaceText(char** stored, const uint8_t* bytes, int32_t length) {
  std::free(*stored);
  *stored = CopyText(bytes, length);
}

void FreeText(StoredText* stored) {
  std::free(stored->text);
  stored->text = nullptr;
  stored->length = 0;
}

// A record stored from a body that may be shorter than the record: the missing bytes read 0.
template <typename Record>
Record* CopyRecord(const uint8_t* bytes, int32_t length) {
  auto* record = static_cast<Record*>(std::calloc(1, sizeof(Record)));
  if (record == nullptr) return nullptr;
  const size_t copied = length < static_cast<int32_t>(sizeof(Record)) ? static_cast<size_t>(length)
                                                                      : sizeof(Record);
  std::memcpy(record, bytes, copied);
  return record;
}

bool IsCardRequest(uint32_t kind) {
  return kind == kRequestCardLoad || kind == kRequestCardCreate ||
         kind == kRequestCardSaveResult || kind == kRequestCardTransfer ||
         kind == kRequestCardValue;
}

}  // namespace

NesysConnect::NesysConnect(EventCallback callback, const char* pipeName)
    : callback_(callback), pipeName_(pipeName) {
  pipeState_.store(kPipeInitialised, std::memory_order_release);
}

NesysConnect::~NesysConnect() {
  // Closing first: the service hangs up after the close request, which is no loss to report.
  closing_.store(1, std::memory_order_release);
  if (IsPipeOpen()) pipe_.Write(Request(kRequestClose).Bytes(), kHeaderSize);
  wake_.Set();
  if (threadsStarted_) {
    reader_.Wait();
    dispatcher_.Wait();
  }
  pipeOpen_.store(0, std::memory_order_release);
  pipe_.Close();
  FreeStored();
  DiscardGathered();
  std::free(gather_);
  for (int32_t i = 0; i < queueCount_; ++i) {
    std::free(queue_[(queueHead_ + i) % kReplyQueueSize].bytes);
  }
}

int32_t NesysConnect::Open() {
  if (callback_ == nullptr) return 0;
  online_.store(0, std::memory_order_release);
  if (OpenPipe()) {
    Send(Request(kRequestStart));
  } else {
    Notify(kEventClientError);
  }
  return 1;
}

bool NesysConnect::OpenPipe() {
  if (!pipe_.Open(pipeName_)) {
    pipeOpen_.store(0, std::memory_order_release);
    return false;
  }
  {
    platform::ScopedLock hold(lock_);
    gathered_ = 0;
    // Whatever the dropped connection still delivered is not this connection's.
    if (dropping_.exchange(0, std::memory_order_acq_rel) != 0) {
      for (; queueCount_ > 0; --queueCount_) {
        std::free(queue_[queueHead_].bytes);
        queueHead_ = (queueHead_ + 1) % kReplyQueueSize;
      }
    }
  }
  pipeOpen_.store(1, std::memory_order_release);
  pipeState_.store(kPipeOpen, std::memory_order_release);
  StartThreads();
  return true;
}

void NesysConnect::StartThreads() {
  if (threadsStarted_) return;
  threadsStarted_ = true;
  if (!reader_.Start(&NesysConnect::ReaderThread, this) ||
      !dispatcher_.Start(&NesysConnect::DispatchThread, this)) {
    // Without its threads the client can send but never hear back: treat the pipe as lost.
    pipeOpen_.store(0, std::memory_order_release);
    Notify(kEventClientError);
  }
}

void NesysConnect::Notify(int32_t event) {
  if (callback_ == nullptr) return;
  // Counted before the call: the receiver may take and release the event at once.
  heldEvents_.fetch_add(1, std::memory_order_acq_rel);
  if (callback_(online_.load(std::memory_order_acquire), event, 0) < 0) ReleaseEvent();
}

void NesysConnect::ReleaseEvent() {
  int32_t held = heldEvents_.load(std::memory_order_acquire);
  while (held > 0 && !heldEvents_.compare_exchange_weak(held, held - 1)) {
  }
  if (held == 1) wake_.Set();
}

void NesysConnect::ReleaseAllEvents() {
  heldEvents_.store(0, std::memory_order_release);
  wake_.Set();
}

int32_t NesysConnect::Send(const Request& request) {
  const uint32_t kind = request.Kind();
  if (kind < kRequestStart || kind > kRequestClose || kind == kRequestRefused) return 0;
  const bool card = IsCardRequest(kind);
  {
    platform::ScopedLock hold(storeLock_);
    if (card && status_.resultFlag == 2) return 2;
  }
  if (!request.IsValid()) return 0;
  // A new session is online once its own ready reply came, not before: the last session's mark
  // still stands when the reader has not yet heard that service go (a busy machine can keep it
  // from the processor for a while), and the cabinet would say it is online without a service.
  if (kind == kRequestStart) online_.store(0, std::memory_order_release);
  // A service that started after the game is reached here: the pipe opens again on demand. A
  // pipe that cannot be had counts as a failed write.
  if (!IsPipeOpen() && !OpenPipe()) return FailWrite();
  {
    platform::ScopedLock hold(storeLock_);
    FreeText(&errorText_);
    if (card) status_.resultFlag = 2;
  }
  pipeState_.store(kPipeSending, std::memory_order_release);
  const int32_t written = WriteRequest(request);
  if (written != 1 && card) {
    // No reply will come to clear the pending mark.
    platform::ScopedLock hold(storeLock_);
    if (status_.resultFlag == 2) status_.resultFlag = 0;
  }
  return written;
}

int32_t NesysConnect::WriteRequest(const Request& request) {
  if (pipe_.Write(request.Bytes(), request.Size())) {
    failedWrites_ = 0;
    return 1;
  }
  OpenPipe();
  return FailWrite();
}

// The first three failures in a row only reopen the pipe; the fourth and every later one also
// report the client error.
int32_t NesysConnect::FailWrite() {
  if (failedWrites_ > 2) {
    online_.store(0, std::memory_order_release);
    Notify(kEventClientError);
  }
  ++failedWrites_;
  return 0;
}

bool NesysConnect::ClosePipe() {
  if (pipeOpen_.exchange(0, std::memory_order_acq_rel) == 0) return false;
  pipe_.Close();
  DiscardGathered();
  return true;
}

void NesysConnect::LosePipe() {
  if (!ClosePipe()) return;
  online_.store(0, std::memory_order_release);
  if (closing_.load(std::memory_order_acquire) == 0) Notify(kEventClientError);
}

// A service whose session reply cannot be read is out of step with this client: the session
// does not count. Its location and start text are dropped, and so is the connection with every
// reply that came after (the ready reply that follows a session would otherwise bring the
// adapter online without one); the adapter hears the client error and connects again in its
// own time. The reason goes to the debug output once, not at every new attempt.
void NesysConnect::DropSession(const char* why) {
  if (ClosePipe()) dropping_.store(1, std::memory_order_release);
  {
    platform::ScopedLock hold(storeLock_);
    std::memset(&location_, 0, sizeof(location_));
    FreeText(&startText_);
  }
  if (why != droppedFor_) {
    char line[160];
    std::snprintf(line, sizeof(line), "network service: %s; connection closed\n", why);
    platform::OutputDebugString(line);
    droppedFor_ = why;
  }
  online_.store(0, std::memory_order_release);
  Notify(kEventClientError);
}

uint32_t NesysConnect::ReaderThread(void* self) {
  static_cast<NesysConnect*>(self)->ReadPass();
  return 0;
}

// Reads pieces of at most 1024 bytes and cuts complete replies into the queue. While the queue
// is full nothing is read, so the service waits instead of the client losing replies.
void NesysConnect::ReadPass() {
  uint8_t piece[kPieceSize];
  while (closing_.load(std::memory_order_acquire) == 0) {
    bool full;
    {
      platform::ScopedLock hold(lock_);
      CutReplies();
      full = queueCount_ == kReplyQueueSize;
    }
    if (!IsPipeOpen() || full) {
      platform::Sleep(kPollMs);
      continue;
    }
    const int got = pipe_.Read(piece, kPieceSize, kPollMs);
    if (got < 0) {
      LosePipe();
      continue;
    }
    if (got > 0 && !AppendPiece(piece, got)) LosePipe();
  }
}

bool NesysConnect::AppendPiece(const uint8_t* piece, int32_t length) {
  platform::ScopedLock hold(lock_);
  pipeState_.store(kPipeReceiving, std::memory_order_release);
  if (piece == nullptr || length <= 0) return CutReplies();  // nothing to gather
  if (gathered_ + length > gatherCapacity_) {
    int32_t capacity = gatherCapacity_ > 0 ? gatherCapacity_ * 2 : 4096;
    while (capacity < gathered_ + length) capacity *= 2;
    auto* grown = static_cast<uint8_t*>(std::realloc(gather_, static_cast<size_t>(capacity)));
    if (grown == nullptr) return false;
    gather_ = grown;
    gatherCapacity_ = capacity;
  }
  std::memcpy(gather_ + gathered_, piece, static_cast<size_t>(length));
  gathered_ += length;
  wake_.Set();
  return CutReplies();
}

// Moves every complete reply at the front of the gathered bytes into the queue. False when a
// header's length cannot be a reply: the stream is out of step and must be dropped.
bool NesysConnect::CutReplies() {
  while (gathered_ >= kHeaderSize) {
    const uint32_t total = ReadLe32(gather_ + 4);
    if (total < static_cast<uint32_t>(kHeaderSize) || total > kMaxReplySize) return false;
    const auto size = static_cast<int32_t>(total);
    if (gathered_ < size || queueCount_ == kReplyQueueSize) return true;
    auto* reply = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
    if (reply == nullptr) return true;  // tried again at the next pass
    std::memcpy(reply, gather_, static_cast<size_t>(size));
    queue_[(queueHead_ + queueCount_) % kReplyQueueSize] = {reply, size};
    ++queueCount_;
    gathered_ -= size;
    std::memmove(gather_, gather_ + size, static_cast<size_t>(gathered_));
  }
  return true;
}

void NesysConnect::DiscardGathered() {
  platform::ScopedLock hold(lock_);
  gathered_ = 0;
}

int32_t NesysConnect::QueuedReplies() {
  platform::ScopedLock hold(lock_);
  return queueCount_;
}

uint32_t NesysConnect::DispatchThread(void* self) {
  auto* client = static_cast<NesysConnect*>(self);
  while (client->closing_.load(std::memory_order_acquire) == 0) {
    client->wake_.Wait(kPollMs);
    if (client->closing_.load(std::memory_order_acquire) != 0) break;
    if (client->HeldEvents() == 0) client->DispatchOne();
  }
  return 0;
}

bool NesysConnect::DispatchOne() {
  QueuedReply reply{};
  {
    platform::ScopedLock hold(lock_);
    if (queueCount_ == 0) return false;
    reply = queue_[queueHead_];
    queueHead_ = (queueHead_ + 1) % kReplyQueueSize;
    --queueCount_;
  }
  if (dropping_.load(std::memory_order_acquire) == 0) HandleReply(reply.bytes, reply.size);
  std::free(reply.bytes);
  return true;
}

bool NesysConnect::HandleReply(const uint8_t* reply, int32_t size) {
  if (reply == nullptr || size < kHeaderSize) return false;
  if (ReadLe32(reply + 4) != static_cast<uint32_t>(size)) return false;
  const uint32_t tag = ReadLe32(reply);
  const ReplyRule* rule = FindReplyRule(tag);
  if (rule == nullptr) return false;
  const uint8_t* body = reply + kHeaderSize;
  const int32_t length = size - kHeaderSize;
  if (const char* fault = SessionReplyFault(rule->body, body, length)) {
    DropSession(fault);
    return false;
  }
  if (length < MinimumBody(rule->body)) return false;

  bool stored = true;
  {
    platform::ScopedLock hold(storeLock_);
    status_ = StatusWords{};
    switch (rule->body) {
      case ReplyBody::kStatus: StoreStatus(body, length); break;
      case ReplyBody::kError: StoreError(body, length); break;
      case ReplyBody::kStatusText: StoreStatusText(tag, body, length); break;
      case ReplyBody::kMessage: StoreMessage(body, length); break;
      case ReplyBody::kDownloadList: StoreDownloadList(body, length); break;
      case ReplyBody::kStatusData: StoreStatusData(tag, body, length); break;
      case ReplyBody::kInList: StoreInList(body, length); break;
      case ReplyBody::kStart: stored = StoreStart(body, length); break;
      case ReplyBody::kLocation: std::memcpy(&location_, body, sizeof(location_)); break;
      case ReplyBody::kVersion: {
        const int32_t copied = length < kVersionTextSize ? length : kVersionTextSize;
        std::memset(serviceVersion_, 0, sizeof(serviceVersion_));
        std::memcpy(serviceVersion_, body, static_cast<size_t>(copied));
        break;
      }
      case ReplyBody::kNone: break;
    }
  }
  if (!stored) {
    online_.store(0, std::memory_order_release);
    Notify(kEventClientError);
    return true;
  }
  if (rule->online == OnlineChange::kOnline) {
    online_.store(1, std::memory_order_release);
    droppedFor_ = nullptr;
  }
  if (rule->online == OnlineChange::kOffline) online_.store(0, std::memory_order_release);
  Notify(rule->event);
  if (rule->body == ReplyBody::kStart) Notify(kEventStartEntries);
  return true;
}

void NesysConnect::StoreStatus(const uint8_t* body, int32_t size) {
  const uint32_t status = ReadBe32(body);
  value1_ = static_cast<int32_t>(ReadBe32(body + 4));
  value2_ = static_cast<int32_t>(ReadBe32(body + 8));
  status_.resultFlag = status == 1 ? 1 : 0;
  if (status == 1) {
    ReplaceText(&resultText_, body + 12, size - 12);
  } else {
    char digits[16];
    const int length = std::snprintf(digits, sizeof(digits), "%u", status);
    ReplaceText(&resultText_, reinterpret_cast<const uint8_t*>(digits), length);
  }
}

void NesysConnect::StoreError(const uint8_t* body, int32_t size) {
  ReplaceText(&errorText_, body, size);
}

void NesysConnect::StoreStatusText(uint32_t tag, const uint8_t* body, int32_t size) {
  const auto status = static_cast<int32_t>(ReadBe32(body));
  if (tag == Tag("pi..")) {
    status_.globalAddressStatus = status;
    // The previous address stays unless this reply brings one.
    if (status == 1) ReplaceText(&globalAddress_, body + 4, size - 4);
  } else {
    status_.rankingStatus = status;
    ReplaceText(&rankingText_, body + 4, size - 4);
  }
}

void NesysConnect::StoreMessage(const uint8_t* body, int32_t size) {
  ReplaceText(&messageText_, body, size);
  status_.messageFlag = 1;
}

void NesysConnect::StoreDownloadList(const uint8_t* body, int32_t size) {
  std::free(downloadEntries_);
  downloadEntries_ = nullptr;
  downloadCount_ = 0;
  if (size < 5) return;
  const uint32_t stated = ReadLe32(body);
  const uint32_t fits = static_cast<uint32_t>(size - 5) / sizeof(DownloadEntry);
  const uint32_t count = stated < fits ? stated : fits;
  if (count == 0) return;
  downloadEntries_ = static_cast<DownloadEntry*>(std::calloc(count, sizeof(DownloadEntry)));
  if (downloadEntries_ == nullptr) return;
  std::memcpy(downloadEntries_, body + 5, count * sizeof(DownloadEntry));
  // Texts end inside their fields whatever the service sent.
  for (uint32_t i = 0; i < count; ++i) {
    downloadEntries_[i].path[sizeof(downloadEntries_[i].path) - 1] = 0;
    downloadEntries_[i].name[sizeof(downloadEntries_[i].name) - 1] = 0;
  }
  downloadCount_ = static_cast<int32_t>(count);
}

void NesysConnect::StoreStatusData(uint32_t tag, const uint8_t* body, int32_t size) {
  const auto status = static_cast<int32_t>(ReadBe32(body));
  if (tag == Tag("cn..")) {
    status_.networkConfigStatus = status;
    std::free(networkConfig_);
    networkConfig_ = status != 0 ? CopyRecord<NetworkConfigData>(body + 4, size - 4) : nullptr;
  } else {
    status_.rtStatus = status;
    std::free(rtData_);
    rtData_ = status != 0 ? CopyRecord<RtData>(body + 4, size - 4) : nullptr;
  }
}

void NesysConnect::StoreInList(const uint8_t* body, int32_t size) {
  std::free(inEntries_);
  inEntries_ = nullptr;
  inCount_ = 0;
  const uint32_t stated = ReadBe32(body);
  const uint32_t fits = static_cast<uint32_t>(size - 4) / kInEntrySize;
  const uint32_t count = stated < fits ? stated : fits;
  if (count == 0) return;
  inEntries_ = static_cast<uint8_t*>(std::malloc(count * kInEntrySize));
  if (inEntries_ == nullptr) return;
  std::memcpy(inEntries_, body + 4, count * kInEntrySize);
  inCount_ = static_cast<int32_t>(count);
}

// The start reply: location record, start text and the start entries. The text's length and
// the entry count are bounded by the body; false only when no memory can be had.
bool NesysConnect::StoreStart(const uint8_t* body, int32_t size) {
  std::memcpy(&location_, body, sizeof(location_));
  uint32_t textLength = ReadLe32(body + 108);
  const auto textRoom = static_cast<uint32_t>(size - 119);
  if (textLength > textRoom) textLength = textRoom;
  ReplaceText(&startText_, body + 113, static_cast<int32_t>(textLength));
  const uint8_t* countAt = body + 114 + textLength;
  const uint32_t stated = ReadLe32(countAt);
  const uint32_t fits = (static_cast<uint32_t>(size) - 119 - textLength) / sizeof(StartEntry);
  const uint32_t count = stated < fits ? stated : fits;
  std::free(startEntries_);
  startEntries_ = nullptr;
  startEntryCount_ = 0;
  if (count > 0) {
    startEntries_ = static_cast<StartEntry*>(std::malloc(count * sizeof(StartEntry)));
    if (startEntries_ != nullptr) {
      std::memcpy(startEntries_, countAt + 5, count * sizeof(StartEntry));
      for (uint32_t i = 0; i < count; ++i) startEntries_[i].path[1023] = 0;
      startEntryCount_ = static_cast<int32_t>(count);
    }
  }
  if (startText_.text == nullptr || (count > 0 && startEntries_ == nullptr)) {
    std::memset(&location_, 0, sizeof(location_));
    FreeText(&startText_);
    return false;
  }
  return true;
}

StatusWords NesysConnect::GetStatusWords() const {
  platform::ScopedLock hold(storeLock_);
  return status_;
}

const char* NesysConnect::GetGlobalAddress() const {
  return globalAddress_ != nullptr ? globalAddress_ : "000.000.000.000";
}

const char* NesysConnect::GetMessageText() const {
  return messageText_ != nullptr ? messageText_ : "---";
}

void NesysConnect::FreeStored() {
  platform::ScopedLock hold(storeLock_);
  FreeText(&resultText_);
  FreeText(&rankingText_);
  FreeText(&errorText_);
  FreeText(&startText_);
  std::free(globalAddress_);
  std::free(messageText_);
  std::free(startEntries_);
  std::free(downloadEntries_);
  std::free(inEntries_);
  std::free(rtData_);
  std::free(networkConfig_);
  globalAddress_ = messageText_ = nullptr;
  startEntries_ = nullptr;
  downloadEntries_ = nullptr;
  inEntries_ = nullptr;
  rtData_ = nullptr;
  networkConfig_ = nullptr;
  startEntryCount_ = downloadCount_ = inCount_ = 0;
}

}  // namespace nesys
