#pragma once
// Writes "#BTR" trail blocks: the header, the 192-byte items and their texture layers.
#include <cstdint>
#include <vector>

#include "tools/datagen/ByteWriter.h"

namespace datagen {

struct BtrLayerSpec {
  uint8_t texture = 0;
  uint8_t address = 0x22;  // u and v clamp
  uint8_t filter = 0x22;   // linear, linear
  uint16_t uvMode = 0;     // 0 rectangle, 1 scroll, 2 key table
  float data[4] = {0, 0, 1, 1};
};

struct BtrItemSpec {
  uint32_t flags = 0x10 | 0x1 | 0x80;  // additive blending, Z test
  int16_t node1 = 15;
  int16_t node2 = 13;
  int32_t format = 0x41;
  float normalBend = 0;
  float colorA[4] = {1, 1, 1, 1};
  float colorB[4] = {1, 1, 1, 1};
  float width = 0.05f;
  float drift = 0;
  float wave = 0;
  float colorAEnd[4] = {1, 1, 1, 0};
  float colorBEnd[4] = {1, 1, 1, 0};
  float widthEnd = 0.01f;
  float driftEnd = 0;
  float waveEnd = 0;
  float offset[4] = {0, 0, 0, 0};
  float rotation[3] = {0, 0, 0};
  float delay = 0;
  float interval = 0;
  float duration = 10;
  float life = 10;
  int16_t subdivisions = 4;
  float tangentScale = 1;
  float cameraPull = 0;
  float waveFrequency = 0;
  std::vector<BtrLayerSpec> layers;
};

Bytes WriteBtr(const std::vector<BtrItemSpec>& items);

}  // namespace datagen
