/*
 * Drives the stage's sound voices from the two cue sheets the constructor loads; unless both load,
 * loaded_ stays 0, Cue finds nothing, and Update, StopAll and PlayPositional return at once.
 * Scripts size the cue table with InitCueTable and describe cues with SetCueInfo and Param;
 * PlayCue or StartAutoCues then binds a cue to one of seven slots, slot i owning voice
 * kStageSlotVoice + i. Update runs each frame, applying the shared StageSoundLevel to busy slots,
 * freeing slots whose voice ended and recomputing parameters from the camera.
 */
#include "battle/stage/StageSoundController.h"

#include <cmath>
#include <cstring>
#include <new>

#include "battle/BattleSystem.h"
#include "battle/RoundJudge.h"
#include "battle/stage/StageObject.h"
#include "battle/stage/StageResourceSet.h"
#include "graphics/model/ModelData.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/model/Skeleton.h"
#include "graphics/view/Camera.h"
#include "platform/audio/CriAuPlayer.h"
#include "sound/CueSheet.h"
#include "sound/SoundManager.h"
#include "sound/SoundMixer.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kInvPi = 0.3183099f;
constexpr float kInvTwoPi = 0.1591549f;
constexpr float kFadeStep = 0.006666667f;  // 150 frames

float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

platform::CriAuPlayer* PlayerOf(int32_t voice) { return SoundManager::GetPlayer(voice); }

// (point - eye) flat on the ground, unit length (zero stays zero).
Vec4 FlatDirection(const Vec4& eye, const Vec4& point) {
  Vec4 n;
  Vec4Normalize(n, Vec4{point.x - eye.x, 0, point.z - eye.z, 0});
  return n;
}

// Rounding can leave a normalized component just outside -1..1, where asin has no real result;
// clamping keeps the pan finite.
float SafeAsin(float v) { return std::asin(v < -1 ? -1 : (v > 1 ? 1 : v)); }

}  // namespace

float& StageSoundLevel() {
  static float level = 1.0f;
  return level;
}

// Slots are cleared before any early return so the destructor and AllocateSlot always see free
// slots; loaded_ is set only after both sheets load.
StageSoundController::StageSoundController(const StageFiles* files) {
  for (int32_t i = 0; i < kStageSoundSlots; ++i) ClearSlot(i);
  if (files == nullptr || files->commonCues == nullptr || files->ambienceCues == nullptr) return;
  if (SoundManager::LoadCueSheet(kStageCommonSheet, files->commonCues, static_cast<uint32_t>(files->commonCuesSize)) != kOk) return;
  if (SoundManager::LoadCueSheet(kStageAmbienceSheet, files->ambienceCues, static_cast<uint32_t>(files->ambienceCuesSize)) != kOk) return;
  loaded_ = 1;
}

StageSoundController::~StageSoundController() {
  if (loaded_ != 0) {
    HaltSlots();
    StopAll();
    // The slot voices start the next stage fresh: running again and remembering no cue.
    for (int32_t i = 0; i < kStageSoundSlots; ++i) {
      int32_t error = 0;
      if (platform::CriAuPlayer* player = PlayerOf(kStageSlotVoice + i)) player->Pause(false, error);
      SoundManager::SetLastCue(kStageSlotVoice + i, -1);
    }
    SoundManager::UnloadCueSheet(kStageCommonSheet);
    SoundManager::UnloadCueSheet(kStageAmbienceSheet);
  }
  FreeCueTable();
}

void StageSoundController::ClearSlot(int32_t i) {
  slots_[i] = StageSoundSlot{Vec4{0, 0, 0, 0}, 0, -1, 0};
  for (float& v : lastValues_[i]) v = 0;
}

void StageSoundController::FreeCueTable() {
  if (cues_ != nullptr) {
    for (int32_t i = 0; i < cueCount_; ++i) delete[] cues_[i].parameters;
  }
  delete[] cues_;
  cues_ = nullptr;
  cueCount_ = 0;
}

int32_t StageSoundController::AmbienceCueCount() const {
  CueSheet* sheet = SoundManager::GetCueSheet(kStageAmbienceSheet);
  return sheet != nullptr ? static_cast<int32_t>(sheet->GetNumCues()) : 0;
}

// Any earlier table and its parameters are freed first. New cues start with slot -1 (any free
// slot), no flags and no parameters; a nonpositive n or failed allocation leaves cueCount_ 0.
void StageSoundController::InitCueTable(int32_t n) {
  if (loaded_ == 0) return;
  FreeCueTable();
  if (n <= 0) return;
  cues_ = new (std::nothrow) StageSoundCue[static_cast<size_t>(n)];
  if (cues_ == nullptr) return;
  for (int32_t i = 0; i < n; ++i) cues_[i] = StageSoundCue{0, -1, 0, nullptr};
  cueCount_ = n;
}

StageSoundCue* StageSoundController::Cue(int32_t cue) {
  if (loaded_ == 0 || cues_ == nullptr || cue < 0 || cue >= cueCount_) return nullptr;
  return &cues_[cue];
}

void StageSoundController::SetCueInfo(int32_t cue, int32_t slot, int32_t automatic, int32_t count) {
  StageSoundCue* c = Cue(cue);
  if (c == nullptr) return;
  c->flags = automatic != 0 ? kStageCueAutomatic : 0;
  c->slot = slot;
  delete[] c->parameters;
  c->parameters = nullptr;
  c->parameterCount = 0;
  // The zero fill gives each record kind 0, kSoundParamNone, so UpdateSlotParameters skips it
  // until a script sets its kind.
  if (count <= 0) return;
  c->parameters = new (std::nothrow) StageSoundParamInfo[static_cast<size_t>(count)];
  if (c->parameters == nullptr) return;
  std::memset(c->parameters, 0, sizeof(StageSoundParamInfo) * static_cast<size_t>(count));
  c->parameterCount = count;
}

StageSoundParamInfo* StageSoundController::Param(int32_t cue, int32_t parameter) {
  StageSoundCue* c = Cue(cue);
  if (c == nullptr || parameter < 0 || parameter >= c->parameterCount) return nullptr;
  return &c->parameters[parameter];
}

int32_t StageSoundController::AllocateSlot() {
  for (int32_t i = 0; i < kStageSoundSlots; ++i) {
    if (slots_[i].cue == -1) return i;
  }
  int32_t best = -1;
  for (int32_t i = 0; i < kStageSoundSlots; ++i) {
    const StageSoundCue* c = Cue(slots_[i].cue);
    if (c != nullptr && (c->flags & kStageCueAutomatic) != 0) continue;
    // Only busy slots reach here. A slot whose cue is outside the table counts as non-automatic.
    // Ties go to the later slot: counters 4, 9, 9 in slots 0 to 2 choose slot 2.
    if (best < 0 || slots_[i].counter >= slots_[best].counter) best = i;
  }
  if (best < 0) return -1;
  SoundMixer::StopVoice(kStageSlotVoice + best);
  ClearSlot(best);
  return best;
}

void StageSoundController::PlayCue(int32_t cue, const Vec4* position) {
  StageSoundCue* c = Cue(cue);
  if (c == nullptr) return;
  // A fixed slot 0..6 is taken even when another cue holds it; any other slot value asks
  // AllocateSlot.
  const int32_t slot = c->slot >= 0 && c->slot < kStageSoundSlots ? c->slot : AllocateSlot();
  if (slot < 0) return;
  StageSoundSlot& s = slots_[slot];
  s.cue = cue;
  s.position = position != nullptr ? *position : Vec4{0, 0, 0, 0};
  // Cues past the ambience sheet's count are recorded but not played; Update frees the slot once
  // its voice reports neither status 1 nor 2.
  if (cue < AmbienceCueCount()) SoundManager::PlayCue(kStageSlotVoice + slot, kStageAmbienceSheet, cue);
  s.flags |= kStageSlotChanged;
}

void StageSoundController::StopCue(int32_t cue) {
  for (int32_t i = 0; i < kStageSoundSlots; ++i) {
    if (slots_[i].cue != cue || cue < 0) continue;
    SoundMixer::StopVoice(kStageSlotVoice + i);
    ClearSlot(i);
  }
}

void StageSoundController::SetParameter(int32_t cue, const char* name, float value) {
  if (Cue(cue) == nullptr || name == nullptr) return;
  for (int32_t i = 0; i < kStageSoundSlots; ++i) {
    if (slots_[i].cue != cue) continue;
    int32_t error = 0;
    if (platform::CriAuPlayer* player = PlayerOf(kStageSlotVoice + i)) player->SetAisacControl(name, value, error);
    slots_[i].flags |= kStageSlotChanged;
  }
}

void StageSoundController::StartAutoCues() {
  if (loaded_ == 0) return;
  const int32_t sheetCues = AmbienceCueCount();
  for (int32_t cue = 0; cue < cueCount_; ++cue) {
    const StageSoundCue& c = cues_[cue];
    if ((c.flags & kStageCueAutomatic) == 0) continue;
    const int32_t slot = c.slot >= 0 && c.slot < kStageSoundSlots ? c.slot : AllocateSlot();
    // Automatic cues start in table order; once no slot is found the rest are not started.
    // Position and counter are left as they are.
    if (slot < 0) break;
    if (cue < sheetCues) SoundManager::PlayCue(kStageSlotVoice + slot, kStageAmbienceSheet, cue);
    slots_[slot].cue = cue;
  }
}

void StageSoundController::StopAll() {
  if (loaded_ == 0) return;
  int32_t error = 0;
  for (int32_t voice : {kStagePositionalVoice, kStagePositionalVoice + 1}) {
    if (platform::CriAuPlayer* player = PlayerOf(voice)) player->Stop(1, error);
  }
  for (int32_t i = 0; i < kStageSoundSlots; ++i) {
    if (slots_[i].cue == -1) continue;
    if (platform::CriAuPlayer* player = PlayerOf(kStageSlotVoice + i)) player->Stop(1, error);
    ClearSlot(i);
  }
}

// Halting holds the busy voices still (paused) so that nothing more sounds while the stage goes;
// the stop that follows ends them.
void StageSoundController::HaltSlots() {
  if (loaded_ == 0) return;
  for (int32_t i = 0; i < kStageSoundSlots; ++i) {
    if (slots_[i].cue == -1) continue;
    int32_t error = 0;
    if (platform::CriAuPlayer* player = PlayerOf(kStageSlotVoice + i)) player->Pause(true, error);
  }
}

void StageSoundController::PlayPositional(int32_t channel, int32_t cue, int32_t area, float pan) {
  if (loaded_ == 0 || channel < 0 || channel > 1) return;
  const int32_t voice = kStagePositionalVoice + channel;
  // Each area owns a block of ten cues in the common sheet: cue 3 in area 2 plays id 23. An id
  // outside the sheet plays nothing, yet the pan is still set.
  const int32_t id = cue + 10 * area;
  CueSheet* sheet = SoundManager::GetCueSheet(kStageCommonSheet);
  if (sheet != nullptr && id >= 0 && id < static_cast<int32_t>(sheet->GetNumCues())) {
    SoundManager::PlayCue(voice, kStageCommonSheet, id);
  }
  int32_t error = 0;
  if (platform::CriAuPlayer* player = PlayerOf(voice)) player->SetAisacControl("Pan", pan, error);
}

float StageSoundController::StepLevel(int32_t phase, uint32_t roundFlags, float frameStep) {
  float& g = StageSoundLevel();
  // Bits 0x4 and 0x8 of the round flags, or phases 7, 8 and 15, silence at once; phases other than
  // these and 5 restore the full level.
  if ((roundFlags & 0xC) != 0 || phase == 7 || phase == 8 || phase == 15) {
    g = 0;
  } else if (phase == 5) {
    // The rounding left after 150 steps counts as silence, so the fade ends in 150 frames.
    g -= kFadeStep;
    if (g < 1e-5f) g = 0;
  } else {
    g = 1;
  }
  // Phase 3 scales only the returned value: level 1 with step 0.5 returns 0.5 and the stored level
  // stays 1.
  return phase == 3 ? g * frameStep : g;
}

void StageSoundController::Update() {
  if (loaded_ == 0) return;
  BattleSystem& battle = BattleSystem::Instance();
  RoundJudge* judge = battle.GetRoundJudge();
  const float v = Clamp01(StepLevel(battle.GetPhase(), judge != nullptr ? judge->GetRoundFlags() : 0,
                                    battle.GetPlayerFrameStepF(-1)));
  StageListener listener;
  const bool heard = Listener(&listener);
  for (int32_t i = 0; i < kStageSoundSlots; ++i) {
    if (slots_[i].cue == -1) continue;
    int32_t error = 0;
    platform::CriAuPlayer* player = PlayerOf(kStageSlotVoice + i);
    const int32_t status = player != nullptr ? player->GetStatus(error) : 0;
    // Statuses 1 and 2 count as sounding; any other status, or a voice with no player, frees the
    // slot, which still gets the gain this frame.
    if (status == 1 || status == 2) {
      ++slots_[i].counter;
      if (heard) UpdateSlotParameters(i, listener);
    } else {
      ClearSlot(i);
    }
    SoundMixer::SetGain(kStageSlotVoice + i, v);
    SoundMixer::ApplyVoiceVolume(kStageSlotVoice + i);
  }
}

bool StageSoundController::Listener(StageListener* out) {
  Camera* camera = BattleSystem::Instance().GetCamera();
  if (camera == nullptr) return false;
  out->eye = camera->eye;
  Vec4Normalize(out->forward, Vec4{camera->interest.x - camera->eye.x, 0, camera->interest.z - camera->eye.z, 0});
  return true;
}

void StageSoundController::UpdateSlotParameters(int32_t slot, const StageListener& listener) {
  StageSoundSlot& s = slots_[slot];
  const StageSoundCue* c = Cue(s.cue);
  if (c == nullptr || c->parameters == nullptr) return;
  platform::CriAuPlayer* player = PlayerOf(kStageSlotVoice + slot);
  for (int32_t p = 0; p < c->parameterCount; ++p) {
    const StageSoundParamInfo& info = c->parameters[p];
    if (info.kind == kSoundParamNone) continue;
    Vec4 source = s.position;
    ModelInstance* model = info.object != nullptr ? info.object->GetModel() : nullptr;
    // A node of the object's model replaces the slot position when its index is inside the
    // skeleton; the translation comes from row 3 of the node's world matrix.
    if (model != nullptr && info.node >= 0 && info.node < model->Model().skeleton.NodeCount()) {
      Mat44 world;
      model->GetNodeWorldMatrix(info.node, world);
      source = Vec4{world.m[3][0], world.m[3][1], world.m[3][2], 1};
    }
    const float value = Clamp01(ParameterValue(info, source, listener));
    if (p < kRememberedValues) lastValues_[slot][p] = value;
    int32_t error = 0;
    if (player != nullptr) player->SetAisacControl(info.name, value, error);
    s.flags |= kStageSlotChanged;
  }
  if ((s.flags & kStageSlotChanged) != 0 && player != nullptr) {
    int32_t error = 0;
    player->Update(error);
  }
}

float StageSoundController::LastValue(int32_t slot, int32_t parameter) const {
  if (slot < 0 || slot >= kStageSoundSlots || parameter < 0 || parameter >= kRememberedValues) return 0;
  return lastValues_[slot][parameter];
}

float StageSoundController::ParameterValue(const StageSoundParamInfo& info, const Vec4& s, const StageListener& listener) {
  const Vec4& e = listener.eye;
  switch (info.kind) {
    case kSoundParamDistance:
    case kSoundParamInvDistance: {
      float d = CalcDistance(e, s);
      // range scales distance to a fraction: 5 units with range 20 gives 0.25, or 0.75 for inverse
      // distance; range 0 or less leaves the raw distance, which the caller clamps.
      if (info.range > 0) d /= info.range;
      return info.kind == kSoundParamDistance ? d : 1 - d;
    }
    case kSoundParam2dPan:
    case kSoundParam3dPan: {
      const Vec4 n = FlatDirection(e, s);
      float c = Vec3Dot(n, listener.forward);
      // Clamping the cosine to 0..1 keeps the angle within 0..pi/2, so a source behind reads as
      // straight to the side; the cross product's y sign picks the side.
      c = c < 0 ? 0 : (c > 1 ? 1 : c);
      float a = std::acos(c);
      Vec4 side;
      Vec3Cross(side, listener.forward, n);
      if (side.y < 0) a = -a;
      // The 2D form spans 0..1 and the 3D form only 0.25..0.75: a source at a right angle gives
      // 1.0 or 0.0 in 2D, 0.75 or 0.25 in 3D.
      return info.kind == kSoundParam2dPan ? a * kInvPi + 0.5f : a * kInvTwoPi + 0.5f;
    }
    case kSoundParamXPos:
      // Uses the listener's x, not the source's: eye x 10 with range 20 gives 0.75; a zero range
      // adds 0.5 to the raw x.
      return (info.range != 0 ? e.x / (2 * info.range) : e.x) + 0.5f;
    default:
      return 0.5f;
  }
}

float StageSoundController::Calc3DPan(const Vec4& eye, const Vec4& point) {
  const Vec4 n = FlatDirection(eye, point);
  float a = SafeAsin(n.x);
  // Angles are measured against world +z, not the camera's forward. A point behind is mirrored to
  // cover -pi..pi: direction (0.6, 0, -0.8) gives asin 0.6435, then pi - 0.6435 = 2.498, and 2.498
  // / (2 pi) + 0.5 is about 0.898.
  if (n.z < 0) a = n.x >= 0 ? kPi - a : -kPi - a;
  return Clamp01(a * kInvTwoPi + 0.5f);
}

float StageSoundController::Calc2DPan(const Vec4& eye, const Vec4& point) {
  const Vec4 n = FlatDirection(eye, point);
  float a = SafeAsin(n.x);
  // A point behind is pinned to a full side: direction (0.6, 0, -0.8) gives pi/2 and 1.0, while
  // (0.6, 0, 0.8) gives 0.6435 / pi + 0.5, about 0.705.
  if (n.z < 0) a = n.x >= 0 ? kPi * 0.5f : -kPi * 0.5f;
  return Clamp01(a * kInvPi + 0.5f);
}

float StageSoundController::CalcDistance(const Vec4& eye, const Vec4& point) {
  const float dx = point.x - eye.x;
  const float dz = point.z - eye.z;
  return std::sqrt(dx * dx + dz * dz);
}
