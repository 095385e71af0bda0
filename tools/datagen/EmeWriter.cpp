/*
 * Writes an #EME effect file as a tree of fixed-size records after a 96-byte header. Each record
 * is zero-filled at its full size, then its common fields and its kind's fields are patched in
 * place with memcpy, in host byte order. Records are laid out depth first: a record, then its
 * whole subtree, then its next sibling. Absolute offsets link each record to its parent, first
 * child and next sibling.
 */
#include "tools/datagen/EmeWriter.h"

#include <cstring>

namespace datagen {

namespace {

constexpr size_t kHeaderBytes = 96;

void PutU32(Bytes& out, size_t at, uint32_t v) { std::memcpy(&out[at], &v, 4); }
void PutU16(Bytes& out, size_t at, uint16_t v) { std::memcpy(&out[at], &v, 2); }
void PutF32(Bytes& out, size_t at, float v) { std::memcpy(&out[at], &v, 4); }

void PutFloats(Bytes& out, size_t at, std::initializer_list<float> values) {
  for (float v : values) {
    PutF32(out, at, v);
    at += 4;
  }
}

void PutLayers(Bytes& out, size_t at, const std::vector<EmeLayerSpec>& layers) {
  // Only the first two layers are written, each into a 32-byte slot: texture index at 0, filters
  // at 2 and 3, address modes at 4 and 5, four UV floats at 8 and two scroll floats at 24.
  for (size_t i = 0; i < layers.size() && i < 2; ++i) {
    const EmeLayerSpec& l = layers[i];
    const size_t la = at + i * 32;
    out[la] = static_cast<uint8_t>(l.texture);
    out[la + 2] = l.minFilter;
    out[la + 3] = l.magFilter;
    out[la + 4] = l.addressU;
    out[la + 5] = l.addressV;
    for (int k = 0; k < 4; ++k) PutF32(out, la + 8 + 4 * k, l.uv[k]);
    PutF32(out, la + 24, l.scroll[0]);
    PutF32(out, la + 28, l.scroll[1]);
  }
}

// These sizes match the tail layout. For kind 0x200, the layer count sits at 132, the two layer
// slots end at 200, the frame count is at 204 and frames start at 208, 20 bytes each.
size_t RecordBytes(const EmeRecordSpec& r) {
  const size_t frames = r.particle.frames.size() * 20;
  switch (r.kind) {
    case 0x200:
    case 0x201: return 208 + frames;
    case 0x202: return 204 + frames;
    case 0x203: return 212 + frames;
    case 0x204: return 128;
    // Kinds 0x100 to 0x1FF are groups, with 13 floats from 64 to 115; any other kind gets only the
    // 64-byte common part.
    default: return (r.kind & 0xFF00) == 0x100 ? 116 : 64;
  }
}

// The texture and flip-book tail of a particle record: layer count at `count`, layers after it,
// frame count and frames at the end.
void PutTail(Bytes& out, size_t at, size_t count, const EmeParticleSpec& p) {
  PutU16(out, at + count, static_cast<uint16_t>(p.layers.size()));
  PutLayers(out, at + count + 4, p.layers);
  // The frame count sits 72 bytes after the layer count: 4 bytes for the count word plus 64 for
  // the two layer slots, reserved whether or not any layers exist.
  const size_t frames = at + count + 72;
  PutU32(out, frames, static_cast<uint32_t>(p.frames.size()));
  for (size_t i = 0; i < p.frames.size(); ++i) {
    PutF32(out, frames + 4 + i * 20, p.frames[i].duration);
    for (int k = 0; k < 4; ++k) PutF32(out, frames + 8 + i * 20 + 4 * k, p.frames[i].uv[k]);
  }
}

void PutFields(Bytes& out, size_t at, const EmeRecordSpec& r) {
  const EmeGroupSpec& g = r.group;
  const EmeParticleSpec& p = r.particle;
  // Kind-specific fields start at 64, after the common part that WriteSiblings fills.
  switch (r.kind) {
    case 0x200:
    case 0x201:
      PutFloats(out, at + 64, {p.cameraOffset, p.inheritance, p.life, p.delay, p.sizeMin, p.sizeRange, p.widthBirth,
                               p.widthDeath, p.heightBirth, p.heightDeath, p.angleMin, p.angleRange, p.spinRate});
      PutU32(out, at + 116, p.colorBirth);
      PutU32(out, at + 120, p.colorDeath);
      PutU32(out, at + 124, p.blend);
      PutF32(out, at + 128, p.normalBend);
      PutTail(out, at, 132, p);
      break;
    case 0x202:
      PutFloats(out, at + 64, {p.cameraOffset, p.inheritance, p.life, p.delay, p.lengthBirth, p.lengthDeath,
                               p.widthBirth, p.widthDeath, p.heightBirth, p.heightDeath});
      PutU32(out, at + 104, p.colorBirth);
      PutU32(out, at + 108, p.colorDeath);
      PutU32(out, at + 112, p.headColorBirth);
      PutU32(out, at + 116, p.headColorDeath);
      PutU32(out, at + 120, p.blend);
      PutF32(out, at + 124, p.normalBend);
      PutTail(out, at, 128, p);
      break;
    case 0x203:
      PutFloats(out, at + 64, {p.spinAxis[0], p.spinAxis[1], p.spinAxis[2], p.spinRate, p.cameraOffset, p.inheritance,
                               p.life, p.delay, p.sizeMin, p.sizeRange, p.widthBirth, p.widthDeath, p.heightBirth,
                               p.heightDeath});
      PutU32(out, at + 120, p.colorBirth);
      PutU32(out, at + 124, p.colorDeath);
      PutU32(out, at + 128, p.blend);
      PutF32(out, at + 132, p.normalBend);
      PutTail(out, at, 136, p);
      break;
    case 0x204:
      // Kind 0x204 writes only life and delay, at 120 and 124; the bytes from 64 up to 120 stay
      // zero.
      PutFloats(out, at + 120, {p.life, p.delay});
      break;
    default:
      if ((r.kind & 0xFF00) == 0x100) {
        PutFloats(out, at + 64, {g.inheritance, g.life, g.delay, g.distanceMin, g.distanceRange, g.speedMin,
                                 g.speedRange, g.limit, g.emissionsPerFrame, g.shapeA, g.shapeARate, g.shapeB,
                                 g.shapeBRate});
      }
      break;
  }
}

// Writes a list of siblings under `parent`; returns the offset of the first.
uint32_t WriteSiblings(Bytes& out, const std::vector<EmeRecordSpec>& records, uint32_t parent) {
  uint32_t first = 0;
  size_t previous = 0;
  for (const EmeRecordSpec& r : records) {
    // Positions are kept as offsets, not pointers, because the resize below may move the buffer.
    // The header comes first, so every record sits at 96 or later, which lets 0 mean "none" for
    // first and previous.
    const size_t at = out.size();
    out.resize(at + RecordBytes(r), 0);
    PutU16(out, at + 2, r.kind);
    PutU32(out, at + 4, r.flags);
    PutU32(out, at + 28, parent);
    PutFloats(out, at + 32, {r.offset[0], r.offset[1], r.offset[2], r.offset[3]});
    PutFloats(out, at + 48, {r.rotation[0], r.rotation[1], r.rotation[2], r.rotation[3]});
    PutFields(out, at, r);
    if (first == 0) first = static_cast<uint32_t>(at);
    // A record's next-sibling word at +24 is patched when its next sibling is written, so the last
    // sibling keeps 0.
    if (previous != 0) PutU32(out, previous + 24, static_cast<uint32_t>(at));
    previous = at;
    // Children are written right after their parent and before its next sibling, and they get the
    // parent's offset at +28; the parent's word at +20 points to its first child.
    if (!r.children.empty()) {
      const uint32_t child = WriteSiblings(out, r.children, static_cast<uint32_t>(at));
      PutU32(out, at + 20, child);
    }
  }
  return first;
}

}  // namespace

Bytes WriteEme(const EmeSpec& spec) {
  Bytes out(kHeaderBytes, 0);
  std::memcpy(out.data(), "#EME", 4);
  PutU32(out, 4, spec.type);
  PutU32(out, 16, spec.flags);
  // Top-level records get parent 0, and the offset of the first one goes into the header at 12.
  const uint32_t first = WriteSiblings(out, spec.records, 0);
  PutU32(out, 12, first);
  return out;
}

}  // namespace datagen
