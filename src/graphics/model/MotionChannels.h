#pragma once
// What a camera or a light reads of an evaluated motion: the kind of the motion's current
// animation, that animation's light-type byte and the output rows of its single node. Row 0 holds
// the channel flags word (bit c, or bit 16 + c when absolute, for each driven component c) and
// the has-motion word as raw 32-bit words; component c sits in row c + 1. The motion fills one of
// these after its update; readers never look past rowCount component rows.
#include <cstdint>
#include <cstring>

#include "core/Vec4.h"
#include "graphics/model/MotionFormat.h"

struct MotionChannels {
  int32_t kind;       // kind of the current animation; -1 without one
  uint8_t lightType;  // light animations: the type the light takes
  const Vec4* rows;   // row 0 words, then rowCount component rows
  uint32_t rowCount;

  uint32_t ChannelMask() const {
    uint32_t mask = 0;
    if (rows != nullptr) std::memcpy(&mask, &rows[0].x, sizeof mask);
    return mask;
  }
  // Component c is present when its relative or absolute bit is set and its row exists.
  bool HasComponent(uint32_t component) const {
    const uint32_t bits = (1u << component) | (0x10000u << component);
    return (ChannelMask() & bits) != 0 && component < rowCount;
  }
  const Vec4& Component(uint32_t component) const { return rows[component + 1]; }
};
