/*
 * Runs the slots of each battle sound channel. Play picks a slot, stamps it with a fresh serial,
 * and starts or defers its cue on the slot's voice. Update, called once per frame, ages sounding
 * slots, starts deferred ones and frees finished ones. Handles pack serial, voice and channel, so
 * Find can check that a slot still carries the same sound. While a slot has a position, its pan is
 * recomputed from the battle camera on start and on each sounding frame, then sent to the voice's
 * player.
 */
#include "battle/modules/BattleSoundChannel.h"

#include <cmath>

#include "battle/BattleSystem.h"
#include "graphics/view/Camera.h"
#include "platform/audio/CriAuPlayer.h"
#include "sound/SoundManager.h"
#include "sound/SoundMixer.h"

void BattleSoundSlot::Free() {
  position = nullptr;
  pan = -1.0f;
  flags = 0;
  frames = -1;
  sheet = -1;
  cue = -1;
  // serial -1 is what IsFree tests; the slot's voice is kept.
  serial = -1;
}

BattleSoundHandle MakeSoundHandle(uint16_t serial, uint8_t voice, uint8_t channel) {
  // Serial goes in bits 0 to 15, voice in bits 16 to 23 and channel in bits 24 to 31: serial 5,
  // voice 13 and channel 2 give 0x020D0005.
  return static_cast<BattleSoundHandle>(serial) | (static_cast<BattleSoundHandle>(voice) << 16) |
         (static_cast<BattleSoundHandle>(channel) << 24);
}

bool IsVoiceSounding(int32_t voice) {
  platform::CriAuPlayer* player = SoundManager::GetPlayer(voice);
  if (player == nullptr) return false;
  int32_t error = 0;
  // A voice without a player counts as silent; the error code is not examined.
  const int32_t status = player->GetStatus(error);
  return status == platform::CriAuPlayer::kStatusPrep || status == platform::CriAuPlayer::kStatusPlaying;
}

BattleSoundChannel::BattleSoundChannel(uint8_t index, uint8_t firstVoice, int16_t slotCount)
    : index_(index), firstVoice_(firstVoice), slotCount_(slotCount > kMaxSlots ? kMaxSlots : slotCount) {
  for (int32_t k = 0; k < slotCount_; ++k) {
    slots_[k].Free();
    slots_[k].voice = static_cast<uint8_t>(firstVoice + k);
  }
}

// The first free slot; else the unprotected slot that has played longest (the first of equals);
// null when every slot is protected.
BattleSoundSlot* BattleSoundChannel::ChooseSlot() {
  for (int32_t k = 0; k < slotCount_; ++k) {
    if (slots_[k].IsFree()) return &slots_[k];
  }
  BattleSoundSlot* oldest = nullptr;
  for (int32_t k = 0; k < slotCount_; ++k) {
    BattleSoundSlot& slot = slots_[k];
    if (slot.flags & kSoundFlagProtected) continue;
    if (oldest == nullptr || slot.frames > oldest->frames) oldest = &slot;
  }
  return oldest;
}

BattleSoundHandle BattleSoundChannel::Play(int32_t sheet, int32_t cue, int32_t flags, const Vec4* position) {
  BattleSoundSlot* slot = ChooseSlot();
  if (slot == nullptr) return kEmptySoundHandle;
  bool immediate = true;
  // Wait flag: if the voice is busy, the cue is held until Update finds the voice silent; if it is
  // already silent, the flag is dropped and the cue starts now.
  if (flags & kSoundFlagWaitForVoice) {
    if (IsVoiceSounding(slot->voice)) {
      immediate = false;
    } else {
      flags &= ~kSoundFlagWaitForVoice;
    }
  }
  if (flags & kSoundFlagStopFirst) {
    // Stop-first applies only to an immediate start, so a deferred cue does not cut the sound it
    // is waiting on.
    if (immediate) Stop(slot);
    flags &= ~kSoundFlagStopFirst;
  }
  // A negative cue starts nothing, yet the stop above has already run, so Play with cue -1 and
  // stop-first only silences the chosen slot.
  if (cue < 0) return kEmptySoundHandle;
  // With follow-position, the caller's vector must outlive the sound, since each pan update reads
  // it.
  if (position != nullptr && (flags & kSoundFlagFollowPosition)) {
    slot->position = position;
  } else if (position != nullptr) {
    slot->positionCopy = *position;
    slot->position = &slot->positionCopy;
  } else {
    slot->position = nullptr;
  }
  slot->serial = static_cast<int16_t>(nextSerial_);
  slot->sheet = static_cast<int16_t>(sheet);
  slot->cue = static_cast<int16_t>(cue);
  slot->flags = flags;
  slot->frames = 0;
  const BattleSoundHandle handle = MakeSoundHandle(nextSerial_, slot->voice, index_);
  // The serial wraps at 0x8000 (0x7FFF is followed by 0), so a stored serial is never negative and
  // never reads as free.
  nextSerial_ = static_cast<uint16_t>((nextSerial_ + 1) % 0x8000);
  if (immediate) StartCue(slot);
  return handle;
}

void BattleSoundChannel::StartCue(BattleSoundSlot* slot) {
  SoundMixer::PlayCueChecked(slot->cue, slot->sheet, slot->voice);
  UpdatePan(slot);
}

BattleSoundSlot* BattleSoundChannel::Find(BattleSoundHandle handle) {
  if (handle == kEmptySoundHandle || HandleChannel(handle) != index_) return nullptr;
  for (int32_t k = 0; k < slotCount_; ++k) {
    BattleSoundSlot& slot = slots_[k];
    if (!slot.IsFree() && slot.voice == HandleVoice(handle) &&
        static_cast<uint16_t>(slot.serial) == HandleSerial(handle)) {
      return &slot;
    }
  }
  return nullptr;
}

void BattleSoundChannel::Stop(BattleSoundSlot* slot) {
  if (slot == nullptr) return;
  SoundMixer::StopVoice(slot->voice);
  slot->Free();
}

void BattleSoundChannel::StopAll() {
  for (int32_t k = 0; k < slotCount_; ++k) Stop(&slots_[k]);
}

void BattleSoundChannel::Update() {
  for (int32_t k = 0; k < slotCount_; ++k) {
    BattleSoundSlot& slot = slots_[k];
    if (slot.IsFree()) continue;
    // Each frame, a sounding voice gets a new pan and one more frame of age, and a deferred slot
    // whose voice went quiet starts its cue. Any other slot is freed as finished.
    if (IsVoiceSounding(slot.voice)) {
      UpdatePan(&slot);
      ++slot.frames;
    } else if (slot.flags & kSoundFlagWaitForVoice) {
      slot.flags &= ~kSoundFlagWaitForVoice;
      StartCue(&slot);
      ++slot.frames;
    } else {
      slot.Free();
    }
  }
}

float PanForPosition(const Vec4& eye, const Vec4& interest, const Vec4& position) {
  // Both directions are flattened to the ground plane by dropping y before normalising.
  Vec4 v = {interest.x - eye.x, 0.0f, interest.z - eye.z, 0.0f};
  Vec4 s = {position.x - eye.x, 0.0f, position.z - eye.z, 0.0f};
  Vec4Normalize(v, v);
  Vec4Normalize(s, s);
  float c = Vec3Dot(v, s);
  // The cosine is clamped to 0..1, so angle lies in 0..π/2, and sounds behind the camera pan like
  // those at the side.
  c = c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
  float angle = std::acos(c);
  // y of v x s = v.z s.x - v.x s.z
  if (v.z * s.x - v.x * s.z < 0.0f) angle = -angle;
  // Example: 45 degrees gives 0.5 + 0.4 * 0.785 = 0.81, while 90 degrees gives 1.13, clamped to
  // 0.9.
  float pan = 0.5f + 0.4f * angle;
  return pan < 0.1f ? 0.1f : (pan > 0.9f ? 0.9f : pan);
}

void BattleSoundChannel::UpdatePan(BattleSoundSlot* slot) {
  // No position, camera or player means no update is sent; without a camera, the stored pan also
  // stays as it was.
  if (slot->position == nullptr) return;
  Camera* camera = BattleSystem::Instance().GetCamera();
  if (camera == nullptr) return;
  slot->pan = PanForPosition(camera->eye, camera->interest, *slot->position);
  platform::CriAuPlayer* player = SoundManager::GetPlayer(slot->voice);
  if (player == nullptr) return;
  int32_t error = 0;
  player->SetAisacControl("Pan", slot->pan, error);
  player->Update(error);
}
