#pragma once
// Writes "#EMO" model files: an optional skeleton block and a mesh list of meshes, variants and
// parts. Offsets inside records count from the record that holds them, as the reader expects.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datagen/ByteWriter.h"
#include "tools/datagen/SkeletonWriter.h"

namespace datagen {

struct SamplerEntrySpec {
  uint8_t texture = 0;
  uint8_t addressU = 0;  // 0 wrap, 1 mirror, 2 clamp
  uint8_t addressV = 0;
  uint8_t minFilter = 2;  // 0 and 1 point, 2 linear
  uint8_t magFilter = 2;
  float scaleU = 1.0f;
  float scaleV = 1.0f;
};

struct SubPartSpec {
  std::array<float, 4> referencePoint = {0, 0, 0, 1};
  uint16_t samplerSet = 0;
  std::vector<uint16_t> indices;
  std::vector<int16_t> palette;
  std::string material;
};

struct PartSpec {
  uint16_t vertexFlags = 0x001;
  uint16_t vertexCount = 0;
  uint16_t stride = 12;
  Bytes vertices;  // vertexCount x stride bytes
  uint16_t primitiveMode = 0;
  std::vector<std::vector<SamplerEntrySpec>> samplerSets;
  std::vector<SubPartSpec> subParts;
  std::array<float, 4> sphere = {0, 0, 0, 1};  // centre and radius
  float depthMargin = 0.0f;
};

struct VariantSpec {
  int16_t node = 0;
  std::vector<PartSpec> parts;
};

struct MeshSpec {
  std::vector<VariantSpec> variants;
};

struct ModelSpec {
  bool hasSkeleton = true;
  SkeletonSpec skeleton;
  bool hasMeshList = true;
  int16_t materialCount = 0;  // 0 or negative: the reader uses 256
  std::vector<MeshSpec> meshes;
};

Bytes WriteEmo(const ModelSpec& spec);

// Vertex bytes of the skinned format 0x201 (position, blend indices, blend weights): one vertex
// per position on its palette slot with full weight (28 bytes each).
Bytes SkinnedVertices(const std::vector<std::array<float, 3>>& positions,
                      const std::vector<uint8_t>& slots);

}  // namespace datagen
