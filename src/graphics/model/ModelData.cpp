/*
 * Turns a checked "#EMO" file buffer into one block that holds a ModelData and every array it
 * points into. Build runs Check first, which walks the mesh list, meshes, variants and parts with
 * 64-bit bounds tests and adds up the counts. GetBlockSize then runs Lay on a probe with no block
 * to size the allocation. Lay runs again on the real block and gives each mesh, variant and part
 * its slice, in file order. BuildMeshes then builds each part's buffers and ComputeWorldBinds
 * fills the bind matrices; Destroy undoes this in reverse.
 */
#include "graphics/model/ModelData.h"

#include <cstring>
#include <new>

#include "core/GlobalNew.h"
#include "graphics/render/BlockLayout.h"
#include "graphics/model/ModelInstance.h"

namespace {

// Used when the mesh list is absent or its material count is zero or negative.
constexpr int32_t kDefaultMaterialCount = 256;

// Bounds of the file for the check walk; offsets are widened so that no sum can wrap.
struct FileSpan {
  const uint8_t* data;
  uint32_t size;
  // Both operands are 64-bit, so a large offset plus a length cannot wrap around and pass; e.g.
  // 0xFFFFFFF0 plus 0x20 gives 0x100000010, which is above any u32 size.
  bool Fits(uint64_t offset, uint64_t length) const { return offset + length <= size; }
  template <typename Record>
  const Record* At(uint64_t offset) const {
    // Does no test of its own; each caller first proves with Fits that the record lies inside the
    // file.
    return reinterpret_cast<const Record*>(data + offset);
  }
};

// Tests the part's sampler-set offset table, then each set's header, then its entries at 12 bytes
// each. Set offsets count from the part start, not from the table.
bool CheckSamplerSets(const FileSpan& file, uint64_t part, const ModelMeshPartRecord& record,
                      ModelCounts* counts) {
  const uint64_t table = part + record.samplerSetTable;
  if (!file.Fits(table, uint64_t{4} * record.samplerSetCount)) return false;
  for (int32_t s = 0; s < record.samplerSetCount; ++s) {
    const uint64_t set = part + ModelTableOffset(file.data + table, s);
    if (!file.Fits(set, sizeof(ModelSamplerSetHeader))) return false;
    const uint16_t entries = file.At<ModelSamplerSetHeader>(set)->count;
    if (!file.Fits(set + sizeof(ModelSamplerSetHeader), uint64_t{12} * entries)) return false;
  }
  // Added only after every set of this part has passed.
  counts->samplerSets += record.samplerSetCount;
  return true;
}

// The sub-part header is followed by indexCount u16 indices and then paletteSize u16 node indices,
// so both lists are bounded together at 2 bytes per word. For example, 300 indices and 4 palette
// entries need 608 bytes after the 54-byte header.
bool CheckSubPart(const FileSpan& file, uint64_t at, const ModelMeshPartRecord& record) {
  if (!file.Fits(at, sizeof(ModelSubPartRecord))) return false;
  const ModelSubPartRecord& subPart = *file.At<ModelSubPartRecord>(at);
  const uint64_t words = uint64_t{subPart.indexCount} + subPart.paletteSize;
  if (!file.Fits(at + sizeof(ModelSubPartRecord), 2 * words)) return false;
  for (int32_t i = 0; i < subPart.indexCount; ++i) {
    // Each index must name a vertex of the owning part; if the part has no vertices, any index
    // fails.
    if (SubPartIndex(subPart, i) >= record.vertexCount) return false;
  }
  return true;
}

// A palette entry fails if it is negative or past the last node. A file without a skeleton has 0
// nodes, so any non-empty palette fails.
bool CheckPalette(const ModelSubPartRecord& subPart, int32_t nodeCount) {
  for (int32_t j = 0; j < subPart.paletteSize; ++j) {
    const int16_t node = SubPartPaletteNode(subPart, j);
    if (node < 0 || node >= nodeCount) return false;
  }
  return true;
}

bool CheckPart(const FileSpan& file, uint64_t part, ModelCounts* counts) {
  if (!file.Fits(part, sizeof(ModelMeshPartRecord))) return false;
  const ModelMeshPartRecord& record = *file.At<ModelMeshPartRecord>(part);
  // Both factors are u16, so the vertex block size cannot overflow in 64 bits.
  const uint64_t vertexBytes = uint64_t{record.vertexCount} * record.vertexStride;
  if (!file.Fits(part + record.vertexData, vertexBytes)) return false;
  if (!CheckSamplerSets(file, part, record, counts)) return false;
  const uint64_t table = part + record.subPartTable;
  if (!file.Fits(table, uint64_t{4} * record.subPartCount)) return false;
  for (int32_t k = 0; k < record.subPartCount; ++k) {
    const uint64_t at = part + ModelTableOffset(file.data + table, k);
    if (!CheckSubPart(file, at, record)) return false;
    // Reads the sub-part again only after CheckSubPart has proved that it lies inside the file.
    if (!CheckPalette(*file.At<ModelSubPartRecord>(at), counts->nodes)) return false;
  }
  counts->subParts += record.subPartCount;
  return true;
}

bool CheckVariant(const FileSpan& file, uint64_t variant, ModelCounts* counts) {
  if (!file.Fits(variant, sizeof(ModelVariantHeader))) return false;
  const ModelVariantHeader& header = *file.At<ModelVariantHeader>(variant);
  // The node is bounded only from above: a negative node passes, and Lay later turns it into -1.
  // With no skeleton, any node of 0 or more fails.
  if (header.node >= counts->nodes) return false;
  const uint64_t table = variant + sizeof(ModelVariantHeader);
  // partCount is unsigned, so unlike the mesh and variant counts it needs no sign test.
  if (!file.Fits(table, uint64_t{4} * header.partCount)) return false;
  for (int32_t p = 0; p < header.partCount; ++p) {
    if (!CheckPart(file, variant + ModelTableOffset(file.data + table, p), counts)) return false;
  }
  counts->parts += header.partCount;
  return true;
}

bool CheckMesh(const FileSpan& file, uint64_t mesh, ModelCounts* counts) {
  if (!file.Fits(mesh, sizeof(ModelMeshHeader))) return false;
  const int16_t variants = file.At<ModelMeshHeader>(mesh)->variantCount;
  const uint64_t table = mesh + sizeof(ModelMeshHeader);
  // A negative count is rejected first, because widening it would make a huge table length.
  if (variants < 0 || !file.Fits(table, uint64_t{4} * variants)) return false;
  for (int32_t v = 0; v < variants; ++v) {
    if (!CheckVariant(file, mesh + ModelTableOffset(file.data + table, v), counts)) return false;
  }
  counts->variants += variants;
  return true;
}

}  // namespace

// Copies the four bytes instead of dereferencing, because the packed records give the tables no
// alignment. Entry i sits 4*i bytes into the table.
uint32_t ModelTableOffset(const void* table, int32_t i) {
  uint32_t value;
  std::memcpy(&value, static_cast<const uint8_t*>(table) + 4 * i, sizeof(value));
  return value;
}

int32_t ModelData::HasHeader(const void* data, uint32_t size) {
  // Nothing is read from a null buffer or from one shorter than the 20-byte header.
  if (data == nullptr || size < sizeof(EmoHeader)) return 0;
  const EmoHeader* header = static_cast<const EmoHeader*>(data);
  return header->magic == kEmoMagic && header->byteOrder == kModelByteOrderMark;
}

bool ModelData::Check(const uint8_t* data, uint32_t size, ModelCounts* counts) {
  *counts = ModelCounts();
  if (!HasHeader(data, size)) return false;
  const EmoHeader* header = reinterpret_cast<const EmoHeader*>(data);
  // The nodes must be counted before the meshes are walked, because variant nodes and palette
  // entries are bounded by that count. A zero skeleton offset leaves the count at 0.
  if (header->skeletonOffset != 0) {
    Skeleton skeleton;
    if (!skeleton.Bind(data, size, header->skeletonOffset)) return false;
    counts->nodes = skeleton.NodeCount();
  }
  // A file without a mesh list is valid and yields only the node count.
  if (header->meshListOffset == 0) return true;
  const FileSpan file{data, size};
  const uint64_t list = header->meshListOffset;
  if (!file.Fits(list, sizeof(ModelMeshListHeader))) return false;
  const int16_t meshes = file.At<ModelMeshListHeader>(list)->meshCount;
  const uint64_t table = list + sizeof(ModelMeshListHeader);
  if (meshes < 0 || !file.Fits(table, uint64_t{4} * meshes)) return false;
  for (int32_t m = 0; m < meshes; ++m) {
    if (!CheckMesh(file, list + ModelTableOffset(data + table, m), counts)) return false;
  }
  // The other totals are added up during the walk; only the mesh count is set directly.
  counts->meshes = meshes;
  return true;
}

size_t ModelData::GetBlockSize(const ModelCounts& counts) {
  // Runs the same Lay as the real build, on a throwaway object with no block, so the measured size
  // and the later layout cannot disagree.
  ModelData probe;
  return probe.Lay(counts, nullptr);
}

// Sections in order: the object, world binds, meshes, variants, parts, sub-part and sampler-set
// pointers, index-buffer handles, most-used bones. A null block only measures. Returns the size.
size_t ModelData::Lay(const ModelCounts& counts, uint8_t* block) {
  BlockLayout layout(block);
  layout.Take(sizeof(ModelData));
  Mat44* binds = static_cast<Mat44*>(layout.Take(sizeof(Mat44) * counts.nodes));
  meshes = static_cast<ModelMesh*>(layout.Take(sizeof(ModelMesh) * counts.meshes));
  ModelMeshVariant* variants =
      static_cast<ModelMeshVariant*>(layout.Take(sizeof(ModelMeshVariant) * counts.variants));
  ModelMeshPart* parts =
      static_cast<ModelMeshPart*>(layout.Take(sizeof(ModelMeshPart) * counts.parts));
  const ModelSubPartRecord** subParts = static_cast<const ModelSubPartRecord**>(
      layout.Take(sizeof(ModelSubPartRecord*) * counts.subParts));
  const ModelSamplerSetHeader** samplerSets = static_cast<const ModelSamplerSetHeader**>(
      layout.Take(sizeof(ModelSamplerSetHeader*) * counts.samplerSets));
  uint32_t* indexBuffers = static_cast<uint32_t*>(layout.Take(sizeof(uint32_t) * counts.subParts));
  int16_t* bones = static_cast<int16_t*>(layout.Take(sizeof(int16_t) * counts.subParts));
  // Measuring stops here, before anything reads the file or writes the block.
  if (block == nullptr) return layout.Size();
  worldBinds = binds;
  // Hand out the arrays in file order.
  const uint8_t* list = data + reinterpret_cast<const EmoHeader*>(data)->meshListOffset;
  const uint8_t* meshTable = list + sizeof(ModelMeshListHeader);
  for (int32_t m = 0; m < counts.meshes; ++m) {
    const uint8_t* meshRecord = list + ModelTableOffset(meshTable, m);
    // Placement new starts subPartTotal at 0, and the parts below use it as a running material
    // slot.
    ModelMesh& mesh = *new (&meshes[m]) ModelMesh();
    mesh.variantCount = reinterpret_cast<const ModelMeshHeader*>(meshRecord)->variantCount;
    mesh.variants = variants;
    variants += mesh.variantCount;
    for (int32_t v = 0; v < mesh.variantCount; ++v) {
      const uint8_t* variantRecord =
          meshRecord + ModelTableOffset(meshRecord + sizeof(ModelMeshHeader), v);
      const ModelVariantHeader* header = reinterpret_cast<const ModelVariantHeader*>(variantRecord);
      ModelMeshVariant& variant = *new (&mesh.variants[v]) ModelMeshVariant();
      // Every negative node from the file becomes -1.
      variant.node = header->node < 0 ? -1 : header->node;
      variant.partCount = header->partCount;
      variant.parts = parts;
      parts += variant.partCount;
      for (int32_t p = 0; p < variant.partCount; ++p) {
        const uint8_t* partRecord =
            variantRecord + ModelTableOffset(variantRecord + sizeof(ModelVariantHeader), p);
        ModelMeshPart& part = *new (&variant.parts[p]) ModelMeshPart();
        part.record = reinterpret_cast<const ModelMeshPartRecord*>(partRecord);
        part.subPartCount = part.record->subPartCount;
        part.samplerSetCount = part.record->samplerSetCount;
        part.subParts = subParts;
        part.samplerSets = samplerSets;
        part.indexBuffers = indexBuffers;
        part.mostUsedBone = bones;
        // A part's first material index is the number of sub-parts in the earlier parts of the
        // same mesh. For example, parts with 3 and 2 sub-parts get slots 0 and 3, and the mesh
        // total becomes 5.
        part.materialSlot = mesh.subPartTotal;
        for (int32_t k = 0; k < part.subPartCount; ++k) {
          subParts[k] = reinterpret_cast<const ModelSubPartRecord*>(
              partRecord + ModelTableOffset(partRecord + part.record->subPartTable, k));
          // All-ones marks an index buffer not yet set, and -1 marks a bone not yet set.
          indexBuffers[k] = 0xFFFFFFFFu;
          bones[k] = -1;
        }
        for (int32_t s = 0; s < part.samplerSetCount; ++s) {
          samplerSets[s] = reinterpret_cast<const ModelSamplerSetHeader*>(
              partRecord + ModelTableOffset(partRecord + part.record->samplerSetTable, s));
        }
        subParts += part.subPartCount;
        indexBuffers += part.subPartCount;
        bones += part.subPartCount;
        samplerSets += part.samplerSetCount;
        mesh.subPartTotal += part.subPartCount;
      }
    }
    // This model-wide total sizes each instance's section of material indices.
    subPartTotal += mesh.subPartTotal;
  }
  return layout.Size();
}

// The model keeps pointers into the file buffer rather than copies, so the buffer must outlive it.
ModelData* ModelData::Build(const void* file, uint32_t size) {
  const uint8_t* bytes = static_cast<const uint8_t*>(file);
  ModelCounts counts;
  if (!Check(bytes, size, &counts)) return nullptr;
  // If allocation fails, null is returned before anything is constructed.
  void* block = NewTagged(GetBlockSize(counts), __FILE__, __LINE__);
  if (block == nullptr) return nullptr;
  // Built at the start of the block, in the bytes that Lay reserves first.
  ModelData* model = new (block) ModelData();
  model->data = bytes;
  model->dataSize = size;
  const EmoHeader* header = reinterpret_cast<const EmoHeader*>(bytes);
  // Check already bound the same skeleton successfully, so the result is not tested again.
  if (header->skeletonOffset != 0) model->skeleton.Bind(bytes, size, header->skeletonOffset);
  model->nodeCount = counts.nodes;
  model->meshCount = counts.meshes;
  model->materialCount = kDefaultMaterialCount;
  if (header->meshListOffset != 0) {
    model->meshList = reinterpret_cast<const ModelMeshListHeader*>(bytes + header->meshListOffset);
    if (model->meshList->materialCount > 0) model->materialCount = model->meshList->materialCount;
  }
  // Must come after the data assignment above, because Lay reads the mesh list through it.
  model->Lay(counts, static_cast<uint8_t*>(block));
  // The parts need their slices from Lay before they are built, and ComputeWorldBinds writes into
  // the worldBinds section that Lay assigned.
  model->BuildMeshes();
  model->ComputeWorldBinds();
  // The caller holds this first reference; ModelDataCache::Acquire adds one for each later match.
  model->referenceCount = 1;
  return model;
}

void ModelData::BuildMeshes() {
  for (int32_t m = 0; m < meshCount; ++m) {
    for (int32_t v = 0; v < meshes[m].variantCount; ++v) {
      ModelMeshVariant& variant = meshes[m].variants[v];
      for (int32_t p = 0; p < variant.partCount; ++p) variant.parts[p].Build();
    }
  }
}

// Parents come before their children, so one pass in node order suffices.
void ModelData::ComputeWorldBinds() {
  for (int32_t i = 0; i < nodeCount; ++i) {
    Mat44 local;
    skeleton.LocalBind(i, local);
    const int32_t parent = skeleton.Node(i).parent;
    if (parent >= 0) {
      // Reads the parent's world bind, which was filled earlier in this same pass.
      Mat44Multiply(worldBinds[i], local, worldBinds[parent]);
    } else {
      worldBinds[i] = local;
    }
  }
}

void ModelData::ReleaseMeshes() {
  for (int32_t m = 0; m < meshCount; ++m) {
    for (int32_t v = 0; v < meshes[m].variantCount; ++v) {
      ModelMeshVariant& variant = meshes[m].variants[v];
      for (int32_t p = 0; p < variant.partCount; ++p) variant.parts[p].ReleaseBuffers();
    }
  }
}

void ModelData::Destroy() {
  // Buffers are released while the parts that hold them still exist; the block is freed last.
  ReleaseMeshes();
  this->~ModelData();
  ReleaseMemory(this);
}

// Depends on this model's counts, so instances of different models differ in size.
size_t ModelData::GetInstanceSize() const { return ModelInstance::GetBlockSize(*this); }
