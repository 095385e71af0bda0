/*
 * Runs a pool of trail instances. CreateInstance takes a free record round-robin, copies each
 * checked item into a segment, sizes its point ring and vertex buffer once and mirrors the item
 * for a mirrored owner. Update passes every segment to TrailUpdateSegment, which records, ages and
 * builds vertices; Draw then sets blend, depth, alpha-test and sampler state per segment and draws
 * its vertices as one strip. SetOrigin and Detach move stored points between origin-relative and
 * world space, and ReleaseInstance frees all storage and returns the record to the pool.
 */
#include "battle/vfx/trail/TrailGenerator.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

#include "battle/chara/BattleEntity.h"
#include "graphics/material/Material.h"
#include "graphics/material/MaterialLibrary.h"
#include "graphics/material/MaterialSet.h"
#include "graphics/render/RenderCore.h"
#include "graphics/render/Renderer.h"
#include "graphics/resource/TextureList.h"
#include "graphics/shader/VertexDeclarationTable.h"
#include "platform/system/ProgramEnding.h"
#include "platform/video/RenderStates.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr uint32_t kPsTextured = 5;  // the particle and trail program's "stage 0 textured" switch

// Mirror rules by the followed body point: which rotation angles and offset components a mirrored
// character's segment changes (all kinds here negate).
uint32_t MirrorRuleOf(int32_t node) {
  // As MirrorSegment reads a rule, bits 28-30 enable changing rotation angles 0-2 with their kinds
  // in the nibbles at bits 16, 20 and 24, and bits 12-14 enable changing offset components 0-2
  // with their kinds in the nibbles at bits 0, 4 and 8.
  switch (node) {
    case 0: case 25: case 29: case 30:
      return 0x61101001u;
    case 1: case 2: case 3: case 24:
      return 0x61100000u;
    case 6: case 7: case 14: case 15: case 20: case 22: case 28:
      return 0x30114100u;
    case 10: case 11: case 18: case 19: case 21: case 23:
      return 0x41001001u;
    default:
      return 0;
  }
}

// Kind 1 negates, kind 2 reflects about pi, kind 3 about -pi: 0.5 becomes -0.5, 2.64 or -3.64;
// other kinds keep v.
float ApplyMirrorKind(uint32_t kind, float v) {
  if (kind == 1) return -v;
  if (kind == 2) return kPi - v;
  if (kind == 3) return -kPi - v;
  return v;
}

// Maps the layer's address codes 0, 1 and 2 to sampler values 1, 2 and 3; any other code gives 0,
// which BindTextures treats as invalid.
uint32_t AddressOf(uint32_t code) { return code == 0 ? 1 : code == 1 ? 2 : code == 2 ? 3 : 0; }

bool HasLowRez(const Material* m) {
  return m != nullptr && (m->renderFlags.Has(kFlagLowRez) || m->renderFlags.Has(kFlagLowRezSmoke));
}

// Blend kinds 3-15 set no blend state, so whatever the previous segment or the material set stays.
// The alpha-test switch is written to the device and to the cached state together so the two
// agree.
void SetRenderStates(const TrailSegment& s, RenderContext& context, const TrailGenerator& generator, bool lowRez) {
  context.SetCullMode(platform::kCullNone);
  const uint32_t flags = s.item.flags;
  if (!(flags & kTrailBlend)) {
    context.SetBlendState(kBlendOff);
  } else {
    const uint32_t kind = flags & kTrailBlendKindMask;
    const PackedBlendState normal[3] = {kBlendAlpha, kBlendAdditive, kBlendSubtractive};
    if (kind < 3) context.SetBlendState(lowRez ? generator.lowRezBlend[kind] : normal[kind]);
  }
  const uint32_t alphaTest = (flags & kTrailAlphaTest) ? 1 : 0;
  context.Writer().SetRenderState(platform::kRsAlphaTestEnable, alphaTest);
  context.state.alphaTestEnable = alphaTest;
  context.SetDepthState((flags & kTrailZTest) ? 1 : 0, (flags & kTrailZWrite) ? 1 : 0);
}

void BindTextures(const TrailSegment& s, RenderCore& core) {
  RenderContext& context = core.GetCurrentContext();
  // Stops at the first missing layer; texture entries are bound only when the draw parameters ask
  // for it and carry a list.
  for (int32_t j = 0; j < s.item.layerCount && j < 2 && s.layers[j] != nullptr; ++j) {
    const TrailTextureLayer& layer = *s.layers[j];
    const uint32_t u = AddressOf(layer.address >> 4);
    const uint32_t v = AddressOf(layer.address & 15);
    const uint32_t minFilter = layer.filter >> 4;
    const uint32_t magFilter = layer.filter & 15;
    // Codes above 2 are outside the format: that layer is left unbound.
    if (u == 0 || v == 0 || minFilter > 2 || magFilter > 2) continue;
    context.SetSamplerAddress(static_cast<uint32_t>(j), u, v);
    context.SetSamplerFilter(static_cast<uint32_t>(j), minFilter, magFilter, 2, 1);
    if ((core.drawParams.flags & kDrawBindTextures) && core.drawParams.textureList != nullptr) {
      core.drawParams.textureList->BindEntry(layer.texture, core, static_cast<uint32_t>(j));
    }
  }
}

}  // namespace

// Index 0 is the head and older points step backwards with wrap: head 1, capacity 12, i 3 gives
// slot 10.
TrailPoint* TrailSegment::Point(int32_t i) const {
  if (i < 0 || i >= count || capacity <= 0) return nullptr;
  return &ring[(head - i + capacity) % capacity];
}

void TrailSegment::AdvanceHead() {
  // From head -1 the first call opens slot 0. count stops at capacity - 1, so the slot the head
  // moves into is never one of the counted points. Resetting advance makes later updates rewrite
  // this slot until an interval boundary sets it again.
  head = head + 1 >= capacity ? 0 : head + 1;
  if (count < capacity - 1) ++count;
  advance = 0;
}

// Each point and each of the subdivisions samples between neighbouring points give two vertices:
// count 3 with 4 subdivisions gives 2 * (3 + 8) = 22.
int32_t TrailSegment::VertexCount() const { return 2 * (count + subdivisions * (count - 1)); }

// Unlisted format codes fall back to declaration 1 with a 16-byte stride.
void TrailFormatLayout(int32_t format, int32_t* declaration, int32_t* stride) {
  switch (format) {
    case 0x43: *declaration = 9; *stride = 28; return;
    case 0x45: *declaration = 3; *stride = 24; return;
    case 0x47: *declaration = 11; *stride = 36; return;
    case 0x4D: *declaration = 7; *stride = 32; return;
    case 0x4F: *declaration = 13; *stride = 44; return;
    case 0xC7: *declaration = 15; *stride = 48; return;
    case 0xCF: *declaration = 17; *stride = 56; return;
    default: *declaration = 1; *stride = 16; return;
  }
}

TrailGenerator& TrailGenerator::Instance() {
  static TrailGenerator generator;
  return generator;
}

// Rules for body points 0-31 are cached once; MirrorSegment reads this table rather than
// MirrorRuleOf.
TrailGenerator::TrailGenerator() {
  for (int32_t n = 0; n < 32; ++n) mirrorRules[n] = MirrorRuleOf(n);
}

TrailGenerator::~TrailGenerator() {
  if (platform::EndingMidRun()) return;  // see ProgramEnding.h
  for (TrailInstance& record : records_) ReleaseInstance(&record);
}

int32_t TrailGenerator::LiveCount() const {
  int32_t live = 0;
  for (const TrailInstance& record : records_) live += record.segments != nullptr ? 1 : 0;
  return live;
}

// Searches round-robin from next_; next_ stays on the record returned, and the next search steps
// past it because that record is then taken.
TrailInstance* TrailGenerator::FindFreeInstance() {
  for (int32_t tries = 0; tries < kInstanceCount; ++tries) {
    if (records_[next_].segments == nullptr) return &records_[next_];
    next_ = next_ + 1 >= kInstanceCount ? 0 : next_ + 1;
  }
  return nullptr;
}

// A mirrored character's segment turns its angles and offset by the rule of its body point and
// follows the partner point. A point without a rule (outside 0-31) cannot be mirrored.
bool TrailGenerator::MirrorSegment(TrailSegment& s, BattleEntity* owner) {
  // Only owners of kind 0 are changed; any other kind keeps the item unchanged and succeeds.
  if (owner->GetKind() != 0) return true;
  if (s.item.node1 < 0 || s.item.node1 >= 32) return false;
  const uint32_t rule = mirrorRules[s.item.node1];
  float angles[3] = {0, 0, 0};
  // Kinds 2 and 3 also put a half turn on that axis into the matrix that turns the offset.
  for (int k = 0; k < 3; ++k) {
    if (!(rule & (1u << (28 + k)))) continue;
    const uint32_t kind = rule >> (16 + 4 * k) & 15;
    s.item.rotation[k] = ApplyMirrorKind(kind, s.item.rotation[k]);
    if (kind == 2 || kind == 3) angles[k] = kPi;
  }
  Mat44 m;
  Mat44RotationXYZ(m, angles[0], angles[1], angles[2]);
  const float x = s.item.offset[0], y = s.item.offset[1], z = s.item.offset[2];
  // The offset is treated as the row vector (x, y, z, 0) times that rotation; afterwards single
  // components may still be negated or reflected by bits 12-14 of the rule.
  s.item.offset[0] = x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0];
  s.item.offset[1] = x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1];
  s.item.offset[2] = x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2];
  s.item.offset[3] = x * m.m[0][3] + y * m.m[1][3] + z * m.m[2][3];
  for (int k = 0; k < 3; ++k) {
    if (rule & (1u << (12 + k))) s.item.offset[k] = ApplyMirrorKind(rule >> (4 * k) & 15, s.item.offset[k]);
  }
  // The segment now follows the partner point, and kTrailMirrored makes FaceCamera keep the side
  // direction unreversed.
  s.item.node1 = static_cast<int16_t>(owner->GetMirroredPartIndex(s.item.node1));
  s.item.flags |= kTrailMirrored;
  return true;
}

bool TrailGenerator::StartSegment(TrailInstance& instance, TrailSegment& s, const TrailItem& item,
                                  const uint8_t* itemBytes, int32_t percent) {
  s.item = item;
  for (int32_t j = 0; j < item.layerCount && j < 2; ++j) {
    // A zero layer offset fails the segment. Layer pointers point into the caller's block, so the
    // block must outlive the instance; mode 0 starts from the layer's rectangle, other modes from
    // the whole texture.
    if (item.layerOffset[j] == 0) return false;
    s.layers[j] = reinterpret_cast<const TrailTextureLayer*>(itemBytes + item.layerOffset[j]);
    const TrailTextureLayer& layer = *s.layers[j];
    const float whole[4] = {0, 0, 1, 1};
    std::memcpy(s.uv[j], layer.uvMode == 0 ? layer.data : whole, sizeof s.uv[j]);
  }
  // percent 50 turns a 40-frame duration into 20.
  if (percent > 0) s.item.duration = static_cast<float>(percent) * s.item.duration * 0.01f;
  const float shorter = s.item.duration < s.item.life ? s.item.duration : s.item.life;
  // The shorter of duration and life in whole frames plus 3, rounded down to even: 10 frames give
  // 12, 0 gives 2; at most capacity - 1 points are kept.
  s.capacity = (static_cast<int32_t>(shorter) + 3) & ~1;
  if (s.item.subdivisions <= 0) s.item.subdivisions = 4;
  if (instance.owner->IsMirrored() != 0 && !MirrorSegment(s, instance.owner)) return false;
  s.head = -1;
  s.count = 0;
  s.subdivisions = s.item.subdivisions;
  Mat44RotationXYZ(s.rotation, s.item.rotation[0], s.item.rotation[1], s.item.rotation[2]);
  s.ring = static_cast<TrailPoint*>(std::calloc(static_cast<size_t>(s.capacity), sizeof(TrailPoint)));
  TrailFormatLayout(s.item.format, &s.declaration, &s.stride);
  // The vertex buffer is sized for capacity points, which count never reaches, so VertexCount
  // stays within it: capacity 12 with 4 subdivisions gives 112 vertices.
  const size_t vertices = 2 * (static_cast<size_t>(s.capacity) + static_cast<size_t>(s.subdivisions) * static_cast<size_t>(s.capacity - 1));
  s.vertices = static_cast<uint8_t*>(std::calloc(vertices, static_cast<size_t>(s.stride)));
  // On failure CreateInstance's ReleaseInstance frees whichever buffer was allocated.
  if (s.ring == nullptr || s.vertices == nullptr) return false;
  // Without a delay the first point is recorded now, with no camera so no facing or pull; advance
  // 1 makes the next update open a new slot instead of rewriting this one.
  if (s.item.delay < 0.001f) {
    s.AdvanceHead();
    TrailRecordPoint(s, instance, nullptr);
  }
  s.advance = 1;
  return true;
}

TrailInstance* TrailGenerator::CreateInstance(const TrailHeader* data, BattleEntity* owner, int32_t percent) {
  if (data == nullptr || owner == nullptr || data->itemCount < 0) return nullptr;
  TrailInstance* instance = FindFreeInstance();
  if (instance == nullptr) return nullptr;
  *instance = TrailInstance{};
  instance->origin = Vec4{0, 0, 0, 0};
  const int32_t n = data->itemCount;
  // At least one segment is allocated so even a block without items marks the record as taken;
  // calloc leaves segments not yet started with null buffers for ReleaseInstance.
  instance->segments = static_cast<TrailSegment*>(std::calloc(static_cast<size_t>(n > 0 ? n : 1), sizeof(TrailSegment)));
  // The record is still zeroed here and so stays free.
  if (instance->segments == nullptr) return nullptr;
  instance->segmentCount = n;
  instance->owner = owner;
  for (int32_t i = 0; i < n; ++i) {
    const TrailItem* item = TrailItemAt(data, i);
    TrailItem copy;
    std::memcpy(&copy, item, sizeof copy);
    if (!StartSegment(*instance, instance->segments[i], copy, reinterpret_cast<const uint8_t*>(item), percent)) {
      ReleaseInstance(instance);
      return nullptr;
    }
  }
  instance->emitting = 1;
  return instance;
}

void TrailGenerator::ReleaseInstance(TrailInstance* instance) {
  if (instance == nullptr) return;
  for (int32_t i = 0; i < instance->segmentCount && instance->segments != nullptr; ++i) {
    std::free(instance->segments[i].ring);
    std::free(instance->segments[i].vertices);
  }
  std::free(instance->segments);
  *instance = TrailInstance{};
}

void TrailGenerator::SetOrigin(TrailInstance* instance, const Vec4* origin, int32_t keepInWorld) {
  if (instance == nullptr || origin == nullptr) return;
  if (keepInWorld != 0) {
    // Shifts stored centre points against the origin's change so their world positions stay:
    // origin x moving from 0 to 5 turns a point at x 2 into -3. Only centres move; the next update
    // rebuilds edges from them.
    const Vec4 moved{origin->x - instance->origin.x, origin->y - instance->origin.y, origin->z - instance->origin.z, 0};
    for (int32_t i = 0; i < instance->segmentCount; ++i) {
      TrailSegment& s = instance->segments[i];
      for (int32_t k = 0; k < s.count; ++k) {
        Vec4& p = s.Point(k)->position;
        p = Vec4{p.x - moved.x, p.y - moved.y, p.z - moved.z, p.w};
      }
    }
  }
  instance->origin = *origin;
}

void TrailGenerator::Detach(TrailInstance* instance) {
  if (instance == nullptr) return;
  // Points and their edges become world positions by adding the origin, vertices are rebuilt with
  // a zero step, and emission stops so existing points only age out.
  const Vec4 o = instance->origin;
  for (int32_t i = 0; i < instance->segmentCount; ++i) {
    TrailSegment& s = instance->segments[i];
    for (int32_t k = 0; k < s.count; ++k) {
      TrailPoint* p = s.Point(k);
      for (Vec4* v : {&p->position, &p->edgeA, &p->edgeB}) *v = Vec4{v->x + o.x, v->y + o.y, v->z + o.z, v->w};
    }
    if (TrailVertexBuilder build = BuilderOf(s.declaration)) build(s, 0.0f);
  }
  instance->origin = Vec4{0, 0, 0, 1};
  instance->emitting = 0;
}

int32_t TrailGenerator::IsFinished(const TrailInstance* instance) const {
  if (instance == nullptr) return 1;
  for (int32_t i = 0; i < instance->segmentCount; ++i) {
    const TrailSegment& s = instance->segments[i];
    // A segment keeps the instance running while its clock is before delay + duration or it holds
    // points: delay 5 and duration 30 run past 35 and then until the last point expires.
    if (s.item.delay + s.item.duration > s.time || s.count > 0) return 0;
  }
  return 1;
}

void TrailGenerator::Update(TrailInstance* instance, float step, Camera* camera) {
  if (instance == nullptr || instance->owner == nullptr || camera == nullptr) return;
  // k ages points by the owner's frame step, 1 without a hook; step drives clocks, drift and UV
  // scrolling.
  const float k = frameStepOf != nullptr ? frameStepOf(instance->owner) : 1.0f;
  for (int32_t i = 0; i < instance->segmentCount; ++i) TrailUpdateSegment(instance->segments[i], *instance, step, k, camera);
}

void TrailGenerator::Draw(TrailInstance* instance) {
  if (instance == nullptr) return;
  RenderCore& core = renderCore != nullptr ? *renderCore : Renderer::Instance().Core();
  RenderContext& context = core.GetCurrentContext();
  Material* material = nullptr;
  // Set 0's current material wraps all segment draws; a low-rez one enables separate alpha
  // blending and makes SetRenderStates take lowRezBlend.
  if ((core.drawParams.flags & kDrawUseMaterials) && core.drawParams.materialLibrary != nullptr) {
    const MaterialSet* set = core.drawParams.materialLibrary->Set(0);
    material = set != nullptr ? set->current : nullptr;
  }
  const bool lowRez = HasLowRez(material);
  if (material != nullptr) {
    material->SetupRenderStates(core, nullptr, nullptr, nullptr);
    material->Apply(core);
    if (lowRez) context.Writer().SetRenderState(platform::kRsSeparateAlphaBlendEnable, 1);
  }
  for (int32_t i = 0; i < instance->segmentCount; ++i) {
    const TrailSegment& s = instance->segments[i];
    // A strip needs at least two points.
    if (s.count < 2) continue;
    SetRenderStates(s, context, *this, lowRez);
    BindTextures(s, core);
    const int32_t textured = s.item.layerCount > 0 ? 1 : 0;
    context.Writer().SetPixelShaderConstantB(kPsTextured, &textured);
    VertexDeclarationTable::Instance().Bind(s.declaration, core);
    const auto vertices = static_cast<uint32_t>(s.VertexCount());
    // A strip of V vertices makes V - 2 triangles: 2 points with 4 subdivisions give 12 vertices
    // and 10 triangles.
    context.Writer().DrawStripUP(vertices - 2, s.vertices, static_cast<uint32_t>(s.stride), vertices);
  }
  if (material != nullptr) {
    if (lowRez) context.Writer().SetRenderState(platform::kRsSeparateAlphaBlendEnable, 0);
    material->RestoreRenderStates(core);
  }
}
