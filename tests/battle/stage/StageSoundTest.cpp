// The stage's sound controller and the Sound library: pan and distance values for points around
// the camera, parameter values (distance, inverse distance, pans, x position), the round level
// and its fade, slot stealing by play time with automatic cues kept, fixed slots, stopping, and
// the library from a set-up script with the sample stage's cue sheets on the sound layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/stage/StageManager.h"
#include "battle/stage/StageSoundController.h"
#include "platform/audio/CriAuPlayer.h"
#include "platform/audio/FakeDirectSound.h"
#include "platform/system/DebugOutput.h"
#include "sound/CriSmpSoundOutput.h"
#include "sound/SoundManager.h"
#include "tests/battle/stage/ScriptStageFixture.h"
#include "tests/script/ScriptTestSupport.h"
#include "tools/datagen/EmbWriter.h"
#include "tools/datagen/StageContent.h"

namespace {

constexpr Vec4 kEye{0, 1, 0, 1};

TEST(StageSoundPan, PointsAroundTheCamera) {
  const struct {
    Vec4 point;
    float pan3d, pan2d;
    float tolerance;
  } cases[] = {
      {{0, 1, 5, 1}, 0.5f, 0.5f, 1e-5f},          // ahead
      {{5, 1, 0, 1}, 0.75f, 1.0f, 1e-5f},         // +x
      {{-5, 9, 0, 1}, 0.25f, 0.0f, 1e-5f},        // -x, height ignored
      {{-0.01f, 1, -5, 1}, 0.0f, 0.0f, 1e-3f},    // behind on the -x side
      {{0.01f, 1, -5, 1}, 1.0f, 1.0f, 1e-3f},     // behind on the +x side
      {{5, 1, 5, 1}, 0.625f, 0.75f, 1e-5f},       // 45 degrees right
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(StageSoundController::Calc3DPan(kEye, c.point), c.pan3d, c.tolerance) << c.point.x << "," << c.point.z;
    EXPECT_NEAR(StageSoundController::Calc2DPan(kEye, c.point), c.pan2d, c.tolerance) << c.point.x << "," << c.point.z;
  }
  EXPECT_EQ(StageSoundController::CalcDistance(kEye, Vec4{0, 4, 0, 1}), 0.0f) << "3 above the camera";
  EXPECT_FLOAT_EQ(StageSoundController::CalcDistance(kEye, Vec4{3, -2, 4, 1}), 5.0f);
}

TEST(StageSoundPan, ParameterValuesForASource) {
  StageListener listener{Vec4{2, 1, 0, 1}, Vec4{0, 0, 1, 0}};
  const struct {
    int32_t kind;
    float range;
    Vec4 source;
    float value;  // before the clamp to 0..1
  } cases[] = {
      {kSoundParamDistance, 0, {2, 5, 4, 1}, 4.0f},
      {kSoundParamDistance, 10, {2, 5, 4, 1}, 0.4f},
      {kSoundParamInvDistance, 10, {6, 0, 0, 1}, 0.6f},
      {kSoundParamInvDistance, 10, {2, 0, 12, 1}, -0.2f},
      {kSoundParam2dPan, 0, {7, 0, 0, 1}, 1.0f},     // right of the forward direction
      {kSoundParam3dPan, 0, {7, 0, 0, 1}, 0.75f},
      {kSoundParam2dPan, 0, {-3, 0, 0, 1}, 0.0f},    // left
      {kSoundParam3dPan, 0, {-3, 0, 0, 1}, 0.25f},
      {kSoundParam3dPan, 0, {2, 0, -9, 1}, 0.75f},   // behind (checked below)
      {kSoundParamXPos, 4, {0, 0, 0, 1}, 0.75f},     // eye x 2 over 2 x 4, plus 0.5
      {kSoundParamXPos, 0, {0, 0, 0, 1}, 2.5f},
      {9, 0, {0, 0, 0, 1}, 0.5f},
  };
  for (const auto& c : cases) {
    StageSoundParamInfo info{};
    info.kind = c.kind;
    info.range = c.range;
    const float expected = c.value;
    const float value = StageSoundController::ParameterValue(info, c.source, listener);
    if (c.kind == kSoundParam3dPan && c.source.z < 0) {
      // Straight behind: the cosine -1 is held at 0, acos gives 90 degrees, the side test is 0
      // (not negative): 0.25 of a turn right of centre.
      EXPECT_NEAR(value, 0.75f, 1e-5f);
    } else {
      EXPECT_NEAR(value, expected, 1e-5f) << c.kind << " " << c.source.x << "," << c.source.z;
    }
  }
}

TEST(StageSoundLevel, RoundPhasesSetTheLevel) {
  StageSoundController sound(nullptr);
  EXPECT_EQ(sound.IsLoaded(), 0);
  EXPECT_EQ(sound.StepLevel(2, 0, 1.0f), 1.0f);
  EXPECT_EQ(sound.StepLevel(3, 0, 0.5f), 0.5f) << "round end follows the frame step";
  EXPECT_EQ(sound.StepLevel(2, 0x4, 1.0f), 0.0f);
  EXPECT_EQ(sound.StepLevel(2, 0x8, 1.0f), 0.0f);
  EXPECT_EQ(sound.StepLevel(7, 0, 1.0f), 0.0f);
  sound.StepLevel(2, 0, 1.0f);
  int frames = 0;
  while (sound.StepLevel(5, 0, 1.0f) > 0 && frames < 1000) ++frames;
  EXPECT_LE(frames + 1, 150);
  EXPECT_GE(frames + 1, 149);
  EXPECT_EQ(sound.StepLevel(15, 0, 1.0f), 0.0f);
  sound.StepLevel(2, 0, 1.0f);
  // Without cue sheets nothing happens.
  sound.InitCueTable(4);
  EXPECT_EQ(sound.GetCueCount(), 0);
  const Vec4 p{0, 0, 0, 1};
  sound.PlayCue(0, &p);
  EXPECT_EQ(sound.Slot(0).cue, -1);
}

class StageSoundLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetDirectSoundProvider(&card_);
    ASSERT_EQ(SoundManager::Initialize(work_.data()), kOk);
    common_ = datagen::BuildStageCommonCues(1);
    ambience_ = datagen::BuildStageAmbienceCues(1);
    files_.Clear();
    files_.commonCues = common_.data();
    files_.commonCuesSize = static_cast<int32_t>(common_.size());
    files_.ambienceCues = ambience_.data();
    files_.ambienceCuesSize = static_cast<int32_t>(ambience_.size());
  }
  void TearDown() override {
    SoundManager::Finalize();
    platform::SetDirectSoundProvider(nullptr);
  }

  platform::FakeDirectSound card_;
  std::vector<uint8_t> work_ = std::vector<uint8_t>(SoundManager::kWorkSize);
  datagen::Bytes common_, ambience_;
  StageFiles files_;
};

TEST_F(StageSoundLayer, TheEighthCueTakesTheLongestPlayingSlot) {
  StageSoundController sound(&files_);
  ASSERT_EQ(sound.IsLoaded(), 1);
  sound.InitCueTable(10);
  ASSERT_EQ(sound.GetCueCount(), 10);
  sound.SetCueInfo(1, -1, 1, 0);  // automatic: never taken away
  const Vec4 at{1, 0, 2, 1};
  for (int32_t cue = 0; cue < 7; ++cue) sound.PlayCue(cue, &at);
  for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(sound.Slot(i).cue, i);
  EXPECT_EQ(sound.Slot(2).position.z, 2.0f);
  EXPECT_NE(sound.Slot(2).flags & kStageSlotChanged, 0u);
  const int32_t counters[7] = {5, 9, 3, 9, 1, 9, 0};
  for (int32_t i = 0; i < 7; ++i) sound.Slots()[i].counter = counters[i];
  sound.PlayCue(7, &at);
  EXPECT_EQ(sound.Slot(5).cue, 7) << "the later of the two longest non-automatic slots";
  EXPECT_EQ(sound.Slot(5).counter, 0);
  EXPECT_EQ(sound.Slot(3).cue, 3);
  EXPECT_EQ(sound.Slot(1).cue, 1);
  // A fixed slot is reused even while another cue plays there, keeping its counter.
  sound.SetCueInfo(8, 3, 0, 0);
  sound.PlayCue(8, &at);
  EXPECT_EQ(sound.Slot(3).cue, 8);
  EXPECT_EQ(sound.Slot(3).counter, 9);
  sound.PlayCue(8, nullptr);
  EXPECT_EQ(sound.Slot(3).position.w, 0.0f);
  // Stop frees every slot of the cue; an index outside the table is ignored.
  sound.StopCue(8);
  EXPECT_EQ(sound.Slot(3).cue, -1);
  sound.PlayCue(10, &at);
  sound.PlayCue(-1, &at);
  EXPECT_EQ(sound.Slot(3).cue, -1);
}

TEST_F(StageSoundLayer, AutomaticCuesStartEachMatchAndHoldTheirSlots) {
  StageSoundController sound(&files_);
  ASSERT_EQ(sound.IsLoaded(), 1);
  sound.InitCueTable(9);
  for (int32_t cue = 0; cue < 9; ++cue) sound.SetCueInfo(cue, cue == 4 ? 6 : -1, cue != 8 ? 1 : 0, 0);
  sound.StartAutoCues();
  // Cue 4 sits in its fixed slot 6; the others fill the free slots in order until none is free.
  EXPECT_EQ(sound.Slot(6).cue, 4);
  EXPECT_EQ(sound.Slot(0).cue, 0);
  EXPECT_EQ(sound.Slot(3).cue, 3);
  EXPECT_EQ(sound.Slot(4).cue, 5);
  EXPECT_EQ(sound.Slot(5).cue, 6);
  EXPECT_EQ(sound.AllocateSlot(), -1) << "all seven hold automatic cues";
  const Vec4 at{0, 0, 0, 1};
  sound.PlayCue(8, &at);
  for (int32_t i = 0; i < 7; ++i) EXPECT_NE(sound.Slot(i).cue, 8);
  sound.StopAll();
  for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(sound.Slot(i).cue, -1);
}

TEST_F(StageSoundLayer, PositionalParametersFollowTheListener) {
  StageSoundController sound(&files_);
  ASSERT_EQ(sound.IsLoaded(), 1);
  sound.InitCueTable(2);
  sound.SetCueInfo(0, -1, 0, 2);
  StageSoundParamInfo* near = sound.Param(0, 0);
  StageSoundParamInfo* pan = sound.Param(0, 1);
  ASSERT_NE(near, nullptr);
  ASSERT_NE(pan, nullptr);
  EXPECT_EQ(sound.Param(0, 2), nullptr);
  EXPECT_EQ(sound.Param(1, 0), nullptr);
  near->kind = kSoundParamInvDistance;
  near->range = 10;
  pan->kind = kSoundParam2dPan;
  const StageListener listener{Vec4{0, 1, 0, 1}, Vec4{0, 0, 1, 0}};
  const Vec4 at{4, 0, 0, 1};
  sound.PlayCue(0, &at);
  sound.UpdateSlotParameters(0, listener);
  EXPECT_NEAR(sound.LastValue(0, 0), 0.6f, 1e-5f);
  EXPECT_NEAR(sound.LastValue(0, 1), 1.0f, 1e-5f);
  const Vec4 far{0, 0, 12, 1};
  sound.StopCue(0);
  sound.PlayCue(0, &far);
  sound.UpdateSlotParameters(0, listener);
  EXPECT_EQ(sound.LastValue(0, 0), 0.0f) << "clamped";
  EXPECT_NEAR(sound.LastValue(0, 1), 0.5f, 1e-5f);
}

using stagetest::Text;

TEST_F(StageSoundLayer, ScriptsBuildTheirCueTable) {
  SetScriptHeap(&ScriptTestHeap());
  {
    datagen::EmbWriter writer;
    writer.Add("setup0.lua", Text(
        "Sound.Init(4)\n"
        "Sound.SetCueInfo(2, 5, 1, 2)\n"
        "Sound.SetParamInfo(2, 0, 'Distance', 'inv distance', nil, 3.7, 12)\n"
        "Sound.SetParamInfo(2, 1, 'a_control_name_that_is_far_too_long_to_keep', 7, nil, -2.9, 0)\n"
        "Sound.SetParamInfo(2, 2, 'Beyond', 1, nil, 0, 0)\n"
        "Sound.SetParamInfo(9, 0, 'Beyond', 1, nil, 0, 0)\n"
        "Sound.SetCueInfo(3, -1, 0, 1)\n"
        "Sound.SetParamInfo(3, 0, nil, 'SIDEWAYS', nil, 0, 0)\n"
        "assert(Sound.CalcDistance(3, 0, 4) == 5)\n"
        "assert(Sound.Calc3DPan(0, 0, 5) == 0.5)\n"
        "assert(Sound.Calc2DPan(5, 0, 0) == 1)\n"
        "Sound.Play(1, 1, 2, 3)\n"
        "Sound.SetParameter(1, 'Pan', 0.25)\n"
        "Sound.SetParameter(1)\n"));
    auto pack = writer.Build();
    StageFiles files = files_;
    files.pack = pack.data();
    files.packSize = static_cast<int32_t>(pack.size());
    StageManager stage;
    stage.LoadFiles(files, 1);
    ASSERT_EQ(stage.IsReady(), 1) << stage.GetLoadError();
    StageSoundController* sound = stage.GetSound();
    ASSERT_NE(sound, nullptr);
    ASSERT_EQ(sound->GetCueCount(), 4);
    const StageSoundCue* cue = sound->Cue(2);
    EXPECT_EQ(cue->flags, kStageCueAutomatic);
    EXPECT_EQ(cue->slot, 5);
    ASSERT_EQ(cue->parameterCount, 2);
    EXPECT_STREQ(cue->parameters[0].name, "Distance");
    EXPECT_EQ(cue->parameters[0].kind, kSoundParamInvDistance);
    EXPECT_EQ(cue->parameters[0].node, 3);
    EXPECT_EQ(cue->parameters[0].range, 12.0f);
    EXPECT_STREQ(cue->parameters[1].name, "a_control_name_that_is_far_too_");
    EXPECT_EQ(cue->parameters[1].kind, 7) << "numbers are kept as they are";
    EXPECT_EQ(cue->parameters[1].node, -2);
    EXPECT_STREQ(sound->Cue(3)->parameters[0].name, "");
    EXPECT_EQ(sound->Cue(3)->parameters[0].kind, 0);
    EXPECT_EQ(sound->Slot(0).cue, 1);
    EXPECT_EQ(sound->Slot(0).position.z, 3.0f);
    EXPECT_EQ(sound->Slot(0).position.w, 1.0f);
    // A fresh match starts the automatic cue in its fixed slot.
    stage.Start(nullptr);
    EXPECT_EQ(sound->Slot(5).cue, 2);
    EXPECT_EQ(sound->Slot(0).cue, -1);
    stage.Unload();
    EXPECT_EQ(SoundManager::GetCueSheet(kStageAmbienceSheet), nullptr) << "unloaded with the stage";
  }
  SetScriptHeap(nullptr);
}

TEST_F(StageSoundLayer, TheSampleCrowdMurmurStartsWithTheMatch) {
  SetScriptHeap(&ScriptTestHeap());
  {
    const datagen::Bytes pack = datagen::BuildStagePack(1);
    StageFiles files = files_;
    files.pack = pack.data();
    files.packSize = static_cast<int32_t>(pack.size());
    StageManager stage;
    stage.LoadFiles(files, 1);
    ASSERT_EQ(stage.IsReady(), 1) << stage.GetLoadError();
    StageSoundController* sound = stage.GetSound();
    ASSERT_EQ(sound->GetCueCount(), 2);
    EXPECT_EQ(sound->Cue(0)->parameters[0].kind, kSoundParam3dPan);
    EXPECT_NE(sound->Cue(0)->parameters[0].object, nullptr);
    EXPECT_EQ(sound->Cue(0)->parameters[1].range, 40.0f);
    stage.Start(nullptr);
    EXPECT_EQ(sound->Slot(0).cue, 0);
    // The crowd stands ahead of a camera at (0, 1, -5) looking at the ring: centre pan, and a
    // little softer for the distance.
    const StageListener listener{Vec4{0, 1, -5, 1}, Vec4{0, 0, 1, 0}};
    sound->UpdateSlotParameters(0, listener);
    EXPECT_NEAR(sound->LastValue(0, 0), 0.5f, 0.02f);
    EXPECT_GT(sound->LastValue(0, 1), 0.5f);
    EXPECT_LT(sound->LastValue(0, 1), 0.8f);
    stage.Unload();
  }
  SetScriptHeap(nullptr);
}

// The entrance and round-end ambience loop on voice 4 until the machine stops them: once faded
// out the voice is stopped, and the stage's unload stops one still sounding, so no player still
// uses the ambience sheet when the stage unloads it.
TEST_F(StageSoundLayer, AFadedAmbienceStopsItsVoice) {
  SetScriptHeap(&ScriptTestHeap());
  {
    const datagen::Bytes pack = datagen::BuildStagePack(1);
    StageFiles files = files_;
    files.pack = pack.data();
    files.packSize = static_cast<int32_t>(pack.size());
    StageManager stage;
    stage.LoadFiles(files, 1);
    ASSERT_EQ(stage.IsReady(), 1) << stage.GetLoadError();
    stage.RunPoolJob();  // the stage clock leaves 0
    auto ambienceSounds = [] {
      int32_t error = 0;
      platform::CriAuPlayer* player = SoundManager::GetPlayer(4);
      return player != nullptr && player->GetStatus(error) != platform::CriAuPlayer::kStatusStop;
    };
    // The entrance ambience: 30 frames up, then 130 down once the round is called.
    StageAmbienceInputs in;
    in.phase = 0;
    stage.StepAmbience(in);
    EXPECT_TRUE(ambienceSounds());
    for (int i = 0; i < 40; ++i) stage.StepAmbience(in);
    in.phase = 1;
    for (int i = 0; i < 129; ++i) stage.StepAmbience(in);
    EXPECT_TRUE(ambienceSounds()) << "still fading";
    for (int i = 0; i < 3; ++i) stage.StepAmbience(in);
    EXPECT_EQ(stage.ambienceState, -1);
    EXPECT_FALSE(ambienceSounds()) << "stopped once faded out";
    // The round-end ambience of a round won by a knock-out, swelling after the finishing freeze
    // and faded with the winner's pose.
    in.phase = 3;
    in.finish = 1;
    in.decided = true;
    stage.StepAmbience(in);
    EXPECT_EQ(stage.ambienceState, 1);
    EXPECT_TRUE(ambienceSounds());
    in.step = 0;
    stage.StepAmbience(in);
    in.step = 1;
    for (int i = 0; i < 40; ++i) stage.StepAmbience(in);
    in.phase = 5;
    for (int i = 0; i < 149; ++i) stage.StepAmbience(in);
    EXPECT_TRUE(ambienceSounds()) << "still fading";
    for (int i = 0; i < 3; ++i) stage.StepAmbience(in);
    EXPECT_EQ(stage.ambienceState, -1);
    EXPECT_FALSE(ambienceSounds()) << "stopped once faded out";
    // A battle that ends while the ambience still sounds stops it before the sheet goes.
    in = StageAmbienceInputs{};
    in.phase = 0;
    stage.StepAmbience(in);
    EXPECT_TRUE(ambienceSounds());
    platform::DebugCapture capture;
    stage.Unload();
    EXPECT_FALSE(capture.Contains("detached")) << "no player used the sheet any more";
  }
  SetScriptHeap(nullptr);
}

}  // namespace
