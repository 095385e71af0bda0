#pragma once
// The shared data of one "#EMO" model file: its checked skeleton view, the world bind matrices
// (each node's local bind times its parent's world bind), and the meshes with their variants and
// parts and the device buffers made from them. One ModelData exists per distinct file buffer
// (ModelDataCache.h); every instance of the model references it. The file must stay in memory
// while the model data lives.
//
// Building checks the whole file first: every offset, count and size must lie inside the buffer,
// every index must name an existing vertex and every palette entry an existing node; a file that
// fails any check builds nothing.
#include <cstddef>
#include <cstdint>

#include "core/Mat44.h"
#include "graphics/model/ModelFormat.h"
#include "graphics/model/ModelMeshPart.h"
#include "graphics/model/Skeleton.h"

struct ModelMeshVariant {
  int32_t node = -1;  // places the variant when the pose is not skinned
  int32_t partCount = 0;
  ModelMeshPart* parts = nullptr;
};

struct ModelMesh {
  int32_t variantCount = 0;
  ModelMeshVariant* variants = nullptr;
  int32_t subPartTotal = 0;  // sub-parts over every variant and part: the material indices needed
};

// Totals of a checked file, from which the block sizes follow.
struct ModelCounts {
  int32_t nodes = 0;
  int32_t meshes = 0;
  int32_t variants = 0;
  int32_t parts = 0;
  int32_t subParts = 0;
  int32_t samplerSets = 0;
};

class ModelDataCache;

class ModelData {
 public:
  // 1 when the buffer begins with "#EMO" and the byte-order word 0xFFFE.
  static int32_t HasHeader(const void* data, uint32_t size);
  // Checks every record of the file; false on the first that does not fit. Fills the totals.
  static bool Check(const uint8_t* data, uint32_t size, ModelCounts* counts);
  static size_t GetBlockSize(const ModelCounts& counts);
  // A new model data with reference count 1, its buffers created; null for a file that fails
  // the check or when memory runs out.
  static ModelData* Build(const void* data, uint32_t size);

  // Releases every part's buffers and frees their pool slots.
  void ReleaseMeshes();
  // Releases the buffers and frees the block.
  void Destroy();
  // Bytes of one ModelInstance of this model.
  size_t GetInstanceSize() const;

  const uint8_t* data = nullptr;
  uint32_t dataSize = 0;
  Skeleton skeleton;
  const ModelMeshListHeader* meshList = nullptr;
  Mat44* worldBinds = nullptr;
  ModelMesh* meshes = nullptr;
  int32_t nodeCount = 0;
  int32_t meshCount = 0;
  int32_t materialCount = 0;
  int32_t subPartTotal = 0;
  ModelData* previous = nullptr;
  ModelData* next = nullptr;
  int32_t referenceCount = 0;

 private:
  size_t Lay(const ModelCounts& counts, uint8_t* block);
  void BuildMeshes();
  void ComputeWorldBinds();
};

// The u32 offsets of a table inside the file, read unaligned.
uint32_t ModelTableOffset(const void* table, int32_t i);
