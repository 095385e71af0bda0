#pragma once
// What a lookup of an effect id finds in an effect file: the node's name (extension removed),
// the id, and the data blocks of the node.
#include <cstdint>

#include "battle/vfx/VfxEffectId.h"

struct VfxEffectEntry {
  char name[32];
  VfxEffectId id;
  uint32_t texturePackSize;
  const uint8_t* texturePack;
  const uint8_t* mainData;  // "#EMO", "#EME" or "#BTR"
  uint32_t mainSize;
  const uint8_t* materialSet;
  uint32_t materialSize;
  const uint8_t* firstMotion;
  uint32_t firstMotionSize;
  const uint8_t* secondMotion;
  uint32_t secondMotionSize;

  void Clear() { *this = VfxEffectEntry{}; }
};
