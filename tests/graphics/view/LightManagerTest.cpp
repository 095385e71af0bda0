/*
 * Tests the light pool, the weighting of single lights, and the selection that fills the four
 * light slots of a shader parameter block. LightManager hands out records from a fixed pool of
 * kLightCapacity. Taken records are linked into a list in allocation order, and freed ones go onto
 * a stack. SelectLights weighs each light against a bounding sphere given as centre xyz and radius
 * w. It keeps up to four lights, primaries first, and writes their directions and colours into the
 * block. MergeLights blends the stage-group lights into slot 0. Light motions set fields of a
 * LightSource through ApplyLightChannels or ApplyLightMotion.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/render/CommandDecoder.h"
#include "graphics/render/CommandListFixture.h"
#include "graphics/render/GlobalShaderParams.h"
#include "graphics/view/LightManager.h"
#include "graphics/model/Motion.h"
#include "graphics/model/MotionChannels.h"
#include "graphics/render/Renderer.h"
#include "tests/graphics/view/ViewTestSupport.h"
#include "tools/datagen/EmaWriter.h"

using testing::ElementsAre;

namespace {

// A white directional light: its weight is its intensity times the luminance of white (1).
LightSource* AddDirectional(LightManager& lights, float weight, uint32_t flags = 0) {
  // AllocLight does not reset reused records, so each field the tests depend on is set here.
  LightSource* light = lights.AllocLight();
  light->color0 = Vec4{1, 1, 1, weight};
  light->attenuationMode = flags;
  return light;
}

// In the attenuation modes used here, c1 and c2 are where the fall-off starts and ends.
LightSource* AddPoint(LightManager& lights, const Vec4& position, uint32_t mode, float start,
                      float end) {
  LightSource* light = lights.AllocLight();
  light->type = kLightPoint;
  light->position = position;
  light->attenuationMode = mode;
  light->c1 = start;
  light->c2 = end;
  return light;
}

// The chosen lights by their intensities, which order them as their weights do.
std::vector<float> ChosenWeights(const LightManager& lights) {
  std::vector<float> weights;
  for (uint32_t i = 0; i < lights.ChosenCount(); ++i) weights.push_back(lights.Chosen(i)->color0.w);
  return weights;
}

// A sphere of radius 0 at the origin, for the weight tests where distance does not matter.
const Vec4 kOrigin{0, 0, 0, 0};

}  // namespace

// A new record points straight down and belongs to every group, and the pool refuses a request
// once all 32 records are taken.
TEST(LightManager, PoolOfThirtyTwo) {
  LightManager lights;
  LightSource* taken[kLightCapacity];
  for (uint32_t i = 0; i < kLightCapacity; ++i) {
    taken[i] = lights.AllocLight();
    ASSERT_NE(taken[i], nullptr);
    ExpectVec(taken[i]->direction, 0, -1, 0, 0);
    EXPECT_EQ(taken[i]->groupMask, 0xFFFFFFFFu);
  }
  EXPECT_EQ(lights.AllocLight(), nullptr);
  EXPECT_EQ(lights.TakenCount(), kLightCapacity);
  EXPECT_EQ(lights.First(), taken[0]);
  EXPECT_EQ(lights.Last(), taken[kLightCapacity - 1]);

  // A freed record is handed back as it was left, and it goes to the tail of the active list as
  // the newest allocation.
  taken[5]->c0 = 42.0f;
  lights.FreeLight(taken[5]);
  LightSource* again = lights.AllocLight();
  EXPECT_EQ(again, taken[5]);
  EXPECT_EQ(again->c0, 42.0f);  // not reset: the caller sets what it relies on
  EXPECT_EQ(lights.Last(), again);
}

// Freeing unlinks the record from the doubly linked active list, fixes the head and tail, and
// clears the freed record's links.
TEST(LightManager, ActiveListKeepsAllocationOrderThroughFrees) {
  LightManager lights;
  LightSource* a = lights.AllocLight();
  LightSource* b = lights.AllocLight();
  LightSource* c = lights.AllocLight();
  lights.FreeLight(b);  // middle
  EXPECT_EQ(a->next, c);
  EXPECT_EQ(c->previous, a);
  EXPECT_EQ(b->previous, nullptr);
  EXPECT_EQ(b->next, nullptr);
  lights.FreeLight(a);  // head
  EXPECT_EQ(lights.First(), c);
  EXPECT_EQ(c->previous, nullptr);
  lights.FreeLight(c);  // head and tail
  EXPECT_EQ(lights.First(), nullptr);
  EXPECT_EQ(lights.Last(), nullptr);
  EXPECT_EQ(lights.TakenCount(), 0u);
  // The free stack hands back the last freed record first.
  EXPECT_EQ(lights.AllocLight(), c);
  EXPECT_EQ(lights.AllocLight(), a);
  EXPECT_EQ(lights.AllocLight(), b);
}

// FreeLight ignores null, a record from another manager's pool, and a record already freed.
// Otherwise a second free would push b twice and the pool would hand it out twice.
TEST(LightManager, FreeIgnoresNullForeignAndFreedRecords) {
  LightManager lights;
  LightManager other;
  LightSource* a = lights.AllocLight();
  LightSource* b = lights.AllocLight();
  LightSource* foreign = other.AllocLight();
  lights.FreeLight(nullptr);
  lights.FreeLight(foreign);
  lights.FreeLight(b);
  lights.FreeLight(b);  // twice: the free stack must not take it again
  EXPECT_EQ(lights.TakenCount(), 1u);
  EXPECT_EQ(lights.First(), a);
  EXPECT_EQ(lights.Last(), a);
  // b comes back once, and the next allocation is a different record, so the stack holds b only
  // once.
  EXPECT_EQ(lights.AllocLight(), b);
  EXPECT_NE(lights.AllocLight(), b);
  EXPECT_EQ(other.TakenCount(), 1u);
}

// Worked cases for start 2 and end 4 at distance 3: linear mode gives (4 - 3) / (4 - 2) = 0.5, and
// squared mode gives 1 - (1/2)² = 0.75. Mode 4 gives 1 / (c0 + c1·d + c2·d²). Modes 5 and 7 behave
// here like 1 and 2. At or past the end the light does not reach and the weight is left untouched.
TEST(LightSource, DistanceAttenuation) {
  struct Case {
    const char* name;
    uint32_t mode;
    float c0, c1, c2;
    float surfaceDistance;
    int32_t reaches;
    float attenuation;
  };
  const Case cases[] = {
      {"no attenuation", 0, 1, 2, 4, 100, 1, 1.0f},
      {"linear fall-off halfway", 1, 1, 2, 4, 3, 1, 0.5f},
      {"squared fall-off halfway", 2, 1, 2, 4, 3, 1, 0.75f},
      {"squared fall-off, mode 7", 7, 1, 2, 4, 3, 1, 0.75f},
      {"linear fall-off, mode 5", 5, 1, 2, 4, 3, 1, 0.5f},
      {"before the start", 1, 1, 2, 4, 1, 1, 1.0f},
      {"at the end", 1, 1, 2, 4, 4, 0, 0.0f},
      {"constants", 4, 1, 0.5f, 0.25f, 2, 1, 1 / (1 + 0.5f * 2 + 0.25f * 4)},
      {"constants inside the sphere count distance 0", 4, 2, 1, 1, -1, 1, 0.5f},
      {"primary flag is not part of the mode", 0x11, 1, 2, 4, 3, 1, 0.5f},
  };
  for (const Case& c : cases) {
    LightSource light;
    light.type = kLightPoint;
    light.position = Vec4{0, 0, 0, 1};
    light.color0 = Vec4{1, 1, 1, 2};
    light.attenuationMode = c.mode;
    light.c0 = c.c0;
    light.c1 = c.c1;
    light.c2 = c.c2;
    // Any reaching light overwrites this weight, so -1 shows whether ComputeWeight wrote it.
    light.weight = -1.0f;
    // A sphere of radius 1 whose surface lies at the case's distance.
    const Vec4 sphere{c.surfaceDistance + 1, 0, 0, 1};
    EXPECT_EQ(light.ComputeWeight(sphere), c.reaches) << c.name;
    if (c.reaches) {
      EXPECT_FLOAT_EQ(light.attenuation, c.attenuation) << c.name;
      // Each light here has intensity 2 and white colour of luminance 1, so its weight is 2 ×
      // attenuation.
      EXPECT_NEAR(light.weight, 2 * c.attenuation, 1e-5f) << c.name;
    } else {
      EXPECT_EQ(light.weight, -1.0f) << c.name;  // left as it was
    }
  }
}

TEST(LightSource, WeightByType) {
  LightSource light;
  light.color0 = Vec4{1, 0, 0, 2};
  light.color1 = Vec4{0, 1, 0, 1};
  EXPECT_EQ(light.ComputeWeight(kOrigin), 1);
  EXPECT_FLOAT_EQ(light.weight, 0.299f * 2);  // directional: colour 0 only
  EXPECT_EQ(light.attenuation, 1.0f);
  for (int32_t type : {kLightPoint, kLightPointAlt}) {
    light.type = type;
    light.position = Vec4{0, 5, 0, 1};
    EXPECT_EQ(light.ComputeWeight(kOrigin), 1);
    EXPECT_FLOAT_EQ(light.weight, 0.598f);  // the brighter colour
    light.color1.w = 2;
    EXPECT_EQ(light.ComputeWeight(kOrigin), 1);
    EXPECT_FLOAT_EQ(light.weight, 0.587f * 2);
    light.color1.w = 1;
  }
  // Types other than directional, point and spot make ComputeWeight return 0.
  for (int32_t type : {4, -1, 100}) {
    light.type = type;
    EXPECT_EQ(light.ComputeWeight(kOrigin), 0) << type;
  }
}

TEST(LightSource, SpotCone) {
  struct Case {
    const char* name;
    float inner, outer;  // degrees
    float angle;         // of the sphere's centre off the spot's axis, degrees
    int32_t reaches;
    float attenuation;
  };
  // In the soft edge, the factor falls off linearly in the cosine of the off-axis angle, between
  // the inner and outer cone angles.
  const float soft = (std::cos(20 * kPi / 180) - std::cos(30 * kPi / 180)) /
                     (std::cos(10 * kPi / 180) - std::cos(30 * kPi / 180));
  const Case cases[] = {
      {"on the axis", 10, 30, 0, 1, 1.0f},
      {"inside the inner cone", 10, 30, 5, 1, 1.0f},
      {"in the soft edge", 10, 30, 20, 1, soft},
      {"beyond the outer cone", 10, 30, 35, 0, 0},
      {"hard edge inside", 20, 20, 15, 1, 1.0f},
      {"hard edge beyond", 20, 20, 25, 0, 0},
  };
  for (const Case& c : cases) {
    LightSource light;
    light.type = kLightSpot;
    light.position = Vec4{0, 10, 0, 1};
    light.direction = Vec4{0, -1, 0, 0};
    light.innerCone = c.inner * kPi / 180;
    light.outerCone = c.outer * kPi / 180;
    const float a = c.angle * kPi / 180;
    // The sphere centre sits 10 units from the light, at the case angle off the downward axis,
    // with radius 0.5.
    const Vec4 sphere{10 * std::sin(a), 10 - 10 * std::cos(a), 0, 0.5f};
    EXPECT_EQ(light.ComputeWeight(sphere), c.reaches) << c.name;
    if (c.reaches) {
      EXPECT_NEAR(light.attenuation, c.attenuation, 1e-4f) << c.name;
      EXPECT_NEAR(light.weight, c.attenuation, 1e-4f) << c.name;
    }
  }
  // The distance fall-off applies on top of the cone.
  LightSource light;
  light.type = kLightSpot;
  light.position = Vec4{0, 10, 0, 1};
  // The cone is half a radian wide, so the sphere straight below is inside it. The surface is 10 -
  // 2 = 8 away, and the linear fall-off from 6 to 10 gives (10 - 8) / 4 = 0.5.
  light.innerCone = light.outerCone = 0.5f;
  light.attenuationMode = 1;
  light.c1 = 6;
  light.c2 = 10;
  EXPECT_EQ(light.ComputeWeight(Vec4{0, 0, 0, 2}), 1);  // surface 8 away: halfway
  EXPECT_FLOAT_EQ(light.attenuation, 0.5f);
}

// Primary lights are kept in the order they are met while fewer than four are held. The fifth, 3,
// pushes out the lightest held primary, 2, giving 5, 3, 1, 4, and a later 0.5 that is lighter than
// every held one is dropped.
TEST(LightManagerSelect, FivePrimaryLights) {
  LightManager lights;
  for (float w : {5.0f, 1.0f, 4.0f, 2.0f}) AddDirectional(lights, w, kLightPrimary);
  GlobalShaderParams block;
  lights.SelectLights(kOrigin, 1, block);
  EXPECT_THAT(ChosenWeights(lights), ElementsAre(5, 1, 4, 2));  // in the order met
  AddDirectional(lights, 3, kLightPrimary);
  lights.SelectLights(kOrigin, 1, block);
  EXPECT_THAT(ChosenWeights(lights), ElementsAre(5, 3, 1, 4));
  AddDirectional(lights, 0.5f, kLightPrimary);  // lighter than every one held: dropped
  lights.SelectLights(kOrigin, 1, block);
  EXPECT_THAT(ChosenWeights(lights), ElementsAre(5, 3, 1, 4));
}

// Non-primary lights are sorted heaviest first. Of the two lights weighing 7, the one added later
// is placed before the earlier one.
TEST(LightManagerSelect, OtherLightsStrongestFirst) {
  LightManager lights;
  GlobalShaderParams block;
  AddDirectional(lights, 1);
  AddDirectional(lights, 2);
  lights.SelectLights(kOrigin, 1, block);
  EXPECT_THAT(ChosenWeights(lights), ElementsAre(2, 1));

  // Of many, the four heaviest; among equals the later one comes first.
  LightManager many;
  const float weights[] = {3, 9, 1, 7, 7, 2, 8, 5, 6, 4};
  LightSource* sevens[2] = {};
  for (float w : weights) {
    LightSource* light = AddDirectional(many, w);
    if (w == 7) (sevens[0] ? sevens[1] : sevens[0]) = light;
  }
  many.SelectLights(kOrigin, 1, block);
  EXPECT_THAT(ChosenWeights(many), ElementsAre(9, 8, 7, 7));
  EXPECT_EQ(many.Chosen(2), sevens[1]);
  EXPECT_EQ(many.Chosen(3), sevens[0]);
}

// Both primaries take the first slots in the order they were met, even though they are lighter,
// and the two heaviest others fill what remains.
TEST(LightManagerSelect, PrimaryLightsComeBeforeStrongerOthers) {
  LightManager lights;
  GlobalShaderParams block;
  AddDirectional(lights, 9);
  AddDirectional(lights, 1, kLightPrimary);
  AddDirectional(lights, 8);
  AddDirectional(lights, 2, kLightPrimary);
  AddDirectional(lights, 7);
  lights.SelectLights(kOrigin, 1, block);
  EXPECT_THAT(ChosenWeights(lights), ElementsAre(1, 2, 9, 8));
}

TEST(LightManagerSelect, ThirtyTwoLightsOfWhichOnlyTheReachingOnesCount) {
  LightManager lights;
  GlobalShaderParams block;
  for (uint32_t i = 0; i < kLightCapacity; ++i) {
    LightSource* light = AddDirectional(lights, static_cast<float>(i + 1));
    // Even i gets mask 1, so the lights reaching group 1 weigh 1, 3, …, 31, and the four heaviest
    // are 31, 29, 27, 25.
    light->groupMask = (i % 2 == 0) ? 0x1 : 0x2;  // the heaviest reaching mask 1 is the 31st
  }
  lights.SelectLights(kOrigin, 0x1, block);
  EXPECT_THAT(ChosenWeights(lights), ElementsAre(31, 29, 27, 25));
  lights.SelectLights(kOrigin, 0x3, block);
  EXPECT_THAT(ChosenWeights(lights), ElementsAre(32, 31, 30, 29));
  // No light shares bit 0x4, so nothing is chosen.
  lights.SelectLights(kOrigin, 0x4, block);
  EXPECT_EQ(lights.ChosenCount(), 0u);
}

TEST(LightManagerSelect, InvertedGroupMembership) {
  LightManager lights;
  GlobalShaderParams block;
  LightSource* light = AddDirectional(lights, 1);
  light->groupMask = 0xFFFFFFFF;
  // Bits in invertMask shut the light out of any request naming them, even though groupMask
  // includes every bit.
  light->invertMask = 0x100;
  lights.SelectLights(kOrigin, 0x1, block);
  EXPECT_EQ(lights.ChosenCount(), 1u);
  lights.SelectLights(kOrigin, 0x100, block);
  EXPECT_EQ(lights.ChosenCount(), 0u);
  // MergeLights skips the light as well, so slot 0 keeps the straight-down default direction and
  // zero colour.
  lights.MergeLights(kOrigin, block);  // not in the stage group either
  ExpectVec(block.lightDirection[0], 0, -1, 0, 0);
  ExpectVec(block.lightColor0[0], 0, 0, 0, 0);
}

TEST(LightManagerSelect, WritesTheLightBlock) {
  LightManager lights;
  GlobalShaderParams block;
  block.lightDirection[3] = Vec4{9, 9, 9, 9};
  LightSource* sun = AddDirectional(lights, 1, kLightPrimary);
  sun->direction = Vec4{0.6f, -0.8f, 0, 0};
  sun->color0 = Vec4{1, 0.5f, 0.25f, 2};
  sun->color1 = Vec4{0.1f, 0.2f, 0.3f, 0.5f};
  // The lamp sits at (3, 4, 0), 5 from the sphere centre, with a linear fall-off from 0 to 10.
  LightSource* lamp = AddPoint(lights, Vec4{3, 4, 0, 1}, 1, 0, 10);
  lamp->color0 = Vec4{0, 1, 0, 4};
  lamp->color1 = Vec4{0, 0, 1, 1};
  LightSource* unreached = AddPoint(lights, Vec4{50, 0, 0, 1}, 1, 0, 10);
  // This light is the heaviest, but the sphere's surface is 49 away, past the end at 10, so it
  // never reaches and is not chosen.
  unreached->color0 = Vec4{1, 1, 1, 100};
  // The sphere's surface lies 5 - 1 = 4 from the lamp: attenuation 0.6.
  const Vec4 sphere{0, 0, 0, 1};
  lights.SelectLights(sphere, 0xFFFFFFFF, block);
  ASSERT_EQ(lights.ChosenCount(), 2u);
  // The primary sun is written to slot 0 unchanged, because a directional light has attenuation 1.
  ExpectVec(block.lightDirection[0], 0.6f, -0.8f, 0, 0);
  ExpectVec(block.lightColor0[0], 1, 0.5f, 0.25f, 2);
  ExpectVec(block.lightColor1[0], 0.1f, 0.2f, 0.3f, 0.5f);
  // The point light's direction runs from its position to the sphere centre, (-3, -4, 0) / 5.
  ExpectVec(block.lightDirection[1], -0.6f, -0.8f, 0, 0);  // from the lamp to the centre
  // Both colour intensities are scaled by the attenuation: 4 × 0.6 = 2.4 and 1 × 0.6 = 0.6.
  ExpectVec(block.lightColor0[1], 0, 1, 0, 4 * 0.6f);
  ExpectVec(block.lightColor1[1], 0, 0, 1, 0.6f);
  for (int slot : {2, 3}) {
    ExpectVec(block.lightColor0[slot], 0, 0, 0, 0);
    ExpectVec(block.lightColor1[slot], 0, 0, 0, 0);
  }
  // Unused slots get zero colours, so they add no light, but their direction entry is not written.
  ExpectVec(block.lightDirection[3], 9, 9, 9, 9);  // an empty slot keeps its direction

  // A point light at the sphere's centre has no direction to normalise: it stays zero.
  lamp->position = Vec4{0, 0, 0, 1};
  lights.SelectLights(sphere, 0xFFFFFFFF, block);
  ExpectVec(block.lightDirection[1], 0, 0, 0, 0);
}

TEST(LightManagerSelect, UploadRecordsTheChosenColours) {
  TestList t(4096, 4);
  GlobalShaderParams block;
  block.writer = &t.writer;
  ASSERT_EQ(t.writer.Begin(), kOk);
  // Marks where the command list stands, so only the words that UploadLights writes are decoded.
  const uint32_t* mark = t.list.Cursor();
  LightManager lights;
  LightSource* lamp = AddPoint(lights, Vec4{0, 3, 0, 1}, 1, 0, 4);  // surface 2 away: 0.5
  lamp->color0 = Vec4{1, 0.5f, 0, 1};
  lamp->color1 = Vec4{0, 0, 1, 2};
  lights.SelectLights(Vec4{0, 0, 0, 1}, 1, block);
  block.UploadLights();
  const std::vector<std::string> words = DecodeWords(mark, t.list.Cursor());
  ASSERT_GE(words.size(), 16u);
  // Colour 0 of slots 0 to 3 goes to c65, c68, c71 and c74, then colour 1 to c66 and onward, each
  // written once for VS and once for PS. The w values come from the lamp, whose surface is 2 away
  // with a fall-off from 0 to 4, giving 0.5: 1 × 0.5 and 2 × 0.5.
  EXPECT_THAT(std::vector<std::string>(words.begin(), words.begin() + 16),
              ElementsAre("VS c65=(1,0.5,0,0.5)", "PS c65=(1,0.5,0,0.5)", "VS c68=(0,0,0,0)",
                          "PS c68=(0,0,0,0)", "VS c71=(0,0,0,0)", "PS c71=(0,0,0,0)",
                          "VS c74=(0,0,0,0)", "PS c74=(0,0,0,0)", "VS c66=(0,0,1,1)",
                          "PS c66=(0,0,1,1)", "VS c69=(0,0,0,0)", "PS c69=(0,0,0,0)",
                          "VS c72=(0,0,0,0)", "PS c72=(0,0,0,0)", "VS c75=(0,0,0,0)",
                          "PS c75=(0,0,0,0)"));
}

TEST(LightManagerSelect, WithoutATargetTheRenderersBlockIsWritten) {
  LightManager lights;
  LightSource* light = AddDirectional(lights, 3);
  light->direction = Vec4{1, 0, 0, 0};
  // With no block argument, both calls write the renderer's shared parameter block. It is copied
  // here and restored at the end so later tests see it unchanged.
  GlobalShaderParams& block = Renderer::Instance().Core().shaderParams;
  const GlobalShaderParams saved = block;
  lights.SelectLights(kOrigin, 1);
  ExpectVec(block.lightDirection[0], 1, 0, 0, 0);
  ExpectVec(block.lightColor0[0], 1, 1, 1, 3);
  ExpectVec(block.lightColor0[1], 0, 0, 0, 0);
  light->direction = Vec4{0, 0, 1, 0};
  // Moving the light into the stage group lets MergeLights blend it into slot 0.
  light->groupMask = kLightGroupStage;
  lights.MergeLights(kOrigin);
  ExpectVec(block.lightDirection[0], 0, 0, 1, 0);
  block = saved;
}

TEST(LightManagerMerge, BlendsTheStageLightsIntoSlotZero) {
  LightManager lights;
  GlobalShaderParams block;
  // With no stage lights, slot 0 points straight down and all four slots get zero colours.
  lights.MergeLights(kOrigin, block);
  ExpectVec(block.lightDirection[0], 0, -1, 0, 0);
  for (int slot = 0; slot < 4; ++slot) {
    ExpectVec(block.lightColor0[slot], 0, 0, 0, 0);
    ExpectVec(block.lightColor1[slot], 0, 0, 0, 0);
  }

  LightSource* red = AddDirectional(lights, 1);
  red->color0 = Vec4{1, 0, 0, 1};  // weight 0.299
  red->direction = Vec4{0, -1, 0, 0};
  LightSource* green = AddDirectional(lights, 1);
  green->color0 = Vec4{0, 1, 0, 3};  // weight 1.761
  green->color1 = Vec4{0, 0, 1, 2};
  green->direction = Vec4{1, 0, 0, 0};
  LightSource* other = AddDirectional(lights, 50);
  other->groupMask = 0x1;  // not a stage light
  block.lightColor0[2] = Vec4{1, 1, 1, 1};
  lights.MergeLights(kOrigin, block);
  // Directions weighed by the lights' weights; colours leaning to the stronger intensity.
  const float dx = 0.587f * 3;
  const float dy = -0.299f;
  const float length = std::sqrt(dx * dx + dy * dy);
  ExpectVec(block.lightDirection[0], dx / length, dy / length, 0, 0);
  // Colours are averaged weighted by intensity: (1,0,0)·1 plus (0,1,0)·3, over 4, gives (0.25,
  // 0.75, 0). The intensity is (1·1 + 3·3) / 4 = 2.5.
  ExpectVec(block.lightColor0[0], 0.25f, 0.75f, 0, 2.5f);
  ExpectVec(block.lightColor1[0], 0, 0, 1, 2);
  // Slots 1 to 3 are cleared, including the white written to slot 2 before the merge.
  ExpectVec(block.lightColor0[2], 0, 0, 0, 0);

  // Directions that cancel out leave straight down.
  green->color0 = Vec4{1, 0, 0, 1};
  green->direction = Vec4{0, 1, 0, 0};
  // Weights 0.299 up and 0.299 down sum to a zero vector, so the default straight-down direction
  // is used instead.
  lights.MergeLights(kOrigin, block);
  ExpectVec(block.lightDirection[0], 0, -1, 0, 0);
}

TEST(ApplyLightChannels, CopiesTheDrivenChannels) {
  Vec4 rows[5] = {};
  // The mask in row 0's first word chooses the driven channels. Rows 1 to 4 give position,
  // direction, colour 0, and c1, c2 and the two cone angles. The motion's lightType becomes the
  // light's type.
  const uint32_t mask = 0x1 | 0x20000 | 0x4 | 0x8;
  std::memcpy(&rows[0].x, &mask, sizeof mask);
  rows[1] = Vec4{1, 2, 3, 1};
  rows[2] = Vec4{0, 0, 1, 0};
  rows[3] = Vec4{0.5f, 0.25f, 0.125f, 3};
  rows[4] = Vec4{2, 8, 0.1f, 0.2f};
  MotionChannels motion{kMotionLight, kLightSpot, rows, 4};
  LightSource light;
  light.c0 = 5;
  light.color1 = Vec4{1, 1, 1, 1};
  EXPECT_EQ(ApplyLightChannels(&motion, &light), 1);
  EXPECT_EQ(light.type, kLightSpot);
  ExpectVec(light.position, 1, 2, 3, 1);
  ExpectVec(light.direction, 0, 0, 1, 0);
  ExpectVec(light.color0, 0.5f, 0.25f, 0.125f, 3);
  EXPECT_EQ(light.c1, 2.0f);
  EXPECT_EQ(light.c2, 8.0f);
  EXPECT_EQ(light.innerCone, 0.1f);  // as they stand: no unit conversion
  EXPECT_EQ(light.outerCone, 0.2f);
  EXPECT_EQ(light.c0, 5.0f);  // colour 1 and c0 are not animated
  ExpectVec(light.color1, 1, 1, 1, 1);

  // Undriven channels stay; any other kind of motion, or none, changes nothing.
  const uint32_t positionOnly = 0x10000;
  std::memcpy(&rows[0].x, &positionOnly, sizeof positionOnly);
  rows[1] = Vec4{7, 7, 7, 1};
  // The type is copied even when only the position is driven, and undriven fields keep their
  // values.
  motion.lightType = kLightPoint;
  EXPECT_EQ(ApplyLightChannels(&motion, &light), 1);
  ExpectVec(light.position, 7, 7, 7, 1);
  ExpectVec(light.direction, 0, 0, 1, 0);
  EXPECT_EQ(light.type, kLightPoint);
  // A motion of any kind other than a light motion returns 0 and leaves the light as it was.
  for (int32_t kind : {-1, 0, kMotionCamera, 3}) {
    motion.kind = kind;
    rows[1] = Vec4{8, 8, 8, 1};
    EXPECT_EQ(ApplyLightChannels(&motion, &light), 0) << kind;
    EXPECT_EQ(light.position.x, 7.0f) << kind;
  }
  EXPECT_EQ(ApplyLightChannels(nullptr, &light), 0);
  EXPECT_EQ(ApplyLightMotion(nullptr, &light), 0);
  motion.kind = kMotionLight;
  // A null light is refused as well, with 0.
  EXPECT_EQ(ApplyLightChannels(&motion, nullptr), 0);
}

TEST(LightManager, DeleteReleasesPoolAndManager) {
  LightManager* lights = new LightManager;
  ASSERT_NE(lights, nullptr);
  ASSERT_NE(lights->AllocLight(), nullptr);
  // Delete releases the manager together with the records it handed out.
  lights->Delete();
}

TEST(ApplyLightMotion, ReadsAnEvaluatedLightMotion) {
  using datagen::LinearTrack;
  datagen::MotionFileSpec spec;
  spec.hasSkeleton = false;
  spec.rows = 4;
  datagen::AnimationSpec lamp;
  lamp.name = "Lamp";
  lamp.frameCount = 11;
  lamp.kind = kMotionLight;
  lamp.lightType = kLightSpot;
  // The tracks run from frame 0 to frame 10, so at frame 5 (5 << 16 in SetFrame's units) each
  // linear track is halfway: y = 3, red = 0.5, intensity = 2.
  lamp.tracks = {LinearTrack(0, 0, 1, {{0, 2.0f}, {10, 4.0f}}),   // position y
                 LinearTrack(0, 2, 0, {{0, 1.0f}, {10, 0.0f}}),   // colour 0 red
                 LinearTrack(0, 2, 3, {{0, 1.0f}, {10, 3.0f}}),   // intensity 0
                 LinearTrack(0, 3, 1, {{0, 5.0f}, {10, 5.0f}}),   // fall-off end
                 LinearTrack(0, 3, 3, {{0, 0.5f}, {10, 0.5f}})};  // outer cone
  datagen::AnimationSpec shot = lamp;
  shot.name = "Shot";
  shot.kind = kMotionCamera;
  spec.animations = {lamp, shot};
  const datagen::Bytes file = datagen::WriteEma(spec);
  Motion motion;
  ASSERT_EQ(motion.SetData(file.data(), static_cast<uint32_t>(file.size())), kOk);
  motion.SetInterpolation(kInterpolateLinear);
  motion.SetFrame(5 << 16);
  ASSERT_EQ(motion.Update(), 1);

  LightSource light;
  EXPECT_EQ(ApplyLightMotion(&motion, &light), 1);
  EXPECT_EQ(light.type, kLightSpot);
  EXPECT_FLOAT_EQ(light.position.y, 3.0f);
  EXPECT_FLOAT_EQ(light.color0.x, 0.5f);
  EXPECT_FLOAT_EQ(light.color0.w, 2.0f);
  EXPECT_FLOAT_EQ(light.c2, 5.0f);
  EXPECT_FLOAT_EQ(light.outerCone, 0.5f);
  ExpectVec(light.direction, 0, -1, 0, 0);  // not driven

  // Animation 1 is a camera motion, so ApplyLightMotion returns 0 and the new light keeps its
  // default type and position.
  ASSERT_TRUE(motion.SetAnimation(1));
  motion.Update();
  LightSource untouched;
  EXPECT_EQ(ApplyLightMotion(&motion, &untouched), 0);
  EXPECT_EQ(untouched.type, kLightDirectional);
  EXPECT_EQ(untouched.position.y, 0.0f);
}
