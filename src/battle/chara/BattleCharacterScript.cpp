// The character's side of its action scripts: what it does when a script starts and on every
// script frame, the advance of the active script and the movement step, the track receivers
// (conditions, blends, move-list and cancel windows, masks, box adjustments, armour windows,
// opponent control) and the script commands with their sounds.
#include <cmath>
#include <cstring>

#include "battle/BattleSoundManager.h"
#include "battle/BattleSystem.h"
#include "battle/EffectObjectManager.h"
#include "battle/RoundJudge.h"
#include "battle/chara/ActionScriptFormat.h"
#include "battle/chara/ActionScriptPlayer.h"
#include "battle/chara/BattleCharacter.h"
#include "battle/chara/CommandData.h"
#include "battle/chara/CommandInterpreter.h"
#include "battle/stage/StageManager.h"
#include "battle/vfx/VfxManager.h"
#include "battle/vfx/VfxSpawnParams.h"

namespace {

// Height at or below which StepMovement treats the previous position as on the floor, so a rise
// from there sets leftGround_.
constexpr float kTiny = 1.1920929e-7f;
// Move-list windows live in moveLists_[1..15], leaving slot 0 unused. Cancel windows use indices
// 0..14.
constexpr int32_t kWindowCount = 15;
// Number of armour windows; the search for an existing key runs from index 7 down to 0.
constexpr int32_t kArmourCount = 8;
// A window record with this flag bit registers a cancel window; without it, the record registers a
// move list with the command interpreter.
constexpr uint32_t kCancelListBit = 0x40000000u;
// Body point whose y is the foot height above the floor; StepMovement and OnScriptStart refresh
// only this point before reading it.
constexpr int32_t kPointGround = 28;
// Body point under the character that gives the stage area and position of ground sounds.
constexpr int32_t kPointFloorCentre = 37;
constexpr int32_t kJumpScript = 5;
constexpr int32_t kGroundSoundSheet = 13;
constexpr int32_t kCueThrowBreak = 115;
// Sound cues 0-3 of the character with props sound as 190-193 while it holds its first prop.
constexpr int32_t kPropSoundOffset = 190;
constexpr int32_t kEffectGroupThrowBreak = 35;
// The character whose sounds change while it holds its first prop.
constexpr int32_t kPropCharacter = 9;

// Payload of a window track: flags, which include kCancelListBit, and the list number stored in
// the window.
struct WindowRecord {
  uint32_t flags;
  int32_t list;
};
// Payload of a mask track: group selects one of the four vulnerability masks (0..3) and mask is
// ANDed into it.
struct MaskRecord {
  uint32_t group;
  uint32_t mask;
};
#pragma pack(push, 1)
// Payload of a keyed box-adjustment track, packed to 32 bytes with the part at byte 24, as the
// asserts check.
struct KeyedRecord {
  float x, y;
  int32_t unused0;
  float width, height;
  int32_t unused1;
  int16_t part, value;
  int32_t unused2;
};
// Payload of an armour track: a negative maskBit makes the window unconditional, otherwise it
// needs that bit of scriptMask_.
struct ArmourRecord {
  uint32_t partMask;
  int8_t maskBit, level, count, unused;
};
struct OpponentRecord {
  int32_t type, a, b, c;
};
#pragma pack(pop)
// The asserts tie these packed layouts to the byte layout of the script data, so a field change
// fails the build rather than misreading records.
static_assert(sizeof(KeyedRecord) == 32);
static_assert(offsetof(KeyedRecord, part) == 24);
static_assert(sizeof(ArmourRecord) == 8);
static_assert(sizeof(OpponentRecord) == 16);

// Copies a record out with memcpy, so script data at any alignment can be read into a typed local.
template <typename T>
T Read(const void* record) {
  T value;
  std::memcpy(&value, record, sizeof value);
  return value;
}

// The ground-sound table: {base, added with character flag bit 1, added with costume flag bit 1}.
constexpr int32_t kGroundSounds[7][3] = {{0, 1, 2}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}, {7, 0, 0}, {8, 0, 0}, {9, 0, 0}};

// Both module lookups may yield null, and every caller checks before use.
EffectObjectManager* EffectObjects() {
  return static_cast<EffectObjectManager*>(BattleSystem::Instance().GetModule(kModuleEffectObjects));
}

BattleSoundManager* Sound() {
  return static_cast<BattleSoundManager*>(BattleSystem::Instance().GetModule(kModuleSound));
}

// Whole gauge units of a script command as 16.16, held to the range (the words come from data).
Fixed WholeUnits(int64_t units) {
  const int64_t v = units * 65536;
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<Fixed>(v);
}

// A key of -1 marks the slot free for OnKeyedMaskTrack, and a maskBit of -1 makes it
// unconditional.
void ResetArmour(ArmourWindow& window) { window = ArmourWindow{0, -1, 0, 0, -1, 0}; }

}  // namespace

// ---- script start and script frames ----

void BattleCharacter::OnScriptStart(int32_t chained) {
  ApplyMovementFlags();
  const ScriptEntryHeader* entry = scriptPlayer_ != nullptr ? scriptPlayer_->GetCurrentEntry() : nullptr;
  if (entry != nullptr) {
    // Only the ground point is refreshed, because it is the only point read below.
    UpdatePoints(1u << kPointGround);
    const Vec4& ground = points_[kPointGround];
    // Entry flag 0x100 snaps x to the ground point. For valueA 2, y is kept unless flag 0x200 sets
    // it to the ground height (never below 0); any other valueA puts the character on the floor.
    if (entry->flags & 0x100) position_.x = ground.x;
    if (entry->valueA == 2) {
      if (entry->flags & 0x200) position_.y = ground.y > 0.0f ? ground.y : 0.0f;
    } else {
      position_.y = 0.0f;
    }
  }
  // A chained script keeps the origin of the script that chained into it.
  if (!chained) scriptOrigin_ = position_;
  RotateMotionSlot();

  stateFlags_ = 0;
  for (int32_t& word : objectWords_) word = 0;
  ReleaseBoxes();
  for (BodyBoxAdjustment& adjustment : boxAdjustments_) {
    adjustment.active = 0;
    adjustment.key = -1;
    adjustment.part = -1;
  }
  // A move-list slot is freed only when the interpreter agrees to clear it (or there is none);
  // otherwise the entry survives into the new script.
  for (int32_t i = 1; i <= kWindowCount; ++i) {
    MoveListEntry& window = moveLists_[i];
    const bool cleared = commandInterpreter_ == nullptr || commandInterpreter_->ClearSlot(window.slotId);
    if (cleared) window = MoveListEntry{-1, 0, -1, -1, 0};
  }
  for (CancelWindow& window : cancelWindows_) window = CancelWindow{-1, -1, 0};
  for (ArmourWindow& window : armourWindows_) ResetArmour(window);
  // The script mask and armour state carry over between chained scripts and reset only on a fresh
  // start.
  if (!chained) {
    scriptMask_ = 0xFFFFFFFFu;
    armourState_ = 0;
  }

  // The running voice survives only for voiceKind_ 0 or 1, or for 3 while in a throw; every other
  // kind is stopped.
  const bool throwVoice = voiceKind_ == 3 && IsInThrow();
  if (voiceKind_ < 0 || voiceKind_ == 2 || voiceKind_ > 3 || (voiceKind_ == 3 && !throwVoice)) {
    StopSoundHandle(&voiceHandle_);
  }
  landed_ = leftGround_ = 0;
  faceLock_ = 1;
  // A drive state above 1 is lowered to 1; 0 and 1 stay as they are.
  if (dynamicsDriveState_ > 1) dynamicsDriveState_ = 1;
}

void BattleCharacter::OnScriptFrame() {
  // Per-frame reset before the tracks run: each window, box adjustment and armour track that is
  // still in range marks its entry active again, and AdvanceScript frees what was not.
  ResetFrameLayers();
  blendKind_ = -1;
  for (float& weight : blendWeights_) weight = 1.0f;
  blendElapsed_ = 0.0f;
  // AdvanceScript reads this word as the "before" flags for its edge detection, so this store must
  // precede the script update.
  objectWords_[0] = static_cast<int32_t>(stateFlags_);  // the previous frame's flags
  stateFlags_ = 0;
  DeactivateBoxes();
  for (BodyBoxAdjustment& adjustment : boxAdjustments_) adjustment.active = 0;
  for (int32_t i = 1; i <= kWindowCount; ++i) moveLists_[i].active = 0;
  for (CancelWindow& window : cancelWindows_) window.active = 0;
  for (ArmourWindow& window : armourWindows_) window.active = 0;
  // Effective masks return to the full vulnerability masks each frame, so a mask track narrows
  // them only while it plays.
  for (int32_t k = 0; k < 4; ++k) effectiveMasks_[k] = vulnerabilityMasks_[k];
  // Command 2/4 clears bits of this word; since it is restored here, a clear lasts one frame
  // unless repeated.
  frameFlags_ = 0x1110F;
  // The slow rate of command 17 holds only while the script issues it on every frame.
  specials_.rateSign = 0.0f;
  specials_.rateSlow = 0;
}

// ---- advance and movement ----

void BattleCharacter::AdvanceScript(Fixed dt) {
  if (scriptPlayer_ == nullptr) return;
  // The frame step is scaled by the script's time scale; kFixedOne plays at normal speed, and
  // command 16 can lower it.
  Fixed step = FixedMul(dt, scriptTimeScale_);
  // When the flag is set, the script advances by zero for this one update and the flag clears.
  if (previousActionStarted_) {
    previousActionStarted_ = 0;
    step = 0;
  }
  const uint32_t before = static_cast<uint32_t>(objectWords_[0]);
  scriptPlayer_->Update(step);
  scriptPlayer_->RunInstantTracks();
  // Edge words: with before 0b0110 and now 0b0011, rising is 0b0001 and falling is 0b0100.
  objectWords_[1] = static_cast<int32_t>(stateFlags_ & ~before);  // rising
  objectWords_[2] = static_cast<int32_t>(before & ~stateFlags_);  // falling
  if (scriptPlayer_->GetRisingFlags() & kScriptPhase3) scriptEnded_ = 1;

  reverseFacing_ = (stateFlags_ >> 17) & 1;
  // Flag 0x40000 turns the character to sideToFace_, but only when that side is known (not -1) and
  // differs.
  if ((stateFlags_ & 0x40000) && facing_ != sideToFace_ && sideToFace_ >= 0) SetFacing(sideToFace_);
  // Flag 0x400000 flips facing once per continuous hold; faceLock_ re-arms only on a frame without
  // the flag.
  if (stateFlags_ & 0x400000) {
    if (faceLock_) {
      SetFacing(1 - facing_);
      faceLock_ = 0;
    }
  } else {
    faceLock_ = 1;
  }

  // Move lists not re-marked this frame are released. If the interpreter refuses to clear the
  // slot, the window is kept and stays active.
  for (int32_t i = 1; i <= kWindowCount; ++i) {
    MoveListEntry& window = moveLists_[i];
    if (window.active || window.ownerKey == -1) continue;
    const bool cleared = commandInterpreter_ == nullptr || commandInterpreter_->ClearSlot(window.slotId);
    if (cleared) window = MoveListEntry{-1, 0, -1, -1, 0};
    else window.active = 1;
  }
  // Cancel and armour windows not re-marked this frame go back to their free state.
  for (CancelWindow& window : cancelWindows_) {
    if (!window.active) window = CancelWindow{-1, -1, 0};
  }
  for (ArmourWindow& window : armourWindows_) {
    if (!window.active) ResetArmour(window);
  }
  SetTargetYaw();
}

void BattleCharacter::StepMovement(Fixed dt) {
  // Landing and take-off are edges of this step only.
  landed_ = leftGround_ = 0;
  const float previousY = position_.y;
  BattleObject::StepMovement(dt);
  const float seconds = FixedToFloat(dt);
  // Root displacement from commands 11 and 15 is a rate per second, applied for this step's length
  // and then zeroed, so it has to be issued again each frame.
  position_.x += seconds * rootDisplacement_.x;
  position_.y += seconds * rootDisplacement_.y;
  position_.z += seconds * rootDisplacement_.z;
  position_.w = 1.0f;
  rootDisplacement_ = Vec4{};
  BuildWorldMatrix();
  UpdatePoints(1u << kPointGround);
  const Vec4 velocity = movement_.GetEffectiveVelocity();
  // Take-off: the previous y was on the floor, y rose, and the velocity points up.
  if (previousY <= kTiny && position_.y > previousY && velocity.y > 0.0f) leftGround_ = 1;
  const float ground = points_[kPointGround].y;
  // Landing: the feet are at or below the floor while falling. y moves up by the overshoot, e.g.
  // ground -0.05 gives y += 0.05.
  if (ground <= 0.0f && velocity.y < 0.0f) {
    // Flag 0x200000 hides the landing edge but still snaps the character to the floor.
    if (!(stateFlags_ & 0x200000)) landed_ = 1;
    position_.y -= ground;
    UpdatePoints(1u << kPointGround);
  }
}

// ---- track receivers ----

int32_t BattleCharacter::TestScriptCondition(const void* record) {
  // Returns nonzero for true. Kind 5 and unknown kinds are always false.
  const ScriptConditionElement element = Read<ScriptConditionElement>(record);
  const int32_t arg = element.argument;
  switch (element.kind) {
    case 0: return 1;
    case 1: return (GetConditionFlags(arg) & 1) != 0;
    case 2: return (GetConditionFlags(arg) & 2) != 0;
    // True only when neither of the two low condition bits is set.
    case 3: return (GetConditionFlags(arg) & 3) == 0;
    case 4: return currentMove_.released != 0;
    case 6: return leftGround_;
    case 7: return landed_;
    case 8: {
      BattleCharacter* who = arg == 0 ? this : arg == 1 ? opponent_ : nullptr;
      if (who == nullptr) return 0;
      // The wall behind: side 0 faces right (toward +x), so its back is to the left wall (bit 0).
      return (who->wallContact_ >> (who->GetEffectiveFacing() & 1)) & 1;
    }
    case 9:
      // arg is in thousandths: 1500 passes while the horizontal distance is at most 1.5.
      return opponent_ != nullptr && std::fabs(GetOpponentDistanceX(opponent_)) <= static_cast<float>(arg) * 0.001f;
    case 10:
      return commandInterpreter_ != nullptr && commandInterpreter_->IsHeld(static_cast<uint32_t>(arg));
    case 11: return armourState_ == 2;
    case 12: return opponent_ != nullptr && opponent_->knockedOut_;
    default: return 0;
  }
}

void BattleCharacter::OnBlendTrack(int32_t id, int32_t kind, const float rates[6], const float weights[6],
                                   float elapsed) {
  // Blend ids 3 and 4 feed extra layers 0 and 1 with only the first rate and weight; id 0 sets the
  // main blend, and other ids are ignored.
  if (id == 3 || id == 4) {
    ExtraLayer& layer = extraLayers_[id - 3];
    layer.kind = kind;
    layer.weight = weights[0];
    layer.rate = rates[0];
    return;
  }
  if (id != 0) return;
  blendKind_ = kind;
  for (int32_t i = 0; i < 6; ++i) blendWeights_[i] = weights[i];
  blendElapsed_ = elapsed;
}

// Box records with the variant bits 0x300 exist only for the character with two variants (its
// variant flag 0 is the first held prop): bit 0x100 boxes without it, bit 0x200 boxes with it.
void BattleCharacter::OnBoxTrack(const ScriptBoxRecord* record, int32_t hitClass, int32_t key) {
  uint16_t flags;
  // The variant flags are the 16-bit word at byte 28 of the box record.
  std::memcpy(&flags, reinterpret_cast<const uint8_t*>(record) + 28, sizeof flags);
  const int32_t variant = GetSpecialFlag(0);
  if ((flags & 0x100) && variant != 0) return;
  if ((flags & 0x200) && variant == 0) return;
  SetBoxFromScript(record, hitClass, key);
}

void BattleCharacter::OnWindowTrack(const void* record, int32_t key) {
  if (key == -1) return;
  const WindowRecord window = Read<WindowRecord>(record);
  // A cancel record reactivates the window already holding its key. Otherwise it takes the first
  // free slot (ownerKey -1), and it is dropped when all 15 are taken.
  if (window.flags & kCancelListBit) {
    for (int32_t i = kWindowCount - 1; i >= 0; --i) {
      if (cancelWindows_[i].ownerKey == key) {
        cancelWindows_[i].active = 1;
        return;
      }
    }
    for (CancelWindow& entry : cancelWindows_) {
      if (entry.ownerKey != -1) continue;
      entry = CancelWindow{window.list, key, 1};
      return;
    }
    return;
  }
  // Move lists are matched by key from 15 down. A new one is registered with the interpreter, and
  // its slot is -1 when there is no interpreter.
  for (int32_t i = kWindowCount; i >= 1; --i) {
    if (moveLists_[i].ownerKey == key) {
      moveLists_[i].active = 1;
      return;
    }
  }
  for (int32_t i = 1; i <= kWindowCount; ++i) {
    MoveListEntry& entry = moveLists_[i];
    if (entry.ownerKey != -1) continue;
    const int32_t slot = commandInterpreter_ != nullptr
                             ? commandInterpreter_->AddSlot(window.list, static_cast<int32_t>(window.flags))
                             : -1;
    entry = MoveListEntry{window.list, window.flags, key, slot, 1};
    return;
  }
}

void BattleCharacter::OnMaskTrack(const void* record) {
  const MaskRecord mask = Read<MaskRecord>(record);
  if (mask.group > 3) return;
  // Built from the full vulnerability mask rather than the current effective one, so of two tracks
  // on the same group only the last counts.
  effectiveMasks_[mask.group] = vulnerabilityMasks_[mask.group] & mask.mask;
}

void BattleCharacter::OnKeyedTrack(const void* record, int32_t key) {
  if (key == -1) return;
  // A keyed adjustment is created once per key and then only reactivated; when no slot is free,
  // the track has no effect.
  for (int32_t i = kBoxAdjustmentCount - 1; i >= 0; --i) {
    if (boxAdjustments_[i].key == key) {
      boxAdjustments_[i].active = 1;
      return;
    }
  }
  const KeyedRecord r = Read<KeyedRecord>(record);
  for (BodyBoxAdjustment& adjustment : boxAdjustments_) {
    if (adjustment.key != -1) continue;
    adjustment = BodyBoxAdjustment{1, r.part, r.x, r.y, r.width, r.height, static_cast<uint32_t>(r.value), key};
    return;
  }
}

void BattleCharacter::OnKeyedMaskTrack(const void* record, int32_t key) {
  if (key == -1) return;
  const ArmourRecord r = Read<ArmourRecord>(record);
  // A window gated by a maskBit is neither created nor refreshed while that bit is clear in
  // scriptMask_.
  if (r.maskBit >= 0 && !(scriptMask_ & (1u << (r.maskBit & 31)))) return;
  for (int32_t i = kArmourCount - 1; i >= 0; --i) {
    if (armourWindows_[i].key == key) {
      // A window whose count is 0 is not reactivated, so it stays off until its key is freed.
      if (armourWindows_[i].count > 0) armourWindows_[i].active = 1;
      return;
    }
  }
  for (ArmourWindow& window : armourWindows_) {
    if (window.key != -1) continue;
    // Only the part bits in 0x7777F are kept from the record's part mask.
    window = ArmourWindow{r.partMask & 0x7777Fu, r.maskBit, r.level, r.count, key, 1};
    return;
  }
}

void BattleCharacter::OnOpponentTrack(const void* record) {
  BattleCharacter* opponent = opponent_;
  if (opponent == nullptr) return;
  const OpponentRecord r = Read<OpponentRecord>(record);
  switch (r.type) {
    case 0:
      opponent->ChangeHeldByOpponent(0);
      holdingOpponent_ = 0;
      break;
    case 1:
      // Grabbing an opponent that is already held and already on entry a restarts that entry
      // instead of requesting it again.
      if (opponent->heldByOpponent_ && opponent->GetScriptEntryIndex() == r.a) {
        if (opponent->scriptPlayer_ != nullptr) opponent->scriptPlayer_->Seek(0, -kFixedOne);
        break;
      }
      opponent->ChangeHeldByOpponent(1);
      holdingOpponent_ = 1;
      // The opponent's stop and shake timers are cleared before it is put into state 24 on entry
      // a.
      opponent->SetStopTimer(0);
      opponent->SetShakeTimer(0);
      opponent->SetStateRequest(24, 0, r.a, 0);
      break;
    case 2:
      opponent->holdParameters_[0] = 0;
      opponent->holdParameters_[1] = opponent->holdParameters_[2] = -1;
      break;
    case 3:
      // Note the order: holdParameters_[1] takes field c and [2] takes field b.
      opponent->holdParameters_[0] = 1;
      opponent->holdParameters_[1] = r.c;
      opponent->holdParameters_[2] = r.b;
      break;
    default:
      break;
  }
}

// ---- script commands ----

void BattleCharacter::ExecuteScriptCommand(const void* record) {
  const ScriptCommandRecord command = Read<ScriptCommandRecord>(record);
  int32_t d[7];
  // Seven data words are copied out; each command reads only the ones it needs.
  std::memcpy(d, command.data, sizeof d);
  const int32_t type = command.kind;
  const int32_t kind = command.argument;
  BattleSystem& battle = BattleSystem::Instance();
  switch (type) {
    case 0:
      // Kinds up to 19 go to CommandHandler, negative kinds included, and those fall to its
      // default; the handled flag it returns is not used here.
      if (kind <= 19) CommandHandler(kind, d);
      return;
    case 2:
      if (kind == 0 || kind == 1) {
        // Cues 138 to 140 wait in pendingMoveSound_ while a move is starting; every other cue
        // plays at once.
        if ((d[0] == 138 || d[0] == 139 || d[0] == 140) && currentMove_.starting != nullptr) {
          pendingMoveSound_ = d[0];
        } else {
          uint32_t handle;
          PlaySoundCue(d[0], &handle, nullptr, 0);
        }
      } else if (kind == 2) {
        battle.RaiseScriptFlags(static_cast<uint32_t>(d[0]));
      } else if (kind == 3) {
        battle.StartMusic();
      } else if (kind == 4) {
        // The bit cleared follows the player index, e.g. player 0 clears bit 0x1 and player 1
        // clears 0x2. The opponent's bit is cleared only when it has an index.
        if (d[0] != 0) frameFlags_ &= ~(1u << (playerIndex_ & 31));
        if (d[1] != 0 && opponentIndex_ >= 0) frameFlags_ &= ~(1u << (opponentIndex_ & 31));
        if (d[2] != 0) frameFlags_ &= ~0x100u;
        if (d[3] != 0) frameFlags_ &= ~0x1000u;
        if (d[4] != 0) frameFlags_ &= ~0x10000u;
        if (EffectObjectManager* objects = EffectObjects()) {
          if (d[5] != 0) objects->EndPlayerObjects(playerIndex_);
          if (d[6] != 0 && opponentIndex_ >= 0) objects->EndPlayerObjects(opponentIndex_);
        }
      }
      return;
    case 4:
      // Negative cues are skipped here; PlayGroundSound handles 1000 and above.
      if ((kind == 0 || kind == 1) && d[0] >= 0) PlayGroundSound(d[0], &groundSoundHandle_);
      return;
    case 6:
      // Type 6 kind 15 is swallowed, and kind 20 is deferred while a move starts; everything else
      // falls to the base command handler.
      if (kind == 15) return;
      if (kind == 20 && currentMove_.starting != nullptr) {
        pendingMoveEffect_ = 20;
        return;
      }
      ExecuteBaseScriptCommand(record);
      return;
    default:
      ExecuteBaseScriptCommand(record);
      return;
  }
}

int32_t BattleCharacter::CommandHandler(int32_t kind, const int32_t* d) {
  BattleSystem& battle = BattleSystem::Instance();
  BattleCharacter* opponent = opponent_;
  switch (kind) {
    case 0: {
      uint32_t handle;
      // Point numbers outside 1..31 fall back to point 0.
      const int32_t point = d[1] > 0 && d[1] < 32 ? d[1] : 0;
      PlayVoiceAt(d[0], &handle, GetPointPosition(GetSidedPartIndex(point)));
      return 1;
    }
    case 1:
      // While a move is starting, the voice waits in pendingMoveVoice_ instead of playing.
      if (currentMove_.starting != nullptr) {
        pendingMoveVoice_ = d[0];
        return 1;
      }
      StopVoiceForMove();
      if (d[0] >= 0) PlayVoiceCue(d[0]);
      return 1;
    case 2:
      SpawnEffectObject(d[0], d[1]);
      return 1;
    case 5:
      // A nonzero d[0] ends this player's slow motion; otherwise d[1] and d[2] start it.
      if (d[0] != 0) battle.EndPlayerSlowMotion(playerIndex_);
      else battle.SetPlayerSlowMotion(playerIndex_, d[1], d[2]);
      return 1;
    case 6:
      ThrowBreak();
      return 1;
    case 7:
      if (opponent != nullptr && opponent->juggleCounter_ > 0) opponent->juggleCounter_ = 0;
      return 1;
    case 8: {
      // 400 frames of this fill the revenge gauge.
      Fixed step = 0;
      battle.GetScaledFrameStep(&step);
      // The gauge fills 1/400 of its maximum per unit frame step. E.g. a step of 65536 and a
      // maximum of 6553600 give 65536*6553600/26214400 = 16384. The 64-bit product avoids
      // overflow.
      const Fixed amount = static_cast<Fixed>(static_cast<int64_t>(step) * gauges_[kGaugeRevenge].maximum / (400LL << 16));
      AddRevenge(amount, 0);
      return 1;
    }
    case 9:
      // The mirrored side takes its node from d[1] instead of d[0]; the node is shown when that
      // number is below 4.
      SetGimmickNodeVisible(mirrored_ ? d[1] < 4 : d[0] < 4, mirrored_ ? d[1] : d[0]);
      return 1;
    case 10: {
      // Needs control, the reference point at least 1 unit up, and an interpreter. The first side
      // with both wall contact and the stick held toward it turns the character, clears the base
      // move list and requests state 16 on entry d[0].
      if (!controlEnabled_ || GetPointPosition(kPointReference)->y < 1.0f || commandInterpreter_ == nullptr) return 1;
      for (int32_t side = 0; side < 2; ++side) {
        if (!((wallContact_ >> side) & 1) || !commandInterpreter_->IsHoldingSide(side)) continue;
        SetFacing(side);
        SetBaseMoveList(-1);
        SetStateRequest(16, 0, d[0], 0);
        break;
      }
      return 1;
    }
    case 11: {
      const int32_t request = SteerRequest(96);
      // Request 5 moves by +d[0]/1000 and request 6 by -d[1]/1000 per second; mirroring flips the
      // sign.
      float s = request == 5 ? d[0] * 0.001f : request == 6 ? -d[1] * 0.001f : 0.0f;
      rootDisplacement_.x += mirrored_ ? -s : s;
      return 1;
    }
    case 12: {
      const ScriptTrack* track = opponent != nullptr ? FindScriptTrack(kJumpScript, kTrackMovement) : nullptr;
      if (track == nullptr || track->rangeCount == 0) return 1;
      const auto record = Read<MovementRecord>(reinterpret_cast<const uint8_t*>(track) + track->dataOffset);
      const float g = record.accelerationY;
      // Frames for the arc to come back down, |floor(-2vy/g)|. E.g. vy 0.5 and g -0.05 give 20, so
      // the character covers the gap to the opponent in 20 frames. Zero, below 1 or NaN become 1.
      float n = g != 0.0f ? std::fabs(std::floor(-2.0f * record.velocityY / g)) : 0.0f;
      if (!(n >= 1.0f)) n = 1.0f;
      JumpToward((opponent->position_.x - position_.x) / n, record.velocityY, g);
      return 1;
    }
    case 13: {
      const int32_t request = SteerRequest(0x60);
      int32_t side;
      if (request == 5) side = mirrored_ ? 0 : 1;
      else if (request == 6) side = mirrored_ ? 1 : 0;
      else side = relativePosition_.x >= 0.0f ? 1 : 0;
      // Fewer than 1 frame counts as 1. With n 10, vy is 0.2 and g is -0.02, and the target 5
      // units beside the base position is reached horizontally after 10 frames.
      const float n = static_cast<float>(d[0] > 1 ? d[0] : 1);
      const float base = BattleSystem::Instance().GetBasePosition()->x;
      const float target = side == 1 ? base + 5.0f : base - 5.0f;
      const Vec4 velocity = {(target - position_.x) / n, 2.0f / n, 0.0f, 0.0f};
      const Vec4 acceleration = {0.0f, -2.0f / (n * n), 0.0f, 0.0f};
      // The character faces away from the chosen side.
      SetFacing(1 - side);
      movement_.ApplyRecord(velocity, acceleration, 0x1110111, 0);
      return 1;
    }
    case 14: {
      // The time to come down from the current height at three quarters of the jump's arc; the
      // floored time can be 0 (already at the ground), which would divide by zero.
      const ScriptTrack* track = opponent != nullptr ? FindScriptTrack(kJumpScript, kTrackMovement) : nullptr;
      if (track == nullptr || track->rangeCount == 0) return 1;
      const auto record = Read<MovementRecord>(reinterpret_cast<const uint8_t*>(track) + track->dataOffset);
      const float vy = record.velocityY * 0.75f;
      const float g = record.accelerationY * 0.75f;
      const float h = GetPointPosition(kPointReference)->y;
      float t = 1.0f;
      if (g != 0.0f) {
        const float a = 0.5f * g;
        const float disc = vy * vy - 4.0f * a * h;
        const float root = disc > 0.0f ? std::sqrt(disc) : 0.0f;
        const float t1 = (-vy + root) / (2.0f * a);
        const float t2 = (-vy - root) / (2.0f * a);
        t = std::floor(t1 > t2 ? t1 : t2);
      }
      if (!(t >= 1.0f)) t = 1.0f;
      // Aims 1 unit short of the opponent on this character's side. E.g. h 2, vy 0.3 and g -0.03
      // give roots -5.27 and 25.27, so t is 25.
      const float offset = opponent->position_.x < position_.x ? 1.0f : -1.0f;
      JumpToward((opponent->position_.x - position_.x + offset) / t, vy, g);
      return 1;
    }
    case 15: {
      BattleCharacter* p = d[0] != 0 && opponent != nullptr ? opponent : this;
      BattleCharacter* q = d[1] != 0 && opponent != nullptr ? opponent : this;
      const float offsetX = d[2] * 0.001f;
      // The root is pulled toward p's reference x and q's reference y, plus offsets in
      // thousandths; the x offset flips when mirrored.
      rootDisplacement_.x += p->GetPointPosition(kPointReference)->x - GetPointPosition(kPointReference)->x +
                             (mirrored_ ? -offsetX : offsetX);
      rootDisplacement_.y += q->GetPointPosition(kPointReference)->y - GetPointPosition(kPointReference)->y + d[3] * 0.001f;
      return 1;
    }
    case 16:
      // Only before the move's button is released: 8192 in kFixedOne units slows the script clock.
      if (currentMove_.released == 0) scriptTimeScale_ = 8192;
      return 1;
    case 17:
      SetSlowRate(static_cast<float>(d[0]));
      return 1;
    case 18:
      if (d[0] > 0) AddVitality(0, WholeUnits(d[0]));
      if (d[1] > 0) AddSuper(WholeUnits(d[1]), 0, 0);
      // Negative words are negated in 64 bits before scaling, e.g. d[1] = -2 subtracts 131072.
      // Vitality is only ever added.
      if (d[1] < 0) SubtractSuper(WholeUnits(-int64_t{d[1]}), 0);
      if (d[2] > 0) AddRevenge(WholeUnits(d[2]), 0);
      if (d[2] < 0) SubtractRevenge(WholeUnits(-int64_t{d[2]}));
      if (d[3] > 0) AddStun(WholeUnits(d[3]), 0, 0);
      if (d[3] < 0) SubtractStun(WholeUnits(-int64_t{d[3]}));
      return 1;
    case 19:
      SetSubObjectState(d[0]);
      return 1;
    default:
      return 0;  // 3, 4 and unknown kinds do nothing at all
  }
}

// An effect object of this player from the character's script block: effect-object number
// `action` at body point `point`, carrying the move's script scale and serial number.
void BattleCharacter::SpawnEffectObject(int32_t action, int32_t point) {
  EffectObjectManager* objects = EffectObjects();
  if (objects == nullptr) return;
  // Spawns at the sided variant of the body point, with this character's identity and facing.
  const EffectSpawnRecord record = {*GetPointPosition(GetSidedPartIndex(point)), characterId_, costume_, colour_,
                                    facing_, action};
  objects->SpawnFromScript(playerIndex_, record, scriptScale_, scriptIndex_);
}

// The steering request of the player's stick, asked as if the character faced where it looks.
int32_t BattleCharacter::SteerRequest(uint32_t mask) {
  if (!controlEnabled_ || commandInterpreter_ == nullptr) return -1;
  // sideToFace_ is set to facing_ only for the query and then restored, so the request is read
  // relative to where the character looks now.
  const int32_t side = sideToFace_;
  sideToFace_ = facing_;
  const int32_t request = commandInterpreter_->SelectRequest(mask);
  sideToFace_ = side;
  return request;
}

void BattleCharacter::JumpToward(float vx, float vy, float g) {
  // Same movement flags as command 13: x and y velocity plus vertical gravity g.
  movement_.ApplyRecord(Vec4{vx, vy, 0.0f, 0.0f}, Vec4{0.0f, g, 0.0f, 0.0f}, 0x1110111, 0);
}

// A throw is broken when the thrown player presses the thrower's buttons in time.
void BattleCharacter::ThrowBreak() {
  BattleCharacter* opponent = opponent_;
  BattleSystem& battle = BattleSystem::Instance();
  const int32_t option = battle.GetPlayerOption(playerIndex_, 9);
  // Needs an opponent, a nonzero throw-break option, time spent in the state, and the reaction
  // test.
  if (opponent == nullptr || option == 0 || stateTime_ == 0 || !TestReactionFlag()) return;
  // Without reactionFlag_, the break also needs the opponent's playing move record to match recent
  // buttons.
  if (!reactionFlag_) {
    const auto* record = reinterpret_cast<const uint16_t*>(opponent->currentMove_.playing);
    if (commandInterpreter_ == nullptr || record == nullptr || !commandInterpreter_->CheckRecentButtons(record)) return;
  }
  uint32_t handle;
  PlaySoundCue(kCueThrowBreak, &handle, nullptr, 0);
  for (BattleCharacter* c : {this, opponent}) {
    // Both fighters freeze and shake for 16 frames in kFixedOne units.
    c->SetStopTimer(16 * kFixedOne);
    c->SetShakeTimer(16 * kFixedOne);
  }
  if (auto* vfx = static_cast<VfxManager*>(battle.GetModule(kModuleVfx))) {
    VfxSpawnParams params;
    params.Init();
    const Vec4& a = *GetPointPosition(0);
    const Vec4& b = *opponent->GetPointPosition(0);
    // The effect appears midway between both characters' point 0.
    params.position = Vec4{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f, 1.0f};
    params.direction = hitDirection_;
    params.player = playerIndex_;
    params.facing = facing_;
    params.opponent = opponentIndex_;
    vfx->PlayEffectGroup(kEffectGroupThrowBreak, &params);
  }
  ChangeHeldByOpponent(0);
  // This side turns against the opponent's facing and enters state 24 entry 41; the opponent is
  // released into entry 40.
  SetFacing(1 - opponent->facing_);
  SetStateRequest(24, 0, 41, 0);
  opponent->ChangeHeldByOpponent(0);
  opponent->SetStateRequest(24, 0, 40, 0);
  // Option 2 allows the break but gives no bonus.
  if (option != 2) AwardPlayerBonus(this, 4);
}

// ---- sounds ----

void BattleCharacter::StopSoundHandle(uint32_t* handle) {
  // The handle is reset to empty even when there is no sound manager.
  if (*handle == kEmptySoundHandle) return;
  if (BattleSoundManager* sound = Sound()) sound->StopSound(handle);
  *handle = kEmptySoundHandle;
}

void BattleCharacter::StopVoiceForMove() {
  // A throw voice (kind 3) keeps playing through moves while the throw lasts.
  if (voiceKind_ == 3 && IsInThrow()) return;
  StopSoundHandle(&voiceHandle_);
  voiceKind_ = 0;
}

void BattleCharacter::PlaySoundCue(int32_t cue, uint32_t* out, const Vec4* position, int32_t arg) {
  *out = kEmptySoundHandle;
  if (position == nullptr) position = GetPointPosition(0);
  // Cue 1042 stops the previous exclusive sound and plays cue 42 on exclusiveSoundHandle_. The
  // caller's handle was already set empty and stays so.
  if (cue >= 1000) {
    StopSoundHandle(&exclusiveSoundHandle_);
    out = &exclusiveSoundHandle_;
    cue %= 1000;
  }
  if (cue >= 0 && cue <= 3 && characterId_ == kPropCharacter && GetSpecialFlag(0)) cue += kPropSoundOffset;
  // Negative cues play nothing; after the modulo, an exclusive cue is never negative.
  if (cue < 0) return;
  BattleObject::PlaySound(position, cue, arg, out);
}

void BattleCharacter::PlayVoiceAt(int32_t cue, uint32_t* out, const Vec4* position) {
  *out = kEmptySoundHandle;
  if (position == nullptr) position = GetPointPosition(0);
  if (cue >= 1000) {
    StopSoundHandle(&exclusiveSoundHandle_);
    out = &exclusiveSoundHandle_;
    cue %= 1000;
  }
  if (cue < 0) return;
  // Voice 55 is costume-specific, e.g. costume 2 plays 57.
  if (cue == 55) cue += costume_ > 0 ? costume_ : 0;
  BattleObject::PlayVoice(cue, 8, position, out);
}

void BattleCharacter::PlayVoiceCue(int32_t cue) {
  // The thousands digit is the voice kind: 3042 sets kind 3 and plays 42. A negative cue such as
  // -5 sets kind 0 and plays nothing.
  voiceKind_ = cue / 1000;
  const int32_t played = cue % 1000;
  voiceHandle_ = kEmptySoundHandle;
  if (played < 0) return;
  PlayBattleSound(&voiceHandle_, playerIndex_ + 4, GetVoiceSheetSlot(), played, 8, GetPointPosition(3));
}

void BattleCharacter::PlayGroundSound(int32_t cue, uint32_t* out) {
  *out = kEmptySoundHandle;
  // Cues 1000 to 1006 map through the table. E.g. 1000 with both flag bits gives 0+1+2 = 3; 1007
  // and above play nothing.
  if (cue >= 1000 && cue <= 1006) {
    const int32_t* row = kGroundSounds[cue - 1000];
    cue = row[0];
    if (characterParams_ != nullptr && (characterParams_->flags & 2u)) cue += row[1];
    if (costumeParams_ != nullptr && (costumeParams_[0] & 2u)) cue += row[2];
  } else if (cue >= 1000) {
    return;  // outside the table: nothing plays
  }
  if (cue < 0) return;
  UpdatePoints(1u << 10 | 1u << 18);
  const Vec4& floor = points_[kPointFloorCentre];
  if (auto* stage = static_cast<StageManager*>(BattleSystem::Instance().GetModule(kModuleStage))) {
    // Each stage area shifts the cue by 10, e.g. cue 4 in area 2 plays 24.
    cue += 10 * stage->GetAreaAt(floor);
  }
  PlayBattleSound(out, playerIndex_ + 2, kGroundSoundSheet, cue, 0, &floor);
}

void BattleCharacter::PlayNarration(int32_t line) {
  // No narration once either fighter is knocked out or outside fighting.
  if (knockedOut_ || (opponent_ != nullptr && opponent_->knockedOut_)) return;
  if (!BattleSystem::Instance().IsFighting()) return;
  if (BattleSoundManager* sound = Sound()) sound->QueueNarration(line, playerIndex_, -1);
}
