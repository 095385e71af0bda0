// Particle drawing: the vertices of the four layouts and the four drawn kinds, worked out by hand
// for an identity view, and the blend, alpha-test and depth states a record asks for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "battle/vfx/particle/ParticleDraw.h"
#include "graphics/render/RenderContext.h"
#include "tests/battle/vfx/ParticleTestData.h"

namespace {

using datagen::EmeRecordSpec;

struct Vertex {
  float position[3];
  float normal[3];
  float uv[2];
  uint32_t color;
};

// Reads the six vertices of the first particle back in any layout.
std::vector<Vertex> Read(const std::vector<uint8_t>& bytes, int32_t layout) {
  const bool lit = (layout & 2) != 0;
  const bool textured = (layout & 4) != 0;
  std::vector<Vertex> out;
  const uint8_t* at = bytes.data();
  for (int i = 0; i < 6; ++i) {
    Vertex v{};
    std::memcpy(v.position, at, 12);
    at += 12;
    if (lit) {
      std::memcpy(v.normal, at, 12);
      at += 12;
    }
    if (textured) {
      std::memcpy(v.uv, at, 8);
      at += 8;
    }
    std::memcpy(&v.color, at, 4);
    at += 4;
    out.push_back(v);
  }
  return out;
}

Mat44 Identity() {
  Mat44 m;
  Mat44Identity(m);
  return m;
}

// One particle of a kind set up by hand at c = (1, 2, 3), half width 1 and half height 2.
struct OneParticle {
  TestParticleEngine t;
  ParticleEffect* effect = nullptr;
  ParticleEmitter* emitter = nullptr;
  Particle* p = nullptr;
  std::vector<uint8_t> data;

  OneParticle(uint16_t kind, uint32_t recordFlags, uint32_t effectFlags, float bend = 0.0f) {
    EmeRecordSpec r = ParticleOf(kind, 100, recordFlags);
    r.particle.normalBend = bend;
    data = EffectOf({r}, effectFlags);
    effect = t.engine.SpawnEffect(HeaderOf(data));
    emitter = Emitters(effect)[0];
    p = emitter->activeFirst;
    p->position = Vec4{1, 2, 3, 1};
    p->halfWidth = 1;
    p->halfHeight = 2;
    p->color = 0xFF112233u;
    p->headColor = 0xFF445566u;
    p->uv[0] = 0.25f;
    p->uv[1] = 0.5f;
    p->uv[2] = 0.75f;
    p->uv[3] = 1.0f;
  }
  std::vector<Vertex> Build() {
    const ParticleView view = ParticleDraw::ViewOf(Identity(), Identity(), Identity());
    std::vector<uint8_t> bytes(6 * ParticleDraw::Stride(emitter->vertexLayout));
    EXPECT_EQ(ParticleDraw::BuildVertices(t.engine, emitter, view, emitter->activeFirst, 10, bytes.data()), 1);
    return Read(bytes, emitter->vertexLayout);
  }
};

void ExpectAt(const Vertex& v, float x, float y, float z, const char* what) {
  EXPECT_NEAR(v.position[0], x, 1e-5f) << what;
  EXPECT_NEAR(v.position[1], y, 1e-5f) << what;
  EXPECT_NEAR(v.position[2], z, 1e-5f) << what;
}

}  // namespace

TEST(ParticleDrawTest, TheFourLayoutsOfABillboard) {
  struct Case {
    uint32_t recordFlags;
    uint32_t effectFlags;
    int32_t layout;
    uint32_t stride;
  } cases[] = {{0, 0, 0x41, 16}, {0, 1, 0x43, 28}, {0x1000, 0, 0x45, 24}, {0x1000, 1, 0x47, 36}};
  for (const Case& c : cases) {
    OneParticle one(0x200, c.recordFlags, c.effectFlags);
    ASSERT_EQ(one.emitter->vertexLayout, c.layout);
    EXPECT_EQ(ParticleDraw::Stride(c.layout), c.stride);
    const std::vector<Vertex> v = one.Build();
    // TL, TR, BL, BL, TR, BR around (1, 2, 3) on the camera's right (x) and up (y) axes.
    ExpectAt(v[0], 0, 4, 3, "TL");
    ExpectAt(v[1], 2, 4, 3, "TR");
    ExpectAt(v[2], 0, 0, 3, "BL");
    ExpectAt(v[3], 0, 0, 3, "BL");
    ExpectAt(v[4], 2, 4, 3, "TR");
    ExpectAt(v[5], 2, 0, 3, "BR");
    for (const Vertex& vertex : v) EXPECT_EQ(vertex.color, 0xFF112233u);
    if (c.layout & 4) {
      EXPECT_FLOAT_EQ(v[0].uv[0], 0.25f);
      EXPECT_FLOAT_EQ(v[0].uv[1], 0.5f);
      EXPECT_FLOAT_EQ(v[5].uv[0], 0.75f);
      EXPECT_FLOAT_EQ(v[5].uv[1], 1.0f);
      EXPECT_FLOAT_EQ(v[2].uv[0], 0.25f);
      EXPECT_FLOAT_EQ(v[2].uv[1], 1.0f);
    }
    if (c.layout & 2) {
      for (const Vertex& vertex : v) EXPECT_FLOAT_EQ(vertex.normal[2], -1.0f);  // toward the camera
    }
  }
  ParticleEmitter odd{};
  odd.vertexLayout = 0x49;
  EXPECT_EQ(ParticleDraw::Stride(odd.vertexLayout), 0u);
}

TEST(ParticleDrawTest, NormalsBendTowardTheCornersAndLagLiftsTheTop) {
  OneParticle bent(0x200, 0, 0x1, 1.0f);
  const std::vector<Vertex> v = bent.Build();
  // TL: normalize((0, 0, -1) + normalize(-1, 2, 0)).
  const float s = 1.0f / std::sqrt(5.0f);
  const float n[3] = {-s, 2 * s, -1};
  const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  EXPECT_NEAR(v[0].normal[0], n[0] / length, 1e-5f);
  EXPECT_NEAR(v[0].normal[1], n[1] / length, 1e-5f);
  EXPECT_NEAR(v[0].normal[2], n[2] / length, 1e-5f);

  OneParticle lag(0x200, 0, 0x1000);
  lag.effect->lagVector = Vec4{1, 0, 0, 0.5f};  // lag offset = (1, 0, 0) x 0.5 x half height 2
  const std::vector<Vertex> w = lag.Build();
  ExpectAt(w[0], 1, 4, 3, "TL");
  ExpectAt(w[1], 3, 4, 3, "TR");
  ExpectAt(w[2], 0, 0, 3, "BL");
  ExpectAt(w[5], 2, 0, 3, "BR");
}

TEST(ParticleDrawTest, RotatedStreakAndOrientedQuadCorners) {
  // At a quarter turn the right axis becomes up and the up axis minus right.
  OneParticle turned(0x201, 0, 0);
  turned.p->angle = 1.5707964f;
  std::vector<Vertex> v = turned.Build();
  ExpectAt(v[0], 1 - 2, 2 - 1, 3, "TL");  // c - H + Vt with H = (0, 1, 0), Vt = (-2, 0, 0)
  ExpectAt(v[5], 1 + 2, 2 + 1, 3, "BR");

  // A streak flying up at (0, 0, 5), seen from the origin: head 1 up, widths across x.
  OneParticle streak(0x202, 0, 0);
  streak.p->position = Vec4{0, 0, 5, 1};
  streak.p->velocity = Vec4{0, 3, 0, 1};
  streak.p->length = 1;
  streak.p->headHalfWidth = 0.5f;
  streak.p->tailHalfWidth = 0.25f;
  v = streak.Build();
  ExpectAt(v[0], -0.5f, 1, 5, "TL");
  ExpectAt(v[1], 0.5f, 1, 5, "TR");
  ExpectAt(v[2], -0.25f, 0, 5, "BL");
  ExpectAt(v[5], 0.25f, 0, 5, "BR");
  EXPECT_EQ(v[0].color, 0xFF445566u);  // head colour on top
  EXPECT_EQ(v[5].color, 0xFF112233u);  // tail colour below

  OneParticle quad(0x203, 0, 0);
  quad.p->rotation = Quat{0, 0, 0, 1};
  v = quad.Build();
  ExpectAt(v[0], 0, 4, 3, "TL");
  ExpectAt(v[5], 2, 0, 3, "BR");
}

TEST(ParticleDrawTest, BlendAlphaTestAndDepthStatesOfARecord) {
  RenderContext context;
  ASSERT_EQ(context.AllocCommandBuffer(), kOk);
  ASSERT_EQ(context.Writer().Begin(), kOk);
  struct Case {
    uint32_t flags;
    uint32_t blend;
    bool lowRez;
    PackedBlendState expected;
    uint32_t alphaTest, zEnable, zWrite;
  } cases[] = {
      {0x1, 162, false, 0x02250225u, 0, 0, 1}, {0x1, 162, true, 0x02210225u, 0, 0, 1},
      {0x1, 50, false, 0x06250625u, 0, 0, 1},  {0x1, 50, true, 0x06210625u, 0, 0, 1},
      {0x1, 674, true, 0x02650265u, 0, 0, 1},  {0x0, 162, false, 0x01220122u, 0, 0, 1},
      {0x3, 674, false, 0x02650265u, 1, 0, 1}, {0x1000001, 50, false, 0x06250625u, 0, 1, 1},
      {0x3000001, 50, false, 0x06250625u, 0, 1, 0},
  };
  for (const Case& c : cases) {
    context.SetBlendState(0x12345678u);
    ParticleDraw::SetBlend(context, c.flags, c.blend, c.lowRez);
    EXPECT_EQ(context.state.blend[0], c.expected) << std::hex << c.flags << " " << std::dec << c.blend;
    EXPECT_EQ(context.state.alphaTestEnable, c.alphaTest);
    EXPECT_EQ(context.state.zEnable, c.zEnable);
    EXPECT_EQ(context.state.zWriteEnable, c.zWrite);
  }
  // Another blend kind with blending on leaves the blend state as it was.
  context.SetBlendState(0x12345678u);
  ParticleDraw::SetBlend(context, 0x1, 99, false);
  EXPECT_EQ(context.state.blend[0], 0x12345678u);
  context.ReleaseCommandBuffer();
}
