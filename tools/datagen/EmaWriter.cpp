/*
 * Writes an #EMA file: a 20-byte header, a table of animation offsets, an optional skeleton from
 * WriteSkeleton, then each animation on a 16-byte boundary. Offsets in the file header count from
 * the file start; offsets inside an animation count from that animation's record. Each animation
 * collects the key values of all its tracks into one float table, written after the last track.
 * Each track's keys point into that table by index.
 */
#include "tools/datagen/EmaWriter.h"

namespace datagen {

namespace {

// Appends a key's value (and tangents) to the table; returns its index word bits.
uint32_t AddKeyValues(std::vector<float>& table, const KeySpec& key, uint32_t* tangentBits) {
  const uint32_t index = static_cast<uint32_t>(table.size());
  table.push_back(key.value);
  *tangentBits = 0;
  // Tangent bits 0 mean the value only, 1 means one tangent after the value, and 2 means in- and
  // out-tangents after it. For example, with 5 floats already stored, in 0.5 and out 0.7 are
  // appended at 5, 6 and 7, and the call returns 5 with bits 2.
  if (!key.tangents) return index;
  table.push_back(key.inTangent);
  if (key.outTangent == key.inTangent) {
    *tangentBits = 1;  // one shared tangent right after the value
  } else {
    table.push_back(key.outTangent);
    *tangentBits = 2;
  }
  return index;
}

void WriteTrack(ByteWriter& out, const TrackSpec& track, std::vector<float>& table) {
  bool wideFrames = track.wideFrames;
  // Frames become u16 when the track asks for it or when any key's frame is above 255.
  for (const KeySpec& key : track.keys) wideFrames = wideFrames || key.frame > 255;
  std::vector<uint32_t> indices, tangents;
  bool wideIndices = track.wideIndices;
  // Values are added to the table before the track is written, so the index width is known in
  // advance.
  for (const KeySpec& key : track.keys) {
    uint32_t bits;
    indices.push_back(AddKeyValues(table, key, &bits));
    tangents.push_back(bits);
    // A u16 index word uses its top two bits for the tangent bits, so indices above 0x3FFF need
    // the u32 form, which puts the tangent bits in bits 30 and 31.
    wideIndices = wideIndices || indices.back() > 0x3FFF;
  }
  out.Align(4);
  const size_t start = out.Size();
  // Flag byte: axis in bits 0 to 1, 0x10 absolute, 0x20 wide frames, 0x40 wide indices.
  uint8_t flags = static_cast<uint8_t>(track.axis & 3);
  if (track.absolute) flags |= 0x10;
  if (wideFrames) flags |= 0x20;
  if (wideIndices) flags |= 0x40;
  out.U16(static_cast<uint16_t>(track.node));
  out.U8(track.component);
  out.U8(flags);
  out.U16(static_cast<uint16_t>(track.keys.size()));
  const size_t indexField = out.Size();
  out.U16(0);
  for (const KeySpec& key : track.keys) {
    if (wideFrames) {
      out.U16(key.frame);
    } else {
      out.U8(static_cast<uint8_t>(key.frame));
    }
  }
  out.Align(wideIndices ? 4 : 2);
  // The index offset counts from the track start. With 3 byte-sized frames, the 8-byte header and
  // the frames end at 11, and aligning to 2 gives 12.
  out.PatchU16(indexField, static_cast<uint16_t>(out.Size() - start));
  for (size_t k = 0; k < indices.size(); ++k) {
    if (wideIndices) {
      out.U32(indices[k] | tangents[k] << 30);
    } else {
      out.U16(static_cast<uint16_t>(indices[k] | tangents[k] << 14));
    }
  }
}

void WriteAnimation(ByteWriter& out, const AnimationSpec& animation) {
  out.Align(16);
  // Record layout: frame count, track count, a zero word, kind, light type and a zero u16. Then
  // come the name-block offset at +12 and the value-table offset at +16, both counted from the
  // record start.
  const size_t record = out.Size();
  out.U16(animation.frameCount);
  out.U16(static_cast<uint16_t>(animation.tracks.size()));
  out.U32(0);
  out.U8(animation.kind);
  out.U8(animation.lightType);
  out.U16(0);
  out.U32(0);  // name block, patched below
  out.U32(0);  // value table, patched below
  const size_t table = out.Size();
  out.Zeros(4 * animation.tracks.size());
  out.PatchU32(record + 12, static_cast<uint32_t>(out.Size() - record));
  // The name block is 10 zero bytes, a length byte, then the name's characters with no terminator.
  out.Zeros(10);
  out.U8(static_cast<uint8_t>(animation.name.size()));
  out.Append(animation.name.data(), animation.name.size());
  std::vector<float> values;
  for (size_t t = 0; t < animation.tracks.size(); ++t) {
    out.Align(4);
    out.PatchU32(table + 4 * t, static_cast<uint32_t>(out.Size() - record));
    WriteTrack(out, animation.tracks[t], values);
  }
  out.Align(4);
  // The shared value table comes after every track, so the indices written by any track address
  // it.
  out.PatchU32(record + 16, static_cast<uint32_t>(out.Size() - record));
  for (float value : values) out.F32(value);
}

}  // namespace

Bytes WriteEma(const MotionFileSpec& spec) {
  ByteWriter out;
  out.Append("#EMA", 4);
  out.U16(0xFFFE);
  out.U16(0);  // animation table, patched below
  out.U32(0);
  out.U32(0);  // skeleton, patched below
  out.U16(static_cast<uint16_t>(spec.animations.size()));
  out.U16(spec.rows);
  // The animation table starts right after the 20-byte header, so the field at 6 gets 20.
  out.PatchU16(6, static_cast<uint16_t>(out.Size()));
  const size_t table = out.Size();
  out.Zeros(4 * spec.animations.size());
  // Without a skeleton, the offset at 12 stays 0.
  if (spec.hasSkeleton) {
    out.Align(16);
    out.PatchU32(12, static_cast<uint32_t>(out.Size()));
    out.Append(WriteSkeleton(spec.skeleton));
  }
  for (size_t a = 0; a < spec.animations.size(); ++a) {
    out.Align(16);
    out.PatchU32(table + 4 * a, static_cast<uint32_t>(out.Size()));
    WriteAnimation(out, spec.animations[a]);
  }
  return out.Take();
}

TrackSpec LinearTrack(int16_t node, uint8_t component, uint8_t axis,
                      const std::vector<std::pair<uint16_t, float>>& keys, bool absolute) {
  TrackSpec track;
  track.node = node;
  track.component = component;
  track.axis = axis;
  track.absolute = absolute;
  // These keys get no tangents, so each one stores a single float with tangent bits 0.
  for (const auto& [frame, value] : keys) track.keys.push_back({frame, value});
  return track;
}

}  // namespace datagen
