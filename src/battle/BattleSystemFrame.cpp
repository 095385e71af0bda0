// The battle's per-frame work outside the round flow ("SYS MAIN" and "SYS PREDRAW") and the time
// services every part of the battle uses: frame steps with game speed, round-end slowdown,
// per-player slow motion and freeze. Time is 16.16 fixed point so that both cabinets of a LAN
// battle and a replay compute the same match; floats appear only in positions and the focus.
#include "battle/BattleArithmetic.h"
#include "battle/BattleSoundManager.h"
#include "battle/BattleSystem.h"
#include "battle/CameraManager.h"
#include "battle/EffectObjectManager.h"
#include "battle/HudCockpit.h"
#include "battle/HudManager.h"
#include "battle/RoundJudge.h"
#include "battle/chara/Character.h"
#include "battle/chara/CharacterManager.h"
#include "battle/stage/StageManager.h"
#include "battle/vfx/VfxManager.h"
#include "graphics/render/GlobalShaderParams.h"
#include "graphics/render/Renderer.h"

namespace {

// Screen span, maximum span and scroll limit of the base position and the camera centre.
constexpr float kSpan = 2.5f;
// Cap of HorizontalSpread; with kSpan it gives the 2.5 range over which PushScreenEdges lowers the
// followed height from full to half.
constexpr float kMaxSpan = 5.0f;
constexpr float kScrollLimit = 5.375f;
// Largest x step per frame of the base position and camera centre while no character is
// push-exempt.
constexpr float kScrollSpeedLimit = 0.0625f;

// At a frame step of 1.0 the stage dim moves by 3276/65536 per frame, so it climbs from 0 to its
// clamp of 1.0 on the 21st frame.
constexpr Fixed kDimSpeed = 3276;
// Progress increment used when SetPlayerSlowMotion gets frames or scale below 1; at 1092 per frame
// the progress clamps at 1.0 on the 61st frame.
constexpr Fixed kDefaultSlowRamp = 1092;
// A character whose recoverable vitality ratio is at or below this counts as in danger for the
// music layer.
constexpr Fixed kDangerRatio = 9830;  // 0.15
constexpr Fixed kHalf = 0x8000;

// Bits of scrollHoldBits_: X keeps both positions from following horizontally, Y keeps their
// heights, for one PushScreenEdges call.
constexpr uint32_t kScrollHoldX = 1;
constexpr uint32_t kScrollHoldY = 2;

// Vertex shader register of the battle time in seconds.
constexpr uint32_t kTimeRegister = 58;

constexpr float kFocusOffDistance = 20.0f;
constexpr float kFocusNear = 0.1f;

// The low 16 bits give the fraction and the high bits the integer part, e.g. 0x18000 gives 0.5 + 1
// = 1.5.
float ToFloat(Fixed v) { return static_cast<float>(v & 0xFFFF) * (1.0f / 65536.0f) + static_cast<float>(v >> 16); }

float Clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Widest x gap between any two points, never below kSpan nor above kMaxSpan: x of 0 and 3.2 give
// 3.2, 0 and 6 give 5.0, a single point gives 2.5.
float HorizontalSpread(const Vec4* const* points, int32_t count) {
  float spread = kSpan;
  for (int32_t i = 0; i < count; ++i) {
    for (int32_t j = i + 1; j < count; ++j) {
      float d = points[i]->x - points[j]->x;
      if (d < 0.0f) d = -d;
      if (d > spread) spread = d;
    }
  }
  return spread > kMaxSpan ? kMaxSpan : spread;
}

// The distance by which x lies outside the window [centre - S/4, centre + S/4], signed.
float WindowExcess(float x, float centre) {
  // The window reaches kSpan/4 = 0.625 each side; with centre 0, x = 1.0 gives 0.375 and x = -0.7
  // gives -0.075.
  const float half = kSpan / 4.0f;
  if (x < centre - half) return x - (centre - half);
  if (x > centre + half) return x - (centre + half);
  return 0.0f;
}

}  // namespace

// ---- frame steps ----

float BattleSystem::GetFrameStepF() const { return ToFloat(frameStep_); }

// Game speed scales time only in round start, fight and round end; the other phases run at the raw
// frame step.
void BattleSystem::GetScaledFrameStep(Fixed* out) const {
  const bool scaled = phase_ == kPhaseRoundStart || phase_ == kPhaseFight || phase_ == kPhaseRoundEnd;
  *out = scaled ? FixedMul(frameStep_, gameSpeedFactor_) : frameStep_;
}

float BattleSystem::GetScaledFrameStepF() const {
  Fixed step;
  GetScaledFrameStep(&step);
  return ToFloat(step);
}

void BattleSystem::GetPlayerFrameStep(Fixed* out, int32_t player) const {
  if (frozen_) {
    *out = 0;
    return;
  }
  Fixed scaled;
  GetScaledFrameStep(&scaled);
  // Players 0 and 1 use their own slow ratio; any other index, such as the -1 of the frame
  // counter, uses the combined factor, the smallest slow scale.
  const Fixed factor = (player == 0 || player == 1) ? slowRatio_[player] : combinedSlowFactor_;
  *out = FixedMul(FixedMul(factor, scaled), roundEndTimeFactor_);
}

float BattleSystem::GetPlayerFrameStepF(int32_t player) const {
  Fixed step;
  GetPlayerFrameStep(&step, player);
  return ToFloat(step);
}

// ---- slow motion and freeze ----

int32_t BattleSystem::SetPlayerSlowMotion(int32_t player, int32_t frames, int32_t scale) {
  if (player < 0 || player >= kBattleMaxPlayers) return 0;
  // Frames and scale are read as signed 16-bit values, and a player already in slow motion is
  // refused with 0 until EndPlayerSlowMotion clears its bit.
  const int32_t n = static_cast<int16_t>(frames);
  const int32_t v = static_cast<int16_t>(scale);
  const uint32_t bit = 1u << player;
  if (slowMotionMask_ & bit) return 0;
  slowMotionMask_ |= bit;
  if (n < 1 || v < 1) {
    slowScale_[player] = 0;
    slowMotionIncrement_ = kDefaultSlowRamp;
  } else {
    // E.g. scale 1 over 4 frames gives a scale of 0.25 and a progress increment of 0.25, so the
    // progress reaches 1.0 in four frames.
    slowScale_[player] = FixedDiv(FixedFromInt(v), FixedFromInt(n));
    slowMotionIncrement_ = FixedDiv(kFixedOne, FixedFromInt(n));
  }
  slowMotionProgress_ = 0;
  const Fixed s = slowScale_[player];
  const Fixed c = combinedSlowFactor_;
  // The combined factor becomes the smaller of the old one and the new scale. From all 1.0 and a
  // new scale of 0.25, this player's ratio is 0.25/0.25 = 1.0 and, through the loop below, the
  // other player's is 0.25/1.0 = 0.25.
  const Fixed m = c < s ? c : s;
  if (c == 0) {
    slowRatio_[player] = 0;
  } else if (s == 0) {
    slowRatio_[player] = kFixedOne;
  } else {
    slowRatio_[player] = FixedDiv(m, s);
  }
  combinedSlowFactor_ = m;
  for (int32_t q = 0; q < kBattleMaxPlayers; ++q) {
    if (q != player && slowScale_[q] > 0) slowRatio_[q] = FixedDiv(combinedSlowFactor_, slowScale_[q]);
  }
  return 1;
}

int32_t BattleSystem::EndPlayerSlowMotion(int32_t player) {
  if (player < 0 || player >= kBattleMaxPlayers) return 0;
  const uint32_t bit = 1u << player;
  if (!(slowMotionMask_ & bit)) return 0;
  slowMotionMask_ &= ~bit;
  // Progress and its increment stop only when no player remains in slow motion.
  if (slowMotionMask_ == 0) slowMotionProgress_ = slowMotionIncrement_ = 0;
  slowScale_[player] = kFixedOne;
  slowRatio_[player] = kFixedOne;
  // The combined factor is rebuilt as the smallest of 1.0 and the other players' scales; each
  // ratio becomes that factor over the player's scale, or 1.0 for a scale of 0.
  Fixed c = kFixedOne;
  if (player != 0) c = slowScale_[0] < kFixedOne ? slowScale_[0] : kFixedOne;
  if (player != 1) c = slowScale_[1] < c ? slowScale_[1] : c;
  combinedSlowFactor_ = c;
  for (int32_t q = 0; q < kBattleMaxPlayers; ++q) {
    slowRatio_[q] = slowScale_[q] > 0 ? FixedDiv(c, slowScale_[q]) : kFixedOne;
  }
  return 1;
}

void BattleSystem::BeginFreeze(int32_t focus) {
  frozen_ = 1;
  // A zero focus freezes time without touching the depth of field; otherwise the band is 1.0
  // either side of the eye-to-interest distance, e.g. 5.0 gives near 4.0 and far 6.0.
  if (focus == 0) return;
  Vec4 eye = {0, 0, 0, 1};
  Vec4 interest = {0, 0, 0, 1};
  if (CameraManager* camera = CameraModule()) camera->GetEyeAndInterest(&eye, &interest);
  const float d = Vec3Distance(eye, interest);
  focus_.on = 1;
  focus_.nearDistance = d - 1.0f > kFocusNear ? d - 1.0f : kFocusNear;
  focus_.farDistance = d + 1.0f;
  focus_.blur = 2.0f;
}

void BattleSystem::EndFreeze() {
  // The focus is reset even when BeginFreeze left it alone.
  frozen_ = 0;
  ResetFocus();
}

// The depth-of-field focus on the characters during entrances and the winner's freeze.
void BattleSystem::ApplyFocus(float distance) {
  // The blur is kept as it was; e.g. a distance of 0.8 gives near 0.1 and far 1.8.
  if (distance > kFocusOffDistance) {
    ResetFocus();
    return;
  }
  focus_.on = 1;
  focus_.nearDistance = distance - 1.0f > kFocusNear ? distance - 1.0f : kFocusNear;
  focus_.farDistance = distance + 1.0f;
}

void BattleSystem::ResetFocus() {
  focus_.on = 0;
  focus_.nearDistance = kFocusNear;
  focus_.farDistance = kFocusOffDistance;
  focus_.blur = 1.0f;
}

// Distance from the eye to player 0's camera-distance point, or player 1's when player 0 is
// invisible; without the character module or either character, the eye-to-interest distance.
float BattleSystem::GetCameraDistance() const {
  Vec4 eye = {0, 0, 0, 1};
  Vec4 interest = {0, 0, 0, 1};
  if (CameraManager* camera = CameraModule()) camera->GetEyeAndInterest(&eye, &interest);
  Character* first = GetCharacter(0);
  Character* second = GetCharacter(1);
  if (Characters() != nullptr && first != nullptr && second != nullptr) {
    // 1000 lies past kFocusOffDistance, so ApplyFocus turns the focus off.
    if (first->IsInvisible() && second->IsInvisible()) return 1000.0f;
    Character* shown = first->IsInvisible() ? second : first;
    return Vec3Distance(eye, *shown->GetPointPosition(kPointCameraDistance));
  }
  return Vec3Distance(eye, interest);
}

// ---- "SYS MAIN" ----

void BattleSystem::RunSysMain() {
  UpdatePause();
  // The pause flag (1) is in kHaltClockMask (13) but not kHaltPhaseMask (12), so while paused the
  // phase still updates and only the block below stops; the net-wait flag (4) stops both.
  if (!TestHaltFlags(kHaltPhaseMask)) UpdatePhase();
  if (!TestHaltFlags(kHaltClockMask)) {
    previousBasePosition_ = basePosition_;
    previousCameraCentre_ = cameraCentre_;
    // The clock advances by the raw step, while the frame counter takes the slow, game speed and
    // round-end step, and nothing during a freeze.
    clock_ = WrapAdd(clock_, frameStep_);
    frameCounter_ += GetPlayerFrameStepF(-1);
    UpdateStageDim();
    if (HudManager* hud = Hud()) {
      if (HudCockpit* cockpit = hud->GetCockpit()) {
        Fixed left = 0;
        if (judge_ != nullptr) judge_->GetTimeLeft(&left);
        cockpit->SetTimer(left);
      }
    }
    UpdateMusicState();
    PushScreenEdges();
    AdvanceProcessingOrder();
    // The default flags come back every unhalted frame; RunSysPredraw then masks them by the
    // characters' feature masks.
    stateFlags_ |= kStateFlagsDefault;
  }
  PauseHaltedTasks();
}

void BattleSystem::UpdateStageDim() {
  // The dim rises while any player is in slow motion and falls otherwise, clamped to 0..1.
  const Fixed e = FixedMul(frameStep_, kDimSpeed);
  if (slowMotionMask_ != 0) {
    stageDimLevel_ = stageDimLevel_ + e < kFixedOne ? stageDimLevel_ + e : kFixedOne;
  } else {
    stageDimLevel_ = stageDimLevel_ - e > 0 ? stageDimLevel_ - e : 0;
  }
  if (StageManager* stage = Stage()) stage->SetDimLevel(ToFloat(stageDimLevel_));
  // The progress moves by a fixed increment per unhalted frame whatever the frame step.
  slowMotionProgress_ += slowMotionIncrement_;
  if (slowMotionProgress_ > kFixedOne) slowMotionProgress_ = kFixedOne;
}

// The music layer: 2 in the last fifteen seconds or when a character is in danger, 1 when the
// fight runs high (every revenge gauge half full, or a move with state bit 0x40), else 0.
void BattleSystem::UpdateMusicState() {
  // Outside the fight and round end the requested layer is 0.
  BattleSoundManager* sound = Sound();
  if (sound == nullptr) return;
  int32_t state = 0;
  if ((phase_ == kPhaseFight || phase_ == kPhaseRoundEnd) && judge_ != nullptr) {
    Fixed left;
    judge_->GetTimeLeft(&left);
    // A disabled timer (-2.0) reads as a large count of seconds.
    const uint16_t seconds = static_cast<uint16_t>(static_cast<uint32_t>(left) >> 16);
    if (seconds <= 15) {
      state = 2;
    } else if (playerCount_ == 0) {
      state = 1;
    } else {
      bool danger = false;
      bool allRevengeHalf = true;
      for (int32_t p = 0; p < playerCount_; ++p) {
        Character* character = GetCharacter(p);
        if (character == nullptr) continue;
        Fixed ratio;
        character->GetRecoverableVitalityRatio(&ratio);
        if (ratio <= kDangerRatio) danger = true;
        character->GetRevengeGaugeRatio(&ratio);
        if (ratio < kHalf) allRevengeHalf = false;
      }
      // With nobody in danger and every revenge gauge at least half full the layer is 1; otherwise
      // state bit 0x40 on any character or its effect objects gives 1 even in danger, then danger
      // gives 2, else 0.
      if (!danger && allRevengeHalf) {
        state = 1;
      } else {
        EffectObjectManager* effects = EffectObjects();
        bool high = false;
        for (int32_t p = 0; p < playerCount_ && !high; ++p) {
          Character* character = GetCharacter(p);
          if (character == nullptr) continue;
          high = (character->GetStateWord() & 0x40) ||
                 (effects != nullptr && effects->TestStateWord(p, 0x40));
        }
        state = high ? 1 : (danger ? 2 : 0);
      }
    }
  }
  sound->RequestBgmLayer(state, 0);
}

// Keeps both characters inside the screen: the base position and the camera centre follow the
// characters that leave the middle window, at most 0.0625 per frame unless one of them is exempt.
void BattleSystem::PushScreenEdges() {
  const uint32_t hold = scrollHoldBits_;
  // The hold bits are cleared on every call, even when nothing scrolls, so a hold must be raised
  // again each frame.
  scrollHoldBits_ = 0;
  const bool scrollPhase = (phase_ >= kPhaseRoundStart && phase_ <= kPhaseMatchDrawOrLoss) ||
                           phase_ == kPhaseIdle;
  // Scrolling runs in phases 1 to 6 and idle, and never during slow motion.
  if (!scrollPhase || slowMotionMask_ != 0) return;

  const Vec4* references[kBattleMaxPlayers];
  const Vec4* focuses[kBattleMaxPlayers];
  int32_t count = 0;
  float yb = 0.0f, yc = 0.0f, xb = 0.0f, xc = 0.0f;
  int32_t nb = 0, nc = 0;
  int32_t exempt = 0;
  for (int32_t p = 0; p < playerCount_; ++p) {
    Character* character = GetCharacter(p);
    if (character == nullptr) continue;
    const Vec4* focus = character->GetFocusPoint();
    const float height = focus->y > 0.0f ? focus->y : 0.0f;
    yb += height;
    yc += height;
    const float excessBase = WindowExcess(focus->x, basePosition_.x);
    if (excessBase != 0.0f) {
      xb += excessBase;
      ++nb;
    }
    const float excessCamera = WindowExcess(focus->x, cameraCentre_.x);
    if (excessCamera != 0.0f) {
      xc += excessCamera;
      ++nc;
    }
    // One push-exempt character lifts the speed limit for both positions.
    exempt |= character->IsPushExempt();
    references[count] = character->GetPointPosition(kPointReference);
    focuses[count] = focus;
    ++count;
  }
  if (count == 0) return;

  const float spreadA = HorizontalSpread(references, count);
  const float spreadB = HorizontalSpread(focuses, count);
  if (!(hold & kScrollHoldY)) {
    // The followed height drops from the full average at a spread of 2.5 to half at 5.0; e.g.
    // spread 3.75 gives 0.75, so an average height of 2.0 puts y at 1.5.
    const float lowerA = 1.0f - (spreadA - kSpan) / (kMaxSpan - kSpan) * 0.5f;
    const float lowerB = 1.0f - (spreadB - kSpan) / (kMaxSpan - kSpan) * 0.5f;
    const float baseY = lowerA * yb / static_cast<float>(count);
    const float cameraY = lowerB * yc / static_cast<float>(count);
    basePosition_.y = baseY > 0.0f ? baseY : 0.0f;
    cameraCentre_.y = cameraY > 0.0f ? cameraY : 0.0f;
  }
  // Excesses are averaged over the characters outside the window only: one at 1.0 with centre 0
  // asks for 0.375, cut to 0.0625 unless exempt; equal excesses on opposite sides cancel.
  if (nb != 0) xb /= static_cast<float>(nb);
  if (nc != 0) xc /= static_cast<float>(nc);
  if (exempt == 0) {
    xb = Clampf(xb, -kScrollSpeedLimit, kScrollSpeedLimit);
    xc = Clampf(xc, -kScrollSpeedLimit, kScrollSpeedLimit);
  }
  if (!(hold & kScrollHoldX)) {
    basePosition_.x = Clampf(basePosition_.x + xb, -kScrollLimit, kScrollLimit);
    cameraCentre_.x = Clampf(cameraCentre_.x + xc, -kScrollLimit, kScrollLimit);
  }
}

// Neither player is always handled first: the start index turns every frame of the fight.
void BattleSystem::AdvanceProcessingOrder() {
  if (phase_ != kPhaseFight || playerCount_ <= 0) return;
  // E.g. with two players a start of 0 becomes 1, and if player 1 is push-exempt it turns on to 0.
  roundRobinStart_ = (roundRobinStart_ + 1) % playerCount_;
  Character* character = GetCharacter(roundRobinStart_);
  if (character != nullptr && character->IsPushExempt()) {
    roundRobinStart_ = (roundRobinStart_ + 1) % playerCount_;
  }
}

// ---- "SYS PREDRAW" ----

void BattleSystem::RunSysPredraw() {
  // A default flag survives only if every present character's feature mask has it; flags outside
  // the default set are kept.
  uint32_t features = stateFlags_;
  for (int32_t p = 0; p < playerCount_; ++p) {
    if (Character* character = GetCharacter(p)) features &= character->GetFeatureMask();
  }
  stateFlags_ = (stateFlags_ & ~kStateFlagsDefault) | features;
  if (Characters() != nullptr) {
    for (int32_t p = 0; p < playerCount_; ++p) {
      Character* character = GetCharacter(p);
      if (character == nullptr) continue;
      // Bit p of the state flags decides whether player p gets its option flag or 0.
      const bool on = (stateFlags_ >> p) & 1;
      character->SetOptionFlag(on ? GetPlayerOption(p, kOptionCharacterFlag) : 0);
    }
  }
  if (StageManager* stage = Stage()) stage->SetDrawMask((stateFlags_ & kStateFlagStageDrawn) ? 15 : 0);
  if (VfxManager* vfx = Vfx()) vfx->SetVisibleMask((stateFlags_ & kStateFlagVfxVisible) ? -1 : 0);
  GlobalShaderParams& params = Renderer::Instance().Core().shaderParams;
  Mat44Identity(params.world);
  // Without a camera module the view and projection keep their old values, yet the dirty bits are
  // still raised.
  if (CameraManager* camera = CameraModule()) {
    camera->UpdateCameraMatrices(&params.view, &params.projection);
    params.previousView = params.view;
    params.previousProjection = params.projection;
  }
  params.matrixDirty |= kDirtyWorldView | kDirtyWorldViewProjection | kDirtyNearFar;
  // The post-effect pass's battle focus words follow here once the post-effect renderer exists.
  const float time[4] = {frameCounter_ / 60.0f, 0.0f, 0.0f, 0.0f};
  Renderer::Instance().CurrentContext().Writer().SetVertexShaderConstantF(kTimeRegister, time, 1);
  if (StageManager* stage = Stage()) {
    stage->ApplyFog(&params);
    stage->ApplyAmbientOcclusion(&params);
  }
}
