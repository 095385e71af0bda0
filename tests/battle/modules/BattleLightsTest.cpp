/*
 * Tests the battle lights module through its public calls only: a pool of 32 lights whose slots
 * come back on release, a name lookup by prefix without regard to case, motion playback in once,
 * looping, timed and sequence modes driven by Update steps, placement through offset, rotation and
 * the module's transform, and Stop removing lights by owner. The motion bytes are built in memory
 * by the datagen writer, so each test makes exactly the animation lengths it counts on. Every test
 * holds its own module on the stack, so no light or transform carries over from one test to the
 * next.
 */
#include <gtest/gtest.h>

#include "battle/modules/BattleLight.h"
#include "battle/modules/BattleLights.h"
#include "graphics/view/LightManager.h"
#include "graphics/view/LightSource.h"
#include "tools/datagen/EmaWriter.h"

// A namespace of this file's own keeps the using-directive out of the other sources.
namespace battle_lights_test {

using namespace datagen;  // the motion writer

// A light motion of one animation of `frames` frames moving the light along x from 0 to 10, and
// a second animation of 10 frames.
Bytes LightMotion(uint16_t frames) {
  // The track's keys run from time 0 to frames - 1, so an animation of n frames has length n - 1:
  // 5 frames give length 4 and the 10-frame second animation gives 9, as the looping test checks.
  // frames must be at least 1, because frames - 1 is cast to uint16_t and 0 would wrap to 65535.
  MotionFileSpec spec;
  spec.hasSkeleton = false;
  AnimationSpec a;
  a.name = "Sweep";
  a.frameCount = frames;
  a.kind = 2;
  a.lightType = 1;
  a.tracks = {LinearTrack(0, 0, 0, {{0, 0.0f}, {static_cast<uint16_t>(frames - 1), 10.0f}})};
  // The copy keeps a's kind and light type, so the two animations differ only in name, length and
  // the keys of their track.
  AnimationSpec b = a;
  b.name = "Second";
  b.frameCount = 10;
  b.tracks = {LinearTrack(0, 0, 0, {{0, 0.0f}, {9, 10.0f}})};
  spec.animations = {a, b};
  return WriteEma(spec);
}

// Fills all 32 slots, checks that a 33rd CreateLight returns null without changing the count, then
// that a release frees its slot at once.
TEST(BattleLights, ThirtyThirdLightIsRefusedAndRecordsReturn) {
  BattleLights module;
  BattleLight* lights[32];
  for (BattleLight*& light : lights) {
    light = module.CreateLight(0);
    ASSERT_NE(light, nullptr);
  }
  EXPECT_EQ(module.CreateLight(0), nullptr);
  EXPECT_EQ(module.GetLightCount(), 32);
  // The count drops straight away, with no Update in between, and the next CreateLight takes the
  // freed slot.
  lights[5]->Release();
  EXPECT_EQ(module.GetLightCount(), 31);
  EXPECT_NE(module.CreateLight(1), nullptr);
}

// A query matches when it is a prefix of the stored name in any case: "FILL" finds
// "FillLight_Stage", but "KeyLightX" is longer than "KeyLight" and finds nothing, and a null query
// gives null.
TEST(BattleLights, FindsByNamePrefixInAnyCase) {
  BattleLights module;
  BattleLight* key = module.CreateLight(0);
  BattleLight* fill = module.CreateLight(0);
  key->SetName("KeyLight");
  fill->SetName("FillLight_Stage");
  EXPECT_EQ(module.FindLight("keylight"), key);
  EXPECT_EQ(module.FindLight("FILL"), fill);
  EXPECT_EQ(module.FindLight("KeyLightX"), nullptr);
  EXPECT_EQ(module.FindLight(nullptr), nullptr);
  // SetName keeps only the first 31 characters of a longer name.
  fill->SetName("a_name_that_is_longer_than_thirty_one_characters");
  EXPECT_STREQ(fill->GetName(), "a_name_that_is_longer_than_thir");
}

// In once mode the first Update leaves the time at 0 and each later one adds the step: after 60
// updates the time is 59, the last key, where x is 10. The light is still counted then and goes on
// the following Update.
TEST(BattleLights, PlayOnceReachesItsLastFrameThenDies) {
  BattleLights module;
  const Bytes data = LightMotion(60);
  BattleLight* light = module.CreateLight(0);
  ASSERT_TRUE(light->SetMotion(data.data(), static_cast<uint32_t>(data.size())));
  light->SetMode(kLightModeOnce, 0.0f);
  for (int32_t update = 1; update <= 60; ++update) {
    module.Update(1.0f);
    ASSERT_EQ(module.GetLightCount(), 1) << update;
    EXPECT_FLOAT_EQ(light->GetTime(), static_cast<float>(update - 1)) << update;
  }
  EXPECT_NEAR(light->GetRecord()->position.x, 10.0f, 1e-4f);
  module.Update(1.0f);
  EXPECT_EQ(module.GetLightCount(), 0);
}

// The time starts at 3 with speed -1: the first Update holds, the next three bring it down to 0,
// and the light is removed on the Update after it reaches 0, just as a forward light goes the
// update after its end.
TEST(BattleLights, BackwardLightEndsAtTimeZero) {
  BattleLights module;
  const Bytes data = LightMotion(20);
  BattleLight* light = module.CreateLight(0);
  ASSERT_TRUE(light->SetMotion(data.data(), static_cast<uint32_t>(data.size())));
  light->SetMode(kLightModeOnce, 0.0f);
  light->SetTime(3.0f);
  light->SetSpeed(-1.0f);
  module.Update(1.0f);  // the first update does not advance
  module.Update(1.0f);
  module.Update(1.0f);
  module.Update(1.0f);
  EXPECT_FLOAT_EQ(light->GetTime(), 0.0f);
  module.Update(1.0f);
  EXPECT_EQ(module.GetLightCount(), 0);
}

// Looping over length 4: after the held first Update, five steps take the time to 5, which wraps
// to 1. A queued animation waits for the end: three more steps reach 4, the time wraps to 0,
// animation 1 (length 9) starts, and the queue reads -1 again.
TEST(BattleLights, LoopingWrapsAndQueuedAnimationTakesOver) {
  BattleLights module;
  const Bytes data = LightMotion(5);  // length 4
  BattleLight* light = module.CreateLight(0);
  ASSERT_TRUE(light->SetMotion(data.data(), static_cast<uint32_t>(data.size())));
  light->SetLoop(1);
  module.Update(1.0f);
  for (int32_t i = 0; i < 5; ++i) module.Update(1.0f);
  EXPECT_FLOAT_EQ(light->GetTime(), 1.0f);  // 5 wraps past the length 4
  light->QueueAnimation(1, 0);
  module.Update(1.0f);
  module.Update(1.0f);
  module.Update(1.0f);  // time 4 reaches the end: wraps to 0 and the queue starts
  EXPECT_EQ(light->GetAnimation(), 1);
  EXPECT_EQ(light->GetQueuedAnimation(), -1);
  EXPECT_FLOAT_EQ(light->GetLength(), 9.0f);
  EXPECT_FLOAT_EQ(light->GetTime(), 0.0f);
}

// A timed light with 3.0 is gone after its third Update and needs no motion. A sequence light
// plays animation 0 (length 2) then animation 1 (length 9), and is removed only after the last one
// ends.
TEST(BattleLights, TimedLightAndSequence) {
  BattleLights module;
  BattleLight* timed = module.CreateLight(0);
  timed->SetMode(kLightModeTimed, 3.0f);
  module.Update(1.0f);
  module.Update(1.0f);
  EXPECT_EQ(module.GetLightCount(), 1);
  module.Update(1.0f);
  EXPECT_EQ(module.GetLightCount(), 0);

  const Bytes data = LightMotion(3);
  BattleLight* sequence = module.CreateLight(0);
  ASSERT_TRUE(sequence->SetMotion(data.data(), static_cast<uint32_t>(data.size())));
  sequence->SetMode(kLightModeSequence, 0.0f);
  module.Update(1.0f);  // skipped
  module.Update(1.0f);
  module.Update(1.0f);  // time 2 = end of animation 0: the next one starts
  EXPECT_EQ(sequence->GetAnimation(), 1);
  for (int32_t i = 0; i < 9; ++i) module.Update(1.0f);
  EXPECT_EQ(module.GetLightCount(), 1);
  module.Update(1.0f);  // at the end of the last animation
  EXPECT_EQ(module.GetLightCount(), 0);
}

// Each light is placed at (1,0,0) facing +x, with offset (0,2,0) and a quarter turn about z. The
// rotation turns position and direction, then the offset is added: (0,1,0) + (0,2,0) = (0,3,0),
// facing +y. The light made with kLightPlacedByTransform also gets the module's shift of 100 on x,
// ending at (100,3,0) with no x part left in its direction.
TEST(BattleLights, PlacementByOffsetRotationAndModuleTransform) {
  BattleLights module;
  Mat44 shift;
  Mat44Identity(shift);
  shift.m[3][0] = 100.0f;
  module.SetTransform(&shift);
  // The inverse is there as soon as SetTransform returns: -100 on x undoes the shift.
  EXPECT_FLOAT_EQ(module.GetInverseTransform()->m[3][0], -100.0f);
  BattleLight* world = module.CreateLight(0);
  BattleLight* placed = module.CreateLight(kLightPlacedByTransform);
  for (BattleLight* light : {world, placed}) {
    light->SetPosition(Vec4{1, 0, 0, 1});
    light->SetDirection(Vec4{1, 0, 0, 0});
    light->SetOffset(Vec4{0, 2, 0, 0});
    light->SetRotation(0.0f, 0.0f, 1.5707964f);  // a quarter turn about z: x goes to y
  }
  module.Update(1.0f);
  EXPECT_NEAR(world->GetRecord()->position.x, 0.0f, 1e-5f);
  EXPECT_NEAR(world->GetRecord()->position.y, 3.0f, 1e-5f);
  EXPECT_NEAR(world->GetRecord()->direction.y, 1.0f, 1e-5f);
  EXPECT_NEAR(placed->GetRecord()->position.x, 100.0f, 1e-4f);
  EXPECT_NEAR(placed->GetRecord()->position.y, 3.0f, 1e-5f);
  EXPECT_NEAR(placed->GetRecord()->direction.x, 0.0f, 1e-5f);
}

// A light given no owner counts as owner 1, as the line below notes. Stop removes it on the next
// Update, while the light set to owner 0 stays. The locked word reads back exactly as it was set.
TEST(BattleLights, StartOfAMatchAndStopKillTheirOwnersLights) {
  BattleLights module;
  BattleLight* kept = module.CreateLight(0);
  kept->SetOwner(0);
  module.CreateLight(0);  // owner 1
  module.Stop();
  module.Update(1.0f);
  EXPECT_EQ(module.GetLightCount(), 1);
  module.SetLockedWord(7);
  EXPECT_EQ(module.GetLockedWord(), 7);
}

}  // namespace battle_lights_test
