#pragma once
// The program's single sound layer over the audio kit. It owns the kit's heap (over a work area
// the caller gives), file system, stream buffers, four CPK managers (the stream channels), the
// software renderer, one audio object ("DUMMY") and 32 players, connects the renderer to the
// sound output device, and keeps 32 numbered cue-sheet slots. A cue plays by (voice, slot, cue
// ID); volumes go through the mixer. All operations run on the main thread; the output's feeder
// thread pulls the renderer through RenderCallback.
#include <cstddef>
#include <cstdint>

#include "core/Result.h"
#include "platform/audio/KitError.h"

class CueSheet;
class CriSmpSoundOutput;

namespace platform {
class CriAuObject;
class CriAuPlayer;
class CriFsManagerCpk;
class CriHeap;
class CriSrBasic;
}  // namespace platform

class SoundManager {
 public:
  static constexpr int32_t kVoices = 32;
  static constexpr int32_t kSlots = 32;
  static constexpr int32_t kStreamChannels = 4;
  static constexpr int32_t kCommonSoundSlot = 4;  // "Game\Sound\GAME_SE.csb"
  static constexpr size_t kWorkSize = 0x800000;
  static constexpr uint32_t kStreamBufferSize = 0x87000;
  static constexpr uint32_t kAttachableSheets = 16;
  static constexpr Result kSlotBusy = -1;

  // work: kWorkSize bytes the caller owns until Finalize.
  static Result Initialize(void* work);
  static void Finalize();

  static Result LoadCueSheet(int32_t slot, const void* data, uint32_t size);
  static void UnloadCueSheet(int32_t slot);
  static void PlayCue(int32_t voice, int32_t slot, int32_t cueId);
  static Result AttachCpk(int32_t slot, int32_t channel);

  static SoundManager* Instance();
  static CueSheet* GetCueSheet(int32_t slot);
  static platform::CriAuPlayer* GetPlayer(int32_t voice);
  static platform::CriAuObject* GetAudioObject();
  static platform::CriFsManagerCpk* GetCpkManager(int32_t channel);
  static int32_t GetLastCue(int32_t voice);
  static void SetLastCue(int32_t voice, int32_t cueId);
  static platform::CriSrBasic* GetRenderer();
  static CriSmpSoundOutput* GetOutput();

  // The output device's pull callback: the renderer mixes `frames` frames.
  static uint32_t RenderCallback(void* renderer, uint32_t channels, float** buffers,
                                 uint32_t frames);

 private:
  SoundManager() = default;
  static SoundManager* Checked(int32_t index, int32_t limit);

  CriSmpSoundOutput* output_ = nullptr;
  platform::CriSrBasic* renderer_ = nullptr;
  platform::CriHeap* heap_ = nullptr;
  platform::CriAuObject* audioObject_ = nullptr;
  CueSheet* sheets_[kSlots] = {};
  platform::CriAuPlayer* players_[kVoices] = {};
  int32_t lastCue_[kVoices] = {};
  platform::CriFsManagerCpk* cpkManagers_[kStreamChannels] = {};
};

// The kit's error callback: the message with its values, then "\n", to the debugger output.
void SoundKitErrorCallback(const char* format, platform::KitArg a, platform::KitArg b);
