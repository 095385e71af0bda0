/*
 * Runs one script-driven battle object from spawn to end. Spawn resets it and starts its action
 * script. Each frame StepBefore saves the previous values and ticks the timers, StepMovement moves
 * it against the base position, StepModel runs the script and drives the attached effect, and
 * StepState chooses near, far or ending. A hit only records an end reason, and StepState turns
 * that into the ending state once none of the object's hit or ground boxes is still active. The
 * visual effect instance goes through AttachEffect, StepModel and EndEffect on whichever container
 * Container returns.
 */
#include "battle/modules/EffectObject.h"

#include <new>

#include "battle/BattleSystem.h"
#include "battle/chara/ActionScriptFormat.h"
#include "battle/chara/ActionScriptPlayer.h"
#include "battle/chara/CharacterDataManager.h"
#include "battle/chara/CollisionBox.h"
#include "battle/chara/CollisionBoxPool.h"
#include "battle/chara/ScriptBox.h"
#include "battle/vfx/VfxManager.h"
#include "battle/vfx/VfxModelContainer.h"
#include "battle/vfx/VfxSpawnParams.h"

namespace {

// Compared squared in StepState against the object's offset from the base position.
constexpr float kFarDistance = 3.5f;     // the half screen width 2.5 + 1.0
constexpr float kStageLimitX = 6.5f;     // the stage limits 5.0 widened by 1.5
constexpr float kStageLimitY = 6.5f;
constexpr float kGroundHeight = 0.25f;
// Sound cue played together with the ground-contact effect group.
constexpr int32_t kGroundCue = 126;
constexpr int32_t kBoxKindHit = 1;
constexpr int32_t kBoxKindGround = 3;

// Null when the battle system has no VFX module, so every caller checks the result.
VfxManager* Vfx() { return static_cast<VfxManager*>(BattleSystem::Instance().GetModule(kModuleVfx)); }

}  // namespace

EffectObject::EffectObject() {
  // With nothrow, a failed allocation leaves scriptPlayer_ null, and Spawn then returns false.
  scriptPlayer_ = new (std::nothrow) ActionScriptPlayer();
}

EffectObject::~EffectObject() {
  ActionScriptPlayer::Release(scriptPlayer_);
  scriptPlayer_ = nullptr;
}

// The pools are the group's shared box pools. ownerBit is this object's single bit, 1 << slot
// index, as set by EffectObjectGroup::Build.
void EffectObject::Bind(int32_t owner, uint32_t ownerBit, CollisionBoxPool* const pools[kBoxPoolCount]) {
  owner_ = owner;
  boxOwnerMask_ = ownerBit;
  for (int32_t k = 0; k < kBoxPoolCount; ++k) boxPools_[k] = pools[k];
}

// The VFX module's container comes first, then the fallback set through SetFallbackContainer. The
// result can still be null, and every caller checks for that.
VfxModelContainer* EffectObject::Container() const {
  if (VfxManager* vfx = Vfx()) {
    if (VfxModelContainer* container = vfx->GetModelContainer()) return container;
  }
  return fallback_;
}

bool EffectObject::Spawn(const EffectSpawnRecord& record) {
  movement_.Reset();
  stopTimer_ = StopTimer{};
  shakeTimer_ = ShakeTimer{};
  // The previous position starts equal to the current one, so the first frame's previous point
  // shows no travel.
  position_ = previousPosition_ = record.position;
  relativePosition_ = previousRelativePosition_ = Vec4{0, 0, 0, 0};
  data_[0] = record.character;
  data_[1] = record.costume;
  data_[2] = record.colour;
  facing_ = record.facing;
  // With effectId_ at -1, the first AttachEffect with an id of 0 or more counts as a change and
  // spawns an instance.
  effectId_ = -1;
  effectValue_ = -1;
  effectScale_ = -1;
  effectFlag_ = 0;
  state_ = kEffectNear;
  endReason_ = kEndNone;
  stateFlags_ = previousFlags_ = 0;
  firstTimerWasActive_ = false;
  // All fields are reset before this check, so even a failed spawn leaves the object in a known
  // state.
  if (scriptPlayer_ == nullptr) return false;
  CharacterDataBlocks blocks;
  blocks.Clear();
  if (CharacterDataManager::Instance()->GetBlocks(&blocks, record.character, record.costume, record.colour) < 0 ||
      blocks.Get(kBlockActionScript) == nullptr) {
    // Unbinding keeps a script bound by an earlier spawn from playing again.
    scriptPlayer_->Unbind();
    return false;
  }
  scriptPlayer_->Bind(blocks.Get(kBlockActionScript), this, blocks.Size(kBlockActionScript));
  scriptPlayer_->Play(record.action, 0);
  return true;
}

void EffectObject::ReceiveHit(void*, uint32_t) {
  // Only live objects take the end reason; free and ending objects ignore clashes.
  if (state_ == kEffectNear || state_ == kEffectFar) End(kEndHitOther);
}

void EffectObject::ResetCounters() {
  effectValue_ = -1;
  effectFlag_ = 0;
  effectScale_ = 0;
  previousFlags_ = stateFlags_;
  stateFlags_ = 0;
}

void EffectObject::OnMovementTrack(const MovementRecord* record) {
  if (state_ < kEffectFar) BattleObject::OnMovementTrack(record);
}

void EffectObject::AttachEffect(int32_t effectId, int32_t value, int32_t flag, Fixed scale) {
  // A new instance is spawned only when the id changes. The same id just refreshes value, flag and
  // scale. When facing_ is 1 the direction takes the negated x velocity, so a velocity x of 2
  // gives a direction of -2.
  if (effectId != effectId_) {
    VfxModelContainer* container = Container();
    if (instance_ >= 0 && container != nullptr) container->EndInstance(instance_, endReason_);
    instance_ = -1;
    if (container != nullptr && effectId >= 0) {
      VfxSpawnParams params;
      params.Init();
      params.position = position_;
      params.direction = Vec4{facing_ == 1 ? -movement_.GetVelocity().x : movement_.GetVelocity().x, 0, 0, 0};
      params.player = owner_;
      params.facing = facing_;
      params.boundObject = this;
      instance_ = container->Spawn(static_cast<VfxEffectId>(effectId), &params, nullptr,
                                   BattleSystem::Instance().GetCamera());
    }
  }
  effectFlag_ = flag;
  effectId_ = effectId;
  effectValue_ = value;
  effectScale_ = scale;
}

void EffectObject::EndEffect() {
  VfxModelContainer* container = Container();
  if (instance_ >= 0 && container != nullptr) container->EndInstance(instance_, endReason_);
  // Setting -1 marks that no instance is attached, so repeated calls do nothing.
  instance_ = -1;
}

bool EffectObject::HasActiveBox(int32_t kind) const {
  CollisionBoxPool* pool = GetBoxPool(kind);
  if (pool == nullptr) return false;
  // The pools are shared by the whole group, so ownership is found through the box's ScriptBoxData
  // owner pointer.
  for (CollisionBox* box = pool->FirstActive(); box != nullptr; box = box->NextActive()) {
    const auto* data = static_cast<const ScriptBoxData*>(box->GetUserData());
    if (data != nullptr && data->owner == this) return true;
  }
  return false;
}

// The effect number of a ground-contact box is the first byte of its hit data (0xFF: none).
int32_t EffectObject::GroundEffectNumber() const {
  CollisionBoxPool* pool = GetBoxPool(kBoxKindGround);
  if (pool == nullptr) return -1;
  for (CollisionBox* box = pool->FirstActive(); box != nullptr; box = box->NextActive()) {
    const auto* data = static_cast<const ScriptBoxData*>(box->GetUserData());
    // The first owned box decides the result, and a first byte of 0xFF gives -1.
    if (data != nullptr && data->owner == this) return data->record.hitData[0] == 0xFF ? -1 : data->record.hitData[0];
  }
  // -2 tells "no box" apart from "box without an effect". StepState spawns the ground effect only
  // for values of 0 or more.
  return -2;  // no active ground box
}

void EffectObject::StepBefore(Fixed step) {
  previousPosition_ = position_;
  previousFlags_ = stateFlags_;
  // Records whether the stop timer ran before this frame's tick. StepMovement then also skips
  // movement on the frame the timer runs out.
  firstTimerWasActive_ = stopTimer_.running != 0;
  TickStopTimer(step);
  TickShakeTimer(step);
}

void EffectObject::StepMovement(Fixed step, const Vec4& base) {
  if (stopTimer_.running) return;
  // The offset from the base position that StepState uses for its far test. It is not updated
  // while the stop timer runs.
  Vec4Sub(relativePosition_, position_, base);
  if (!firstTimerWasActive_) BattleObject::StepMovement(step);
}

void EffectObject::StepModel(Fixed step) {
  if (state_ >= kEffectEnding) return;
  if (!stopTimer_.running && scriptPlayer_ != nullptr) {
    const uint32_t before = stateFlags_;
    scriptPlayer_->Update(step);
    scriptPlayer_->RunInstantTracks();
    // Words 1 and 2 receive the flags this frame's script run set and cleared. For example, before
    // 0b0101 and after 0b0110 give a set word of 0b0010 and a cleared word of 0b0001.
    objectWords_[1] = static_cast<int32_t>(stateFlags_ & ~before);
    objectWords_[2] = static_cast<int32_t>(before & ~stateFlags_);
  }
  VfxModelContainer* container = Container();
  // The effect instance is updated even while the stop timer holds the script, so the visual keeps
  // following the position.
  if (instance_ >= 0 && container != nullptr) {
    VfxInstanceDrive drive = {position_, movement_.GetVelocity(), effectValue_, effectScale_};
    container->UpdateInstance(instance_, &drive, BattleSystem::Instance().GetCamera());
  }
}

void EffectObject::StepState() {
  if (state_ == kEffectFree || state_ == kEffectEnding) return;
  // The end of the script is checked before hits and ground contact, so it wins over both.
  if (IsScriptEnded()) {
    state_ = kEffectEnding;
    endReason_ = kEndScriptOrStage;
    return;
  }
  if (state_ == kEffectNear) {
    // While a hit or ground box is still out, the reason goes back to none and the object lives
    // on, so a later hit has to end it again.
    if (endReason_ == kEndHit || endReason_ == kEndHitOther) {
      // A hit ends the object unless one of its hitting boxes is still out.
      if (HasActiveBox(kBoxKindHit) || HasActiveBox(kBoxKindGround)) {
        endReason_ = kEndNone;
      } else {
        state_ = kEffectEnding;
        return;
      }
    }
    // Ground contact means falling (negative y velocity) while below kGroundHeight.
    if (movement_.GetVelocity().y < 0.0f && position_.y < kGroundHeight) {
      const int32_t n = GroundEffectNumber();
      VfxManager* vfx = Vfx();
      if (n >= 0 && vfx != nullptr) {
        VfxSpawnParams params;
        params.Init();
        params.position = position_;
        params.player = owner_;
        // Rounds down to the tens and adds 9. For example, n = 42 plays group 49.
        vfx->PlayEffectGroup(n - (n % 10) + 9, &params);
        uint32_t handle = 0;
        PlaySound(&position_, kGroundCue, 0, &handle);
      }
      endReason_ = kEndGround;
      state_ = kEffectEnding;
      return;
    }
    const float x = relativePosition_.x;
    const float y = relativePosition_.y;
    // For example, an offset of (3, 2) gives 13, which is at least 12.25, so the object becomes
    // far.
    if (x * x + y * y >= kFarDistance * kFarDistance) state_ = kEffectFar;
  }
  if (state_ == kEffectFar) {
    // Far objects end beyond ±6.5 in x or at 6.5 or more in y. There is no lower y limit.
    if (position_.x <= -kStageLimitX || position_.x >= kStageLimitX || position_.y >= kStageLimitY) {
      endReason_ = kEndScriptOrStage;
      state_ = kEffectEnding;
    }
  }
}
