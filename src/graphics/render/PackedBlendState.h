#pragma once
// A blend setup in one word, as the blend command carries it: source blend in bits 0-4, blend
// operation 5-7, destination blend 8-15, and the same three for alpha in 16-20, 21-23, 24-31.
// The codes are the device's blend factors (1 ZERO, 2 ONE, 5 SRCALPHA, 6 INVSRCALPHA) and
// operations (1 ADD, 3 REVSUBTRACT).
#include <cstdint>

using PackedBlendState = uint32_t;

constexpr PackedBlendState kBlendOff = 0x01220122;          // ONE, ADD, ZERO: blending off
constexpr PackedBlendState kBlendAdditive = 0x02250225;     // SRCALPHA, ADD, ONE
constexpr PackedBlendState kBlendSubtractive = 0x02650265;  // SRCALPHA, REVSUBTRACT, ONE
constexpr PackedBlendState kBlendAlpha = 0x06250625;        // SRCALPHA, ADD, INVSRCALPHA

constexpr uint32_t BlendSource(PackedBlendState s) { return s & 0x1F; }
constexpr uint32_t BlendOperation(PackedBlendState s) { return s >> 5 & 7; }
constexpr uint32_t BlendDestination(PackedBlendState s) { return s >> 8 & 0xFF; }
constexpr uint32_t BlendSourceAlpha(PackedBlendState s) { return s >> 16 & 0x1F; }
constexpr uint32_t BlendOperationAlpha(PackedBlendState s) { return s >> 21 & 7; }
constexpr uint32_t BlendDestinationAlpha(PackedBlendState s) { return s >> 24; }
