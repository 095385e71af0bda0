/*
 * Serialises a SkeletonSpec into one block: a 64-byte header of counts and offsets is zeroed
 * first, then each optional section (nodes, names, groups, mirror rules, inverse binds, IK
 * records) is appended and its start patched into the header. A section that is not written leaves
 * its header offset at zero. The matrix helpers convert to Mat44 by raw copy, so both types must
 * share the same 16-float order.
 */
#include "tools/datagen/SkeletonWriter.h"

#include <cmath>
#include <cstring>

#include "core/Mat44.h"

namespace datagen {

namespace {

constexpr size_t kHeaderSize = 64;

Mat44 ToMat44(const Matrix& m) {
  Mat44 out;
  std::memcpy(out.m, m.data(), sizeof(out.m));
  return out;
}

Matrix FromMat44(const Mat44& m) {
  Matrix out;
  std::memcpy(out.data(), m.m, sizeof(m.m));
  return out;
}

// An XOR-then-multiply hash over every name followed by "/", so reordering, renaming or adding a
// node changes it, and "ab","c" differs from "a","bc"; the header's two identity words use two
// seeds.
uint32_t HashNames(const SkeletonSpec& spec, uint32_t seed) {
  uint32_t hash = seed;
  for (const SkeletonNodeSpec& node : spec.nodes) {
    for (char c : node.name + "/") hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  }
  return hash;
}

void WriteMatrix(ByteWriter& out, const Matrix& m) {
  for (float value : m) out.F32(value);
}

// First child and next sibling of every node, in index order.
void ChildLinks(const SkeletonSpec& spec, std::vector<int16_t>& child,
                std::vector<int16_t>& sibling) {
  // lastChild keeps where each parent's list ends, so siblings chain in index order; nodes 1 and 2
  // under parent 0 give child[0] = 1 and sibling[1] = 2. Every parent index must be below n.
  const size_t n = spec.nodes.size();
  child.assign(n, -1);
  sibling.assign(n, -1);
  std::vector<int16_t> lastChild(n, -1);
  for (size_t i = 0; i < n; ++i) {
    const int16_t parent = spec.nodes[i].parent;
    if (parent < 0) continue;
    if (lastChild[parent] < 0) {
      child[parent] = static_cast<int16_t>(i);
    } else {
      sibling[lastChild[parent]] = static_cast<int16_t>(i);
    }
    lastChild[parent] = static_cast<int16_t>(i);
  }
  // Roots are siblings of one another too.
  int16_t lastRoot = -1;
  for (size_t i = 0; i < n; ++i) {
    if (spec.nodes[i].parent >= 0) continue;
    if (lastRoot >= 0) sibling[lastRoot] = static_cast<int16_t>(i);
    lastRoot = static_cast<int16_t>(i);
  }
}

// A table of u32 offsets to NUL-terminated names, the names right after it.
void WriteNameTable(ByteWriter& out, size_t tableAt, const std::vector<std::string>& names) {
  // The table is reserved first so each patched offset points past it; tableAt must equal
  // out.Size() on entry.
  out.Zeros(4 * names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    out.PatchU32(tableAt + 4 * i, static_cast<uint32_t>(out.Size()));
    out.CString(names[i]);
  }
  out.Align(16);
}

void WriteIkRecord(ByteWriter& out, const IkSpec& ik) {
  // The fixed fields take 12 bytes; blend records add three floats (24 in all), chains two indices
  // (16). A larger explicit size only adds zero padding.
  const uint16_t natural = ik.type == 1 ? 24 : 16;
  const uint16_t size = ik.size != 0 ? ik.size : natural;
  const size_t start = out.Size();
  out.U16(static_cast<uint16_t>(ik.type));
  out.U16(size);
  out.U8(ik.subType);
  out.U8(ik.flags);
  out.U16(static_cast<uint16_t>(ik.a));
  out.U16(static_cast<uint16_t>(ik.b));
  out.U16(static_cast<uint16_t>(ik.k));
  if (ik.type == 1) {
    out.F32(ik.translationWeight);
    out.F32(ik.rotationWeight);
    out.F32(ik.scaleWeight);
  } else {
    out.U16(static_cast<uint16_t>(ik.d));
    out.U16(static_cast<uint16_t>(ik.e));
  }
  while (out.Size() < start + size) out.U8(0);
}

}  // namespace

Matrix IdentityMatrix() { return Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

Matrix TranslationMatrix(float x, float y, float z) {
  return Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

Matrix RotationTranslationMatrix(float ax, float ay, float az, float x, float y, float z) {
  Mat44 m;
  Mat44RotationXYZ(m, ax, ay, az);
  m.m[3][0] = x;
  m.m[3][1] = y;
  m.m[3][2] = z;
  return FromMat44(m);
}

// Each parent must come before its children, since world[parent] is read as already computed. A
// child translated by (0, 1, 0) under a parent at (0, 0.9, 0) ends at (0, 1.9, 0).
std::vector<Matrix> WorldBinds(const SkeletonSpec& spec) {
  std::vector<Matrix> world(spec.nodes.size());
  for (size_t i = 0; i < spec.nodes.size(); ++i) {
    const SkeletonNodeSpec& node = spec.nodes[i];
    if (node.parent < 0) {
      world[i] = node.bind;
      continue;
    }
    Mat44 product;
    Mat44Multiply(product, ToMat44(node.bind), ToMat44(world[node.parent]));
    world[i] = FromMat44(product);
  }
  return world;
}

Bytes WriteSkeleton(const SkeletonSpec& spec) {
  ByteWriter out;
  // Header layout: node, group and IK counts at 0, 2 and 4; offsets to nodes 8, names 12, groups
  // 16, group names 20, mirrors 24, inverse binds 28, IK 32; base node at 54; identity words at 56
  // and 60.
  out.Zeros(kHeaderSize);
  const size_t n = spec.nodes.size();
  out.PatchU16(0, static_cast<uint16_t>(n));
  out.PatchU16(2, static_cast<uint16_t>(spec.groups.size()));
  out.PatchU16(4, static_cast<uint16_t>(spec.ik.size()));
  out.PatchU16(54, static_cast<uint16_t>(spec.baseNode));
  out.PatchU32(56, spec.explicitIdentity ? spec.identity[0] : HashNames(spec, 2166136261u));
  out.PatchU32(60, spec.explicitIdentity ? spec.identity[1] : HashNames(spec, 84696351u));

  std::vector<int16_t> child, sibling;
  ChildLinks(spec, child, sibling);
  // Each node record is 80 bytes: parent, first child, sibling, four zero bytes, flags, bone
  // length and the bind matrix; a -1 link is stored as 0xFFFF.
  if (n != 0) {
    out.PatchU32(8, static_cast<uint32_t>(out.Size()));
    for (size_t i = 0; i < n; ++i) {
      const SkeletonNodeSpec& node = spec.nodes[i];
      out.U16(static_cast<uint16_t>(node.parent));
      out.U16(static_cast<uint16_t>(child[i]));
      out.U16(static_cast<uint16_t>(sibling[i]));
      out.Zeros(4);
      out.U16(node.flags);
      out.F32(node.boneLength);
      WriteMatrix(out, node.bind);
    }
  }
  if (spec.names && n != 0) {
    out.PatchU32(12, static_cast<uint32_t>(out.Size()));
    std::vector<std::string> names;
    for (const SkeletonNodeSpec& node : spec.nodes) names.push_back(node.name);
    WriteNameTable(out, out.Size(), names);
  }
  if (!spec.groups.empty()) {
    const size_t groups = out.Size();
    out.PatchU32(16, static_cast<uint32_t>(groups));
    out.Zeros(8 * spec.groups.size());
    for (size_t g = 0; g < spec.groups.size(); ++g) {
      const size_t record = groups + 8 * g;
      out.PatchU16(record, static_cast<uint16_t>(spec.groups[g].nodes.size()));
      // The 8-byte group record holds its node count at +0 and, at +4, the offset of its node list
      // counted from the record itself, not from the block start.
      out.PatchU32(record + 4, static_cast<uint32_t>(out.Size() - record));
      for (int16_t node : spec.groups[g].nodes) out.U16(static_cast<uint16_t>(node));
      out.Align(4);
    }
    out.Align(16);
    // Group names follow the groups only after 16-byte alignment, and their table offset goes to
    // header byte 20.
    out.PatchU32(20, static_cast<uint32_t>(out.Size()));
    std::vector<std::string> names;
    for (const NodeGroupSpec& group : spec.groups) names.push_back(group.name);
    WriteNameTable(out, out.Size(), names);
  }
  if (!spec.mirrors.empty()) {
    out.PatchU32(24, static_cast<uint32_t>(out.Size()));
    for (const MirrorSpec& mirror : spec.mirrors) {
      // Three 5-bit rotation rules fill bits 0-14 and the flip flags bits 16, 21 and 26; rotation
      // {1, 0, 0} with x flipped gives 0x10001. Each mirror entry takes 8 bytes.
      uint32_t rules = (mirror.rotation[0] & 31u) | (mirror.rotation[1] & 31u) << 5 |
                       (mirror.rotation[2] & 31u) << 10;
      for (int axis = 0; axis < 3; ++axis) {
        if (mirror.flip[axis]) rules |= 1u << (16 + 5 * axis);
      }
      out.U32(rules);
      out.U16(static_cast<uint16_t>(mirror.source));
      out.U16(0);
    }
    out.Align(16);
  }
  // One inverted world bind per node, in node order, each taken from WorldBinds.
  if (spec.inverseBinds && n != 0) {
    out.PatchU32(28, static_cast<uint32_t>(out.Size()));
    for (const Matrix& world : WorldBinds(spec)) {
      Mat44 inverse;
      Mat44Inverse(inverse, ToMat44(world));
      WriteMatrix(out, FromMat44(inverse));
    }
  }
  // Records vary in size by kind, so this section is aligned to 16 only once at its end.
  if (!spec.ik.empty()) {
    out.PatchU32(32, static_cast<uint32_t>(out.Size()));
    for (const IkSpec& ik : spec.ik) WriteIkRecord(out, ik);
    out.Align(16);
  }
  return out.Take();
}

}  // namespace datagen
