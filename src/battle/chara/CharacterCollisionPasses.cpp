/*
 * Runs the per-frame collision passes between battle characters, their effect objects and the
 * stage's volumes: attacks (throws before strikes), clashes of pool-3 boxes, stage volumes, push
 * separation, the battle-area walls and prop pick-up. Each script box reaches a pass as a
 * CollisionBox whose user data is a ScriptBoxData naming the owning BattleObject and its attack
 * record. The owner's enable mask and counters decide when a box stops hitting. Attacks and
 * clashes walk processing_ and the other passes walk position_, both over count_ entries, and null
 * entries are skipped. ClampToArea reads the push-contact bits PushPass writes, so pushed
 * characters follow a character moved off a wall only when PushPass ran earlier in the frame.
 */
#include "battle/chara/CharacterCollisionPasses.h"

#include <cmath>

#include "battle/BattleSoundManager.h"
#include "battle/BattleSystem.h"
#include "battle/EffectObjectManager.h"
#include "battle/chara/ActionScriptFormat.h"
#include "battle/chara/AttackBoxRecord.h"
#include "battle/chara/BattleCharacter.h"
#include "battle/chara/CharacterHitHandoff.h"
#include "battle/chara/CollisionBox.h"
#include "battle/chara/CollisionBoxPool.h"
#include "battle/chara/OptionPropSet.h"
#include "battle/chara/ScriptBox.h"
#include "battle/stage/StageColiVolume.h"
#include "battle/stage/StageManager.h"
#include "battle/vfx/VfxManager.h"
#include "battle/vfx/VfxSpawnParams.h"

namespace {

// Compared with GetKind(); kind 0 is what AsCharacter treats as a BattleCharacter.
constexpr int32_t kKindEffectObject = 1;
// An effect object whose box used up its hit limit ends with this mode.
constexpr int32_t kEndByHitLimit = 2;
constexpr int32_t kClashEffectGroup = 30;
constexpr int32_t kClashSoundCue = 116;
constexpr uint32_t kScriptValueSpecialClasses = 0x70;
constexpr uint32_t kStateFlagPushYields = 0x80000;
constexpr uint32_t kStateFlagNotCarried = 0x40000000;
constexpr uint32_t kScriptValueNoStrikeVolumes = 0x4;
constexpr float kPushTieEpsilon = 1.1920929e-7f;
constexpr int32_t kDriveStateAfterPush = 4;
// Props: the character that carries them, the state bit that lets it pick one up in any state,
// and how close in x it has to stand.
constexpr int32_t kPropCarrierId = 9;
constexpr uint32_t kStateFlagPickUp = 0x800;
constexpr float kPickUpReach = 0.25f;
// Damage rows: 64 bytes each, the defender's stop frames at byte 10.
constexpr int32_t kDamageRowSize = 64;
constexpr int32_t kRowDefenderStop = 10;
// Byte offset, inside the action-script block, of the int32 that locates the damage-set offset
// table.
constexpr int32_t kScriptDamageTableOffset = 20;

// The user data is taken to be a ScriptBoxData; every pass checks for null before using it.
ScriptBoxData* DataOf(CollisionBox* box) { return static_cast<ScriptBoxData*>(box->GetUserData()); }

// Kind 0 is the only kind cast to BattleCharacter; effect objects and null give null.
BattleCharacter* AsCharacter(BattleObject* object) {
  return object != nullptr && object->GetKind() == 0 ? static_cast<BattleCharacter*>(object) : nullptr;
}

// Null-safe start of a pool's active list, so a missing pool or module simply yields an empty
// loop.
CollisionBox* FirstActive(CollisionBoxPool* pool) { return pool != nullptr ? pool->FirstActive() : nullptr; }

// Suspends a box whose enable bit its owner has cleared; 1 when that happened.
bool SuspendIfDisabled(CollisionBox* box) {
  // A negative enable bit means the box has no switch and is never suspended here; the bit is
  // taken modulo 32 when tested.
  ScriptBoxData* data = DataOf(box);
  if (data == nullptr || data->owner == nullptr) return false;
  const int32_t bit = AttackBoxRecord(data->record).EnableBit();
  if (bit < 0 || (data->owner->GetBoxEnableMask() & (1u << (bit & 31))) != 0) return false;
  box->SetSuspended(1);
  return true;
}

// Defender stop frames of row 0 of a damage set of the character's own script block; 0 when the
// block has no such set.
int32_t ClashStopFrames(BattleCharacter* owner, int32_t set) {
  // Walks block → table → row with a bounds check at each step. For example, a table at 0x100 and
  // set 3 read the row offset at 0x10C, then the int16 at row + 10; any offset that is zero,
  // negative or runs past the block gives 0 frames.
  const CharacterDataBlocks& blocks = owner->GetDataBlocks();
  const uint8_t* block = static_cast<const uint8_t*>(blocks.Get(kBlockActionScript));
  const int64_t size = blocks.Size(kBlockActionScript);
  if (block == nullptr || set < 0 || size < kScriptDamageTableOffset + 4) return 0;
  int32_t table = 0;
  std::memcpy(&table, block + kScriptDamageTableOffset, 4);
  const int64_t entryAt = static_cast<int64_t>(table) + 4LL * set;
  if (table <= 0 || entryAt + 4 > size) return 0;
  int32_t offset = 0;
  std::memcpy(&offset, block + entryAt, 4);
  if (offset <= 0 || offset + kDamageRowSize > size) return 0;
  int16_t frames = 0;
  std::memcpy(&frames, block + offset + kRowDefenderStop, 2);
  return frames;
}

EffectObjectManager* EffectObjects() {
  return static_cast<EffectObjectManager*>(BattleSystem::Instance().GetModule(kModuleEffectObjects));
}

}  // namespace

// Null when the effect-object module is not loaded, which the callers treat as an empty pool.
CollisionBoxPool* CharacterCollisionPasses::EffectObjectPool(int32_t player, int32_t k) {
  EffectObjectManager* objects = EffectObjects();
  return objects != nullptr ? objects->GetBoxPool(player, k) : nullptr;
}

// ---- eligibility and counting ----

int32_t CharacterCollisionPasses::IsAttackEligible(CollisionBox* box, BattleCharacter* defender) {
  // The checks run from cheapest to most specific, and any failure returns 0 before the facing
  // test; a disabled box is suspended as a side effect.
  ScriptBoxData* data = DataOf(box);
  if (data == nullptr || data->owner == nullptr) return 0;
  if (SuspendIfDisabled(box)) return 0;
  BattleObject* owner = data->owner;
  if (owner->IsStopped()) return 0;
  const AttackBoxRecord record(data->record);
  // Guard-proximity boxes skip the juggle and reach tests; for the others, a juggle counter above
  // the record's limit rejects the hit, and a negative counter never does.
  if (record.Pool() != kPoolGuardProximity) {
    const int32_t juggle = CharacterGetJuggleCounter(defender);
    if (juggle >= 0 && record.JuggleLimit() < juggle) return 0;
    if (record.Reach() == kReachGroundOnly && defender->IsInAir(0)) return 0;
    if (record.Reach() == kReachAirOnly && !defender->IsInAir(0)) return 0;
  }
  // A defender held by the opponent is hit from either side, and the facing and attribute tests
  // are skipped.
  if (defender->IsHeldByOpponent()) return 1;
  BattleCharacter* attacker = AsCharacter(owner);
  bool front;
  if (attacker != nullptr) {
    // A character attacker records its facing before the test; this may be overwritten at the end
    // when a hit from behind is allowed.
    attacker->SetAttackFacing(attacker->GetEffectiveFacing());
    front = attacker->GetEffectiveFacing() == attacker->GetSideToFace();
  } else {
    // The furthest corner of the box in the owner's facing direction.
    const int32_t facing = owner->GetFacing();
    // Facing 0 keeps the largest x, any other facing the smallest. With corners at x 1.0 to 1.4
    // and facing 0, the edge is 1.4, and a defender whose reference point sits at 2.0 gets side 0,
    // which equals the facing, so it is in front.
    float edge = box->GetCorner(0).x;
    for (int32_t i = 1; i < 4; ++i) {
      const float x = box->GetCorner(i).x;
      edge = facing == 0 ? (x > edge ? x : edge) : (x < edge ? x : edge);
    }
    const int32_t side = defender->GetPointPosition(kPointReference)->x >= edge ? 0 : 1;
    front = side == facing;
  }
  const uint32_t attributes = record.Attributes();
  // Only a character attacker can set behindAllowed, so the dereference at the end never sees an
  // effect object.
  bool behindAllowed = false;
  if (!(attributes & kAttackFromBehindToo)) {
    if (!front) return 0;
  } else if (attacker != nullptr) {
    // For effect objects this flag only lifts the front requirement; a character must also be on
    // the ground or carry one of the special-class script-value bits.
    behindAllowed = attacker->IsOnGround(0) || (attacker->GetScriptValue() & kScriptValueSpecialClasses) != 0;
  }
  if (attributes & kAttackOnlyFromBehind) {
    if (front) return 0;
    if (attacker != nullptr) behindAllowed = true;
  }
  if ((attributes & kAttackMissesStanding) && defender->IsStanding(0)) return 0;
  if ((attributes & kAttackMissesCrouching) && defender->IsCrouching(0)) return 0;
  if ((attributes & kAttackMissesAirborne) && defender->IsInAir(0)) return 0;
  if ((attributes & kAttackMissesKind5Bit8) && defender->GetStateKind() == 5 && (defender->GetStateValue() & 8) != 0) {
    return 0;
  }
  // An allowed hit from behind turns the attack facing to the side the attacker should face.
  if (behindAllowed) attacker->SetAttackFacing(attacker->GetSideToFace());
  return 1;
}

// A limit of 0 counts as 1: every box stops after its hit limit, at the latest after one hit.
void CharacterCollisionPasses::CountBoxHit(CollisionBox* box) {
  // Counting happens after a hit or clash has landed; guard-proximity boxes never count.
  ScriptBoxData* data = DataOf(box);
  if (data == nullptr || data->owner == nullptr) return;
  const AttackBoxRecord record(data->record);
  if (record.Pool() == kPoolGuardProximity) return;
  BattleObject* owner = data->owner;
  const int32_t number = record.EnableBit();
  int32_t count;
  // A box with an enable bit shares the owner's script counter of that number with every box of
  // the same bit; a box without one counts in its own data. With a limit of 3, the third hit makes
  // the count 3, which is not below the limit, so the box stops.
  if (number >= 0) {
    owner->AddCounter(number, 1);
    count = owner->GetCounter(number);
  } else {
    count = ++data->counter;
  }
  if (count < record.HitLimit()) return;
  // Clearing the owner's enable bit makes SuspendIfDisabled stop the other boxes that share the
  // bit as well.
  if (number >= 0) owner->SetBoxEnableMask(0, 1u << (number & 31));
  if (owner->GetKind() == kKindEffectObject) {
    if (EffectObjectManager* objects = EffectObjects()) objects->EndObject(owner, kEndByHitLimit);
  }
  box->SetSuspended(1);
}

// ---- attacks ----

int32_t CharacterCollisionPasses::TestAttackList(CollisionBox* first, BattleCharacter* defender, int32_t pool) {
  // The defender's effective mask for this pool selects which of its parts can be struck; guard
  // proximity ignores the mask and tests only the x of the defender's position.
  const uint32_t mask = defender->GetEffectiveMask(pool);
  const float defenderX = defender->GetPosition()->x;
  for (CollisionBox* box = first; box != nullptr; box = box->NextActive()) {
    if (!IsAttackEligible(box, defender)) continue;
    uint32_t bits = 0;
    for (int32_t i = 0; i < kBodyPartCount; ++i) {
      // Parts are mapped through the sided index, so bits are set at the mapped part j, not at i;
      // indices outside the part range are dropped.
      const int32_t j = defender->GetSidedPartIndex(i);
      if (j < 0 || j >= kBodyPartCount) continue;
      if (pool == kPoolGuardProximity) {
        if (box->ContainsX(defenderX)) bits |= 1u << j;
      } else if (pool == kPoolThrow) {
        // Throw boxes exist only for the first kPushBoxCount parts.
        if (j < kPushBoxCount && (mask & (1u << j)) && box->Overlaps(&defender->GetThrowBox(j), 1)) bits |= 1u << j;
      } else if ((mask & (1u << j)) && box->Overlaps(&defender->GetBodyBox(j), 1)) {
        bits |= 1u << j;
      }
    }
    if (bits == 0) continue;
    // The first eligible box that touches any part lands the hit, and the list stops there: a list
    // gives at most one hit per call.
    defender->SetAttackContact(1);
    defender->ReceiveHit(box, bits);
    CountBoxHit(box);
    return 1;
  }
  return 0;
}

int32_t CharacterCollisionPasses::TestAttacker(BattleCharacter* attacker, BattleCharacter* defender, int32_t k) {
  // The attacker's effect objects are tested first, unless the defender is in a throw. The
  // character's own boxes are then skipped while its hit-stop timer runs.
  if (!defender->IsInThrow()) {
    if (TestAttackList(FirstActive(EffectObjectPool(attacker->GetPlayerIndex(), k)), defender, k)) return 1;
  }
  if (attacker->IsStopped()) return 0;
  return TestAttackList(FirstActive(attacker->GetBoxPool(k)), defender, k);
}

void CharacterCollisionPasses::AttackPass() {
  // Contact is cleared for everyone before any test, so a character that is not hit this frame
  // ends with 0.
  for (int32_t i = 0; i < count_; ++i) {
    if (processing_[i] != nullptr) processing_[i]->SetAttackContact(0);
  }
  // Throws first: the first throw recorded ends the pass for this frame.
  for (int32_t d = 0; d < count_; ++d) {
    BattleCharacter* defender = processing_[d];
    if (defender == nullptr || CharacterHasHitRecorded(defender) || defender->GetEffectiveMask(kPoolThrow) == 0) continue;
    for (int32_t a = 0; a < count_; ++a) {
      BattleCharacter* attacker = processing_[a];
      if (attacker == nullptr || attacker == defender) continue;
      // Returning here skips the whole strike phase, so a frame with a throw hit has no strike
      // hits.
      if (TestAttacker(attacker, defender, kPoolThrow)) return;
    }
  }
  for (int32_t d = 0; d < count_; ++d) {
    BattleCharacter* defender = processing_[d];
    if (defender == nullptr) continue;
    for (int32_t a = 0; a < count_; ++a) {
      BattleCharacter* attacker = processing_[a];
      // Once the defender has a hit recorded, its remaining attackers are skipped.
      if (attacker == nullptr || attacker == defender || CharacterHasHitRecorded(defender)) continue;
      // For one attacker the pools are tried in order: clashing strike, strike, then guard
      // proximity. A later pool is tried only when the earlier ones gave no hit.
      if (defender->GetEffectiveMask(kPoolClashingStrike) != 0 &&
          TestAttacker(attacker, defender, kPoolClashingStrike)) {
        continue;
      }
      if (TestAttacker(attacker, defender, kPoolStrike)) continue;
      TestAttacker(attacker, defender, kPoolGuardProximity);
    }
  }
}

// ---- clashes ----

void CharacterCollisionPasses::ClashBoxes(CollisionBox* a, CollisionBox* b) {
  BattleSystem& battle = BattleSystem::Instance();
  const Vec4& ca = a->GetCentre();
  const Vec4& cb = b->GetCentre();
  // The effect and the sound play at the midpoint of the two box centres; the missing module of
  // either is skipped without stopping the clash.
  const Vec4 middle = {(ca.x + cb.x) * 0.5f, (ca.y + cb.y) * 0.5f, (ca.z + cb.z) * 0.5f, 1.0f};
  if (auto* vfx = static_cast<VfxManager*>(battle.GetModule(kModuleVfx))) {
    VfxSpawnParams params;
    params.Init();
    params.position = middle;
    vfx->PlayEffectGroup(kClashEffectGroup, &params);
  }
  if (auto* sound = static_cast<BattleSoundManager*>(battle.GetModule(kModuleSound))) {
    BattleSoundHandle handle;
    // The sound goes on the channel of the first ordered player index plus 2.
    sound->PlaySound(&handle, battle.GetOrderedPlayerIndex(0) + 2, kSystemSoundSheet, kClashSoundCue, 0, &middle);
  }
  CollisionBox* boxes[2] = {a, b};
  for (int32_t i = 0; i < 2; ++i) {
    ScriptBoxData* data = DataOf(boxes[i]);
    if (data == nullptr || data->owner == nullptr) continue;
    if (BattleCharacter* owner = AsCharacter(data->owner)) {
      // A character owner gets bit 0 set in both condition-flag words, and its hit-stop becomes
      // the defender stop frames of its box's damage set (0 when the set is missing).
      owner->SetConditionFlags(0, 1, 0);
      owner->SetConditionFlags(1, 1, 0);
      owner->SetStopTimer(FixedFromInt(ClashStopFrames(owner, AttackBoxRecord(data->record).DamageSet())));
    } else {
      // An effect-object owner is told of the clash as a hit by the other box, with no body-part
      // bits.
      data->owner->ReceiveHit(boxes[1 - i], 0);
    }
  }
  // Both boxes count a hit, so a clash uses up hit limits as a landed attack does.
  CountBoxHit(a);
  CountBoxHit(b);
}

int32_t CharacterCollisionPasses::IsClashEligible(CollisionBox* a, CollisionBox* b) {
  // Suspension of disabled boxes comes before the activity test on both boxes.
  SuspendIfDisabled(a);
  SuspendIfDisabled(b);
  if (!a->IsActive() || !b->IsActive()) return 0;
  ScriptBoxData* da = DataOf(a);
  ScriptBoxData* db = DataOf(b);
  if (da == nullptr || db == nullptr || da->owner == nullptr || db->owner == nullptr) return 0;
  // The clash is refused only when both owners are stopped; one owner in hit-stop still clashes.
  return !(da->owner->IsStopped() && db->owner->IsStopped());
}

void CharacterCollisionPasses::ProjectileClashPass() {
  const int32_t players = BattleSystem::Instance().GetPlayerCount();
  for (int32_t i = 0; i < players; ++i) {
    for (int32_t j = i + 1; j < players; ++j) {
      // Effect objects of every pair of players, each pair once (j > i); every overlapping pair of
      // boxes clashes, so one box can clash several times.
      for (CollisionBox* a = FirstActive(EffectObjectPool(i, 3)); a != nullptr; a = a->NextActive()) {
        for (CollisionBox* b = FirstActive(EffectObjectPool(j, 3)); b != nullptr; b = b->NextActive()) {
          if (IsClashEligible(a, b) && a->Overlaps(b, 1)) ClashBoxes(a, b);
        }
      }
    }
  }
  for (int32_t c = 0; c < count_; ++c) {
    BattleCharacter* character = processing_[c];
    if (character == nullptr) continue;
    // Each character's own pool-3 boxes against its opponent's effect objects; each own box
    // clashes with at most one of them per frame.
    CollisionBoxPool* theirs = EffectObjectPool(character->GetOpponentIndex(), 3);
    for (CollisionBox* a = FirstActive(character->GetBoxPool(3)); a != nullptr; a = a->NextActive()) {
      for (CollisionBox* b = FirstActive(theirs); b != nullptr; b = b->NextActive()) {
        if (IsClashEligible(a, b) && a->Overlaps(b, 1)) {
          ClashBoxes(a, b);
          break;
        }
      }
    }
  }
}

void CharacterCollisionPasses::CharacterClashPass() {
  // Every ordered pair of distinct characters is visited, so each pair is tested from both sides.
  // Here no eligibility test is made, and each own box clashes with at most one box of the other
  // character.
  for (int32_t i = 0; i < count_; ++i) {
    for (int32_t j = 0; j < count_; ++j) {
      BattleCharacter* own = processing_[i];
      BattleCharacter* other = processing_[j];
      if (own == nullptr || other == nullptr || own == other) continue;
      for (CollisionBox* a = FirstActive(own->GetBoxPool(3)); a != nullptr; a = a->NextActive()) {
        for (CollisionBox* b = FirstActive(other->GetBoxPool(3)); b != nullptr; b = b->NextActive()) {
          if (a->Overlaps(b, 1)) {
            ClashBoxes(a, b);
            break;
          }
        }
      }
    }
  }
}

// ---- the stage's collision volumes ----

// Attack boxes of the characters and their effect objects against the volumes that react to
// attacks; a box list stops once the volume has suspended itself.
void CharacterCollisionPasses::StageVolumePass() {
  StageManager* stage = CurrentStage();
  if (stage == nullptr) return;
  for (CollisionBox* s = stage->GetCollisionBoxes(); s != nullptr; s = s->NextActive()) {
    StageColiBoxData* data = StageColiDataOf(s);
    if (data == nullptr || data->volume == nullptr || (data->flags & kColiAttack) == 0) continue;
    for (int32_t i = 0; i < count_; ++i) {
      // The character's index in position_ is what the volume receives as the hitter's index.
      BattleCharacter* c = position_[i];
      if (c == nullptr) continue;
      // The lists are the effect objects' pool 3, the character's pool 3, and its pool 1 unless
      // script-value bit 0x4 is set.
      CollisionBoxPool* lists[3] = {EffectObjectPool(c->GetPlayerIndex(), 3), c->GetBoxPool(3),
                                    (c->GetScriptValue() & 0x4) != 0 ? nullptr : c->GetBoxPool(1)};
      for (CollisionBoxPool* list : lists) {
        for (CollisionBox* b = FirstActive(list); b != nullptr; b = b->NextActive()) {
          if (!b->Overlaps(s, 1)) continue;
          data->volume->OnHit(b, i, kColiHitAttack);
          // This ends only the current list; the other lists of this character and the following
          // characters are still tested against the suspended volume.
          if (!s->IsActive()) break;
        }
      }
    }
  }
}

// The characters' body boxes against the volumes that react to their body state: the state
// kind gives the class bit the volume must hold and the hit type it reports.
void CharacterCollisionPasses::StageBodyPass() {
  StageManager* stage = CurrentStage();
  if (stage == nullptr) return;
  for (CollisionBox* s = stage->GetCollisionBoxes(); s != nullptr; s = s->NextActive()) {
    StageColiBoxData* data = StageColiDataOf(s);
    if (data == nullptr || data->volume == nullptr) continue;
    for (int32_t i = 0; i < count_; ++i) {
      BattleCharacter* c = position_[i];
      if (c == nullptr) continue;
      int32_t code = 0;
      // The class bit comes from the state kind; a volume that does not hold that bit ignores the
      // character entirely.
      const uint32_t bit = StageBodyClass(c->GetStateKind(), &code);
      if ((data->flags & bit) == 0) continue;
      for (int32_t j = 0; j < kBodyPartCount; ++j) {
        const CollisionBox& body = c->GetBodyBox(j);
        if (!body.Overlaps(s, 1)) continue;
        data->volume->OnHit(&body, i, code);
        if (!s->IsActive()) break;
      }
    }
  }
}

// Kinds 18, 19, 21, 22 and 23 map to their own class bit and hit code: kind 19 gives kColiBodyDown
// and code 5. Every other kind gives kColiBodyNormal and code 0.
uint32_t CharacterCollisionPasses::StageBodyClass(int32_t stateKind, int32_t* code) {
  static const struct {
    int32_t kind;
    uint32_t bit;
    int32_t code;
  } kClasses[] = {{18, kColiBodyBound, 4}, {19, kColiBodyDown, 5}, {21, kColiBodyDamage, 2},
                  {22, kColiBodyGuard, 1}, {23, kColiBodyBlow, 3}};
  for (const auto& c : kClasses) {
    if (c.kind == stateKind) {
      *code = c.code;
      return c.bit;
    }
  }
  *code = 0;
  return kColiBodyNormal;
}

// ---- push boxes ----

void CharacterCollisionPasses::PushPass() {
  // The same battle switch also turns off prop pick-up and changes how AreaPass bounds the
  // characters.
  if (!BattleSystem::Instance().IsPushCheckEnabled()) return;
  for (int32_t i = 0; i < count_; ++i) {
    if (position_[i] != nullptr) position_[i]->SetPushContact(0);
  }
  for (int32_t i = 0; i < count_; ++i) {
    BattleCharacter* a = position_[i];
    // Pairs run i < j in position order, each pair once; a character with an empty push mask takes
    // part in no pair.
    if (a == nullptr || a->GetEffectiveMask(0) == 0) continue;
    for (int32_t j = i + 1; j < count_; ++j) {
      BattleCharacter* b = position_[j];
      if (b == nullptr || b->GetEffectiveMask(0) == 0) continue;
      // A held character is not separated; it only records contact with the other, which
      // ClampToArea later uses to drag it along.
      if (a->IsHeldByOpponent() || b->IsHeldByOpponent()) {
        if (a->IsHeldByOpponent()) a->SetPushContact(a->GetPushContact() | (1u << b->GetPlayerIndex()));
        if (b->IsHeldByOpponent()) b->SetPushContact(b->GetPushContact() | (1u << a->GetPlayerIndex()));
        continue;
      }
      // The earlier character in position_ is passed as the left one.
      SeparatePush(b, a);
    }
  }
}

namespace {

struct Extent {
  float minX, maxX, minY, maxY;
};

// Axis-aligned x and y bounds of the four corners; z is not used.
Extent ExtentOf(const CollisionBox& box) {
  Extent e = {box.GetCorner(0).x, box.GetCorner(0).x, box.GetCorner(0).y, box.GetCorner(0).y};
  for (int32_t i = 1; i < 4; ++i) {
    const Vec4& c = box.GetCorner(i);
    e.minX = c.x < e.minX ? c.x : e.minX;
    e.maxX = c.x > e.maxX ? c.x : e.maxX;
    e.minY = c.y < e.minY ? c.y : e.minY;
    e.maxY = c.y > e.maxY ? c.y : e.maxY;
  }
  return e;
}

}  // namespace

void CharacterCollisionPasses::SeparatePush(BattleCharacter* right, BattleCharacter* left) {
  BattleCharacter* a = left;
  BattleCharacter* b = right;
  // The default shares move a left by half the overlap and b right by half. When only one
  // character has the yield flag, that character stays and the other takes the whole overlap.
  const bool aYields = (a->GetStateFlags() & kStateFlagPushYields) != 0;
  const bool bYields = (b->GetStateFlags() & kStateFlagPushYields) != 0;
  float shareA = -0.5f, shareB = 0.5f;
  if (aYields && !bYields) {
    shareA = 0.0f;
    shareB = 1.0f;
  } else if (bYields && !aYields) {
    shareA = -1.0f;
    shareB = 0.0f;
  }
  // The shares are for a lying left of b. They flip when a's previous reference x exceeds b's by
  // more than the tolerance; a tie keeps the default.
  if (a->GetPreviousPointPosition(kPointReference)->x - b->GetPreviousPointPosition(kPointReference)->x >
      kPushTieEpsilon) {
    shareA = -shareA;
    shareB = -shareB;
  }
  const uint32_t maskA = a->GetEffectiveMask(0);
  const uint32_t maskB = b->GetEffectiveMask(0);
  // Every enabled push box of a is tested against every enabled box of b, and each overlapping
  // pair moves the characters again.
  for (int32_t i = 0; i < kPushBoxCount; ++i) {
    const int32_t si = a->GetSidedPartIndex(i);
    if (si < 0 || si >= kPushBoxCount || !(maskA & (1u << si))) continue;
    for (int32_t k = 0; k < kPushBoxCount; ++k) {
      const int32_t sk = b->GetSidedPartIndex(k);
      if (sk < 0 || sk >= kPushBoxCount || !(maskB & (1u << sk))) continue;
      const Extent ea = ExtentOf(a->GetPushBox(si));
      const Extent eb = ExtentOf(b->GetPushBox(sk));
      const float spanX = (ea.maxX > eb.maxX ? ea.maxX : eb.maxX) - (ea.minX < eb.minX ? ea.minX : eb.minX);
      const float spanY = (ea.maxY > eb.maxY ? ea.maxY : eb.maxY) - (ea.minY < eb.minY ? ea.minY : eb.minY);
      const float widths = (ea.maxX - ea.minX) + (eb.maxX - eb.minX);
      const float heights = (ea.maxY - ea.minY) + (eb.maxY - eb.minY);
      // The boxes overlap when the summed widths and heights reach the combined spans; touching
      // boxes pass with g = 0 and still record contact. For widths of 0.6 and 0.4 over a span of
      // 0.8, g is 0.2, giving moves of -0.1 and +0.1.
      if (widths < spanX || heights < spanY) continue;
      const float g = widths - spanX;
      float moveA = g * shareA;
      float moveB = g * shareB;
      const uint32_t wallsA = a->GetWallContact();
      const uint32_t wallsB = b->GetWallContact();
      // A character blocked by a wall hands its move to the other. In the example, a at the left
      // wall makes b move 0.1 - (-0.1) = 0.2. If b is then also blocked, the sum goes back to a.
      if (((wallsA & kWallLeft) && moveA < 0.0f) || ((wallsA & kWallRight) && moveA > 0.0f)) {
        moveB -= moveA;
        moveA = 0.0f;
      }
      if (((wallsB & kWallLeft) && moveB < 0.0f) || ((wallsB & kWallRight) && moveB > 0.0f)) {
        moveA -= moveB;
        moveB = 0.0f;
      }
      a->MovePositionX(moveA);
      b->MovePositionX(moveB);
      a->SetPushContact(a->GetPushContact() | (1u << b->GetPlayerIndex()));
      b->SetPushContact(b->GetPushContact() | (1u << a->GetPlayerIndex()));
      // Both characters' dynamics drive state is lowered to 4 after any push.
      a->LowerDynamicsDriveState(kDriveStateAfterPush);
      b->LowerDynamicsDriveState(kDriveStateAfterPush);
    }
  }
}

// ---- battle area ----

void CharacterCollisionPasses::AreaPass() {
  BattleSystem& battle = BattleSystem::Instance();
  if (!battle.IsBoundsCheckEnabled()) return;
  // With the push check on, a character inside the walls is also held inside the camera bound,
  // measured on its relative position.
  const bool cameraBound = battle.IsPushCheckEnabled() != 0;
  for (int32_t i = 0; i < count_; ++i) {
    if (position_[i] == nullptr) continue;
    position_[i]->SetWallContact(0);
    // Wall contacts are cleared and relative positions refreshed for everyone before any clamp, so
    // one character's clamp sees the others' fresh values.
    position_[i]->RefreshRelativePosition();
  }
  for (int32_t i = 0; i < count_; ++i) {
    BattleCharacter* k = position_[i];
    if (k == nullptr) continue;
    ClampToArea(k, 0, cameraBound);
    ClampToArea(k, 1, cameraBound);
  }
}

// Side 0 the left wall, 1 the right one.
void CharacterCollisionPasses::ClampToArea(BattleCharacter* k, int32_t side, bool cameraBound) {
  const float sign = side == 0 ? -1.0f : 1.0f;
  const uint32_t wallBit = side == 0 ? kWallLeft : kWallRight;
  const uint32_t otherWall = side == 0 ? kWallRight : kWallLeft;
  // d > 0 pushes right (left wall), d < 0 pushes left (right wall); outward is sign x d < 0.
  float d = sign * kBattleWallX - k->GetPointPosition(kPointReference)->x;
  if (cameraBound && sign * d >= 0.0f) {
    // Standing exactly on the wall counts as contact even when the camera bound then leaves it
    // unmoved.
    if (d == 0.0f) k->SetWallContact(k->GetWallContact() | wallBit);
    d = sign * kCameraBoundX - k->GetRelativePosition()->x;
  }
  // Inside the bound in force (wall or camera), nothing moves.
  if (sign * d > 0.0f) return;
  const int32_t kind = k->GetStateKind();
  // A grounded, unstopped character in kind 21 or 22 carries the character that hit it along.
  const bool carry = (kind == 21 || kind == 22) && k->IsOnGround(0) && !k->IsStopped();
  k->MovePositionX(d);
  k->SetWallContact(k->GetWallContact() | wallBit);
  k->RefreshRelativePosition();
  BattleObject* hitter = CharacterGetHitter(k);
  for (int32_t i = 0; i < count_; ++i) {
    BattleCharacter* o = position_[i];
    if (o == nullptr || o == k) continue;
    // Characters in push contact with k always move by the same d; the hitter moves too when
    // carrying applies, unless it touches the opposite wall or has the not-carried flag.
    const bool pushed = (k->GetPushContact() & (1u << o->GetPlayerIndex())) != 0;
    const bool carried = carry && hitter == o && !(o->GetWallContact() & otherWall) &&
                         !(o->GetStateFlags() & kStateFlagNotCarried);
    if (!pushed && !carried) continue;
    o->MovePositionX(d);
    o->LowerDynamicsDriveState(kDriveStateAfterPush);
    o->RefreshRelativePosition();
  }
}

// A character with props takes a lying prop back when it stands over it: freely while standing,
// crouching or in kinds 10 and 11, otherwise only while its state allows it (0x800), and then the
// first pick-up of the frame earns the round bonus.
void CharacterCollisionPasses::PropPickupPass() {
  if (!BattleSystem::Instance().IsPushCheckEnabled()) return;
  for (int32_t c = 0; c < count_; ++c) {
    BattleCharacter* k = position_[c];
    // Only character id 9 with a prop set takes part.
    OptionPropSet* props = k != nullptr && k->GetCharacterId() == kPropCarrierId ? k->GetOptionPropSet() : nullptr;
    if (props == nullptr) continue;
    const int32_t kind = k->GetStateKind();
    const bool free = kind == 0 || kind == 1 || kind == 10 || kind == 11;
    if (!free && !(k->GetStateFlags() & kStateFlagPickUp)) continue;
    // Only a pick-up outside the free kinds earns the award, and only the first of the frame,
    // since award drops to 0 after it.
    int32_t award = free ? 0 : 1;
    const float x = k->GetPointPosition(kPointReference)->x;
    for (int32_t i = 0; i < 2; ++i) {
      OptionProp* prop = props->GetProp(i);
      // A prop is taken only while lying, with its slot's special flag clear, and within 0.25 in x
      // either side of the reference point.
      if (prop == nullptr || k->GetSpecialFlag(i) || prop->GetRawState() != kPropLying) continue;
      const float dx = prop->GetPosition().x - x;
      if (dx > kPickUpReach || dx < -kPickUpReach) continue;
      k->EquipProp(i, 1, award);
      award = 0;
    }
  }
}
