// A player record arrives from the other cabinet inside the character-select block, and a match
// result from the battle: every operation on them must stay inside the records whatever their
// words hold (route positions and counts, sides, winners, kinds).
#include <cstdint>
#include <cstring>

#include "battle/BattleSetup.h"
#include "battle/BattleSetupBuilder.h"
#include "scene/GameContext.h"
#include "scene/PlayerSetup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kControl = 4;
  if (size < kControl) return 0;
  GameContext& context = GameContext::Instance();
  context.cpuRounds = data[0] % 9;
  context.localSide = static_cast<int8_t>(data[1]) % 3;
  context.winLimit = data[2] % 32;
  const int32_t flags = data[3] & 7;
  data += kControl;
  size -= kControl;

  PlayerSetup record;
  BattleRecord result;
  result.Reset();
  const size_t recordBytes = size < sizeof(PlayerSetup) ? size : sizeof(PlayerSetup);
  std::memcpy(&record, data, recordBytes);
  if (size > sizeof(PlayerSetup)) {
    const size_t rest = size - sizeof(PlayerSetup);
    std::memcpy(&result, data + sizeof(PlayerSetup), rest < sizeof(result) ? rest : sizeof(result));
  }

  BattleSetupBuilder builder;
  record.ApplyToBattle(builder, 0, flags);
  record.ApplyOpponent(builder, 1, flags);
  record.ApplyStage(builder, flags);
  (void)record.HasCardId();
  (void)record.route.CountRemaining();

  PlayerSetup local = record;
  local.UpdateAfterBattle(result);
  PlayerSetup side = record;
  side.UpdateSideAfterBattle(0, result);
  side.UpdateSideAfterBattle(1, result);
  PlayerSetup copy;
  PlayerSetup::Copy(copy, record);
  copy.route.Advance(result.players[0], 0);
  return 0;
}
