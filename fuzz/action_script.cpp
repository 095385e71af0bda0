// Reads arbitrary bytes as an action-script block: when the block passes its check, every entry
// is played for a few updates of varying speed with instant tracks, so any offset the check let
// through is read by the player.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "battle/chara/ActionScriptFormat.h"
#include "battle/chara/ActionScriptPlayer.h"
#include "battle/chara/BattleObject.h"

namespace {

class FuzzOwner : public BattleObject {
 public:
  int32_t TestScriptCondition(const void* record) override {
    uint8_t first;
    std::memcpy(&first, record, 1);
    return (first + calls++) & 1;
  }
  int32_t calls = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> block(data, data + size);
  if (ValidateScriptBlock(block.data(), static_cast<int32_t>(block.size())) != 0) return 0;
  FuzzOwner owner;
  ActionScriptPlayer player;
  player.Bind(block.data(), &owner);
  owner.SetScriptPlayer(&player);
  const int32_t count = GetScriptEntryCount(block.data());
  for (int32_t n = 0; n < count && n < 64; ++n) {
    owner.PlayMotion(n);
    for (int32_t i = 0; i < 12; ++i) {
      player.Update(kFixedOne + (i & 3) * 0x4000);
      player.RunInstantTracks();
    }
    player.CountUpdatesToBoundary3(kFixedOne, -1);
  }
  return 0;
}
