/*
 * Writes the #BSR chain data. A 36-byte header is written first, and its offset words are patched
 * as the chain table, the node and collider name tables and the chain records are laid out after
 * it. Each chain is a 16-byte float record, then a 32-byte table of four count/offset pairs, then
 * its pinned, particle, constraint and collider arrays. The Bsr* helpers fill constraint and
 * collider specs with the type codes and words that WriteChain then writes.
 */
#include "tools/datagen/BsrWriter.h"

#include <cstring>

namespace datagen {

namespace {

uint32_t FloatBits(float f) {
  uint32_t bits;
  // memcpy copies the float's bit pattern unchanged into an integer.
  std::memcpy(&bits, &f, 4);
  return bits;
}

// A name table at the writer's end: one u32 per name, then the strings; the table's offset.
uint32_t WriteNames(ByteWriter& out, const std::vector<std::string>& names) {
  // One u32 slot is reserved per name and then patched with that string's absolute offset as the
  // string is written. The returned table offset goes into the header.
  out.Align(4);
  const uint32_t table = static_cast<uint32_t>(out.Size());
  out.Zeros(4 * names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    out.PatchU32(table + 4 * i, static_cast<uint32_t>(out.Size()));
    out.CString(names[i]);
  }
  return table;
}

// The chain record followed by its four arrays; their offsets count from the record.
void WriteChain(ByteWriter& out, const BsrChainSpec& chain) {
  out.Align(4);
  const size_t start = out.Size();
  out.F32(chain.gravity);
  out.F32(chain.drag1);
  out.F32(chain.drag2);
  out.F32(chain.floorHeight);
  // Pair k takes bytes 8k (count) and 8k + 4 (offset from the record start) of this 32-byte table,
  // which begins 16 bytes into the record.
  const size_t counts = out.Size();
  out.Zeros(32);
  auto array = [&](int32_t k, size_t count) {
    out.PatchU32(counts + 8 * k, static_cast<uint32_t>(count));
    // array must run just before each array's elements, so that out.Size() is where that array
    // begins.
    out.PatchU32(counts + 8 * k + 4, static_cast<uint32_t>(out.Size() - start));
  };
  array(0, chain.pinned.size());
  // Each pinned entry takes 12 bytes.
  for (const BsrPinnedSpec& pin : chain.pinned) {
    out.U32(pin.node);
    out.F32(pin.angleY);
    out.F32(pin.angleZ);
  }
  array(1, chain.particles.size());
  for (const BsrParticleSpec& p : chain.particles) {
    out.U32(p.node);
    // Each particle takes 36 bytes: the node, seven floats and a zero word.
    for (float v : {p.mass, p.radius, p.stiffness, p.outward, p.positionShare, p.velocityShare, p.twistFollow}) {
      out.F32(v);
    }
    out.U32(0);
  }
  array(2, chain.constraints.size());
  for (const BsrConstraintSpec& c : chain.constraints) {
    // Each constraint takes 28 bytes.
    out.U16(c.type);
    out.U8(c.nodeA);
    out.U8(c.nodeB);
    out.F32(c.k);
    out.F32(c.k2);
    out.U32(0);
    out.U32(c.word16);
    out.F32(c.value20);
    out.F32(c.value24);
  }
  array(3, chain.colliders.size());
  for (const BsrColliderSpec& c : chain.colliders) {
    // Each collider takes 40 bytes: type, two name bytes, 8 zero bytes, centre, radius and a
    // second point.
    out.U16(c.type);
    out.U8(c.names[0]);
    out.U8(c.names[1]);
    out.Zeros(8);
    for (float v : c.centre) out.F32(v);
    out.F32(c.radius);
    for (float v : c.endB) out.F32(v);
  }
}

}  // namespace

BsrConstraintSpec BsrDistance(uint8_t a, uint8_t b, float k, float restScale, float maximum, float minimum) {
  // The rest scale is stored as its raw float bits in the integer word16 field.
  return BsrConstraintSpec{0, a, b, k, 0.0f, FloatBits(restScale), maximum, minimum};
}

BsrConstraintSpec BsrCone(uint8_t a, uint8_t b, float k, float k2, float limit) {
  // Both cone kinds use type 2; word16 is 0 for a single limit and 1 for separate Y and Z limits.
  return BsrConstraintSpec{2, a, b, k, k2, 0, limit, 0.0f};
}

BsrConstraintSpec BsrTwoAxes(uint8_t a, uint8_t b, float k, float k2, float limitY, float limitZ) {
  return BsrConstraintSpec{2, a, b, k, k2, 1, limitY, limitZ};
}

BsrColliderSpec BsrSphere(uint16_t name, float x, float y, float z, float radius) {
  // The 16-bit name is split into its low byte and high byte.
  return BsrColliderSpec{0, {static_cast<uint8_t>(name & 0xFF), static_cast<uint8_t>(name >> 8)}, {x, y, z}, radius,
                         {0.0f, 0.0f, 0.0f}};
}

BsrColliderSpec BsrCapsule(int8_t nameA, int8_t nameB, const float a[3], const float b[3], float radius) {
  return BsrColliderSpec{1,
                         {static_cast<uint8_t>(nameA), static_cast<uint8_t>(nameB)},
                         {a[0], a[1], a[2]},
                         radius,
                         {b[0], b[1], b[2]}};
}

Bytes WriteBsr(const BsrSpec& spec) {
  ByteWriter out;
  out.Append("#BSR", 4);
  out.U16(0xFFFE);
  // 36 is the header length; the patched offset words sit at 16, 24 and 32.
  out.U16(36);
  out.U16(1);
  out.U16(2);
  out.U32(static_cast<uint32_t>(spec.chains.size()));
  out.U32(0);  // 16: chain table
  out.U32(0);
  out.U32(0);  // 24: node names
  out.U32(0);
  out.U32(0);  // 32: collider names
  // The chain table starts at 36, right after the header, with one u32 offset per chain.
  const uint32_t chainTable = static_cast<uint32_t>(out.Size());
  out.PatchU32(16, chainTable);
  out.Zeros(4 * spec.chains.size());
  out.PatchU32(24, WriteNames(out, spec.nodeNames));
  out.PatchU32(32, WriteNames(out, spec.colliderNames));
  for (size_t i = 0; i < spec.chains.size(); ++i) {
    // Each chain starts on a 4-byte boundary, and the table slot gets that absolute offset.
    out.Align(4);
    out.PatchU32(chainTable + 4 * i, static_cast<uint32_t>(out.Size()));
    WriteChain(out, spec.chains[i]);
  }
  return out.Take();
}

}  // namespace datagen
