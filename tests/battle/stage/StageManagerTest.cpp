// The stage module loading packs from memory: set-up scripts writing the stage's parameters
// through the Setup library, the staged post-effect blocks reaching the renderer at the start,
// area ids, battle signals from events, and set-up scripts that fail or never finish.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "battle/stage/StageManager.h"
#include "battle/stage/StageObjectManager.h"
#include "graphics/model/ModelInstance.h"
#include "battle/stage/StagePostEffects.h"
#include "battle/stage/StageSignalList.h"
#include "graphics/post/PostEffectRenderer.h"
#include "platform/system/DebugOutput.h"
#include "battle/BattleSetup.h"
#include "sound/SoundMixer.h"
#include "battle/ResourceRequest.h"
#include "tests/io/TempDataRoot.h"
#include "tests/battle/stage/ScriptStageFixture.h"
#include "tools/datagen/EmbWriter.h"
#include "tools/datagen/StageContent.h"
#include "tests/script/ScriptTestSupport.h"

namespace {

using stagetest::Pack;
using stagetest::Text;

class StageManagerTest : public stagetest::ScriptStageTest {};

TEST_F(StageManagerTest, SetupScriptsWriteTheStageParameters) {
  Load(Pack(
      "Setup.SetHemiUpper(5, 1, 1, 1)\n"
      "Setup.SetHemiUpper(1, -0.5, 2, 0.3, -1)\n"
      "Setup.SetFog(true, 5, 50, 1, 0, 0, 0, 0, 1)\n"
      "Setup.SetLightRim(1, 2, 3, 4, 5)\n"
      "Setup.SetAmbOcl(0.25, 0.5, 0.75)\n"
      "Setup.SetSmLSPSM(1, 2, 1, 2, 3, 4, 5, 6, 90, 0.5, 30, 1.5, 2.5)\n"
      "Setup.SetSmLSPSM(7, 2, 1, 2, 3, 4, 5, 6, 90, 0.5, 30, 1.5, 2.5)\n"
      "Setup.SetSmBlur(0, 0.7, 0.02)\n"));
  ASSERT_EQ(stage_.IsReady(), 1) << stage_.GetLoadError();
  const Vec4& upper0 = stage_.hemisphere[0][0];
  EXPECT_EQ(upper0.x, 1.0f);
  EXPECT_EQ(upper0.w, 1.0f);
  const Vec4& upper1 = stage_.hemisphere[1][0];
  EXPECT_EQ(upper1.x, 0.0f);
  EXPECT_EQ(upper1.y, 2.0f);
  EXPECT_FLOAT_EQ(upper1.z, 0.3f);
  EXPECT_EQ(upper1.w, 0.0f);
  EXPECT_EQ(stage_.fog.enabled, 1);
  EXPECT_EQ(stage_.fog.start, 5.0f);
  EXPECT_EQ(stage_.fog.color2.z, 1.0f);
  EXPECT_EQ(stage_.fog.color2.w, 1.0f);
  EXPECT_EQ(stage_.lightRim[4], 5.0f);
  EXPECT_EQ(stage_.lightRim[5], 1.0f);  // the optional sixth value
  EXPECT_EQ(stage_.ambientOcclusion.z, 0.75f);
  EXPECT_EQ(stage_.ambientOcclusion.w, 0.0f);
  EXPECT_EQ(stage_.shadows[1].anchorMode, 2);
  EXPECT_FLOAT_EQ(stage_.shadows[1].fov, 90 * 0.01745329f);
  EXPECT_EQ(stage_.shadows[1].eyeOffset.w, 1.0f);
  EXPECT_EQ(stage_.shadows[0].blur1, 0.7f);
  EXPECT_FLOAT_EQ(stage_.shadows[0].blur2, 0.02f);
  EXPECT_EQ(stage_.shadows[0].anchorMode, 1);  // index 7 changed nothing
}

TEST_F(StageManagerTest, BaseMatrixPutsTheOriginWhereTheScriptSays) {
  Load(Pack("Setup.SetBaseMatrix(10, 0, 0, 0, 90, 0)\n"));
  Mat44 base;
  stage_.CopyBaseMatrix(&base);
  EXPECT_NEAR(base.m[3][0], 10.0f, 1e-5);
  EXPECT_NEAR(base.m[3][2], 0.0f, 1e-5);
  Load(Pack("Setup.SetBaseRotate(0, 90, 0)\nSetup.SetBaseTrans(10, 0, 0)\n"));
  stage_.CopyBaseMatrix(&base);
  // (10, 0, 0) turned 90 degrees about Y.
  EXPECT_NEAR(base.m[3][0], 0.0f, 1e-5);
  EXPECT_NEAR(std::abs(base.m[3][2]), 10.0f, 1e-5);
}

TEST_F(StageManagerTest, AreaIdsFollowTheSeparators) {
  std::string script;
  for (int i = 1; i <= 9; ++i) script += "Setup.AddSeparator(" + std::to_string(i) + ", -1, 1)\n";
  Load(Pack("Setup.AddSeparator(4, -5, 0)\nSetup.AddSeparator(7, -1, 3)\n" + script));
  EXPECT_EQ(stage_.separatorCount, StageManager::kSeparatorCapacity);
  const struct {
    float x;
    int32_t id;
  } cases[] = {{-5, 4}, {0, 4}, {-0.5f, 4}, {0.5f, 7}, {3, 7}, {3.01f, 0}, {-6, 0}};
  for (const auto& c : cases) EXPECT_EQ(stage_.GetAreaAt(Vec4{c.x, 0, 0, 1}), c.id) << c.x;
  Load(Pack(""));
  EXPECT_EQ(stage_.GetAreaAt(Vec4{0, 0, 0, 1}), 0);
}

TEST_F(StageManagerTest, StagedPostEffectsReachTheRendererAtTheStart) {
  PostEffectRenderer& post = PostEffectRenderer::Instance();
  Load(Pack("Setup.SetEdge(1, 2, 3, 0.1, 0.2, 0.3, 4, 5, 6, 7)\nSetup.SetDofEnable(0)\n"));
  ASSERT_EQ(stage_.IsReady(), 1);
  EXPECT_EQ(post.params.edgeType, 3);  // still the renderer's default
  EXPECT_EQ(post.switches.depthOfField, 0);
  stage_.Start(nullptr);
  EXPECT_EQ(post.params.edgeType, 1);
  EXPECT_EQ(post.params.edgeWidth, 2.0f);
  EXPECT_FLOAT_EQ(post.params.edgeColor[2], 0.3f);
  EXPECT_EQ(post.switches.depthOfField, 1);  // 0 is true in Lua
  // A block no stage has staged yet starts zero, not with the renderer's default.
  EXPECT_EQ(post.params.glareVfx[0], 0.0f);
  EXPECT_EQ(post.params.colorFilter, 0);
  EXPECT_EQ(post.params.filterHigh[2], 0.0f);
  stage_.Stop();
  // The next stage sets no edge: the edge staged for the earlier stage comes back at its start,
  // although loading put the renderer's defaults in the live block.
  Load(Pack("Setup.SetVfxGlare(1, 2, 3, 4, 5, 6, 7, 8)\n"));
  EXPECT_EQ(post.params.edgeType, 3);
  EXPECT_EQ(post.params.glareVfx[0], 1.5f);
  stage_.Start(nullptr);
  EXPECT_EQ(post.params.edgeType, 1);
  EXPECT_EQ(post.params.edgeWidth, 2.0f);
  EXPECT_FLOAT_EQ(post.params.edgeColor[2], 0.3f);
  EXPECT_EQ(post.params.glareVfx[7], 8.0f);
  EXPECT_EQ(post.switches.depthOfField, 1);
  stage_.Stop();
}

TEST_F(StageManagerTest, BrokenSetupScriptsFailTheLoadWithTheirName) {
  const struct {
    const char* code;
    const char* message;
  } cases[] = {
      {"error('broken')", "raised an error"},
      {"while true do coroutine.yield() end", "did not finish"},
      {"this is not lua", "does not compile"},
      {"\x1bLuaQ", "does not compile"},  // precompiled code is refused
      {"io.open('x')", "raised an error"},
      {"loadstring('return 1')", "raised an error"},
      // Filling the memory under a protected call and waiting ends the load all the same.
      {"local t = {}\n"
       "pcall(function() for i = 1, 1e6 do t[i] = string.rep('x', 4096) .. i end end)\n"
       "coroutine.yield()",
       "ran out of script memory"},
      {"local t = {} for i = 1, 1e6 do t[i] = string.rep('x', 4096) .. i end", "ran out of script memory"},
  };
  for (const auto& c : cases) {
    platform::DebugCapture output;
    Load(Pack(c.code));
    EXPECT_EQ(stage_.IsReady(), kStageSetupFailed) << c.code;
    const std::string error = stage_.GetLoadError();
    EXPECT_NE(error.find("setup0.lua"), std::string::npos);
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    // The message is a line of its own on the debug output.
    EXPECT_TRUE(output.Contains(error + "\n")) << ::testing::PrintToString(output.Texts());
  }
}

// Every sample stage loads, and stages every post-effect block, so that none of them starts
// with what the stage before it staged.
TEST_F(StageManagerTest, EverySampleStageLoadsAndStagesEveryPostEffectBlock) {
  StagePostEffectBlocks& staged = StagePostEffects::Instance().staged;
  for (int32_t id = 0; id < 22; ++id) {
    std::memset(&staged, 0x7F, sizeof staged);  // a mark no script writes
    Load(datagen::BuildStagePack(id));
    EXPECT_EQ(stage_.IsReady(), 1) << id << " " << stage_.GetLoadError();
    EXPECT_GT(stage_.separatorCount, 0) << id;
    EXPECT_EQ(staged.edgeType, 3) << id;
    EXPECT_EQ(staged.vfxGlare[0], 1.5f) << id;
    EXPECT_EQ(staged.stageGlare[1], 0.8f) << id;
    EXPECT_EQ(staged.blur[12], 2.0f) << id;
    EXPECT_EQ(staged.filterEnable, 0) << id;
    EXPECT_EQ(staged.filterSecond, 0) << id;
    EXPECT_EQ(staged.layerShadow[11], 0.0f) << id;
    EXPECT_EQ(staged.gradation.enable, 0) << id;
    EXPECT_EQ(staged.gradation.backgroundOnly, 0) << id;
    EXPECT_EQ(staged.gradation.angle, 90.0f) << id;
    EXPECT_EQ(staged.selfShadowColor.w, 1.0f) << id;
    EXPECT_EQ(staged.flatShadowColor.x, 0.4f) << id;
    EXPECT_EQ(staged.depthOfField, 0) << id;
    EXPECT_EQ(staged.depthContrast, 0) << id;
  }
}

// The versus screen names each sample stage for the place it shows; the eleven stages that share
// the training room are all the training room.
TEST(SampleStageNames, NameThePlaceEachStageShows) {
  const char* const expected[11] = {
      "STREET AT DUSK", "TEMPLE COURT",    "SNOWY YARD",    "MARKET STREET",
      "SAVANNA VILLAGE", "RIVER PIER",     "SHRINE GARDEN", "OLD TOWN SQUARE",
      "HIGHLAND YARD",   "NIGHT ROOFTOP",  "LABORATORY"};
  for (int32_t id = 0; id < 11; ++id) EXPECT_EQ(datagen::StageName(id), expected[id]) << id;
  for (int32_t id = 11; id < 22; ++id) EXPECT_EQ(datagen::StageName(id), "TRAINING ROOM") << id;
}

TEST_F(StageManagerTest, EventsBecomeSignalsUntilThePoolJob) {
  Load(Pack(""));
  StageSignalList* signals = stage_.GetSignals();
  ASSERT_NE(signals, nullptr);
  stage_.Notify(2, 0, nullptr);  // no object: nothing
  stage_.Notify(13, 0, nullptr);
  stage_.Notify(-1, 0, nullptr);
  EXPECT_EQ(signals->Count(), 0);
  signals->Add()->kind = kSignalBlow;
  stage_.RunPoolJob();
  EXPECT_EQ(signals->Count(), 0);
  EXPECT_EQ(stage_.GetStageClock(), 1.0f);
}

}  // namespace

namespace {

// The sample stage's objects over frames: the crowd's motion runs and loops, the flags' cloth
// swings within its limit, the lamps blink through the frame script, and every object keeps
// its name.
TEST_F(StageManagerTest, TheSampleStageComesAlive) {
  Load(datagen::BuildStagePack(1));
  ASSERT_EQ(stage_.IsReady(), 1) << stage_.GetLoadError();
  StageObjectManager* objects = stage_.GetObjects();
  ASSERT_NE(objects, nullptr);
  ASSERT_NE(stage_.GetBaseObject(), nullptr);
  EXPECT_NE(stage_.GetBaseObject()->GetModel(), nullptr);
  for (const char* name : {"sky", "backdrop", "flag1", "flag2", "post1", "lamp2", "fan1", "FAN5"}) {
    EXPECT_NE(objects->FindByName(name), nullptr) << name;
  }
  EXPECT_EQ(objects->GetCount(), 13);  // sky, backdrop, two flags, posts and lamps, five fans
  StageObject* fan = objects->FindByName("fan1");
  StageObject* flag = objects->FindByName("flag1");
  StageObject* lamp = objects->FindByName("lamp1");
  ASSERT_NE(fan->GetMotion(), nullptr);
  EXPECT_EQ(fan->GetMotionIndex(), 0);
  EXPECT_EQ(fan->GetMotionFrame(), 11.0f);
  ASSERT_EQ(flag->GetSwingBoneCount(), 1);
  EXPECT_EQ(flag->GetMotionIndex(), 0);
  Mat44 clothBefore;
  flag->GetModel()->GetNodeWorldMatrix(2, clothBefore);
  stage_.Start(nullptr);
  bool lampOff = false;
  bool lampOn = false;
  float maxSwing = 0;
  for (int frame = 0; frame < 120; ++frame) {
    stage_.Update();
    const StageSwingBone& bone = flag->GetSwingBones()[0];
    maxSwing = std::max({maxSwing, std::abs(bone.angleX), std::abs(bone.angleZ)});
    if (lamp->GetAttributes() & kObjInvisible) lampOff = true; else lampOn = true;
  }
  // 11 + 120 frames, wrapped at the last frame (59).
  EXPECT_NEAR(fan->GetMotionFrame(), 11 + 120 - 2 * 59, 1e-3);
  EXPECT_LE(maxSwing, 0.34906584f);
  EXPECT_GT(maxSwing, 0.0f);
  EXPECT_TRUE(lampOff);
  EXPECT_TRUE(lampOn);
  EXPECT_EQ(stage_.GetStageClock(), 120.0f);
  // The flag waves: its cloth has turned about the pole.
  Mat44 clothAfter;
  flag->GetModel()->GetNodeWorldMatrix(2, clothAfter);
  EXPECT_GT(std::abs(clothAfter.m[0][2] - clothBefore.m[0][2]), 0.05f);
  stage_.Stop();
}

// Handles of deleted objects find nothing, and a slot reused gets a new generation.
TEST_F(StageManagerTest, ObjectHandlesAreChecked) {
  Load(Pack(""));
  StageObjectManager* objects = stage_.GetObjects();
  StageObject* a = objects->NewObject(1);
  const uint32_t handle = a->handle;
  EXPECT_EQ(objects->FromHandle(handle), a);
  objects->DeleteObject(a);
  EXPECT_EQ(objects->FromHandle(handle), nullptr);
  StageObject* b = objects->NewObject(2);
  EXPECT_NE(b->handle, handle);
  EXPECT_EQ(objects->FromHandle(handle), nullptr);
  EXPECT_EQ(objects->FromHandle(0), nullptr);
  EXPECT_EQ(objects->FromHandle(0xFFFFFFFF), nullptr);
}

TEST_F(StageManagerTest, HoldingMovesObjectsBetweenTheUpdateListAndTheHolder) {
  Load(Pack(""));
  StageObjectManager* objects = stage_.GetObjects();
  StageObject* holder = objects->NewObject(1);
  StageObject* a = objects->NewObject(2);
  StageObject* b = objects->NewObject(3);
  objects->Hold(a, holder, 0);
  objects->Hold(b, holder, 0);
  EXPECT_EQ(holder->firstHeld, a);
  EXPECT_EQ(a->nextHeld, b);
  EXPECT_EQ(objects->FirstUpdated(), holder);
  EXPECT_EQ(holder->updateNext, nullptr);
  objects->DeleteObject(holder);
  EXPECT_EQ(objects->FirstUpdated(), a);
  EXPECT_EQ(a->updateNext, b);
  EXPECT_EQ(a->GetHolder(), nullptr);
  EXPECT_EQ(a->GetHoldNode(), -1);
}

TEST_F(StageManagerTest, UtilAndObjectFunctionsFromAFrameScript) {
  Load(Pack("", "Setup.CreateScript('probe', 'Probe')",
            {{"probe", Text("local o = Object.NewObject('box')\n"
                       "Object.SetGroup(o, 'base', 'Effect')\n"
                       "Object.SetLoop(o, true)\n"
                       "Object.SetReflect(o, 0)\n"
                       "r0 = Util.GetRandom(0) r1 = Util.GetRandom(-3) r2 = Util.GetRandom(5, 5)\n"
                       "assert(r0 == 0 and r1 == 0 and r2 == 5)\n"
                       "for i = 1, 20 do local v = Util.GetRandom(1, 6) assert(v >= 1 and v <= 6) end\n"
                       "assert(Util.CheckSignal('NOPE', 0, 0, 0) == -1)\n"
                       "assert(Util.SearchSignal('UC', 0) == -1)\n"
                       "assert(Util.GetRoundCount() == -1)\n"
                       "Util.SetGroundRotate(90)\n")}}));
  ASSERT_EQ(stage_.IsReady(), 1) << stage_.GetLoadError();
  StageObject* box = stage_.GetObjects()->FindByName("box");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetGroupMask(), 9u);
  EXPECT_EQ(box->GetAttributes() & kObjLoop, 0u);  // true reads as the integer 0
  EXPECT_EQ(box->GetAttributes() & kObjReflect, 0u);
  // Reached only when every assertion of the script held.
  EXPECT_FLOAT_EQ(stage_.GetGroundRotation(), 1.5707964f);
}

}  // namespace


namespace {

// Integers truncate toward zero; a number read as text is the single float printed with
// "%.14g", so its rounding shows; a number where a group name is expected names no group.
TEST_F(StageManagerTest, ScriptNumbersFollowTheStageConventions) {
  Load(Pack("Setup.SetHemiUpper(1.9, 0.5, 0.5, 0.5)\n"
            "Setup.SetHemiUpper(-1.5, 0.25, 0.25, 0.25)\n"
            "Setup.SetHemiLower(2.9, 0.75, 0.75, 0.75)\n"
            "Setup.SetHemiMiddle('2', 0.125, '0x10', 'x')\n"
            "local o = Object.NewObject(0.1)\n"
            "Object.SetGroup(o, 4)\n"));
  ASSERT_EQ(stage_.IsReady(), 1) << stage_.GetLoadError();
  EXPECT_EQ(stage_.hemisphere[1][0].x, 0.5f);
  EXPECT_EQ(stage_.hemisphere[0][0].x, 0.25f);
  EXPECT_EQ(stage_.hemisphere[2][2].x, 0.75f);
  EXPECT_EQ(stage_.hemisphere[2][1].x, 0.125f);  // a string that reads as a number converts
  EXPECT_EQ(stage_.hemisphere[2][1].y, 16.0f);
  EXPECT_EQ(stage_.hemisphere[2][1].z, 0.0f);
  StageObject* object = stage_.GetObjects()->FindByName("0.10000000149012");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetGroupMask(), 0u);
}

}  // namespace

namespace {

// The battle's stage id picks the files of the stage table that the resource set loaded.
TEST_F(StageManagerTest, TheSetupsStageIdPicksItsFiles) {
  TempDataRoot root;
  datagen::DataTree tree = root.Tree();
  datagen::BuildStageContent(tree);
  StageResourceSet* set = StageResourceSet::Instance();
  ASSERT_EQ(set->Initialize(), kOk);
  ResourceRequest request(kRequestStage);
  request.words[1] = 2;
  set->Request(request, 1);
  ASSERT_EQ(set->IsReady(request), 1);
  BattleSetup setup{};
  setup.stageId = 2;
  stage_.Load(&setup);
  EXPECT_EQ(stage_.IsReady(), 1) << stage_.GetLoadError();
  EXPECT_EQ(stage_.GetStageId(), 2);
  EXPECT_NE(stage_.GetFiles().ambienceCues, nullptr);
  EXPECT_EQ(stage_.GetObjects()->GetCount(), 13);
  // The snowy yard's fog, as its set-up script sets it.
  EXPECT_EQ(stage_.fog.start, datagen::StageLookOf(2).fogNear);
  stage_.Unload();
  set->Release(request);
  set->Shutdown();
}

}  // namespace

namespace {

// The stage draws inside six post-effect passes while it is started, and in none after Stop.
TEST_F(StageManagerTest, StartInstallsTheSixHooksAndStopClearsThem) {
  Load(Pack(""));
  PostEffectRenderer& post = PostEffectRenderer::Instance();
  const DrawHook stageHooks[] = {kHookReflection, kHookRefraction, kHookBgShadowReceiver,
                                 kHookBgShadowCaster, kHookNonVelocity, kHookLensFlare};
  stage_.Start(nullptr);
  for (DrawHook hook : stageHooks) EXPECT_NE(post.hooks[hook], nullptr) << hook;
  EXPECT_EQ(post.hooks[kHookCharaShadow], nullptr);  // the characters' own
  EXPECT_EQ(stage_.GetStartCount(), 0);
  stage_.Stop();
  for (DrawHook hook : stageHooks) EXPECT_EQ(post.hooks[hook], nullptr) << hook;
  RoundStartInfo nextRound{};
  nextRound.roundIndex = 1;
  stage_.RunPoolJob();
  stage_.Start(&nextRound);  // a later round keeps the stage clock and counts the start
  EXPECT_EQ(stage_.GetStartCount(), 1);
  EXPECT_EQ(stage_.GetStageClock(), 1.0f);
  EXPECT_EQ(stage_.GetRoundClock(), 0.0f);
  stage_.Stop();
  stage_.Start(nullptr);  // a new match starts the clock again
  EXPECT_EQ(stage_.GetStartCount(), 0);
  EXPECT_EQ(stage_.GetStageClock(), 0.0f);
  stage_.Stop();
}

// Dimming darkens the fog toward grey and pulls it in to the camera.
TEST_F(StageManagerTest, FullDimmingGivesTheDarkFog) {
  Load(Pack("Setup.SetFog(false, 10, 200, 1, 1, 1, 1, 1, 1)"));
  stage_.SetDimLevel(1.0f);
  StageFog fog;
  Vec4 color;
  stage_.DimmedFog(&fog, &color);
  EXPECT_EQ(fog.enabled, 1);
  EXPECT_FLOAT_EQ(fog.color1.x, 0.3f);
  EXPECT_EQ(fog.color1.w, 0.0f);
  EXPECT_EQ(fog.color2.x, 0.0f);
  EXPECT_EQ(fog.start, 0.0f);
  EXPECT_FLOAT_EQ(fog.end, 0.01f);
  EXPECT_FLOAT_EQ(color.y, 0.3f);
  stage_.SetDimLevel(0.0f);
  stage_.DimmedFog(&fog, &color);
  EXPECT_EQ(fog.enabled, 0);
  EXPECT_EQ(color.x, 1.0f);
}

}  // namespace

namespace {

// During the entrances the ambience swells over 30 frames, its gain reaching the mixer row, and
// fades when the round is called; a decided round brings the round-end ambience after the
// finishing freeze, which fades with the winner's pose.
TEST_F(StageManagerTest, TheAmbienceFollowsTheRound) {
  Load(Pack(""));
  stage_.RunPoolJob();  // the stage clock leaves 0
  StageAmbienceInputs in;
  in.phase = 0;
  for (int i = 0; i < 16; ++i) stage_.StepAmbience(in);  // the first frame only starts it
  EXPECT_EQ(stage_.ambienceState, 0);
  EXPECT_NEAR(stage_.ambienceLevel, 0.5f, 1e-5);
  EXPECT_NEAR(SoundMixer::GetRow(4).gain, 0.5f, 1e-5);
  for (int i = 0; i < 20; ++i) stage_.StepAmbience(in);
  EXPECT_EQ(stage_.ambienceLevel, 1.0f);
  EXPECT_EQ(stage_.ambienceStep, 1);
  in.phase = 1;
  stage_.StepAmbience(in);
  EXPECT_EQ(stage_.ambienceStep, 2);
  EXPECT_NEAR(stage_.ambienceLevel, 1.0f - 1.0f / 130.0f, 1e-6);
  for (int i = 0; i < 130; ++i) stage_.StepAmbience(in);
  EXPECT_EQ(stage_.ambienceState, -1);
  EXPECT_EQ(SoundMixer::GetRow(4).gain, 0.0f);
  // Round end with a winner, flags clear: the round-end ambience.
  in.phase = 3;
  in.finish = 1;
  in.flags = 0x4;
  stage_.StepAmbience(in);
  EXPECT_EQ(stage_.ambienceState, -1);  // flag 0x4 holds it back
  in.flags = 0;
  in.decided = true;
  stage_.StepAmbience(in);
  EXPECT_EQ(stage_.ambienceState, 1);
  stage_.StepAmbience(in);
  EXPECT_EQ(stage_.ambienceStep, 0);  // waits for the finishing freeze
  in.step = 0;
  stage_.StepAmbience(in);
  EXPECT_EQ(stage_.ambienceStep, 1);
  in.step = 1;
  stage_.StepAmbience(in);
  EXPECT_EQ(stage_.ambienceStep, 2);
  for (int i = 0; i < 31; ++i) stage_.StepAmbience(in);
  EXPECT_EQ(stage_.ambienceLevel, 1.0f);
  in.phase = 5;
  stage_.StepAmbience(in);  // step 3 -> 6
  for (int i = 0; i < 151; ++i) stage_.StepAmbience(in);
  EXPECT_EQ(stage_.ambienceState, -1);
  EXPECT_EQ(stage_.ambienceLevel, 0.0f);
}

}  // namespace
