/*
 * Runs LAYLA decodes on one worker thread per job. Start stores the buffer and sizes under lock_
 * and sets wake_; the worker's RunJob copies them under the lock, decodes without it, then records
 * the outcome through FinishJob. running_ is true from Start until the decode ends, and unclaimed_
 * from Start until TakeResult or Abandon. Start is refused while either is set, so one buffer is
 * in flight at a time.
 */
#include "sound/CriFsDecompressor.h"

#include <new>

#include "platform/audio/CriHeap.h"
#include "platform/audio/KitError.h"
#include "sound/CriLosslessDecompLayla.h"

using platform::ScopedLock;

CriFsDecompressor* CriFsDecompressor::Create(platform::CriHeap* heap, int32_t& error) {
  error = platform::kKitOk;
  void* memory = heap != nullptr ? heap->Alloc(sizeof(CriFsDecompressor), "CriFsDecompressor", 16)
                                 : nullptr;
  if (memory == nullptr) {
    platform::KitError("E2007040501:Cannot allocate memory.");
    error = platform::kKitNoMemory;
    return nullptr;
  }
  CriFsDecompressor* job = new (memory) CriFsDecompressor();
  job->heap_ = heap;
  // When the worker cannot start, Destroy skips the quit-and-wait step because workerStarted_ is
  // still false.
  job->workerStarted_ = job->worker_.Start(WorkerMain, job);
  if (!job->workerStarted_) {
    job->Destroy();
    error = platform::kKitRefused;
    return nullptr;
  }
  return job;
}

void CriFsDecompressor::Destroy() {
  if (workerStarted_) {
    quit_.store(true);
    wake_.Set();
    worker_.Wait();
  }
  // A decode abandoned but never run (the worker quit first) still owns its buffer.
  if (abandonedHeap_ != nullptr) abandonedHeap_->Free(buffer_);
  // The heap pointer is read before the destructor runs, since the object's own memory is what
  // gets freed.
  platform::CriHeap* heap = heap_;
  this->~CriFsDecompressor();
  heap->Free(this);
}

int32_t CriFsDecompressor::Start(uint8_t* buffer, uint32_t storedSize, uint32_t extractedSize) {
  ScopedLock lock(lock_);
  if (running_ || unclaimed_ || !workerStarted_) return platform::kKitRefused;
  buffer_ = buffer;
  storedSize_ = storedSize;
  extractedSize_ = extractedSize;
  result_ = 0;
  errorFlag_ = false;
  running_ = true;
  unclaimed_ = true;
  // Decoding is background work: it must not take time from the feeder or the game.
  worker_.SetPriority(platform::ThreadPriority::kIdle);
  wake_.Set();
  return platform::kKitOk;
}

int32_t CriFsDecompressor::IsBusy() {
  ScopedLock lock(lock_);
  if (!workerStarted_ || errorFlag_) return -1;
  return running_ ? 1 : 0;
}

bool CriFsDecompressor::TakeResult(const uint8_t* buffer, int64_t* result) {
  ScopedLock lock(lock_);
  // Matching the pointer keeps a caller from taking the result of a decode another buffer started.
  if (running_ || !unclaimed_ || buffer != buffer_) return false;
  *result = errorFlag_ ? 0 : result_;
  // The failure belonged to this decode only: the next one may try again.
  errorFlag_ = false;
  unclaimed_ = false;
  return true;
}

void CriFsDecompressor::Abandon(uint8_t* buffer, platform::CriHeap* heap) {
  ScopedLock lock(lock_);
  if (buffer == nullptr || heap == nullptr) return;
  // A buffer that is not the pending decode's, or whose result was already taken, is freed at
  // once.
  if (buffer != buffer_ || !unclaimed_) {
    heap->Free(buffer);
    return;
  }
  unclaimed_ = false;
  // While the decode still runs the worker is using the buffer, so freeing it is left to
  // FinishJob.
  if (running_) {
    abandonedHeap_ = heap;
    return;
  }
  errorFlag_ = false;
  buffer_ = nullptr;
  heap->Free(buffer);
}

void CriFsDecompressor::FinishJob(int64_t result, bool failed) {
  result_ = result;
  errorFlag_ = failed;
  running_ = false;
  // An abandoned decode's result is dropped along with its buffer, so no error flag stays behind
  // for the next Start.
  if (abandonedHeap_ != nullptr) {
    abandonedHeap_->Free(buffer_);
    abandonedHeap_ = nullptr;
    buffer_ = nullptr;
    errorFlag_ = false;
  }
}

uint32_t CriFsDecompressor::WorkerMain(void* self) {
  CriFsDecompressor* job = static_cast<CriFsDecompressor*>(self);
  for (;;) {
    job->wake_.Wait();
    // wake_ resets itself after each wait, and quit_ is checked before RunJob so the wake Destroy
    // sends ends the loop instead of running a decode.
    if (job->quit_.load()) return 0;
    job->RunJob();
  }
}

void CriFsDecompressor::RunJob() {
  uint8_t* buffer = nullptr;
  uint32_t stored = 0;
  uint32_t extracted = 0;
  {
    ScopedLock lock(lock_);
    if (!running_) return;
    buffer = buffer_;
    stored = storedSize_;
    extracted = extractedSize_;
  }
  CriLosslessDecompLayla* decoder = CriLosslessDecompLayla::Create(heap_);
  if (decoder == nullptr) {
    platform::KitError("E2007022001");
    ScopedLock lock(lock_);
    FinishJob(0, true);
    return;
  }
  // Source and destination are the same buffer, with the extracted size as the room the decode may
  // fill.
  const int64_t result = decoder->Decompress(buffer, stored, buffer, extracted);
  decoder->Destroy();
  ScopedLock lock(lock_);
  FinishJob(result, false);
}
