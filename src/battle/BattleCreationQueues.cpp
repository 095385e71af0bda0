#include "battle/BattleCreationQueues.h"

#include "graphics/TextureCreateQueue.h"

namespace {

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

DeferredCreationQueue* TextureCreationQueue() {
  static TextureQueue queue;
  return &queue;
}
