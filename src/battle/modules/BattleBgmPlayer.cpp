/*
 * Plays the battle music from cue-sheet slot 2 on mixer voices 0 to 2. Play starts one track, or
 * all layers at once. Each frame RequestLayer picks the highest layer asked for, and CrossFade
 * moves the volumes toward it before dropping the request back to layer 0.
 */
#include "battle/modules/BattleBgmPlayer.h"

#include "platform/audio/CriAuPlayer.h"
#include "sound/CueSheet.h"
#include "sound/SoundManager.h"
#include "sound/SoundMixer.h"

BattleBgmPlayer::BattleBgmPlayer(int32_t bgmNumber, const void* data, int32_t size)
    : bgmNumber_(bgmNumber), data_(data), size_(size) {
  if (data_ != nullptr && size_ > 0) {
    // Only a successful load enables Play and lets the destructor unload the slot.
    loaded_ = SoundManager::LoadCueSheet(kBgmSheetSlot, data_, static_cast<uint32_t>(size_)) == kOk;
  }
}

BattleBgmPlayer::~BattleBgmPlayer() {
  Stop();
  if (loaded_) SoundManager::UnloadCueSheet(kBgmSheetSlot);
}

void BattleBgmPlayer::Reset() {
  halved_ = false;
  layer_ = 0;
  master_ = 1.0f;
  for (int32_t i = 0; i < kBgmMaxTracks; ++i) volumes_[i] = i == layer_ ? 1.0f : 0.0f;
  ApplyVolumes();
}

void BattleBgmPlayer::Play(int32_t startCue) {
  if (playing_ || !loaded_) return;
  playing_ = 1;
  // Layered music always plays cues 0 to 2 whatever startCue is. Single-track music plays cue
  // startCue.
  layered_ = bgmNumber_ < kFirstSingleTrackBgm ? 1 : 0;
  trackCount_ = layered_ ? kBgmMaxTracks : 1;
  Reset();
  const CueSheet* sheet = SoundManager::GetCueSheet(kBgmSheetSlot);
  const int32_t cues = sheet != nullptr ? static_cast<int32_t>(sheet->GetNumCues()) : 0;
  for (int32_t j = 0; j < trackCount_; ++j) {
    const int32_t cue = layered_ ? j : startCue + j;
    // Cues outside the sheet are skipped, so a bad startCue plays nothing and the voice stays
    // silent.
    if (cue >= 0 && cue < cues) SoundManager::PlayCue(j, kBgmSheetSlot, cue);
  }
}

void BattleBgmPlayer::Stop() {
  if (!playing_) return;
  for (int32_t i = 0; i < trackCount_; ++i) {
    if (platform::CriAuPlayer* player = SoundManager::GetPlayer(i)) {
      int32_t error = 0;
      player->Stop(0, error);
    }
    SoundMixer::SetGain(i, 1.0f);
    SoundMixer::ApplyVoiceVolume(i);
  }
  playing_ = 0;
}

void BattleBgmPlayer::ApplyVolumes() {
  for (int32_t i = 0; i < trackCount_; ++i) {
    // A track at 0.8, master 1.0 and halved gives 0.4. The result is clamped to [0, 1].
    float gain = volumes_[i] * master_ * (halved_ ? 0.5f : 1.0f);
    gain = gain < 0.0f ? 0.0f : (gain > 1.0f ? 1.0f : gain);
    SoundMixer::SetGain(i, gain);
    SoundMixer::ApplyVoiceVolume(i);
  }
}

void BattleBgmPlayer::RequestLayer(int32_t layer, int32_t force) {
  const int32_t top = trackCount_ - 1;
  const int32_t wanted = layer < top ? layer : top;
  // Within a frame a lower request never replaces a higher one unless forced. Requests above the
  // top track are capped, so a single-track player always stays on layer 0.
  if (force != 0 || wanted > layer_) layer_ = wanted;
}

void BattleBgmPlayer::CrossFade(float d) {
  if (!playing_) return;
  for (int32_t i = 0; i < trackCount_; ++i) {
    float v = volumes_[i] + (i == layer_ ? d : -d);
    volumes_[i] = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
  }
  ApplyVolumes();
  // Every track count used here leaves the layer at 0, so a layer must be requested again each
  // frame to stay audible.
  layer_ = trackCount_ <= 1 ? trackCount_ - 1 : 0;
}
