#include "tools/datagen/CharacterContent.h"
#include "tools/datagen/CharacterProps.h"
#include "tools/datagen/CommandDataWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "battle/chara/CharacterDataManager.h"
#include "graphics/model/ModelData.h"
#include "graphics/model/Motion.h"
#include "io/EmbContainer.h"
#include "tools/datagen/ActionScriptWriter.h"
#include "tools/datagen/AdxEncoder.h"
#include "tools/datagen/BattleSfx.h"
#include "tools/datagen/CharacterCameraContent.h"
#include "tools/datagen/CompressWriters.h"
#include "tools/datagen/CueSheetWriter.h"
#include "tools/datagen/DataTree.h"
#include "tools/datagen/DdsWriter.h"
#include "tools/datagen/EmaWriter.h"
#include "tools/datagen/EmbWriter.h"
#include "tools/datagen/EmmWriter.h"
#include "tools/datagen/CharacterDynamicsContent.h"
#include "tools/datagen/EmoWriter.h"
#include "tools/datagen/FigureMesh.h"
#include "tools/datagen/SoundContent.h"

namespace datagen {

namespace {

// Skeleton nodes of every sample character.
enum Node : int16_t {
  kTrs, kLnd, kWaist, kStomach, kChest, kNeck, kHead, kHen, kLeftEye, kRightEye,
  kLArm1, kLArm2, kLHandRot, kLHn, kRArm1, kRArm2, kRHandRot, kRHn,
  kLLeg1, kLLeg2, kLFoot, kLFn, kRLeg1, kRLeg2, kRFoot, kRFn, kNodeCount
};

const char* const kNodeNames[kNodeCount] = {
    "TRS",   "LND",   "WAIST",    "STOMACH", "CHEST", "NECK",  "HEAD",     "HEN",    "FACE_LEYE",
    "FACE_REYE", "LARM1", "LARM2", "LHANDROT", "LHN", "RARM1", "RARM2", "RHANDROT", "RHN",
    "LLEG1", "LLEG2", "LFOOT",    "LFN",     "RLEG1", "RLEG2", "RFOOT",    "RFN"};

const int16_t kParents[kNodeCount] = {-1, kTrs, kTrs, kWaist, kStomach, kChest, kNeck, kHead, kHead,
                                      kHead, kChest, kLArm1, kLArm2, kLHandRot, kChest, kRArm1,
                                      kRArm2, kRHandRot, kWaist, kLLeg1, kLLeg2, kLFoot, kWaist,
                                      kRLeg1, kRLeg2, kRFoot};

int16_t Partner(int16_t node) {
  if (node == kLeftEye) return kRightEye;
  if (node == kRightEye) return kLeftEye;
  if (node >= kLArm1 && node <= kLHn) return static_cast<int16_t>(node + 4);
  if (node >= kRArm1 && node <= kRHn) return static_cast<int16_t>(node - 4);
  if (node >= kLLeg1 && node <= kLFn) return static_cast<int16_t>(node + 4);
  if (node >= kRLeg1 && node <= kRFn) return static_cast<int16_t>(node - 4);
  return node;
}

struct Proportions {
  float s;         // overall scale
  float hip;       // waist height
  float shoulder;  // half shoulder width
  float hipWidth;
  float upperArm, foreArm, hand;
  float thigh, shin, ankle, foot;
};

Proportions ProportionsOf(const CharacterLook& look) {
  Proportions p;
  p.s = look.height / 1.75f;
  p.thigh = 0.42f * p.s * look.legLength;
  p.shin = 0.42f * p.s * look.legLength;
  p.ankle = 0.08f * p.s;
  p.hip = p.thigh + p.shin + p.ankle + 0.05f * p.s;
  p.shoulder = 0.19f * p.s * look.build;
  p.hipWidth = 0.1f * p.s * look.build;
  p.upperArm = 0.29f * p.s * look.armLength;
  p.foreArm = 0.26f * p.s * look.armLength;
  p.hand = 0.09f * p.s;
  p.foot = 0.18f * p.s;
  return p;
}

// Local bind translations; the figure faces -z with its left side at -x.
std::array<Vec3, kNodeCount> LocalOffsets(const Proportions& p) {
  std::array<Vec3, kNodeCount> t{};
  t[kWaist] = {0, p.hip, 0};
  t[kStomach] = {0, 0.13f * p.s, 0};
  t[kChest] = {0, 0.17f * p.s, 0};
  t[kNeck] = {0, 0.24f * p.s, 0};
  t[kHead] = {0, 0.08f * p.s, 0};
  t[kHen] = {0, 0.24f * p.s, 0};
  t[kLeftEye] = {-0.035f * p.s, 0.11f * p.s, -0.1f * p.s};
  t[kRightEye] = {0.035f * p.s, 0.11f * p.s, -0.1f * p.s};
  t[kLArm1] = {-p.shoulder, 0.2f * p.s, 0};
  t[kLArm2] = {0, -p.upperArm, 0};
  t[kLHandRot] = {0, -p.foreArm, 0};
  t[kLHn] = {0, -p.hand, 0};
  t[kLLeg1] = {-p.hipWidth, -0.05f * p.s, 0};
  t[kLLeg2] = {0, -p.thigh, 0};
  t[kLFoot] = {0, -p.shin, 0};
  t[kLFn] = {0, -p.ankle, -p.foot};
  for (int n = kRArm1; n <= kRHn; ++n) t[n] = {-t[n - 4][0], t[n - 4][1], t[n - 4][2]};
  for (int n = kRLeg1; n <= kRFn; ++n) t[n] = {-t[n - 4][0], t[n - 4][1], t[n - 4][2]};
  return t;
}

SkeletonSpec MakeSkeleton(const CharacterLook& look) {
  const auto offsets = LocalOffsets(ProportionsOf(look));
  SkeletonSpec spec;
  for (int n = 0; n < kNodeCount; ++n) {
    SkeletonNodeSpec node;
    node.name = kNodeNames[n];
    node.parent = kParents[n];
    node.bind = TranslationMatrix(offsets[n][0], offsets[n][1], offsets[n][2]);
    spec.nodes.push_back(node);
  }
  spec.groups = {{"BODY", {kTrs, kWaist, kStomach, kChest}},
                 {"HEAD", {kNeck, kHead, kHen, kLeftEye, kRightEye}},
                 {"LARM", {kLArm1, kLArm2, kLHandRot, kLHn}},
                 {"LLEG", {kLLeg1, kLLeg2, kLFoot, kLFn}},
                 {"RARM", {kRArm1, kRArm2, kRHandRot, kRHn}},
                 {"RLEG", {kRLeg1, kRLeg2, kRFoot, kRFn}}};
  for (int n = 0; n < kNodeCount; ++n) {
    MirrorSpec mirror;
    mirror.source = Partner(static_cast<int16_t>(n));
    mirror.rotation[1] = 1;  // mirrored across x = 0: turns about y and z change sign
    mirror.rotation[2] = 1;
    mirror.flip[0] = true;
    spec.mirrors.push_back(mirror);
  }
  spec.baseNode = kTrs;
  spec.explicitIdentity = true;
  spec.identity[0] = 0x43484152;  // one numbering for the whole roster
  spec.identity[1] = 1;
  return spec;
}

// ---- mesh ----

Bytes BuildModel(const CharacterLook& look, int32_t costume, bool withProps) {
  SkeletonSpec skeleton = MakeSkeleton(look);
  AddStrandNodes(skeleton, ProportionsOf(look).s, costume);
  const std::vector<Matrix> world = WorldBinds(skeleton);
  auto at = [&](int n) { return Vec3{world[n][12], world[n][13], world[n][14]}; };
  const Proportions p = ProportionsOf(look);
  const float s = p.s;
  const float b = look.build;
  MeshBuilder mesh;
  const Vec3 x = {1, 0, 0}, y = {0, 1, 0}, z = {0, 0, 1};

  // Torso: hips, belly and chest, shaped wider at the shoulders.
  mesh.Box({0, p.hip, 0}, x, y, z, 0.15f * s * b, 0.09f * s, 0.1f * s, kCellBottom, kWaist);
  const Vec3 belly = at(kStomach);
  mesh.Box({belly[0], belly[1] + 0.06f * s, belly[2]}, x, y, z, 0.14f * s * b, 0.1f * s, 0.095f * s,
           costume == 0 ? kCellTop : kCellAccent, kStomach);
  const Vec3 chest = at(kChest);
  mesh.Box({chest[0], chest[1] + 0.1f * s, chest[2]}, x, y, z, 0.19f * s * b, 0.13f * s, 0.11f * s, kCellTop,
           kChest);
  // Neck, head with hair and eyes.
  mesh.Segment(at(kNeck), at(kHead), 0.05f * s, 0.05f * s, 0.0f, kCellSkin, kNeck);
  const Vec3 head = at(kHead);
  mesh.Box({head[0], head[1] + 0.11f * s, head[2]}, x, y, z, 0.085f * s, 0.115f * s, 0.1f * s, kCellSkin, kHead);
  mesh.Box({head[0], head[1] + 0.2f * s, head[2] + 0.015f * s}, x, y, z, 0.095f * s, 0.045f * s, 0.11f * s,
           kCellHair, kHead);
  mesh.Box({head[0], head[1] + 0.13f * s, head[2] + 0.09f * s}, x, y, z, 0.09f * s, 0.07f * s, 0.025f * s,
           kCellHair, kHead);
  for (int eye : {kLeftEye, kRightEye}) {
    const Vec3 e = at(eye);
    mesh.Box({e[0], e[1], e[2] - 0.005f * s}, x, y, z, 0.018f * s, 0.012f * s, 0.008f * s, kCellDark,
             static_cast<int16_t>(eye));
  }
  // Limbs of both sides.
  for (int side = 0; side < 2; ++side) {
    const int arm = side == 0 ? kLArm1 : kRArm1;
    const int leg = side == 0 ? kLLeg1 : kRLeg1;
    const int sleeve = costume == 0 ? kCellSkin : kCellTop;
    mesh.Segment(at(arm), at(arm + 1), 0.055f * s * b, 0.055f * s * b, 0.03f * s, sleeve,
                 static_cast<int16_t>(arm));
    mesh.Segment(at(arm + 1), at(arm + 2), 0.045f * s * b, 0.045f * s * b, 0.01f * s, kCellSkin,
                 static_cast<int16_t>(arm + 1));
    mesh.Segment(at(arm + 2), at(arm + 3), 0.05f * s, 0.035f * s, 0.02f * s, kCellGlove,
                 static_cast<int16_t>(arm + 2));
    mesh.Segment(at(leg), at(leg + 1), 0.075f * s * b, 0.075f * s * b, 0.03f * s, kCellBottom,
                 static_cast<int16_t>(leg));
    mesh.Segment(at(leg + 1), at(leg + 2), 0.06f * s * b, 0.06f * s * b, 0.02f * s, kCellBottom,
                 static_cast<int16_t>(leg + 1));
    const Vec3 ankle = at(leg + 2);
    const Vec3 toe = at(leg + 3);
    mesh.Box({ankle[0], toe[1] + 0.04f * s, (ankle[2] + toe[2]) * 0.5f - 0.02f * s}, x, y, z, 0.05f * s,
             0.045f * s, p.foot * 0.6f, kCellShoes, static_cast<int16_t>(leg + 2));
  }
  if (costume == 1) {
    // The second costume wears a coat whose tails hang over the hips.
    mesh.Box({0, p.hip - 0.12f * s, 0.02f * s}, x, y, z, 0.17f * s * b, 0.14f * s, 0.115f * s, kCellTop, kWaist);
  }
  SubPartSpec strands = AddStrandMeshes(mesh, skeleton, s, costume);

  ModelSpec model;
  model.skeleton = skeleton;
  model.materialCount = 1;
  PartSpec part;
  part.vertexFlags = 0x207;
  part.stride = 48;
  part.vertexCount = mesh.count;
  part.vertices = mesh.bytes;
  part.samplerSets = {{SamplerEntrySpec{0, 2, 2, 0, 0, 1.0f, 1.0f}}};
  SubPartSpec sub;
  sub.referencePoint = {0, p.hip, 0, 1};
  sub.indices = mesh.indices;
  for (int n = 0; n < kNodeCount; ++n) sub.palette.push_back(static_cast<int16_t>(n));
  sub.material = "body";
  part.subParts.push_back(sub);
  strands.referencePoint = sub.referencePoint;
  if (!strands.indices.empty()) part.subParts.push_back(strands);
  part.sphere = {0, look.height * 0.5f, 0, look.height * 0.7f};
  VariantSpec variant;
  variant.node = kTrs;
  variant.parts.push_back(part);
  MeshSpec meshSpec;
  meshSpec.variants.push_back(variant);
  model.meshes.push_back(meshSpec);
  if (withProps) AddHeldProps(model, costume);
  return WriteEmo(model);
}

// ---- motions ----

// A pose: rotations in degrees per node, and the waist's offset from its bind place.
struct Pose {
  std::map<int, Vec3> rotations;
  Vec3 waist = {0, 0, 0};
  Pose& R(int node, float x, float y = 0, float z = 0) {
    rotations[node] = {x, y, z};
    return *this;
  }
  Pose& W(float dx, float dy, float dz = 0) {
    waist = {dx, dy, dz};
    return *this;
  }
};

struct Clip {
  std::string name;
  uint16_t frames;
  std::vector<std::pair<uint16_t, Pose>> keys;
};

// Arms in a fighting guard, knees soft: the base of most poses.
Pose Guard(float bob = 0.0f) {
  Pose p;
  p.R(kLArm1, 35, 0, -15).R(kLArm2, 110, 0, 10).R(kRArm1, 45, 0, 15).R(kRArm2, 115, 0, -10);
  p.R(kLLeg1, 18, 0, -4).R(kLLeg2, -30).R(kLFoot, 12).R(kRLeg1, 5, 0, 4).R(kRLeg2, -22).R(kRFoot, 17);
  p.R(kChest, 4, 8).R(kNeck, -4).R(kHead, 0).W(0, -0.05f + bob);
  return p;
}

Pose Crouched() {
  Pose p = Guard();
  p.R(kLLeg1, 80, 0, -8).R(kLLeg2, -125).R(kLFoot, 45).R(kRLeg1, 70, 0, 8).R(kRLeg2, -120).R(kRFoot, 50);
  p.R(kChest, 18, 8).W(0, -0.36f);
  return p;
}

Pose Tucked() {
  Pose p = Guard();
  p.R(kLLeg1, 70).R(kLLeg2, -100).R(kRLeg1, 60).R(kRLeg2, -110).W(0, 0);
  return p;
}

Pose Lying(float pitch) {
  Pose p;
  p.R(kWaist, -pitch).R(kLArm1, 10, 0, -60).R(kRArm1, 10, 0, 60).R(kLLeg1, 5).R(kRLeg1, -5).W(0, -0.8f);
  return p;
}

Pose With(Pose base, int node, float x, float y = 0, float z = 0) { return base.R(node, x, y, z); }

std::vector<Clip> MakeClips(const CharacterLook& look) {
  const int f = look.flavour;
  std::vector<Clip> clips;
  auto add = [&](const std::string& name, uint16_t frames, std::vector<std::pair<uint16_t, Pose>> keys) {
    clips.push_back({name, frames, std::move(keys)});
  };
  add("stance", 60, {{0, Guard(0)}, {30, Guard(-0.015f)}, {59, Guard(0)}});
  Pose stepA = Guard(), stepB = Guard();
  stepA.R(kLLeg1, 35, 0, -4).R(kLLeg2, -20).R(kRLeg1, -10, 0, 4).R(kRLeg2, -35);
  stepB.R(kLLeg1, -8, 0, -4).R(kLLeg2, -35).R(kRLeg1, 32, 0, 4).R(kRLeg2, -18);
  add("walk_forward", 32, {{0, stepA}, {16, stepB}, {31, stepA}});
  add("walk_back", 36, {{0, stepB}, {18, stepA}, {35, stepB}});
  add("crouch", 40, {{0, Crouched()}, {39, Crouched()}});
  add("jump", 36, {{0, Crouched()}, {6, Guard()}, {14, Tucked()}, {28, Tucked()}, {35, Guard()}});
  add("landing", 8, {{0, Crouched()}, {7, Guard()}});
  Pose cover = Guard();
  cover.R(kLArm1, 70, 0, -5).R(kLArm2, 130).R(kRArm1, 75, 0, 5).R(kRArm2, 135).R(kChest, 10, 0).R(kHead, 12);
  add("guard", 12, {{0, cover}, {11, cover}});
  Pose crouchCover = Crouched();
  crouchCover.R(kLArm1, 70, 0, -5).R(kLArm2, 130).R(kRArm1, 75, 0, 5).R(kRArm2, 135);
  add("crouch_guard", 12, {{0, crouchCover}, {11, crouchCover}});

  Pose jab = With(Guard(), kRArm1, 88, 0, 5);
  jab.R(kRArm2, 8).R(kChest, 4, -12);
  add("punch_light", 16, {{0, Guard()}, {3, jab}, {6, jab}, {15, Guard()}});
  Pose straight = With(Guard(), kRArm1, 90, 0, 0);
  straight.R(kRArm2, 2).R(kChest, 8, -35).R(kLLeg1, 30).W(0, -0.08f, -0.08f);
  add("punch_heavy", 30, {{0, Guard()}, {7, straight}, {12, straight}, {29, Guard()}});
  Pose snap = Guard();
  snap.R(kRLeg1, 80 + 10 * f, 0, 10).R(kRLeg2, -20).R(kRFoot, -10).R(kChest, -8, 10);
  add("kick_light", 20, {{0, Guard()}, {4, snap}, {8, snap}, {19, Guard()}});
  Pose round = Guard();
  round.R(kRLeg1, 95, 0, 40).R(kRLeg2, -5).R(kChest, -15, 30).R(kLLeg1, 5).W(0, 0.02f);
  add("kick_heavy", 34, {{0, Guard()}, {8, round}, {14, round}, {33, Guard()}});
  Pose lowJab = With(Crouched(), kRArm1, 85, 0, 5);
  lowJab.R(kRArm2, 10);
  add("crouch_punch_light", 16, {{0, Crouched()}, {3, lowJab}, {6, lowJab}, {15, Crouched()}});
  Pose uppercut = Crouched();
  uppercut.R(kRArm1, 150, 0, 5).R(kRArm2, 40).R(kChest, -10, -20).W(0, -0.2f);
  add("crouch_punch_heavy", 30, {{0, Crouched()}, {6, uppercut}, {11, uppercut}, {29, Crouched()}});
  Pose sweepShort = Crouched();
  sweepShort.R(kRLeg1, 75, 0, 10).R(kRLeg2, -10).R(kRFoot, -20);
  add("crouch_kick_light", 18, {{0, Crouched()}, {4, sweepShort}, {8, sweepShort}, {17, Crouched()}});
  Pose sweep = Crouched();
  sweep.R(kRLeg1, 85, -40, 0).R(kRLeg2, -5).R(kChest, 25, 40).W(0, -0.45f);
  add("crouch_kick_heavy", 36, {{0, Crouched()}, {8, sweep}, {14, sweep}, {35, Crouched()}});
  Pose airJab = With(Tucked(), kRArm1, 70, 0, 5);
  airJab.R(kRArm2, 5);
  add("air_punch_light", 14, {{0, Tucked()}, {3, airJab}, {13, airJab}});
  Pose airHammer = With(Tucked(), kRArm1, 60, 0, 5);
  airHammer.R(kRArm2, 5).R(kLArm1, 60).R(kLArm2, 5).R(kChest, 20);
  add("air_punch_heavy", 20, {{0, Tucked()}, {5, airHammer}, {19, airHammer}});
  Pose airKnee = Tucked();
  airKnee.R(kRLeg1, 90).R(kRLeg2, -110);
  add("air_kick_light", 14, {{0, Tucked()}, {3, airKnee}, {13, airKnee}});
  Pose airKick = Tucked();
  airKick.R(kRLeg1, 70).R(kRLeg2, -5).R(kLLeg1, 40).R(kLLeg2, -100).R(kChest, -15);
  add("air_kick_heavy", 20, {{0, Tucked()}, {5, airKick}, {19, airKick}});

  Pose push = Guard();
  push.R(kLArm1, 85, 0, 10).R(kLArm2, 15).R(kRArm1, 85, 0, -10).R(kRArm2, 15).R(kChest, 6, 0).W(0, -0.1f, -0.05f);
  Pose charge = Guard();
  charge.R(kLArm1, 20, 0, -10).R(kLArm2, 120).R(kRArm1, 20, 0, 10).R(kRArm2, 120).R(kChest, -5, 50);
  add("special_1", 44, {{0, Guard()}, {10, charge}, {16, push}, {28, push}, {43, Guard()}});
  Pose rising = Guard();
  rising.R(kRArm1, 170, 0, 10).R(kRArm2, 15).R(kLLeg1, 60).R(kLLeg2, -90).R(kChest, -10, -20).W(0, 0.05f);
  if (f == 2) rising.R(kRLeg1, 150).R(kRLeg2, -5).R(kRArm1, 40);
  add("special_2", 48, {{0, Crouched()}, {6, rising}, {20, rising}, {47, Guard()}});
  Pose grab = Guard();
  grab.R(kLArm1, 80).R(kLArm2, 40).R(kRArm1, 80).R(kRArm2, 40);
  Pose heave = grab;
  heave.R(kChest, -20, 90).R(kLArm1, 150).R(kRArm1, 150);
  add("throw", 50, {{0, Guard()}, {6, grab}, {20, grab}, {34, heave}, {49, Guard()}});
  Pose lifted = Guard();
  lifted.R(kChest, -30).R(kLLeg1, -20).R(kRLeg1, 20).R(kLArm1, 100, 0, -40).R(kRArm1, 100, 0, 40).W(0, 0.2f);
  add("thrown", 50, {{0, Guard()}, {10, lifted}, {34, Lying(60)}, {49, Lying(90)}});
  Pose flurry = jab;
  Pose flurry2 = With(Guard(), kLArm1, 88, 0, -5);
  flurry2.R(kLArm2, 8).R(kChest, 4, 12);
  add("super", 80, {{0, Guard()}, {8, charge}, {14, flurry}, {20, flurry2}, {26, flurry}, {32, flurry2},
                    {44, rising}, {62, rising}, {79, Guard()}});
  Pose reelHigh = Guard();
  reelHigh.R(kNeck, -25).R(kChest, -15).R(kHead, -10).W(0, -0.03f, 0.05f);
  add("hit_high", 20, {{0, Guard()}, {3, reelHigh}, {19, Guard()}});
  Pose reelLow = Guard();
  reelLow.R(kStomach, 30).R(kChest, 15).R(kNeck, 10).W(0, -0.08f, 0.03f);
  add("hit_low", 20, {{0, Guard()}, {3, reelLow}, {19, Guard()}});
  Pose airReel = Tucked();
  airReel.R(kChest, -30).R(kLLeg1, -10).R(kRLeg1, 10).R(kLArm1, 60, 0, -60).R(kRArm1, 60, 0, 60);
  add("hit_air", 24, {{0, airReel}, {23, airReel}});
  add("knockdown", 40, {{0, reelHigh}, {12, Lying(40)}, {39, Lying(90)}});
  add("down", 30, {{0, Lying(90)}, {29, Lying(90)}});
  Pose kneel = Crouched();
  kneel.R(kLArm1, 20).R(kRArm1, 20).R(kChest, 30);
  add("get_up", 36, {{0, Lying(90)}, {14, Lying(45)}, {24, kneel}, {35, Guard()}});
  add("knockout", 60, {{0, reelHigh}, {20, Lying(45)}, {40, Lying(90)}, {59, Lying(90)}});
  Pose folded = Guard();
  folded.R(kLArm1, 80, 0, 60).R(kLArm2, 120).R(kRArm1, 80, 0, -60).R(kRArm2, 120).R(kLLeg1, 0).R(kRLeg1, 0).W(0, 0);
  add("entrance", 90, {{0, folded}, {60, folded}, {89, Guard()}});
  Pose victory = Guard();
  victory.R(kRArm1, 175, 0, 20).R(kRArm2, 10).R(kLArm1, 10, 0, -10).R(kLArm2, 80).R(kHead, -10).W(0, 0);
  add("win", 90, {{0, Guard()}, {20, victory}, {89, victory}});
  // A round lost on time: the loser stays on its feet, arms hanging and head bowed.
  Pose slump;
  slump.R(kLArm1, -12, 0, -6).R(kLArm2, 14).R(kRArm1, -14, 0, 6).R(kRArm2, 18);
  slump.R(kLLeg1, 10, 0, -4).R(kLLeg2, -16).R(kLFoot, 6).R(kRLeg1, 4, 0, 4).R(kRLeg2, -10).R(kRFoot, 6);
  slump.R(kStomach, -6).R(kChest, -14, 6).R(kNeck, -12).R(kHead, -14).W(0, -0.04f);
  Pose sigh = slump;
  sigh.R(kChest, -18, 6).R(kHead, -20);
  add("defeat", 90, {{0, Guard()}, {24, slump}, {60, sigh}, {89, slump}});
  return clips;
}

Bytes BuildMotions(const CharacterLook& look) {
  MotionFileSpec file;
  file.skeleton = MakeSkeleton(look);
  const auto offsets = LocalOffsets(ProportionsOf(look));
  for (const Clip& clip : MakeClips(look)) {
    AnimationSpec animation;
    animation.name = clip.name;
    animation.frameCount = clip.frames;
    std::map<int, bool> nodes;
    for (const auto& key : clip.keys) {
      for (const auto& entry : key.second.rotations) nodes[entry.first] = true;
    }
    for (const auto& entry : nodes) {
      for (uint8_t axis = 0; axis < 3; ++axis) {
        std::vector<std::pair<uint16_t, float>> keys;
        for (const auto& key : clip.keys) {
          auto found = key.second.rotations.find(entry.first);
          const float value = found != key.second.rotations.end() ? found->second[axis] : 0.0f;
          keys.push_back({key.first, value});
        }
        animation.tracks.push_back(LinearTrack(static_cast<int16_t>(entry.first), 1, axis, keys));
      }
    }
    for (uint8_t axis = 0; axis < 3; ++axis) {
      std::vector<std::pair<uint16_t, float>> keys;
      for (const auto& key : clip.keys) keys.push_back({key.first, offsets[kWaist][axis] + key.second.waist[axis]});
      animation.tracks.push_back(LinearTrack(kWaist, 0, axis, keys));
    }
    file.animations.push_back(animation);
  }
  return WriteEma(file);
}

// ---- action scripts ----

// How hard a move hits: damage in whole units, frames the defender is held in its hit and guard
// reactions (hit stun, block stun), hit-stop, pushback, the height it must be guarded at
// (0 either, 1 standing, 2 crouching), whether it knocks down, and the reaction's variant
// (0 light, 1 heavy, 2 strongest).
struct MoveDamage {
  int16_t variant;
  int16_t damage;
  int16_t hitStun;
  int16_t guardStun;
  int16_t stop;
  float push;
  uint8_t height;
  bool knockDown;
};

// The damage set of a move. Hit and guard rows pick their reaction script by where the hit landed
// (the variant of the move's strength among the three of each height); chip on guard is a quarter
// of the damage, by the players' option; counter hits hurt a quarter more and stun longer. Hits
// in the air and knock-downs launch the defender on an arc into the air-hit scripts, which land
// into a fall, the down pose and the get-up.
DamageSetSpec MoveDamageSet(const MoveDamage& m) {
  DamageSetSpec set(12);
  const int16_t gain = static_cast<int16_t>(m.damage / 2);
  for (int r = 0; r < 12; ++r) {
    DamageRowSpec& row = set[static_cast<size_t>(r)];
    const bool guard = r >= 3 && r <= 5;
    const bool counter = r >= 6 && r <= 8;
    const int posture = guard ? r - 3 : r % 3;  // 0 standing, 1 crouching, 2 airborne
    row.damage = guard ? 0 : static_cast<int16_t>(counter ? m.damage + m.damage / 4 : m.damage);
    row.stunGain = guard ? 0 : static_cast<int16_t>(m.damage / 2);
    row.attackerStop = m.stop;
    row.defenderStop = m.stop;
    row.defenderShake = guard ? static_cast<int16_t>(m.stop / 2) : m.stop;
    row.comboScore = guard ? 0 : static_cast<int16_t>(m.damage);
    row.superComboGain = guard ? static_cast<int16_t>(gain / 2) : gain;
    // The common effect table's hit groups go by strength (0 light, 2 medium, 4 heavy) and its
    // guard groups from 10: a hit shows a star and a burst of sparks, a guard a blue flash.
    row.effectGroups[0] = static_cast<int16_t>(guard ? 10 + m.variant : 2 * m.variant);
    // The common battle sheet's knock for a guard, its impact of the move's strength for a hit.
    row.soundCues[0] = static_cast<int16_t>(guard ? kBattleGuardCue : kBattleStrikeCue + m.variant);
    if (guard) {
      row.reactionType = 2;
      row.reactionScript = m.variant;
      row.reactionFrames = m.guardStun;
      row.arc[3] = m.push * 0.8f;
      continue;
    }
    row.reactionFrames = static_cast<int16_t>(counter ? m.hitStun + 4 : m.hitStun);
    // The one hit grunts; the strongest blows make it cry out.
    row.voiceCue = m.variant >= 2 ? kVoiceHurtHard : kVoiceHurt;
    if (posture == 2 || m.knockDown) {
      // Up and away, then down under gravity.
      row.reactionType = 4;
      row.reactionScript = m.variant;
      const float up = m.knockDown ? 0.13f : 0.09f;
      row.arc[0] = m.push * 0.12f + 0.02f;
      row.arc[1] = up;
      row.arcSecond[1] = -0.009f;
      row.juggleStart = 1;
      continue;
    }
    row.reactionType = 0;
    row.reactionScript = m.variant;
    row.arc[3] = m.push;
  }
  return set;
}

struct MoveTiming {
  int32_t entry;
  int32_t motion;  // clip index
  int16_t length;
  uint16_t startup;
  uint16_t active;
  int8_t pointA;  // striking limb
  int8_t pointB;
  float halfWidth;
  float halfLength;
};

// Script commands of the command track: kind 6 plays an event list of the effects.
constexpr uint16_t kCommandTrack = 10;
constexpr uint16_t kEventListCommand = 6;
constexpr uint16_t kSoundCommand = 2;  // plays a cue of the common battle sheet
constexpr uint16_t kMoveVoiceCommand = 0;  // argument 1: the move's voice from the fighter's sheet
constexpr uint16_t kLandingDustList = 20;
constexpr uint16_t kSuperBurstList = 25;
constexpr uint16_t kFistStreakList = 26;
constexpr uint16_t kFootStreakList = 27;

ScriptTrackSpec OneRangeTrack(uint16_t kind, uint16_t start, uint16_t end, Bytes element) {
  ScriptTrackSpec track;
  track.kind = kind;
  track.ranges.push_back({start, end, std::move(element)});
  return track;
}

ScriptEntrySpec MotionEntry(int32_t clip, int16_t frames, bool loop) {
  ScriptEntrySpec entry;
  entry.length = frames;
  entry.flags = loop ? 0x80 : 0;
  entry.valueB = 0;
  entry.tracks.push_back(OneRangeTrack(1, 0, static_cast<uint16_t>(frames),
                                       MotionElement(static_cast<uint16_t>(clip), 0, loop ? 0x10 : 0, 0, frames)));
  return entry;
}

std::vector<float> SizeTable(const CharacterLook& look) {
  const float s = look.height / 1.75f;
  const float b = look.build;
  std::vector<float> table;
  auto record = [&](float x, float y, float w, float h) {
    table.insert(table.end(), {x, y, 0.0f, w, h, 0.0f});
  };
  record(0, 0, 0.16f * s * b, 0.1f * s);    // 0 waist
  record(0, 0, 0.15f * s * b, 0.12f * s);   // 1 stomach to chest
  record(0, 0, 0.17f * s * b, 0.1f * s);    // 2 chest to neck
  record(0, 0, 0.1f * s, 0.12f * s);        // 3 head
  for (int side = 0; side < 2; ++side) {
    record(0, 0, 0.06f * s * b, 0.03f * s);  // upper arm
    record(0, 0, 0.05f * s * b, 0.03f * s);  // forearm
    record(0, 0, 0.05f * s, 0.04f * s);      // hand
    record(0, 0, 0.05f * s, 0.04f * s);      // hand end
    record(0, 0, 0.08f * s * b, 0.03f * s);  // thigh
    record(0, 0, 0.07f * s * b, 0.03f * s);  // shin
    record(0, 0, 0.06f * s, 0.05f * s);      // foot
    record(0, 0, 0.05f * s, 0.04f * s);      // toe
  }
  for (int i = 20; i < 24; ++i) record(0, 0, 0.04f * s, 0.04f * s);
  record(0, 0, 0.2f * s * b, 0.1f * s);   // push 0: feet
  record(0, 0, 0.2f * s * b, 0.15f * s);  // push 1: hips
  record(0, 0, 0.2f * s * b, 0.2f * s);   // push 2: trunk
  record(0, 0, 0.14f * s, 0.14f * s);     // push 3: head
  return table;
}

Bytes BuildScripts(const CharacterLook& look) {
  const std::vector<Clip> clips = MakeClips(look);
  auto clipIndex = [&](const std::string& name) {
    for (size_t i = 0; i < clips.size(); ++i) {
      if (clips[i].name == name) return static_cast<int32_t>(i);
    }
    return 0;
  };
  ScriptBlockSpec spec;
  spec.entries.resize(kSampleEntryCount);
  for (ScriptEntrySpec& entry : spec.entries) entry.present = false;
  auto loop = [&](const char* name) {
    const int32_t clip = clipIndex(name);
    return MotionEntry(clip, static_cast<int16_t>(clips[clip].frames), true);
  };
  // A short piece of a clip that hands over to the next state when it ends.
  auto piece = [&](const char* name, int16_t frames, int16_t endKind) {
    const int32_t clip = clipIndex(name);
    const int16_t motionEnd = static_cast<int16_t>(std::min<int32_t>(frames, clips[clip].frames));
    ScriptEntrySpec entry = MotionEntry(clip, motionEnd, false);
    entry.length = frames;
    entry.tracks[0].ranges[0].end = static_cast<uint16_t>(frames);
    entry.valueB = endKind;
    return entry;
  };
  auto crouching = [](ScriptEntrySpec entry) {
    entry.tracks.push_back(OneRangeTrack(3, 0, static_cast<uint16_t>(entry.length), FlagElement(0x1)));
    return entry;
  };
  spec.entries[kSampleStance] = loop("stance");
  spec.entries[kSampleCrouch] = crouching(loop("crouch"));
  spec.entries[kSampleStandToCrouch] = crouching(piece("crouch", 6, 1));
  spec.entries[kSampleCrouchToStand] = piece("stance", 6, 0);
  // A turn faces the figure toward its opponent from its middle on (state flag 0x40000); the
  // state that follows only ends the turn, so without the flag a figure whose back is to the
  // opponent would turn again and again.
  auto turning = [](ScriptEntrySpec entry) {
    entry.tracks.push_back(OneRangeTrack(3, static_cast<uint16_t>(entry.length / 2),
                                         static_cast<uint16_t>(entry.length), FlagElement(0x40000)));
    return entry;
  };
  spec.entries[kSampleTurn] = turning(piece("stance", 6, 0));
  spec.entries[kSampleTurnCrouching] = turning(crouching(piece("crouch", 6, 1)));
  spec.entries[kSampleTurnWalking] = turning(piece("walk_forward", 8, 0));
  // Walking moves the figure by its own speed; the entry keeps no motion once it ends.
  const float walk = 0.035f * look.speed;
  spec.entries[kSampleWalkForward] = loop("walk_forward");
  spec.entries[kSampleWalkForward].tracks.push_back(
      OneRangeTrack(5, 0, 1, MovementElement(walk, 0.0f, 0x1, 0.0f, 0.0f)));
  spec.entries[kSampleWalkBack] = loop("walk_back");
  spec.entries[kSampleWalkBack].tracks.push_back(
      OneRangeTrack(5, 0, 1, MovementElement(-walk * 0.8f, 0.0f, 0x1, 0.0f, 0.0f)));
  // Dashes: a quick burst of the walk, stopped before the end.
  const float dash[2] = {0.11f * look.speed, -0.09f * look.speed};
  for (int d = 0; d < 2; ++d) {
    ScriptEntrySpec entry = piece(d == 0 ? "walk_forward" : "walk_back", 20, 0);
    ScriptTrackSpec movement;
    movement.kind = 5;
    movement.ranges.push_back({0, 1, MovementElement(dash[d], 0.0f, 0x1, 0.0f, 0.0f)});
    movement.ranges.push_back({14, 15, MovementElement(0.0f, 0.0f, 0x1, 0.0f, 0.0f)});
    entry.tracks.push_back(movement);
    spec.entries[kSampleDashForward + d] = entry;
  }
  // Jumps by direction (neutral, forward, back): a crouched start, then up at 0.16 per frame
  // against a gravity of 0.009, 36 frames in the air, and a landing.
  const float jumpX[3] = {0.0f, 0.05f * look.speed, -0.045f * look.speed};
  for (int j = 0; j < 3; ++j) {
    spec.entries[kSampleJumpStartUp + 3 * j] = piece("landing", 4, 0);
    ScriptEntrySpec entry = MotionEntry(clipIndex("jump"), 36, false);
    entry.valueA = 2;
    entry.valueB = 2;
    entry.tracks.push_back(OneRangeTrack(5, 6, 7, MovementElement(jumpX[j], 0.16f, 0x110011, 0.0f, -0.009f)));
    entry.tracks.push_back(OneRangeTrack(3, 6, 36, FlagElement(0x2)));
    spec.entries[kSampleJumpUp + 3 * j] = entry;
    spec.entries[kSampleLanding + 3 * j] = piece("landing", 8, 0);
    // Touching down raises a ring of dust at the feet (common event list 20).
    spec.entries[kSampleLanding + 3 * j].tracks.push_back(
        OneRangeTrack(kCommandTrack, 0, 1, CommandElement(kEventListCommand, kLandingDustList, 0)));
    spec.entries[kSampleLanding + 3 * j].tracks.push_back(OneRangeTrack(
        kCommandTrack, 0, 1, CommandElement(kSoundCommand, 0, static_cast<int32_t>(kBattleGroundCue))));
  }
  spec.entries[kSampleGuard] = loop("guard");
  spec.entries[kSampleCrouchGuard] = crouching(loop("crouch_guard"));
  spec.entries[kSampleReferencePose] = loop("stance");
  spec.entries[kSampleRevengeEnd] = piece("win", 40, 0);

  // Damage sets by move, in the order of the move table below; throws carry the thrown figure.
  const MoveDamage damages[] = {
      {0, 30, 12, 10, 8, 0.25f, 0, false},   {1, 80, 18, 15, 12, 0.45f, 0, false},  // punches
      {0, 35, 13, 11, 8, 0.3f, 0, false},    {1, 90, 20, 16, 13, 0.5f, 0, false},   // kicks
      {0, 28, 12, 10, 8, 0.2f, 0, false},    {1, 75, 18, 14, 12, 0.4f, 0, false},   // crouching punches
      {0, 30, 12, 10, 8, 0.25f, 2, false},   {1, 85, 24, 16, 13, 0.5f, 2, true},    // low kicks, sweep
      {0, 40, 14, 12, 8, 0.25f, 1, false},   {1, 75, 18, 15, 11, 0.35f, 1, false},  // air punches
      {0, 45, 14, 12, 8, 0.3f, 1, false},    {1, 85, 20, 16, 12, 0.4f, 1, false},   // air kicks
      {2, 110, 22, 18, 14, 0.6f, 0, false},  {2, 120, 24, 18, 14, 0.5f, 0, true},   // specials
      {2, 120, 30, 0, 10, 0.0f, 0, false},   {2, 300, 40, 24, 20, 0.8f, 0, true},   // throw, super
  };
  for (const MoveDamage& damage : damages) spec.damageSets.push_back(MoveDamageSet(damage));
  // A throw cannot be guarded (its guard rows are hit rows) and plays the thrown script, which
  // ends on the ground.
  for (DamageRowSpec& row : spec.damageSets[14]) {
    row = spec.damageSets[14][0];
    row.reactionType = 1;
    row.reactionScript = kSampleThrown;
    row.reactionFrames = 50;
  }

  const float r = look.reach;
  const MoveTiming moves[] = {
      {kSampleLightPunch, clipIndex("punch_light"), 16, 3, 3, 13, 15, 0.06f, 0.08f * r},
      {kSampleHeavyPunch, clipIndex("punch_heavy"), 30, 7, 4, 13, 15, 0.08f, 0.1f * r},
      {kSampleLightKick, clipIndex("kick_light"), 20, 4, 4, 17, 19, 0.07f, 0.1f * r},
      {kSampleHeavyKick, clipIndex("kick_heavy"), 34, 8, 5, 17, 19, 0.09f, 0.12f * r},
      {kSampleCrouchLightPunch, clipIndex("crouch_punch_light"), 16, 3, 3, 13, 15, 0.06f, 0.08f * r},
      {kSampleCrouchHeavyPunch, clipIndex("crouch_punch_heavy"), 30, 6, 5, 13, 15, 0.08f, 0.12f * r},
      {kSampleCrouchLightKick, clipIndex("crouch_kick_light"), 18, 4, 4, 17, 19, 0.06f, 0.08f * r},
      {kSampleCrouchHeavyKick, clipIndex("crouch_kick_heavy"), 36, 8, 6, 17, 19, 0.08f, 0.12f * r},
      {kSampleAirLightPunch, clipIndex("air_punch_light"), 14, 3, 8, 13, 15, 0.06f, 0.08f * r},
      {kSampleAirHeavyPunch, clipIndex("air_punch_heavy"), 20, 5, 8, 13, 15, 0.08f, 0.1f * r},
      {kSampleAirLightKick, clipIndex("air_kick_light"), 14, 3, 8, 17, 19, 0.07f, 0.08f * r},
      {kSampleAirHeavyKick, clipIndex("air_kick_heavy"), 20, 5, 8, 17, 19, 0.08f, 0.12f * r},
      {kSampleSpecial1, clipIndex("special_1"), 44, 16, 10, 7, 15, 0.14f, 0.14f * r},
      {kSampleSpecial2, clipIndex("special_2"), 48, 6, 12, 13, 15, 0.1f, 0.14f * r},
      {kSampleThrow, clipIndex("throw"), 50, 6, 2, 7, 15, 0.12f, 0.1f},
      {kSampleSuper, clipIndex("super"), 80, 14, 48, 13, 15, 0.12f, 0.14f * r},
  };
  for (size_t m = 0; m < sizeof moves / sizeof moves[0]; ++m) {
    const MoveTiming& move = moves[m];
    ScriptEntrySpec entry = MotionEntry(move.motion, move.length, false);
    entry.boundary1 = move.startup;
    entry.boundary2 = static_cast<uint16_t>(move.startup + move.active);
    entry.attributes = 0x30;
    BoxElementSpec box;
    box.pool = move.entry == kSampleThrow ? 2 : 1;
    box.pointA = move.pointA;
    box.pointB = move.pointB;
    box.halfWidth = move.halfWidth;
    box.halfLength = move.halfLength;
    box.hitLevel = damages[m].height;
    box.damageSet = static_cast<int32_t>(m);
    entry.tracks.push_back(OneRangeTrack(7, move.startup, static_cast<uint16_t>(move.startup + move.active),
                                         BoxElement(box)));
    if (move.entry >= kSampleAirLightPunch && move.entry <= kSampleAirHeavyKick) {
      entry.tracks.push_back(OneRangeTrack(3, 0, static_cast<uint16_t>(move.length), FlagElement(0x2)));
      entry.flags |= 0x16;  // the jump's arc carries on
      entry.valueA = 2;       // airborne: the figure keeps its height when it starts
      entry.valueB = 2;       // ends on landing
    }
    // The limb swings through the air just before the blow can land (never on the first frame,
    // whose move sounds wait for the move to be committed).
    const uint16_t swingAt = static_cast<uint16_t>(move.startup > 4 ? move.startup - 3 : 1);
    const int32_t swingCue = static_cast<int32_t>(kBattleSwingCue) + damages[m].variant;
    entry.tracks.push_back(OneRangeTrack(kCommandTrack, swingAt, static_cast<uint16_t>(swingAt + 1),
                                         CommandElement(kSoundCommand, 0, swingCue)));
    // Heavy blows come with a shout, specials, throws and the super with a full one.
    if (damages[m].variant >= 1) {
      const int32_t voice = damages[m].variant >= 2 ? kVoiceBigShout : kVoiceShout;
      entry.tracks.push_back(OneRangeTrack(kCommandTrack, swingAt, static_cast<uint16_t>(swingAt + 1),
                                           CommandElement(kMoveVoiceCommand, 1, voice)));
    }
    // The super move bursts with violet sparkles as its flurry starts; heavy attacks and specials
    // draw a streak behind the striking fist or foot through the swing.
    if (move.entry == kSampleSuper) {
      entry.tracks.push_back(OneRangeTrack(kCommandTrack, 8, 9, CommandElement(kEventListCommand, kSuperBurstList, 0)));
      // While it gathers itself the battle camera swoops round to its face (extra layer B).
      entry.tracks.push_back(OneRangeTrack(1, 0, kSuperCameraFrames,
                                           MotionElement(kSuperCameraAnimation, 4, 0, 0, kSuperCameraFrames)));
    } else if (damages[m].variant >= 1 && move.entry != kSampleThrow) {
      const uint16_t list = move.pointA == 17 ? kFootStreakList : kFistStreakList;
      // From early in the wind-up, so the streak draws the whole arc of the swing.
      const auto from = static_cast<uint16_t>(move.startup > 7 ? move.startup - 6 : 1);
      entry.tracks.push_back(OneRangeTrack(kCommandTrack, from, static_cast<uint16_t>(from + 1),
                                           CommandElement(kEventListCommand, list, 0)));
    }
    spec.entries[move.entry] = entry;
  }
  // Guard reactions by height class (three standing, crouching, air), three variants each.
  for (int h = 0; h < 5; ++h) {
    for (int v = 0; v < 3; ++v) {
      ScriptEntrySpec entry = piece(h == 3 ? "crouch_guard" : "guard", static_cast<int16_t>(12 + 4 * v),
                                    h == 3 ? 1 : 0);
      spec.entries[kSampleGuardReaction + 3 * h + v] = h == 3 ? crouching(entry) : entry;
    }
  }
  // Hit reactions: the head and the trunk snap back, the low and crouching hits fold forward,
  // a hit in the air throws the figure back; heavier variants last longer.
  const char* const hitClips[5] = {"hit_high", "hit_high", "hit_low", "hit_low", "hit_air"};
  for (int h = 0; h < 5; ++h) {
    for (int v = 0; v < 3; ++v) {
      ScriptEntrySpec entry = piece(hitClips[h], static_cast<int16_t>(16 + 4 * v), h == 3 ? 1 : 0);
      spec.entries[kSampleHitReaction + 3 * h + v] = h == 3 ? crouching(entry) : entry;
    }
  }
  // Knocked out or thrown into the air: airborne until landing, then a fall, the down pose
  // and the get-up (end kinds 3 and 5 lead from one to the next).
  for (int v = 0; v < 3; ++v) {
    ScriptEntrySpec air = piece("hit_air", 24, 5);
    air.valueA = 2;  // airborne: the figure keeps its height when the script starts
    air.valueC = static_cast<uint32_t>(v);
    spec.entries[kSampleAirHit + v] = air;
    spec.entries[kSampleFall + v] = piece("knockdown", 40, 3);
  }
  for (int d = 0; d < 2; ++d) {
    spec.entries[kSampleDown + d] = loop("down");
    spec.entries[kSampleDown + d].valueB = 3;
    spec.entries[kSampleGetUp + d] = piece("get_up", 36, 0);
  }
  spec.entries[kSampleFinish] = piece("knockout", 60, 3);
  spec.entries[kSampleFinish + 1] = piece("knockout", 60, 3);
  spec.entries[kSampleThrown] = piece("thrown", 50, 3);
  // Round poses: the entrance, wins, losses and the continue poses.
  spec.entries[kSampleEntrance] = piece("entrance", 90, -1);
  spec.entries[kSampleWin] = piece("win", 90, -1);
  spec.entries[kSampleTimeOverWin] = piece("win", 90, -1);
  // The loss pose starts only on a loser that stands (one knocked out stays down), so it is a
  // standing one: the loser of a round that ran out of time, or both fighters of a drawn one.
  spec.entries[kSampleLoss] = piece("defeat", 90, -1);
  spec.entries[kSampleMatchWin] = piece("win", 90, -1);
  // The round flow sets the fighter of these poses alone at its start position without moving
  // the battle camera, which may still look at the far end of the stage: each pose brings its
  // own view of the fighter (extra layer B) for as long as it is held.
  for (int i = 0; i < 3; ++i) {
    ScriptEntrySpec entry = piece(i == 1 ? "win" : "stance", kSoloPoseFrames, -1);
    entry.tracks.push_back(OneRangeTrack(1, 0, kSoloPoseFrames,
                                         MotionElement(kSoloCameraAnimation, 4, 0, 0, kSoloPoseFrames)));
    spec.entries[kSampleContinue + i] = entry;
  }
  spec.sizeTable = SizeTable(look);
  return WriteActionScript(spec);
}

// ---- textures, colours and voices ----

uint32_t Shade(uint32_t argb, float f) {
  auto channel = [&](int shift) {
    const float v = static_cast<float>((argb >> shift) & 0xFF) * f;
    return static_cast<uint32_t>(v > 255.0f ? 255.0f : v) << shift;
  };
  return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

// Ten colourways of a costume: the base colours, then hue rotations of top and bottom.
uint32_t Colourway(uint32_t base, int32_t colour, int32_t salt) {
  if (colour == 0) return base;
  static const uint32_t kSwatches[] = {0xFFB03030, 0xFF3050B0, 0xFF30A050, 0xFFD0B030, 0xFF7040A0,
                                       0xFF208890, 0xFFE07020, 0xFF404040, 0xFFE0E0E0};
  return kSwatches[(colour - 1 + salt) % 9];
}

Bytes BuildTexturePack(const CharacterLook& look, int32_t costume, int32_t colour) {
  const uint32_t top = Colourway(costume == 0 ? look.top : Shade(look.bottom, 1.2f), colour, 0);
  const uint32_t bottom = Colourway(costume == 0 ? look.bottom : Shade(look.top, 0.6f), colour, 4);
  const uint32_t cells[16] = {look.skin, look.hair, top,        bottom,     0xFF282020, 0xFF101010,
                              Shade(top, 0.7f), 0xFFE8E0D0, 0xFF808080, 0xFF808080, 0xFF808080, 0xFF808080,
                              0xFF808080, 0xFF808080, 0xFF808080, 0xFF808080};
  DdsSpec dds;
  dds.width = 16;
  dds.height = 16;
  const Bytes texture = WriteDds(dds, [&](uint32_t, uint32_t, uint32_t x, uint32_t y) {
    return cells[(y / 4) * 4 + x / 4];
  });
  EmbWriter pack;
  pack.Add("body.dds", texture);
  return pack.Build();
}

}  // namespace

CharacterLook RosterLook(int32_t index) {
  // height, build, arm, leg, skin, hair, top, bottom, speed, reach, flavour
  static const CharacterLook kRoster[19] = {
      {1.78f, 1.00f, 1.00f, 1.00f, 0xFFE0B090, 0xFF302010, 0xFFF0F0F0, 0xFF202020, 1.0f, 1.0f, 0},
      {1.75f, 0.95f, 1.00f, 1.05f, 0xFFD8A880, 0xFFB02020, 0xFF2040C0, 0xFF303030, 1.1f, 1.0f, 2},
      {1.62f, 0.85f, 0.95f, 1.05f, 0xFFF0C8A8, 0xFF101010, 0xFFC02060, 0xFF202040, 1.25f, 0.9f, 2},
      {1.85f, 1.15f, 1.05f, 0.95f, 0xFFA07050, 0xFF101010, 0xFF606060, 0xFF304020, 0.9f, 1.1f, 1},
      {1.80f, 1.05f, 1.00f, 1.00f, 0xFFE8C0A0, 0xFFD0B060, 0xFF208020, 0xFF603010, 1.0f, 1.05f, 0},
      {1.95f, 1.30f, 1.10f, 0.95f, 0xFFC09070, 0xFF404040, 0xFF802010, 0xFF202020, 0.8f, 1.2f, 1},
      {1.72f, 0.95f, 1.00f, 1.00f, 0xFF906040, 0xFF101010, 0xFFE0C020, 0xFF104080, 1.1f, 1.0f, 0},
      {1.65f, 0.88f, 0.95f, 1.08f, 0xFFF0D0B0, 0xFF806040, 0xFF60A0E0, 0xFFF0F0F0, 1.2f, 0.95f, 2},
      {1.88f, 1.20f, 1.05f, 1.00f, 0xFFD0A080, 0xFF202020, 0xFF404060, 0xFF202020, 0.9f, 1.1f, 1},
      {1.82f, 1.00f, 1.08f, 1.00f, 0xFFE0B898, 0xFFE0E0E0, 0xFF600060, 0xFF101010, 1.0f, 1.1f, 0},
      {1.90f, 1.15f, 1.00f, 1.02f, 0xFF805030, 0xFF101010, 0xFFF08020, 0xFF202020, 0.95f, 1.1f, 1},
      {1.76f, 1.00f, 1.00f, 1.00f, 0xFFE8C8A8, 0xFF603010, 0xFF30C0C0, 0xFF404040, 1.05f, 1.0f, 2},
      {1.68f, 0.90f, 1.00f, 1.04f, 0xFFF0D8C0, 0xFF202060, 0xFFF0F0F0, 0xFFC02020, 1.15f, 0.95f, 2},
      {1.55f, 0.95f, 0.92f, 0.92f, 0xFFE0B090, 0xFF808080, 0xFF207040, 0xFF503020, 1.2f, 0.85f, 0},
      {1.60f, 0.88f, 0.96f, 1.02f, 0xFFF8D8C0, 0xFFF0D070, 0xFFF090B0, 0xFF303030, 1.2f, 0.9f, 2},
      {1.70f, 0.92f, 1.00f, 1.00f, 0xFFC89878, 0xFF101010, 0xFF101010, 0xFF800000, 1.1f, 1.0f, 0},
      {1.70f, 1.00f, 1.00f, 1.00f, 0xFFB0B8C0, 0xFF303040, 0xFF4060A0, 0xFF202030, 1.0f, 1.0f, 0},
      {1.84f, 1.02f, 1.02f, 1.00f, 0xFFE0C0A0, 0xFF402010, 0xFF902020, 0xFF101010, 1.0f, 1.05f, 1},
      {1.80f, 1.05f, 1.00f, 1.00f, 0xFFD8B090, 0xFF101010, 0xFF202020, 0xFF602080, 1.0f, 1.05f, 0},
  };
  if (index < 0 || index >= 19) index = 0;
  return kRoster[index];
}

namespace {

// Buttons of the sample moves: light and heavy punch on buttons 1 and 3, light and heavy kick on
// buttons 4 and 6 (internal bits).
constexpr uint16_t kLightPunch = 0x40;
constexpr uint16_t kHeavyPunch = 0x100;
constexpr uint16_t kLightKick = 0x200;
constexpr uint16_t kHeavyKick = 0x800;
constexpr uint16_t kPunches = kLightPunch | kHeavyPunch;
constexpr uint16_t kKicks = kLightKick | kHeavyKick;
constexpr uint16_t kPressAny = kModeButtonAny | kModeButtonPressed;

MoveRecord SampleMove(uint16_t buttons, uint16_t mode, uint8_t posture, uint32_t categories, int32_t command,
                      int32_t script) {
  MoveRecord move{};
  move.inputMask = buttons;
  move.modeWord = mode;
  move.ownPosture = posture;
  move.categories = categories;
  move.commandIndex = command;
  move.scriptNumber = script;
  return move;
}

// How the computer opponent weighs one move: where it reaches, how often it is tried, and how
// much more or less it is worth by the opponent's situation (out of 256, in the order of
// MoveComFactor: an opening, standing, crouching, airborne, lifted or down, after a blow landed,
// after a blow was guarded).
struct ComWeights {
  float minDistance;
  float maxDistance;  // at reach 1 on a figure of 1.78
  uint16_t chance;
  uint16_t factors[kMoveComFactorCount];
};

// By move, in the order of the move table: jabs and short kicks often, heavy blows less, low
// attacks against a crouching guard, rising punches and air blows against a jump, the throw
// against a guard close up, and the specials and the super now and then.
void SetComputerWeights(const CharacterLook& look, std::vector<MoveRecord>& moves) {
  static const ComWeights kWeights[16] = {
      {0.0f, 0.95f, 96, {256, 256, 160, 64, 64, 256, 160}},   // standing light punch
      {0.0f, 1.05f, 80, {256, 256, 192, 64, 64, 224, 160}},   // standing light kick
      {0.0f, 1.05f, 56, {256, 224, 128, 192, 96, 256, 96}},   // standing heavy punch (rises)
      {0.1f, 1.2f, 48, {256, 224, 160, 96, 64, 192, 96}},     // standing heavy kick
      {0.0f, 0.9f, 72, {256, 192, 256, 32, 96, 224, 160}},    // crouching light punch
      {0.0f, 1.0f, 72, {256, 224, 256, 32, 128, 224, 192}},   // low kick
      {0.0f, 1.0f, 48, {256, 160, 224, 224, 96, 192, 96}},    // crouching heavy punch (anti-air)
      {0.1f, 1.2f, 48, {256, 224, 256, 32, 64, 160, 160}},    // sweep
      {0.0f, 1.3f, 64, {256, 192, 160, 256, 128, 256, 192}},  // air light punch
      {0.0f, 1.4f, 64, {256, 224, 160, 256, 128, 256, 192}},  // air light kick
      {0.0f, 1.3f, 56, {256, 224, 192, 256, 128, 256, 192}},  // air heavy punch
      {0.0f, 1.4f, 56, {256, 256, 224, 256, 128, 256, 192}},  // air heavy kick
      {0.0f, 1.3f, 40, {256, 224, 192, 128, 64, 256, 128}},   // first special
      {0.0f, 1.3f, 40, {256, 224, 192, 128, 64, 256, 128}},   // second special
      {0.0f, 1.3f, 32, {256, 256, 224, 64, 64, 256, 96}},     // super
      {0.0f, 0.8f, 64, {256, 256, 128, 0, 0, 128, 256}},      // throw
  };
  const float scale = look.reach * look.height / 1.78f;
  for (size_t m = 0; m < moves.size() && m < 16; ++m) {
    const ComWeights& w = kWeights[m];
    moves[m].comMinDistance = w.minDistance * scale;
    moves[m].comMaxDistance = w.maxDistance * scale;
    moves[m].comChance = w.chance;
    for (int32_t f = 0; f < kMoveComFactorCount; ++f) moves[m].comFactors[f] = w.factors[f];
  }
}

}  // namespace

// Normals on every button standing, crouching and in the air; a quarter circle forward with a
// punch for the first special; the second special by a quarter circle back with a kick (a charge
// back, then forward with a kick, for grapplers); the super on two quarter circles forward with a
// punch (a quarter of the super-combo gauge); the throw on light punch and light kick together,
// close up. Later moves win over earlier ones on the same frame.
Bytes BuildCommands(const CharacterLook& look) {
  const uint16_t down = kInDown, forward = kInForward, back = kInBack;
  const uint16_t exact = kModeDirAll;
  CommandDataSpec spec;
  spec.charges.push_back({back, 0, kModeDirAny, 40, 6, 12, 1});
  spec.commands.push_back(MakeCommand({InputElement(14, down, 0, exact), InputElement(10, down | forward, 0, exact),
                                       InputElement(10, forward, 0, exact)}));
  spec.commands.push_back(MakeCommand({InputElement(14, down, 0, exact), InputElement(10, down | back, 0, exact),
                                       InputElement(10, back, 0, exact)}));
  spec.commands.push_back(MakeCommand({InputElement(20, down, 0, exact), InputElement(10, down | forward, 0, exact),
                                       InputElement(10, forward, 0, exact), InputElement(12, down, 0, exact),
                                       InputElement(10, down | forward, 0, exact),
                                       InputElement(10, forward, 0, exact)}));
  spec.commands.push_back(MakeCommand({ChargeElement(0), InputElement(10, forward, 0, exact)}));

  const uint8_t stand = kPostureStanding, crouch = kPostureCrouching, air = kPostureAir;
  const int32_t secondCommand = look.flavour == 1 ? 3 : 1;
  spec.moves = {
      SampleMove(kLightPunch, kPressAny, stand, 0x40, -1, kSampleLightPunch),
      SampleMove(kLightKick, kPressAny, stand, 0x40, -1, kSampleLightKick),
      SampleMove(kHeavyPunch, kPressAny, stand, 0x40, -1, kSampleHeavyPunch),
      SampleMove(kHeavyKick, kPressAny, stand, 0x40, -1, kSampleHeavyKick),
      SampleMove(kLightPunch, kPressAny, crouch, 0x40, -1, kSampleCrouchLightPunch),
      SampleMove(kLightKick, kPressAny, crouch, 0x40, -1, kSampleCrouchLightKick),
      SampleMove(kHeavyPunch, kPressAny, crouch, 0x40, -1, kSampleCrouchHeavyPunch),
      SampleMove(kHeavyKick, kPressAny, crouch, 0x40, -1, kSampleCrouchHeavyKick),
      SampleMove(kLightPunch, kPressAny, air, 0x40, -1, kSampleAirLightPunch),
      SampleMove(kLightKick, kPressAny, air, 0x40, -1, kSampleAirLightKick),
      SampleMove(kHeavyPunch, kPressAny, air, 0x40, -1, kSampleAirHeavyPunch),
      SampleMove(kHeavyKick, kPressAny, air, 0x40, -1, kSampleAirHeavyKick),
      SampleMove(kPunches, kPressAny, stand | crouch, 0x100, 0, kSampleSpecial1),
      SampleMove(kKicks, kPressAny, stand | crouch, 0x100, secondCommand, kSampleSpecial2),
      SampleMove(kPunches, kPressAny, stand | crouch, 0x200, 2, kSampleSuper),
      SampleMove(kLightPunch | kLightKick, kModeButtonAll | kModeButtonPressed, stand, 0x80, -1, kSampleThrow),
  };
  SetComputerWeights(look, spec.moves);
  MoveRecord& super = spec.moves[14];
  super.minSuperCombo = 250;
  super.superComboCost = 250;
  MoveRecord& throwMove = spec.moves[15];
  throwMove.conditions = kCondNearer;
  throwMove.threshold = 0.9f;
  // List 0 on the ground; lists 1-3 for the three jumps.
  spec.lists = {{0, 1, 2, 3, 4, 5, 6, 7, 12, 13, 14, 15}, {8, 9, 10, 11}, {8, 9, 10, 11}, {8, 9, 10, 11}};
  return WriteCommandData(spec);
}

Bytes BuildCharacterCommon(int32_t index) {
  const CharacterLook look = RosterLook(index);
  EmbWriter file;
  file.AddAbsent("model");      // 0: no third model
  file.AddAbsent("materials");  // 1
  file.Add("motion", BuildMotions(look));  // 2
  file.AddAbsent("motion1");    // 3
  file.Add("motion2", BuildCharacterCameraMotions(look.height));  // 4: camera motions
  file.Add("script", BuildScripts(look));  // 5
  file.Add("commands", BuildCommands(look));  // 6
  return file.Build();
}

Bytes BuildCharacterCostume(int32_t index, int32_t costume) {
  EmbWriter file;
  file.Add("model", BuildModel(RosterLook(index), costume, index == kPropCarrierIndex));  // 0
  file.AddAbsent("second_model");                              // 1
  file.AddAbsent("textures");                                  // 2
  file.Add("dynamics", BuildDynamicsBlock(RosterLook(index), costume));  // 3
  if (index == kPropCarrierIndex) {
    file.Add("claw", BuildClawModel(costume));  // 4
    file.Add("mask", BuildMaskModel(costume));  // 5
  }
  return file.Build();
}

Bytes BuildCharacterColour(int32_t index, int32_t costume, int32_t colour) {
  EmbWriter file;
  // The colours live in the texture; the material lights it.
  const std::vector<MaterialSpec> materials = {
      {"body", "CharaLit",
       {FloatParam("MatCol0R", 1.0f), FloatParam("MatCol0G", 1.0f), FloatParam("MatCol0B", 1.0f),
        FloatParam("MatAmbR", 0.75f), FloatParam("MatAmbG", 0.75f), FloatParam("MatAmbB", 0.8f)}}};
  file.Add("materials", WriteEmm(materials));                                   // 0
  file.Add("textures", BuildTexturePack(RosterLook(index), costume, colour));  // 1
  return file.Build();
}

// The fighter's voice: grunts and shouts from the generator's formant voice, pitched by the
// fighter (every third a higher voice with its formants a little higher, as a woman's are).
std::vector<float> MakeCharacterVoice(int32_t index, uint32_t cue) {
  if (cue >= kCharacterVoiceCues) return {};
  const bool high = index % 3 == 2;
  const float base = (high ? 210.0f : 105.0f) + 8.0f * static_cast<float>(index % 7);
  const float f = high ? 1.15f : 1.0f;  // formant scale
  const uint32_t seed = 500u + static_cast<uint32_t>(index) * 16u + cue;
  // "uh", "ah" and "eh": the first three formants of each vowel.
  const float uh[3] = {640.0f * f, 1190.0f * f, 2390.0f * f};
  const float ah[3] = {730.0f * f, 1090.0f * f, 2440.0f * f};
  const float eh[3] = {530.0f * f, 1840.0f * f, 2480.0f * f};
  const struct {
    float seconds, from, to;
    const float* vowel;
    float breath, attack, peak;
  } shapes[kCharacterVoiceCues] = {
      {0.2f, 1.35f, 1.1f, uh, 0.3f, 0.012f, 0.8f},    // a short shout on a heavy blow
      {0.34f, 1.55f, 1.05f, ah, 0.22f, 0.02f, 0.85f},  // a full shout on a special
      {0.2f, 1.25f, 0.9f, uh, 0.45f, 0.006f, 0.75f},   // a grunt when hit
      {0.5f, 1.1f, 1.45f, eh, 0.15f, 0.03f, 0.8f},     // a cheer
      {0.4f, 1.5f, 0.8f, ah, 0.4f, 0.006f, 0.85f},     // a cry when hit hard
  };
  const auto& shape = shapes[cue];
  const GruntSpec spec = {shape.seconds, base * shape.from, base * shape.to,
                          {shape.vowel[0], shape.vowel[1], shape.vowel[2]},
                          shape.breath, shape.attack, shape.peak, seed};
  return MakeGrunt(spec, kCharacterVoiceRate);
}

Bytes BuildCharacterVoice(int32_t index) {
  CueSheetWriter sheet;
  auto add = [&sheet](const std::string& name, uint32_t id, const std::vector<float>& samples) {
    AdxEncodeOptions options;
    options.sampleRate = kCharacterVoiceRate;
    sheet.AddCue(name, id, EncodeAdx({samples}, options), static_cast<uint32_t>(samples.size()));
  };
  const char* const names[kCharacterVoiceCues] = {"VOICE_ATTACK", "VOICE_HEAVY", "VOICE_HURT", "VOICE_WIN",
                                                  "VOICE_HURT_HEAVY"};
  for (uint32_t id = 0; id < kCharacterVoiceCues; ++id) add(names[id], id, MakeCharacterVoice(index, id));
  // The fighter with props plays their sounds from its own sheet. The game plays only IDs below
  // the sheet's cue count, so the IDs between the voices and the props' sounds are filled with
  // short silences.
  if (index == kPropCarrierIndex) {
    const std::vector<float> silence(kCharacterVoiceRate / 100, 0.0f);
    for (uint32_t id = kCharacterVoiceCues; id < kPropSoundFirst; ++id) {
      char name[32];
      std::snprintf(name, sizeof name, "VOICE_UNUSED_%02u", id);
      add(name, id, silence);
    }
    for (uint32_t id = kPropSoundFirst; id < kPropSoundFirst + kPropSoundCount; ++id) {
      add(PropSoundName(id), id, MakePropSound(id, kCharacterVoiceRate));
    }
  }
  return sheet.Build();
}

namespace {

// Every move of the four lists and every command it names lie inside the command block.
bool CommandsReadable(const void* block, uint32_t size) {
  const CommandData data(block, size);
  if (!data.IsValid()) return false;
  for (int32_t l = 0; l < 4; ++l) {
    const MoveList* list = data.GetList(l);
    if (list == nullptr) return false;
    for (int32_t k = 0; k < list->count; ++k) {
      const int32_t index = data.GetListMove(list, k);
      const MoveRecord* move = index >= 0 ? data.GetMove(index) : nullptr;
      if (move == nullptr) return false;
      if (move->commandIndex >= 0 && data.GetCommand(move->commandIndex) == nullptr) return false;
    }
  }
  return true;
}

// The game's readers accept the character's files: the script block with its size table, the
// motion file, the models of both costumes and the texture pack.
bool ReadableByTheGame(int32_t index) {
  const Bytes common = BuildCharacterCommon(index);
  const EmbContainer commonFile(common.data(), static_cast<uint32_t>(common.size()));
  if (!commonFile.IsValid()) return false;
  if (!CheckCharacterScript(commonFile.ItemData(5), commonFile.ItemSize(5))) return false;
  Motion* motion = Motion::Create();
  const bool motionOk = motion != nullptr && motion->SetData(commonFile.ItemData(2), commonFile.ItemSize(2)) == 0;
  if (motion != nullptr) motion->Delete();
  if (!motionOk) return false;
  for (int32_t costume = 0; costume < 2; ++costume) {
    const Bytes file = BuildCharacterCostume(index, costume);
    const EmbContainer costumeFile(file.data(), static_cast<uint32_t>(file.size()));
    ModelCounts counts;
    if (!ModelData::Check(costumeFile.ItemData(0), costumeFile.ItemSize(0), &counts)) return false;
  }
  if (!CommandsReadable(commonFile.ItemData(6), commonFile.ItemSize(6))) return false;
  const Bytes colour = BuildCharacterColour(index, 0, 0);
  const EmbContainer colourFile(colour.data(), static_cast<uint32_t>(colour.size()));
  return EmbHasMagic(colourFile.ItemData(1), colourFile.ItemSize(1)) != 0;
}

}  // namespace

void BuildCharacterContent(DataTree& tree) {
  tree.MakeFolder("Battle\\Chara");
  char path[128];
  for (int32_t index = 0; index < 19; ++index) {
    char code[8];
    std::snprintf(code, sizeof code, "F%02d", index);
    std::snprintf(path, sizeof path, "Battle\\Chara\\%s", code);
    tree.MakeFolder(path);
    std::snprintf(path, sizeof path, "Battle\\Chara\\%s\\%s.cmn.emz", code, code);
    tree.Write(path, WriteEmz(BuildCharacterCommon(index), 6));
    for (int32_t costume = 0; costume < 2; ++costume) {
      std::snprintf(path, sizeof path, "Battle\\Chara\\%s\\%s_%02d.cos.emz", code, code, costume + 1);
      tree.Write(path, WriteEmz(BuildCharacterCostume(index, costume), 6));
      for (int32_t colour = 0; colour < 10; ++colour) {
        std::snprintf(path, sizeof path, "Battle\\Chara\\%s\\%s_%02d_%02d.col.emz", code, code, costume + 1,
                      colour + 1);
        tree.Write(path, WriteEmz(BuildCharacterColour(index, costume, colour), 6));
      }
    }
    std::snprintf(path, sizeof path, "Battle\\Chara\\%s\\%s_J.csb", code, code);
    tree.Write(path, BuildCharacterVoice(index));
    if (!ReadableByTheGame(index)) {
      std::snprintf(path, sizeof path, "Battle\\Chara\\%s", code);
      tree.ReportUnreadable(path);
    }
  }
}

}  // namespace datagen
