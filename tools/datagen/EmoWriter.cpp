/*
 * Serializes a ModelSpec into an "#EMO" block: a 20-byte header, an optional skeleton from
 * WriteSkeleton, then a mesh list nested as meshes, variants and parts. Each level reserves a
 * zeroed table of u32 offsets and patches each entry as its child is written, counting from the
 * start of the owning record, so no record's size has to be known in advance. SkinnedVertices
 * supplies the 28-byte vertex bytes a part may carry.
 */
#include "tools/datagen/EmoWriter.h"

namespace datagen {

namespace {

// Offsets 12 and 16 of this header receive the mesh list and skeleton positions; the rest stays
// zero.
constexpr size_t kEmoHeaderSize = 20;
constexpr size_t kPartRecordSize = 80;

// Appends a table of n u32 offsets and returns where it starts.
size_t ReserveTable(ByteWriter& out, size_t n) {
  const size_t at = out.Size();
  out.Zeros(4 * n);
  return at;
}

void WriteSubPart(ByteWriter& out, const SubPartSpec& subPart) {
  for (float value : subPart.referencePoint) out.F32(value);
  out.U16(subPart.samplerSet);
  out.U16(static_cast<uint16_t>(subPart.indices.size()));
  out.U16(static_cast<uint16_t>(subPart.palette.size()));
  out.FixedString(subPart.material, 32);
  for (uint16_t index : subPart.indices) out.U16(index);
  for (int16_t node : subPart.palette) out.U16(static_cast<uint16_t>(node));
}

void WriteSamplerSet(ByteWriter& out, const std::vector<SamplerEntrySpec>& set) {
  out.U16(static_cast<uint16_t>(set.size()));
  out.U16(0);
  for (const SamplerEntrySpec& entry : set) {
    out.U8(0);
    out.U8(entry.texture);
    // Two 4-bit fields share a byte, U (or mag) in the high nibble: addressU 2 and addressV 1 give
    // 0x21; higher bits are dropped.
    out.U8(static_cast<uint8_t>((entry.addressU & 15) << 4 | (entry.addressV & 15)));
    out.U8(static_cast<uint8_t>((entry.magFilter & 15) << 4 | (entry.minFilter & 15)));
    out.F32(entry.scaleU);
    out.F32(entry.scaleV);
  }
}

void WritePart(ByteWriter& out, const PartSpec& part) {
  out.Align(16);
  const size_t start = out.Size();
  // The fixed record is zeroed first and its fields patched in, so fields with no spec value stay
  // 0 and the tables can be appended straight after it.
  out.Zeros(kPartRecordSize);
  out.PatchU16(start + 0, part.vertexFlags);
  out.PatchU16(start + 4, static_cast<uint16_t>(part.samplerSets.size()));
  out.PatchU16(start + 16, part.vertexCount);
  out.PatchU16(start + 18, part.stride);
  out.PatchU16(start + 24, part.primitiveMode);
  out.PatchU16(start + 26, static_cast<uint16_t>(part.subParts.size()));
  for (size_t i = 0; i < 4; ++i) out.PatchF32(start + 32 + 4 * i, part.sphere[i]);
  // Offset 60 holds the squared radius: radius 2 stores 4.
  out.PatchF32(start + 60, part.sphere[3] * part.sphere[3]);
  out.PatchF32(start + 76, part.depthMargin);

  out.Align(16);
  // The vertex offset is taken after the record and its alignment: with a 16-aligned start, the
  // 80-byte record makes it 80.
  out.PatchU32(start + 20, static_cast<uint32_t>(out.Size() - start));
  out.Append(part.vertices);
  out.Align(4);
  const size_t samplerTable = ReserveTable(out, part.samplerSets.size());
  out.PatchU32(start + 12, static_cast<uint32_t>(samplerTable - start));
  for (size_t s = 0; s < part.samplerSets.size(); ++s) {
    out.Align(4);
    out.PatchU32(samplerTable + 4 * s, static_cast<uint32_t>(out.Size() - start));
    WriteSamplerSet(out, part.samplerSets[s]);
  }
  out.Align(4);
  const size_t subPartTable = ReserveTable(out, part.subParts.size());
  out.PatchU32(start + 28, static_cast<uint32_t>(subPartTable - start));
  for (size_t k = 0; k < part.subParts.size(); ++k) {
    out.Align(16);
    out.PatchU32(subPartTable + 4 * k, static_cast<uint32_t>(out.Size() - start));
    WriteSubPart(out, part.subParts[k]);
  }
}

void WriteVariant(ByteWriter& out, const VariantSpec& variant) {
  out.Align(16);
  const size_t start = out.Size();
  out.U32(0);
  // A negative node wraps: -1 is stored as 0xFFFF.
  out.U16(static_cast<uint16_t>(variant.node));
  out.U16(static_cast<uint16_t>(variant.parts.size()));
  const size_t table = ReserveTable(out, variant.parts.size());
  for (size_t p = 0; p < variant.parts.size(); ++p) {
    out.Align(16);
    out.PatchU32(table + 4 * p, static_cast<uint32_t>(out.Size() - start));
    WritePart(out, variant.parts[p]);
  }
}

void WriteMesh(ByteWriter& out, const MeshSpec& mesh) {
  out.Align(16);
  const size_t start = out.Size();
  out.U16(static_cast<uint16_t>(mesh.variants.size()));
  out.U16(0);
  const size_t table = ReserveTable(out, mesh.variants.size());
  for (size_t v = 0; v < mesh.variants.size(); ++v) {
    out.Align(16);
    out.PatchU32(table + 4 * v, static_cast<uint32_t>(out.Size() - start));
    WriteVariant(out, mesh.variants[v]);
  }
}

}  // namespace

Bytes WriteEmo(const ModelSpec& spec) {
  ByteWriter out;
  out.Append("#EMO", 4);
  out.U16(0xFFFE);
  out.Zeros(kEmoHeaderSize - 6);
  out.Align(16);
  if (spec.hasSkeleton) {
    // Unlike the nested tables, the skeleton and mesh list offsets are absolute positions in the
    // block.
    out.PatchU32(16, static_cast<uint32_t>(out.Size()));
    out.Append(WriteSkeleton(spec.skeleton));
    out.Align(16);
  }
  if (spec.hasMeshList) {
    const size_t list = out.Size();
    out.PatchU32(12, static_cast<uint32_t>(list));
    out.U16(static_cast<uint16_t>(spec.meshes.size()));
    out.U16(static_cast<uint16_t>(spec.materialCount));
    out.U32(0);
    const size_t table = ReserveTable(out, spec.meshes.size());
    for (size_t m = 0; m < spec.meshes.size(); ++m) {
      out.Align(16);
      // Mesh offsets count from the mesh list start, not from the block start.
      out.PatchU32(table + 4 * m, static_cast<uint32_t>(out.Size() - list));
      WriteMesh(out, spec.meshes[m]);
    }
  }
  return out.Take();
}

Bytes SkinnedVertices(const std::vector<std::array<float, 3>>& positions,
                      const std::vector<uint8_t>& slots) {
  ByteWriter out;
  for (size_t i = 0; i < positions.size(); ++i) {
    for (float value : positions[i]) out.F32(value);
    // Each vertex is 28 bytes: 12 of position, the slot byte and 3 zero bytes, then weights 1, 0,
    // 0; slots must hold at least as many entries as positions.
    out.U8(slots[i]);
    out.Zeros(3);
    out.F32(1.0f);
    out.F32(0.0f);
    out.F32(0.0f);
  }
  return out.Take();
}

}  // namespace datagen
