#pragma once
// Content files the network service downloads for the cabinet: the news picture, the ticker
// text and the event data. The newest file of a kind is chosen by the text after the last "_"
// of its file name; event data are RC4-encrypted under a key made from a pass phrase and are
// decrypted on a worker thread, their progress handed to the main thread through a ring.
#include <atomic>
#include <cstdint>
#include <string>

#include "net/nesys/NesysEventListener.h"
#include "platform/system/CriticalSection.h"
#include "platform/system/Event.h"
#include "platform/system/Thread.h"

enum ContentKind : int32_t {
  kContentNews = 0,
  kContentTicker = 1,
  kContentEvent = 2,
  kContentNone = 3,
};

struct NesysContentEntry {
  int32_t kind;     // ContentKind
  int32_t numberA;
  int32_t numberB;  // download entries: the time stamp, seconds since 1 January 1970
  char path[1024];
  char name[128];

  // Kind 3, everything else zero.
  void Clear();
};

// The adapter's record of the news entry; it takes its events in every state.
struct NesysDownloadRecord final : NesysMemberRecord {
  int32_t state = 1;
  int32_t code = 0;
  NesysContentEntry news;

  NesysDownloadRecord() { Reset(); }
  void Reset() override;
  void OnEvent(int32_t event, const NesysListenerList& listeners) override;
};

// The host path of a download the service named, when it is a file inside the cabinet's
// content folder; otherwise empty, and stderr names the download and the folder it was looked
// for in (a service that wrote its files elsewhere would make the news, the ticker or the event
// mode vanish without a word). Every reader of a download asks here first.
std::string ContentDownloadPath(const char* servicePath);

// The kind of a content file from its file name: "ticker..." 1, "event..." 2, else 3.
int32_t ContentKindOfPath(const char* path);

namespace nesys {
struct DownloadEntry;
}

// A download entry as the game sees it (kind from the file name); 0 for a null source.
int32_t ContentEntryOf(const nesys::DownloadEntry* source, NesysContentEntry* entry);
// The newest of the entries of a kind other than news: the greatest text after the last "_"
// of the file name, the first of equal ones; 1 when found, else 0 with an empty entry.
int32_t NewestContentEntry(const nesys::DownloadEntry* entries, int32_t count, int32_t kind,
                           NesysContentEntry* entry);

class NesysDownloadList {
 public:
  void Bind(const NesysDownloadRecord* record) { record_ = record; }
  int32_t GetCount() const;
  // 1 with the entry filled, 0 for an index outside the list.
  int32_t GetEntry(int32_t index, NesysContentEntry* entry) const;
  // The newest file of a kind; 1 when found, else 0 with an empty entry.
  int32_t GetNewest(int32_t kind, NesysContentEntry* entry) const;

 private:
  const NesysDownloadRecord* record_ = nullptr;
};

// Progress codes of a decryption job.
enum ContentProgress : int32_t {
  kContentBlockDone = 0,
  kContentFinished = 1,
  kContentFailed = -1,
  kContentCancelled = 2,
};

// The process's one decryptor: a queue of 16 places (15 usable) worked by one thread.
class ContentDecryptor {
 public:
  using Callback = int32_t (*)(const char* path, uint8_t* buffer, int32_t size, int32_t code,
                               void* user);
  static constexpr int32_t kQueuePlaces = 16;
  static constexpr int32_t kBlockSize = 65536;
  static constexpr int32_t kPollMs = 1000;

  // 1 when running (or already made), -1 on failure.
  static int32_t Create(Callback callback, void* user);
  // 1 queued, 0 queue full, -1 no decryptor.
  static int32_t Queue(const char* path, const char* passPhrase, uint8_t* buffer, int32_t size);
  static void Destroy();
  static int32_t GetLastError();
  // Drops the queued job that writes into the buffer, or waits for it when it runs.
  static void Withdraw(const uint8_t* buffer);

 private:
  struct Job {
    char path[260];
    char passPhrase[256];
    uint8_t* buffer;
    int32_t size;
    int32_t state;  // 0 empty, 1 queued, 2 running, kWithdrawn
  };
  static constexpr int32_t kWithdrawn = 3;

  ContentDecryptor(Callback callback, void* user) : callback_(callback), user_(user) {}
  static uint32_t WorkerThread(void* self);
  void Work();
  void RunJob(Job& job);
  void CancelQueued();

  Callback callback_;
  void* user_;
  std::atomic<int32_t> stop_{0};
  int32_t lastError_ = 0;
  platform::Thread worker_;
  platform::Event wake_{platform::Event::Mode::kAuto, false};
  platform::CriticalSection lock_;
  Job jobs_[kQueuePlaces] = {};
  int32_t head_ = 0;
  int32_t tail_ = 0;
};

// A content file being loaded and decrypted into memory.
class ContentFileSlot {
 public:
  enum State : int32_t { kIdle = 0, kLoading = 1, kDone = 2, kFailed = 3 };

  const char* GetPath() const { return path_; }
  int32_t GetSize() const { return size_; }
  int32_t GetState() const { return state_; }
  int32_t GetPercent() const { return percent_; }
  // The decrypted bytes once done, else null.
  const uint8_t* GetData() const { return state_ == kDone ? buffer_ : nullptr; }
  void Release();

 private:
  friend class ContentFileLoader;
  bool Start(const char* path);
  void Apply(int32_t code);

  char path_[260] = {};
  int32_t size_ = 0;
  int32_t state_ = kIdle;
  int32_t percent_ = 0;
  uint8_t* buffer_ = nullptr;
  int32_t bytesDone_ = 0;
  int32_t serial_ = 0;  // which load the slot's progress events belong to
};

class ContentFileLoader {
 public:
  static constexpr int32_t kSlots = 4;
  static constexpr int32_t kRingPlaces = 256;

  // The slot that loads the file, or null. Only files inside the content folder are loaded.
  ContentFileSlot* Load(const char* path);
  // Applies one progress event (main thread, once per frame).
  void ApplyEvent();
  void ReleaseSlots();
  ContentFileSlot& Slot(int32_t index) { return slots_[index]; }

  // The decryptor's callback (job thread): pushes {slot, code} into the ring.
  static int32_t OnProgress(const char* path, uint8_t* buffer, int32_t size, int32_t code,
                            void* user);
  void ClearEvents();

 private:
  void Push(int32_t slot, int32_t serial, int32_t code);
  void SetJobPath(int32_t slot, const char* path, int32_t serial);

  ContentFileSlot slots_[kSlots];
  char jobPaths_[kSlots][260] = {};  // read by the progress callback under the ring's lock
  int32_t jobSerials_[kSlots] = {};
  int32_t lastSerial_ = 0;
  platform::CriticalSection ringLock_;
  int32_t ringSlot_[kRingPlaces] = {};
  int32_t ringCode_[kRingPlaces] = {};
  int32_t ringSerial_[kRingPlaces] = {};
  int32_t ringWrite_ = -1;
  int32_t ringRead_ = -1;
};
