#pragma once
// Per-node records of a posed model. A channel record holds what motions wrote for a node (the
// layout of one node's rows in a motion output with three component rows); a state record holds
// what evaluation made of it in the world frame.
#include <cstdint>

#include "core/Quat.h"
#include "core/Vec4.h"

// Channel flag bits. Bits 0-2: translation, rotation, scale relative to the parent; bits 16-18:
// the same, not inherited from the parent. Bit c and bit 16 + c also mark motion output rows.
constexpr uint32_t kChannelTranslation = 0x1;
constexpr uint32_t kChannelRotation = 0x2;
constexpr uint32_t kChannelScale = 0x4;
constexpr uint32_t kChannelAbsoluteTranslation = 0x10000;
constexpr uint32_t kChannelAbsoluteRotation = 0x20000;
constexpr uint32_t kChannelAbsoluteScale = 0x40000;
constexpr uint32_t kChannelIkGoal = 1u << 28;
constexpr uint32_t kChannelIkPole = 1u << 29;
constexpr uint32_t kChannelIkSolved = 1u << 30;
constexpr uint32_t kChannelEvaluated = 1u << 31;
constexpr uint32_t kChannelIkBits = kChannelIkGoal | kChannelIkPole | kChannelIkSolved;

struct NodeChannel {
  uint32_t flags;
  uint32_t hasMotion;
  uint32_t unused[2];
  Vec4 translation;
  Vec4 rotation;  // Euler angles in degrees, applied about X, then Y, then Z
  Vec4 scale;
};
static_assert(sizeof(NodeChannel) == 64);

struct NodeState {
  Vec4 translation;
  Quat rotation;
  Vec4 scale;
};
static_assert(sizeof(NodeState) == 48);
