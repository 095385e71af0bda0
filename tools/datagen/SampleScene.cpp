/*
 * Builds the sample scene: a skinned box figure with three materials and an idle motion, a
 * textured floor, a single-part cube, and the scene's texture pack; BuildSampleScene writes the
 * figure, floor and textures under Game\Sample. The figure's skeleton comes from kBones. Each box
 * in FigureBoxes is placed at its bone's bind-pose world translation plus the box's own offset,
 * and every vertex is bound to one palette slot with weight 1. AddBox produces 48-byte skinned
 * vertices; SampleCube reuses it and keeps only the first 32 bytes of each vertex.
 */
#include "tools/datagen/SampleScene.h"

#include <cmath>
#include <string>

#include "tools/datagen/DdsWriter.h"
#include "tools/datagen/EmbWriter.h"

namespace datagen {

namespace {

// The parent is an index into kBones, or -1 for the root. In kBones each parent comes before its
// children.
struct BoneSpec {
  const char* name;
  int16_t parent;
  float x, y, z;  // bind translation from the parent
};

// Hips above the root, the spine and chest over them, arms hanging from the shoulders, legs
// from the hips.
constexpr BoneSpec kBones[] = {
    {"Root", -1, 0, 0, 0},           {"Hips", 0, 0, 0.95f, 0},
    {"Spine", 1, 0, 0.15f, 0},       {"Chest", 2, 0, 0.2f, 0},
    {"Head", 3, 0, 0.3f, 0},         {"UpperArm_L", 3, -0.22f, 0.22f, 0},
    {"LowerArm_L", 5, 0, -0.3f, 0},  {"UpperArm_R", 3, 0.22f, 0.22f, 0},
    {"LowerArm_R", 7, 0, -0.3f, 0},  {"UpperLeg_L", 1, -0.1f, -0.05f, 0},
    {"LowerLeg_L", 9, 0, -0.45f, 0}, {"UpperLeg_R", 1, 0.1f, -0.05f, 0},
    {"LowerLeg_R", 11, 0, -0.45f, 0},
};
// 13 bones.
constexpr int kBoneCount = static_cast<int>(sizeof kBones / sizeof kBones[0]);

// A box on a bone: its centre and half sizes in the bone's bind space.
struct BoxSpec {
  // An index into the skeleton's nodes, which are created in kBones order by FigureSkeleton.
  int16_t bone;
  float cx, cy, cz;
  float hx, hy, hz;
};

struct MaterialBoxes {
  const char* material;
  std::vector<BoxSpec> boxes;
};

// Built once. Group order sets the sub-part order, and the material names match the entries of
// SampleFigureMaterials.
const std::vector<MaterialBoxes>& FigureBoxes() {
  static const std::vector<MaterialBoxes> boxes = {
      {"Skin",
       {{kFigureHead, 0, 0.12f, 0, 0.1f, 0.12f, 0.1f},
        {kFigureLowerArmL, 0, -0.15f, 0, 0.04f, 0.15f, 0.04f},
        {kFigureLowerArmR, 0, -0.15f, 0, 0.04f, 0.15f, 0.04f}}},
      {"Cloth",
       {{kFigureChest, 0, 0.05f, 0, 0.18f, 0.17f, 0.1f},
        {kFigureSpine, 0, 0.05f, 0, 0.15f, 0.12f, 0.09f},
        {kFigureHips, 0, 0, 0, 0.16f, 0.08f, 0.1f},
        {kFigureUpperArmL, 0, -0.14f, 0, 0.05f, 0.15f, 0.05f},
        {kFigureUpperArmR, 0, -0.14f, 0, 0.05f, 0.15f, 0.05f},
        {kFigureUpperLegL, 0, -0.22f, 0, 0.07f, 0.22f, 0.07f},
        {kFigureUpperLegR, 0, -0.22f, 0, 0.07f, 0.22f, 0.07f},
        {kFigureLowerLegL, 0, -0.22f, 0.02f, 0.055f, 0.24f, 0.06f},
        {kFigureLowerLegR, 0, -0.22f, 0.02f, 0.055f, 0.24f, 0.06f}}},
      {"Hair", {{kFigureHead, 0, 0.22f, 0.02f, 0.11f, 0.05f, 0.11f}}},
  };
  return boxes;
}

std::vector<Matrix> FigureWorldBinds(const SkeletonSpec& skeleton) { return WorldBinds(skeleton); }

// One vertex of format 0x207: position, normal, texture coordinate, blend index, weights.
void Vertex(ByteWriter& out, const float p[3], const float n[3], float u, float v, uint8_t slot) {
  for (int i = 0; i < 3; ++i) out.F32(p[i]);
  for (int i = 0; i < 3; ++i) out.F32(n[i]);
  out.F32(u);
  out.F32(v);
  out.U8(slot);
  out.Zeros(3);
  out.F32(1);
  out.F32(0);
  out.F32(0);
}

// The six faces of a box, four vertices each, wound clockwise seen from outside.
void AddBox(ByteWriter& vertices, std::vector<uint16_t>& indices, uint16_t* count,
            const float centre[3], const float half[3], uint8_t slot) {
  // Faces 0 and 1 are +x and -x, 2 and 3 are +y and -y, and 4 and 5 are +z and -z. For x, the u
  // axis is y and the v axis is z.
  for (int f = 0; f < 6; ++f) {
    const int axis = f / 2;
    const int uAxis = (axis + 1) % 3;
    const int vAxis = (axis + 2) % 3;
    const float sign = f % 2 == 0 ? 1.0f : -1.0f;
    float normal[3] = {0, 0, 0};
    normal[axis] = sign;
    // Corner signs along u and v. They also give the texture coordinate, so (-1, -1) maps to (0,
    // 0) and (1, 1) maps to (1, 1).
    const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (const auto& c : corners) {
      float p[3];
      p[axis] = centre[axis] + sign * half[axis];
      p[uAxis] = centre[uAxis] + c[0] * half[uAxis];
      p[vAxis] = centre[vAxis] + c[1] * half[vAxis];
      Vertex(vertices, p, normal, (c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f, slot);
    }
    // The base index of this face's four vertices. The running count is a uint16_t, so all boxes
    // together must stay under 65536 vertices; the figure's 13 boxes use 312.
    const uint16_t b = *count;
    // The faces with a positive normal take one winding, their opposites the other, so that
    // every face is clockwise seen from outside in a left-handed view.
    const auto at = [b](int i) { return static_cast<uint16_t>(b + i); };
    if (sign > 0) {
      indices.insert(indices.end(), {at(0), at(1), at(2), at(1), at(3), at(2)});
    } else {
      indices.insert(indices.end(), {at(0), at(2), at(1), at(1), at(2), at(3)});
    }
    *count = static_cast<uint16_t>(b + 4);
  }
}

SkeletonSpec FigureSkeleton() {
  SkeletonSpec spec;
  for (const BoneSpec& bone : kBones) {
    spec.nodes.push_back({bone.name, bone.parent, 0, 0.1f,
                          TranslationMatrix(bone.x, bone.y, bone.z)});
  }
  // One bone group, "Upper", holding the spine, chest, head and both arms (7 bones).
  spec.groups = {{"Upper", {kFigureSpine, kFigureChest, kFigureHead, kFigureUpperArmL,
                            kFigureLowerArmL, kFigureUpperArmR, kFigureLowerArmR}}};
  return spec;
}

}  // namespace

ModelSpec SampleFigure() {
  ModelSpec spec;
  spec.skeleton = FigureSkeleton();
  const std::vector<Matrix> binds = FigureWorldBinds(spec.skeleton);
  PartSpec part;
  part.vertexFlags = 0x207;
  part.stride = 48;
  part.samplerSets = {{SamplerEntrySpec{0}}};
  ByteWriter vertices;
  uint16_t count = 0;
  for (const MaterialBoxes& group : FigureBoxes()) {
    SubPartSpec sub;
    sub.material = group.material;
    for (const BoxSpec& box : group.boxes) {
      // The palette names each bone once; boxes are placed in the bind pose's world space.
      uint8_t slot = 0;
      while (slot < sub.palette.size() && sub.palette[slot] != box.bone) ++slot;
      // The palette is kept per sub-part. In "Skin", for example, the head gets slot 0 and the two
      // lower arms get slots 1 and 2.
      if (slot == sub.palette.size()) sub.palette.push_back(box.bone);
      const Matrix& bind = binds[static_cast<size_t>(box.bone)];
      // Only the translation elements 12 to 14 of the world bind are used, which is enough because
      // every bind in kBones is a pure translation. The head's world y is 0.95 + 0.15 + 0.2 + 0.3
      // = 1.6, so its skin box centre is at y 1.72.
      const float centre[3] = {box.cx + bind[12], box.cy + bind[13], box.cz + bind[14]};
      const float half[3] = {box.hx, box.hy, box.hz};
      AddBox(vertices, sub.indices, &count, centre, half, slot);
    }
    sub.referencePoint = {0, 1.0f, 0, 1};
    part.subParts.push_back(sub);
  }
  part.vertexCount = count;
  part.vertices = vertices.Take();
  // A bounding sphere centred at 0.9 height with radius 1.2, enclosing the roughly 1.9-high
  // figure.
  part.sphere = {0, 0.9f, 0, 1.2f};
  spec.meshes = {{{VariantSpec{0, {part}}}}};
  // One material for each of the three box groups.
  spec.materialCount = 3;
  return spec;
}

std::vector<MaterialSpec> SampleFigureMaterials() {
  return {
      {"Skin", "CharaLit",
       {FloatParam("MatCol0R", 0.93f), FloatParam("MatCol0G", 0.76f), FloatParam("MatCol0B", 0.62f),
        FloatParam("MatAmbR", 0.8f), FloatParam("MatAmbG", 0.7f), FloatParam("MatAmbB", 0.7f)}},
      {"Cloth", "CharaLit",
       {FloatParam("MatCol0R", 0.2f), FloatParam("MatCol0G", 0.3f), FloatParam("MatCol0B", 0.7f)}},
      {"Hair", "CharaLit",
       {FloatParam("MatCol0R", 0.15f), FloatParam("MatCol0G", 0.1f), FloatParam("MatCol0B", 0.08f),
        FlagParam("BackFace", 1)}},
  };
}

MotionFileSpec SampleFigureMotion() {
  MotionFileSpec spec;
  spec.skeleton = FigureSkeleton();
  AnimationSpec idle;
  idle.name = "Idle";
  idle.frameCount = 60;
  // Arms swing a little forward and back about x; the chest rises with the breath.
  for (int16_t arm : {static_cast<int16_t>(kFigureUpperArmL), static_cast<int16_t>(kFigureUpperArmR)}) {
    // Opposite signs make the two arms swing against each other.
    const float sign = arm == kFigureUpperArmL ? 1.0f : -1.0f;
    // The last key at frame 59 repeats frame 0, so the 60-frame loop closes without a jump.
    idle.tracks.push_back(LinearTrack(arm, 1, 0, {{0, 8 * sign}, {30, -8 * sign}, {59, 8 * sign}}));
  }
  // The values start at the chest's bind y offset of 0.2 and rise by 0.01 at frame 30.
  idle.tracks.push_back(LinearTrack(kFigureChest, 0, 1, {{0, 0.2f}, {30, 0.21f}, {59, 0.2f}}));
  spec.animations = {idle};
  return spec;
}

ModelSpec SampleFloor() {
  ModelSpec spec;
  spec.skeleton.nodes = {{"Floor", -1, 0, 1.0f, IdentityMatrix()}};
  PartSpec part;
  // Without skinning, a vertex is position, normal and texture coordinate: 12 + 12 + 8 = 32 bytes.
  part.vertexFlags = 0x007;
  part.stride = 32;
  part.vertexCount = 4;
  ByteWriter out;
  // Corners (x, z) of a 12 x 12 square on y = 0, each with the up normal (0, 1, 0).
  const float corners[4][2] = {{-6, 6}, {6, 6}, {-6, -6}, {6, -6}};
  for (const auto& c : corners) {
    for (float v : {c[0], 0.0f, c[1], 0.0f, 1.0f, 0.0f}) out.F32(v);
    out.F32((c[0] + 6) / 12);
    // (-6, 6) maps to texture coordinate (0, 0) and (6, -6) maps to (1, 1).
    out.F32((6 - c[1]) / 12);
  }
  part.vertices = out.Take();
  SamplerEntrySpec checker;
  checker.texture = 1;
  // Texture 1 is the checker, the second texture added in SampleSceneTextures. Scales of 6 make it
  // repeat across the floor.
  checker.scaleU = 6;
  checker.scaleV = 6;
  part.samplerSets = {{checker}};
  SubPartSpec sub;
  sub.indices = {0, 1, 2, 1, 3, 2};
  sub.material = "Floor";
  part.subParts = {sub};
  // Slightly more than the half diagonal 6 * √2 ≈ 8.49.
  part.sphere = {0, 0, 0, 8.5f};
  spec.meshes = {{{VariantSpec{0, {part}}}}};
  spec.materialCount = 1;
  return spec;
}

ModelSpec SampleCube(float half, float lift) {
  ModelSpec spec;
  spec.skeleton.nodes = {{"Cube", -1, 0, 1.0f, IdentityMatrix()}};
  PartSpec part;
  part.vertexFlags = 0x007;
  part.stride = 32;
  ByteWriter skinned;
  std::vector<uint16_t> indices;
  uint16_t count = 0;
  // Centred at half + lift so the cube's bottom face sits at height lift.
  const float centre[3] = {0, half + lift, 0};
  const float halves[3] = {half, half, half};
  AddBox(skinned, indices, &count, centre, halves, 0);
  // AddBox writes the skinned layout (48 bytes); keep position, normal and texture coordinate.
  const Bytes& full = skinned.Data();
  ByteWriter rigid;
  // Copies the first 32 bytes (position, normal, texture coordinate) of each 48-byte vertex.
  for (uint16_t v = 0; v < count; ++v) rigid.Append(full.data() + 48 * v, 32);
  part.vertexCount = count;
  part.vertices = rigid.Take();
  part.samplerSets = {{SamplerEntrySpec{0}}};
  SubPartSpec sub;
  sub.indices = indices;
  sub.material = "Cube";
  part.subParts = {sub};
  // half * 1.8 covers the corner distance half * √3 ≈ half * 1.73.
  part.sphere = {0, half + lift, 0, half * 1.8f};
  spec.meshes = {{{VariantSpec{0, {part}}}}};
  spec.materialCount = 1;
  return spec;
}

std::vector<MaterialSpec> SampleCubeMaterials() {
  return {{"Cube", "CharaLit",
           {FloatParam("MatCol0R", 0.8f), FloatParam("MatCol0G", 0.3f), FloatParam("MatCol0B", 0.2f)}}};
}

std::vector<MaterialSpec> SampleFloorMaterials() {
  return {{"Floor", "CharaLit",
           {FloatParam("MatCol0R", 0.8f), FloatParam("MatCol0G", 0.8f), FloatParam("MatCol0B", 0.75f),
            FlagParam("TextureFilter0", 2)}}};
}

Bytes SampleSceneTextures() {
  EmbWriter pack;
  DdsSpec white;
  white.width = 8;
  white.height = 8;
  pack.Add("white", WriteFlatDds(white, 0xFFFFFFFFu));
  DdsSpec checker;
  checker.width = 64;
  checker.height = 64;
  pack.Add("checker", WriteDds(checker, [](uint32_t, uint32_t, uint32_t x, uint32_t y) {
             // 8-pixel squares, giving 8 x 8 squares on the 64 x 64 texture.
             return ((x / 8 + y / 8) % 2 == 0) ? 0xFFB0B0B0u : 0xFF707070u;
           }));
  return pack.Build();
}

SampleLight SampleSceneLight() {
  return {{0.3f, -0.8f, 0.52f, 0}, {1.0f, 0.96f, 0.9f, 1.0f}, {0.35f, 0.37f, 0.42f, 1.0f}};
}

// SampleCube and its materials are not written here; only the figure, the floor and the shared
// textures are.
void BuildSampleScene(DataTree& tree) {
  tree.Write("Game\\Sample\\figure.emo", WriteEmo(SampleFigure()));
  tree.Write("Game\\Sample\\figure.emm", WriteEmm(SampleFigureMaterials()));
  tree.Write("Game\\Sample\\figure.ema", WriteEma(SampleFigureMotion()));
  tree.Write("Game\\Sample\\floor.emo", WriteEmo(SampleFloor()));
  tree.Write("Game\\Sample\\floor.emm", WriteEmm(SampleFloorMaterials()));
  tree.Write("Game\\Sample\\scene.tex.emb", SampleSceneTextures());
}

}  // namespace datagen
