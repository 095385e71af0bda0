/*
 * Creates the textures that TextureManager::CreateTexture queued in deferred mode. Drain pops each
 * request, finds its pool entry by handle through TextureManager::Find, and creates the texture
 * into that entry. Init and Abandon both put the ring back into create-at-once mode.
 */
#include "graphics/resource/TextureCreateQueue.h"

#include "graphics/resource/Texture.h"
#include "graphics/resource/TextureManager.h"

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
  // The budget is checked before each pop, so the last request may pass it. For example, at 3 MiB
  // processed a 2 MiB request still runs and the total ends at 5 MiB.
  while (processed < kDrainBudget && ring_.Pop(&request)) {
    // Counted before the lookup, so a skipped request still uses up budget. Because last is
    // overwritten on every request, a later success hides an earlier failure.
    processed += request.size;
    Texture* found = TextureManager::Instance().Find(request.handle);
    if (found == nullptr) {
      last = kErrInvalid;
      continue;
    }
    Texture& entry = *found;
    last = entry.CreateFromMemory(request.data, request.size, request.flags);
    if (last != kOk) {
      entry.ReleaseDeviceTexture();
      entry.width = entry.height = 0;
      entry.storedWidth = entry.storedHeight = 0;
      entry.dataSize = entry.sourceSize = 0;
      entry.source = nullptr;
    }
  }
  return last;
}

void TextureCreateQueue::Abandon() {
  ring_.mode = kCreateAtOnce;
  ring_.Clear();
}
