/*
 * Reads a mesh part's file records and turns them into device resources. The sub-part helpers read
 * the index and palette data that sits right after each sub-part record, copying bytes because the
 * file does not align it. Build uses them to create the vertex buffer, one index buffer per
 * sub-part, the matching vertex declaration and each sub-part's most-used bone. ReleaseBuffers
 * hands the buffers back and resets their handles.
 */
#include "graphics/model/ModelMeshPart.h"

#include <cstring>

#include "graphics/resource/IndexBufferManager.h"
#include "graphics/resource/VertexBufferManager.h"
#include "graphics/shader/VertexDeclarationTable.h"

namespace {

// The offset of the blend-index element in a declaration of the table, or -1.
int32_t BlendIndexOffset(int32_t declaration) {
  // Goes through the table entry to the built-in declaration it names; an entry whose index is
  // outside the built-in rows has no known elements.
  const VertexDeclarationEntry* entry = VertexDeclarationTable::Instance().At(declaration);
  if (entry == nullptr || entry->index < 0 || entry->index >= kBuiltinDeclarationCount) return -1;
  const BuiltinDeclaration& row = BuiltinVertexDeclaration(entry->index);
  for (const platform::VertexElement& element : row.elements) {
    // A stream of 0xFF ends the element list, so elements after it are never read.
    if (element.stream == 0xFF) break;
    if (element.usage == platform::kDeclUsageBlendIndices) return element.offset;
  }
  return -1;
}

int32_t FindDeclaration(uint16_t flags) {
  const VertexDeclarationTable& table = VertexDeclarationTable::Instance();
  for (int32_t i = 0; i < table.Count(); ++i) {
    // The first declaration whose flags match exactly wins; a part whose flags match none keeps
    // -1.
    if (table.At(i)->flags == flags) return i;
  }
  return -1;
}

}  // namespace

const uint8_t* SubPartIndices(const ModelSubPartRecord& subPart) {
  return reinterpret_cast<const uint8_t*>(&subPart) + sizeof(ModelSubPartRecord);
}

uint16_t SubPartIndex(const ModelSubPartRecord& subPart, int32_t i) {
  uint16_t value;
  std::memcpy(&value, SubPartIndices(subPart) + 2 * i, sizeof(value));
  return value;
}

int16_t SubPartPaletteNode(const ModelSubPartRecord& subPart, int32_t j) {
  int16_t value;
  // The palette follows the indexCount 16-bit indices, so with 36 indices, entry 2 starts 2 * (36
  // + 2) = 76 bytes after the record.
  std::memcpy(&value, SubPartIndices(subPart) + 2 * (subPart.indexCount + j), sizeof(value));
  return value;
}

const ModelSamplerEntry* SamplerSetEntry(const ModelSamplerSetHeader& set, int32_t i) {
  return reinterpret_cast<const ModelSamplerEntry*>(reinterpret_cast<const uint8_t*>(&set) +
                                                    sizeof(ModelSamplerSetHeader)) + i;
}

int16_t FindMostUsedBone(const ModelSubPartRecord& subPart, const uint8_t* vertices,
                         uint32_t stride, int32_t declaration) {
  const int32_t offset = BlendIndexOffset(declaration);
  if (offset < 0 || static_cast<uint32_t>(offset) >= stride) return -1;
  // A blend index is one byte, so 256 counters cover every slot it can name.
  uint32_t votes[256] = {};
  for (int32_t i = 0; i < subPart.indexCount; ++i) {
    // Only the byte at the blend-index offset is read, which is the vertex's first blend index; a
    // slot at or past paletteSize gets no vote.
    const uint8_t slot = vertices[SubPartIndex(subPart, i) * stride + offset];
    if (slot < subPart.paletteSize) ++votes[slot];
  }
  // The highest count wins and a tie goes to the lower slot, so a sub-part that gives no slot a
  // vote (all counts tie at zero) takes slot 0; -1 is only for parts without blend indices.
  int16_t best = 0;
  for (int16_t slot = 1; slot < 256; ++slot) {
    if (votes[slot] > votes[best]) best = slot;
  }
  return best;
}

const uint8_t* ModelMeshPart::VertexData() const {
  return reinterpret_cast<const uint8_t*>(record) + record->vertexData;
}

const ModelSamplerSetHeader* ModelMeshPart::SamplerSetOf(int32_t subPart) const {
  const int32_t set = subParts[subPart]->samplerSet;
  return set < samplerSetCount ? samplerSets[set] : nullptr;
}

void ModelMeshPart::Build() {
  vertexBuffer = VertexBufferManager::Instance().Create(record->vertexCount, VertexData(),
                                                        record->vertexStride);
  for (int32_t k = 0; k < subPartCount; ++k) {
    indexBuffers[k] =
        IndexBufferManager::Instance().Create(subParts[k]->indexCount, SubPartIndices(*subParts[k]));
  }
  // Must run before the bone loop below, which needs the declaration to find the blend-index
  // offset.
  declaration = FindDeclaration(record->vertexFlags);
  for (int32_t k = 0; k < subPartCount; ++k) {
    mostUsedBone[k] =
        FindMostUsedBone(*subParts[k], VertexData(), record->vertexStride, declaration);
  }
}

void ModelMeshPart::ReleaseBuffers() {
  for (int32_t k = 0; k < subPartCount; ++k) {
    IndexBufferManager::Instance().Release(indexBuffers[k]);
    indexBuffers[k] = kInvalidResourceHandle;
  }
  VertexBufferManager::Instance().Release(vertexBuffer);
  vertexBuffer = kInvalidResourceHandle;
}
