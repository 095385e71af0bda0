#pragma once
// A moving battle object that a character spawns from its script (projectiles and the like): its
// own action script from the character's data, movement, collision boxes in its group's shared
// pools and an attached visual effect. Live objects are near (state 1) or far (2) from the
// battle's base position; an ending object (3) is freed at the end of the frame's "EFC EXEC".
#include <cstdint>

#include "battle/EffectObjectManager.h"
#include "battle/chara/BattleObject.h"
#include "core/Fixed.h"

class VfxModelContainer;

enum EffectObjectState : int32_t {
  kEffectFree = 0,
  kEffectNear = 1,
  kEffectFar = 2,
  kEffectEnding = 3,
};

enum EffectEndReason : int32_t {
  kEndNone = 0,
  kEndScriptOrStage = 1,
  kEndHit = 2,
  kEndHitOther = 3,
  kEndGround = 4,
};


class EffectObject : public BattleObject {
 public:
  EffectObject();
  ~EffectObject() override;

  // BattleEntity.
  int32_t GetKind() override { return 1; }
  int32_t GetPlayerIndex() override { return owner_; }
  int32_t GetCharacterId() override { return data_[0]; }
  int32_t GetFacing() override { return facing_; }
  int32_t IsMirrored() override { return facing_ == 1; }
  // Every body point of an effect object is its position.
  const Vec4* GetPointPosition(int32_t) override { return &position_; }
  const Vec4* GetPreviousPointPosition(int32_t) override { return &previousPosition_; }
  int32_t GetClassCode() override { return owner_ + 9; }
  // Movement records apply only while the object is near.
  void OnMovementTrack(const MovementRecord* record) override;

  // Set once by the group.
  void Bind(int32_t owner, uint32_t ownerBit, CollisionBoxPool* const pools[kBoxPoolCount]);
  // Starts the object: movement reset, hit timers cleared, at the record's position, bound to its
  // character's script block and playing the record's action. False without a script.
  bool Spawn(const EffectSpawnRecord& record);
  // Counter reset: effect value -1, flag 0, scale 0, state flags moved to the previous word.
  void ResetCounters();
  void AttachEffect(int32_t effectId, int32_t value, int32_t flag, Fixed scale);
  // Ends the attached effect (mode = the end reason).
  void EndEffect();
  // Told to end by a hit: mode 2 when one of its boxes used up its hit limit, 3 when an opposing
  // box clashed with it. The state step ends it unless a hitting box is still out.
  void End(int32_t mode) { endReason_ = mode; }
  // A clash reaches the object with the opposing box and no body parts.
  void ReceiveHit(void* box, uint32_t parts) override;
  // The base position's offset, the step of the state (near, far, ending).
  void StepState();
  void StepBefore(Fixed step);
  void StepMovement(Fixed step, const Vec4& base);
  void StepModel(Fixed step);

  EffectObject* GetPrevious() const { return previousLive_; }
  EffectObject* GetNext() const { return nextLive_; }
  int32_t GetEndReason() const { return endReason_; }
  int32_t GetEffectInstance() const { return instance_; }
  void SetEndReason(int32_t reason) { endReason_ = reason; }
  int32_t IsNear() const { return state_ == kEffectNear; }
  int32_t GetState() const { return state_; }
  void SetState(int32_t state) { state_ = state; }
  uint32_t GetPreviousStateFlags() const { return previousFlags_; }
  int32_t GetEffectId() const { return effectId_; }
  void SetFallbackContainer(VfxModelContainer* container) { fallback_ = container; }
  // True when one of the object's boxes of the kind is active.
  bool HasActiveBox(int32_t kind) const;
  // Ground contact: the effect number of the active kind-3 box, -1 without one.
  int32_t GroundEffectNumber() const;

  EffectObject* previousLive_ = nullptr;
  EffectObject* nextLive_ = nullptr;

 private:
  VfxModelContainer* Container() const;

  int32_t state_ = kEffectFree;
  int32_t owner_ = 0;
  int32_t data_[3] = {-1, 0, 0};
  int32_t effectId_ = -1;
  int32_t effectValue_ = -1;
  int32_t effectFlag_ = 0;
  Fixed effectScale_ = -1;
  VfxModelContainer* fallback_ = nullptr;
  int32_t instance_ = -1;
  int32_t endReason_ = kEndNone;
  int32_t facing_ = 0;
  uint32_t previousFlags_ = 0;
  bool firstTimerWasActive_ = false;
};
