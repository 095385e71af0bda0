#include "tools/datagen/StageAmbience.h"

#include <cmath>

#include "tools/datagen/DdsWriter.h"
#include "tools/datagen/EmbWriter.h"
#include "tools/datagen/EmmWriter.h"

namespace datagen {

namespace {

constexpr uint32_t kBlend = 0x1;
constexpr uint32_t kTextured = 0x1000;
constexpr uint32_t kZTest = 0x1000000;
constexpr uint32_t kNoZWrite = 0x2000000;
constexpr uint32_t kRandomSpin = 0x4;
constexpr uint32_t kAlphaBlend = 50;
constexpr uint32_t kAdditive = 162;

EmeLayerSpec Layer(int8_t texture) {
  EmeLayerSpec layer;
  layer.texture = texture;
  return layer;
}

// A drift that also carries the particles with the wind the stage's forces give the effect.
EmeRecordSpec Drift(float x, float y, float z, float strength) {
  EmeRecordSpec d;
  d.kind = 0x301;
  d.flags = 0x2;  // effect space
  d.offset[0] = x;
  d.offset[1] = y;
  d.offset[2] = z;
  d.rotation[0] = strength;
  return d;
}

EmeRecordSpec Flutter(float amplitude) {
  EmeRecordSpec j;
  j.kind = 0x305;
  j.offset[0] = j.offset[2] = amplitude;
  j.offset[1] = amplitude * 0.3f;
  j.rotation[0] = 1.0f;
  return j;
}

// A wide flat area high above the ring that lets particles fall for as long as the stage runs.
EmeRecordSpec Sky(float y, float width, float depth, float centreZ, float perFrame, float limit, EmeRecordSpec child) {
  EmeRecordSpec sky;
  sky.kind = 0x102;
  sky.offset[1] = y;
  sky.offset[2] = centreZ;
  sky.group.life = -1;
  sky.group.limit = limit;
  sky.group.emissionsPerFrame = perFrame;
  sky.group.shapeA = width;
  sky.group.shapeB = depth;
  sky.children = {std::move(child)};
  return sky;
}

// Leaf `shade`: a body from shade to a darker rim, pointed at both ends, with a thin stem line.
uint32_t LeafTexel(uint32_t x, uint32_t y) {
  const float u = (static_cast<float>(x) + 0.5f) / 16.0f - 1.0f;  // -1..1 along the leaf
  const float v = (static_cast<float>(y) + 0.5f) / 16.0f - 1.0f;
  const float halfWidth = 0.55f * (1.0f - u * u);
  if (std::fabs(v) >= halfWidth) return 0;
  const float edge = std::fabs(v) / halfWidth;
  const bool stem = std::fabs(v) < 0.05f && u > -0.8f;
  const auto grey = static_cast<uint32_t>(stem ? 150.0f : 255.0f - 70.0f * edge * edge);
  return 0xFF000000u | grey << 16 | grey << 8 | grey;
}

}  // namespace

// Flakes drift down from a sheet six units up, flutter a little and ride the breeze.
EmeSpec StageSnowParticles() {
  EmeRecordSpec flake;
  flake.kind = 0x200;
  flake.flags = kBlend | kTextured | kZTest | kNoZWrite;
  EmeParticleSpec& p = flake.particle;
  p.life = 480;
  p.sizeMin = 0.045f;
  p.sizeRange = 0.04f;
  p.colorBirth = 0xF0FFFFFFu;
  p.colorDeath = 0x60F0F4FFu;
  p.blend = kAlphaBlend;
  p.layers = {Layer(0)};
  flake.children = {Flutter(1.2f)};  // the flutter also carries the wind
  EmeRecordSpec sky = Sky(6.0f, 18.0f, 12.0f, 2.5f, 1.0f, 480, flake);
  sky.group.speedMin = -0.75f;  // straight down
  sky.group.speedRange = -0.35f;
  EmeSpec spec;
  spec.records = {sky};
  return spec;
}

// Sparks leave the lamp's flame, glow orange, rise and cool to a dull red as the air takes them.
EmeSpec StageEmberParticles() {
  EmeRecordSpec ember;
  ember.kind = 0x200;
  ember.flags = kBlend | kTextured | kZTest | kNoZWrite;
  EmeParticleSpec& p = ember.particle;
  p.life = 100;
  p.sizeMin = 0.07f;
  p.sizeRange = 0.05f;
  p.widthDeath = p.heightDeath = 0.4f;
  p.colorBirth = 0xFFFFD070u;
  p.colorDeath = 0x00C02008u;
  p.blend = kAdditive;
  p.layers = {Layer(0)};
  ember.children = {Flutter(1.5f), Drift(0, 1, 0, 0.35f)};
  EmeRecordSpec flame;
  flame.kind = 0x101;
  flame.offset[1] = 3.3f;  // the lamp's head
  flame.group.life = -1;
  flame.group.limit = 80;
  flame.group.emissionsPerFrame = 0.6f;
  flame.group.shapeA = 25;
  flame.group.distanceRange = 0.1f;
  flame.group.speedMin = 0.3f;
  flame.group.speedRange = 0.5f;
  flame.children = {ember};
  // A warm glow that stays on the flame.
  EmeRecordSpec glow;
  glow.kind = 0x200;
  glow.flags = kBlend | kTextured | kZTest | kNoZWrite;
  glow.offset[1] = 3.2f;
  glow.particle.life = -1;
  glow.particle.sizeMin = 0.45f;
  glow.particle.colorBirth = glow.particle.colorDeath = 0x70FFA040u;
  glow.particle.blend = kAdditive;
  glow.particle.layers = {Layer(0)};
  EmeSpec spec;
  spec.records = {flame, glow};
  return spec;
}

// Leaves of two colours fall from the trees upwind, spinning, and the wind carries them across.
EmeSpec StageLeafParticles() {
  auto leaf = [](uint32_t birth, uint32_t death, float spin) {
    EmeRecordSpec l;
    l.kind = 0x201;
    l.flags = kBlend | kTextured | kZTest | kNoZWrite | kRandomSpin;
    EmeParticleSpec& p = l.particle;
    p.life = 420;
    p.sizeMin = 0.12f;
    p.sizeRange = 0.06f;
    p.widthBirth = p.widthDeath = 1.0f;
    p.heightBirth = p.heightDeath = 0.55f;
    p.angleRange = 6.28f;
    p.spinRate = spin;
    p.colorBirth = birth;
    p.colorDeath = death;
    p.blend = kAlphaBlend;
    p.layers = {Layer(1)};
    l.children = {Flutter(2.0f), Drift(0.25f, 0, 0, 1.0f)};
    return l;
  };
  EmeRecordSpec sky = Sky(5.0f, 16.0f, 10.0f, 3.0f, 0.3f, 140, leaf(0xFFD07030u, 0x40A04820u, 2.5f));
  sky.offset[0] = -3.0f;  // upwind: the wind carries them over the ring
  sky.group.speedMin = -0.35f;
  sky.group.speedRange = -0.2f;
  EmeRecordSpec green = sky;
  green.children = {leaf(0xFFB0B040u, 0x40708030u, -3.0f)};
  green.group.emissionsPerFrame = 0.15f;
  green.group.limit = 70;
  EmeSpec spec;
  spec.records = {sky, green};
  return spec;
}

Bytes StageAmbienceMaterials() { return WriteEmm({{"Ambience", "VfxDecalColor", {}}}); }

Bytes StageAmbienceTextures() {
  DdsSpec dds;
  dds.width = 32;
  dds.height = 32;
  EmbWriter pack;
  pack.Add("dot", WriteDds(dds, [](uint32_t, uint32_t, uint32_t x, uint32_t y) {
             const float dx = (static_cast<float>(x) + 0.5f) / 16.0f - 1.0f;
             const float dy = (static_cast<float>(y) + 0.5f) / 16.0f - 1.0f;
             const float r = std::sqrt(dx * dx + dy * dy);
             const float a = r >= 1.0f ? 0.0f : (1.0f - r) * (1.0f - r * 0.5f);
             return static_cast<uint32_t>(a * 255.0f) << 24 | 0x00FFFFFFu;
           }));
  pack.Add("leaf", WriteDds(dds, [](uint32_t, uint32_t, uint32_t x, uint32_t y) { return LeafTexel(x, y); }));
  return pack.Build();
}

const char* StageAmbienceEntry(int kind) {
  switch (kind) {
    case 1: return "embers.eme";
    case 2: return "leaves.eme";
    case 3: return "snow.eme";
    default: return nullptr;
  }
}

Bytes StageAmbienceParticles(int kind) {
  switch (kind) {
    case 1: return WriteEme(StageEmberParticles());
    case 2: return WriteEme(StageLeafParticles());
    case 3: return WriteEme(StageSnowParticles());
    default: return {};
  }
}

std::string StageAmbienceScript(int kind) {
  const char* entry = StageAmbienceEntry(kind);
  if (entry == nullptr) return "";
  const std::string create =
      std::string("Effect.Create(\"ambience\", \"") + entry + "\", \"ambience.emm\", \"ambience.tex.emb\")\n";
  std::string s = "-- Ambience particles: they run for the whole battle and start again if they ever end.\n";
  if (kind == 1) {
    // The embers rise from the lamps' heads, wherever the lamps stand.
    s += "for i = 1, 2 do\n";
    s += "  local embers = " + create;
    s += "  Effect.Hold(embers, Object.Search(\"lamp\" .. i), 0)\n";
    s += "  Effect.Loop(embers, true)\n";
    s += "end\n";
    return s;
  }
  s += "local ambience = " + create;
  s += "Effect.SetBaseType(ambience, \"STAGE\")\n";
  s += "Effect.Loop(ambience, true)\n";
  if (kind == 2) {
    // Gusts through the trees that only the leaves feel.
    s += "local gust = Force.Create()\n";
    s += "Force.SetType(gust, \"DIRECTIONAL\")\n";
    s += "Force.SetDirection(gust, 1, 0, 0.3)\n";
    s += "Force.SetMagnitude(gust, 1.2)\n";
    s += "Force.SetFluctuation(gust, 0.7)\n";
    s += "Force.SetGroup(gust, \"VFX\")\n";
  }
  return s;
}

}  // namespace datagen
