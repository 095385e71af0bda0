/*
 * Clears a select block, or fills one from a received message and cuts the player record's three
 * texts at their last unit.
 */
#include "menu/CharaSelectBlock.h"

#include <cstring>

void CharaSelectBlock::Init() {
  countdown = character = colour = unused12 = ready = 0;
  score = winCount = thirdCounter = stage = music = stageRequested = 0;
  player.Reset();
}

int32_t ReadCharaSelectBlock(const uint8_t* data, int32_t size, CharaSelectBlock* out) {
  // size must equal the block's size exactly, so the copy reads only message bytes.
  if (data == nullptr || out == nullptr || size != kCharaSelectBlockSize) return 0;
  std::memcpy(static_cast<void*>(out), data, sizeof(CharaSelectBlock));
  PlayerSetup& player = out->player;
  player.playerName[kPlayerNameUnits - 1] = 0;
  player.guildName[kPlayerNameUnits - 1] = 0;
  player.title[kTitleUnits - 1] = 0;
  return 1;
}
