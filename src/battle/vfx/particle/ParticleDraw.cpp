/*
 * Builds and submits particle geometry. For each drawn emitter, it derives camera axes from the
 * current world, view and projection, sets blend, alpha test, depth and up to two samplers from
 * the emitter's record, then writes two triangles (six vertices) per particle into inline draw
 * data, in batches of at most 1000 particles. DrawEffect wraps this for a whole effect: it applies
 * the first material's states and walks the effect's emitter links, calling the draw op of each
 * particle-class emitter. Layout bit 2 adds a normal and bit 4 adds texture coordinates; the
 * layout also picks the stride and vertex declaration.
 */
#include "battle/vfx/particle/ParticleDraw.h"

#include <cstring>
#include <initializer_list>

#include "graphics/material/Material.h"
#include "graphics/material/MaterialLibrary.h"
#include "graphics/material/MaterialSet.h"
#include "graphics/render/DrawParams.h"
#include "graphics/render/RenderCore.h"
#include "graphics/resource/TextureList.h"
#include "graphics/shader/VertexDeclarationTable.h"
#include "platform/video/RenderStates.h"

namespace {

// A DrawUP's inline data holds fewer than 65536 words: emitters with more particles than fit are
// drawn in several draws.
constexpr int32_t kParticlesPerDraw = 1000;
constexpr uint32_t kAddressWrap = 1;
constexpr uint32_t kAddressMirror = 2;
constexpr uint32_t kAddressClamp = 3;
constexpr uint32_t kFilterPoint = 1;
constexpr uint32_t kFilterLinear = 2;
constexpr uint32_t kFilterNone = 0;

// Add yields a point with w 1, while Sub and Mul yield directions with w 0.
Vec4 Add(const Vec4& a, const Vec4& b) { return Vec4{a.x + b.x, a.y + b.y, a.z + b.z, 1.0f}; }
Vec4 Sub(const Vec4& a, const Vec4& b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
Vec4 Mul(const Vec4& v, float s) { return Vec4{v.x * s, v.y * s, v.z * s, 0.0f}; }
Vec4 Unit(const Vec4& v) { return ParticleNormalize(Vec4{v.x, v.y, v.z, 0.0f}); }

// Any kind other than oriented quad or streak is read as a billboard record.
float CameraOffsetOf(const ParticleRecord* r) {
  if (r->kind == kParticleOrientedQuad) return reinterpret_cast<const ParticleQuadRecord*>(r)->cameraOffset;
  if (r->kind == kParticleStreak) return reinterpret_cast<const ParticleStreakRecord*>(r)->cameraOffset;
  return reinterpret_cast<const ParticleBillboardRecord*>(r)->cameraOffset;
}

float NormalBendOf(const ParticleRecord* r) {
  if (r->kind == kParticleOrientedQuad) return reinterpret_cast<const ParticleQuadRecord*>(r)->normalBend;
  if (r->kind == kParticleStreak) return reinterpret_cast<const ParticleStreakRecord*>(r)->normalBend;
  return reinterpret_cast<const ParticleBillboardRecord*>(r)->normalBend;
}

// An unknown layout gives -1, and DrawEmitter then draws nothing.
int32_t DeclarationOf(int32_t layout) {
  switch (layout) {
    case 0x41: return 1;
    case 0x43: return 9;
    case 0x45: return 3;
    case 0x47: return 11;
    default: return -1;
  }
}

// File codes 1, 2 and 4 map to clamp, wrap and mirror; any other code gives -1, which ends texture
// setup.
int32_t AddressOf(uint8_t code) {
  if (code == 1) return kAddressClamp;
  if (code == 2) return kAddressWrap;
  if (code == 4) return kAddressMirror;
  return -1;
}

int32_t FilterOf(uint8_t code) {
  if (code == 1) return kFilterPoint;
  if (code == 2) return kFilterLinear;
  return -1;
}

uint8_t* Put(uint8_t* out, const void* value, size_t bytes) {
  std::memcpy(out, value, bytes);
  return out + bytes;
}

// Bytes are written as position, optional normal, optional u and v, then colour. Layout 0x47 gives
// 12 + 12 + 8 + 4 = 36, matching Stride.
uint8_t* WriteVertex(uint8_t* out, const ParticleCorner& c, bool lit, bool textured) {
  out = Put(out, &c.position, 12);
  if (lit) out = Put(out, &c.normal, 12);
  if (textured) {
    out = Put(out, &c.u, 4);
    out = Put(out, &c.v, 4);
  }
  return Put(out, &c.color, 4);
}

// The billboard corners on a pair of axes; the lag offset lifts the top pair.
void Billboard(const Vec4& c, const Vec4& right, const Vec4& up, float hw, float hh, const Vec4& lag,
               ParticleCorner k[4], Vec4 spans[4]) {
  const Vec4 h = Mul(right, hw);
  const Vec4 v = Mul(up, hh);
  // Spans run top-left, top-right, bottom-left, bottom-right from the centre; index 2 is -h - v.
  spans[0] = Add(Mul(h, -1.0f), v);
  spans[1] = Add(h, v);
  spans[2] = Sub(Mul(h, -1.0f), v);
  spans[3] = Sub(h, v);
  // Only the top two corners take the lag offset, so the quad leans along the lag vector.
  k[0].position = Add(Add(c, spans[0]), lag);
  k[1].position = Add(Add(c, spans[1]), lag);
  k[2].position = Add(c, spans[2]);
  k[3].position = Add(c, spans[3]);
}

}  // namespace

uint32_t ParticleDraw::Stride(int32_t layout) {
  switch (layout) {
    case 0x41: return 16;
    case 0x43: return 28;
    case 0x45: return 24;
    case 0x47: return 36;
    default: return 0;
  }
}

// The inverse of world times view has rows that are the camera's right, up and forward axes and
// its position, all in the particles' space.
ParticleView ParticleDraw::ViewOf(const Mat44& world, const Mat44& view, const Mat44& projection) {
  ParticleView out;
  Mat44 worldView, inverse;
  Mat44Multiply(worldView, world, view);
  Mat44Inverse(inverse, worldView);
  out.right = Vec4{inverse.m[0][0], inverse.m[0][1], inverse.m[0][2], 0.0f};
  out.up = Vec4{inverse.m[1][0], inverse.m[1][1], inverse.m[1][2], 0.0f};
  out.forward = Vec4{inverse.m[2][0], inverse.m[2][1], inverse.m[2][2], 0.0f};
  out.camera = Vec4{inverse.m[3][0], inverse.m[3][1], inverse.m[3][2], 1.0f};
  Mat44Multiply(out.worldViewProjection, worldView, projection);
  Mat44Inverse(out.inverseWorldViewProjection, out.worldViewProjection);
  return out;
}

Vec4 ParticleDraw::Centre(const ParticleEngine& engine, const ParticleView& view, const Particle* p,
                          float cameraOffset) {
  Vec4 c{p->position.x, p->position.y, p->position.z, 1.0f};
  // With the reference flag set, clip-space x is scaled by 1 + s3 * (w * s0 - 1) and mapped back.
  // For example, s3 0.5 and w * s0 = 3 double x, while s3 0 leaves it unchanged.
  if (engine.drawReferenceFlag != 0) {
    Vec4 q;
    Vec4Transform(q, c, view.worldViewProjection);
    q.x *= 1.0f + engine.projectionScale[3] * (q.w * engine.projectionScale[0] - 1.0f);
    Vec4Transform(q, q, view.inverseWorldViewProjection);
    c = Vec4{q.x, q.y, q.z, 1.0f};
  }
  // The centre moves along the camera-to-particle direction by the record's camera offset.
  const Vec4 away = Unit(Sub(p->position, view.camera));
  return Add(c, Mul(away, cameraOffset));
}

void ParticleDraw::BuildCorners(const ParticleEngine& engine, const ParticleEmitter* e, const ParticleView& view,
                                const Particle* p, bool lit, ParticleCorner k[4]) {
  const ParticleEffect* effect = e->effect;
  const Vec4 c = Centre(engine, view, p, CameraOffsetOf(e->record));
  const Vec4 lagUnit{effect->lagVector.x, effect->lagVector.y, effect->lagVector.z, 0.0f};
  const float bend = NormalBendOf(e->record);
  Vec4 spans[4];
  Vec4 normalBase{0, 0, 0, 0};
  // Every corner starts with the particle colour; streaks overwrite the head pair below.
  for (int i = 0; i < 4; ++i) k[i].color = p->color;
  switch (e->record->kind) {
    case kParticleBillboard:
    case kParticleRotatingBillboard: {
      Vec4 right = view.right;
      Vec4 up = view.up;
      // Angle 0 keeps the camera axes; other angles turn right and up within the view plane.
      if (e->record->kind == kParticleRotatingBillboard) {
        const float cs = CosF(p->angle);
        const float sn = SinF(p->angle);
        right = Add(Mul(view.right, cs), Mul(view.up, sn));
        up = Sub(Mul(view.up, cs), Mul(view.right, sn));
      }
      // Lag length is lagVector.w times the half height.
      const Vec4 lag = Mul(lagUnit, effect->lagVector.w * p->halfHeight);
      Billboard(c, right, up, p->halfWidth, p->halfHeight, lag, k, spans);
      // The base normal faces the camera; the normalized spans let the bend tilt each corner
      // outward.
      normalBase = Unit(Mul(view.forward, -1.0f));
      for (int i = 0; i < 4; ++i) spans[i] = Unit(spans[i]);
      break;
    }
    case kParticleStreak: {
      const Vec4 d = Unit(p->velocity);
      const Vec4 head = Add(c, Mul(d, p->length));
      // The side axis is perpendicular to both the motion and the view ray, so the streak's width
      // faces the camera.
      const Vec4 side = Unit(ParticleCross(d, Sub(c, view.camera)));
      const Vec4 w1 = Mul(side, p->headHalfWidth);
      const Vec4 w2 = Mul(side, p->tailHalfWidth);
      const Vec4 lag = Mul(lagUnit, effect->lagVector.w * p->length);
      k[0].position = Add(Sub(head, w1), lag);
      k[1].position = Add(Add(head, w1), lag);
      k[2].position = Add(Sub(c, w2), Vec4{0, 0, 0, 0});
      k[3].position = Add(c, w2);
      // The head pair takes the head colour and the tail pair keeps the particle colour.
      k[0].color = k[1].color = p->headColor;
      k[2].color = k[3].color = p->color;
      normalBase = Unit(Sub(view.camera, c));
      const Vec4 middle = Mul(Add(c, head), 0.5f);
      for (int i = 0; i < 4; ++i) spans[i] = Unit(Sub(k[i].position, middle));
      break;
    }
    default: {
      // Oriented quads and any other kind turn fixed local corners by the particle's rotation, in
      // the same corner order as Billboard.
      Mat44 m;
      Mat44FromQuat(m, p->rotation);
      const float sx[4] = {-1, 1, -1, 1};
      const float sy[4] = {1, 1, -1, -1};
      for (int i = 0; i < 4; ++i) {
        const Vec4 local{sx[i] * p->halfWidth, sy[i] * p->halfHeight, 0.0f, 0.0f};
        k[i].position = Add(c, ParticleTurn(local, m));
        spans[i] = Unit(Sub(k[i].position, c));
      }
      normalBase = Unit(ParticleTurn(Vec4{0, 0, -1, 0}, m));
      break;
    }
  }
  // Corners 0..3 take (u0,v0), (u1,v0), (u0,v1), (u1,v1), where uv holds u0, v0, u1, v1.
  const float uv[4][2] = {{p->uv[0], p->uv[1]}, {p->uv[2], p->uv[1]}, {p->uv[0], p->uv[3]}, {p->uv[2], p->uv[3]}};
  for (int i = 0; i < 4; ++i) {
    k[i].u = uv[i][0];
    k[i].v = uv[i][1];
    // A bend of 0 gives all four corners the base normal; larger bends spread them along the
    // spans.
    k[i].normal = lit ? Unit(Add(normalBase, Mul(spans[i], bend))) : Vec4{0, 0, 0, 0};
  }
}

int32_t ParticleDraw::BuildVertices(const ParticleEngine& engine, const ParticleEmitter* e, const ParticleView& view,
                                    const Particle* first, int32_t limit, uint8_t* out) {
  const int32_t layout = e->vertexLayout;
  // An unknown layout writes nothing and returns 0.
  if (Stride(layout) == 0) return 0;
  const bool lit = (layout & 2) != 0;
  const bool textured = (layout & 4) != 0;
  int32_t written = 0;
  ParticleCorner k[4];
  // The loop stops at the limit or the list's end, so it can return fewer particles than the
  // limit.
  for (const Particle* p = first; p != nullptr && written < limit; p = p->next, ++written) {
    BuildCorners(engine, e, view, p, lit, k);
    // Without texturing, each row's colour comes from its left corner.
    if (!textured) {
      k[1].color = k[0].color;
      k[3].color = k[2].color;
    }
    // Each particle becomes the triangles 0-1-2 and 2-1-3.
    for (int corner : {0, 1, 2, 2, 1, 3}) out = WriteVertex(out, k[corner], lit, textured);
  }
  return written;
}

// This is true only when materials are in use and the first set's current material carries a
// low-rez flag.
bool ParticleLowRezMaterial(const ParticleEngine& engine) {
  const RenderCore* core = engine.renderCore;
  if (core == nullptr || !(core->drawParams.flags & kDrawUseMaterials) || core->drawParams.materialLibrary == nullptr) {
    return false;
  }
  const MaterialSet* set = core->drawParams.materialLibrary->Set(0);
  const Material* material = set != nullptr ? set->current : nullptr;
  return material != nullptr && (material->renderFlags.Has(kFlagLowRez) || material->renderFlags.Has(kFlagLowRezSmoke));
}

void ParticleDraw::SetBlend(RenderContext& context, uint32_t flags, uint32_t blendKind, bool lowRez) {
  // Without the record's blend flag, blending is off; an unrecognized blend kind leaves the blend
  // state as it was.
  if (!(flags & kRecordBlend)) {
    context.SetBlendState(kBlendOff);
  } else if (blendKind == kParticleBlendAlpha) {
    // Low-rez materials take their own blend state words for alpha and additive blending.
    context.SetBlendState(lowRez ? 0x06210625u : kBlendAlpha);
  } else if (blendKind == kParticleBlendAdditive) {
    context.SetBlendState(lowRez ? 0x02210225u : kBlendAdditive);
  } else if (blendKind == kParticleBlendSubtractive) {
    context.SetBlendState(kBlendSubtractive);
  }
  const uint32_t alphaTest = (flags & kRecordAlphaTest) ? 1 : 0;
  // The device state and the context's cached copy are set together so they agree.
  context.Writer().SetRenderState(platform::kRsAlphaTestEnable, alphaTest);
  context.state.alphaTestEnable = alphaTest;
  // The depth test follows the ZTest flag, and depth writes stay on unless NoZWrite is set.
  context.SetDepthState((flags & kRecordZTest) ? 1 : 0, (flags & kRecordNoZWrite) ? 0 : 1);
}

void ParticleDraw::SetupTextures(ParticleEngine& engine, const ParticleTextureLayer* layers, uint32_t count) {
  RenderCore* core = engine.renderCore;
  if (core == nullptr || layers == nullptr || !(core->drawParams.flags & kDrawBindTextures) ||
      core->drawParams.textureList == nullptr) {
    return;
  }
  RenderContext& context = core->GetCurrentContext();
  // At most two layers are bound, and each layer's index is its sampler index.
  for (uint32_t i = 0; i < count && i < 2; ++i) {
    const ParticleTextureLayer& layer = layers[i];
    const int32_t u = AddressOf(layer.addressU);
    const int32_t v = AddressOf(layer.addressV);
    const int32_t minFilter = FilterOf(layer.minFilter);
    const int32_t magFilter = FilterOf(layer.magFilter);
    // An unknown code stops setup here; layers bound before it stay bound.
    if (u < 0 || v < 0 || minFilter < 0 || magFilter < 0) return;
    context.SetSamplerAddress(i, static_cast<uint32_t>(u), static_cast<uint32_t>(v));
    context.SetSamplerFilter(i, static_cast<uint32_t>(minFilter), static_cast<uint32_t>(magFilter), kFilterNone, 1);
    core->drawParams.textureList->BindEntry(layer.texture, *core, i);
  }
}

namespace {

void DrawEmitter(ParticleEngine& engine, ParticleEmitter* e) {
  RenderCore* core = engine.renderCore;
  if (core == nullptr) return;
  RenderContext& context = core->GetCurrentContext();
  GlobalShaderParams& params = core->shaderParams;
  const ParticleView view = ParticleDraw::ViewOf(params.world, params.view, params.projection);
  ParticleDraw::SetBlend(context, e->record->flags, ParticleBlendKind(e->record), ParticleLowRezMaterial(engine));
  const bool textured = (e->record->flags & kRecordTextured) != 0;
  if (textured) {
    uint32_t count = 0;
    const ParticleTextureLayer* layers = ParticleLayers(e->record, &count);
    ParticleDraw::SetupTextures(engine, layers, count);
  }
  const int32_t textureSwitch = textured ? 1 : 0;
  // The pixel shader is told through a bool constant whether this emitter is textured.
  context.Writer().SetPixelShaderConstantB(kPsParticleTextured, &textureSwitch);
  const uint32_t stride = ParticleDraw::Stride(e->vertexLayout);
  const int32_t declaration = DeclarationOf(e->vertexLayout);
  if (stride == 0 || declaration < 0) return;
  VertexDeclarationTable::Instance().Bind(declaration, *core);
  const Particle* next = e->activeFirst;
  while (next != nullptr) {
    int32_t batch = 0;
    for (const Particle* p = next; p != nullptr && batch < kParticlesPerDraw; p = p->next) ++batch;
    // At most 1000 * 6 * 36 = 216000 bytes, which is 54000 words, so a batch stays under the
    // inline limit.
    auto* data = static_cast<uint8_t*>(context.Writer().AllocInlineData(16, static_cast<uint32_t>(batch) * 6 * stride));
    if (data == nullptr) return;
    const int32_t written = ParticleDraw::BuildVertices(engine, e, view, next, batch, data);
    // Each written particle adds two triangles.
    context.Writer().DrawPrimitiveUP(platform::kPrimTriangleList, static_cast<uint32_t>(written) * 2, stride, data);
    // Skipping by batch resumes the next draw at the first particle not yet sent.
    for (int32_t i = 0; i < batch && next != nullptr; ++i) next = next->next;
  }
}

}  // namespace

void ParticleDraw::DrawBillboards(ParticleEngine& engine, ParticleEmitter* e) { DrawEmitter(engine, e); }
void ParticleDraw::DrawRotatingBillboards(ParticleEngine& engine, ParticleEmitter* e) { DrawEmitter(engine, e); }
void ParticleDraw::DrawStreaks(ParticleEngine& engine, ParticleEmitter* e) { DrawEmitter(engine, e); }
void ParticleDraw::DrawOrientedQuads(ParticleEngine& engine, ParticleEmitter* e) { DrawEmitter(engine, e); }

void ParticleEngine::DrawEffect(ParticleEffect* effect) {
  // Effects whose state is 0 or below are not drawn.
  if (effect == nullptr || renderCore == nullptr || effect->state <= 0) return;
  RenderCore& core = *renderCore;
  RenderContext& context = core.GetCurrentContext();
  Material* material = nullptr;
  bool separateAlpha = false;
  if ((core.drawParams.flags & kDrawUseMaterials) && core.drawParams.materialLibrary != nullptr) {
    const MaterialSet* set = core.drawParams.materialLibrary->Set(0);
    material = set != nullptr ? set->current : nullptr;
  }
  if (material != nullptr) {
    material->SetupRenderStates(core, nullptr, nullptr, nullptr);
    material->Apply(core);
    separateAlpha = material->renderFlags.Has(kFlagLowRez) || material->renderFlags.Has(kFlagLowRezSmoke);
    // Separate alpha blending is enabled only for low-rez materials and switched off again below.
    if (separateAlpha) context.Writer().SetRenderState(platform::kRsSeparateAlphaBlendEnable, 1);
  }
  context.SetCullMode(platform::kCullNone);
  context.Writer().SetRenderState(platform::kRsLighting, effect->Flags() & kParticleEffectLit);
  for (ParticleEmitterLink* l = effect->firstLink; l != nullptr; l = l->next) {
    ParticleEmitter* e = l->emitter;
    // Emitters of another class, or with no active particles, are skipped.
    if ((e->record->kind & kParticleClassMask) != kParticleClassParticle || e->activeCount <= 0) continue;
    // The draw index is 4 plus the kind's low byte; for example, low byte 2 gives index 6,
    // DrawStreaks.
    const int32_t index = 4 + (e->record->kind & 0xFF);
    ParticleDrawOp draw = index < kKindOps ? drawOps[index] : nullptr;
    if (draw == nullptr) {
      if (index == 8) continue;  // timers are never drawn
      // Any other missing draw op ends the walk for the remaining emitters, but the material
      // states are still restored below.
      break;
    }
    draw(*this, e);
  }
  if (material != nullptr) {
    if (separateAlpha) context.Writer().SetRenderState(platform::kRsSeparateAlphaBlendEnable, 0);
    material->RestoreRenderStates(core);
  }
}
