// The particle engine: the "#EME" check, pools and their rings, effect states, the group and
// particle kinds, modifiers, placement and motion lag. Expected values are worked out by hand from
// the data; random draws are followed with a second copy of the generator's formula.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "battle/vfx/particle/ParticleEngine.h"
#include "battle/vfx/particle/ParticleFormat.h"
#include "battle/vfx/particle/ParticleModifiers.h"
#include "tests/battle/vfx/ParticleTestData.h"
#include "tests/support/ByteFields.h"

namespace {

using datagen::EmeGroupSpec;
using datagen::EmeRecordSpec;

// One frame step of 1, in seconds. The test engine advances by this, so a velocity v moves a
// particle v * kDt per update, which the motion checks below expect.
constexpr float kDt = 1.0f / 60.0f;

// Laid out by hand: the header, a point group at 96 (116 bytes) and its billboard at 212
// (208 bytes): the group lives 10 frames and emits one particle a frame, up to 10.
std::vector<uint8_t> HandMadeBlock() {
  // 420 bytes is exactly the header area up to 96, the 116-byte group and the 208-byte billboard,
  // which ends at 212 + 208.
  std::vector<uint8_t> b(420, 0);
  std::memcpy(b.data(), "#EME", 4);
  // The engine accepts the value at offset 4. The effects test below writes 0x20000 there, and
  // SpawnEffect refuses it.
  Put32(b, 4, 0x10000);
  // Offset 12 holds the first record. The refusal cases move it past the end (1000) or off
  // alignment (98).
  Put32(b, 12, 96);
  Put16(b, 96 + 2, 0x100);
  // The group's child offset points at the billboard. Pointing it back at 96 makes the record its
  // own child, and the check refuses that.
  Put32(b, 96 + 20, 212);
  // A parent of 0 marks the group as the top of the tree, while the billboard's parent field names
  // the group at 96.
  Put32(b, 96 + 28, 0);
  PutF(b, 96 + 60, 1.0f);     // rotation w
  PutF(b, 96 + 68, 10.0f);    // life
  PutF(b, 96 + 92, 10.0f);    // limit
  PutF(b, 96 + 96, 1.0f);     // emissions per frame
  // The refusal cases overwrite this 16-bit kind with 0x205 (unknown) and 0x306 (past the modifier
  // table).
  Put16(b, 212 + 2, 0x200);
  // Bit 0x8000 in this word turns on the flip-book, so the case writing 0x8001 asks for frames
  // this block does not have.
  Put32(b, 212 + 4, 1);       // blending
  // The billboard points back at its group. A parent of 5000 lies past the 420 bytes and is
  // refused.
  Put32(b, 212 + 28, 96);
  PutF(b, 212 + 72, 20.0f);   // life
  PutF(b, 212 + 80, 0.5f);    // size
  Put32(b, 212 + 116, 0xFFFFFFFFu);
  Put32(b, 212 + 124, 162);
  return b;
}

EmeGroupSpec Emitting(float perFrame, float limit) {
  EmeGroupSpec g;
  g.emissionsPerFrame = perFrame;
  g.limit = limit;
  return g;
}

}  // namespace

TEST(ParticleDataTest, AHandMadeBlockPassesAndStartsItsTree) {
  const std::vector<uint8_t> block = HandMadeBlock();
  ASSERT_EQ(CheckParticleData(block.data(), static_cast<uint32_t>(block.size())), kOk);
  TestParticleEngine t;
  ParticleEffect* effect = t.engine.SpawnEffect(HeaderOf(block));
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->state, 2);  // the group and its child
  const std::vector<ParticleEmitter*> emitters = Emitters(effect);
  ASSERT_EQ(emitters.size(), 2u);
  EXPECT_EQ(emitters[0]->record->kind, 0x100);
  // The group emitter takes a head of its own from the particle ring. The exhausted-ring test
  // shows a group that cannot get one is not built.
  EXPECT_NE(emitters[0]->head, nullptr);
  EXPECT_EQ(emitters[0]->flags & kEmitterAttached, kEmitterAttached);
  EXPECT_EQ(emitters[1]->record->kind, 0x200);
  EXPECT_EQ(emitters[1]->vertexLayout, 0x41);
  // Every shorter length that is a multiple of 4, including 0, is refused, so the check needs the
  // whole block to cover every record it reaches.
  for (size_t size = 0; size < block.size(); size += 4) {
    EXPECT_EQ(CheckParticleData(block.data(), static_cast<uint32_t>(size)), kErrBadData) << size;
  }
}

TEST(ParticleDataTest, BlocksThatWouldReadOutsideOrLoopAreRefused) {
  struct Case {
    const char* name;
    size_t at;
    uint32_t value;
    bool sixteen;
  } cases[] = {
      {"magic", 0, 0x454D4524, false},
      {"first record past the end", 12, 1000, false},
      {"first record unaligned", 12, 98, false},
      {"child is its own parent", 96 + 20, 96, false},
      {"sibling loops back", 212 + 24, 212, false},
      {"unknown kind", 212 + 2, 0x205, true},
      {"modifier kind past the table", 212 + 2, 0x306, true},
      {"three texture layers", 212 + 132, 3, true},
      {"flip-book without frames", 212 + 4, 0x8001, false},
      {"frames past the end", 212 + 204, 2, false},
      {"parent past the end", 212 + 28, 5000, false},
  };
  // Each case starts from a fresh copy, so exactly one field differs from the block that passed
  // above.
  for (const Case& c : cases) {
    std::vector<uint8_t> block = HandMadeBlock();
    // Kind and layer-count fields are written 16 bits wide, so the bytes beside them keep their
    // passing values.
    if (c.sixteen) Put16(block, c.at, static_cast<uint16_t>(c.value));
    else Put32(block, c.at, c.value);
    EXPECT_EQ(CheckParticleData(block.data(), static_cast<uint32_t>(block.size())), kErrBadData) << c.name;
  }
  // A null pointer is refused even with a size that would fit the block.
  EXPECT_EQ(CheckParticleData(nullptr, 420), kErrBadData);
}

TEST(ParticleEngineTest, TheGeneratorStartsFromZero) {
  ParticleEngine engine;
  // Traced with the Lcg formula: one step from state 0 gives 1013904223, which is 0x3C6EF35F. Its
  // top 23 bits over 2^23 come to about 0.2360679.
  EXPECT_NEAR(engine.RandomFloat(), 0.2360679f, 1e-6f);
  // The float draw advanced the state exactly once, so the state equals that first value.
  EXPECT_EQ(engine.RandomState(), 0x3C6EF35Fu);
}

TEST(ParticleEngineTest, EffectsOutsideTheTypeOrWithoutRecordsAndTheEffectRing) {
  // Slot 0 of the pool sizes is the effect pool, which LiveCount(0) counts. Slot 3 is the particle
  // pool, which LiveCount(3) counts.
  TestParticleEngine t({4, 16, 16, 16});
  std::vector<uint8_t> data = EffectOf({ParticleOf(0x200, 100)});
  std::vector<uint8_t> wrongType = data;
  // Any value other than 0x10000 at offset 4 makes SpawnEffect return null without using an effect
  // slot.
  Put32(wrongType, 4, 0x20000);
  EXPECT_EQ(t.engine.SpawnEffect(HeaderOf(wrongType)), nullptr);
  EXPECT_EQ(t.engine.SpawnEffect(nullptr), nullptr);
  EXPECT_EQ(t.engine.LiveCount(0), 0);

  // Only three of four effects can live; the sweep frees one set to -1.
  ParticleEffect* effects[3];
  for (ParticleEffect*& e : effects) {
    e = t.Start(data);
    ASSERT_NE(e, nullptr);
    // An effect with one particle record starts in state 1.
    EXPECT_EQ(e->state, 1);
  }
  // The fourth spawn is refused although the pool has four entries: only three can be live at
  // once.
  EXPECT_EQ(t.engine.SpawnEffect(HeaderOf(data)), nullptr);
  // Sweep frees only effects whose state is -1. The other two stay, and the freed entry lets the
  // next Start succeed.
  effects[1]->state = -1;
  t.engine.Sweep();
  EXPECT_EQ(t.engine.LiveCount(0), 2);
  EXPECT_NE(t.Start(data), nullptr);

  // No first record, or modifiers only: state 0, never updated, freed once the user sets -1.
  TestParticleEngine u;
  // EffectOf with no records writes an effect without a first record.
  std::vector<uint8_t> empty = EffectOf({});
  EmeRecordSpec modifier;
  modifier.kind = 0x300;
  std::vector<uint8_t> modifiersOnly = EffectOf({modifier});
  // Both kinds of data start at state 0. UpdateEffect leaves that state alone, and Sweep keeps the
  // effect until the caller sets -1.
  for (const std::vector<uint8_t>* d : {&empty, &modifiersOnly}) {
    ParticleEffect* e = u.Start(*d);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->state, 0);
    u.engine.UpdateEffect(e);
    EXPECT_EQ(e->state, 0);
    u.engine.Sweep();
    EXPECT_EQ(u.engine.LiveCount(0), 1);
    e->state = -1;
    u.engine.Sweep();
    EXPECT_EQ(u.engine.LiveCount(0), 0);
  }
}

// When the particle ring runs out the new particle is refused: the live ones keep their places,
// and a group that cannot get its own point is not built.
TEST(ParticleEngineTest, AnExhaustedRingRefusesTheNewRecordAndFreesNothing) {
  // A particle ring of 4 holds at most three live entries. The group's head and its first two
  // particles use them up.
  TestParticleEngine t({8, 16, 16, 4});
  // Ten emissions a frame under a limit of ten ask the first update for more particles than the
  // ring can give.
  EmeGroupSpec g = Emitting(10, 10);
  g.speedMin = 1.0f;
  ParticleEffect* first = t.Start(EffectOf({GroupOf(0x100, g, ParticleOf(0x200, 100))}));
  ASSERT_NE(first, nullptr);
  t.engine.UpdateEffect(first);
  ParticleEmitter* child = Emitters(first)[1];
  EXPECT_EQ(child->activeCount, 2);  // the head and two particles fill three of four entries
  EXPECT_EQ(t.engine.LiveCount(3), 3);
  // Copies of the list and the first position show that the refused spawn moved nothing.
  const std::vector<const Particle*> before = Active(child);
  const Vec4 where = before[0]->position;
  // The second group cannot get its head from the full ring, so Start returns null.
  ParticleEffect* second = t.Start(EffectOf({GroupOf(0x100, g, ParticleOf(0x200, 100))}));
  EXPECT_EQ(second, nullptr);
  // This update adds nothing to the full ring, but it still moves each existing particle by its
  // velocity times kDt.
  t.engine.UpdateEffect(first);
  EXPECT_EQ(Active(child), before);
  EXPECT_FLOAT_EQ(before[0]->position.x, where.x + before[0]->velocity.x * kDt);
  t.engine.Sweep();  // the failed spawn's effect goes
  EXPECT_EQ(t.engine.LiveCount(0), 1);
  // The refused effect left no particles behind, so the ring still holds the same three.
  EXPECT_EQ(t.engine.LiveCount(3), 3);
}

TEST(ParticleEngineTest, LifeDecidesWhenAnEmitterEnds) {
  TestParticleEngine t;
  // A life of 0.0005 frame steps runs out in the first update of step 1, which ends the effect at
  // state -1.
  ParticleEffect* instant = t.Start(EffectOf({ParticleOf(0x200, 0.0005f)}));
  ASSERT_NE(instant, nullptr);
  t.engine.UpdateEffect(instant);
  EXPECT_EQ(instant->state, -1);

  // A life of -1 sets the endless flag, so 200 updates never end the effect.
  ParticleEffect* endless = t.Start(EffectOf({ParticleOf(0x200, -1)}));
  ASSERT_NE(endless, nullptr);
  EXPECT_TRUE(Emitters(endless)[0]->flags & kEmitterEndless);
  for (int i = 0; i < 200; ++i) t.engine.UpdateEffect(endless);
  EXPECT_EQ(endless->state, 1);
  // After StopEmission, one update ends the effect at -1. Sweep then frees it, which brings pools
  // 0, 2 and 3 to zero.
  t.engine.StopEmission(endless);
  t.engine.UpdateEffect(endless);
  EXPECT_EQ(endless->state, -1);
  t.engine.Sweep();
  EXPECT_EQ(t.engine.LiveCount(0), 0);
  EXPECT_EQ(t.engine.LiveCount(2), 0);
  EXPECT_EQ(t.engine.LiveCount(3), 0);
}

TEST(ParticleEngineTest, ParticleLimitsOfAGroup) {
  TestParticleEngine t;
  // A limit of -1 lets the group emit no live particles at all. A limit of 3 caps the live ones at
  // three.
  ParticleEffect* none = t.Start(EffectOf({GroupOf(0x100, Emitting(1, -1), ParticleOf(0x200, 100))}));
  ParticleEffect* three = t.Start(EffectOf({GroupOf(0x100, Emitting(1, 3), ParticleOf(0x200, 100))}));
  for (int i = 0; i < 6; ++i) {
    t.engine.UpdateEffect(none);
    t.engine.UpdateEffect(three);
  }
  EXPECT_EQ(Emitters(none)[1]->activeCount, 0);
  EXPECT_EQ(Emitters(three)[1]->activeCount, 3);
  EXPECT_EQ(Emitters(three)[1]->emitCount, 6);  // counted even when the limit holds them back
}

TEST(ParticleEngineTest, APendingParticleStartsAndAgesInTheSameUpdate) {
  TestParticleEngine t;
  EmeRecordSpec late = ParticleOf(0x200, 100);
  // A delay of 0.5 frame steps puts the particle on the pending list, with its age set to minus
  // the delay.
  late.particle.delay = 0.5f;
  ParticleEffect* effect = t.Start(EffectOf({late}));
  ParticleEmitter* e = Emitters(effect)[0];
  EXPECT_EQ(e->pendingCount, 1);
  EXPECT_FLOAT_EQ(e->pendingFirst->age, -0.5f);
  // The update adds one step, so the age goes from -0.5 to 0.5. The particle moves to the active
  // list already holding half a step of age.
  t.engine.UpdateEffect(effect);
  EXPECT_EQ(e->pendingCount, 0);
  ASSERT_EQ(e->activeCount, 1);
  EXPECT_FLOAT_EQ(e->activeFirst->age, 0.5f);
  EXPECT_TRUE(e->activeFirst->flags & kParticleActive);
}

TEST(ParticleKindsTest, AGroupWaitsOutItsDelay) {
  TestParticleEngine t;
  EmeGroupSpec g = Emitting(1, 100);
  // With a delay of 10 frame steps, ten updates of step 1 emit nothing. The first particle comes
  // in the eleventh.
  g.delay = 10;
  ParticleEffect* effect = t.Start(EffectOf({GroupOf(0x100, g, ParticleOf(0x200, 100))}));
  for (int i = 0; i < 10; ++i) t.engine.UpdateEffect(effect);
  EXPECT_EQ(Emitters(effect)[1]->activeCount, 0);
  t.engine.UpdateEffect(effect);
  EXPECT_EQ(Emitters(effect)[1]->activeCount, 1);
}

TEST(ParticleKindsTest, EmissionsAccumulateOverFrameSteps) {
  struct Case {
    float step;
    std::vector<int> counts;  // active particles after each update
  } cases[] = {{1.0f, {0, 1, 1, 2}}, {3.0f, {1, 3}}};
  for (const Case& c : cases) {
    TestParticleEngine t;
    ParticleEffect* effect = t.Start(EffectOf({GroupOf(0x100, Emitting(0.5f, 100), ParticleOf(0x200, 100))}));
    // The first argument is the step in frames; the second is the same time in seconds.
    t.engine.SetFrameTime(c.step, c.step * kDt);
    for (size_t i = 0; i < c.counts.size(); ++i) {
      t.engine.UpdateEffect(effect);
      EXPECT_EQ(Emitters(effect)[1]->activeCount, c.counts[i]) << c.step << " update " << i;
    }
  }
}

// A point group with distance 0.5 and speed 2 throws its first particle along the direction its
// first three draws give, 0.5 out, and the particle moves 2/60 further in the same update.
TEST(ParticleKindsTest, APointGroupEmitsAlongItsRandomDirection) {
  TestParticleEngine t;
  EmeGroupSpec g = Emitting(1, 10);
  g.distanceMin = 0.5f;
  g.speedMin = 2.0f;
  ParticleEffect* effect = t.Start(EffectOf({GroupOf(0x100, g, ParticleOf(0x200, 100))}));
  Lcg lcg;
  // The test engine starts from random state 0, and the group's emission makes the first draws. A
  // fresh Lcg therefore reproduces those three draws.
  const float r1 = lcg.Float(), r2 = lcg.Float(), r3 = lcg.Float();
  const float length = std::sqrt((r3 - 0.5f) * (r3 - 0.5f) + (r2 - 0.5f) * (r2 - 0.5f) + (r1 - 0.5f) * (r1 - 0.5f));
  // The draws are used in reverse: x takes the third and z the first. Each is centred by
  // subtracting 0.5, and the vector is scaled to length 1.
  const float d[3] = {(r3 - 0.5f) / length, (r2 - 0.5f) / length, (r1 - 0.5f) / length};
  t.engine.UpdateEffect(effect);
  const std::vector<const Particle*> p = Active(Emitters(effect)[1]);
  ASSERT_EQ(p.size(), 1u);
  // The particle starts distanceMin out along the direction and moves speed times kDt in the same
  // update: 0.5 + 2/60.
  const float out = 0.5f + 2.0f * kDt;
  EXPECT_NEAR(p[0]->position.x, out * d[0], 1e-5f);
  EXPECT_NEAR(p[0]->position.y, out * d[1], 1e-5f);
  EXPECT_NEAR(p[0]->position.z, out * d[2], 1e-5f);
  EXPECT_NEAR(p[0]->velocity.y, 2.0f * d[1], 1e-5f);
  // Age counts frame steps, so one update of step 1 leaves it at 1.
  EXPECT_FLOAT_EQ(p[0]->age, 1.0f);
}

TEST(ParticleKindsTest, ConeAndRectangleGroupsEmitWithinTheirShapes) {
  TestParticleEngine t;
  EmeGroupSpec cone = Emitting(20, 100);
  cone.shapeA = 20;  // degrees
  cone.speedMin = 1;
  EmeGroupSpec rect = Emitting(20, 100);
  rect.shapeA = 2;  // width
  rect.shapeB = 1;  // height
  EmeRecordSpec edge = GroupOf(0x102, rect, ParticleOf(0x200, 100));
  edge.flags = 0x1;
  ParticleEffect* effect = t.Start(EffectOf({GroupOf(0x101, cone, ParticleOf(0x200, 100)),
                                                    GroupOf(0x102, rect, ParticleOf(0x200, 100)), edge}));
  t.engine.UpdateEffect(effect);
  // Link order puts each group before its particles: 0 and 1 for the cone, 2 and 3 for the
  // rectangle, 4 and 5 for the edge group.
  const std::vector<ParticleEmitter*> e = Emitters(effect);
  // 0.017453292 turns degrees into radians. A unit-speed velocity within 20 degrees of +y has a y
  // component of at least cos 20°.
  const float cosine = std::cos(20.0f * 0.017453292f);
  for (const Particle* p : Active(e[1])) EXPECT_GE(p->velocity.y, cosine - 1e-5f);
  // Twenty emissions a frame under a limit of 100 all arrive in the first update.
  ASSERT_EQ(Active(e[3]).size(), 20u);
  // A width of 2 and a height of 1 keep positions within ±1 in x and ±0.5 in z, flat at y = 0.
  for (const Particle* p : Active(e[3])) {
    EXPECT_LE(std::fabs(p->position.x), 1.0f + 1e-5f);
    EXPECT_LE(std::fabs(p->position.z), 0.5f + 1e-5f);
    EXPECT_FLOAT_EQ(p->position.y, 0.0f);
  }
  // With flag 0x1 each position lies on the rectangle's border rather than inside it.
  for (const Particle* p : Active(e[5])) {
    const bool onEdge = std::fabs(std::fabs(p->position.x) - 1.0f) < 1e-5f || std::fabs(std::fabs(p->position.z) - 0.5f) < 1e-5f;
    EXPECT_TRUE(onEdge) << p->position.x << " " << p->position.z;
  }
}

// Flags 1 and 2 with limit 4 space the particles by the emit count: steps 16385, 2, -16381 and
// 0x8000 (half a turn) for counts 1 to 4, at radius 1 in the ring's plane.
TEST(ParticleKindsTest, AnEvenRingSpacesItsParticlesByTheEmitCount) {
  TestParticleEngine t;
  EmeGroupSpec g = Emitting(1, 4);
  g.shapeB = 1.0f;
  EmeRecordSpec ring = GroupOf(0x103, g, ParticleOf(0x200, 100));
  ring.flags = 0x3;
  ParticleEffect* effect = t.Start(EffectOf({ring}));
  for (int i = 0; i < 4; ++i) t.engine.UpdateEffect(effect);
  const std::vector<const Particle*> p = Active(Emitters(effect)[1]);
  ASSERT_EQ(p.size(), 4u);
  const int steps[4] = {16385, 2, -16381, 0x8000};
  for (int i = 0; i < 4; ++i) {
    // 0.0000958738 is 2π/65536, so 65536 steps make a full turn. The radius of 1 puts each
    // particle at (sin, 0, cos) of its angle.
    const float phi = static_cast<float>(steps[i]) * 0.0000958738f;
    EXPECT_NEAR(p[i]->position.x, std::sin(phi), 1e-4f) << i;
    EXPECT_NEAR(p[i]->position.z, std::cos(phi), 1e-4f) << i;
    EXPECT_NEAR(p[i]->position.y, 0.0f, 1e-5f) << i;
  }
  // A limit between 0 and 1 spaces its one particle as a limit of 1 would: half a turn.
  TestParticleEngine u;
  g.limit = 0.5f;
  EmeRecordSpec half = GroupOf(0x103, g, ParticleOf(0x200, 100));
  half.flags = 0x3;
  ParticleEffect* single = u.Start(EffectOf({half}));
  u.engine.UpdateEffect(single);
  const std::vector<const Particle*> q = Active(Emitters(single)[1]);
  ASSERT_EQ(q.size(), 1u);
  // Half a turn is π, whose cosine puts the single particle at z = -1.
  EXPECT_NEAR(q[0]->position.z, -1.0f, 1e-4f);
}

TEST(ParticleKindsTest, ABillboardSizesOverItsLifeAndHandsOverWhenItDies) {
  TestParticleEngine t;
  EmeRecordSpec billboard = ParticleOf(0x200, 30);
  billboard.particle.widthBirth = 1;
  billboard.particle.widthDeath = 3;
  billboard.particle.colorBirth = 0xFF000000u;
  billboard.particle.colorDeath = 0x00FFFFFFu;
  // The child record becomes the billboard's sub-emitter and comes first in link order.
  billboard.children = {ParticleOf(0x200, 100)};
  ParticleEffect* effect = t.Start(EffectOf({billboard}));
  const Vec4 at{1, 2, 3, 1};
  // The billboard stays at this position, and the sub-emitter's particle takes it over when the
  // billboard dies.
  t.engine.SetEffectPosition(effect, &at);
  const std::vector<ParticleEmitter*> e = Emitters(effect);
  ASSERT_EQ(e.size(), 2u);
  ParticleEmitter* sub = e[0];
  ParticleEmitter* main = e[1];
  EXPECT_EQ(main->subEmitter, sub);
  for (int i = 0; i < 15; ++i) t.engine.UpdateEffect(effect);
  ASSERT_EQ(main->activeCount, 1);
  // Halfway through the 30-step life, the width from 1 to 3 stands at 2.
  EXPECT_FLOAT_EQ(main->activeFirst->halfWidth, 2.0f);
  EXPECT_EQ(main->activeFirst->color >> 24, 127u);  // alpha halfway from 255 to 0
  // The thirtieth update uses up the billboard's life. It leaves the active list, and the
  // sub-emitter starts one particle where it died.
  for (int i = 15; i < 30; ++i) t.engine.UpdateEffect(effect);
  EXPECT_EQ(main->activeCount, 0);
  ASSERT_EQ(sub->activeCount, 1);
  EXPECT_FLOAT_EQ(sub->activeFirst->position.x, 1.0f);
  EXPECT_FLOAT_EQ(sub->activeFirst->position.y, 2.0f);
  EXPECT_FLOAT_EQ(sub->activeFirst->position.z, 3.0f);
}

TEST(ParticleKindsTest, FlipBooksLoopOrStopOnTheirLastFrame) {
  for (bool loop : {true, false}) {
    TestParticleEngine t;
    // Flag 0x8000 makes the record a flip-book, and 0x10000 makes it loop.
    EmeRecordSpec book = ParticleOf(0x200, 100, 0x8000 | (loop ? 0x10000 : 0));
    datagen::EmeFrameSpec a, b;
    // Two frames of two steps each: frame 0 for updates 1–2 and frame 1 for 3–4. After that it
    // goes back to 0 when looping, or holds 1 and sets the stopped flag.
    a.duration = b.duration = 2;
    // Only the second frame's first uv differs, so uv[0] shows which frame is current.
    b.uv[0] = 0.5f;
    book.particle.frames = {a, b};
    ParticleEffect* effect = t.Start(EffectOf({book}));
    const std::vector<int> expected = loop ? std::vector<int>{0, 0, 1, 1, 0, 0} : std::vector<int>{0, 0, 1, 1, 1, 1};
    const Particle* p = Emitters(effect)[0]->activeFirst;
    for (size_t i = 0; i < expected.size(); ++i) {
      t.engine.UpdateEffect(effect);
      EXPECT_EQ(p->flipFrame, expected[i]) << loop << " " << i;
      EXPECT_FLOAT_EQ(p->uv[0], expected[i] == 1 ? 0.5f : 0.0f);
    }
    EXPECT_EQ((p->flags & kParticleFlipStopped) != 0, !loop);
  }
}

TEST(ParticleKindsTest, AMirroredEmitterTurnsItsSpinningBillboardsTheOtherWay) {
  for (bool mirrored : {false, true}) {
    TestParticleEngine t;
    // Kind 0x201 spins: the billboard starts at angle 1 and turns at rate 2.
    EmeRecordSpec spinner = ParticleOf(0x201, 100);
    spinner.particle.angleMin = 1.0f;
    spinner.particle.spinRate = 2.0f;
    ParticleEffect* effect = t.Start(EffectOf({GroupOf(0x100, Emitting(1, 10), spinner)}));
    if (mirrored) {
      // The effect still counts as mirrored after two calls, so a second call does not undo the
      // first.
      t.engine.MirrorEffect(effect);
      t.engine.MirrorEffect(effect);
    }
    t.engine.UpdateEffect(effect);
    const Particle* p = Emitters(effect)[1]->activeFirst;
    ASSERT_NE(p, nullptr);
    const float sign = mirrored ? -1.0f : 1.0f;
    EXPECT_FLOAT_EQ(p->spinRate, 2.0f * sign);
    // The spin advances by the rate times kDt, 1 + 2/60. Mirroring negates it along with the rate.
    EXPECT_NEAR(p->angle, sign * (1.0f + 2.0f * kDt), 1e-6f);
    EXPECT_EQ((p->flags & kParticleSpinReversed) != 0, mirrored);
  }
}

TEST(ParticleModifiersTest, EachModifierAgainstHandWorkedSteps) {
  ParticleEngine engine;
  ParticleEffect effect{};
  effect.rotation = Quat{0, 0, 0, 1};
  // For these modifiers, offset holds the direction or centre, rotation[0] the strength and
  // rotation[1] the exponent.
  auto record = [](uint16_t kind, uint32_t flags, Vec4 vector, float strength, float exponent) {
    ParticleRecord r{};
    r.kind = kind;
    r.flags = flags;
    r.offset[0] = vector.x;
    r.offset[1] = vector.y;
    r.offset[2] = vector.z;
    r.rotation[0] = strength;
    r.rotation[1] = exponent;
    return r;
  };
  auto particle = [](float x, float y, float z) {
    Particle p{};
    p.position = Vec4{x, y, z, 1};
    p.velocity = Vec4{0, 0, 0, 1};
    return p;
  };
  // Gravity of 9.8 down for one 60th of a second, from rest.
  ParticleRecord gravity = record(0x300, 0x2, {0, -1, 0, 0}, 9.8f, 0);
  Particle p = particle(0, 0, 0);
  ParticleModifiers::Accelerate(engine, &effect, &gravity, &p);
  // Constant acceleration from rest over t = 1/60 gives a position of ½·a·t² = -0.5·9.8/3600 and a
  // velocity of a·t = -9.8/60.
  EXPECT_FLOAT_EQ(p.position.y, -0.5f * 9.8f / 3600.0f);
  EXPECT_FLOAT_EQ(p.velocity.y, -9.8f / 60.0f);
  // Wind (the lag velocity) is added unless the modifier is local; the jitter always adds it.
  effect.lagVelocity = Vec4{1, 0, 0, 0};
  p = particle(0, 0, 0);
  ParticleModifiers::Accelerate(engine, &effect, &gravity, &p);
  EXPECT_FLOAT_EQ(p.position.x, kDt);
  // With a lag velocity of (1, 0, 0), the particle also moves kDt in x, and its velocity takes the
  // full 1.
  EXPECT_FLOAT_EQ(p.velocity.x, 1.0f);
  // Flags 0x3 differ from gravity's 0x2 by bit 0x1, which keeps the lag velocity out.
  ParticleRecord local = record(0x300, 0x3, {0, -1, 0, 0}, 9.8f, 0);
  p = particle(0, 0, 0);
  ParticleModifiers::Accelerate(engine, &effect, &local, &p);
  EXPECT_FLOAT_EQ(p.position.x, 0.0f);
  // With zero in the strength slot, only the lag velocity moves the jitter's particle, by kDt.
  ParticleRecord jitter = record(0x305, 0x1, {1, 1, 1, 0}, 0.0f, 0);
  p = particle(0, 0, 0);
  ParticleModifiers::Jitter(engine, &effect, &jitter, &p);
  EXPECT_FLOAT_EQ(p.position.x, kDt);
  // Reset so the lag velocity does not reach the modifiers after this.
  effect.lagVelocity = Vec4{0, 0, 0, 0};
  // Drift: 2 units a second along x.
  ParticleRecord drift = record(0x301, 0x2, {1, 0, 0, 0}, 2.0f, 0);
  p = particle(0, 0, 0);
  ParticleModifiers::Drift(engine, &effect, &drift, &p);
  EXPECT_FLOAT_EQ(p.position.x, 2.0f * kDt);
  // Drift moves the position 2/60 but leaves the velocity at 0.
  EXPECT_FLOAT_EQ(p.velocity.x, 0.0f);
  // A point force of exponent 0 pushes by s dt whatever the distance; at the centre it does not
  // divide by zero.
  ParticleRecord push = record(0x302, 0, {0, 0, 0, 0}, 3.0f, 0.0f);
  // Exponent 0 ignores distance, so particles at 0.5 and at 4 from the centre both move 3/60.
  for (float x : {0.5f, 4.0f}) {
    p = particle(x, 0, 0);
    ParticleModifiers::PointForce(engine, &effect, &push, &p);
    EXPECT_FLOAT_EQ(p.position.x, x + 3.0f * kDt);
  }
  ParticleRecord square = record(0x302, 0, {0, 0, 0, 0}, 3.0f, 2.0f);
  p = particle(0, -2, 0);
  ParticleModifiers::PointForce(engine, &effect, &square, &p);
  // Exponent 2 at distance 2 divides the push by 4, moving the particle 3/60/4 further from the
  // centre along -y.
  EXPECT_FLOAT_EQ(p.position.y, -2.0f - 3.0f * kDt / 4.0f);
  p = particle(0, 0, 0);
  ParticleModifiers::PointForce(engine, &effect, &square, &p);
  EXPECT_EQ(p.position.x, 0.0f);
  // At the centre the particle stays at x = 0, and y comes out as a number, not NaN.
  EXPECT_FALSE(std::isnan(p.position.y));
  // Acceleration away from a point.
  ParticleRecord away = record(0x304, 0, {0, 0, 0, 0}, 6.0f, 0);
  p = particle(2, 0, 0);
  ParticleModifiers::PointAccelerate(engine, &effect, &away, &p);
  // Over one step, 6 away from the point gives ½·6·(1/60)² in position and 6/60 in velocity, both
  // along +x.
  EXPECT_FLOAT_EQ(p.position.x, 2.0f + 0.5f * kDt * kDt * 6.0f);
  EXPECT_FLOAT_EQ(p.velocity.x, kDt * 6.0f);
  // A vortex about +y: nothing on its axis; beside it, a turn and a pull toward the axis.
  ParticleRecord vortex = record(0x303, 0, {0, 0, 0, 0}, 0, 0);
  vortex.rotation[0] = 0;
  // The vortex reads its axis, here (0, 1, 0), from rotation[0..2].
  vortex.rotation[1] = 1;
  vortex.rotation[2] = 0;
  p = particle(0, 3, 0);
  ParticleModifiers::Vortex(engine, &effect, &vortex, &p);
  // A particle on the axis gets no sideways velocity.
  EXPECT_FLOAT_EQ(p.velocity.x, 0.0f);
  EXPECT_FLOAT_EQ(p.velocity.z, 0.0f);
  p = particle(1, 0, 0);
  ParticleModifiers::Vortex(engine, &effect, &vortex, &p);
  EXPECT_FLOAT_EQ(p.velocity.x, -kDt);
  // At (1, 0, 0) the velocity gains -kDt in x, toward the axis, and -kDt in z, the turn.
  EXPECT_FLOAT_EQ(p.velocity.z, -kDt);
}

TEST(ParticlePlacementTest, AttachedEmittersFollowTheEffectUnlessTheirRecordSaysNot) {
  TestParticleEngine t;
  // Flag 0x4000000 keeps this emitter where it started, so moving the effect to x = 5 leaves its
  // particle at x = 0.
  EmeRecordSpec fixed = ParticleOf(0x200, 100, 0x4000000);
  EmeRecordSpec offset = ParticleOf(0x200, 100);
  offset.offset[0] = 1.0f;
  ParticleEffect* effect = t.Start(EffectOf({fixed, offset}));
  const Quat quarter{0, 0.7071068f, 0, 0.7071068f};  // a quarter turn about y
  t.engine.SetEffectRotation(effect, &quarter);
  const Vec4 at{5, 0, 0, 1};
  t.engine.SetEffectPosition(effect, &at);
  const std::vector<ParticleEmitter*> e = Emitters(effect);
  EXPECT_FLOAT_EQ(e[0]->activeFirst->position.x, 0.0f);
  // The local offset (1, 0, 0) turned a quarter about y is (0, 0, -1).
  EXPECT_NEAR(e[1]->activeFirst->position.x, 5.0f, 1e-5f);
  EXPECT_NEAR(e[1]->activeFirst->position.z, -1.0f, 1e-5f);
  // The particle also takes the effect's quarter-turn rotation.
  EXPECT_NEAR(e[1]->activeFirst->rotation.y, 0.7071068f, 1e-6f);
}

TEST(ParticlePlacementTest, TheMotionLagSpring) {
  // The fourth field, 0.4, caps the lag length in both sets. 'none' zeroes the first three fields.
  const LagParams none{0, 0, 0, 0.4f};
  const LagParams container{0.8f, 0.4f, 0.1f, 0.4f};
  const Vec4 moved{0.2f, 0, 0, 0};
  const Vec4 still{0, 0, 0, 0};
  TestParticleEngine t;
  // Without the flag nothing changes.
  ParticleEffect* plain = t.Start(EffectOf({ParticleOf(0x200, 100)}));
  // This effect lacks flag 0x1000, so the lag vector and lag velocity stay zero even when the
  // effect moves.
  t.engine.UpdateLagVector(plain, &moved, &container);
  EXPECT_EQ(plain->lagVector.w, 0.0f);
  EXPECT_EQ(plain->lagVelocity.x, 0.0f);
  // At rest it stays at rest.
  ParticleEffect* lagging = t.Start(EffectOf({ParticleOf(0x200, 100)}, 0x1000));
  t.engine.UpdateLagVector(lagging, &still, &container);
  EXPECT_EQ(lagging->lagVector.w, 0.0f);
  EXPECT_EQ(lagging->lagVelocity.x, 0.0f);
  EXPECT_EQ(lagging->lagExcess, 0.0f);
  // A tip speed of 36 a second would stretch it to 0.6: it keeps 0.4 and the excess 0.2.
  lagging->lagVelocity = Vec4{36, 0, 0, 0};
  t.engine.UpdateLagVector(lagging, &still, &none);
  EXPECT_NEAR(lagging->lagVector.x, 1.0f, 1e-6f);
  EXPECT_NEAR(lagging->lagVector.w, 0.4f, 1e-5f);
  EXPECT_NEAR(lagging->lagExcess, 0.2f, 1e-5f);
  // Moving the effect drags the tip behind it (against the movement), across the view.
  ParticleEffect* moving = t.Start(EffectOf({ParticleOf(0x200, 100)}, 0x1000));
  t.engine.UpdateLagVector(moving, &moved, &container);
  // The tip points against the +x movement, so x is negative, and its length stays within the 0.4
  // cap.
  EXPECT_LT(moving->lagVector.x, 0.0f);
  EXPECT_GT(moving->lagVector.w, 0.0f);
  EXPECT_LE(moving->lagVector.w, 0.4f);
  EXPECT_NEAR(moving->lagVector.z, 0.0f, 1e-6f);
}

TEST(ParticlePlacementTest, TheDrawReferenceKeepsItsScaleForPointsBehindTheCamera) {
  ParticleEngine engine;
  const Vec4 ahead{0, 0, 2, 0.75f};
  // A point ahead of the camera sets 0.5 in scale slot 0 and copies its w of 0.75 into slot 3.
  engine.SetDrawReference(&ahead, 1);
  EXPECT_FLOAT_EQ(engine.projectionScale[0], 0.5f);
  EXPECT_FLOAT_EQ(engine.projectionScale[3], 0.75f);
  const Vec4 behind{0, 0, -1, 0.25f};
  // A point with negative z leaves both slots unchanged, while the flag is still 1.
  engine.SetDrawReference(&behind, 1);
  EXPECT_FLOAT_EQ(engine.projectionScale[0], 0.5f);
  EXPECT_FLOAT_EQ(engine.projectionScale[3], 0.75f);
  EXPECT_EQ(engine.drawReferenceFlag, 1);
}
