#include "tools/datagen/StageModels.h"

#include <algorithm>

#include "tools/datagen/DdsWriter.h"
#include "tools/datagen/EmbWriter.h"
#include "tools/datagen/SampleScene.h"
#include "tools/datagen/StageContent.h"

namespace datagen {

namespace {

float Channel(uint32_t argb, int shift) { return static_cast<float>((argb >> shift) & 0xFF) / 255.0f; }

// Rigid parts of one material: boxes and quads in the node's space, format 0x007.
struct PartBuilder {
  ByteWriter vertices;
  std::vector<uint16_t> indices;
  uint16_t count = 0;

  void Vertex(const float p[3], const float n[3], float u, float v) {
    for (int i = 0; i < 3; ++i) vertices.F32(p[i]);
    for (int i = 0; i < 3; ++i) vertices.F32(n[i]);
    vertices.F32(u);
    vertices.F32(v);
  }
  // Four corners in order (0, 1 along the top, 2, 3 below), clockwise seen from the normal side.
  void Quad(const float c[4][3], const float n[3], float uScale, float vScale) {
    QuadRows(c, n, uScale, 0, vScale);
  }
  // The same with the texture rows from v0 at the top to v1 below.
  void QuadRows(const float c[4][3], const float n[3], float uScale, float v0, float v1) {
    const float uv[4][2] = {{0, v0}, {uScale, v0}, {0, v1}, {uScale, v1}};
    for (int i = 0; i < 4; ++i) Vertex(c[i], n, uv[i][0], uv[i][1]);
    const uint16_t b = count;
    indices.insert(indices.end(), {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2),
                                   static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 3),
                                   static_cast<uint16_t>(b + 2)});
    count = static_cast<uint16_t>(b + 4);
  }
  void Box(float cx, float cy, float cz, float hx, float hy, float hz) {
    const float x0 = cx - hx, x1 = cx + hx, y0 = cy - hy, y1 = cy + hy, z0 = cz - hz, z1 = cz + hz;
    const float front[4][3] = {{x0, y1, z0}, {x1, y1, z0}, {x0, y0, z0}, {x1, y0, z0}};
    const float back[4][3] = {{x1, y1, z1}, {x0, y1, z1}, {x1, y0, z1}, {x0, y0, z1}};
    const float left[4][3] = {{x0, y1, z1}, {x0, y1, z0}, {x0, y0, z1}, {x0, y0, z0}};
    const float right[4][3] = {{x1, y1, z0}, {x1, y1, z1}, {x1, y0, z0}, {x1, y0, z1}};
    const float top[4][3] = {{x0, y1, z1}, {x1, y1, z1}, {x0, y1, z0}, {x1, y1, z0}};
    const float nf[3] = {0, 0, -1}, nb[3] = {0, 0, 1}, nl[3] = {-1, 0, 0}, nr[3] = {1, 0, 0}, nt[3] = {0, 1, 0};
    Quad(front, nf, 1, 1);
    Quad(back, nb, 1, 1);
    Quad(left, nl, 1, 1);
    Quad(right, nr, 1, 1);
    Quad(top, nt, 1, 1);
  }
  PartSpec Part(const char* material, uint8_t texture, float radius) {
    PartSpec part;
    part.vertexFlags = 0x007;
    part.stride = 32;
    part.vertexCount = count;
    part.vertices = vertices.Take();
    SamplerEntrySpec sampler;
    sampler.texture = texture;
    part.samplerSets = {{sampler}};
    SubPartSpec sub;
    sub.indices = indices;
    sub.material = material;
    part.subParts = {sub};
    part.sphere = {0, 0, 0, radius};
    return part;
  }
};

MeshSpec Mesh(int16_t node, PartSpec part) { return MeshSpec{{VariantSpec{node, {std::move(part)}}}}; }

uint32_t Rgb(float r, float g, float b) {
  const auto byte = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return 0xFF000000u | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// Row y (0 at the top, 63 at the foot) of the sky texture: outdoors the sky from its zenith
// (the look's sky light, deepened towards blue) down to the haze of its fog at the horizon;
// indoors the far walls in the backdrop's colour, banded by panels, under a darker ceiling.
uint32_t SkyTexel(const StageLook& look, uint32_t y) {
  const float t = static_cast<float>(y) / 63.0f;
  if (look.kind == 0) {
    const float shade = y < 8 ? 0.45f : ((y / 8) % 2 == 0 ? 0.8f : 0.95f);
    return Rgb(Channel(look.backdrop, 16) * shade, Channel(look.backdrop, 8) * shade,
               Channel(look.backdrop, 0) * shade);
  }
  const float light = std::max({look.sky[0], look.sky[1], look.sky[2]});
  const float blue[3] = {0.1f, 0.15f, 0.3f};
  float rgb[3];
  for (int i = 0; i < 3; ++i) {
    const float zenith = look.sky[i] * 0.6f + blue[i] * light;
    rgb[i] = zenith + (look.fog[i] - zenith) * t * t;
  }
  return Rgb(rgb[0], rgb[1], rgb[2]);
}

}  // namespace

Bytes StageObjectTextures(const StageLook& look) {
  EmbWriter pack;
  DdsSpec dds;
  dds.width = 64;
  dds.height = 64;
  pack.Add("floor", WriteDds(dds, [&](uint32_t, uint32_t, uint32_t x, uint32_t y) -> uint32_t {
             const bool dark = ((x / 16 + y / 16) % 2) != 0;
             const bool seam = x % 16 == 0 || y % 16 == 0;
             uint32_t c = look.floor;
             if (dark) c = (c & 0xFFF0F0F0u) - 0x00101010u;
             if (seam) c = (c & 0xFFE0E0E0u) - 0x00202020u;
             return c;
           }));
  pack.Add("backdrop", WriteDds(dds, [&](uint32_t, uint32_t, uint32_t x, uint32_t y) -> uint32_t {
             // Sky fading into the stage's backdrop colour, with a row of windows or panels.
             if (y < 24) {
               const uint32_t t = y * 8;
               return 0xFF000000u | (0x90 + t / 4) << 16 | (0xA0 + t / 4) << 8 | 0xD0;
             }
             const bool panel = (x % 8) >= 2 && (x % 8) <= 5 && (y % 10) >= 3 && (y % 10) <= 6;
             return panel ? (look.backdrop | 0x00404020u) : look.backdrop;
           }));
  pack.Add("cloth", WriteDds(dds, [&](uint32_t, uint32_t, uint32_t x, uint32_t y) -> uint32_t {
             const bool stripe = (y / 16) % 2 == 0;
             return stripe ? (look.backdrop | 0x00505050u) : 0xFFF0F0E0u | (x & 1);
           }));
  DdsSpec white;
  white.width = 8;
  white.height = 8;
  pack.Add("white", WriteFlatDds(white, 0xFFFFFFFFu));
  pack.Add("sky", WriteDds(dds, [&](uint32_t, uint32_t, uint32_t, uint32_t y) { return SkyTexel(look, y); }));
  return pack.Build();
}

ModelSpec StageFloorModel() {
  ModelSpec spec;
  spec.skeleton.nodes = {{"TRS", -1, 0, 1.0f, IdentityMatrix()}};
  PartBuilder b;
  const float c[4][3] = {{-30, 0, 30}, {30, 0, 30}, {-30, 0, -30}, {30, 0, -30}};
  const float n[3] = {0, 1, 0};
  b.Quad(c, n, 15, 15);
  spec.meshes = {Mesh(0, b.Part("Floor", 0, 43))};
  spec.materialCount = 1;
  return spec;
}

ModelSpec StageBackdropModel(const StageLook& look) {
  ModelSpec spec;
  spec.skeleton.nodes = {{"TRS", -1, 0, 1.0f, IdentityMatrix()}};
  PartBuilder wall;
  const float c[4][3] = {{-40, 18, 24}, {40, 18, 24}, {-40, 0, 24}, {40, 0, 24}};
  const float n[3] = {0, 0, -1};
  wall.Quad(c, n, 4, 1);
  PartBuilder blocks;
  // Buildings for the streets, pillars for the courts and rooms, low sheds for the yards.
  for (int i = -3; i <= 3; ++i) {
    const float x = static_cast<float>(i) * 7.5f;
    switch (look.kind) {
      case 1: blocks.Box(x, 2.0f + (i & 1) * 1.0f, 18, 1.8f, 2.0f + (i & 1) * 1.0f, 1.5f); break;
      case 2: blocks.Box(x, 2.5f, 12, 0.5f, 2.5f, 0.5f); break;
      case 3: blocks.Box(x, 1.0f, 14, 2.0f, 1.0f, 1.5f); break;
      default: blocks.Box(x, 3.0f, 12, 0.4f, 3.0f, 0.4f); break;
    }
  }
  spec.meshes = {Mesh(0, wall.Part("Backdrop", 1, 50)), Mesh(0, blocks.Part("Blocks", 3, 40))};
  spec.materialCount = 2;
  return spec;
}

// The enclosure is a box of this half-width and height about the stage's origin, far beyond the
// fighters' walls (x within 7.5) and every camera that follows them.
constexpr float kSkyHalfWidth = 70.0f;
constexpr float kSkyHeight = 45.0f;
constexpr float kSkyFoot = -1.0f;
constexpr float kFloorHalfWidth = 30.0f;
// The floor's texture repeats every 4 units, so the far ground continues its tiles.
constexpr float kTileUnits = 4.0f;

ModelSpec StageSkyModel() {
  ModelSpec spec;
  spec.skeleton.nodes = {{"TRS", -1, 0, 1.0f, IdentityMatrix()}};
  const float r = kSkyHalfWidth, h = kSkyHeight, b = kSkyFoot;
  PartBuilder sky;
  // Four walls and the ceiling, each seen from inside (corners top-left, top-right, bottom-left,
  // bottom-right as a camera in the middle sees them); the ceiling takes the texture's top row.
  // The walls reach a little below the ground, so no pixel slips through where they meet it.
  const float walls[4][4][3] = {{{-r, h, r}, {r, h, r}, {-r, b, r}, {r, b, r}},
                                {{r, h, -r}, {-r, h, -r}, {r, b, -r}, {-r, b, -r}},
                                {{r, h, r}, {r, h, -r}, {r, b, r}, {r, b, -r}},
                                {{-r, h, -r}, {-r, h, r}, {-r, b, -r}, {-r, b, r}}};
  const float normals[4][3] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}};
  // Rows from the middle of the first texel to that of the last, so that the texture's wrap does
  // not blend the zenith into the horizon at the edges.
  const float top = 0.5f / 64.0f, foot = 63.5f / 64.0f;
  for (int i = 0; i < 4; ++i) sky.QuadRows(walls[i], normals[i], 1, top, foot);
  const float ceiling[4][3] = {{r, h, r}, {-r, h, r}, {r, h, -r}, {-r, h, -r}};
  const float down[3] = {0, -1, 0};
  sky.QuadRows(ceiling, down, 1, top, top);
  // The ground from the floor's edge out to the walls: the eight squares round the floor of a
  // three by three grid, so that neighbouring squares and the floor share whole edges.
  PartBuilder ground;
  const float f = kFloorHalfWidth, up[3] = {0, 1, 0};
  const float bands[3][2] = {{-r, -f}, {-f, f}, {f, r}};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      if (i == 1 && j == 1) continue;  // the floor
      const float x0 = bands[i][0], x1 = bands[i][1], z0 = bands[j][0], z1 = bands[j][1];
      const float c[4][3] = {{x0, 0, z1}, {x1, 0, z1}, {x0, 0, z0}, {x1, 0, z0}};
      ground.Quad(c, up, (x1 - x0) / kTileUnits, (z1 - z0) / kTileUnits);
    }
  }
  const float radius = 110.0f;  // reaches the enclosure's top corners
  spec.meshes = {Mesh(0, sky.Part("Sky", 4, radius)), Mesh(0, ground.Part("Floor", 0, radius))};
  spec.materialCount = 2;
  return spec;
}

namespace {

SkeletonSpec FlagSkeleton() {
  SkeletonSpec skeleton;
  skeleton.nodes = {{"TRS", -1, 0, 1.0f, IdentityMatrix()},
                    {"SWG_Flag", 0, 0, 0.1f, TranslationMatrix(0, 4.0f, 0)},
                    {"Cloth", 1, 0, 0.1f, IdentityMatrix()}};
  return skeleton;
}

}  // namespace

// The cloth hangs from "SWG_Flag" at the top of the pole: its bone swings.
ModelSpec StageFlagModel() {
  ModelSpec spec;
  spec.skeleton = FlagSkeleton();
  PartBuilder pole;
  pole.Box(0, 2.0f, 0, 0.06f, 2.0f, 0.06f);
  PartBuilder cloth;
  const float c[4][3] = {{0.06f, 0, 0}, {1.6f, 0, 0}, {0.06f, -1.0f, 0}, {1.6f, -1.0f, 0}};
  const float back[4][3] = {{1.6f, 0, 0.01f}, {0.06f, 0, 0.01f}, {1.6f, -1.0f, 0.01f}, {0.06f, -1.0f, 0.01f}};
  const float n[3] = {0, 0, -1}, nb[3] = {0, 0, 1};
  cloth.Quad(c, n, 1, 1);
  cloth.Quad(back, nb, 1, 1);
  spec.meshes = {Mesh(0, pole.Part("Pole", 3, 3)), Mesh(2, cloth.Part("FlagCloth", 2, 2))};
  spec.materialCount = 2;
  return spec;
}

// "Wave": the flag turns in the wind about the pole and lifts a little, over 90 frames.
MotionFileSpec StageFlagMotion() {
  MotionFileSpec spec;
  spec.skeleton = FlagSkeleton();
  AnimationSpec wave;
  wave.name = "Wave";
  wave.frameCount = 90;
  wave.tracks.push_back(LinearTrack(1, 1, 1, {{0, -20}, {30, 15}, {60, -5}, {89, -20}}));
  wave.tracks.push_back(LinearTrack(1, 1, 2, {{0, 0}, {20, 8}, {50, -4}, {89, 0}}));
  spec.animations = {wave};
  return spec;
}

MotionFileSpec StageLampFlickerMotion() {
  MotionFileSpec spec;
  spec.hasSkeleton = false;
  AnimationSpec flicker;
  flicker.name = "Flicker";
  flicker.kind = 2;
  flicker.lightType = 1;
  flicker.frameCount = 24;
  flicker.tracks.push_back(LinearTrack(0, 0, 1, {{0, 3.2f}, {23, 3.2f}}));
  flicker.tracks.push_back(LinearTrack(0, 2, 0, {{0, 1.0f}, {23, 1.0f}}));
  flicker.tracks.push_back(LinearTrack(0, 2, 1, {{0, 0.75f}, {23, 0.75f}}));
  flicker.tracks.push_back(LinearTrack(0, 2, 2, {{0, 0.45f}, {23, 0.45f}}));
  flicker.tracks.push_back(LinearTrack(0, 2, 3, {{0, 1.2f}, {3, 0.3f}, {5, 1.2f}, {11, 1.0f}, {13, 0.15f}, {14, 1.2f}, {23, 1.2f}}));
  spec.animations = {flicker};
  return spec;
}

ModelSpec StagePostModel() {
  ModelSpec spec;
  spec.skeleton.nodes = {{"TRS", -1, 0, 1.0f, IdentityMatrix()}};
  PartBuilder post;
  post.Box(0, 1.5f, 0, 0.05f, 1.5f, 0.05f);
  spec.meshes = {Mesh(0, post.Part("Pole", 3, 2))};
  spec.materialCount = 1;
  return spec;
}

ModelSpec StageLampModel() {
  ModelSpec spec;
  spec.skeleton.nodes = {{"TRS", -1, 0, 1.0f, IdentityMatrix()}};
  PartBuilder lamp;
  lamp.Box(0, 3.15f, 0, 0.2f, 0.15f, 0.2f);
  spec.meshes = {Mesh(0, lamp.Part("Lamp", 3, 1))};
  spec.materialCount = 1;
  return spec;
}

// The sample figure with a neck under the chest and eyes in the head, for look-at and blinking.
ModelSpec StageSpectatorModel() {
  ModelSpec spec = SampleFigure();
  spec.skeleton.nodes.push_back({"NECK", kFigureChest, 0, 0.1f, TranslationMatrix(0, 0.25f, 0)});
  spec.skeleton.nodes.push_back({"EYE", kFigureHead, 0, 0.05f, TranslationMatrix(0, 0.12f, -0.1f)});
  return spec;
}
// The figure's idle, and a cheer: a hop with both arms thrown up, held from frame 12 to 36 while
// the crowd keeps cheering (a knockout), then back down.
MotionFileSpec StageSpectatorMotion() {
  MotionFileSpec spec = SampleFigureMotion();
  AnimationSpec cheer;
  cheer.name = "Cheer";
  cheer.frameCount = 48;
  for (int16_t arm : {static_cast<int16_t>(kFigureUpperArmL), static_cast<int16_t>(kFigureUpperArmR)}) {
    cheer.tracks.push_back(LinearTrack(arm, 1, 0, {{0, 0}, {8, 150}, {40, 150}, {47, 0}}));
  }
  cheer.tracks.push_back(
      LinearTrack(kFigureHips, 0, 1, {{0, 0.95f}, {6, 1.15f}, {12, 0.95f}, {18, 1.1f}, {24, 0.95f}, {30, 1.1f},
                                      {36, 0.95f}, {47, 0.95f}}));
  spec.animations.push_back(cheer);
  return spec;
}

std::vector<MaterialSpec> StageObjectMaterials(const StageLook& look) {
  const auto color = [](const char* name, const char* program, float r, float g, float b) {
    return MaterialSpec{name, program, {FloatParam("MatCol0R", r), FloatParam("MatCol0G", g), FloatParam("MatCol0B", b)}};
  };
  std::vector<MaterialSpec> materials = SampleFigureMaterials();
  MaterialSpec floor = color("Floor", "CharaLit", 1, 1, 1);
  floor.params.push_back(FlagParam("TextureFilter0", 2));
  materials.push_back(floor);
  materials.push_back(color("Backdrop", "CharaLit", 1, 1, 1));
  materials.push_back(color("Blocks", "CharaLit", Channel(look.backdrop, 16) * 0.8f + 0.1f,
                            Channel(look.backdrop, 8) * 0.8f + 0.1f, Channel(look.backdrop, 0) * 0.8f + 0.1f));
  MaterialSpec cloth = color("Cloth", "CharaLit", 1, 1, 1);
  cloth.name = "FlagCloth";
  cloth.params.push_back(FlagParam("BackFace", 1));
  materials.push_back(cloth);
  materials.push_back(color("Pole", "CharaLit", 0.35f, 0.3f, 0.25f));
  materials.push_back(color("Lamp", "CharaLit", 1.0f, 0.9f, 0.5f));
  // The sky shows its texture as it is, whatever the light: the unlit program, in white.
  MaterialSpec sky = color("Sky", "VfxGlow", 1, 1, 1);
  for (const char* channel : {"MatCol1R", "MatCol1G", "MatCol1B"}) sky.params.push_back(FloatParam(channel, 1));
  sky.params.push_back(FlagParam("BackFace", 1));
  materials.push_back(sky);
  return materials;
}

}  // namespace datagen
