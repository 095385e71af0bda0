#pragma once
// The operations of a battle character that the battle system, the round judge and the round flow
// use. The character module's own character implements them; the battle reaches a character only
// through this table.
#include <cstdint>

#include "core/Fixed.h"
#include "core/Vec4.h"

constexpr int32_t kCharacterPointCount = 39;
constexpr int32_t kPointReference = 25;      // distances and the spread of the characters
constexpr int32_t kPointCameraDistance = 30;  // camera distance and close-up point

// Action-state kinds the flow waits for.
constexpr int32_t kStateNeutral = 0;
constexpr int32_t kStateDown = 19;
constexpr int32_t kStateSequence = 24;

// Flags of the move that finished a character.
constexpr uint32_t kFinishFlagThrow = 0x10;
constexpr uint32_t kFinishFlagSuper = 0x20;
constexpr uint32_t kFinishFlagRevenge = 0x40;
constexpr uint32_t kFinishFlag80 = 0x80;
constexpr uint32_t kFinishFlag100 = 0x100;

struct CommandRecord;
struct MoveContext;
class OptionPropSet;

class Character {
 public:
  virtual ~Character() = default;

  // World position of body point i (indices above 38 give point 0).
  virtual const Vec4* GetPointPosition(int32_t point) = 0;
  // The focus position kept inside the character (x and y are read).
  virtual const Vec4* GetFocusPoint() = 0;
  // The character's world position (the camera frames it while it snaps).
  virtual const Vec4* GetWorldPosition() { return GetPointPosition(0); }

  // Gauges, 16.16: current value, maximum and ratio (current / maximum), in the order of the
  // setup's gauge pairs: vitality, recoverable vitality, super-combo, revenge, stun.
  virtual void GetVitality(Fixed* out) = 0;
  virtual void GetVitalityMax(Fixed* out) = 0;
  virtual void GetVitalityRatio(Fixed* out) = 0;
  virtual void GetRecoverableVitality(Fixed* out) = 0;
  virtual void GetRecoverableVitalityMax(Fixed* out) = 0;
  virtual void GetRecoverableVitalityRatio(Fixed* out) = 0;
  virtual void GetSuperGauge(Fixed* out) = 0;
  virtual void GetSuperGaugeMax(Fixed* out) = 0;
  virtual void GetSuperGaugeRatio(Fixed* out) = 0;
  virtual void GetRevengeGauge(Fixed* out) = 0;
  virtual void GetRevengeGaugeMax(Fixed* out) = 0;
  virtual void GetRevengeGaugeRatio(Fixed* out) = 0;
  virtual void GetStun(Fixed* out) = 0;
  virtual void GetStunMax(Fixed* out) = 0;
  virtual void GetStunRatio(Fixed* out) = 0;

  virtual int32_t GetStateKind() = 0;
  // 1 when the state kind is 24 and the running scripted sequence has ended.
  virtual int32_t IsSequenceOver() = 0;
  virtual int32_t IsDefeated() = 0;
  virtual uint32_t GetFinishFlags() = 0;
  // Once per character when a round is finished.
  virtual int32_t EndRound() = 0;
  // Exempt from the screen-edge speed limit; skipped as first of the processing order.
  virtual int32_t IsPushExempt() = 0;
  // ANDed every frame into the battle's state flags.
  virtual uint32_t GetFeatureMask() = 0;
  // The player's option 41, or 0, every frame.
  virtual void SetOptionFlag(int32_t value) = 0;
  virtual int32_t IsInvisible() = 0;
  virtual uint32_t GetStateWord() = 0;

  // Move selection's view of the character; false when it has nothing to choose moves with.
  virtual bool FillMoveContext(MoveContext*) { return false; }
  // The side that faces the opponent (0 left of it, 1 right), -1 when unknown.
  virtual int32_t GetCommandSide() { return -1; }
  // How the automatic guard guards: 0 by posture, 1 standing, 2 crouching, other: none.
  virtual int32_t GetGuardKind() { return -1; }
  virtual int32_t IsCrouchingNow() { return 0; }
  // Less than 20 frames since the character left its last hit or down state.
  virtual int32_t IsRecoveryShortNow() { return 0; }

  // ---- what the computer opponent reads (neutral answers for a character without them) ----
  // The 16-bit freeze counter; the opponent's timers run only while it is 0 or less.
  virtual int32_t GetFreezeCounter() { return 0; }
  virtual int32_t IsActive() { return 0; }
  virtual int32_t IsEngaged() { return 0; }
  virtual int32_t IsAirborne() { return 0; }
  virtual int32_t IsCrouchingPosture() { return IsCrouchingNow(); }
  virtual int32_t IsStandingPosture() { return !IsAirborne() && !IsCrouchingPosture(); }
  virtual int32_t IsLifted() { return GetStateKind() == kStateDown; }
  virtual int32_t HasControl() { return 1; }
  // -1 none, 1 a standing answer, 2 a crouching answer.
  virtual int32_t GetRequiredPosture() { return -1; }
  virtual int32_t GetStateCounter() { return 0; }
  virtual uint32_t GetStatusWord(int32_t) { return 0; }
  virtual int32_t IsPhaseTwo() { return 0; }
  // The flag word of the move being played (0x800 follow-up, 0x400000 no cooldown).
  virtual uint32_t GetCurrentMoveFlags() { return 0; }
  // The input condition {required, forbidden, mode} of the move being played, or null.
  virtual const uint16_t* GetCurrentMoveCondition() { return nullptr; }
  // The command (the inputs before the move's own) of the move being played, or null when the
  // move is taken on its own input alone.
  virtual const CommandRecord* GetCurrentMoveCommand() { return nullptr; }
  // Signed by facing; 1000.0 without an opponent.
  virtual float GetOpponentDistance() { return 1000.0f; }
  virtual float GetOpponentHeight() { return 0.0f; }
  virtual float GetVerticalVelocity() { return 0.0f; }
  // x of the position relative to the battle's base position.
  virtual float GetRelativeX() { return 0.0f; }
  // Status bits of the character's model instance.
  virtual uint32_t GetModelStatus() { return 0; }
  virtual int32_t GetCharacterIdForCom() { return -1; }

  // The removable props the character carries (each with its state and world position), or null.
  virtual OptionPropSet* GetOptionProps() { return nullptr; }
};
