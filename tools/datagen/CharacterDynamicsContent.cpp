/*
 * Adds a costume's swinging strands to a fighter: extra skeleton nodes, tapering boxes skinned to
 * them, and the "#BSR" block that simulates them. StrandsOf supplies the one strand list that all
 * three public functions walk. NodeName gives the same names everywhere, so mesh lookups and
 * dynamics node names match the skeleton. AddStrandNodes must run before AddStrandMeshes, which
 * finds each strand by its first node's name and skips any strand it cannot find.
 */
#include "tools/datagen/CharacterDynamicsContent.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/datagen/BsrWriter.h"
#include "tools/datagen/CharacterContent.h"

namespace datagen {

namespace {

// One strand: `count` nodes named prefix_00.. below the body node `parent`, the first at
// `offset` (metres at 1.75 m) from it, each `segment` further along `direction`.
struct StrandDef {
  const char* prefix;
  const char* parent;
  Vec3 offset;
  Vec3 direction;
  int32_t count;
  float segment;
  float width;  // half sizes of the boxes
  float depth;
  float taper;  // the width lost per node
  int32_t cell;
  int32_t chain;  // 0 the hair, 1 the cloth
};

const StrandDef kHair = {"SCD_HAIR", "HEAD", {0.0f, 0.2f, 0.09f}, {0.0f, -0.78f, 0.62f}, 5, 0.075f,
                         0.032f, 0.026f, 0.004f, kCellHair, 0};
const StrandDef kBelt[2] = {
    {"SCD_BELTL", "WAIST", {-0.07f, 0.01f, -0.115f}, {-0.12f, -1.0f, -0.1f}, 4, 0.065f, 0.022f, 0.005f, 0.0f,
     kCellAccent, 1},
    {"SCD_BELTR", "WAIST", {-0.035f, 0.01f, -0.115f}, {0.05f, -1.0f, -0.12f}, 4, 0.07f, 0.022f, 0.005f, 0.0f,
     kCellAccent, 1}};
const StrandDef kScarf[2] = {
    {"SCD_SCARFL", "NECK", {-0.045f, 0.03f, 0.075f}, {-0.15f, -1.0f, 0.35f}, 4, 0.085f, 0.035f, 0.007f, 0.002f,
     kCellAccent, 1},
    {"SCD_SCARFR", "NECK", {0.045f, 0.03f, 0.075f}, {0.12f, -1.0f, 0.3f}, 4, 0.08f, 0.035f, 0.007f, 0.002f,
     kCellAccent, 1}};

// Costume 0 gets the belt tails. Every other costume value gets the scarf ends.
std::vector<StrandDef> StrandsOf(int32_t costume) {
  if (costume == 0) return {kHair, kBelt[0], kBelt[1]};
  return {kHair, kScarf[0], kScarf[1]};
}

std::string NodeName(const StrandDef& strand, int32_t i) {
  char name[32];
  std::snprintf(name, sizeof name, "%s_%02d", strand.prefix, i);
  return name;
}

// The input must have nonzero length. All strand directions here are nonzero constants.
Vec3 Unit(const Vec3& v) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return {v[0] / length, v[1] / length, v[2] / length};
}

Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// A frame whose X axis runs along the strand: the dynamics write the strand back by turning each
// node's X axis onto the next particle.
Matrix AlongMatrix(const Vec3& direction, const Vec3& translation) {
  const Vec3 x = Unit(direction);
  // When X is almost parallel to the world X axis, world Y is used as the helper so the cross
  // product does not collapse. For the hair, the unit direction has x[0] = 0, so the helper is
  // world X.
  const Vec3 helper = std::fabs(x[0]) > 0.9f ? Vec3{0.0f, 1.0f, 0.0f} : Vec3{1.0f, 0.0f, 0.0f};
  const Vec3 z = Unit(Cross(x, helper));
  // z × x completes an orthonormal frame. Its rows fill elements 0-2, 4-6 and 8-10, and the
  // translation fills 12-14.
  const Vec3 y = Cross(z, x);
  const Vec3 rows[3] = {x, y, z};
  Matrix m = IdentityMatrix();
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m[4 * r + c] = rows[r][c];
  }
  m[12] = translation[0];
  m[13] = translation[1];
  m[14] = translation[2];
  return m;
}

// Returns -1 when no node has the name. AddStrandNodes then stores -1 as the parent.
int16_t FindNode(const SkeletonSpec& skeleton, const std::string& name) {
  for (size_t i = 0; i < skeleton.nodes.size(); ++i) {
    if (skeleton.nodes[i].name == name) return static_cast<int16_t>(i);
  }
  return -1;
}

}  // namespace

void AddStrandNodes(SkeletonSpec& skeleton, float scale, int32_t costume) {
  for (const StrandDef& strand : StrandsOf(costume)) {
    int16_t parent = FindNode(skeleton, strand.parent);
    for (int32_t i = 0; i < strand.count; ++i) {
      SkeletonNodeSpec node;
      node.name = NodeName(strand, i);
      node.parent = parent;
      // Only the first node carries the offset and the turn onto the strand direction. Each later
      // node steps `segment` along its parent's X axis, so the whole strand follows the first
      // frame.
      if (i == 0) {
        const Vec3 at = {strand.offset[0] * scale, strand.offset[1] * scale, strand.offset[2] * scale};
        node.bind = AlongMatrix(strand.direction, at);
      } else {
        node.bind = TranslationMatrix(strand.segment * scale, 0.0f, 0.0f);
      }
      // This is the index the node is about to get. It makes the next node a child of this one and
      // serves as the mirror record's source.
      parent = static_cast<int16_t>(skeleton.nodes.size());
      skeleton.nodes.push_back(node);
      // Mirror records are added only when the skeleton already keeps them. Each strand node's
      // record names the node itself as the source.
      if (!skeleton.mirrors.empty()) {
        MirrorSpec mirror;
        mirror.source = parent;
        skeleton.mirrors.push_back(mirror);
      }
    }
  }
}

SubPartSpec AddStrandMeshes(MeshBuilder& mesh, const SkeletonSpec& skeleton, float scale, int32_t costume) {
  const std::vector<Matrix> world = WorldBinds(skeleton);
  auto at = [&](int n) { return Vec3{world[n][12], world[n][13], world[n][14]}; };
  SubPartSpec sub;
  const size_t firstIndex = mesh.indices.size();
  for (const StrandDef& strand : StrandsOf(costume)) {
    const int16_t first = FindNode(skeleton, NodeName(strand, 0));
    if (first < 0) continue;
    const Vec3 along = Unit(strand.direction);
    for (int32_t i = 0; i < strand.count; ++i) {
      // Relies on AddStrandNodes having appended each strand's nodes consecutively.
      const int16_t node = static_cast<int16_t>(first + i);
      const Vec3 a = at(node);
      // The last box runs on along the strand.
      const Vec3 b = i + 1 < strand.count
                         ? at(node + 1)
                         : Vec3{a[0] + along[0] * strand.segment * scale * 0.8f,
                                a[1] + along[1] * strand.segment * scale * 0.8f,
                                a[2] + along[2] * strand.segment * scale * 0.8f};
      // Worked example: a hair node 4 at scale 1 gets 0.032 - 4 × 0.004 = 0.016.
      const float width = (strand.width - strand.taper * static_cast<float>(i)) * scale;
      // The slot is the node's position in this sub-part's palette. The push below keeps slot and
      // palette entry in step.
      const auto slot = static_cast<int16_t>(sub.palette.size());
      mesh.Segment(a, b, width, strand.depth * scale, 0.01f * scale, strand.cell, slot);
      sub.palette.push_back(node);
    }
  }
  // The indices Segment added move into the sub-part and the mesh's own list is cut back. The
  // vertices stay in the mesh.
  sub.indices.assign(mesh.indices.begin() + static_cast<std::ptrdiff_t>(firstIndex), mesh.indices.end());
  mesh.indices.resize(firstIndex);
  sub.material = "body";
  return sub;
}

Bytes BuildDynamicsBlock(const CharacterLook& look, int32_t costume) {
  // Scale relative to the 1.75 m reference. A 1.89 m figure gives 1.08.
  const float s = look.height / 1.75f;
  BsrSpec spec;
  // The first argument of each BsrSphere and BsrCapsule indexes this list: 0 HEAD, 1 NECK, 2
  // CHEST, 3 WAIST, 4 and 5 the lower legs.
  spec.colliderNames = {"HEAD", "NECK", "CHEST", "WAIST", "LLEG2", "RLEG2"};
  spec.chains.resize(2);
  BsrChainSpec& hair = spec.chains[0];
  hair.drag1 = 0.3f;
  hair.drag2 = 0.05f;
  hair.floorHeight = 0.02f;
  hair.colliders = {BsrSphere(0, 0.0f, 0.11f * s, 0.0f, 0.1f * s), BsrSphere(1, 0.0f, 0.03f * s, 0.0f, 0.055f * s),
                    BsrSphere(2, 0.0f, 0.12f * s, 0.0f, 0.13f * s)};
  BsrChainSpec& cloth = spec.chains[1];
  cloth.drag1 = 0.25f;
  cloth.drag2 = 0.05f;
  cloth.floorHeight = 0.01f;
  // The belt tails meet a WAIST sphere and capsules on both lower legs. The scarf ends meet CHEST
  // and WAIST spheres.
  if (costume == 0) {
    const float knee[3] = {0.0f, 0.0f, 0.0f};
    const float hip[3] = {0.0f, 0.0f, 0.0f};
    cloth.colliders = {BsrSphere(3, 0.0f, 0.0f, 0.0f, 0.12f * s), BsrCapsule(4, -1, knee, hip, 0.075f * s),
                       BsrCapsule(5, -1, knee, hip, 0.075f * s)};
  } else {
    cloth.colliders = {BsrSphere(2, 0.0f, 0.1f * s, 0.0f, 0.15f * s), BsrSphere(3, 0.0f, 0.05f * s, 0.0f, 0.13f * s)};
  }
  for (const StrandDef& strand : StrandsOf(costume)) {
    BsrChainSpec& chain = spec.chains[static_cast<size_t>(strand.chain)];
    const Vec3 d = Unit(strand.direction);
    // nodeNames is shared by both chains, so particle and constraint indices count across all
    // strands in list order.
    const auto firstName = static_cast<uint32_t>(spec.nodeNames.size());
    // The root's rest direction: the X axis of RotY(a) x RotZ(b) is (cos a cos b, cos a sin b, -sin a).
    chain.pinned.push_back({firstName, std::asin(-d[2]), std::atan2(d[1], d[0])});
    const bool hairStrand = strand.chain == 0;
    for (int32_t i = 0; i < strand.count; ++i) {
      spec.nodeNames.push_back(NodeName(strand, i));
      BsrParticleSpec particle{firstName + static_cast<uint32_t>(i), hairStrand ? 0.2f : 0.15f, 0.02f * s, 0.4f};
      particle.twistFollow = 0.5f;
      chain.particles.push_back(particle);
      // The first node has no predecessor, so links start at the second node.
      if (i == 0) continue;
      // The indices are narrowed to 8 bits, so they must stay below 256. Each costume has 5 + 4 +
      // 4 = 13 nodes.
      const auto a = static_cast<uint8_t>(firstName + static_cast<uint32_t>(i) - 1);
      const auto b = static_cast<uint8_t>(firstName + static_cast<uint32_t>(i));
      // Every neighbouring pair gets a distance link and a cone link. The cone's last value is 0.7
      // for hair and 0.5 for cloth.
      chain.constraints.push_back(BsrDistance(a, b, 6.0f, 1.0f, 1.1f, 0.9f));
      chain.constraints.push_back(BsrCone(a, b, 2.0f, 0.0f, hairStrand ? 0.7f : 0.5f));
    }
  }
  return WriteBsr(spec);
}

}  // namespace datagen
