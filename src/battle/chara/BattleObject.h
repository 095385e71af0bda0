#pragma once
// The base of every object in a fight that an action script drives: the battle character and the
// scripted effect objects. It holds the active ActionScriptPlayer and the receivers the player
// calls per track kind, a MovementBody, four pools for script boxes, the hit-stop and shake
// timers, condition flags and script counters. Characters override most receivers; the base
// versions are what effect objects use.
#include <cstdint>

#include "battle/chara/BattleEntity.h"
#include "battle/chara/MovementBody.h"
#include "battle/chara/ScriptBox.h"
#include "core/Fixed.h"

class ActionScriptPlayer;
class CollisionBoxPool;
struct MovementRecord;
struct ScriptEntryHeader;
struct ScriptTrack;

constexpr int32_t kBoxPoolCount = 4;
constexpr int32_t kScriptCounterCount = 32;

struct StopTimer {
  int32_t running;
  int32_t previousRunning;
  Fixed remaining;
  Fixed initial;
};

struct ShakeTimer {
  int32_t running;
  int32_t spare;
  int32_t direction;
  Fixed remaining;
  Fixed initial;
};

class BattleObject : public BattleEntity {
 public:
  BattleObject();
  ~BattleObject() override = default;

  virtual int32_t GetClassCode() { return 0; }
  virtual const void* GetMotionSet(int32_t) { return nullptr; }
  const void* GetScript() const;
  const ScriptEntryHeader* GetScriptEntry(int32_t i) const;
  // First track of entry i whose 16-bit kind equals kind (linear search).
  const ScriptTrack* FindScriptTrack(int32_t i, int32_t kind) const;
  virtual int32_t GetVoiceSheetSlot() { return 0; }
  const Vec4* GetRelativePosition() const { return &relativePosition_; }
  const Vec4* GetPreviousRelativePosition() const { return &previousRelativePosition_; }
  MovementBody* GetMovementBody() { return &movement_; }
  CollisionBoxPool* GetBoxPool(int32_t k) const { return k >= 0 && k < kBoxPoolCount ? boxPools_[k] : nullptr; }
  uint32_t GetBoxEnableMask() const { return boxEnableMask_; }
  uint32_t GetConditionFlags(int32_t k) const { return conditionFlags_[k & 1]; }
  int32_t GetScriptValue() const { return scriptValue_; }
  void GetScriptScale(Fixed* out) const { *out = scriptScale_; }
  int32_t GetScriptIndex() const { return scriptIndex_; }
  uint32_t GetScriptMask() const { return scriptMask_; }
  ActionScriptPlayer* GetScriptPlayer() const { return scriptPlayer_; }
  int32_t GetScriptEntryIndex() const;
  void GetScriptFrame(Fixed* out) const;

  void SetPosition(const Vec4& v) { position_ = v; }
  void SetBoxEnableMask(uint32_t set, uint32_t clear) { boxEnableMask_ = (boxEnableMask_ & ~clear) | set; }
  void SetConditionFlags(int32_t k, uint32_t set, uint32_t clear) {
    conditionFlags_[k & 1] = (conditionFlags_[k & 1] & ~clear) | set;
  }
  void SetScriptValue(int32_t v) { scriptValue_ = v; }
  void SetScriptScale(Fixed v) { scriptScale_ = v; }
  void SetScriptIndex(int32_t v) { scriptIndex_ = v; }
  void SetScriptMask(uint32_t set, uint32_t clear) { scriptMask_ = (scriptMask_ & ~clear) | set; }
  int32_t GetCounter(int32_t k) const { return k >= 0 && k < kScriptCounterCount ? scriptCounters_[k] : 0; }
  void AddCounter(int32_t k, int32_t v) {
    if (k >= 0 && k < kScriptCounterCount) scriptCounters_[k] += v;
  }
  int32_t IsStopped() const { return stopTimer_.running; }
  int32_t IsShaking() const { return shakeTimer_.running; }
  int32_t IsStoppedForScript() const;
  int32_t IsScriptEnded() const;

  // Receivers of the action-script player.
  virtual void OnScriptStart(int32_t chained);
  virtual void OnScriptFrame() {}
  virtual int32_t TestScriptCondition(const void* record) { return TestBaseCondition(record); }
  virtual void OnMotionTrack(int32_t layer, int32_t motion, int32_t flags, float frame);
  virtual void OnBlendTrack(int32_t id, int32_t kind, const float rates[6], const float weights[6],
                            float elapsed);
  virtual void OnFlagTrack(uint32_t word) { stateFlags_ |= word; }
  virtual void OnMovementTrack(const MovementRecord* record);
  virtual void OnSpeedTrack(float) {}
  virtual void OnWindowTrack(const void*, int32_t) {}
  virtual void OnBoxTrack(const ScriptBoxRecord* record, int32_t hitClass, int32_t key) {
    SetBoxFromScript(record, hitClass, key);
  }
  virtual void OnMaskTrack(const void*) {}
  virtual void OnKeyedTrack(const void*, int32_t) {}
  virtual void OnCommandTrack(const void* record) { ExecuteBaseScriptCommand(record); }
  virtual void OnKeyedMaskTrack(const void*, int32_t) {}
  virtual void OnOpponentTrack(const void*) {}

  void SetStopTimer(Fixed t);
  void GetStopTimer(Fixed* out) const { *out = stopTimer_.remaining; }
  void SetShakeTimer(Fixed t);
  virtual void ReceiveHit(void*, uint32_t) {}
  virtual void DrawModelPass(uint32_t) {}
  virtual void Reset(int32_t full) { ResetObject(full); }

  void PlayMotion(int32_t n);
  void ApplyMovementFlags();
  void StepMovement(Fixed dt);
  void TickStopTimer(Fixed step);
  void TickShakeTimer(Fixed step);
  void ReleaseBoxes();
  void DeactivateBoxes();
  void SetBoxFromScript(const ScriptBoxRecord* record, int32_t hitClass, int32_t key);
  // Reshapes every active script box from the owner's body points.
  void UpdateBoxShapes();
  int32_t TestBaseCondition(const void* record);
  void ExecuteBaseScriptCommand(const void* record);

  // Sound requests; out receives the battle sound handle (empty when nothing plays).
  void PlayVoice(int32_t cue, int32_t arg, const Vec4* position, uint32_t* out);
  void PlaySound(const Vec4* position, int32_t cue, int32_t arg, uint32_t* out);

  const Vec4* GetPosition() override { return &position_; }
  const Vec4* GetPreviousPosition() override { return &previousPosition_; }
  uint32_t GetStateFlags() const { return stateFlags_; }
  void SetScriptPlayer(ActionScriptPlayer* player) { scriptPlayer_ = player; }
  void SetBoxPool(int32_t k, CollisionBoxPool* pool) { boxPools_[k] = pool; }
  void SetBoxOwnerMask(uint32_t mask) { boxOwnerMask_ = mask; }
  uint32_t GetBoxOwnerMask() const { return boxOwnerMask_; }
  int32_t GetActionStarted() const { return actionStarted_; }
  void SetActionStarted(int32_t started) { actionStarted_ = started; }
  const StopTimer& GetStopTimerState() const { return stopTimer_; }
  const ShakeTimer& GetShakeTimerState() const { return shakeTimer_; }

 protected:
  // The base reset: all vectors zero; with full, no player and no pools, else every pool reset.
  void ResetObject(int32_t full);

  Vec4 position_;
  Vec4 previousPosition_;
  Vec4 relativePosition_;
  Vec4 previousRelativePosition_;
  ActionScriptPlayer* scriptPlayer_ = nullptr;
  int32_t actionStarted_ = 1;
  int32_t previousActionStarted_ = 0;
  uint32_t stateFlags_ = 0;
  int32_t objectWords_[3] = {};
  MovementBody movement_;
  CollisionBoxPool* boxPools_[kBoxPoolCount] = {};
  uint32_t boxOwnerMask_ = 0;
  uint32_t boxEnableMask_ = 0xFFFFFFFFu;
  uint32_t conditionFlags_[2] = {};
  int32_t scriptValue_ = 0;
  Fixed scriptScale_ = kFixedOne;
  int32_t scriptIndex_ = -1;
  int32_t scriptCounters_[kScriptCounterCount] = {};
  uint32_t scriptMask_ = 0xFFFFFFFFu;
  StopTimer stopTimer_ = {};
  ShakeTimer shakeTimer_ = {};
};

// Forwards one request unchanged to the battle's sound module; nothing without the module.
void PlayBattleSound(uint32_t* out, int32_t channel, int32_t sheet, int32_t cue, int32_t arg,
                     const Vec4* position);
