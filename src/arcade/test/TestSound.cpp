/*
 * Implements the sound test over the sound layer. Each slot owns one cue-sheet request and plays
 * its cues on a fixed voice, and it reports whether it is playing from that voice's player status.
 * Every method refuses any slot other than 0 and 1. One function-local instance serves all
 * callers.
 */
#include "arcade/test/TestSound.h"

#include "platform/audio/CriAuPlayer.h"
#include "sound/CueSheetRequest.h"
#include "sound/SoundManager.h"
#include "sound/SoundMixer.h"

namespace {

// Music on a music-track voice, effects on the voice of menu sound effects.
constexpr int32_t kVoices[2] = {0, 12};
// Music: the music categories; effects: effects and voices.
constexpr int32_t kMusicCategories = 10;
constexpr int32_t kEffectCategories = 11;
constexpr int32_t kEffectCategory = 3;

class SoundLayerSound final : public TestSound {
 public:
  void Open() override {}

  // The old sheet is stopped and released before the new one loads. A failed load (below 0)
  // returns false, and so does any first Poll result other than 1.
  bool LoadSheet(int32_t slot, const char* path) override {
    if (slot != kMusic && slot != kEffects) return false;
    Stop(slot);
    requests_[slot].Release(1);
    if (requests_[slot].Load(path, slot, nullptr, 0, 1, 0) < 0) return false;
    return requests_[slot].Poll() == 1;
  }

  void Play(int32_t slot, int32_t cue) override {
    if (slot != kMusic && slot != kEffects) return;
    // Music plays on voice 0 and effects on voice 12.
    SoundMixer::PlayCueChecked(cue, slot, kVoices[slot]);
  }

  bool IsPlaying(int32_t slot) override {
    if (slot != kMusic && slot != kEffects) return false;
    platform::CriAuPlayer* player = SoundManager::GetPlayer(kVoices[slot]);
    if (player == nullptr) return false;
    int32_t error = 0;
    // The error output is not used. Preparation counts as playing, so a cue that has just started
    // already reports true.
    const int32_t status = player->GetStatus(error);
    return status == platform::CriAuPlayer::kStatusPrep ||
           status == platform::CriAuPlayer::kStatusPlaying;
  }

  void Stop(int32_t slot) override {
    if (slot == kMusic || slot == kEffects) SoundMixer::StopVoice(kVoices[slot]);
  }

  // The effects volume is applied to two categories.
  void SetVolumes(float music, float effects) override {
    SoundMixer::SetCategoryVolume(kMusicCategories, music);
    SoundMixer::SetCategoryVolume(kEffectCategories, effects);
    SoundMixer::SetCategoryVolume(kEffectCategory, effects);
  }

  void Close() override {
    // Stops and releases both slots, music first.
    for (int32_t slot = kMusic; slot <= kEffects; ++slot) {
      Stop(slot);
      requests_[slot].Release(1);
    }
  }

 private:
  CueSheetRequest requests_[2];
};

}  // namespace

// Constructed on the first call; later calls return the same object.
TestSound& SoundLayerTestSound() {
  static SoundLayerSound sound;
  return sound;
}
