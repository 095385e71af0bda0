#pragma once
// Where and for whom a visual effect starts; callers build it on the stack.
#include <cstdint>

#include "core/Vec4.h"

struct VfxSpawnParams {
  Vec4 position;
  Vec4 direction;
  int32_t player;    // owner player index
  int32_t facing;
  int32_t opponent;
  int32_t node;      // body point of the owner or node of the bound instance; -1 none
  void* boundObject;
  int32_t extra;

  // Position (0, 0, 0, 1), direction (0, 1, 0, 0), every other field zero.
  void Init();
};
