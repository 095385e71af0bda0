/*
 * Builds the software renderer inside the kit's heap and drives its voice pool. Create places the
 * renderer, its voice array and a staging buffer in three heap blocks, then registers it. Render
 * mixes the voices into the output's first two channel buffers, and Update refills streamed voices
 * and frees ended ones. Render, Update and Destroy each take lock_ around the voices, while
 * AllocVoice and FreeVoice expect the caller to hold it already.
 */
#include "platform/audio/CriSrBasic.h"

#include <cstring>
#include <new>

#include "platform/audio/AudioKit.h"
#include "platform/audio/CriHeap.h"
#include "platform/audio/MixSource.h"

namespace platform {

namespace {

// Size of the scratch buffer every voice's stream update reads file data through; one Fill read
// and a stream's first probe of its file head are each capped at this many bytes.
constexpr uint32_t kStagingSize = 16384;

}  // namespace

CriSrBasic* CriSrBasic::Create(CriHeap* heap, uint32_t rate, uint32_t samplesPerStep,
                               uint32_t maxVoices, uint32_t maxChannelsPerVoice) {
  // A zero samplesPerStep is allowed (128 is used below), but a zero rate or voice count is
  // refused before anything is allocated.
  if (heap == nullptr || rate == 0 || maxVoices == 0) return nullptr;
  void* memory = heap->Alloc(sizeof(CriSrBasic), "CriSrBasic", 16);
  void* voices = heap->Alloc(sizeof(KitVoice) * maxVoices, "CriSrVoice", 16);
  void* staging = heap->Alloc(kStagingSize, "CriSrStaging", 16);
  // If any of the three allocations failed, the blocks are handed back and nothing is constructed
  // or registered.
  if (memory == nullptr || voices == nullptr || staging == nullptr) {
    heap->Free(memory);
    heap->Free(voices);
    heap->Free(staging);
    return nullptr;
  }
  // Placement new on a heap block, so the renderer must be torn down with Destroy (destructor,
  // then Free), never with delete.
  CriSrBasic* renderer = new (memory) CriSrBasic();
  renderer->heap_ = heap;
  renderer->rate_ = rate;
  renderer->samplesPerStep_ = samplesPerStep > 0 ? samplesPerStep : 128;
  renderer->maxVoices_ = maxVoices;
  renderer->maxChannelsPerVoice_ = maxChannelsPerVoice;
  renderer->voices_ = static_cast<KitVoice*>(voices);
  // The voice array is raw heap memory, so each voice is constructed in place; Destroy runs the
  // matching destructors.
  for (uint32_t i = 0; i < maxVoices; ++i) new (&renderer->voices_[i]) KitVoice();
  renderer->staging_ = static_cast<uint8_t*>(staging);
  RegisterRenderer(renderer);
  return renderer;
}

void CriSrBasic::Destroy() {
  UnregisterRenderer(this);
  {
    ScopedLock lock(lock_);
    for (uint32_t i = 0; i < maxVoices_; ++i) {
      // Busy voices go through FreeVoice first so their readers are closed and stream rings given
      // back before each voice is destroyed.
      if (voices_[i].GetState() != KitVoice::kFree) FreeVoice(&voices_[i]);
      voices_[i].~KitVoice();
    }
  }
  // heap_ is copied out because the destructor runs before the renderer's own block is returned.
  CriHeap* heap = heap_;
  heap->Free(voices_);
  heap->Free(staging_);
  this->~CriSrBasic();
  heap->Free(this);
}

uint32_t CriSrBasic::Render(uint32_t channels, float** buffers, uint32_t frames) {
  for (uint32_t c = 0; c < channels; ++c) std::memset(buffers[c], 0, frames * sizeof(float));
  if (channels == 0) return frames;
  float* left = buffers[0];
  // With a single channel, left and right are the same array, so both sides of every voice are
  // summed into it.
  float* right = channels >= 2 ? buffers[1] : buffers[0];
  ScopedLock lock(lock_);
  // Voices run step by step so that a voice ending inside a step leaves the rest silent.
  for (uint32_t done = 0; done < frames; done += samplesPerStep_) {
    // The last step may be short: 300 frames at 128 per step render as 128, 128 and 44.
    const uint32_t count = frames - done < samplesPerStep_ ? frames - done : samplesPerStep_;
    for (uint32_t i = 0; i < maxVoices_; ++i) {
      voices_[i].Render(left + done, right + done, count);
    }
  }
  MixAttachedSources(left, right, frames, rate_);
  return frames;
}

void CriSrBasic::SetDownmixMode(int32_t mode) { downmixMode_ = mode; }

// Returns the lowest-indexed free voice; it stays free until the caller starts it.
KitVoice* CriSrBasic::AllocVoice() {
  for (uint32_t i = 0; i < maxVoices_; ++i) {
    if (voices_[i].GetState() == KitVoice::kFree) return &voices_[i];
  }
  return nullptr;
}

void CriSrBasic::FreeVoice(KitVoice* voice) {
  voice->Release();
  // Only streamed voices hold a ring; TakeRing hands it over once, so a voice freed twice gives
  // nothing back the second time.
  if (uint8_t* ring = voice->TakeRing()) CriStreamBuffers::Give(ring);
  voice->owner = nullptr;
  voice->sheet = nullptr;
  voice->limitGroup = nullptr;
}

void CriSrBasic::Update() {
  ScopedLock lock(lock_);
  for (uint32_t i = 0; i < maxVoices_; ++i) {
    KitVoice& voice = voices_[i];
    if (voice.IsActive()) voice.UpdateStream(staging_, kStagingSize);
    // A voice that ends during this refill, or that ended in Render, is freed in the same pass.
    if (voice.GetState() == KitVoice::kEnded) FreeVoice(&voice);
  }
}

}  // namespace platform
