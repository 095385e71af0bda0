/*
 * Holds the audio kit's shared state behind one mutex. This covers the file-system start count,
 * the stream block split into 16 equal rings, and the lists of renderers and CPK managers.
 * CriKitUpdate steps every registered manager and then every renderer. Stream buffers must be
 * created before Take returns anything.
 */
#include "platform/audio/AudioKit.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/audio/CriFsManagerCpk.h"
#include "platform/audio/CriHeap.h"
#include "platform/audio/CriSrBasic.h"
#include "platform/audio/KitError.h"

namespace platform {

namespace {

// Every field is guarded by mutex. slotUsed has one flag per ring in streamBlock.
struct Kit {
  std::mutex mutex;
  int32_t fileSystemCount = 0;
  CriHeap* streamHeap = nullptr;
  uint8_t* streamBlock = nullptr;
  uint32_t slotSize = 0;
  bool slotUsed[CriStreamBuffers::kSlots] = {};
  std::vector<CriSrBasic*> renderers;
  std::vector<CriFsManagerCpk*> managers;
};

Kit& State() {
  static Kit kit;
  return kit;
}

}  // namespace

int32_t CriFsInitialize() {
  std::lock_guard<std::mutex> lock(State().mutex);
  ++State().fileSystemCount;
  return kKitOk;
}

void CriFsFinalize() {
  std::lock_guard<std::mutex> lock(State().mutex);
  // Clamped at zero, so an extra finalize cannot push the count negative.
  if (State().fileSystemCount > 0) --State().fileSystemCount;
}

bool CriFsIsInitialized() {
  std::lock_guard<std::mutex> lock(State().mutex);
  return State().fileSystemCount > 0;
}

int32_t CriStreamBuffers::Create(CriHeap* heap, uint32_t size) {
  Kit& kit = State();
  std::lock_guard<std::mutex> lock(kit.mutex);
  // Only one block can exist at a time. A second Create fails until Finalize is called.
  if (kit.streamBlock != nullptr || heap == nullptr) return kKitRefused;
  kit.streamBlock = static_cast<uint8_t*>(heap->Alloc(size, "CriStreamBuffers", 32));
  if (kit.streamBlock == nullptr) return kKitNoMemory;
  kit.streamHeap = heap;
  // Integer division leaves any remainder unused. For example, 65536 bytes gives rings of 4096
  // bytes, and 65540 bytes also gives 4096.
  kit.slotSize = size / kSlots;
  std::fill(std::begin(kit.slotUsed), std::end(kit.slotUsed), false);
  return kKitOk;
}

void CriStreamBuffers::Finalize() {
  Kit& kit = State();
  std::lock_guard<std::mutex> lock(kit.mutex);
  if (kit.streamHeap != nullptr) kit.streamHeap->Free(kit.streamBlock);
  kit.streamBlock = nullptr;
  kit.streamHeap = nullptr;
  kit.slotSize = 0;
}

uint8_t* CriStreamBuffers::Take() {
  Kit& kit = State();
  std::lock_guard<std::mutex> lock(kit.mutex);
  if (kit.streamBlock == nullptr) return nullptr;
  for (uint32_t i = 0; i < kSlots; ++i) {
    if (!kit.slotUsed[i]) {
      kit.slotUsed[i] = true;
      // The lowest free slot is handed out first. Slot 2 of 4096-byte rings starts 8192 bytes into
      // the block.
      return kit.streamBlock + i * kit.slotSize;
    }
  }
  return nullptr;
}

void CriStreamBuffers::Give(uint8_t* ring) {
  Kit& kit = State();
  std::lock_guard<std::mutex> lock(kit.mutex);
  if (kit.streamBlock == nullptr || ring < kit.streamBlock || kit.slotSize == 0) return;
  // The slot is recovered from the offset, so any address inside a ring frees it. Addresses before
  // the block or past slot 15 are ignored.
  const uint32_t slot = static_cast<uint32_t>((ring - kit.streamBlock) / kit.slotSize);
  if (slot < kSlots) kit.slotUsed[slot] = false;
}

uint32_t CriStreamBuffers::GetSlotSize() {
  std::lock_guard<std::mutex> lock(State().mutex);
  return State().slotSize;
}

int32_t CriKitUpdate() {
  Kit& kit = State();
  std::vector<CriFsManagerCpk*> managers;
  std::vector<CriSrBasic*> renderers;
  {
    std::lock_guard<std::mutex> lock(kit.mutex);
    // The lists are copied under the lock, and the steps then run without it. Execute and Update
    // can therefore register or unregister objects without blocking on this non-recursive mutex.
    managers = kit.managers;
    renderers = kit.renderers;
  }
  for (CriFsManagerCpk* manager : managers) manager->Execute();
  for (CriSrBasic* renderer : renderers) renderer->Update();
  return kKitOk;
}

void RegisterRenderer(CriSrBasic* renderer) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().renderers.push_back(renderer);
}

void UnregisterRenderer(CriSrBasic* renderer) {
  std::lock_guard<std::mutex> lock(State().mutex);
  auto& list = State().renderers;
  // Removes every copy, so an object registered twice disappears in one call.
  list.erase(std::remove(list.begin(), list.end(), renderer), list.end());
}

void RegisterCpkManager(CriFsManagerCpk* manager) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().managers.push_back(manager);
}

void UnregisterCpkManager(CriFsManagerCpk* manager) {
  std::lock_guard<std::mutex> lock(State().mutex);
  auto& list = State().managers;
  list.erase(std::remove(list.begin(), list.end(), manager), list.end());
}

}  // namespace platform
