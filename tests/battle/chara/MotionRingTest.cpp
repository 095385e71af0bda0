// The motion players of a character's scripts, the extra layers of the blend track, the dust of a
// hit reaction, and the effect objects a script spawns, ends and hits with.
#include <cstring>
#include <vector>

#include "battle/CameraManager.h"
#include "battle/EffectObjectManager.h"
#include "battle/chara/AttackBoxRecord.h"
#include "battle/chara/CharacterCollisionPasses.h"
#include "battle/modules/BattleEffectObjects.h"
#include "battle/vfx/VfxLinks.h"
#include "battle/vfx/VfxManager.h"
#include "graphics/model/Motion.h"
#include "graphics/model/MotionChannels.h"
#include "tests/battle/chara/CharaTestSupport.h"
#include "tools/datagen/CharacterCameraContent.h"
#include "tools/datagen/CharacterContent.h"
#include "tests/battle/chara/TwoFighters.h"

namespace {

using charatest::ScriptCommand;

class MotionRing : public fighters::TwoFighters {};

TEST_F(MotionRing, EachScriptStartTakesTheNextPlayerOfTheRing) {
  BattleCharacter* c = defender();
  c->OnScriptFrame();
  c->OnMotionTrack(0, 0, 0, 0.0f);
  const int32_t first = c->GetMotionSlot();
  ASSERT_GE(first, 0);
  ASSERT_LT(first, 3);
  EXPECT_EQ(c->GetCurrentMotion(), c->MotionPlayer(first));
  for (int32_t step = 1; step <= 4; ++step) {
    const int32_t before = c->GetMotionSlot();
    c->OnScriptStart(0);
    EXPECT_EQ(c->GetMotionSlot(), (first + step) % 3) << step;
    EXPECT_EQ(c->GetPreviousMotionSlot(), before) << step;
    EXPECT_EQ(c->GetCurrentMotion(), nullptr);  // until the script's motion track plays
    c->OnScriptFrame();
    c->OnMotionTrack(0, 0, 0, 0.0f);
    EXPECT_EQ(c->GetCurrentMotion(), c->MotionPlayer((first + step) % 3));
  }
  // A script without a motion track leaves the ring where it is.
  const int32_t slot = c->GetMotionSlot();
  c->OnScriptStart(0);
  c->OnScriptStart(0);
  EXPECT_EQ(c->GetMotionSlot(), (slot + 1) % 3);
}

TEST_F(MotionRing, LayerZeroTakesTwoPlayersAFrameAtMost) {
  BattleCharacter* c = defender();
  c->OnScriptFrame();
  const int32_t slot = c->GetMotionSlot();
  c->OnMotionTrack(0, 0, 0x8, 3.0f);
  c->OnMotionTrack(0, 1, 0x1, 2.0f);
  c->OnMotionTrack(0, 0, 0, 1.0f);  // a third record of the frame is ignored
  ASSERT_EQ(c->GetMotionLayerCount(), 2);
  EXPECT_EQ(c->GetMotionLayer(0).motion, c->MotionPlayer(slot));
  EXPECT_EQ(c->GetMotionLayer(1).motion, c->MotionPlayer((slot + 1) % 3));
  EXPECT_EQ(c->GetMotionLayer(0).value, 0x8);
  EXPECT_EQ(c->GetMotionLayer(1).value, 0x1);
  EXPECT_EQ(c->GetMotionLayer(0).motion->Frame(), 3u << 16);
  EXPECT_EQ(c->GetMotionLayer(1).motion->Frame(), 2u << 16);
  EXPECT_EQ(c->GetCurrentMotion(), c->MotionPlayer(slot));
  c->OnScriptFrame();
  EXPECT_EQ(c->GetMotionLayerCount(), 0);
}

TEST_F(MotionRing, AHeldCharacterPlaysOnItsOpponentsMotionSet) {
  BattleCharacter* held = defender();
  held->OnScriptFrame();
  held->OnMotionTrack(0, 0, 0, 0.0f);
  const int32_t before = held->GetMotionSlot();
  held->ChangeHeldByOpponent(1);
  held->OnScriptStart(0);
  EXPECT_EQ(held->GetMotionSlot(), 4);  // 3 + the opponent's player index
  EXPECT_EQ(held->GetPreviousMotionSlot(), before);
  ASSERT_NE(held->MotionPlayer(4), nullptr);
  held->OnScriptFrame();
  held->OnMotionTrack(0, 0, 0, 0.0f);
  held->OnMotionTrack(0, 0, 0, 0.0f);
  EXPECT_EQ(held->GetMotionLayer(0).motion, held->MotionPlayer(4));
  EXPECT_EQ(held->GetMotionLayer(1).motion, held->MotionPlayer(4));
  // Released, the next script goes back into the ring.
  held->ChangeHeldByOpponent(0);
  held->OnScriptStart(0);
  EXPECT_EQ(held->GetMotionSlot(), (4 + 1) % 3);
  EXPECT_EQ(held->GetPreviousMotionSlot(), 4);
}

TEST_F(MotionRing, BlendIdsThreeAndFourSetTheExtraLayersForOneFrame) {
  BattleCharacter* c = defender();
  const float rates[6] = {0.25f, 0, 0, 0, 0, 0};
  const float weights[6] = {0.75f, 0, 0, 0, 0, 0};
  c->OnScriptFrame();
  c->OnBlendTrack(3, 1, rates, weights, 2.0f);
  c->OnBlendTrack(4, 2, rates, weights, 2.0f);
  EXPECT_EQ(c->GetExtraLayer(0).kind, 1);
  EXPECT_FLOAT_EQ(c->GetExtraLayer(0).weight, 0.75f);
  EXPECT_FLOAT_EQ(c->GetExtraLayer(0).rate, 0.25f);
  EXPECT_EQ(c->GetExtraLayer(1).kind, 2);
  c->OnScriptFrame();
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(c->GetExtraLayer(i).kind, -1);
    EXPECT_EQ(c->GetExtraLayer(i).motion, nullptr);
    EXPECT_FLOAT_EQ(c->GetExtraLayer(i).weight, 1.0f);
  }
  EXPECT_FLOAT_EQ(c->GetCameraMotionScale(), 1.0f);
}

TEST_F(MotionRing, ThePoseIsMissingWhileTheScriptSaysSo) {
  BattleCharacter* c = defender();
  c->OnScriptFrame();
  c->OnMotionTrack(0, 0, 0, 0.0f);
  c->BuildPose();
  EXPECT_EQ(c->IsPoseMissing(), 0);
  c->SetStateFlagsWord(0x100000);
  c->BuildPose();
  EXPECT_EQ(c->IsPoseMissing(), 1);
}

// Command 17 slows the special values' rate for the frame it is issued in only.
TEST_F(MotionRing, TheSlowRateOfCommandSeventeenLastsOneScriptFrame) {
  BattleCharacter* c = defender();
  c->OnScriptFrame();
  c->ExecuteScriptCommand(ScriptCommand(0, 17, {-1}).data());
  EXPECT_EQ(c->GetSpecialValues().rateSlow, 1);
  EXPECT_FLOAT_EQ(c->GetSpecialValues().rateSign, -1.0f);
  c->OnScriptFrame();
  EXPECT_EQ(c->GetSpecialValues().rateSlow, 0);
  EXPECT_FLOAT_EQ(c->GetSpecialValues().rateSign, 0.0f);
}

// ---- the scripted camera of extra layer B ----

class RecordingCamera final : public CameraManager {
 public:
  void Load(const BattleSetup*) override {}
  int32_t IsReady() override { return 1; }
  void Start(const RoundStartInfo*) override {}
  void Stop() override {}
  void Unload() override {}
  void Notify(int32_t, intptr_t, void*) override {}
  Camera* GetCamera() override { return nullptr; }
  const Mat44* GetViewProjection() override { return nullptr; }
  void UpdateCameraMatrices(Mat44*, Mat44*) override {}
  void GetEyeAndInterest(Vec4*, Vec4*) override {}
  void SetScriptedCamera(const Motion* motion, const Mat44* placement, int32_t mirror, float weight) override {
    ++calls;
    // The camera's own steps: the motion's eye, placed by the matrix, x negated when mirrored.
    const MotionChannels channels = motion->Channels();
    ASSERT_TRUE(channels.HasComponent(0));
    const Vec4 local = channels.Component(0);
    const Mat44& m = *placement;
    eye = Vec4{local.x * m.m[0][0] + local.y * m.m[1][0] + local.z * m.m[2][0] + m.m[3][0],
               local.x * m.m[0][1] + local.y * m.m[1][1] + local.z * m.m[2][1] + m.m[3][1],
               local.x * m.m[0][2] + local.y * m.m[1][2] + local.z * m.m[2][2] + m.m[3][2], 1.0f};
    if (mirror == 1) eye.x = -eye.x;
    lastMirror = mirror;
    lastWeight = weight;
  }
  int32_t calls = 0;
  Vec4 eye = {};
  int32_t lastMirror = -1;
  float lastWeight = 0.0f;
};

class ScriptedCamera : public fighters::TwoFighters {
 protected:
  void SetUp() override {
    TwoFighters::SetUp();
    BattleSystem::Instance().InstallModuleDirectly(kModuleCamera, &camera);
  }
  void TearDown() override {
    BattleSystem::Instance().InstallModuleDirectly(kModuleCamera, nullptr);
    TwoFighters::TearDown();
  }
  RecordingCamera camera;
};

// The sample super move swoops the camera round to the fighter's face: at the end of the swoop
// the eye is on the camera's side of the stage (z < 0) and in front of the fighter, for either
// side of the stage.
TEST_F(ScriptedCamera, ASuperSwoopsTheCameraRoundToTheFightersFace) {
  for (BattleCharacter* c : {defender(), attacker()}) {
    BattleCharacter* other = c == defender() ? attacker() : defender();
    other->OnScriptFrame();  // the other plays no camera motion
    c->PlayScript(datagen::kSampleSuper);
    c->AdvanceScript(0);  // the script's first frame
    ASSERT_NE(c->GetExtraLayer(1).motion, nullptr);
    c->AdvanceScript(FixedFromInt(datagen::kSuperCameraFrames - 1));
    ASSERT_NE(c->GetExtraLayer(1).motion, nullptr);
    const int32_t before = camera.calls;
    c->DriveCameraMotion();
    ASSERT_EQ(camera.calls, before + 1);
    EXPECT_EQ(camera.lastMirror, c->GetFacing());
    EXPECT_FLOAT_EQ(camera.lastWeight, 1.0f);
    const float ahead = c->GetFacing() == 0 ? 1.0f : -1.0f;
    const float x = c->GetPosition()->x;
    EXPECT_LT(camera.eye.z, -1.0f) << c->GetPlayerIndex();
    EXPECT_GT((camera.eye.x - x) * ahead, 1.0f) << c->GetPlayerIndex() << " eye x " << camera.eye.x;
    EXPECT_LT((camera.eye.x - x) * ahead, 3.0f) << c->GetPlayerIndex();
    c->OnScriptFrame();
  }
}

// The continue count-down and game-over poses show one fighter alone at its start position while
// the battle camera stays where the fight ended, which may be a whole screen away: the pose's
// own camera frames the fighter from the usual side, wherever it stands, for as long as the pose
// is held (the count-down lasts ten seconds).
TEST_F(ScriptedCamera, TheContinueAndGameOverPosesFrameTheFighterWhereverItStands) {
  for (int32_t pose : {int32_t{datagen::kSampleContinue}, datagen::kSampleContinue + 2}) {
    for (BattleCharacter* c : {defender(), attacker()}) {
      SCOPED_TRACE(testing::Message() << "pose " << pose << " player " << c->GetPlayerIndex());
      BattleCharacter* other = c == defender() ? attacker() : defender();
      other->OnScriptFrame();
      other->SetTimeScales(0);  // the other fighter is hidden and still
      c->SetTimeScales(FixedFromInt(1));
      const float x = c->GetPlayerIndex() == 0 ? -1.5f : 1.5f;
      c->SetPosition(Vec4{x, 0.0f, 0.0f, 1.0f});
      c->PlayScript(pose);
      c->AdvanceScript(0);
      for (int32_t frame = 0; frame < 660; ++frame) {
        const int32_t before = camera.calls;
        c->DriveCameraMotion();
        ASSERT_EQ(camera.calls, before + 1) << "frame " << frame;
        EXPECT_FLOAT_EQ(camera.lastWeight, 1.0f);
        // On the stage's camera side, facing the fighter square on.
        ASSERT_LT(camera.eye.z, -2.5f) << "frame " << frame;
        ASSERT_NEAR(camera.eye.x, x, 0.25f) << "frame " << frame;
        c->AdvanceScript(FixedFromInt(1));
      }
      other->SetTimeScales(FixedFromInt(1));
    }
  }
}

TEST_F(ScriptedCamera, TwoCameraMotionsOfEqualPaceBothGiveWay) {
  for (BattleCharacter* c : {defender(), attacker()}) {
    c->PlayScript(datagen::kSampleSuper);
    c->AdvanceScript(0);
  }
  defender()->DriveCameraMotion();
  attacker()->DriveCameraMotion();
  EXPECT_EQ(camera.calls, 0);
  // An opponent frozen in time gives way.
  attacker()->SetTimeScales(0);
  defender()->DriveCameraMotion();
  EXPECT_EQ(camera.calls, 1);
  // Without a camera motion nothing reaches the camera.
  defender()->OnScriptFrame();
  defender()->DriveCameraMotion();
  EXPECT_EQ(camera.calls, 1);
}

// ---- the dust of a hit reaction ----

class RecordingVfx final : public VfxManager {
 public:
  struct Call {
    int32_t list;
    int32_t facing;
  };
  void Load(const BattleSetup*) override {}
  int32_t IsReady() override { return 1; }
  void Start(const RoundStartInfo*) override {}
  void Stop() override {}
  void Unload() override {}
  void Notify(int32_t, intptr_t, void*) override {}
  int32_t SpawnEffect(uint32_t, const VfxSpawnParams*) override { return -1; }
  void SetVisibleMask(int32_t) override {}
  void PlayEventList(int32_t number, const void*, void* object) override {
    if (number != 128) return;
    calls.push_back({number, static_cast<BattleCharacter*>(object)->GetFacing()});
  }
  std::vector<Call> calls;
};

class ReactionDust : public fighters::TwoFighters {
 protected:
  void SetUp() override {
    TwoFighters::SetUp();
    BattleSystem::Instance().InstallModuleDirectly(kModuleVfx, &vfx);
  }
  void TearDown() override {
    BattleSystem::Instance().InstallModuleDirectly(kModuleVfx, nullptr);
    TwoFighters::TearDown();
  }
  RecordingVfx vfx;
};

TEST_F(ReactionDust, FeetOnTheFloorKickUpDustOnFramesWhoseBitOneIsClear) {
  Hit();
  BattleCharacter* c = defender();
  ASSERT_EQ(c->GetStateKind(), 21);
  const int32_t facing = c->GetFacing();
  std::vector<int32_t> frames;
  for (int32_t frame = 1; frame <= 10 && c->GetStateKind() == 21 && c->GetStatePhase() == 0; ++frame) {
    const size_t before = vfx.calls.size();
    c->UpdateState();
    if (vfx.calls.size() > before) frames.push_back(FixedToInt(c->GetStateTime()));
  }
  ASSERT_FALSE(frames.empty());
  const std::vector<int32_t> expected = {1, 4, 5, 8, 9};
  for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i], expected[i]) << i;
  // Played as if the character faced the other way; its facing is back afterwards.
  for (const RecordingVfx::Call& call : vfx.calls) EXPECT_EQ(call.facing, 1 - facing);
  EXPECT_EQ(c->GetFacing(), facing);
}

TEST_F(ReactionDust, NoDustOffTheFloor) {
  Hit();
  BattleCharacter* c = defender();
  ASSERT_EQ(c->GetStateKind(), 21);
  Vec4 high = *c->GetPosition();
  high.y = 3.0f;
  c->SetPosition(high);
  c->UpdatePoints(0xFFFFFFFFu);
  for (int32_t frame = 0; frame < 6; ++frame) c->UpdateState();
  EXPECT_TRUE(vfx.calls.empty());
}

// ---- effect objects of a character's script ----

class ScriptEffectObjects : public fighters::TwoFighters {
 protected:
  void SetUp() override {
    TwoFighters::SetUp();
    objects.Load(&setup);
    BattleSystem::Instance().InstallModuleDirectly(kModuleEffectObjects, &objects);
  }
  void TearDown() override {
    BattleSystem::Instance().InstallModuleDirectly(kModuleEffectObjects, nullptr);
    objects.Unload();
    TwoFighters::TearDown();
  }
  void Run(BattleCharacter* c, const std::vector<uint8_t>& command) { c->ExecuteScriptCommand(command.data()); }
  BattleEffectObjects objects;
};

TEST_F(ScriptEffectObjects, CommandTwoSpawnsAtThePointWithTheMovesScaleAndSerial) {
  BattleCharacter* c = attacker();
  c->SetScriptScale(FixedFromInt(3));
  c->SetScriptIndex(17);
  Run(c, ScriptCommand(0, 2, {0, 25}));
  ASSERT_EQ(objects.CountLive(1), 1);
  EXPECT_EQ(objects.CountLive(0), 0);
  EffectObject* object = objects.GetGroup(1)->First();
  const Vec4 point = *c->GetPointPosition(c->GetSidedPartIndex(25));
  EXPECT_FLOAT_EQ(object->GetPosition()->x, point.x);
  EXPECT_FLOAT_EQ(object->GetPosition()->y, point.y);
  EXPECT_EQ(object->GetFacing(), c->GetFacing());
  EXPECT_EQ(object->GetCharacterId(), c->GetCharacterId());
  Fixed scale = 0;
  object->GetScriptScale(&scale);
  EXPECT_EQ(scale, FixedFromInt(3));
  EXPECT_EQ(object->GetScriptIndex(), 17);
  // The move context counts them for the moves limited by live effect objects.
  MoveContext context;
  c->FillMoveContext(&context);
  EXPECT_EQ(context.effectCount, 1);
}

TEST_F(ScriptEffectObjects, FrameFlagCommandEndsOwnOrOpponentsObjects) {
  Run(attacker(), ScriptCommand(0, 2, {0, 0}));
  Run(attacker(), ScriptCommand(0, 2, {0, 0}));
  Run(defender(), ScriptCommand(0, 2, {0, 0}));
  ASSERT_EQ(objects.CountLive(1), 2);
  ASSERT_EQ(objects.CountLive(0), 1);
  Run(defender(), ScriptCommand(2, 4, {0, 0, 0, 0, 0, 0, 1}));  // d6: the opponent's
  EXPECT_EQ(objects.CountLive(1), 0);
  EXPECT_EQ(objects.CountLive(0), 1);
  Run(defender(), ScriptCommand(2, 4, {0, 0, 0, 0, 0, 1, 0}));  // d5: its own
  EXPECT_EQ(objects.CountLive(0), 0);
}

TEST_F(ScriptEffectObjects, AnEffectObjectsBoxHitsAndEndsTheObjectAtItsLimit) {
  Run(attacker(), ScriptCommand(0, 2, {0, 0}));
  EffectObject* object = objects.GetGroup(1)->First();
  ASSERT_NE(object, nullptr);
  // A strike box of the object around the defender's waist, one hit at most.
  datagen::BoxElementSpec spec;
  spec.pool = 1;
  spec.damageSet = 0;
  const datagen::Bytes bytes = datagen::BoxElement(spec);
  ScriptBoxRecord record;
  std::memcpy(&record, bytes.data(), sizeof record);
  // Just in front of the defender's centre as the object flies at it (facing -x): its leading
  // edge has not passed the defender, and the box reaches into the waist.
  Vec4 at = *defender()->GetPointPosition(0);
  at.x = defender()->GetPointPosition(25)->x + 0.12f;
  object->SetPosition(at);
  object->SetBoxFromScript(&record, 0, 0x10000);
  object->UpdateBoxShapes();
  defender()->UpdateBodyBoxes();
  for (int32_t k = 0; k < 4; ++k) defender()->SetEffectiveMask(k, 0xFFFFFFFFu);
  ASSERT_NE(objects.GetBoxPool(1, 1)->GetFirst(), nullptr);
  BattleCharacter* order[2] = {defender(), attacker()};
  CharacterCollisionPasses passes;
  passes.Bind(order, order, 2);
  passes.AttackPass();
  EXPECT_EQ(defender()->GetHitType(), 1);
  EXPECT_EQ(defender()->GetHitter(), static_cast<BattleObject*>(object));
  EXPECT_EQ(object->GetEndReason(), 2);
}

TEST_F(ScriptEffectObjects, TheEffectsAskTheModuleForAnObjectsModelEffect) {
  Run(attacker(), ScriptCommand(0, 2, {0, 0}));
  EffectObject* object = objects.GetGroup(1)->First();
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(VfxLinks().modelEffectHandle(object), -1);  // it carries none
  EXPECT_EQ(VfxLinks().modelEffectHandle(attacker()), -1);  // a character is no effect object
  // Characters without props have no special flags.
  EXPECT_EQ(VfxLinks().specialFlag(attacker(), 0), 0);
  EXPECT_EQ(attacker()->GetSpecialFlag(0), 0);
}

}  // namespace
