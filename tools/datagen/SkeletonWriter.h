#pragma once
// Writes skeleton blocks, the part that "#EMO" models and "#EMA" motions share. A block's offsets
// count from its own first byte, so it can be placed anywhere in a file. First-child and sibling
// links are derived from the parents; inverse bind matrices, when asked for, are the inverses of
// the world bind matrices.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datagen/ByteWriter.h"

namespace datagen {

using Matrix = std::array<float, 16>;  // row vectors, translation in the last row

Matrix IdentityMatrix();
Matrix TranslationMatrix(float x, float y, float z);
// RotX(ax) x RotY(ay) x RotZ(az) (radians), then the translation.
Matrix RotationTranslationMatrix(float ax, float ay, float az, float x, float y, float z);

struct SkeletonNodeSpec {
  std::string name;
  int16_t parent = -1;
  uint16_t flags = 0;
  float boneLength = 0.0f;
  Matrix bind = IdentityMatrix();
};

struct NodeGroupSpec {
  std::string name;
  std::vector<int16_t> nodes;
};

struct MirrorSpec {
  int16_t source = -1;
  uint8_t rotation[3] = {0, 0, 0};  // rule per axis: 1 negate, 2 a -> 180 - a, 3 a -> -180 - a
  bool flip[3] = {false, false, false};
};

struct IkSpec {
  int16_t type = 0;       // 0 chain, 1 blend constraint
  uint8_t subType = 0;    // chains: 0 aim, 2 two-bone
  uint8_t flags = 0;
  int16_t a = -1, b = -1, k = -1, d = -1, e = -1;
  float translationWeight = 0.0f, rotationWeight = 0.0f, scaleWeight = 0.0f;  // blend only
  uint16_t size = 0;      // 0: the size of the record's kind
};

struct SkeletonSpec {
  std::vector<SkeletonNodeSpec> nodes;
  std::vector<NodeGroupSpec> groups;
  std::vector<MirrorSpec> mirrors;  // empty: no mirror table; else one per node
  std::vector<IkSpec> ik;
  bool inverseBinds = true;
  bool names = true;
  int16_t baseNode = 0;
  // Identity words; when not set, a hash of the node names.
  bool explicitIdentity = false;
  uint32_t identity[2] = {0, 0};
};

Bytes WriteSkeleton(const SkeletonSpec& spec);

// The world bind matrix of every node (local x parent's world).
std::vector<Matrix> WorldBinds(const SkeletonSpec& spec);

}  // namespace datagen
