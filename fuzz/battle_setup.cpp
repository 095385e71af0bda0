// Battle setups as they arrive from the other cabinet and from event data: arbitrary bytes as a
// BattleSetup go through BattleSystem::Setup, which must refuse what it cannot honour; a second
// copy with its table indices brought into range is set up, loaded and run for a few hundred
// frames of round flow and judging. The bytes after the setup are decoded as event option items
// and an event condition. Nothing may read or write outside a table.
#include <cstdint>
#include <cstring>

#include "battle/BattleOptionDecoding.h"
#include "battle/BattleSetup.h"
#include "battle/BattleSetupBuilder.h"
#include "battle/BattleSystem.h"
#include "core/Result.h"

namespace {

constexpr int kFrames = 300;

int32_t Within(int32_t value, int32_t lo, int32_t hi) {
  const uint32_t span = static_cast<uint32_t>(hi - lo + 1);
  return lo + static_cast<int32_t>(static_cast<uint32_t>(value) % span);
}

// The indices that select table entries, brought into their tables; every other word stays.
void BringIntoRange(BattleSetup* setup) {
  setup->playerCount = Within(setup->playerCount, 1, 2);
  setup->rounds = Within(setup->rounds, 1, 7);
  setup->gameSpeedIndex = Within(setup->gameSpeedIndex, 0, 2);
  setup->postEffectQuality = Within(setup->postEffectQuality, 0, 7);
  setup->difficulty = Within(setup->difficulty, 0, 7);
  setup->battleNumber = Within(setup->battleNumber, 0, 7);
  setup->musicId = Within(setup->musicId, -1, 49);
  setup->battleMode = Within(setup->battleMode, 0, 7);
  setup->stageId = Within(setup->stageId, 0, 15);
  setup->replayMode = Within(setup->replayMode, 0, 2);
  for (BattlePlayerSetup& player : setup->players) {
    player.characterId = Within(player.characterId, 0, 18);
    player.costume = Within(player.costume, 0, 1);
    player.colour = Within(player.colour, 0, 7);
    player.statisticCondition[0] = Within(player.statisticCondition[0], -1, 55);
  }
}

void Run(const BattleSetup& setup) {
  BattleSystem& battle = BattleSystem::Instance();
  BattleSetupBuilder builder;
  builder.SetSetup(setup);
  if (battle.Setup(&builder) == 1) {
    for (int i = 0; i < 100000 && battle.LoadStep() != 1; ++i) {
    }
    if (battle.GetState() == kBattleLoaded) {
      battle.Start();
      for (int frame = 0; frame < kFrames && !battle.IsFinished(); ++frame) {
        battle.RunUpdate();
        battle.RunRender();
      }
    }
  }
  battle.Stop();
  battle.End();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool initialized = BattleSystem::Instance().Initialize() == kOk;
  if (!initialized || size > 0x10000) return 0;

  BattleSetup setup;
  std::memset(&setup, 0, sizeof(setup));
  std::memcpy(&setup, data, size < sizeof(setup) ? size : sizeof(setup));
  Run(setup);
  BringIntoRange(&setup);
  Run(setup);

  if (size > sizeof(setup)) {
    const uint8_t* rest = data + sizeof(setup);
    const size_t restSize = size - sizeof(setup);
    int32_t options[kBattleOptionCount];
    const int32_t count = static_cast<int32_t>(restSize / sizeof(BattleOptionItem));
    BattleOptionItem items[64];
    const int32_t used = count < 64 ? count : 64;
    std::memcpy(items, rest, used * sizeof(BattleOptionItem));
    DecodeBattleOptionItems(options, items, used);
    if (restSize >= sizeof(EventCondition)) {
      EventCondition condition;
      std::memcpy(&condition, rest, sizeof(condition));
      int32_t out[5];
      DecodeEventCondition(condition, out);
    }
  }
  return 0;
}
