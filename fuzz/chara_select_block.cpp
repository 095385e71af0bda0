// Arbitrary bytes as a character-select block from the peer cabinet: a whole block is read, its
// texts are walked to their end and its countdown lowers a running countdown.
#include <cstddef>
#include <cstdint>

#include "menu/CharaSelectBlock.h"
#include "menu/CountdownTimer.h"

namespace {

int32_t TextLength(const char16_t* text) {
  int32_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  CharaSelectBlock block;
  block.Init();
  if (ReadCharaSelectBlock(data, static_cast<int32_t>(size), &block) == 0) return 0;
  volatile int32_t sum = TextLength(block.player.playerName) + TextLength(block.player.guildName) +
                         TextLength(block.player.title);
  CountdownTimer countdown;
  countdown.Lower(block.countdown);
  sum = sum + countdown.GetRemaining();
  return 0;
}
