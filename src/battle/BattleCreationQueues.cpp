/*
 * Puts the three singleton creation queues behind the one DeferredCreationQueue interface. Each
 * wrapper is a function-local static, so every call returns the same object for the life of the
 * program.
 */
#include "battle/BattleCreationQueues.h"

#include "graphics/resource/IndexBufferManager.h"
#include "graphics/resource/TextureCreateQueue.h"
#include "graphics/resource/VertexBufferManager.h"

namespace {

// The vertex-buffer and index-buffer queues: a request ring drained into its pool.
template <class Queue, class Pool>
class BufferQueue final : public DeferredCreationQueue {
 public:
  // Only the ring's mode changes; requests already in the ring stay there until Drain or Clear.
  void SetDeferred(int32_t deferred) override {
    Queue::Instance().ring.mode = deferred ? kCreateDeferred : kCreateAtOnce;
  }
  void Drain() override {
    // The ring is drained into its matching pool only when requests are waiting.
    if (Queue::Instance().ring.Count() != 0) Queue::Instance().Drain(Pool::Instance());
  }
  int32_t GetCount() override { return static_cast<int32_t>(Queue::Instance().ring.Count()); }
  void Clear() override { Queue::Instance().ring.Clear(); }
};

class TextureQueue final : public DeferredCreationQueue {
 public:
  void SetDeferred(int32_t deferred) override {
    TextureCreateQueue::Instance().SetMode(deferred ? kCreateDeferred : kCreateAtOnce);
  }
  void Drain() override { TextureCreateQueue::Instance().Drain(); }
  int32_t GetCount() override { return static_cast<int32_t>(TextureCreateQueue::Instance().Count()); }
  // Back to creating at once with the requests dropped.
  void Clear() override { TextureCreateQueue::Instance().Abandon(); }
};

}  // namespace

DeferredCreationQueue* VertexBufferCreationQueue() {
  static BufferQueue<VertexBufferCreateQueue, VertexBufferManager> queue;
  return &queue;
}

DeferredCreationQueue* IndexBufferCreationQueue() {
  static BufferQueue<IndexBufferCreateQueue, IndexBufferManager> queue;
  return &queue;
}

DeferredCreationQueue* TextureCreationQueue() {
  static TextureQueue queue;
  return &queue;
}
