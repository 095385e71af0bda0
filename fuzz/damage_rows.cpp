// Reads arbitrary bytes as a character's action-script block with its damage rows: when the block
// passes its check, the attacker plays every entry through the character's script receivers
// (windows, masks, box adjustments, armour, opponent control, script commands), and every attack
// box it raises hits the defender, whose reaction reads the damage row the box names. The damage
// table and the sets are looked up as well, inside and outside their range.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "battle/BattleSystem.h"
#include "battle/chara/ActionScriptFormat.h"
#include "battle/chara/ActionScriptPlayer.h"
#include "battle/chara/BattleCharacter.h"
#include "battle/chara/CollisionBoxPool.h"
#include "battle/chara/DamageData.h"

namespace {

struct Pools {
  std::vector<uint8_t> blocks[kBoxPoolCount];
  CollisionBoxPool* pools[kBoxPoolCount] = {};
  explicit Pools(BattleObject* owner) {
    const size_t size = CollisionBoxPool::BlockSize(16, sizeof(ScriptBoxData));
    for (int32_t k = 0; k < kBoxPoolCount; ++k) {
      blocks[k].resize(size + 16);
      pools[k] = CollisionBoxPool::Create(16, blocks[k].data(), sizeof(ScriptBoxData));
      owner->SetBoxPool(k, pools[k]);
    }
  }
  ~Pools() {
    for (CollisionBoxPool* pool : pools) CollisionBoxPool::Release(pool);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> block(data, data + size);
  const uint32_t blockSize = static_cast<uint32_t>(block.size());
  for (int32_t set = -1; set < 40; ++set) {
    const DamageRow* rows = FindDamageSet(block.data(), blockSize, set);
    if (rows == nullptr) continue;
    volatile int32_t sum = 0;
    for (int32_t r = 0; r < kDamageRowsPerSet; ++r) sum = sum + rows[r].damage + rows[r].reactionFrames;
  }
  if (ValidateScriptBlock(block.data(), static_cast<int32_t>(blockSize)) != 0) return 0;
  (void)CheckDamageSets(block.data(), blockSize);

  BattleSystem::Instance().SetPhase(kPhaseFight);
  BattleCharacter attacker(1);
  BattleCharacter defender(0);
  attacker.SetOpponent(&defender);
  defender.SetOpponent(&attacker);
  Pools pools(&attacker);
  attacker.SetBoxOwnerMask(2);
  ActionScriptPlayer player;
  player.Bind(block.data(), &attacker, blockSize);
  attacker.SetScriptPlayer(&player);
  for (BattleCharacter* c : {&attacker, &defender}) {
    c->SetGaugeValue(kGaugeVitality, FixedFromInt(1000));
    c->SetGaugeValue(kGaugeRecoverable, FixedFromInt(1000));
  }
  const int32_t count = GetScriptEntryCount(block.data());
  for (int32_t n = 0; n < count && n < 48; ++n) {
    attacker.PlayMotion(n);
    for (int32_t i = 0; i < 10; ++i) {
      attacker.AdvanceScript(kFixedOne + (i & 3) * 0x4000);
      attacker.StepMovement(kFixedOne);
      for (int32_t k = 1; k < kBoxPoolCount; ++k) {
        for (CollisionBox* box = pools.pools[k]->FirstActive(); box != nullptr; box = box->NextActive()) {
          defender.ReceiveHit(box, 0x7u << (i & 7));
          defender.ApplyHitReaction();
          defender.ApplyHitResult();
        }
      }
    }
  }
  BattleSystem::Instance().SetPhase(kPhaseIdle);
  return 0;
}
