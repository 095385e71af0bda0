/*
 * Serializes an element tree and its sprites into an "EMS" block. AddSprite and AddElement only
 * collect descriptions; Build numbers the elements, writes a 32-byte header, the two offset
 * tables, the 64-byte element records and the 80-byte sprite records at offsets computed up front,
 * then appends each sprite's track groups and key arrays and patches their positions back into the
 * sprite records. The key helpers pack each track kind's values into a key's 32-byte value field.
 */
#include "tools/datagen/EmsWriter.h"

#include <cstring>

namespace datagen {

namespace {

// Each word is copied as its raw 4 bytes in argument order, so floats keep their bit pattern and
// ints their value; unused bytes stay zero, and at most 8 words fit.
template <typename... Words>
EmsKeyDesc Key(int16_t frame, uint16_t mode, Words... words) {
  EmsKeyDesc key;
  key.frame = frame;
  key.mode = mode;
  size_t at = 0;
  auto put = [&](auto word) {
    std::memcpy(key.value.data() + at, &word, 4);
    at += 4;
  };
  (put(words), ...);
  return key;
}

// Where a track's head and data words go inside its group: {group, head offset, data offset}.
struct TrackPlace {
  int group;
  size_t head;
  size_t data;
  // Bit ORed into the group's first word when the track loops.
  uint32_t loopBit;
};
// Indexed by track kind in the order of EmsSpriteDesc::tracks; kinds 4 to 6 share group 2, e.g.
// kind 6 has its key count at 12, its frame/mode pointer at 40 and its value pointer at 44.
constexpr TrackPlace kPlaces[8] = {
    {0, 8, 24, 2},  {0, 4, 16, 1},  {1, 8, 24, 2},  {1, 4, 16, 1},
    {2, 8, 32, 2},  {2, 4, 24, 1},  {2, 12, 40, 4}, {3, 4, 8, 1},
};
constexpr size_t kGroupSize[4] = {32, 32, 48, 16};

}  // namespace

EmsKeyDesc PositionKey(int16_t frame, uint16_t mode, float x, float y, float z) {
  return Key(frame, mode, x, y, z, 1.0f);
}
EmsKeyDesc ScaleKey(int16_t frame, uint16_t mode, float sizeX, float sizeY, float rotation,
                    float positionX, float positionY) {
  // The stored order differs from the parameter order: positions come first, then sizes and
  // rotation.
  return Key(frame, mode, positionX, positionY, sizeX, sizeY, rotation);
}
EmsKeyDesc ColorKey(int16_t frame, uint16_t mode, float r, float g, float b, float a,
                    uint32_t addColor, int32_t blendKind) {
  return Key(frame, mode, r, g, b, a, addColor, blendKind);
}
EmsKeyDesc TextureKey(int16_t frame, uint16_t mode, int32_t index, float u0, float v0, float u1,
                      float v1, uint32_t addressFlags, uint32_t filterFlags) {
  return Key(frame, mode, index, addressFlags, 1.0f, filterFlags, u0, v0, u1, v1);
}
EmsKeyDesc FilterKey(int16_t frame, uint16_t mode, int32_t id, int32_t p1, int32_t p2, int32_t p3) {
  return Key(frame, mode, id, p1, p2, p3, 1.0f);
}

EmsTrackDesc ConstantTrack(const EmsKeyDesc& key, int16_t length) {
  EmsTrackDesc track;
  track.length = length;
  track.keys.push_back(key);
  track.keys.back().frame = 0;
  return track;
}

int32_t EmsWriter::AddSprite(EmsSpriteDesc sprite) {
  sprites_.push_back(std::move(sprite));
  return static_cast<int32_t>(sprites_.size() - 1);
}

int32_t EmsWriter::AddElement(const std::string& name, uint32_t flags, int32_t sprite,
                              int32_t parent) {
  const auto handle = static_cast<int32_t>(elements_.size());
  elements_.push_back(Element{name, flags, sprite, parent, {}});
  // The parent must be a handle already returned, since it indexes elements_ directly.
  if (parent >= 0) elements_[parent].children.push_back(handle);
  return handle;
}

Bytes EmsWriter::Build() {
  // Roots first, then every other element in the order it was added.
  order_.clear();
  indexOf_.assign(elements_.size(), -1);
  for (size_t h = 0; h < elements_.size(); ++h) {
    if (elements_[h].parent < 0) order_.push_back(static_cast<int32_t>(h));
  }
  const auto roots = static_cast<int32_t>(order_.size());
  // Example: adding root A, B under A, then root C gives order A, C, B, so B's handle 1 maps to
  // index 2.
  for (size_t h = 0; h < elements_.size(); ++h) {
    if (elements_[h].parent >= 0) order_.push_back(static_cast<int32_t>(h));
  }
  for (size_t i = 0; i < order_.size(); ++i) indexOf_[order_[i]] = static_cast<int32_t>(i);

  const size_t elementCount = elements_.size();
  const size_t spriteCount = sprites_.size();
  const size_t elementTable = 32;
  const size_t spriteTable = elementTable + 4 * elementCount;
  const size_t elementRecords = spriteTable + 4 * spriteCount;
  const size_t spriteRecords = elementRecords + 64 * elementCount;
  // With 2 elements and 1 sprite: element table 32, sprite table 40, element records 44, sprite
  // records 172.
  auto elementAt = [&](int32_t index) { return static_cast<uint32_t>(elementRecords + 64 * index); };
  auto spriteAt = [&](int32_t index) { return static_cast<uint32_t>(spriteRecords + 80 * index); };

  ByteWriter out;
  // The literal's terminating NUL fills the fourth magic byte.
  out.Append("EMS", 4);
  out.U32(1);
  out.Zeros(4);
  out.U32(static_cast<uint32_t>(elementCount));
  out.U32(static_cast<uint32_t>(roots));
  out.U32(elementCount > 0 ? static_cast<uint32_t>(elementTable) : 0);
  out.U32(static_cast<uint32_t>(spriteCount));
  out.U32(spriteCount > 0 ? static_cast<uint32_t>(spriteTable) : 0);
  for (size_t i = 0; i < elementCount; ++i) out.U32(elementAt(static_cast<int32_t>(i)));
  for (size_t i = 0; i < spriteCount; ++i) out.U32(spriteAt(static_cast<int32_t>(i)));
  for (size_t i = 0; i < elementCount; ++i) {
    const Element& e = elements_[order_[i]];
    out.U32(e.flags);
    out.U32(e.children.empty() ? 0 : elementAt(indexOf_[e.children.front()]));
    uint32_t sibling = 0;
    if (e.parent >= 0) {
      const std::vector<int32_t>& siblings = elements_[e.parent].children;
      for (size_t s = 0; s + 1 < siblings.size(); ++s) {
        // The sibling is the next child of the same parent in add order; the last child and every
        // root get 0.
        if (siblings[s] == order_[i]) sibling = elementAt(indexOf_[siblings[s + 1]]);
      }
    }
    out.U32(sibling);
    out.Zeros(4);
    out.U32(e.sprite >= 0 ? spriteAt(e.sprite) : 0);
    out.U32(static_cast<uint32_t>(i));
    out.Zeros(8);
    out.FixedString(e.name, 32);
  }
  // Sprite records; their group offsets are patched once the groups are written.
  std::vector<size_t> groupWords(spriteCount);
  for (size_t i = 0; i < spriteCount; ++i) {
    const EmsSpriteDesc& s = sprites_[i];
    out.U32(s.flags);
    // Remembers where the four u32 group offsets go, right after the flags.
    groupWords[i] = out.Size();
    out.Zeros(16);
    out.U32(static_cast<uint32_t>(i));
    out.Zeros(4);
    out.U16(static_cast<uint16_t>(s.length));
    out.Zeros(2);
    for (float v : s.rect) out.F32(v);
    out.FixedString(s.name, 32);
  }
  for (size_t i = 0; i < spriteCount; ++i) {
    const EmsSpriteDesc& s = sprites_[i];
    size_t groupAt[4] = {0, 0, 0, 0};
    for (int k = 0; k < 8; ++k) {
      // Child tracks 4, 5 and 6 still get group 2 when their copy bit (0x10, 0x8, 0x20) is set,
      // even without a track.
      const bool copied = k >= 4 && k <= 6 && (s.copyBits & (k == 4 ? 0x10u : k == 5 ? 0x8u : 0x20u));
      if (!s.tracks[k] && !copied) continue;
      const int g = kPlaces[k].group;
      // Groups are allocated once per sprite, in the order first needed, at absolute positions; 0
      // means not yet written.
      if (groupAt[g] == 0) {
        groupAt[g] = out.Size();
        out.Zeros(kGroupSize[g]);
        out.PatchU32(groupWords[i] + 4 * g, static_cast<uint32_t>(groupAt[g]));
        if (g == 2) out.PatchU32(groupAt[g], s.copyBits);
      }
    }
    for (int k = 0; k < 8; ++k) {
      if (!s.tracks[k]) continue;
      const EmsTrackDesc& track = *s.tracks[k];
      const TrackPlace& place = kPlaces[k];
      const size_t group = groupAt[place.group];
      const size_t flagsAt = group;
      // Reading the word back lets loop bits from both tracks of a group, and group 2's copy bits,
      // accumulate.
      uint32_t flags = ReadU32(out.Data().data() + flagsAt);
      if (track.loop) flags |= place.loopBit;
      out.PatchU32(flagsAt, flags);
      out.PatchU16(group + place.head, static_cast<uint16_t>(track.keys.size()));
      out.PatchU16(group + place.head + 2, static_cast<uint16_t>(track.length));
      // The first data word points at 4-byte frame/mode pairs, the second at 32-byte values: 3
      // keys give 12 bytes, then 96.
      out.PatchU32(group + place.data, static_cast<uint32_t>(out.Size()));
      for (const EmsKeyDesc& key : track.keys) {
        out.U16(static_cast<uint16_t>(key.frame));
        out.U16(key.mode);
      }
      out.PatchU32(group + place.data + 4, static_cast<uint32_t>(out.Size()));
      for (const EmsKeyDesc& key : track.keys) out.Append(key.value.data(), key.value.size());
    }
  }
  return out.Take();
}

}  // namespace datagen
