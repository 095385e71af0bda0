/*
 * Checks a "#EME" block before the engine reads it in place, and reads the kind-dependent parts of
 * particle records: flip-book frames, texture layers and blend kind. CheckParticleData copies the
 * header and walks the record tree from its first record. Siblings are followed in a loop and
 * children by recursion. Every record visited takes one unit of a budget sized to the block, so a
 * cycle of offsets runs the budget out instead of looping forever. The accessors are used both by
 * this check and by the particle kinds at run time.
 */
#include "battle/vfx/particle/ParticleFormat.h"

#include <cstring>

namespace {

// CheckRecord rejects a record found at a depth above this; the top-level siblings are at depth 0.
constexpr int32_t kMaxDepth = 32;

uint16_t KindOf(const ParticleRecord* record) { return record->kind; }

bool ValidKind(uint16_t kind) {
  // Three closed ranges: 0x100-0x103, 0x200-0x204 and 0x300-0x305. A code such as 0x104 or 0x306
  // is rejected.
  return (kind >= kParticleGroupPoint && kind <= kParticleGroupRing) ||
         (kind >= kParticleBillboard && kind <= kParticleTimer) ||
         (kind >= kModifierAccelerate && kind <= kModifierJitter);
}

// Bytes of a record of a kind before its flip-book frames.
uint32_t FixedSize(uint16_t kind) {
  // All groups share one record size and modifiers use only the 64-byte common part; particle
  // kinds fall through to the second switch.
  switch (kind & kParticleClassMask) {
    case kParticleClassGroup:
      return sizeof(ParticleGroupRecord);
    case kParticleClassModifier:
      return sizeof(ParticleRecord);
    default:
      break;
  }
  switch (kind) {
    case kParticleBillboard:
    case kParticleRotatingBillboard:
      return sizeof(ParticleBillboardRecord);
    case kParticleStreak:
      return sizeof(ParticleStreakRecord);
    case kParticleOrientedQuad:
      return sizeof(ParticleQuadRecord);
    default:
      // CheckRecord runs ValidKind first, so among valid codes only the timer 0x204 reaches this
      // default.
      return sizeof(ParticleTimerRecord);
  }
}

struct Walk {
  const uint8_t* bytes;
  uint32_t size;
  // CheckParticleData starts it at size / 64, and every visited record, including revisits, takes
  // one.
  uint32_t budget;  // records still allowed: a cycle runs it out
};

bool Fits(const Walk& w, uint32_t offset, uint32_t bytes) {
  // Tests offset first and then subtracts, so offset + bytes can never wrap around 32 bits; offset
  // 0xFFFFFFF0 fails on the first test.
  return offset <= w.size && bytes <= w.size - offset;
}

bool CheckRecord(Walk& w, uint32_t offset, int32_t depth) {
  // Only nesting raises depth; any number of siblings stays at the same depth.
  while (offset != 0) {
    if (depth > kMaxDepth || w.budget == 0) return false;
    --w.budget;
    // An offset that is not a multiple of 4 fails.
    if ((offset & 3) != 0 || !Fits(w, offset, sizeof(ParticleRecord))) return false;
    const auto* record = reinterpret_cast<const ParticleRecord*>(w.bytes + offset);
    const uint16_t kind = KindOf(record);
    if (!ValidKind(kind) || !Fits(w, offset, FixedSize(kind))) return false;
    // The parent offset is only checked to leave room for a common part inside the block.
    if (record->parent != 0 && !Fits(w, record->parent, sizeof(ParticleRecord))) return false;
    uint32_t frames = 0;
    const ParticleFlipFrame* frameTable = ParticleFrames(record, &frames);
    if (frameTable != nullptr) {
      const uint32_t at = offset + FixedSize(kind);
      // Divides the room left after the fixed part instead of multiplying the count by 20, so a
      // huge frameCount cannot overflow. For example, 100 bytes left allow at most 5 frames.
      if (frames > (w.size - at) / sizeof(ParticleFlipFrame)) return false;
      // A record that has the flip-book flag must have at least one frame to show.
      if ((record->flags & kRecordFlipBook) && frames == 0) return false;
    }
    uint32_t layers = 0;
    // Each particle record embeds room for two layers, so a larger count would read past them.
    if (ParticleLayers(record, &layers) != nullptr && layers > 2) return false;
    // Children share the same budget, so a cycle through any child also ends the walk.
    if (!CheckRecord(w, record->firstChild, depth + 1)) return false;
    offset = record->nextSibling;
  }
  return true;
}

}  // namespace

// The count is zeroed first, so groups, modifiers and the timer report 0. The frames start right
// after the kind's fixed struct, where CheckRecord measured them; the pointer is non-null even
// when frameCount is 0.
const ParticleFlipFrame* ParticleFrames(const ParticleRecord* record, uint32_t* count) {
  *count = 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(record);
  switch (record->kind) {
    case kParticleBillboard:
    case kParticleRotatingBillboard:
      *count = reinterpret_cast<const ParticleBillboardRecord*>(record)->frameCount;
      return reinterpret_cast<const ParticleFlipFrame*>(bytes + sizeof(ParticleBillboardRecord));
    case kParticleStreak:
      *count = reinterpret_cast<const ParticleStreakRecord*>(record)->frameCount;
      return reinterpret_cast<const ParticleFlipFrame*>(bytes + sizeof(ParticleStreakRecord));
    case kParticleOrientedQuad:
      *count = reinterpret_cast<const ParticleQuadRecord*>(record)->frameCount;
      return reinterpret_cast<const ParticleFlipFrame*>(bytes + sizeof(ParticleQuadRecord));
    default:
      return nullptr;
  }
}

// The layers are embedded in the record, so the returned pointer does not depend on layerCount,
// which only reports how many are meaningful.
const ParticleTextureLayer* ParticleLayers(const ParticleRecord* record, uint32_t* count) {
  *count = 0;
  switch (record->kind) {
    case kParticleBillboard:
    case kParticleRotatingBillboard: {
      const auto* r = reinterpret_cast<const ParticleBillboardRecord*>(record);
      *count = r->layerCount;
      return r->layers;
    }
    case kParticleStreak: {
      const auto* r = reinterpret_cast<const ParticleStreakRecord*>(record);
      *count = r->layerCount;
      return r->layers;
    }
    case kParticleOrientedQuad: {
      const auto* r = reinterpret_cast<const ParticleQuadRecord*>(record);
      *count = r->layerCount;
      return r->layers;
    }
    default:
      return nullptr;
  }
}

// Returns 0 for groups, modifiers and timers.
uint32_t ParticleBlendKind(const ParticleRecord* record) {
  switch (record->kind) {
    case kParticleBillboard:
    case kParticleRotatingBillboard:
      return reinterpret_cast<const ParticleBillboardRecord*>(record)->blend;
    case kParticleStreak:
      return reinterpret_cast<const ParticleStreakRecord*>(record)->blend;
    case kParticleOrientedQuad:
      return reinterpret_cast<const ParticleQuadRecord*>(record)->blend;
    default:
      return 0;
  }
}

Result CheckParticleData(const void* block, uint32_t size) {
  // A block shorter than the 96-byte header is rejected before the header is copied.
  if (block == nullptr || size < sizeof(ParticleEffectHeader)) return kErrBadData;
  // Compares the in-memory bytes of the constant, so the match follows the machine's byte order.
  if (std::memcmp(block, &kEmeMagic, 4) != 0) return kErrBadData;
  ParticleEffectHeader header;
  // Copying the header lets its fields be read whatever the alignment of the block.
  std::memcpy(&header, block, sizeof header);
  // For example, a 640-byte block allows 10 record visits in all.
  Walk walk{static_cast<const uint8_t*>(block), size, size / static_cast<uint32_t>(sizeof(ParticleRecord))};
  return CheckRecord(walk, header.firstRecord, 0) ? kOk : kErrBadData;
}
