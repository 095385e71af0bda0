#pragma once
// The records of an "#EMO" model file (little-endian). The header's two offsets count from the
// file start; every other offset counts from the first byte of the record that holds it: the mesh
// list's mesh offsets from the list, a mesh's variant offsets from the mesh, a variant's part
// offsets from the variant, and a part's vertex data, sampler-set table, sub-part table and the
// offsets inside those tables from the part. The skeleton block is SkeletonFormat.h.
#include <cstddef>
#include <cstdint>

constexpr uint32_t kEmoMagic = 0x4F4D4523;  // "#EMO"
constexpr uint16_t kModelByteOrderMark = 0xFFFE;

#pragma pack(push, 1)

struct EmoHeader {
  uint32_t magic;
  uint16_t byteOrder;  // 0xFFFE
  uint8_t unused[6];
  uint32_t meshListOffset;  // 0 = no meshes
  uint32_t skeletonOffset;  // 0 = no skeleton
};
static_assert(sizeof(EmoHeader) == 20);
static_assert(offsetof(EmoHeader, meshListOffset) == 12);

struct ModelMeshListHeader {
  int16_t meshCount;
  int16_t materialCount;  // 0 or negative: 256
  uint32_t unused;
  // meshCount u32 offsets of mesh records follow
};
static_assert(sizeof(ModelMeshListHeader) == 8);

struct ModelMeshHeader {
  int16_t variantCount;
  uint16_t unused;
  // variantCount u32 offsets of variant records follow
};
static_assert(sizeof(ModelMeshHeader) == 4);

struct ModelVariantHeader {
  uint32_t unused;
  int16_t node;         // places the variant when the pose is not skinned; -1 = the root
  uint16_t partCount;
  // partCount u32 offsets of part records follow
};
static_assert(sizeof(ModelVariantHeader) == 8);

constexpr uint16_t kPrimitiveTriangleList = 0;
constexpr uint16_t kPrimitiveTriangleStrip = 1;

struct ModelMeshPartRecord {
  uint16_t vertexFlags;      // selects the vertex declaration with equal flags
  uint16_t unused0;
  uint16_t samplerSetCount;
  uint8_t unused1[6];
  uint32_t samplerSetTable;  // samplerSetCount u32 offsets
  uint16_t vertexCount;
  uint16_t vertexStride;
  uint32_t vertexData;
  uint16_t primitiveMode;    // 0 triangle list, 1 triangle strip
  uint16_t subPartCount;
  uint32_t subPartTable;     // subPartCount u32 offsets
  float sphere[4];           // culling sphere: centre x, y, z and radius
  uint8_t unused2[12];
  float sphereRadiusSquared;
  uint8_t unused3[12];
  float depthMargin;
};
static_assert(sizeof(ModelMeshPartRecord) == 80);
static_assert(offsetof(ModelMeshPartRecord, samplerSetTable) == 12);
static_assert(offsetof(ModelMeshPartRecord, vertexCount) == 16);
static_assert(offsetof(ModelMeshPartRecord, vertexData) == 20);
static_assert(offsetof(ModelMeshPartRecord, primitiveMode) == 24);
static_assert(offsetof(ModelMeshPartRecord, subPartTable) == 28);
static_assert(offsetof(ModelMeshPartRecord, sphere) == 32);
static_assert(offsetof(ModelMeshPartRecord, sphereRadiusSquared) == 60);
static_assert(offsetof(ModelMeshPartRecord, depthMargin) == 76);

constexpr size_t kMaterialNameLength = 32;

struct ModelSubPartRecord {
  float referencePoint[4];  // used by the material's sort-key choice
  uint16_t samplerSet;
  uint16_t indexCount;
  uint16_t paletteSize;
  char materialName[kMaterialNameLength];
  // indexCount u16 indices, then paletteSize u16 node indices
};
static_assert(sizeof(ModelSubPartRecord) == 54);
static_assert(offsetof(ModelSubPartRecord, materialName) == 22);

struct ModelSamplerSetHeader {
  uint16_t count;
  uint16_t unused;
  // count ModelSamplerEntry records follow
};
static_assert(sizeof(ModelSamplerSetHeader) == 4);

// Address modes and filters of a sampler entry.
constexpr uint8_t kSamplerAddressWrap = 0;
constexpr uint8_t kSamplerAddressMirror = 1;
constexpr uint8_t kSamplerAddressClamp = 2;

struct ModelSamplerEntry {
  uint8_t unused;
  uint8_t texture;     // index into the bound texture list
  uint8_t addressing;  // high nibble U, low nibble V
  uint8_t filters;     // low nibble minification, high nibble magnification
  float scaleU;
  float scaleV;
};
static_assert(sizeof(ModelSamplerEntry) == 12);

#pragma pack(pop)
