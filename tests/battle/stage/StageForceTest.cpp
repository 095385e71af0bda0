// Force fields: values at points worked out by hand for every shape and falloff, fades,
// fluctuation drawn once a frame from the force's own generator, lifetimes and the pool's free
// stack, evaluations from several threads at once, and the Force library from a set-up script.
#include <gtest/gtest.h>

#include <string>
#include <cstring>
#include <thread>
#include <vector>

#include "battle/BattleSystem.h"
#include "battle/stage/StageForce.h"
#include "battle/stage/StageForcePool.h"
#include "battle/stage/StageManager.h"
#include "tests/battle/stage/ScriptStageFixture.h"
#include "tests/script/ScriptTestSupport.h"
#include "battle/stage/StageObject.h"
#include "battle/stage/StageObjectManager.h"
#include "tools/datagen/EmbWriter.h"
#include "tools/datagen/StageContent.h"

namespace {

// Compares x, y and z within 1e-5 but requires w to be exactly zero, so every force checked must
// come back as a direction rather than a point; what labels each failure.
void ExpectVec(const Vec4& v, float x, float y, float z, const char* what) {
  EXPECT_NEAR(v.x, x, 1e-5f) << what;
  EXPECT_NEAR(v.y, y, 1e-5f) << what;
  EXPECT_NEAR(v.z, z, 1e-5f) << what;
  EXPECT_EQ(v.w, 0.0f) << what;
}

// Starts from the defaults Reset gives and zeroes the fluctuation, so Strength() is the plain
// magnitude with no random term. Every other field keeps its Reset value, such as the position,
// direction, group mask and magnitude.
StageForce Steady(int32_t type) {
  StageForce f;
  f.Reset();
  f.type = type;
  f.fluctuation = 0;
  return f;
}

TEST(StageForceValues, ShapesAndFalloffsAtPoints) {
  struct Case {
    const char* what;
    int32_t type;
    int32_t attenuation;
    float a, b, c;       // attenuation values
    Vec4 direction;
    float magnitude;
    Vec4 point;
    float x, y, z;       // expected force
  };
  const Vec4 up{0, 1, 0, 0};
  // Worked rows: with linear falloff from 1 to 3, a point at distance 2 gets (3-2)/(3-1) = 0.5
  // along the unit vector from the force's position. Quadratic at the same spot gives 1 - 0.5^2 =
  // 0.75, and magnitude 4 turns that into 3. With clq values (0,2,1) at (3,0,4), d = 5 gives
  // 1/(0*25 + 2*5 + 1) = 1/11 along (0.6,0,0.8). Spherical rows point radially, away from the up
  // direction they are given.
  const Case cases[] = {
      {"directional, anywhere", kForceDirectional, kForceAttnNone, 0, 0, 1, {1, 0, 0, 0}, 2, {40, -7, 3, 1}, 2, 0, 0},
      {"directional ignores falloff", kForceDirectional, kForceAttnLinear, 1, 3, 1, {1, 0, 0, 0}, 2, {9, 0, 0, 1}, 2, 0, 0},
      {"unknown type acts as directional", 7, kForceAttnNone, 0, 0, 1, {0, 0, 1, 0}, 3, {1, 1, 1, 1}, 0, 0, 3},
      {"spherical linear inside start", kForceSpherical, kForceAttnLinear, 1, 3, 1, up, 1, {0.5f, 0, 0, 1}, 1, 0, 0},
      {"spherical linear halfway", kForceSpherical, kForceAttnLinear, 1, 3, 1, up, 1, {0, 2, 0, 1}, 0, 0.5f, 0},
      {"spherical linear at end", kForceSpherical, kForceAttnLinear, 1, 3, 1, up, 1, {0, 0, 3, 1}, 0, 0, 0},
      {"spherical linear beyond", kForceSpherical, kForceAttnLinear, 1, 3, 1, up, 1, {0, 0, -4, 1}, 0, 0, 0},
      {"spherical quadratic halfway", kForceSpherical, kForceAttnQuadratic, 1, 3, 1, up, 1, {2, 0, 0, 1}, 0.75f, 0, 0},
      {"spherical quadratic magnitude 4", kForceSpherical, kForceAttnQuadratic, 1, 3, 1, up, 4, {0, -2, 0, 1}, 0, -3, 0},
      {"spherical clq 1/(d^2+1)", kForceSpherical, kForceAttnClq, 1, 0, 1, up, 1, {0, -2, 0, 1}, 0, -0.2f, 0},
      {"spherical clq linear term", kForceSpherical, kForceAttnClq, 0, 2, 1, up, 1, {3, 0, 4, 1}, 0.6f / 11, 0, 0.8f / 11},
      {"spherical start equals end", kForceSpherical, kForceAttnLinear, 2, 2, 1, up, 1, {1, 0, 0, 1}, 1, 0, 0},
      {"cone on its axis", kForceCone, kForceAttnNone, 0, 0, 1, up, 1, {0, 2, 0, 1}, 0, 1, 0},
      {"cone just off its axis", kForceCone, kForceAttnNone, 0, 0, 1, up, 1, {0.1f, 2, 0, 1}, 0, 0, 0},
      {"cone behind", kForceCone, kForceAttnNone, 0, 0, 1, up, 1, {0, -2, 0, 1}, 0, 0, 0},
      {"vortex pushes away from its axis", kForceVortex, kForceAttnLinear, 1, 3, 1, up, 1, {2, 5, 0, 1}, 0.5f, 0, 0},
      {"vortex on the other side", kForceVortex, kForceAttnNone, 0, 0, 1, up, 2, {0, -9, -1, 1}, 0, 0, -2},
  };
  // Each row starts from a fresh Steady force, so no setting from one row carries into the next.
  for (const Case& c : cases) {
    StageForce f = Steady(c.type);
    f.attenuation = c.attenuation;
    f.attenuationValues[0] = c.a;
    f.attenuationValues[1] = c.b;
    f.attenuationValues[2] = c.c;
    f.direction = c.direction;
    f.magnitude = c.magnitude;
    // The chara group is in the default mask, so only the shape and falloff decide these values.
    ExpectVec(f.Evaluate(kForceGroupChara, c.point), c.x, c.y, c.z, c.what);
  }
}

TEST(StageForceValues, SwirlAddsTheTangentialTerm) {
  // Spherical at the origin, axis up, point on +x: u = (1,0,0), axis x u = (0,0,-1).
  StageForce sphere = Steady(kForceSpherical);
  sphere.flags = kForceSwirl;
  sphere.swirl = 2;
  // With strength 1 and no falloff, the radial (1,0,0) plus 2 times the tangent (0,0,-1) gives
  // (1,0,-2).
  ExpectVec(sphere.Evaluate(1, Vec4{1, 0, 0, 1}), 1, 0, -2, "spherical swirl");
  // Vortex around the up axis: c = up x (2,5,0) = (0,0,-2), so the tangent is (0,0,-1); linear
  // falloff 1..3 halves both terms at distance 2.
  StageForce vortex = Steady(kForceVortex);
  vortex.flags = kForceSwirl;
  vortex.swirl = 1;
  vortex.attenuation = kForceAttnLinear;
  vortex.attenuationValues[0] = 1;
  vortex.attenuationValues[1] = 3;
  ExpectVec(vortex.Evaluate(1, Vec4{2, 5, 0, 1}), 0.5f, 0, -0.5f, "vortex swirl");
  // Without the flag the swirl weight changes nothing.
  vortex.flags = 0;
  ExpectVec(vortex.Evaluate(1, Vec4{2, 5, 0, 1}), 0.5f, 0, 0, "swirl weight without flag");
}

TEST(StageForceValues, GroupsAndReleaseSilenceAForce) {
  StageForce f = Steady(kForceDirectional);
  f.groupMask = kForceGroupVfx | kForceGroupStage;
  // The force's mask and the asked group must share at least one bit. Chara shares none here,
  // while Vfx yields the default upward direction at strength 1.
  ExpectVec(f.Evaluate(kForceGroupChara, Vec4{0, 0, 0, 1}), 0, 0, 0, "other group");
  ExpectVec(f.Evaluate(kForceGroupVfx, Vec4{0, 0, 0, 1}), 0, 1, 0, "shared group");
  f.groupMask = 0;
  // An empty mask shares no bit even with an all-ones group.
  ExpectVec(f.Evaluate(0xFFFFFFFFu, Vec4{0, 0, 0, 1}), 0, 0, 0, "no group");
  f.groupMask = 0xFFFFFFFFu;
  // The released flag silences the force even though the mask now matches every group.
  f.flags |= kForceReleased;
  ExpectVec(f.Evaluate(kForceGroupChara, Vec4{0, 0, 0, 1}), 0, 0, 0, "released");
}

TEST(StageForceStrength, FadesInAndOut) {
  StageForce in = Steady(kForceDirectional);
  in.flags = kForceFadeIn;
  in.fadeTime = 10;
  // Fading in from age 0, the strength is age/fadeTime times the magnitude. It is 0 at first, 5/10
  // after five unit steps, and held at 1 once the age passes fadeTime.
  EXPECT_EQ(in.Strength(), 0.0f);
  for (int i = 0; i < 5; ++i) in.Update(1.0f);
  EXPECT_FLOAT_EQ(in.Strength(), 0.5f);
  for (int i = 0; i < 10; ++i) in.Update(1.0f);
  EXPECT_FLOAT_EQ(in.Strength(), 1.0f);

  StageForce out = Steady(kForceDirectional);
  out.flags = kForceFadeOut;
  out.lifetime = 60;
  out.fadeTime = 10;
  out.magnitude = 4;
  out.age = 49;
  // Fading out over the last fadeTime of a lifetime of 60 starts at age 50. At 49 the full 4
  // applies; at 55 it is (60-55)/10 * 4 = 2.
  EXPECT_FLOAT_EQ(out.Strength(), 4.0f);
  out.age = 55;
  EXPECT_FLOAT_EQ(out.Strength(), 2.0f);
  out.lifetime = -1;  // an unlimited force never fades out
  EXPECT_FLOAT_EQ(out.Strength(), 4.0f);
}

TEST(StageForceStrength, FluctuationIsDrawnOncePerFrameFromTheForcesOwnGenerator) {
  // Seeds whose next draw is r = 0.75 (sin = -1), 0.25 (sin = +1, no change) and r = 7/12
  // (sin = -0.5): magnitude 2, fluctuation 0.5 gives 3, 2 and 2.5.
  const struct {
    uint32_t seed;
    float strength;
  } cases[] = {{0xe5d60fe5u, 3.0f}, {0x65d60fe5u, 2.0f}, {0xa6113de5u, 2.5f}};
  for (const auto& c : cases) {
    StageForce f = Steady(kForceDirectional);
    f.magnitude = 2;
    f.fluctuation = 0.5f;
    // The fluctuation value is drawn only in Update, so before any frame the strength is just the
    // magnitude.
    EXPECT_FLOAT_EQ(f.Strength(), 2.0f) << "no draw before the first frame";
    f.random.SetSeed(c.seed);
    f.Update(1.0f);
    EXPECT_NEAR(f.Strength(), c.strength, 1e-5f) << std::hex << c.seed;
    // Evaluations read the frame's value: the generator does not move.
    const uint32_t state = f.random.GetSeed();
    ExpectVec(f.Evaluate(1, Vec4{0, 0, 0, 1}), 0, f.Strength(), 0, "evaluation");
    // A second point far from the first reads the same drawn value, because a directional force
    // has no falloff.
    EXPECT_NEAR(f.Evaluate(1, Vec4{5, 5, 5, 1}).y, c.strength, 1e-5f);
    EXPECT_EQ(f.random.GetSeed(), state);
  }
}

TEST(StageForceStrength, RandomDirectionDrawsThreeNumbersAFrame) {
  StageForce f = Steady(kForceDirectional);
  f.flags = kForceRandomDirection;
  f.random.SetSeed(0xe5d60fe5u);  // first draw 0.75
  Random mirror(0xe5d60fe5u);
  // The mirror replays the draws Update should make: x, y and z in that order, each centred by
  // subtracting 0.5 before normalising.
  const float r1 = mirror.NextFloat(), r2 = mirror.NextFloat(), r3 = mirror.NextFloat();
  f.Update(1.0f);
  Vec4 expected;
  Vec4Normalize(expected, Vec4{r1 - 0.5f, r2 - 0.5f, r3 - 0.5f, 0});
  ExpectVec(f.direction, expected.x, expected.y, expected.z, "random direction");
  EXPECT_NEAR(Vec3Length(f.direction), 1.0f, 1e-6f);
  // Equal generator states show that exactly three numbers were drawn. None was drawn for
  // fluctuation, because Steady set it to zero.
  EXPECT_EQ(f.random.GetSeed(), mirror.GetSeed());
}

TEST(StageForcePoolTest, LifetimeAgesByTheStepAndReleasesAfterwards) {
  StageForcePool pool;
  StageForce* f = pool.Create();
  ASSERT_NE(f, nullptr);
  f->lifetime = 2;
  pool.UpdateWithStep(1.0f);  // age 1
  pool.UpdateWithStep(1.0f);  // age 2
  // The age is compared with the lifetime before the step is added. Traced: 0→1, 1→2, then 2 is
  // not above 2 so the age becomes 3, and the fourth update finds 3 > 2 and releases.
  pool.UpdateWithStep(1.0f);  // 2 is not beyond 2: age 3
  EXPECT_EQ(pool.GetUsedCount(), 1);
  EXPECT_FLOAT_EQ(f->age, 3.0f);
  pool.UpdateWithStep(1.0f);
  EXPECT_EQ(pool.GetUsedCount(), 0);
  // Releasing unlinks the record, so the walk from First() finds nothing.
  EXPECT_EQ(pool.First(), nullptr);
  // A frozen battle still ages a force by the smallest step.
  StageForce* g = pool.Create();
  pool.UpdateWithStep(0.0f);
  // A zero step still adds kForceEpsilon, so a force with a lifetime keeps ageing while the battle
  // is frozen.
  EXPECT_EQ(g->age, kForceEpsilon);
}

TEST(StageForcePoolTest, ThirtyTwoForcesThenNothingAndReleasedOnesComeBack) {
  StageForcePool pool;
  StageForce* made[StageForcePool::kCapacity];
  for (auto& f : made) {
    f = pool.Create();
    ASSERT_NE(f, nullptr);
    f->fluctuation = 0;
    // The default direction is up; pointing each force along x lets the sum be read as a count of
    // contributing forces.
    f->direction = Vec4{1, 0, 0, 0};
  }
  // kCapacity is 32, and a 33rd Create returns null rather than evicting a record.
  EXPECT_EQ(pool.Create(), nullptr);
  Vec4 sum;
  pool.ComputeForce(kForceGroupVfx, Vec4{0, 0, 0, 1}, &sum);
  ExpectVec(sum, 32, 0, 0, "all 32");
  // The released flag takes effect in ComputeForce at once, but the record stays counted and
  // linked until the next UpdateWithStep.
  made[5]->flags |= kForceReleased;
  pool.ComputeForce(kForceGroupVfx, Vec4{0, 0, 0, 1}, &sum);
  ExpectVec(sum, 31, 0, 0, "released is ignored at once");
  EXPECT_EQ(pool.GetUsedCount(), 32);
  EXPECT_EQ(pool.FromHandle(made[5]), made[5]) << "still in the list until the update";
  pool.UpdateWithStep(1.0f);
  EXPECT_EQ(pool.GetUsedCount(), 31);
  EXPECT_EQ(pool.FromHandle(made[5]), nullptr);
  StageForce* again = pool.Create();
  // The freed record is handed out by the next Create and reset, so its direction is back to the
  // default up.
  EXPECT_EQ(again, made[5]);
  EXPECT_EQ(again->direction.y, 1.0f) << "defaults again";
  // FromHandle accepts only the exact address of a linked record. A pointer four bytes into a
  // record, or null, gives null.
  EXPECT_EQ(pool.FromHandle(reinterpret_cast<const char*>(made[3]) + 4), nullptr);
  EXPECT_EQ(pool.FromHandle(nullptr), nullptr);
  // The list keeps creation order with the reused record last.
  int32_t n = 0;
  const StageForce* last = nullptr;
  // The walk follows next from First(), counting each record and keeping the one last seen.
  for (const StageForce* f = pool.First(); f != nullptr; f = f->next, ++n) last = f;
  EXPECT_EQ(n, 32);
  EXPECT_EQ(last, again);
}

TEST(StageForcePoolTest, SeedingGivesTheSameFluctuationsEveryRun) {
  auto run = [](uint32_t seed) {
    StageForcePool pool;
    // The default direction is up, so each frame's sum is read from v.y.
    for (int i = 0; i < 3; ++i) pool.Create()->fluctuation = 0.8f;
    // Seed must come after the forces exist, since it seeds the generators of the records already
    // in the pool.
    pool.Seed(seed);
    float trace = 0;
    for (int frame = 0; frame < 50; ++frame) {
      pool.UpdateWithStep(1.0f);
      Vec4 v;
      pool.ComputeForce(1, Vec4{0, 0, 0, 1}, &v);
      // Scaling by 1.5 before adding weights each frame differently, so any change in a single
      // frame's draw changes the final number.
      trace = trace * 1.5f + v.y;
    }
    return trace;
  };
  EXPECT_EQ(run(1234), run(1234));
  EXPECT_NE(run(1234), run(1235));
}

TEST(StageForcePoolTest, EvaluationsFromThreadsAtOnceAgreeWithOneThread) {
  StageForcePool pool;
  for (int i = 0; i < 8; ++i) {
    StageForce* f = pool.Create();
    f->type = i % 4;
    f->fluctuation = 0.5f;
    // Force 3 also draws a random direction during the update, so the per-frame state covers
    // direction as well as fluctuation.
    f->flags = kForceSwirl | (i == 3 ? kForceRandomDirection : 0);
    f->swirl = 0.3f;
    f->position = Vec4{static_cast<float>(i), 0, 1, 1};
  }
  pool.Seed(99);
  // One update draws each force's frame values. After it, ComputeForce only reads them, which is
  // what lets the sweeps run at once.
  pool.UpdateWithStep(1.0f);
  auto sweep = [&pool](float* out) {
    float sum = 0;
    for (int k = 0; k < 2000; ++k) {
      Vec4 v;
      pool.ComputeForce(kForceGroupChara, Vec4{k * 0.01f, 1, -k * 0.02f, 1}, &v);
      sum += v.x + v.y + v.z;
    }
    *out = sum;
  };
  float alone = 0;
  sweep(&alone);
  float a = 0, b = 0, c = 0;
  // Two worker threads and the main thread sweep the same points concurrently. Exact float
  // equality with the single-threaded sum shows that no evaluation moves shared state.
  std::thread t1(sweep, &a), t2(sweep, &b);
  sweep(&c);
  t1.join();
  t2.join();
  EXPECT_EQ(a, alone);
  EXPECT_EQ(b, alone);
  EXPECT_EQ(c, alone);
}

class ForceLibraryTest : public stagetest::ScriptStageTest {
 protected:
  // Wraps the setup script in a stage pack and loads it through the fixture.
  void Load(const std::string& setup) { ScriptStageTest::Load(stagetest::Pack(setup)); }
  // Walks next from the pool's first record n times, giving null once the list runs out.
  StageForce* Nth(int32_t n) {
    StageForce* f = stage_.GetForces()->First();
    for (int32_t i = 0; i < n && f != nullptr; ++i) f = f->next;
    return f;
  }
};

TEST_F(ForceLibraryTest, ScriptsShapeTheirForces) {
  Load(
      "local a = Force.Create()\n"
      "Force.SetType(a, 'spherical')\n"
      "Force.SetMagnitude(a, 2.5)\n"
      "Force.SetFluctuation(a, 0)\n"
      "Force.SetGroup(a, 'vfx', 'STAGE', 'WIND', 3)\n"
      "Force.SetAttn(a, 'quadratic', 1, 3)\n"
      "Force.SetDirection(a, 0, 0, 2)\n"
      "Force.SetPosition(a, 1, 2, 3)\n"
      "local b = Force.Create()\n"
      "Force.SetType(b, 3)\n"
      "Force.SetAttn(b, 'CLQ', 0, 0, 1)\n"
      "Force.SetGroup(b)\n"
      "Force.SetDirection(b, 0, 0, 0)\n"
      "local c = Force.Create()\n"
      "Force.SetType(c, 'CONE')\n"
      "Force.SetAttn(c, 3, 2, 0.5, 0.25)\n"
      "local d = Force.Create()\n"
      "Force.SetType(d, '2')\n"
      "Force.SetAttn(d, 'LINEAR', 4, 8)\n"
      "Force.SetAttn(d, 'NONE', 9, 9, 9)\n"
      "local e = Force.Create()\n"
      "Force.SetType(e, 9)\n"
      "Force.SetAttn(e, 'sideways', 5, 6)\n"
      "Force.Release(e)\n"
      "Force.SetMagnitude(nil, 5)\n"
      "Force.SetMagnitude(12, 5)\n");
  // A failed load would leave no forces, so the error text is shown before anything else is
  // checked.
  ASSERT_EQ(stage_.IsReady(), 1) << stage_.GetLoadError();
  StageForce* a = Nth(0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->type, kForceSpherical);
  EXPECT_EQ(a->magnitude, 2.5f);
  EXPECT_EQ(a->fluctuation, 0.0f);
  // Group names are matched regardless of case, since both 'vfx' and 'STAGE' were given in
  // different cases.
  EXPECT_EQ(a->groupMask, 0x6u);
  EXPECT_EQ(a->attenuation, kForceAttnQuadratic);
  EXPECT_EQ(a->attenuationValues[0], 1.0f);
  EXPECT_EQ(a->attenuationValues[1], 3.0f);
  ExpectVec(a->direction, 0, 0, 1, "normalised");
  EXPECT_EQ(a->position.x, 1.0f);
  EXPECT_EQ(a->position.z, 3.0f);
  EXPECT_EQ(a->position.w, 1.0f);
  StageForce* b = Nth(1);
  EXPECT_EQ(b->type, kForceVortex);
  EXPECT_EQ(b->attenuation, kForceAttnClq);
  // The script passes constant, linear and quadratic in that order, and they land in reverse in
  // attenuationValues, as c shows with 2, 0.5 and 0.25.
  EXPECT_EQ(b->attenuationValues[2], 1.0f);  // constant 0 becomes 1
  EXPECT_EQ(b->attenuationValues[1], 0.0f);
  EXPECT_EQ(b->attenuationValues[0], 1.0f);
  EXPECT_EQ(b->groupMask, 0u);
  ExpectVec(b->direction, 0, 0, 0, "zero stays zero");
  StageForce* c = Nth(2);
  EXPECT_EQ(c->type, kForceDirectional) << "types 2 and 3 have no names";
  EXPECT_EQ(c->attenuationValues[2], 2.0f);
  EXPECT_EQ(c->attenuationValues[1], 0.5f);
  EXPECT_EQ(c->attenuationValues[0], 0.25f);
  StageForce* d = Nth(3);
  // The string '2' is read as a number, while the name 'CONE' was not recognised and left c
  // directional.
  EXPECT_EQ(d->type, kForceCone);
  EXPECT_EQ(d->attenuation, kForceAttnNone);
  EXPECT_EQ(d->attenuationValues[0], 4.0f) << "NONE keeps the values";
  EXPECT_EQ(d->attenuationValues[1], 8.0f);
  StageForce* e = Nth(4);
  EXPECT_EQ(e->type, kForceDirectional);
  EXPECT_EQ(e->attenuation, kForceAttnNone);
  EXPECT_TRUE(e->IsReleased());
  // Magnitude 1 and fluctuation 0.1 are the defaults a fresh Create gives. The bad handles nil and
  // 12 in the last two setter calls neither changed e nor stopped the load.
  EXPECT_EQ(e->magnitude, 1.0f);
  EXPECT_EQ(e->fluctuation, 0.1f);
  // The sum at a point from the stage, by group: a's quadratic falloff at distance 2, c upward
  // (default groups, no frame drawn yet), d a cone off its axis, e released.
  Vec4 at{1, 2, 5, 1}, v;
  stage_.ComputeForce(&at, &v, kForceGroupStage);
  // a sits at (1,2,3), 2 away from the point along +z, so quadratic 1..3 gives 2.5 * 0.75 in z. c
  // adds its default upward 1 at magnitude 1, b has an empty mask, d misses its cone and e is
  // released.
  ExpectVec(v, 0, 1, 2.5f * 0.75f, "stage group");
  stage_.ComputeForce(&at, &v, kForceGroupChara);
  // a's groups leave out chara, so only c's upward 1 remains.
  ExpectVec(v, 0, 1, 0, "chara group");
  stage_.RunPoolJob();
  // Running the pool job performs the update that unlinks the released e, leaving four records.
  EXPECT_EQ(stage_.GetForces()->GetUsedCount(), 4);
}

TEST_F(ForceLibraryTest, AFullPoolAnswersWithAHandleThatHoldsNothing) {
  Load(
      "local made = {}\n"
      "for i = 1, 32 do made[i] = Force.Create() end\n"
      "local extra = Force.Create()\n"
      "assert(extra ~= nil)\n"
      "assert(type(extra) == 'userdata')\n"
      "Force.SetMagnitude(extra, 9)\n"
      "Force.Release(extra)\n"
      "Force.SetMagnitude(made[32], 7)\n");
  ASSERT_EQ(stage_.IsReady(), 1) << stage_.GetLoadError();
  EXPECT_EQ(stage_.GetForces()->GetUsedCount(), 32);
  EXPECT_EQ(Nth(31)->magnitude, 7.0f);
  // Each other record keeps its default magnitude of 1, which shows the setter on the extra handle
  // reached no record.
  for (int32_t i = 0; i < 31; ++i) EXPECT_EQ(Nth(i)->magnitude, 1.0f);
  EXPECT_EQ(stage_.CreateForce(), nullptr);
  // A release from C++ is carried out by the next pool job; releasing null changes nothing.
  stage_.ReleaseForce(Nth(0));
  stage_.ReleaseForce(nullptr);
  stage_.RunPoolJob();
  EXPECT_EQ(stage_.GetForces()->GetUsedCount(), 31);
}

TEST(StageForceStage, WithoutAPoolTheStageAnswersZero) {
  StageManager stage;
  Vec4 p{1, 1, 1, 1}, out{9, 9, 9, 9};
  stage.ComputeForce(&p, &out, 0xFFFFFFFFu);
  // The output is overwritten with zeros rather than left at its 9s when the stage has no pool.
  ExpectVec(out, 0, 0, 0, "no pool");
  EXPECT_EQ(stage.CreateForce(), nullptr);
  stage.ReleaseForce(nullptr);
}

}  // namespace

namespace {

TEST_F(ForceLibraryTest, TheSampleWindLiftsTheFlags) {
  pack_ = datagen::BuildStagePack(1);
  StageFiles files;
  files.Clear();
  files.pack = pack_.data();
  files.packSize = static_cast<int32_t>(pack_.size());
  stage_.LoadFiles(files, 1);
  ASSERT_EQ(stage_.IsReady(), 1) << stage_.GetLoadError();
  // The wind, the breeze, and the gust only the court's leaves feel.
  ASSERT_EQ(stage_.GetForces()->GetUsedCount(), 3);
  // Forces are linked in creation order, so the pack's third force is the gust.
  EXPECT_EQ(Nth(2)->groupMask, kForceGroupVfx);
  StageForce* wind = Nth(0);
  StageForce* breeze = Nth(1);
  EXPECT_EQ(wind->groupMask, kForceGroupStage);
  EXPECT_EQ(breeze->groupMask, kForceGroupChara | kForceGroupVfx);
  EXPECT_GT(wind->direction.x, 0.8f);
  stage_.Start(nullptr);
  // The wind blows toward +x: over 600 frames the cloth's tip leans that way on average.
  StageObject* flag = stage_.GetObjects()->FindByName("flag1");
  ASSERT_NE(flag, nullptr);
  float lean = 0;
  for (int i = 0; i < 600; ++i) {
    stage_.Update();
    const StageSwingBone& bone = flag->GetSwingBones()[0];
    // Squared angles are summed so swings to either side add up rather than cancel.
    lean += bone.angleX * bone.angleX + bone.angleZ * bone.angleZ;
  }
  EXPECT_GT(lean / 600, 0.05f * 0.05f) << "the flag swings well beyond its noise";
  Vec4 at{0, 1, 0, 1}, v;
  stage_.ComputeForce(&at, &v, kForceGroupChara);
  // The breeze along its direction, 0.6 up to 0.6 x (1 + 0.5) with this frame's fluctuation.
  const float strength = v.x / breeze->direction.x;
  EXPECT_GE(strength, 0.6f - 1e-5f);
  EXPECT_LE(strength, 0.9f + 1e-5f);
}

}  // namespace

namespace {

// Everything the wind moves, folded into one number: the flags' swing angles and velocities, the
// forces' values at a few points for every group, and the objects' motion frames.
uint64_t StageStateHash(StageManager& stage) {
  // FNV-1a over the raw bit patterns of the floats, so two states match only when every mixed
  // value is bit-for-bit equal.
  uint64_t hash = 1469598103934665603ull;
  auto mix = [&hash](float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    hash = (hash ^ bits) * 1099511628211ull;
  };
  for (const char* name : {"flag1", "flag2", "fan1", "fan3"}) {
    StageObject* o = stage.GetObjects()->FindByName(name);
    // A name the pack lacks is skipped, so the hash covers only the objects that exist.
    if (o == nullptr) continue;
    mix(o->GetMotionFrame());
    for (int32_t i = 0; i < o->GetSwingBoneCount(); ++i) {
      const StageSwingBone& b = o->GetSwingBones()[i];
      mix(b.angleX);
      mix(b.angleZ);
      mix(b.velocity.x);
      mix(b.velocity.z);
    }
  }
  for (uint32_t group : {kForceGroupChara, kForceGroupVfx, kForceGroupStage}) {
    Vec4 p{-7, 3, 9, 1}, v;
    // Each group is sampled at the same fixed point, and only x and z are mixed.
    stage.ComputeForce(&p, &v, group);
    mix(v.x);
    mix(v.z);
  }
  return hash;
}

TEST_F(ForceLibraryTest, TheWindyStageRunsTheSameWithJobsOnTheWorkers) {
  // The object jobs (flags swinging in the wind) run on the workers beside the main thread;
  // the forces' fluctuations come from their own generators. Two runs from the same battle seed
  // end in the same state, and a different seed ends elsewhere.
  auto run = [this](uint32_t seed) {
    // The battle seed is set before the load, so anything the load or start draws from the battle
    // generator begins from the same state in every run.
    BattleSystem::Instance().GetRandom()->SetSeed(seed);
    pack_ = datagen::BuildStagePack(1);
    StageFiles files;
    files.Clear();
    files.pack = pack_.data();
    files.packSize = static_cast<int32_t>(pack_.size());
    stage_.LoadFiles(files, 1);
    EXPECT_EQ(stage_.IsReady(), 1) << stage_.GetLoadError();
    stage_.Start(nullptr);
    std::vector<uint64_t> trace;
    for (int frame = 0; frame < 240; ++frame) {
      stage_.Update();
      // A hash every 40 frames gives six samples, so a divergence is caught even if the states
      // later drift back together.
      if (frame % 40 == 39) trace.push_back(StageStateHash(stage_));
    }
    // Unloading between runs makes each run load the pack afresh instead of continuing the last
    // one's state.
    stage_.Unload();
    return trace;
  };
  const std::vector<uint64_t> first = run(2024);
  EXPECT_EQ(run(2024), first);
  // A second repeat makes a match that depended on lucky worker scheduling less likely to pass
  // unnoticed.
  EXPECT_EQ(run(2024), first);
  EXPECT_NE(run(2025), first);
}

}  // namespace
