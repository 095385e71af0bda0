#pragma once
// The 2D transform of the sprite system: a position with a sort depth, a screen offset added
// last (the anchors), scales for child positions and for quad sizes, a rotation in degrees and a
// colour (multiplied floats and an added packed colour). Layout trees are evaluated through a
// stack of these: each level combines its child transform into a copy of its parent's.
#include <cstdint>

#include "core/Angles.h"

// Flags of a transform.
constexpr uint32_t kTransformFixed = 0x1;           // Translate leaves the position unchanged
constexpr uint32_t kTransformKeepColor = 0x2;       // Combine only ORs the flags
constexpr uint32_t kTransformKeepScale = 0x4;       // Combine keeps scales and rotation
constexpr uint32_t kTransformOffsetOnly = 0x8;      // Apply adds only the offset
constexpr uint32_t kTransformNoColor = 0x10;        // sprites do not take its colour
constexpr uint32_t kTransformNoScale = 0x20;        // sprites do not take its size and rotation
constexpr uint32_t kTransformAbsolute = 0x40;       // Translate sets, Apply replaces the point
constexpr uint32_t kTransformReplaceColor = 0x80;   // Combine replaces the colour
constexpr uint32_t kTransformReplaceScale = 0x100;  // Combine replaces scales and rotation


struct SpriteTransform {
  uint32_t flags = 0;
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float offsetX = 0.0f, offsetY = 0.0f;
  float positionScaleX = 1.0f, positionScaleY = 1.0f;
  float rotation = 0.0f;  // degrees
  float sizeScaleX = 1.0f, sizeScaleY = 1.0f;
  uint32_t addColor = 0;
  float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;

  // Back to the default values.
  void Reset() { *this = SpriteTransform{}; }
  // Copies every field of another transform.
  void Assign(const SpriteTransform& other) { *this = other; }
  // Moves the position by a point given in this transform's frame.
  void Translate(float px, float py, float pz);
  // Transforms a point into screen space.
  void Apply(float* px, float* py, float* pz) const;
  // Combines a child transform into this one (the top of the stack).
  void Combine(const SpriteTransform& child);
};

// Adds two packed colours byte by byte, each byte saturating at 255.
uint32_t AddColorSaturated(uint32_t a, uint32_t b);
// Rotates (x, y) by an angle in degrees; nothing for 0.
void RotateDegrees(float degrees, float* x, float* y);
