#pragma once
// One pose of a model instance: its placement in the world, a second root matrix that direct
// node edits are multiplied by, the world and skin matrices of every node, the variant each mesh
// draws, and one material override block per material. The sections follow the header inside
// the same block at 16-aligned offsets that the header records.
#include <cstddef>
#include <cstdint>

#include "core/Mat44.h"
#include "core/Vec4.h"

// The parameter rows a material motion writes for one material: row r (1-8) counts while flag
// bit r - 1 is set.
struct MaterialOverrideBlock {
  uint32_t flags;
  uint32_t hasMotion;
  uint32_t unused[2];
  Vec4 rows[8];
};
static_assert(sizeof(MaterialOverrideBlock) == 144);

// Sections CopyPoseBuffer copies.
constexpr uint32_t kPoseCopyRoot = 0x01;
constexpr uint32_t kPoseCopySecondRoot = 0x02;
constexpr uint32_t kPoseCopyWorld = 0x04;
constexpr uint32_t kPoseCopySkin = 0x08;  // with the skin-valid flag
constexpr uint32_t kPoseCopyMeshWords = 0x10;
constexpr uint32_t kPoseCopyMaterials = 0x20;

struct alignas(16) PoseBuffer {
  uint32_t rootOffset;
  uint32_t secondRootOffset;
  uint32_t worldOffset;
  uint32_t skinOffset;
  uint32_t meshWordOffset;
  uint32_t materialOffset;
  int32_t nodeCount;
  int32_t meshCount;
  int32_t materialCount;
  int32_t skinValid;
  int32_t owned;  // allocated on its own, freed with the instance

  // Bytes of a buffer with its sections.
  static size_t Size(int32_t nodeCount, int32_t materialCount, int32_t meshCount);

  Mat44& Root() { return *Section<Mat44>(rootOffset); }
  Mat44& SecondRoot() { return *Section<Mat44>(secondRootOffset); }
  Mat44* World() { return Section<Mat44>(worldOffset); }
  Mat44* Skin() { return Section<Mat44>(skinOffset); }
  int32_t* MeshWords() { return Section<int32_t>(meshWordOffset); }
  MaterialOverrideBlock* Materials() { return Section<MaterialOverrideBlock>(materialOffset); }
  const Mat44& Root() const { return *ConstSection<Mat44>(rootOffset); }
  const Mat44& SecondRoot() const { return *ConstSection<Mat44>(secondRootOffset); }
  const Mat44* World() const { return ConstSection<Mat44>(worldOffset); }
  const Mat44* Skin() const { return ConstSection<Mat44>(skinOffset); }
  const int32_t* MeshWords() const { return ConstSection<int32_t>(meshWordOffset); }
  const MaterialOverrideBlock* Materials() const {
    return ConstSection<MaterialOverrideBlock>(materialOffset);
  }

 private:
  template <typename T>
  T* Section(uint32_t offset) {
    return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(this) + offset);
  }
  template <typename T>
  const T* ConstSection(uint32_t offset) const {
    return reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(this) + offset);
  }
};

// Lays out the sections behind the header, zeroes the per-mesh words and the material blocks and
// clears the skin-valid flag. The matrices are left for the caller.
void InitPoseBuffer(int32_t nodeCount, int32_t materialCount, PoseBuffer* buffer,
                    int32_t meshCount, int32_t owned);
// Copies the sections selected by flags; arrays copy the smaller of the two counts.
void CopyPoseBuffer(const PoseBuffer& from, PoseBuffer& to, uint32_t flags);
