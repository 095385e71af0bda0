#pragma once
// The passes that make the characters touch, once per frame: attack boxes against body and throw
// boxes (hits, throws, guard proximity), clashing attack boxes, the push boxes that keep two
// characters apart, the battle area's walls and the pick-up of dropped props. The passes only
// record and move; a recorded hit is applied later in the frame by the hit reception.
#include <cstdint>

class BattleCharacter;
class CollisionBox;
class CollisionBoxPool;

// The walls of the battle area (5.0 + 2.5 either side) and the camera-relative bound.
constexpr float kBattleWallX = 7.5f;
constexpr float kCameraBoundX = 2.5f;
// Wall contact bits.
constexpr uint32_t kWallLeft = 1;
constexpr uint32_t kWallRight = 2;

class CharacterCollisionPasses {
 public:
  // The character lists the passes walk: by processing order and by position (left to right).
  void Bind(BattleCharacter* const* processingOrder, BattleCharacter* const* positionOrder, int32_t count) {
    processing_ = processingOrder;
    position_ = positionOrder;
    count_ = count;
  }

  // "CHR COLI" passes, in this order.
  void StageVolumePass();
  void ProjectileClashPass();
  void AttackPass();
  void CharacterClashPass();
  // After the passes above: the stage's volumes against the characters' body boxes.
  void StageBodyPass();
  // The volume class bit of an action-state kind, and the hit type it reports.
  static uint32_t StageBodyClass(int32_t stateKind, int32_t* code);
  // Interaction job passes.
  void AreaPass();
  void PushPass();
  void PropPickupPass();

  static int32_t IsAttackEligible(CollisionBox* box, BattleCharacter* defender);
  static void CountBoxHit(CollisionBox* box);
  static void ClashBoxes(CollisionBox* a, CollisionBox* b);
  static int32_t IsClashEligible(CollisionBox* a, CollisionBox* b);
  // 1 when a box of the list recorded a hit on the defender.
  static int32_t TestAttackList(CollisionBox* first, BattleCharacter* defender, int32_t pool);
  static void SeparatePush(BattleCharacter* right, BattleCharacter* left);

 private:
  // The box pool k of the effect objects of a player; null without the effect-object module or
  // the player's group.
  static CollisionBoxPool* EffectObjectPool(int32_t player, int32_t k);
  // Tests the pool k of the attacker's effect objects (unless the defender is in a throw) and
  // then the attacker's own (unless it is stopped); 1 when a hit was recorded.
  static int32_t TestAttacker(BattleCharacter* attacker, BattleCharacter* defender, int32_t k);
  void ClampToArea(BattleCharacter* k, int32_t side, bool cameraBound);

  BattleCharacter* const* processing_ = nullptr;
  BattleCharacter* const* position_ = nullptr;
  int32_t count_ = 0;
};
