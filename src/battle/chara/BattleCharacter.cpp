/*
 * Reads the battle character's state for other code. Body-point and point-matrix lookups clamp bad
 * indices to slot 0. Opponent distances are measured from the reference point. Script-player
 * queries return defaults when no player is bound. Posture tests decide by state kind first and
 * fall back to state-flag bits. The body size record is copied out of the character's own script
 * block.
 */
#include "battle/chara/BattleCharacter.h"

#include <cstring>

#include "battle/chara/ActionScriptFormat.h"
#include "battle/chara/ActionScriptPlayer.h"
#include "graphics/model/Motion.h"

// An index outside 0..kBodyPointCount-1 reads point 0 instead of going past the array; the three
// lookups below clamp the same way.
const Vec4* BattleCharacter::GetPointPosition(int32_t i) {
  return &points_[i >= 0 && i < kBodyPointCount ? i : 0];
}

const Vec4* BattleCharacter::GetPreviousPointPosition(int32_t i) {
  return &previousPoints_[i >= 0 && i < kBodyPointCount ? i : 0];
}

const Mat44* BattleCharacter::GetPointMatrix(int32_t i) {
  return &pointMatrices_[i >= 0 && i < kPointMatrixCount ? i : 0];
}

const Mat44* BattleCharacter::GetPreviousPointMatrix(int32_t i) {
  return &previousPointMatrices_[i >= 0 && i < kPointMatrixCount ? i : 0];
}

// Kind 3 selects motion set 1 and kind 4 selects set 2; every other kind, negative ones included,
// gets set 0.
const void* BattleCharacter::GetMotionSet(int32_t k) {
  if (k == 3) return dataBlocks_.Get(kBlockMotionSet1);
  if (k == 4) return dataBlocks_.Get(kBlockMotionSet2);
  return dataBlocks_.Get(kBlockMotionSet0);
}

int32_t BattleCharacter::IsSequenceOver() {
  return stateKind_ == kStateSequence && IsScriptEnded();
}

// With facing_ 1 the x difference is negated, so the sign follows the character's facing. Without
// an opponent the result is 1000.
float BattleCharacter::GetOpponentDistanceX(BattleCharacter* opponent) {
  if (opponent == nullptr) return 1000.0f;
  const float d = opponent->points_[kPointReference].x - points_[kPointReference].x;
  return facing_ == 1 ? -d : d;
}

float BattleCharacter::GetOpponentHeightDifference(BattleCharacter* opponent) {
  if (opponent == nullptr) return 0.0f;
  return opponent->points_[kPointReference].y - points_[kPointReference].y;
}

// Without a script player the speed is 0, so the result is 0 whatever the time scale.
void BattleCharacter::GetScaledScriptSpeed(Fixed* out) const {
  Fixed speed = 0;
  if (scriptPlayer_ != nullptr) scriptPlayer_->GetSpeed(&speed);
  *out = FixedMul(speed, scriptTimeScale_);
}

void BattleCharacter::GetMotionFrame(Fixed* out) const {
  *out = currentMotion_ != nullptr ? static_cast<Fixed>(currentMotion_->Frame()) : 0;
}

int32_t BattleCharacter::GetScriptLoopCount() const {
  return scriptPlayer_ != nullptr ? scriptPlayer_->GetLoopCount() : 0;
}

// Values A and B default to -1 and value C to 0 when no player is bound.
int32_t BattleCharacter::GetScriptEntryValueA() const {
  return scriptPlayer_ != nullptr ? scriptPlayer_->GetEntryValueA() : -1;
}

int32_t BattleCharacter::GetScriptEntryValueB() const {
  return scriptPlayer_ != nullptr ? scriptPlayer_->GetEntryValueB() : -1;
}

uint32_t BattleCharacter::GetScriptEntryValueC() const {
  return scriptPlayer_ != nullptr ? scriptPlayer_->GetEntryValueC() : 0;
}

Fixed BattleCharacter::GaugeRatio(int32_t gauge) const {
  return FixedDiv(gauges_[gauge].value, gauges_[gauge].maximum);
}

// The flag only matters for kinds 5, 21 and 22. A set flag forces 5 airborne and 21/22 grounded;
// otherwise those kinds follow bit 0x2.
int32_t BattleCharacter::IsInAir(int32_t flag) const {
  const bool airborneFlag = (stateFlags_ & 0x2) != 0;
  switch (stateKind_) {
    case 2:
      return 1;
    case 5:
      return flag ? 1 : airborneFlag;
    case 12: case 13: case 16: case 17: case 18: case 19: case 20: case 23: case 24:
      return airborneFlag;
    case 21: case 22:
      return flag ? 0 : airborneFlag;
    default:
      return 0;
  }
}

// Kinds 21 and 22 crouch when the low two bits of stateValue_ are 1, so 5 crouches (5 & 3 = 1) and
// 6 does not.
int32_t BattleCharacter::IsCrouching(int32_t flag) const {
  if (IsInAir(flag)) return 0;
  switch (stateKind_) {
    case 1: case 8: case 15:
      return 1;
    case 21: case 22:
      return (stateValue_ & 3) == 1;
    default:
      return (stateFlags_ & 0x1) != 0;
  }
}

// Keeps the pair consistent: being held here is mirrored as holding on the opponent.
void BattleCharacter::ChangeHeldByOpponent(int32_t v) {
  heldByOpponent_ = v;
  if (opponent_ != nullptr) opponent_->ChangeHoldingOpponent(v);
}

// Record i starts i records past sizeTableOffset in the block. Zeros come back without a script,
// for i outside 0..kSizeRecordCount-1, or for offset 0.
BodySizeRecord BattleCharacter::GetSizeRecord(int32_t i) const {
  BodySizeRecord record = {};
  const ActionScriptPlayer* own = playerIndex_ >= 0 && playerIndex_ < 2 ? scriptPlayers_[playerIndex_] : nullptr;
  const void* script = own != nullptr ? own->GetScript() : nullptr;
  if (script == nullptr || i < 0 || i >= kSizeRecordCount) return record;
  ScriptBlockHeader header;
  std::memcpy(&header, script, sizeof header);
  if (header.sizeTableOffset == 0) return record;
  std::memcpy(&record, static_cast<const uint8_t*>(script) + header.sizeTableOffset + i * sizeof record,
              sizeof record);
  return record;
}
