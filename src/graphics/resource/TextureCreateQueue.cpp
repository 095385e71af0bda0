#include "graphics/resource/TextureCreateQueue.h"

#include "graphics/resource/Texture.h"

TextureCreateQueue& TextureCreateQueue::Instance() {
  static TextureCreateQueue queue;
  return queue;
}

Result TextureCreateQueue::Init() {
  ring_.mode = kCreateAtOnce;
  return ring_.Init() ? kOk : kErrOutOfMemory;
}

bool TextureCreateQueue::Push(const TextureCreateRequest& request) { return ring_.Push(request); }

Result TextureCreateQueue::Drain() {
  Result last = kOk;
  uint32_t processed = 0;
  TextureCreateRequest request;
  while (processed < kDrainBudget && ring_.Pop(&request)) {
    Texture& entry = *request.entry;
    last = entry.CreateFromMemory(request.data, request.size, request.flags);
    if (last != kOk) {
      entry.ReleaseDeviceTexture();
      entry.width = entry.height = 0;
      entry.storedWidth = entry.storedHeight = 0;
      entry.dataSize = entry.sourceSize = 0;
      entry.source = nullptr;
    }
    processed += request.size;
  }
  return last;
}

void TextureCreateQueue::Abandon() {
  ring_.mode = kCreateAtOnce;
  ring_.Clear();
}
