#include "tools/datagen/VfxContent.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "tools/datagen/CompressWriters.h"
#include "tools/datagen/DdsWriter.h"
#include "tools/datagen/EmaWriter.h"
#include "tools/datagen/EmbWriter.h"
#include "tools/datagen/BtrWriter.h"
#include "tools/datagen/EmeWriter.h"
#include "tools/datagen/EmmWriter.h"
#include "tools/datagen/EmoWriter.h"

namespace datagen {

namespace {

constexpr uint32_t kHeaderSize = 36;
constexpr uint32_t kListSize = 48;
constexpr uint32_t kGroupSize = 44;
constexpr uint32_t kDefinitionSize = 44;
constexpr uint32_t kRecordSize = 48;
constexpr uint32_t kEventSize = 32;

void PutU32(Bytes& out, size_t at, uint32_t v) { std::memcpy(&out[at], &v, 4); }
void PutI32(Bytes& out, size_t at, int32_t v) { std::memcpy(&out[at], &v, 4); }
void PutF32(Bytes& out, size_t at, float v) { std::memcpy(&out[at], &v, 4); }
void PutU16(Bytes& out, size_t at, uint16_t v) { std::memcpy(&out[at], &v, 2); }
void PutName(Bytes& out, size_t at, const std::string& name) {
  std::memcpy(&out[at], name.data(), name.size() < 31 ? name.size() : 31);
}

size_t Grow(Bytes& out, size_t bytes) {
  const size_t at = out.size();
  out.resize(at + bytes, 0);
  return at;
}

}  // namespace

// Layout: header, list table, group table, definition table, then per definition its records,
// keys and timed events, then the events of each list and the members of each group.
Bytes WriteBvs(const VfxTableSpec& spec) {
  Bytes out(kHeaderSize, 0);
  std::memcpy(out.data(), "#BVS", 4);
  PutU16(out, 4, 0xFFFE);
  const size_t lists = Grow(out, kListSize * spec.lists.size());
  const size_t groups = Grow(out, kGroupSize * spec.groups.size());
  const size_t definitions = Grow(out, kDefinitionSize * spec.definitions.size());
  PutI32(out, 12, static_cast<int32_t>(spec.lists.size()));
  PutU32(out, 16, static_cast<uint32_t>(lists));
  PutI32(out, 20, static_cast<int32_t>(spec.groups.size()));
  PutU32(out, 24, static_cast<uint32_t>(groups));
  PutI32(out, 28, static_cast<int32_t>(spec.definitions.size()));
  PutU32(out, 32, static_cast<uint32_t>(definitions));
  for (size_t d = 0; d < spec.definitions.size(); ++d) {
    const VfxDefinitionSpec& def = spec.definitions[d];
    const size_t at = definitions + d * kDefinitionSize;
    PutName(out, at, def.name);
    PutU32(out, at + 32, def.id);
    PutI32(out, at + 36, static_cast<int32_t>(def.records.size()));
    if (def.records.empty()) continue;
    const size_t records = Grow(out, kRecordSize * def.records.size());
    PutU32(out, at + 40, static_cast<uint32_t>(records - at));
    for (size_t r = 0; r < def.records.size(); ++r) {
      const VfxRecordSpec& rec = def.records[r];
      const size_t ra = records + r * kRecordSize;
      PutU32(out, ra, rec.flags);
      PutI32(out, ra + 4, rec.lightIndex);
      PutI32(out, ra + 8, rec.loopIndex);
      PutI32(out, ra + 12, rec.bindingKind);
      if (!rec.keys.empty()) {
        const size_t per = rec.bindingKind == 4 ? 16 : 8;
        const size_t keys = Grow(out, rec.keys.size() * per * 4);
        for (size_t k = 0; k < rec.keys.size(); ++k) {
          for (size_t v = 0; v < per && v < rec.keys[k].size(); ++v) PutF32(out, keys + (k * per + v) * 4, rec.keys[k][v]);
        }
        PutI32(out, ra + 16, static_cast<int32_t>(rec.keys.size() * per / 8));
        PutU32(out, ra + 20, static_cast<uint32_t>(keys - ra));
      }
      if (!rec.events.empty()) {
        const size_t events = Grow(out, kEventSize * rec.events.size());
        for (size_t e = 0; e < rec.events.size(); ++e) {
          PutF32(out, events + e * kEventSize, rec.events[e].time);
          PutI32(out, events + e * kEventSize + 4, rec.events[e].value);
          PutI32(out, events + e * kEventSize + 8, rec.events[e].kind);
        }
        PutI32(out, ra + 24, static_cast<int32_t>(rec.events.size()));
        PutU32(out, ra + 28, static_cast<uint32_t>(events - ra));
      }
    }
  }
  const auto definitionAt = [&](int32_t index) { return definitions + static_cast<size_t>(index) * kDefinitionSize; };
  for (size_t l = 0; l < spec.lists.size(); ++l) {
    const VfxEventListSpec& list = spec.lists[l];
    const size_t at = lists + l * kListSize;
    PutName(out, at, list.name);
    PutU16(out, at + 32, list.number);
    PutU16(out, at + 34, list.repeat);
    PutI32(out, at + 40, static_cast<int32_t>(list.events.size()));
    if (list.events.empty()) continue;
    const size_t events = Grow(out, kEventSize * list.events.size());
    PutU32(out, at + 44, static_cast<uint32_t>(events - at));
    for (size_t e = 0; e < list.events.size(); ++e) {
      const VfxEventSpec& event = list.events[e];
      const size_t ea = events + e * kEventSize;
      if (event.definition >= 0) {
        PutI32(out, ea, static_cast<int32_t>(static_cast<int64_t>(definitionAt(event.definition)) - static_cast<int64_t>(ea)));
      }
      PutI32(out, ea + 4, event.record);
      PutI32(out, ea + 8, event.node);
      PutF32(out, ea + 12, event.probability);
    }
  }
  for (size_t g = 0; g < spec.groups.size(); ++g) {
    const VfxGroupSpec& group = spec.groups[g];
    const size_t at = groups + g * kGroupSize;
    PutName(out, at, group.name);
    PutU16(out, at + 32, group.number);
    PutU16(out, at + 34, group.queuedValue);
    PutI32(out, at + 36, static_cast<int32_t>(group.members.size()));
    if (group.members.empty()) continue;
    const size_t members = Grow(out, kEventSize * group.members.size());
    PutU32(out, at + 40, static_cast<uint32_t>(members - at));
    for (size_t m = 0; m < group.members.size(); ++m) {
      const VfxMemberSpec& member = group.members[m];
      const size_t ma = members + m * kEventSize;
      PutI32(out, ma, static_cast<int32_t>(static_cast<int64_t>(definitionAt(member.definition)) - static_cast<int64_t>(ma)));
      PutI32(out, ma + 4, member.record);
      PutF32(out, ma + 8, member.probability);
      PutI32(out, ma + 12, member.node);
    }
  }
  return out;
}

namespace {

void Vertex(ByteWriter& out, float x, float y, float z, float u, float v) {
  for (float f : {x, y, z, 0.0f, 0.0f, -1.0f, u, v}) out.F32(f);
}

// A flat shape in the x-y plane (a disc or ring lies in x-z for ground effects).
PartSpec ShapePart(int shape) {
  PartSpec part;
  part.vertexFlags = 0x007;
  part.stride = 32;
  ByteWriter out;
  SubPartSpec sub;
  sub.material = "Glow";
  const float pi = 3.14159265f;
  if (shape == kVfxShapeStar) {
    // Eight sharp rays around a small centre: a spark about a hand across.
    constexpr int kRays = 8;
    Vertex(out, 0, 0, 0, 0.5f, 0.5f);
    for (int i = 0; i < kRays * 2; ++i) {
      const float a = pi * 2 * static_cast<float>(i) / (kRays * 2);
      const float r = (i % 2 == 0) ? 0.3f : 0.08f;
      Vertex(out, r * std::cos(a), r * std::sin(a), 0, 0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a));
    }
    for (int i = 0; i < kRays * 2; ++i) {
      sub.indices.push_back(0);
      sub.indices.push_back(static_cast<uint16_t>(1 + i));
      sub.indices.push_back(static_cast<uint16_t>(1 + (i + 1) % (kRays * 2)));
    }
    part.vertexCount = 1 + kRays * 2;
  } else {
    // A ring (radii 0.6 and 0.42) or a full disc of 24 segments, flat on the ground.
    constexpr int kSegments = 24;
    const float outer = 0.6f;
    const float inner = shape == kVfxShapeRing ? 0.42f : 0.0f;
    for (int i = 0; i < kSegments; ++i) {
      const float a = pi * 2 * static_cast<float>(i) / kSegments;
      Vertex(out, outer * std::cos(a), 0.02f, outer * std::sin(a), 1, 0);
      Vertex(out, inner * std::cos(a), 0.02f, inner * std::sin(a), 0, 0);
    }
    for (int i = 0; i < kSegments; ++i) {
      const auto o0 = static_cast<uint16_t>(2 * i), i0 = static_cast<uint16_t>(2 * i + 1);
      const auto o1 = static_cast<uint16_t>(2 * ((i + 1) % kSegments)), i1 = static_cast<uint16_t>(o1 + 1);
      for (uint16_t v : {o0, i0, o1, o1, i0, i1}) sub.indices.push_back(v);
    }
    part.vertexCount = kSegments * 2;
  }
  part.vertices = out.Take();
  SamplerEntrySpec white;
  white.texture = 0;
  part.samplerSets = {{white}};
  part.subParts = {sub};
  part.sphere = {0, 0, 0, 0.8f};
  return part;
}

// Grows from small to full size and shrinks away at the end.
Bytes ScaleMotion(int frames) {
  MotionFileSpec motion;
  motion.skeleton.nodes = {{"VfxRoot", -1, 0, 1.0f, IdentityMatrix()}};
  AnimationSpec pop;
  pop.name = "Pop";
  pop.frameCount = static_cast<uint16_t>(frames);
  const auto last = static_cast<uint16_t>(frames - 1);
  const auto peak = static_cast<uint16_t>(frames / 3);
  for (uint8_t axis = 0; axis < 3; ++axis) {
    pop.tracks.push_back(LinearTrack(0, 2, axis, {{0, 0.3f}, {peak, 1.0f}, {last, 0.05f}}, true));
  }
  motion.animations = {pop};
  return WriteEma(motion);
}

Bytes WhitePack() {
  EmbWriter pack;
  DdsSpec white;
  pack.Add("glow", WriteFlatDds(white, 0xFFFFFFFFu));
  return pack.Build();
}

float Channel(uint32_t color, int shift) { return static_cast<float>((color >> shift) & 0xFF) / 255.0f; }

// A variant list of model nodes under one entry.
Bytes Group(const std::vector<Bytes>& entries) {
  EmbWriter group;
  for (const Bytes& entry : entries) group.Add(entry);
  return group.Build();
}

// A soft round dot (entry 0) for glows and puffs, white (entry 1) for sharp sparks.
Bytes ParticlePack() {
  EmbWriter pack;
  DdsSpec dot;
  dot.width = 32;
  dot.height = 32;
  pack.Add("dot", WriteDds(dot, [](uint32_t, uint32_t, uint32_t x, uint32_t y) {
             const float dx = (static_cast<float>(x) + 0.5f) / 16.0f - 1.0f;
             const float dy = (static_cast<float>(y) + 0.5f) / 16.0f - 1.0f;
             const float r = std::sqrt(dx * dx + dy * dy);
             const float a = r >= 1.0f ? 0.0f : (1.0f - r) * (1.0f - r);
             return static_cast<uint32_t>(a * 255.0f) << 24 | 0x00FFFFFFu;
           }));
  pack.Add("white", WriteFlatDds(DdsSpec{}, 0xFFFFFFFFu));
  return pack.Build();
}

// Trail textures: white (entry 0), and a soft band (entry 1) across the ribbon's width (u), bright
// in the middle and fading out at both edges, so a swing reads as a streak of light rather than a
// flat strip.
Bytes TrailPack() {
  EmbWriter pack;
  pack.Add("glow", WriteFlatDds(DdsSpec{}, 0xFFFFFFFFu));
  DdsSpec band;
  band.width = 32;
  band.height = 4;
  pack.Add("band", WriteDds(band, [](uint32_t, uint32_t, uint32_t x, uint32_t) {
             const float d = std::fabs((static_cast<float>(x) + 0.5f) / 16.0f - 1.0f);
             const float a = d >= 1.0f ? 0.0f : std::pow(1.0f - d, 1.4f);
             return static_cast<uint32_t>(a * 255.0f) << 24 | 0x00FFFFFFu;
           }));
  return pack.Build();
}

Bytes Tree(const std::vector<Bytes>& modelGroups, const std::vector<Bytes>& emitterGroups = {},
           const std::vector<Bytes>& trailGroups = {}) {
  EmbWriter models;
  for (const Bytes& g : modelGroups) models.Add(g);
  EmbWriter emitters;
  emitters.Add("textures", ParticlePack());
  for (const Bytes& g : emitterGroups) emitters.Add(g);
  EmbWriter trails;
  trails.Add("textures", TrailPack());
  for (const Bytes& g : trailGroups) trails.Add(g);
  EmbWriter root;
  root.Add("model", models.Build());
  root.Add("emitter", emitters.Build());
  root.Add("trail", trails.Build());
  return root.Build();
}

VfxRecordSpec Record(uint32_t flags) {
  VfxRecordSpec record;
  record.flags = flags;
  return record;
}

constexpr uint32_t kBillboard = 0x4000;
constexpr uint32_t kBoundToCharacter = 0x08;
constexpr uint32_t kFollow = 0x02;
constexpr uint32_t kSoftStop = 0x800000;
constexpr uint32_t kOnGround = 0x400;

}  // namespace

Bytes VfxModelNode(const std::string& name, int shape, uint32_t color, uint32_t hot, int frames) {
  ModelSpec model;
  model.skeleton.nodes = {{"VfxRoot", -1, 0, 1.0f, IdentityMatrix()}};
  model.meshes = {{{VariantSpec{0, {ShapePart(shape)}}}}};
  model.materialCount = 1;
  const std::vector<MaterialSpec> materials = {
      {"Glow", "VfxGlow",
       {FloatParam("MatCol0R", Channel(color, 16)), FloatParam("MatCol0G", Channel(color, 8)),
        FloatParam("MatCol0B", Channel(color, 0)), FloatParam("MatCol1R", Channel(hot, 16)),
        FloatParam("MatCol1G", Channel(hot, 8)), FloatParam("MatCol1B", Channel(hot, 0)),
        FlagParam("BackFace", 1)}}};
  EmbWriter node;
  node.Add("glow.emb", WhitePack());
  node.Add(name + ".emo", WriteEmo(model));
  node.Add(name + ".emm", WriteEmm(materials));
  node.Add(name + ".ema", ScaleMotion(frames));
  return node.Build();
}

namespace {

constexpr uint32_t kParticleBlend = 0x1;
constexpr uint32_t kParticleTextured = 0x1000;
constexpr uint32_t kParticleNoZWrite = 0x2000000;
constexpr uint32_t kParticleRandomSpin = 0x4;
constexpr uint32_t kModifierEffectSpace = 0x2;
constexpr uint32_t kRingCircle = 0x1;
constexpr uint32_t kRingEven = 0x2;

EmeLayerSpec DotLayer() {
  EmeLayerSpec layer;
  layer.texture = 0;
  return layer;
}

EmeRecordSpec Gravity(float strength) {
  EmeRecordSpec g;
  g.kind = 0x300;
  g.flags = kModifierEffectSpace;
  g.offset[1] = -1.0f;
  g.rotation[0] = strength;
  return g;
}

EmeRecordSpec Drift(float x, float y, float z, float strength) {
  EmeRecordSpec d;
  d.kind = 0x301;
  d.flags = kModifierEffectSpace;
  d.offset[0] = x;
  d.offset[1] = y;
  d.offset[2] = z;
  d.rotation[0] = strength;
  return d;
}

EmeRecordSpec Jitter(float amplitude) {
  EmeRecordSpec j;
  j.kind = 0x305;
  j.offset[0] = j.offset[1] = j.offset[2] = amplitude;
  j.rotation[0] = 1.0f;
  return j;
}

// A burst: a point group that lives a couple of frames and throws `count` particles of the child.
EmeRecordSpec Burst(float count, float speedMin, float speedRange, EmeRecordSpec child) {
  EmeRecordSpec group;
  group.kind = 0x100;
  group.group.life = 2;
  group.group.limit = count;
  group.group.emissionsPerFrame = count / 2;
  group.group.speedMin = speedMin;
  group.group.speedRange = speedRange;
  group.children = {std::move(child)};
  return group;
}

// A glowing streak that flies off a hit and falls: bright head, fading orange tail.
EmeRecordSpec SparkStreak(float length, uint32_t head, uint32_t headEnd, uint32_t tail, uint32_t tailEnd) {
  EmeRecordSpec streak;
  streak.kind = 0x202;
  streak.flags = kParticleBlend | kParticleNoZWrite;
  EmeParticleSpec& p = streak.particle;
  p.life = 11;
  p.lengthBirth = length;
  p.lengthDeath = length * 0.3f;
  p.widthBirth = 0.007f;  // tail half-width
  p.widthDeath = 0.002f;
  p.heightBirth = 0.018f;  // head half-width
  p.heightDeath = 0.006f;
  p.headColorBirth = head;
  p.headColorDeath = headEnd;
  p.colorBirth = tail;
  p.colorDeath = tailEnd;
  p.blend = 162;
  streak.children = {Gravity(5.0f)};
  return streak;
}

// One soft flash at the effect's centre that swells and fades.
EmeRecordSpec Flash(float size, float grow, float life, uint32_t color, uint32_t colorEnd) {
  EmeRecordSpec flash;
  flash.kind = 0x200;
  flash.flags = kParticleBlend | kParticleTextured | kParticleNoZWrite;
  EmeParticleSpec& p = flash.particle;
  p.life = life;
  p.sizeMin = size;
  p.widthDeath = p.heightDeath = grow;
  p.colorBirth = color;
  p.colorDeath = colorEnd;
  p.blend = 162;
  p.layers = {DotLayer()};
  return flash;
}

}  // namespace

EmeSpec HitSparkParticles(int strength) {
  const float count = strength == 0 ? 10.0f : strength == 1 ? 16.0f : 26.0f;
  const float speed = strength == 0 ? 2.0f : strength == 1 ? 2.6f : 3.2f;
  EmeSpec spec;
  spec.records = {Burst(count, speed, speed,
                        SparkStreak(0.12f + 0.05f * static_cast<float>(strength), 0xFFFFFFD8u, 0x00FFB050u,
                                    0xA0FFC060u, 0x00FF6010u)),
                  Flash(0.16f + 0.08f * static_cast<float>(strength), 2.2f, 7, 0xFFFFF4C8u, 0x00FF9040u)};
  return spec;
}

EmeSpec GuardSparkParticles() {
  EmeSpec spec;
  spec.records = {Burst(8, 1.4f, 1.6f, SparkStreak(0.1f, 0xFFE8F4FFu, 0x003C80FFu, 0x9080C0FFu, 0x001040FFu)),
                  Flash(0.2f, 1.8f, 6, 0xE0C0E0FFu, 0x004080FFu)};
  return spec;
}

// Brown puffs pushed out of a flat ring at the feet, rising a little as they spread.
EmeSpec DustParticles() {
  EmeRecordSpec puff;
  puff.kind = 0x200;
  puff.flags = kParticleBlend | kParticleTextured | kParticleNoZWrite;
  EmeParticleSpec& p = puff.particle;
  p.life = 30;
  p.sizeMin = 0.14f;
  p.sizeRange = 0.08f;
  p.widthDeath = p.heightDeath = 2.6f;
  p.colorBirth = 0xA8B49A7Au;
  p.colorDeath = 0x00A08864u;
  p.blend = 50;
  p.layers = {DotLayer()};
  puff.children = {Drift(0, 1, 0, 0.25f)};
  EmeRecordSpec ring;
  ring.kind = 0x103;
  ring.flags = kRingCircle | kRingEven;
  ring.offset[1] = 0.05f;
  ring.group.life = 2;
  ring.group.limit = 10;
  ring.group.emissionsPerFrame = 10;
  ring.group.shapeA = 82;  // nearly flat: the puffs roll outwards along the ground
  ring.group.shapeB = 0.25f;
  ring.group.speedMin = 0.5f;
  ring.group.speedRange = 0.3f;
  ring.children = {puff};
  EmeSpec spec;
  spec.records = {ring};
  return spec;
}

// The super move: a ring of violet sparkles bursting outwards, embers rising in a cone, and a
// large flash at the chest.
EmeSpec SuperBurstParticles() {
  EmeRecordSpec sparkle;
  sparkle.kind = 0x201;
  sparkle.flags = kParticleBlend | kParticleTextured | kParticleNoZWrite | kParticleRandomSpin;
  EmeParticleSpec& s = sparkle.particle;
  s.life = 26;
  s.sizeMin = 0.1f;
  s.sizeRange = 0.08f;
  s.widthBirth = 1.0f;
  s.heightBirth = 0.35f;
  s.widthDeath = 0.4f;
  s.heightDeath = 0.2f;
  s.angleRange = 6.28f;
  s.spinRate = 5.0f;
  s.colorBirth = 0xFFF0C8FFu;
  s.colorDeath = 0x00A040FFu;
  s.blend = 162;
  s.layers = {DotLayer()};
  EmeRecordSpec ring;
  ring.kind = 0x103;
  ring.flags = kRingCircle | kRingEven;
  ring.offset[1] = 1.0f;
  ring.rotation[0] = 0.7071068f;  // the ring stands facing the camera
  ring.rotation[3] = 0.7071068f;
  ring.group.life = 2;
  ring.group.limit = 24;
  ring.group.emissionsPerFrame = 24;
  ring.group.shapeA = 90;
  ring.group.shapeB = 0.15f;
  ring.group.speedMin = 2.4f;
  ring.group.speedRange = 0.8f;
  ring.children = {sparkle};

  EmeRecordSpec ember = Flash(0.05f, 0.3f, 34, 0xFFFFD0F8u, 0x00C060FFu);
  ember.children = {Jitter(2.0f), Drift(0, 1, 0, 0.4f)};
  EmeRecordSpec cone;
  cone.kind = 0x101;
  cone.group.life = 40;
  cone.group.limit = 40;
  cone.group.emissionsPerFrame = 1.5f;
  cone.group.shapeA = 30;
  cone.group.distanceMin = 0.1f;
  cone.group.distanceRange = 0.3f;
  cone.group.speedMin = 0.6f;
  cone.group.speedRange = 0.8f;
  cone.children = {ember};

  EmeRecordSpec flash = Flash(0.5f, 2.5f, 14, 0xFFF8E8FFu, 0x008040FFu);
  flash.offset[1] = 1.0f;
  EmeSpec spec;
  spec.records = {ring, cone, flash};
  return spec;
}

// Behind the fighters while a super move freezes the fight: slow sparkles drifting everywhere.
EmeSpec ScreenSparkleParticles() {
  EmeRecordSpec sparkle = Flash(0.05f, 0.2f, 36, 0xFFFFF0FFu, 0x00B080FFu);
  sparkle.kind = 0x201;
  sparkle.flags |= kParticleRandomSpin;
  sparkle.particle.sizeRange = 0.05f;
  sparkle.particle.spinRate = 3.0f;
  EmeRecordSpec field;
  field.kind = 0x100;
  field.group.life = 60;
  field.group.limit = 80;
  field.group.emissionsPerFrame = 3;
  field.group.distanceMin = 0.5f;
  field.group.distanceRange = 2.5f;
  field.group.speedMin = 0.1f;
  field.group.speedRange = 0.4f;
  field.children = {sparkle};
  EmeSpec spec;
  spec.records = {field};
  return spec;
}

// A streak behind a striking hand or foot: a camera-facing ribbon textured with the soft band,
// hot white at the limb and cooling as it trails off (gold for fists, blue for feet), narrowing
// from a hand's breadth to a thread. It records the limb for the length of the swing and each
// point lives ten frames, so the whole arc shows as the blow lands and then fades away.
BtrItemSpec StrikeStreak(int16_t point, int16_t elbowOrKnee) {
  BtrItemSpec item;
  item.flags = 0x10 | 0x1 | 0x80 | 0x100;  // additive blending, Z test, no Z write, facing the camera
  item.node1 = point;
  item.node2 = elbowOrKnee;
  item.format = 0x45;  // position, texture coordinates, colour
  const bool foot = point == 19;
  const float head[4] = {1.0f, 0.97f, 0.9f, 1.0f};
  const float gold[4] = {1.0f, 0.62f, 0.18f, 0.0f};
  const float blue[4] = {0.3f, 0.6f, 1.0f, 0.0f};
  for (int c = 0; c < 4; ++c) {
    item.colorA[c] = item.colorB[c] = head[c];
    item.colorAEnd[c] = item.colorBEnd[c] = foot ? blue[c] : gold[c];
  }
  item.width = foot ? 0.11f : 0.09f;
  item.widthEnd = 0.01f;
  item.duration = 14;
  item.life = 10;
  item.subdivisions = 4;
  item.tangentScale = 1.0f;
  BtrLayerSpec band;
  band.texture = 1;
  item.layers = {band};
  return item;
}

Bytes VfxTrailNode(const std::string& name, const std::vector<BtrItemSpec>& items) {
  EmbWriter node;
  node.Add(name + ".btr", WriteBtr(items));
  return node.Build();
}

Bytes VfxEmitterNode(const std::string& name, const EmeSpec& spec) {
  EmbWriter node;
  node.Add(name + ".eme", WriteEme(spec));
  return node.Build();
}

// The hot start of sparks and flashes: they burst white and cool into their colour.
constexpr uint32_t kWhiteHot = 0xFFFFFFFFu;

// Common ids: group 0 hit sparks (light, medium, heavy), group 1 the screen flash and the
// super-move aura, group 2 the guard flash, the landing dust ring and the knock-out flash.
Bytes CommonVfxTree() {
  return Tree({
      Group({VfxModelNode("spark_light", kVfxShapeStar, 0xFFFFE080u, kWhiteHot, 9),
             VfxModelNode("spark_medium", kVfxShapeStar, 0xFFFFB040u, kWhiteHot, 12),
             VfxModelNode("spark_heavy", kVfxShapeStar, 0xFFFF7020u, kWhiteHot, 15)}),
      Group({VfxModelNode("screen_flash", kVfxShapeDisc, 0xFFFFFFFFu, kWhiteHot, 20),
             VfxModelNode("super_aura", kVfxShapeRing, 0xFFB050FFu, 0xFFB050FFu, 40)}),
      Group({VfxModelNode("guard_flash", kVfxShapeStar, 0xFF60A0FFu, 0xFFE0F0FFu, 10),
             VfxModelNode("landing_dust", kVfxShapeRing, 0xFFA08060u, 0xFFA08060u, 18),
             VfxModelNode("ko_flash", kVfxShapeStar, 0xFFFFFFFFu, kWhiteHot, 24)}),
  }, {
      Group({VfxEmitterNode("sparks_light", HitSparkParticles(0)), VfxEmitterNode("sparks_medium", HitSparkParticles(1)),
             VfxEmitterNode("sparks_heavy", HitSparkParticles(2)), VfxEmitterNode("sparks_guard", GuardSparkParticles())}),
      Group({VfxEmitterNode("screen_sparkle", ScreenSparkleParticles()),
             VfxEmitterNode("super_burst", SuperBurstParticles())}),
      Group({VfxEmitterNode("dust_puff", DustParticles())}),
  }, {
      Group({VfxTrailNode("fist_streak", {StrikeStreak(15, 13)}), VfxTrailNode("foot_streak", {StrikeStreak(19, 17)})}),
  });
}

VfxTableSpec CommonVfxTable() {
  VfxTableSpec table;
  table.definitions = {
      {"spark_light", 0x00000000, {Record(kBillboard)}},
      {"spark_medium", 0x00000100, {Record(kBillboard)}},
      {"spark_heavy", 0x00000200, {Record(kBillboard)}},
      {"screen_flash", 0x00010000, {Record(kBillboard)}},
      {"super_aura", 0x00010100, {Record(kBoundToCharacter | kFollow | kSoftStop), Record(kBoundToCharacter | kFollow | kSoftStop)}},
      {"guard_flash", 0x00020000, {Record(kBillboard)}},
      {"landing_dust", 0x00020100, {Record(kOnGround)}},
      {"ko_flash", 0x00020200, {Record(kBillboard)}},
      {"screen_sparkle", 0x01010000, {Record(0)}},
      {"sparks_light", 0x01000000, {Record(0)}},
      {"sparks_medium", 0x01000100, {Record(0)}},
      {"sparks_heavy", 0x01000200, {Record(0)}},
      {"sparks_guard", 0x01000300, {Record(0)}},
      {"super_burst", 0x01010100, {Record(0)}},
      {"dust_puff", 0x01020000, {Record(kOnGround)}},
      {"fist_streak", 0x02000000, {Record(kBoundToCharacter)}},
      {"foot_streak", 0x02000100, {Record(kBoundToCharacter)}},
  };
  // Hit groups by strength (the system numbers pick among 0-7): a star and a burst of sparks;
  // guard groups 10-13: the blue flash and blue sparks; dust 18-21: the ring and puffs.
  const int strengthOf[8] = {0, 0, 1, 1, 2, 2, 2, 2};
  for (uint16_t n = 0; n < 8; ++n) {
    table.groups.push_back({"hit", n, 0, {{strengthOf[n], 0, 1.0f, -1}, {9 + strengthOf[n], 0, 1.0f, -1}}});
  }
  for (uint16_t n = 10; n <= 13; ++n) table.groups.push_back({"guard", n, 0, {{5, 0, 1.0f, -1}, {12, 0, 1.0f, -1}}});
  for (uint16_t n = 18; n <= 21; ++n) table.groups.push_back({"dust", n, 0, {{6, 0, 1.0f, -1}, {14, 0, 1.0f, -1}}});
  // Two blows meeting: a spark, a flash and heavy sparks; a knock-out: a flash and a heavy
  // spark, and the loser's down flash queued.
  table.groups.push_back({"clash", 30, 0, {{1, 0, 1.0f, -1}, {5, 0, 1.0f, -1}, {11, 0, 1.0f, -1}}});
  table.groups.push_back({"knock_out", 40, 3, {{7, 0, 1.0f, -1}, {2, 0, 1.0f, -1}, {11, 0, 1.0f, -1}}});
  // Lists: landing dust at the feet (20), the super move's burst at the fighter (25), and the
  // knock-out flashes queued with values 1-4.
  table.lists.push_back({"landing", 20, 1, {{6, 0, 0, 1.0f}, {14, 0, 0, 1.0f}}});
  table.lists.push_back({"super_burst", 25, 1, {{13, 0, 0, 1.0f}}});
  // Streaks behind the striking fist (26) and foot (27) of heavy attacks and specials.
  table.lists.push_back({"fist_streak", 26, 1, {{15, 0, 0, 1.0f}}});
  table.lists.push_back({"foot_streak", 27, 1, {{16, 0, 0, 1.0f}}});
  for (uint16_t n = 80; n <= 83; ++n) table.lists.push_back({"down_flash", n, 1, {{7, 0, 0, 1.0f}}});
  // Puffs kicked up by a foot dragged over the floor while a hit or a guard pushes a fighter back.
  table.lists.push_back({"slide_dust", 128, 1, {{14, 0, 0, 1.0f}}});
  return table;
}

// Stage ids: group 0 entry 0 a ground dust puff.
Bytes StageVfxTree() { return Tree({Group({VfxModelNode("ground_dust", kVfxShapeDisc, 0xFFB09070u, 0xFFB09070u, 30)})}); }

VfxTableSpec StageVfxTable() {
  VfxTableSpec table;
  table.definitions = {{"ground_dust", 0x10000000, {Record(kOnGround)}}};
  for (uint16_t n = 195; n <= 199; ++n) table.lists.push_back({"ambient_dust", n, 1, {{0, 0, 0, 0.5f}}});
  table.groups.push_back({"dust", 100, 0, {{0, 0, 1.0f, -1}}});
  return table;
}

// Character ids: group 0 entry 0 the character's own aura.
Bytes CharacterVfxTree(int character) {
  const uint32_t hue = 0xFF000000u | static_cast<uint32_t>((character * 53) % 256) << 16 |
                       static_cast<uint32_t>((character * 97 + 80) % 256) << 8 | 0xE0u;
  return Tree({Group({VfxModelNode("aura", kVfxShapeRing, hue, hue, 30)})});
}

VfxTableSpec CharacterVfxTable(int character) {
  (void)character;
  VfxTableSpec table;
  table.definitions = {{"aura", 0x20000000, {Record(kBoundToCharacter | kFollow | kSoftStop)}}};
  table.groups.push_back({"aura", 300, 0, {{0, 0, 1.0f, 0}}});
  table.lists.push_back({"aura", 310, 1, {{0, 0, 0, 1.0f}}});
  return table;
}

Bytes VfxLightBank() {
  MotionFileSpec motion;
  AnimationSpec glow;
  glow.name = "Glow";
  glow.kind = 2;
  glow.frameCount = 20;
  motion.hasSkeleton = false;
  motion.animations = {glow};
  EmbWriter bank;
  bank.Add("glow.ema", WriteEma(motion));
  return bank.Build();
}

void BuildVfxContent(DataTree& tree) {
  tree.Write("Battle\\Vfx\\Common\\CMN.emz", WriteEmz(CommonVfxTree()));
  tree.Write("Battle\\Vfx\\Common\\CMN.bvs", WriteBvs(CommonVfxTable()));
  tree.Write("Battle\\Vfx\\Common\\CMN.light.emb", VfxLightBank());
  for (const char* code : {"TRN", "RUS", "BRA", "VIE", "EUR", "SCO"}) {
    tree.Write(std::string("Battle\\Vfx\\Stage\\STG_") + code + ".emz", WriteEmz(StageVfxTree()));
    tree.Write(std::string("Battle\\Vfx\\Stage\\STG_") + code + ".bvs", WriteBvs(StageVfxTable()));
  }
  for (int c = 0; c < 19; ++c) {
    char base[64];
    std::snprintf(base, sizeof base, "Battle\\Vfx\\Chara\\CHR_F%02d", c);
    tree.Write(std::string(base) + ".emz", WriteEmz(CharacterVfxTree(c)));
    tree.Write(std::string(base) + ".bvs", WriteBvs(CharacterVfxTable(c)));
    if (c != 3 && c != 15) tree.Write(std::string(base) + ".light.emb", VfxLightBank());
  }
}

}  // namespace datagen
