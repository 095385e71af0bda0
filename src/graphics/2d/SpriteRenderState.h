#pragma once
// What a sprite draws with, compared between consecutive sprites so that equal ones join one
// strip draw; and the 28-byte vertex of 2D drawing (vertex declaration 5).
#include <cstdint>

#include "graphics/render/PackedBlendState.h"

struct Texture;

struct SpriteRenderState {
  const Texture* texture = nullptr;  // null: untextured
  PackedBlendState blend = kBlendAdditive;
  int16_t technique = 0;
  uint8_t addressU = 1;  // wrap
  uint8_t addressV = 1;
  uint8_t minFilter = 2;  // linear
  uint8_t magFilter = 2;
  uint8_t mipFilter = 0;  // none
  uint8_t spare = 1;

  // The technique and the two address modes as one word, the three filters and the spare byte
  // as another: each is compared and applied as a unit.
  uint32_t TechniqueWord() const {
    return static_cast<uint16_t>(technique) | uint32_t{addressU} << 16 | uint32_t{addressV} << 24;
  }
  uint32_t FilterWord() const {
    return minFilter | uint32_t{magFilter} << 8 | uint32_t{mipFilter} << 16 | uint32_t{spare} << 24;
  }
  bool SameAs(const SpriteRenderState& other) const {
    return texture == other.texture && blend == other.blend &&
           TechniqueWord() == other.TechniqueWord() && FilterWord() == other.FilterWord();
  }
};

// A state that matches no sprite's: drawing a subtree starts from it.
inline SpriteRenderState NoSpriteState() {
  SpriteRenderState state;
  state.blend = 0xFFFFFFFFu;
  state.technique = -1;
  state.addressU = state.addressV = 0xFF;
  state.minFilter = state.magFilter = state.mipFilter = state.spare = 0xFF;
  return state;
}

struct SpriteVertex {
  float x, y, z;
  float u, v;
  uint32_t color;     // ARGB, multiplied
  uint32_t addColor;  // ARGB, added by its alpha
};
static_assert(sizeof(SpriteVertex) == 28);

constexpr int32_t kSpriteVertexDeclaration = 5;
