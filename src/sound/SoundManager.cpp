/*
 * Runs the sound system as a single global instance that Initialize builds inside caller-supplied
 * work memory. It creates the kit heap, the file system, stream buffers, one CPK manager per
 * stream channel, a 48 kHz renderer, the output device that pulls samples through RenderCallback,
 * the audio object and one player per voice. The static accessors range-check their index and
 * return null or -1 until Initialize has run. Cue sheets occupy fixed slots: LoadCueSheet fills an
 * empty slot and UnloadCueSheet empties it. Finalize takes the whole system down in roughly the
 * reverse order of creation.
 */
#include "sound/SoundManager.h"

#include <mutex>
#include <new>

#include "core/GlobalNew.h"
#include "platform/audio/AudioKit.h"
#include "platform/audio/CriAuObject.h"
#include "platform/audio/CriAuPlayer.h"
#include "platform/audio/CriFs.h"
#include "platform/audio/CriFsManagerCpk.h"
#include "platform/audio/CriHeap.h"
#include "platform/audio/CriSrBasic.h"
#include "platform/system/DebugOutput.h"
#include "sound/CriSmpSoundOutput.h"
#include "sound/CueSheet.h"

namespace {

SoundManager* g_soundManager = nullptr;

constexpr uint32_t kRendererRate = 48000;
constexpr uint32_t kRendererStep = 128;
constexpr uint32_t kRendererVoices = 100;
constexpr uint32_t kRendererChannelsPerVoice = 2;

}  // namespace

void SoundKitErrorCallback(const char* format, platform::KitArg a, platform::KitArg b) {
  // One text buffer for every message; the kit's worker threads report too, hence the lock.
  static char text[1024];
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  // All callers share the static buffer, so the lock must be held until both outputs have
  // finished.
  platform::KitFormat(text, sizeof text, format, a, b);
  platform::OutputDebugString(text);
  platform::OutputDebugString("\n");
}

Result SoundManager::Initialize(void* work) {
  if (work == nullptr) return kErrInvalid;
  // A second call returns kOk without using the new work block; the first one stays in use.
  if (g_soundManager != nullptr) return kOk;
  void* memory = NewTagged(sizeof(SoundManager), __FILE__, __LINE__);
  if (memory == nullptr) return kErrOutOfMemory;
  SoundManager* self = new (memory) SoundManager();
  // The global is set before any part is built, so Initialize returns kOk even when a part fails.
  // A failed part leaves its pointer null.
  g_soundManager = self;
  // Kit errors during start-up reach the debugger output only; objects that could not be made
  // stay null and the operations below skip them.
  platform::KitSetErrorCallback(SoundKitErrorCallback);
  // The heap spans kWorkSize bytes starting at work, so the caller must supply at least that much
  // memory.
  self->heap_ = platform::CriHeap::Create(work, kWorkSize);
  platform::CriFsInitialize();
  platform::CriStreamBuffers::Create(self->heap_, kStreamBufferSize);
  int32_t error = platform::kKitOk;
  // Each manager is created for its own channel number. The shared error value is overwritten each
  // time and never checked.
  for (int32_t channel = 0; channel < kStreamChannels; ++channel) {
    self->cpkManagers_[channel] = platform::CriFsManagerCpk::Create(
        self->heap_, static_cast<uint32_t>(channel), platform::HostReaderFactory(), error);
  }
  self->renderer_ = platform::CriSrBasic::Create(self->heap_, kRendererRate, kRendererStep,
                                                 kRendererVoices, kRendererChannelsPerVoice);
  CriSmpSoundOutput::Initialize();
  self->output_ = CriSmpSoundOutput::Create();
  if (self->output_ != nullptr) {
    // The renderer is passed as the callback's user pointer, and RenderCallback casts it back. A
    // null renderer produces silence.
    self->output_->SetCallback(RenderCallback, self->renderer_);
    self->output_->Start();
  }
  self->audioObject_ = platform::CriAuObject::Create(self->heap_, self->renderer_, "DUMMY",
                                                     kAttachableSheets, error);
  for (int32_t voice = 0; voice < kVoices; ++voice) {
    // Players exist only when the audio object does. A lastCue_ of -1 marks a voice that has
    // played nothing.
    self->players_[voice] =
        self->audioObject_ != nullptr ? self->audioObject_->CreatePlayer(error) : nullptr;
    self->lastCue_[voice] = -1;
  }
  // LoadCueSheet treats a null slot as free, so every slot starts empty.
  for (CueSheet*& sheet : self->sheets_) sheet = nullptr;
  return kOk;
}

void SoundManager::Finalize() {
  SoundManager* self = g_soundManager;
  if (self == nullptr) return;
  // UnloadCueSheet reaches the manager through Checked, so this must run while g_soundManager is
  // still set. Sheets are detached before the audio object that holds them is destroyed.
  for (int32_t slot = 0; slot < kSlots; ++slot) UnloadCueSheet(slot);
  int32_t error = platform::kKitOk;
  if (self->audioObject_ != nullptr) {
    self->audioObject_->StopAll(1, error);
    self->audioObject_->Destroy();
  }
  if (self->output_ != nullptr) {
    // The output is stopped and its callback cleared before the renderer it calls into is
    // destroyed.
    self->output_->Stop();
    self->output_->SetCallback(nullptr, nullptr);
    self->output_->Destroy();
  }
  CriSmpSoundOutput::Finalize();
  if (self->renderer_ != nullptr) self->renderer_->Destroy();
  for (platform::CriFsManagerCpk* manager : self->cpkManagers_) {
    if (manager != nullptr) manager->Release();
  }
  platform::CriStreamBuffers::Finalize();
  platform::CriFsFinalize();
  platform::CriHeap::Destroy(self->heap_);
  // The object was built with placement new, so it is destroyed explicitly and its memory released
  // separately.
  self->~SoundManager();
  ReleaseMemory(self);
  g_soundManager = nullptr;
}

SoundManager* SoundManager::Instance() { return g_soundManager; }

SoundManager* SoundManager::Checked(int32_t index, int32_t limit) {
  // Also returns null before Initialize. For example, an index equal to limit gives null.
  return index >= 0 && index < limit ? g_soundManager : nullptr;
}

Result SoundManager::LoadCueSheet(int32_t slot, const void* data, uint32_t size) {
  SoundManager* self = Checked(slot, kSlots);
  if (self == nullptr || data == nullptr || size == 0) return kErrInvalid;
  // An occupied slot is never replaced; the caller must unload it first.
  if (self->sheets_[slot] != nullptr) return kSlotBusy;
  CueSheet* sheet = CueSheet::Create(self->heap_);
  if (sheet == nullptr) return kErrOutOfMemory;
  int32_t error = platform::kKitOk;
  sheet->LoadFromMemory(data, size, error);
  // When attaching fails, the loaded data is released before the sheet is destroyed. When the data
  // fails to load, the sheet is destroyed without a release. A missing audio object also counts as
  // a failure.
  if (error == platform::kKitOk && self->audioObject_ != nullptr) {
    self->audioObject_->AttachCueSheet(sheet, error);
    if (error != platform::kKitOk) {
      int32_t ignored = platform::kKitOk;
      sheet->ReleaseData(ignored);
    }
  } else if (self->audioObject_ == nullptr) {
    error = platform::kKitMissing;
  }
  if (error != platform::kKitOk) {
    int32_t ignored = platform::kKitOk;
    sheet->Destroy(ignored);
    return kErrFailure;
  }
  self->sheets_[slot] = sheet;
  return kOk;
}

void SoundManager::UnloadCueSheet(int32_t slot) {
  SoundManager* self = Checked(slot, kSlots);
  if (self == nullptr || self->sheets_[slot] == nullptr) return;
  CueSheet* sheet = self->sheets_[slot];
  int32_t error = platform::kKitOk;
  // Detach, release and destroy run in this order, and errors from these steps are not acted on.
  if (self->audioObject_ != nullptr) self->audioObject_->DetachCueSheet(sheet, error);
  sheet->ReleaseData(error);
  sheet->Destroy(error);
  self->sheets_[slot] = nullptr;
}

void SoundManager::PlayCue(int32_t voice, int32_t slot, int32_t cueId) {
  SoundManager* self = Checked(voice, kVoices);
  if (self == nullptr || self->players_[voice] == nullptr) return;
  // Callers test the cue count first; a slot outside the table names no sheet.
  CueSheet* sheet = slot >= 0 && slot < kSlots ? self->sheets_[slot] : nullptr;
  int32_t error = platform::kKitOk;
  self->players_[voice]->SetCueById(sheet, static_cast<uint32_t>(cueId), error);
  self->players_[voice]->Start(error);
  // The cue is recorded even when SetCueById or Start reports an error.
  self->lastCue_[voice] = cueId;
}

Result SoundManager::AttachCpk(int32_t slot, int32_t channel) {
  SoundManager* self = Checked(slot, kSlots);
  // The channel indexes cpkManagers_, so it is range-checked here. A slot without a sheet gives
  // kErrInvalid, and a kit error gives kErrFailure.
  if (self == nullptr || channel < 0 || channel >= kStreamChannels ||
      self->sheets_[slot] == nullptr) {
    return kErrInvalid;
  }
  int32_t error = platform::kKitOk;
  self->sheets_[slot]->SetStreamSource(self->cpkManagers_[channel], "", error);
  return error == platform::kKitOk ? kOk : kErrFailure;
}

CueSheet* SoundManager::GetCueSheet(int32_t slot) {
  SoundManager* self = Checked(slot, kSlots);
  return self != nullptr ? self->sheets_[slot] : nullptr;
}

platform::CriAuPlayer* SoundManager::GetPlayer(int32_t voice) {
  SoundManager* self = Checked(voice, kVoices);
  return self != nullptr ? self->players_[voice] : nullptr;
}

platform::CriAuObject* SoundManager::GetAudioObject() {
  return g_soundManager != nullptr ? g_soundManager->audioObject_ : nullptr;
}

platform::CriFsManagerCpk* SoundManager::GetCpkManager(int32_t channel) {
  SoundManager* self = Checked(channel, kStreamChannels);
  return self != nullptr ? self->cpkManagers_[channel] : nullptr;
}

int32_t SoundManager::GetLastCue(int32_t voice) {
  SoundManager* self = Checked(voice, kVoices);
  return self != nullptr ? self->lastCue_[voice] : -1;
}

void SoundManager::SetLastCue(int32_t voice, int32_t cueId) {
  SoundManager* self = Checked(voice, kVoices);
  if (self != nullptr) self->lastCue_[voice] = cueId;
}

platform::CriSrBasic* SoundManager::GetRenderer() {
  return g_soundManager != nullptr ? g_soundManager->renderer_ : nullptr;
}

CriSmpSoundOutput* SoundManager::GetOutput() {
  return g_soundManager != nullptr ? g_soundManager->output_ : nullptr;
}

uint32_t SoundManager::RenderCallback(void* renderer, uint32_t channels, float** buffers,
                                      uint32_t frames) {
  // With no renderer, every channel is filled with zeros and all frames are reported as produced.
  if (renderer == nullptr) {
    for (uint32_t c = 0; c < channels; ++c) {
      for (uint32_t f = 0; f < frames; ++f) buffers[c][f] = 0.0f;
    }
    return frames;
  }
  return static_cast<platform::CriSrBasic*>(renderer)->Render(channels, buffers, frames);
}
