#pragma once
// Runs one LAYLA decode at a time on a worker thread while its owner polls. The decode works
// in place: the compressed entry at the start of a buffer of the extracted size.
#include <atomic>
#include <cstdint>

#include "platform/system/CriticalSection.h"
#include "platform/system/Event.h"
#include "platform/system/Thread.h"

namespace platform {
class CriHeap;
}

class CriFsDecompressor {
 public:
  // Null (error -3 after a kit message) when the job cannot be allocated or its worker started.
  static CriFsDecompressor* Create(platform::CriHeap* heap, int32_t& error);
  void Destroy();

  // Queues a decode; -1 while one runs or while the last result has not been taken, else 0.
  int32_t Start(uint8_t* buffer, uint32_t storedSize, uint32_t extractedSize);
  // -1 without a worker or when the decoder could not be made, 1 while the queued decode has
  // not finished, 0 when it has (or nothing was queued).
  int32_t IsBusy();
  // The finished decode's result (bytes produced, 0 or less on failure) for the buffer that
  // started it; false while it runs or when buffer did not start the last decode. Taking the
  // result lets the next Start go ahead and clears a failed decoder allocation.
  bool TakeResult(const uint8_t* buffer, int64_t* result);
  // Gives up the decode that `buffer` started without waiting for it: the buffer, allocated
  // from `heap`, is freed when the decode ends (at once when it has ended, or when the buffer
  // started no decode of this job), and its result is dropped. Safe under the renderer's lock.
  void Abandon(uint8_t* buffer, platform::CriHeap* heap);

 private:
  CriFsDecompressor() = default;
  static uint32_t WorkerMain(void* self);
  void RunJob();
  // Under lock_: records the end of the running decode and frees an abandoned buffer.
  void FinishJob(int64_t result, bool failed);

  platform::CriHeap* heap_ = nullptr;
  platform::Thread worker_;
  platform::Event wake_{platform::Event::Mode::kAuto, false};
  platform::CriticalSection lock_;
  bool workerStarted_ = false;
  std::atomic<bool> quit_{false};
  // Guarded by lock_.
  uint8_t* buffer_ = nullptr;
  uint32_t storedSize_ = 0;
  uint32_t extractedSize_ = 0;
  int64_t result_ = 0;
  bool errorFlag_ = false;
  bool running_ = false;
  bool unclaimed_ = false;
  platform::CriHeap* abandonedHeap_ = nullptr;  // frees buffer_ when the running decode ends
};
