#pragma once
// What a cabinet tells its peer about its own side of the character select, once a frame on LAN
// channel 2: countdown, cursor character, colour, readiness, the side's three counters of the
// battle setup, the stage and music it chose and whether it asked for the stage, and the side's
// player record (only the profile part is kept current). Little-endian, no padding.
#include <cstddef>
#include <cstdint>

#include "scene/PlayerSetup.h"

#pragma pack(push, 4)
struct CharaSelectBlock {
  int32_t countdown;       // remaining countdown frames
  int32_t character;       // -1 none
  int32_t colour;
  int32_t unused12;        // always 0
  int32_t ready;
  int32_t score;           // the side's carried score
  int32_t winCount;        // the side's win streak
  int32_t thirdCounter;    // the side's continues
  int32_t stage;
  int32_t music;
  int32_t stageRequested;  // 0 or 1
  PlayerSetup player;

  // Zero head and a freshly constructed record.
  void Init();
};
#pragma pack(pop)

static_assert(sizeof(CharaSelectBlock) == 1352);
static_assert(offsetof(CharaSelectBlock, ready) == 16);
static_assert(offsetof(CharaSelectBlock, score) == 20);
static_assert(offsetof(CharaSelectBlock, stageRequested) == 40);
static_assert(offsetof(CharaSelectBlock, player) == 44);

constexpr int32_t kCharaSelectBlockSize = static_cast<int32_t>(sizeof(CharaSelectBlock));

// Takes a received message into a block: 1 when it is exactly one block long (the record's texts
// are cut at their last unit so they always end), 0 and the block untouched otherwise.
int32_t ReadCharaSelectBlock(const uint8_t* data, int32_t size, CharaSelectBlock* out);
