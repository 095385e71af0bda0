#pragma once
// The client of the network service process: one pipe, a reader thread that gathers replies
// and cuts them by their length headers, and a dispatcher thread that stores each reply's
// fields and reports its event through a callback.
//
// A reply's stored fields stay untouched until the game has handled the reply's events: the
// dispatcher hands the next reply over only after every event it reported has been released
// (ReleaseEvent, or ReleaseAllEvents when the receiver drops what it holds). So the status
// words and texts the game reads while handling an event are those of that event's reply, and
// no buffer is replaced under a reader. Replies wait in a queue meanwhile, and a request
// written in between never discards them.
#include <atomic>
#include <cstdint>

#include "net/nesys/NesysRequest.h"
#include "net/nesys/NesysWire.h"
#include "platform/system/CriticalSection.h"
#include "platform/system/Event.h"
#include "platform/system/LocalPipe.h"
#include "platform/system/Thread.h"

namespace nesys {

// Called with (online flag, event code, 0) on the dispatcher thread (event 255 also on the
// caller's). A negative result means the event was not taken.
using EventCallback = int32_t (*)(int32_t online, int32_t event, int32_t zero);

// The client's pipe state word.
enum PipeState : int32_t {
  kPipeConstructed = 0,
  kPipeInitialised = 1,
  kPipeOpen = 2,
  kPipeReceiving = 4,
  kPipeSending = 8,
};

// A text stored from a reply, zero-terminated.
struct StoredText {
  char* text = nullptr;
  int32_t length = 0;
};

// Status words, all cleared before each reply is handled.
struct StatusWords {
  int32_t resultFlag = 0;  // 1 after a status reply with status 1; 2 while a card request is sent
  int32_t rankingStatus = 0;
  int32_t globalAddressStatus = 0;
  int32_t messageFlag = 0;
  int32_t rtStatus = 0;
  int32_t networkConfigStatus = 0;
};

class NesysConnect {
 public:
  static constexpr int32_t kPieceSize = 1024;
  static constexpr int32_t kPollMs = 100;
  static constexpr int32_t kReplyQueueSize = 16;

  explicit NesysConnect(EventCallback callback, const char* pipeName = kPipeName);
  ~NesysConnect();
  NesysConnect(const NesysConnect&) = delete;
  NesysConnect& operator=(const NesysConnect&) = delete;

  // Opens the pipe and sends the start request; 0 without a callback, else 1 (an unreachable
  // service shows only as event 255).
  int32_t Open();
  // Writes a request: 1 written, 0 not written (pipe closed and not re-openable, kind refused,
  // write failed), 2 busy (a reply is arriving, or a card request is still pending).
  int32_t Send(const Request& request);
  bool IsPipeOpen() const { return pipeOpen_.load(std::memory_order_acquire) != 0; }
  int32_t GetPipeState() const { return pipeState_.load(std::memory_order_acquire); }
  int32_t IsOnline() const { return online_.load(std::memory_order_acquire); }

  // The receiver of the events is done with one event's stored data (or with all of them).
  void ReleaseEvent();
  void ReleaseAllEvents();
  int32_t HeldEvents() const { return heldEvents_.load(std::memory_order_acquire); }

  // Stored reply data, read by the main thread while it handles an event.
  StatusWords GetStatusWords() const;
  int32_t GetReplyValue1() const { return value1_; }
  int32_t GetReplyValue2() const { return value2_; }
  const StoredText& GetResultText() const { return resultText_; }
  const StoredText& GetRankingText() const { return rankingText_; }
  const StoredText& GetErrorText() const { return errorText_; }
  const char* GetGlobalAddress() const;
  const char* GetMessageText() const;
  const char* GetServiceVersion() const { return serviceVersion_; }
  const LocationRecord& GetLocationRecord() const { return location_; }
  int32_t GetStartEntryCount() const { return startEntryCount_; }
  const StartEntry* GetStartEntries() const { return startEntries_; }
  // The dispatcher replaces the list when a new one comes: the game reads it under the lock.
  int32_t GetDownloadCount() const {
    platform::ScopedLock hold(storeLock_);
    return downloadCount_;
  }
  const DownloadEntry* GetDownloadEntries() const {
    platform::ScopedLock hold(storeLock_);
    return downloadEntries_;
  }
  int32_t GetInEntryCount() const { return inCount_; }
  const uint8_t* GetInEntries() const { return inEntries_; }
  const RtData* GetRtData() const { return rtData_; }
  const NetworkConfigData* GetNetworkConfig() const { return networkConfig_; }

  // Handles one reply's bytes (header included) as the dispatcher does; for tests and the
  // dispatcher itself. False when the reply is not one the client accepts.
  bool HandleReply(const uint8_t* reply, int32_t size);
  // Number of complete replies waiting for the dispatcher.
  int32_t QueuedReplies();
  // The reader's step for one piece read from the pipe: gathers it and moves the complete
  // replies into the queue (a full queue leaves them gathered). False when a length header
  // cannot be a reply, or no memory can be had: the stream is out of step and must be dropped.
  bool AppendPiece(const uint8_t* piece, int32_t length);
  // The dispatcher's step: the oldest queued reply is handled and freed. False when none waits.
  bool DispatchOne();

 private:
  struct QueuedReply {
    uint8_t* bytes;
    int32_t size;
  };

  bool OpenPipe();
  void StartThreads();
  void Notify(int32_t event);
  int32_t WriteRequest(const Request& request);
  int32_t FailWrite();
  // Closes the pipe and drops what was gathered from it; false when it was closed already.
  bool ClosePipe();
  void LosePipe();
  // A session reply that cannot be read ends the connection (see the definition).
  void DropSession(const char* why);

  static uint32_t ReaderThread(void* self);
  static uint32_t DispatchThread(void* self);
  void ReadPass();
  bool CutReplies();
  void DiscardGathered();

  void StoreStatus(const uint8_t* body, int32_t size);
  void StoreError(const uint8_t* body, int32_t size);
  void StoreStatusText(uint32_t tag, const uint8_t* body, int32_t size);
  void StoreMessage(const uint8_t* body, int32_t size);
  void StoreDownloadList(const uint8_t* body, int32_t size);
  void StoreStatusData(uint32_t tag, const uint8_t* body, int32_t size);
  void StoreInList(const uint8_t* body, int32_t size);
  bool StoreStart(const uint8_t* body, int32_t size);
  void FreeStored();

  EventCallback callback_;
  const char* pipeName_;
  platform::LocalPipe pipe_;
  std::atomic<int32_t> pipeState_{kPipeConstructed};
  std::atomic<int32_t> pipeOpen_{0};
  std::atomic<int32_t> closing_{0};
  std::atomic<int32_t> online_{0};
  std::atomic<int32_t> heldEvents_{0};
  // Set when a session reply could not be read and its connection was closed: the replies that
  // followed it on that connection are dropped until the pipe is opened again.
  std::atomic<int32_t> dropping_{0};
  // The last reason a session was dropped for, said once until a session is read again.
  const char* droppedFor_ = nullptr;
  int32_t failedWrites_ = 0;

  platform::Thread reader_;
  platform::Thread dispatcher_;
  platform::Event wake_{platform::Event::Mode::kAuto, false};
  bool threadsStarted_ = false;

  // Gathering and the reply queue: shared by the reader and the dispatcher.
  mutable platform::CriticalSection lock_;
  uint8_t* gather_ = nullptr;
  int32_t gathered_ = 0;
  int32_t gatherCapacity_ = 0;
  QueuedReply queue_[kReplyQueueSize] = {};
  int32_t queueHead_ = 0;
  int32_t queueCount_ = 0;

  // Stored reply data: written only by the dispatcher while no event is held.
  mutable platform::CriticalSection storeLock_;
  StatusWords status_;
  int32_t value1_ = 0;
  int32_t value2_ = 0;
  StoredText resultText_;
  StoredText rankingText_;
  StoredText errorText_;
  StoredText startText_;
  char* globalAddress_ = nullptr;
  char* messageText_ = nullptr;
  char serviceVersion_[kVersionTextSize + 1] = {};
  LocationRecord location_ = {};
  StartEntry* startEntries_ = nullptr;
  int32_t startEntryCount_ = 0;
  DownloadEntry* downloadEntries_ = nullptr;
  int32_t downloadCount_ = 0;
  uint8_t* inEntries_ = nullptr;
  int32_t inCount_ = 0;
  RtData* rtData_ = nullptr;
  NetworkConfigData* networkConfig_ = nullptr;
};

}  // namespace nesys
