#pragma once
// Writes ".ems" layout data: a tree of named elements, each with an optional sprite record whose
// keyframe tracks (position, scale, colour, texture, child position, child scale, child colour,
// filter) animate its quad. Elements are added with their parent; the roots are numbered first.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/datagen/ByteWriter.h"

namespace datagen {

struct EmsKeyDesc {
  int16_t frame = 0;
  uint16_t mode = 0;  // 0 step, 1 linear, 2 Catmull-Rom
  std::array<uint8_t, 32> value{};
};

struct EmsTrackDesc {
  bool loop = false;
  int16_t length = 0;
  std::vector<EmsKeyDesc> keys;
};

// Key values of each track kind.
EmsKeyDesc PositionKey(int16_t frame, uint16_t mode, float x, float y, float z = 0.0f);
EmsKeyDesc ScaleKey(int16_t frame, uint16_t mode, float sizeX, float sizeY, float rotation = 0.0f,
                    float positionX = 1.0f, float positionY = 1.0f);
EmsKeyDesc ColorKey(int16_t frame, uint16_t mode, float r, float g, float b, float a,
                    uint32_t addColor = 0, int32_t blendKind = 1);
EmsKeyDesc TextureKey(int16_t frame, uint16_t mode, int32_t index, float u0, float v0, float u1,
                      float v1, uint32_t addressFlags = 3, uint32_t filterFlags = 0);
EmsKeyDesc FilterKey(int16_t frame, uint16_t mode, int32_t id, int32_t p1, int32_t p2, int32_t p3);

// One track of one key (a constant).
EmsTrackDesc ConstantTrack(const EmsKeyDesc& key, int16_t length = 1);

struct EmsSpriteDesc {
  std::string name;
  uint32_t flags = 0;  // 0x100 loop, 0x200 paused
  int16_t length = 1;
  std::array<float, 4> rect{};  // left, top, right, bottom
  std::array<std::optional<EmsTrackDesc>, 8> tracks;
  uint32_t copyBits = 0;  // group-3 bits 3 (scale), 4 (position), 5 (colour)
};

class EmsWriter {
 public:
  // Returns the sprite record's index.
  int32_t AddSprite(EmsSpriteDesc sprite);
  // An element under `parent` (-1: a root) with a sprite record (-1: none); returns a handle
  // for later children (not the element's index in the data).
  int32_t AddElement(const std::string& name, uint32_t flags, int32_t sprite, int32_t parent = -1);
  // The element index each handle received (valid after Build).
  int32_t IndexOf(int32_t handle) const { return order_.empty() ? -1 : indexOf_[handle]; }
  Bytes Build();

 private:
  struct Element {
    std::string name;
    uint32_t flags;
    int32_t sprite;
    int32_t parent;
    std::vector<int32_t> children;
  };
  std::vector<Element> elements_;
  std::vector<EmsSpriteDesc> sprites_;
  std::vector<int32_t> order_;    // element handles by index
  std::vector<int32_t> indexOf_;  // index by handle
};

}  // namespace datagen
