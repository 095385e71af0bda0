#include "tools/datagen/CharacterProps.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/datagen/BattleSfx.h"
#include "tools/datagen/EmoWriter.h"
#include "tools/datagen/FigureMesh.h"
#include "tools/datagen/SkeletonWriter.h"

namespace datagen {

namespace {

// Palette cells of the figure's colour texture besides the named ones: bone white and steel grey.
constexpr int kCellBone = kCellGlove;
constexpr int kCellSteel = 8;

using Rows = std::array<Vec3, 3>;  // a rotation as its three rows (row vectors)

Vec3 Times(const Vec3& v, const Rows& r) {
  Vec3 out{};
  for (int c = 0; c < 3; ++c) out[c] = v[0] * r[0][c] + v[1] * r[1][c] + v[2] * r[2][c];
  return out;
}

Vec3 Plus(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

const Rows kIdentity = {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}};

// A box of a prop in the frame of the node that carries it.
struct PropBox {
  Vec3 centre;
  Vec3 half;
  int cell;
};

// Places the boxes with rotation r and offset o; every vertex follows palette slot 0.
void AddBoxes(MeshBuilder& mesh, const std::vector<PropBox>& boxes, const Rows& r, const Vec3& o) {
  for (const PropBox& b : boxes) {
    mesh.Box(Plus(Times(b.centre, r), o), r[0], r[1], r[2], b.half[0], b.half[1], b.half[2], b.cell, 0);
  }
}

// Three blades reaching past the fingers from a plate on the back of the hand (the hand hangs
// along -y; the figure faces -z).
std::vector<PropBox> ClawBoxes(int32_t costume) {
  std::vector<PropBox> boxes = {{{0.0f, 0.0f, 0.012f}, {0.048f, 0.055f, 0.018f}, costume == 0 ? kCellDark : kCellAccent}};
  for (int k = -1; k <= 1; ++k) {
    const float x = 0.026f * static_cast<float>(k);
    boxes.push_back({{x, -0.17f, 0.0f}, {0.006f, 0.15f, 0.004f}, kCellSteel});
    boxes.push_back({{x, -0.325f, -0.004f}, {0.004f, 0.012f, 0.004f}, kCellSteel});  // hooked tips
  }
  return boxes;
}

// A face plate with two eye slits and a ridge; the second costume's is a half mask.
std::vector<PropBox> MaskBoxes(int32_t costume) {
  if (costume == 0) {
    return {{{0.0f, -0.02f, 0.0f}, {0.1f, 0.125f, 0.014f}, kCellBone},
            {{-0.036f, 0.0f, -0.016f}, {0.024f, 0.008f, 0.004f}, kCellDark},
            {{0.036f, 0.0f, -0.016f}, {0.024f, 0.008f, 0.004f}, kCellDark},
            {{0.0f, 0.06f, -0.018f}, {0.01f, 0.05f, 0.008f}, kCellAccent}};
  }
  return {{{0.0f, 0.01f, 0.0f}, {0.1f, 0.05f, 0.014f}, kCellDark},
          {{-0.036f, 0.0f, -0.016f}, {0.022f, 0.007f, 0.004f}, kCellBone},
          {{0.036f, 0.0f, -0.016f}, {0.022f, 0.007f, 0.004f}, kCellBone}};
}

// The claw leaves the hand turned half round about y and a quarter back about x; its own model
// holds it turned the other way, so that it flies off exactly as it was held.
Rows ClawModelTurn() {
  // Inverse of RotY(pi) x RotX(-pi/2): RotX(pi/2) x RotY(-pi), as rows.
  const Rows rotX = {Vec3{1, 0, 0}, Vec3{0, 0, 1}, Vec3{0, -1, 0}};
  const Rows rotY = {Vec3{-1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, -1}};
  Rows out{};
  for (int i = 0; i < 3; ++i) out[i] = Times(rotX[i], rotY);
  return out;
}

// The bands: seven nodes on the left, six on the right, hanging from the back of the head.
constexpr float kBandStep = 0.07f;
constexpr float kBandRootX = 0.06f;
constexpr float kBandRootZ = 0.2f;

std::string BandName(int side, int k) {
  char name[32];
  if (k == 0) std::snprintf(name, sizeof name, "SCDH_00_00_maskband%c", side == 0 ? 'L' : 'R');
  else std::snprintf(name, sizeof name, "SCD_00_0%d_maskband%c", k, side == 0 ? 'L' : 'R');
  return name;
}

// One skinned part of 48-byte vertices with the figure's material.
PartSpec SkinnedPart(const MeshBuilder& mesh, const std::vector<int16_t>& palette, const Vec3& centre) {
  PartSpec part;
  part.vertexFlags = 0x207;
  part.stride = 48;
  part.vertexCount = mesh.count;
  part.vertices = mesh.bytes;
  part.samplerSets = {{SamplerEntrySpec{0, 2, 2, 0, 0, 1.0f, 1.0f}}};
  SubPartSpec sub;
  sub.referencePoint = {centre[0], centre[1], centre[2], 1};
  sub.indices = mesh.indices;
  sub.palette = palette;
  sub.material = "body";
  part.subParts.push_back(sub);
  part.sphere = {centre[0], centre[1], centre[2], 0.6f};
  return part;
}

MeshSpec MeshOn(int16_t node, const PartSpec& part) {
  VariantSpec variant;
  variant.node = node;
  variant.parts.push_back(part);
  MeshSpec mesh;
  mesh.variants.push_back(variant);
  return mesh;
}

int16_t FindNode(const SkeletonSpec& skeleton, const char* name) {
  for (size_t i = 0; i < skeleton.nodes.size(); ++i) {
    if (skeleton.nodes[i].name == name) return static_cast<int16_t>(i);
  }
  return -1;
}

int16_t AddNode(SkeletonSpec& skeleton, const char* name, int16_t parent, const Vec3& offset) {
  SkeletonNodeSpec node;
  node.name = name;
  node.parent = parent;
  node.bind = TranslationMatrix(offset[0], offset[1], offset[2]);
  skeleton.nodes.push_back(node);
  if (!skeleton.mirrors.empty()) {
    MirrorSpec mirror;
    mirror.source = static_cast<int16_t>(skeleton.nodes.size() - 1);
    skeleton.mirrors.push_back(mirror);
  }
  return static_cast<int16_t>(skeleton.nodes.size() - 1);
}

Vec3 WorldOf(const SkeletonSpec& skeleton, int16_t node) {
  const std::vector<Matrix> world = WorldBinds(skeleton);
  return {world[node][12], world[node][13], world[node][14]};
}

}  // namespace

void AddHeldProps(ModelSpec& model, int32_t costume) {
  SkeletonSpec& skeleton = model.skeleton;
  const int16_t hand = FindNode(skeleton, "RHANDROT");
  const int16_t fingers = FindNode(skeleton, "RHN");
  const int16_t head = FindNode(skeleton, "HEAD");
  const int16_t eye = FindNode(skeleton, "FACE_REYE");
  if (hand < 0 || fingers < 0 || head < 0 || eye < 0) return;
  // The claw rides in the middle of the hand, the mask just before the eyes.
  const Vec3 handAt = WorldOf(skeleton, hand);
  const Vec3 fingersAt = WorldOf(skeleton, fingers);
  const Vec3 headAt = WorldOf(skeleton, head);
  const Vec3 eyeAt = WorldOf(skeleton, eye);
  const Vec3 clawOffset = {(fingersAt[0] - handAt[0]) * 0.5f, (fingersAt[1] - handAt[1]) * 0.5f,
                           (fingersAt[2] - handAt[2]) * 0.5f};
  const Vec3 maskOffset = {-headAt[0], eyeAt[1] - headAt[1], eyeAt[2] - headAt[2] - 0.03f};
  const int16_t clawNode = AddNode(skeleton, "RHOPTION", hand, clawOffset);
  const int16_t maskNode = AddNode(skeleton, "HEOPTION", head, maskOffset);
  const int16_t clawShown = AddNode(skeleton, "GIM4", clawNode, {0, 0, 0});
  const int16_t maskShown = AddNode(skeleton, "GIM5", maskNode, {0, 0, 0});

  const Vec3 clawAt = WorldOf(skeleton, clawNode);
  MeshBuilder claw;
  AddBoxes(claw, ClawBoxes(costume), kIdentity, clawAt);
  model.meshes.push_back(MeshOn(clawShown, SkinnedPart(claw, {clawShown}, clawAt)));

  const Vec3 maskAt = WorldOf(skeleton, maskNode);
  MeshBuilder mask;
  AddBoxes(mask, MaskBoxes(costume), kIdentity, maskAt);
  if (costume == 0) {
    // The bands hang straight down behind the head while the mask is worn.
    for (int side = 0; side < 2; ++side) {
      const float x = side == 0 ? -kBandRootX : kBandRootX;
      const float length = kBandStep * (side == 0 ? 6.0f : 5.0f);
      AddBoxes(mask, {{{x, -length * 0.5f, kBandRootZ}, {0.02f, length * 0.5f, 0.004f}, kCellAccent}}, kIdentity,
               maskAt);
    }
  }
  model.meshes.push_back(MeshOn(maskShown, SkinnedPart(mask, {maskShown}, maskAt)));
}

Bytes BuildClawModel(int32_t costume) {
  ModelSpec model;
  model.materialCount = 1;
  SkeletonSpec& skeleton = model.skeleton;
  AddNode(skeleton, "RHoption", -1, {0, 0, 0});
  const int16_t flying = AddNode(skeleton, "GIM4", 0, {0, 0, 0});
  const int16_t lying = AddNode(skeleton, "GIM6", 0, {0, 0, 0});
  skeleton.explicitIdentity = true;
  skeleton.identity[0] = 0x434C4157;  // the claw's own numbering
  skeleton.identity[1] = static_cast<uint32_t>(costume);
  const Rows turn = ClawModelTurn();
  MeshBuilder flyingMesh;
  AddBoxes(flyingMesh, ClawBoxes(costume), turn, {0, 0, 0});
  model.meshes.push_back(MeshOn(flying, SkinnedPart(flyingMesh, {0}, {0, 0, 0})));
  // Lying, the strap of the plate shows as a dark band across it.
  std::vector<PropBox> lyingBoxes = ClawBoxes(costume);
  lyingBoxes.push_back({{0.0f, 0.03f, 0.03f}, {0.05f, 0.01f, 0.004f}, kCellDark});
  MeshBuilder lyingMesh;
  AddBoxes(lyingMesh, lyingBoxes, turn, {0, 0, 0});
  model.meshes.push_back(MeshOn(lying, SkinnedPart(lyingMesh, {0}, {0, 0, 0})));
  return WriteEmo(model);
}

Bytes BuildMaskModel(int32_t costume) {
  ModelSpec model;
  model.materialCount = 1;
  SkeletonSpec& skeleton = model.skeleton;
  AddNode(skeleton, "HEoption", -1, {0, 0, 0});
  skeleton.explicitIdentity = true;
  skeleton.identity[0] = 0x4D41534B;  // the mask's own numbering
  skeleton.identity[1] = static_cast<uint32_t>(costume);
  MeshBuilder face;
  AddBoxes(face, MaskBoxes(costume), kIdentity, {0, 0, 0});
  model.meshes.push_back(MeshOn(0, SkinnedPart(face, {0}, {0, 0, 0})));
  if (costume != 0) return WriteEmo(model);

  // Each band node lies kBandStep below the one before; a strip runs from every node but the
  // last to the next along the node's x axis, which the game turns along the band.
  std::vector<int16_t> palette;
  MeshBuilder bands;
  for (int side = 0; side < 2; ++side) {
    const int count = side == 0 ? 7 : 6;
    int16_t parent = 0;
    for (int k = 0; k < count; ++k) {
      const Vec3 offset = k == 0 ? Vec3{side == 0 ? -kBandRootX : kBandRootX, 0.0f, kBandRootZ} : Vec3{0.0f, -kBandStep, 0.01f};
      parent = AddNode(skeleton, BandName(side, k).c_str(), parent, offset);
      if (k == count - 1) break;
      const Vec3 at = WorldOf(skeleton, parent);
      const auto slot = static_cast<int16_t>(palette.size());
      palette.push_back(parent);
      bands.Box({at[0] + kBandStep * 0.5f, at[1], at[2]}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, kBandStep * 0.55f, 0.022f,
                0.004f, kCellAccent, slot);
    }
  }
  model.meshes.push_back(MeshOn(0, SkinnedPart(bands, palette, {0, 0, kBandRootZ})));
  return WriteEmo(model);
}

namespace {

// Steel rings on a bar's inharmonic modes; wood has lower, nearly harmonic-free modes that die
// within a few hundredths of a second.
constexpr float kBarModes[4] = {1.0f, 2.76f, 5.40f, 8.93f};
constexpr float kSteelLevels[4] = {1.0f, 0.7f, 0.45f, 0.25f};
constexpr float kWoodModes[4] = {1.0f, 2.32f, 4.25f, 6.63f};
constexpr float kWoodLevels[4] = {1.0f, 0.5f, 0.25f, 0.1f};
constexpr float kPropPeak = 0.8f;

std::vector<float> Steel(float seconds, float hertz, float decay, float click, uint32_t seed, uint32_t rate) {
  const StrikeSpec spec = {seconds, hertz, {kBarModes[0], kBarModes[1], kBarModes[2], kBarModes[3]},
                           {kSteelLevels[0], kSteelLevels[1], kSteelLevels[2], kSteelLevels[3]},
                           decay, click, kPropPeak, seed};
  return MakeStrike(spec, rate);
}

std::vector<float> Wood(float seconds, float hertz, float decay, float click, uint32_t seed, uint32_t rate) {
  const StrikeSpec spec = {seconds, hertz, {kWoodModes[0], kWoodModes[1], kWoodModes[2], kWoodModes[3]},
                           {kWoodLevels[0], kWoodLevels[1], kWoodLevels[2], kWoodLevels[3]},
                           decay, click, kPropPeak, seed};
  return MakeStrike(spec, rate);
}

size_t At(float seconds, uint32_t rate) { return static_cast<size_t>(seconds * static_cast<float>(rate)); }

// A blow and, a little later and softer, the bounce of the thing on the floor.
std::vector<float> WithBounce(std::vector<float> blow, const std::vector<float>& bounce, float after,
                              uint32_t rate) {
  MixInto(blow, bounce, At(after, rate), 0.6f);
  Normalise(blow, kPropPeak);
  return blow;
}

// A swish of the hand, closed by the prop settling into place.
std::vector<float> Catch(std::vector<float> swish, const std::vector<float>& settle, uint32_t rate) {
  const size_t end = swish.size();
  MixInto(swish, settle, end > At(0.05f, rate) ? end - At(0.05f, rate) : 0, 0.6f);
  Normalise(swish, kPropPeak);
  return swish;
}

}  // namespace

const char* PropSoundName(uint32_t cue) {
  static const char* const names[kPropSoundCount] = {"PROP_CLAW_OFF", "PROP_CLAW_LAND", "PROP_CLAW_BACK",
                                                     "PROP_MASK_OFF", "PROP_MASK_LAND", "PROP_MASK_BACK"};
  if (cue < kPropSoundFirst || cue >= kPropSoundFirst + kPropSoundCount) return nullptr;
  return names[cue - kPropSoundFirst];
}

std::vector<float> MakePropSound(uint32_t cue, uint32_t rate) {
  const uint32_t seed = 900u + cue;
  switch (cue) {
    case 60:  // the claw torn off: a bright clang that rings on
      return Steel(0.6f, 1180.0f, 0.3f, 0.6f, seed, rate);
    case 61:  // the claw hits the floor and bounces once
      return WithBounce(Steel(0.4f, 940.0f, 0.1f, 0.8f, seed, rate), Steel(0.25f, 1050.0f, 0.08f, 0.8f, seed + 16, rate),
                        0.14f, rate);
    case 62:  // snatched up: a swish, then the steel clicks into the hand
      return Catch(MakeWhoosh(0.24f, 600.0f, 2600.0f, kPropPeak, seed, rate),
                   Steel(0.12f, 2100.0f, 0.04f, 0.5f, seed + 16, rate), rate);
    case 63:  // the mask knocked off: a dry crack of wood
      return Wood(0.25f, 520.0f, 0.035f, 1.0f, seed, rate);
    case 64:  // the mask knocks on the floor and bounces once
      return WithBounce(Wood(0.2f, 360.0f, 0.04f, 0.8f, seed, rate), Wood(0.15f, 360.0f, 0.03f, 0.8f, seed + 16, rate),
                        0.09f, rate);
    case 65:  // put back on: a swish and a soft tap on the face
      return Catch(MakeWhoosh(0.28f, 400.0f, 1800.0f, kPropPeak, seed, rate),
                   Wood(0.08f, 600.0f, 0.02f, 0.4f, seed + 16, rate), rate);
    default:
      return {};
  }
}

}  // namespace datagen
