#pragma once
// Deferred texture creation. While a battle loads, the loader thread takes pool entries and
// queues their creation here; after that thread has ended, the main thread drains the queue one
// call per frame, at most 4 MiB of image data a call. The queue has no lock: one thread uses it
// at a time, handed over by the loader thread's exit.
#include <cstdint>

#include "core/Result.h"
#include "graphics/resource/CreateRequestRing.h"

// The entry is named by its pool handle, so that a request whose entry was released (and maybe
// taken again by another owner) before the drain finds nothing.
struct TextureCreateRequest {
  const void* data;
  uint32_t size;
  uint32_t flags;
  uint32_t handle;
};

class TextureCreateQueue {
 public:
  static constexpr uint32_t kDrainBudget = 0x400000;

  // Built on first use, creating at once.
  static TextureCreateQueue& Instance();

  // An empty ring of 1024 requests, creating at once.
  Result Init();
  CreateQueueMode GetMode() const { return ring_.mode; }
  void SetMode(CreateQueueMode mode) { ring_.mode = mode; }
  // False when the ring is full and cannot grow.
  bool Push(const TextureCreateRequest& request);
  // Creates queued textures until the ring is empty or 4 MiB of image data were used; returns
  // the result of the last request (0 when nothing was created, kErrInvalid for a request whose
  // entry was released meanwhile, which is skipped). A failed entry is left without a texture;
  // its list still owns it.
  Result Drain();
  // A battle abandoned while loading: back to creating at once, the requests dropped unmade.
  void Abandon();
  uint32_t Count() const { return ring_.Count(); }
  uint32_t Capacity() const { return ring_.Capacity(); }

 private:
  TextureCreateQueue() { Init(); }

  CreateRequestRing<TextureCreateRequest> ring_;
};
