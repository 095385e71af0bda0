/*
 * Turns the network service's download list into content entries and loads encrypted content files
 * into memory. ContentFileLoader picks an idle slot and records its host path and serial, and the
 * slot then queues a job with the single process-wide ContentDecryptor. The decryptor's worker
 * thread reads and RC4-decrypts the file block by block and reports each step through its
 * callback, which OnProgress turns into ring entries. ApplyEvent on the main thread takes one
 * entry per call and applies it only while the slot's serial still matches.
 * ContentDecryptor::Create must have run first, or every Queue and so every slot Start fails.
 */
#include "net/nesys/ContentFiles.h"

#include <cstring>
#include <new>
#include <string>

#include "net/nesys/NesysClient.h"
#include "net/nesys/NesysWire.h"
#include "platform/crypto/PassPhrase.h"
#include "platform/crypto/Rc4.h"
#include "platform/system/DebugOutput.h"
#include "platform/system/HostFile.h"
#include "platform/system/HostPath.h"

namespace {

// Made by Create and freed by Destroy; each static method of ContentDecryptor reaches the instance
// through this pointer.
ContentDecryptor* g_decryptor = nullptr;

void CopyText(char* destination, size_t size, const char* source) {
  // Copies at most size - 1 characters and always terminates, so size must be at least 1; with
  // size 4, "abcdef" becomes "abc".
  const size_t length = strnlen(source, size - 1);
  std::memcpy(destination, source, length);
  destination[length] = 0;
}

// The file name part of a path: after the last "/" or "\".
const char* FileNameOf(const char* path) {
  // For example, "a/b\\c.dat" gives "c.dat", and a path ending in a separator gives an empty name.
  const char* name = path;
  for (const char* c = path; *c != 0; ++c) {
    if (*c == '/' || *c == '\\') name = c + 1;
  }
  return name;
}

const char* KindName(int32_t kind) {
  switch (kind) {
    case kContentNews: return "news";
    case kContentTicker: return "ticker";
    case kContentEvent: return "event";
    default: return "";
  }
}

}  // namespace

void NesysContentEntry::Clear() {
  std::memset(this, 0, sizeof(NesysContentEntry));
  kind = kContentNone;
}

void NesysDownloadRecord::Reset() {
  state = 1;
  code = 0;
  news.Clear();
}

void NesysDownloadRecord::OnEvent(int32_t event, const NesysListenerList& listeners) {
  // Only the first start entry is used, and its numberB becomes numberA. Listeners are told even
  // when there are no entries, and they then get the news left from before.
  if (event == nesys::kEventStartEntries) {
    const nesys::StartEntry* entries = NesysClientGetStartEntries();
    if (NesysClientGetStartEntryCount() > 0 && entries != nullptr) {
      news.Clear();
      news.kind = kContentNews;
      news.numberA = entries[0].numberB;
      CopyText(news.path, sizeof(news.path), entries[0].path);
    }
    ForEachListener(listeners, [this](NesysEventListener& l) { l.OnNewsEntry(news); });
  } else if (event == nesys::kEventDownloadList) {
    const int32_t count = NesysClientGetDownloadCount();
    if (count > 0) {
      ForEachListener(listeners, [count](NesysEventListener& l) { l.OnDownloadList(count); });
    }
  }
}

// An empty path is no download at all (no news offered yet): nothing to refuse, nothing to say.
std::string ContentDownloadPath(const char* servicePath) {
  if (servicePath == nullptr || servicePath[0] == '\0') return {};
  // The service path is mapped to a host path and kept only when it resolves inside the content
  // root; any other path is reported on the debug output.
  std::string host = platform::MapGamePath(servicePath);
  if (!host.empty() && platform::ResolvesInside(host.c_str(), platform::ContentRoot())) return host;
  const std::string line = std::string("network service: the download ") + servicePath +
                           " is not a file in the content folder " + platform::ContentRoot() + "\n";
  platform::OutputDebugString(line.c_str());
  return {};
}

int32_t ContentKindOfPath(const char* path) {
  const char* name = FileNameOf(path);
  // A prefix test on the file name alone: "ticker_01.txt" gives 1, and "news.png" gives 3.
  if (std::strncmp(name, "ticker", 6) == 0) return kContentTicker;
  if (std::strncmp(name, "event", 5) == 0) return kContentEvent;
  return kContentNone;
}

int32_t NesysDownloadList::GetCount() const {
  const int32_t count = NesysClientGetDownloadCount();
  // A negative count from the client reads as 0.
  return count > 0 ? count : 0;
}

int32_t ContentEntryOf(const nesys::DownloadEntry* source, NesysContentEntry* entry) {
  if (source == nullptr || entry == nullptr) return 0;
  entry->Clear();
  entry->numberA = source->numberA;
  entry->numberB = source->timeStamp;
  CopyText(entry->path, sizeof(entry->path), source->path);
  CopyText(entry->name, sizeof(entry->name), source->name);
  entry->kind = ContentKindOfPath(entry->path);
  return 1;
}

int32_t NesysDownloadList::GetEntry(int32_t index, NesysContentEntry* entry) const {
  const nesys::DownloadEntry* entries = NesysClientGetDownloadEntries();
  // The index is checked against GetCount, which reads the client's count again.
  if (entries == nullptr || index < 0 || index >= GetCount()) return 0;
  return ContentEntryOf(&entries[index], entry);
}

// Kinds and dates are read from the file name alone: an "_" in a folder name says nothing.
int32_t NewestContentEntry(const nesys::DownloadEntry* entries, int32_t count, int32_t kind,
                           NesysContentEntry* entry) {
  if (entry == nullptr) return 0;
  entry->Clear();
  const char* name = KindName(kind);
  const size_t nameLength = std::strlen(name);
  const char* newestStamp = nullptr;
  NesysContentEntry candidate;
  // Only names with an "_" and the kind's prefix count. A kind without a name has an empty prefix,
  // so every name with an "_" counts. Stamps are compared as text and only a strictly greater one
  // replaces the current one. "0012" beats "0007", but "7" beats "12", so numeric stamps need
  // equal width.
  for (int32_t i = 0; entries != nullptr && i < count; ++i) {
    ContentEntryOf(&entries[i], &candidate);
    const char* fileName = FileNameOf(candidate.path);
    const char* stamp = std::strrchr(fileName, '_');
    if (stamp == nullptr || std::strncmp(fileName, name, nameLength) != 0) continue;
    ++stamp;
    if (newestStamp != nullptr && std::strcmp(stamp, newestStamp) <= 0) continue;
    *entry = candidate;
    // The stamp is taken from the copy in *entry, because candidate is overwritten on the next
    // pass.
    newestStamp = std::strrchr(FileNameOf(entry->path), '_') + 1;
  }
  return newestStamp != nullptr ? 1 : 0;
}

int32_t NesysDownloadList::GetNewest(int32_t kind, NesysContentEntry* entry) const {
  if (entry == nullptr) return 0;
  // News comes from the bound record, not from the list; this returns 1 even with no record bound,
  // leaving the entry cleared.
  if (kind == kContentNews) {
    entry->Clear();
    if (record_ != nullptr) *entry = record_->news;
    return 1;
  }
  return NewestContentEntry(NesysClientGetDownloadEntries(), GetCount(), kind, entry);
}

int32_t ContentDecryptor::Create(Callback callback, void* user) {
  // A second Create keeps the first instance and its callback.
  if (g_decryptor != nullptr) return 1;
  g_decryptor = new (std::nothrow) ContentDecryptor(callback, user);
  if (g_decryptor == nullptr) return -1;
  // With no callback no worker thread is started.
  if (callback == nullptr) return 1;
  if (!g_decryptor->worker_.Start(&ContentDecryptor::WorkerThread, g_decryptor)) {
    delete g_decryptor;
    g_decryptor = nullptr;
    return -1;
  }
  return 1;
}

int32_t ContentDecryptor::Queue(const char* path, const char* passPhrase, uint8_t* buffer,
                                int32_t size) {
  ContentDecryptor* self = g_decryptor;
  if (self == nullptr) return -1;
  {
    platform::ScopedLock hold(self->lock_);
    // Pushing moves head down and popping moves tail down, both modulo 16. The count is (tail -
    // head) mod 16: with both at 0, one push puts head at 15 and the count becomes 1. The limit of
    // 15 keeps a full queue from looking empty.
    const int32_t queued = (self->tail_ - self->head_ + kQueuePlaces) % kQueuePlaces;
    if (queued == kQueuePlaces - 1) return 0;
    self->head_ = (self->head_ + kQueuePlaces - 1) % kQueuePlaces;
    Job& job = self->jobs_[self->head_];
    CopyText(job.path, sizeof(job.path), path);
    CopyText(job.passPhrase, sizeof(job.passPhrase), passPhrase);
    job.buffer = buffer;
    job.size = size;
    job.state = 1;
  }
  // The worker is woken after the lock is released.
  self->wake_.Set();
  return 1;
}

void ContentDecryptor::Destroy() {
  ContentDecryptor* self = g_decryptor;
  if (self == nullptr) return;
  // Stop is flagged, the worker is woken and joined, and only then are the queued jobs cancelled,
  // so no job starts after Destroy begins.
  self->stop_.store(1, std::memory_order_release);
  self->wake_.Set();
  self->worker_.Wait();
  self->CancelQueued();
  delete self;
  g_decryptor = nullptr;
}

// The slot that owns the buffer lets go of it: a queued job is skipped, a running one is
// waited for, so no job writes into a freed buffer.
void ContentDecryptor::Withdraw(const uint8_t* buffer) {
  ContentDecryptor* self = g_decryptor;
  if (self == nullptr || buffer == nullptr) return;
  // Queued matches are marked at once. A running match is checked again every millisecond until
  // the worker clears its state after its last callback.
  for (;;) {
    bool running = false;
    {
      platform::ScopedLock hold(self->lock_);
      for (Job& job : self->jobs_) {
        if (job.buffer != buffer) continue;
        if (job.state == 1) job.state = kWithdrawn;
        if (job.state == 2) running = true;
      }
    }
    if (!running) return;
    platform::Sleep(1);
  }
}

int32_t ContentDecryptor::GetLastError() {
  return g_decryptor != nullptr ? g_decryptor->lastError_ : 0;
}

uint32_t ContentDecryptor::WorkerThread(void* self) {
  static_cast<ContentDecryptor*>(self)->Work();
  return 0;
}

// One file at a time, the oldest queued first (the entry just below the tail).
void ContentDecryptor::Work() {
  while (stop_.load(std::memory_order_acquire) == 0) {
    Job* job = nullptr;
    {
      platform::ScopedLock hold(lock_);
      Job& oldest = jobs_[(tail_ + kQueuePlaces - 1) % kQueuePlaces];
      if (oldest.state == 1 && tail_ != head_) {
        oldest.state = 2;
        job = &oldest;
      } else if (oldest.state == kWithdrawn && tail_ != head_) {
        oldest.state = 0;
        tail_ = (tail_ + kQueuePlaces - 1) % kQueuePlaces;
        continue;
      }
    }
    if (job == nullptr) {
      // Waits up to kPollMs for Queue's signal, then checks the stop flag again.
      wake_.Wait(kPollMs);
      continue;
    }
    RunJob(*job);
    platform::ScopedLock hold(lock_);
    // The state is cleared only after RunJob, so Withdraw sees the job as running through all its
    // callbacks.
    job->state = 0;
    tail_ = (tail_ + kQueuePlaces - 1) % kQueuePlaces;
  }
}

// The whole file is one RC4 stream under the key made from the pass phrase.
void ContentDecryptor::RunJob(Job& job) {
  platform::Rc4Cipher cipher =
      platform::DeriveRc4FromPassPhrase(job.passPhrase, std::strlen(job.passPhrase));
  // Without a key the file is not opened, and the job is reported as failed.
  const int file = cipher.HasKey() ? platform::OpenHostFile(job.path, platform::FileAccess::kRead)
                                   : platform::kInvalidFile;
  if (file == platform::kInvalidFile) {
    callback_(job.path, job.buffer, job.size, kContentFailed, user_);
    return;
  }
  uint8_t* block = new (std::nothrow) uint8_t[kBlockSize];
  int64_t offset = 0;
  int32_t code = kContentFailed;
  // Each block is read at its offset and decrypted in place, continuing the one cipher stream.
  while (block != nullptr && stop_.load(std::memory_order_acquire) == 0) {
    std::memset(block, 0, kBlockSize);
    const int64_t got = platform::ReadHostFileAt(file, block, kBlockSize, static_cast<uint64_t>(offset));
    if (got < 0 || !cipher.Crypt(block, static_cast<size_t>(got))) break;
    // For size 100000, the first read of 65536 is not final and sends kContentBlockDone; the
    // second read of 34464 is short, so it is final.
    const bool final = got < kBlockSize || offset + got == job.size;
    const int64_t room = job.size - offset;
    // Copying is clamped to the buffer's remaining room, so a read past size writes nothing beyond
    // the buffer.
    const int64_t copied = got < room ? got : (room > 0 ? room : 0);
    if (copied > 0) std::memcpy(job.buffer + offset, block, static_cast<size_t>(copied));
    if (final) {
      code = kContentFinished;
      break;
    }
    callback_(job.path, job.buffer, job.size, kContentBlockDone, user_);
    offset += got;
  }
  delete[] block;
  platform::CloseHostFile(file);
  // A failure while stopping is reported as cancelled, and each job that runs ends with this one
  // last callback.
  if (code == kContentFailed && stop_.load(std::memory_order_acquire) != 0) code = kContentCancelled;
  callback_(job.path, job.buffer, job.size, code, user_);
}

void ContentDecryptor::CancelQueued() {
  platform::ScopedLock hold(lock_);
  // From oldest to newest; only queued jobs get a cancel callback, and withdrawn ones are dropped
  // without one.
  while (tail_ != head_) {
    Job& job = jobs_[(tail_ + kQueuePlaces - 1) % kQueuePlaces];
    if (job.state == 1 && callback_ != nullptr) {
      callback_(job.path, job.buffer, job.size, kContentCancelled, user_);
    }
    job.state = 0;
    tail_ = (tail_ + kQueuePlaces - 1) % kQueuePlaces;
  }
}

bool ContentFileSlot::Start(const char* path) {
  if (path == nullptr || std::strlen(path) >= sizeof(path_)) return false;
  // The service names the file; only its own download folder may be read.
  if (!platform::ResolvesInside(path, platform::ContentRoot())) return false;
  const int file = platform::OpenHostFile(path, platform::FileAccess::kRead);
  if (file == platform::kInvalidFile) return false;
  const int64_t size = platform::HostFileSize(file);
  platform::CloseHostFile(file);
  if (size < 0 || size > INT32_MAX) return false;
  // At least one byte is allocated, so an empty file still gets a buffer.
  uint8_t* buffer = new (std::nothrow) uint8_t[size > 0 ? size : 1];
  if (buffer == nullptr) return false;
  // A full queue or a missing decryptor frees the buffer and the slot stays idle.
  if (ContentDecryptor::Queue(path, platform::ContentPassPhrase(), buffer, static_cast<int32_t>(size)) != 1) {
    delete[] buffer;
    return false;
  }
  CopyText(path_, sizeof(path_), path);
  buffer_ = buffer;
  size_ = static_cast<int32_t>(size);
  state_ = kLoading;
  percent_ = 0;
  bytesDone_ = 0;
  return true;
}

void ContentFileSlot::Apply(int32_t code) {
  switch (code) {
    case kContentFailed:
      state_ = kFailed;
      percent_ = 0;
      bytesDone_ = 0;
      break;
    case kContentBlockDone:
      bytesDone_ += 64000;
      // For a size of 200000, one block gives 64000 / 200000 * 100 = 32 percent, truncated.
      percent_ = size_ > 0 ? static_cast<int32_t>(static_cast<double>(bytesDone_) / size_ * 100.0)
                           : 0;
      break;
    case kContentFinished:
      state_ = kDone;
      percent_ = 100;
      bytesDone_ = size_;
      break;
    default: break;
  }
}

void ContentFileSlot::Release() {
  // The buffer is withdrawn before it is deleted, and a serial of 0 makes ApplyEvent ignore events
  // still in the ring.
  if (state_ == kLoading) ContentDecryptor::Withdraw(buffer_);
  serial_ = 0;
  delete[] buffer_;
  buffer_ = nullptr;
  path_[0] = 0;
  size_ = 0;
  state_ = kIdle;
  percent_ = 0;
  bytesDone_ = 0;
}

// The job's path is known to the progress callback before the job is queued, so no progress of
// a quick job is lost.
ContentFileSlot* ContentFileLoader::Load(const char* path) {
  if (path == nullptr || std::strlen(path) >= sizeof(jobPaths_[0])) return nullptr;
  const std::string host = ContentDownloadPath(path);
  if (host.empty() || host.size() >= sizeof(jobPaths_[0])) return nullptr;
  // Each idle slot is tried in turn, and each attempt uses a new serial. The path is published
  // before Start queues the job and is cleared again if Start fails.
  for (int32_t i = 0; i < kSlots; ++i) {
    if (slots_[i].state_ != ContentFileSlot::kIdle) continue;
    const int32_t serial = ++lastSerial_;
    SetJobPath(i, host.c_str(), serial);
    if (slots_[i].Start(host.c_str())) {
      slots_[i].serial_ = serial;
      return &slots_[i];
    }
    SetJobPath(i, "", 0);
  }
  return nullptr;
}

void ContentFileLoader::SetJobPath(int32_t slot, const char* path, int32_t serial) {
  // Under the ring lock, because OnProgress reads these paths on the worker thread.
  platform::ScopedLock hold(ringLock_);
  CopyText(jobPaths_[slot], sizeof(jobPaths_[slot]), path);
  jobSerials_[slot] = serial;
}

void ContentFileLoader::ReleaseSlots() {
  for (int32_t i = 0; i < kSlots; ++i) {
    slots_[i].Release();
    SetJobPath(i, "", 0);
  }
}

void ContentFileLoader::ClearEvents() {
  platform::ScopedLock hold(ringLock_);
  // -1 for both means nothing has been written yet; the next Push starts again at place 0.
  ringWrite_ = ringRead_ = -1;
}

int32_t ContentFileLoader::OnProgress(const char* path, uint8_t*, int32_t, int32_t code,
                                      void* user) {
  auto* loader = static_cast<ContentFileLoader*>(user);
  platform::ScopedLock hold(loader->ringLock_);
  for (int32_t i = 0; i < kSlots; ++i) {
    // Slots are matched by path, and the first matching slot gets the event.
    if (loader->jobPaths_[i][0] != 0 && std::strcmp(loader->jobPaths_[i], path) == 0) {
      loader->Push(i, loader->jobSerials_[i], code);
      break;
    }
  }
  return 1;
}

void ContentFileLoader::Push(int32_t slot, int32_t serial, int32_t code) {
  platform::ScopedLock hold(ringLock_);
  if (ringWrite_ < 0) {
    ringSlot_[0] = slot;
    ringSerial_[0] = serial;
    ringCode_[0] = code;
    ringWrite_ = 1;
    ringRead_ = 0;
    return;
  }
  // One place is kept empty so that a full ring differs from an empty one; at most 255 events
  // wait.
  const int32_t next = (ringWrite_ + 1) % kRingPlaces;
  if (next == ringRead_) return;  // full: the item is dropped
  ringSlot_[ringWrite_] = slot;
  ringSerial_[ringWrite_] = serial;
  ringCode_[ringWrite_] = code;
  ringWrite_ = next;
}

void ContentFileLoader::ApplyEvent() {
  int32_t slot = -1;
  int32_t serial = 0;
  int32_t code = 0;
  {
    platform::ScopedLock hold(ringLock_);
    // Nothing to apply when the ring was never written or has been read up to the write place.
    if (ringRead_ < 0 || ringRead_ == ringWrite_) return;
    slot = ringSlot_[ringRead_];
    serial = ringSerial_[ringRead_];
    code = ringCode_[ringRead_];
    ringRead_ = (ringRead_ + 1) % kRingPlaces;
  }
  // Progress of a load whose slot was released since belongs to nobody.
  if (slot >= 0 && slot < kSlots && slots_[slot].serial_ == serial) slots_[slot].Apply(code);
}
