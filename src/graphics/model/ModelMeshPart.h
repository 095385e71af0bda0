#pragma once
// One drawable part of a model mesh variant: the part record in the "#EMO" file, its sub-parts
// (index lists with a material name and a bone palette) and sampler sets, and the device
// resources made from them. The file must stay in memory while the part lives: the buffers are
// refilled from it after a device reset.
#include <cstdint>

#include "graphics/model/ModelFormat.h"

struct ModelMeshPart {
  const ModelMeshPartRecord* record = nullptr;
  const ModelSubPartRecord** subParts = nullptr;          // subPartCount entries
  const ModelSamplerSetHeader** samplerSets = nullptr;    // samplerSetCount entries
  uint32_t vertexBuffer = 0xFFFFFFFFu;
  uint32_t* indexBuffers = nullptr;                       // one per sub-part
  int32_t declaration = -1;     // index in the vertex declaration table, -1 = none
  int16_t* mostUsedBone = nullptr;  // palette slot per sub-part, -1 = none
  int32_t subPartCount = 0;
  int32_t samplerSetCount = 0;
  int32_t materialSlot = 0;     // the first sub-part's place in its mesh's material indices

  // Creates the vertex buffer and one index buffer per sub-part, finds the vertex declaration
  // whose flags equal the part's and each sub-part's most-used bone. A buffer that cannot be
  // created keeps the failure handle.
  void Build();
  // Releases the buffers and frees their pool slots.
  void ReleaseBuffers();

  const uint8_t* VertexData() const;
  // The sampler set of a sub-part, or null when its index is outside the part's sets.
  const ModelSamplerSetHeader* SamplerSetOf(int32_t subPart) const;
};

// Index i and palette entry j of a sub-part (the file does not align them).
uint16_t SubPartIndex(const ModelSubPartRecord& subPart, int32_t i);
int16_t SubPartPaletteNode(const ModelSubPartRecord& subPart, int32_t j);
const uint8_t* SubPartIndices(const ModelSubPartRecord& subPart);
const ModelSamplerEntry* SamplerSetEntry(const ModelSamplerSetHeader& set, int32_t i);
// The palette slot that the first blend index of most referenced vertices names; ties go to the
// lower slot. -1 when the declaration has no blend indices or no vertex names a palette slot.
int16_t FindMostUsedBone(const ModelSubPartRecord& subPart, const uint8_t* vertices,
                         uint32_t stride, int32_t declaration);
