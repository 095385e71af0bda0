#pragma once
// Writes "#EME" particle effect blocks: a header and a tree of group, particle and modifier
// records, laid out depth first with their child, sibling and parent offsets.
#include <cstdint>
#include <vector>

#include "tools/datagen/ByteWriter.h"

namespace datagen {

struct EmeLayerSpec {
  int8_t texture = 0;
  uint8_t minFilter = 2;  // 1 point, 2 linear
  uint8_t magFilter = 2;
  uint8_t addressU = 1;  // 1 clamp, 2 wrap, 4 mirror
  uint8_t addressV = 1;
  float uv[4] = {0, 0, 1, 1};
  float scroll[2] = {0, 0};
};

struct EmeFrameSpec {
  float duration = 1;
  float uv[4] = {0, 0, 1, 1};
};

// Group kinds 0x100-0x103.
struct EmeGroupSpec {
  float inheritance = 0;
  float life = -1;
  float delay = 0;
  float distanceMin = 0;
  float distanceRange = 0;
  float speedMin = 0;
  float speedRange = 0;
  float limit = 16;
  float emissionsPerFrame = 1;
  float shapeA = 0;  // cone angle (deg), rectangle width, ring tilt (deg)
  float shapeARate = 0;
  float shapeB = 0;  // rectangle height, ring radius
  float shapeBRate = 0;
};

// Particle kinds 0x200-0x204; each kind writes the fields it has.
struct EmeParticleSpec {
  float cameraOffset = 0;
  float inheritance = 0;
  float life = 20;
  float delay = 0;
  float sizeMin = 0.1f;
  float sizeRange = 0;
  float widthBirth = 1, widthDeath = 1;    // half-width factors; streaks: tail half-width
  float heightBirth = 1, heightDeath = 1;  // half-height factors; streaks: head half-width
  float lengthBirth = 0.2f, lengthDeath = 0.2f;
  float angleMin = 0, angleRange = 0;
  float spinRate = 0;
  float spinAxis[3] = {0, 1, 0};
  uint32_t colorBirth = 0xFFFFFFFFu, colorDeath = 0x00FFFFFFu;  // streaks: the tail
  uint32_t headColorBirth = 0xFFFFFFFFu, headColorDeath = 0x00FFFFFFu;
  uint32_t blend = 162;
  float normalBend = 0;
  std::vector<EmeLayerSpec> layers;
  std::vector<EmeFrameSpec> frames;
};

struct EmeRecordSpec {
  uint16_t kind = 0x100;
  uint32_t flags = 0;
  float offset[4] = {0, 0, 0, 0};    // modifiers: their vector
  float rotation[4] = {0, 0, 0, 1};  // modifiers: strength, exponent (vortex: the axis)
  EmeGroupSpec group;
  EmeParticleSpec particle;
  std::vector<EmeRecordSpec> children;
};

struct EmeSpec {
  uint32_t type = 0x10000;
  uint32_t flags = 0;  // 0x1 lit, 0x1000 motion lag
  std::vector<EmeRecordSpec> records;  // top level
};

Bytes WriteEme(const EmeSpec& spec);

}  // namespace datagen
