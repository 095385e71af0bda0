// Stage collision volumes: anchors (world, stage base, a node of an object), the nearest hit of
// a frame within the radius, suspension until a script arms the volume again, the pool's limit,
// volumes leaving with their object, the Coli library from scripts, and the characters' passes
// offering their body and attack boxes to the volumes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "battle/chara/CharacterCollisionPasses.h"
#include "battle/chara/CollisionBox.h"
#include "battle/stage/StageColiPool.h"
#include "battle/stage/StageForcePool.h"
#include "battle/stage/StageManager.h"
#include "battle/stage/StageObject.h"
#include "battle/stage/StageObjectManager.h"
#include "battle/stage/StageTexturePool.h"
#include "graphics/model/ModelInstance.h"
#include "tests/battle/chara/TwoFighters.h"
#include "tests/battle/stage/ScriptStageFixture.h"
#include "tests/script/ScriptTestSupport.h"
#include "tools/datagen/EmbWriter.h"
#include "tools/datagen/EmoWriter.h"
#include "tools/datagen/StageContent.h"
#include "tools/datagen/StageModels.h"

namespace {

// A square of side 2 centred on (x, y) in the battle plane.
void Square(StageColiVolume* v, float x, float y, float half = 1.0f) {
  // Corners run counter-clockwise from the lower left, each with w = 1, so `half` sets the half
  // side. Square(v, 0, 1, 2) gives x from -2 to 2, y from -1 to 3 and centre (0, 1).
  v->points[0] = Vec4{x - half, y - half, 0, 1};
  v->points[1] = Vec4{x + half, y - half, 0, 1};
  v->points[2] = Vec4{x + half, y + half, 0, 1};
  v->points[3] = Vec4{x - half, y + half, 0, 1};
}

// A probe box of half size 0.1 at (x, y, z).
CollisionBox Probe(float x, float y, float z = 0) {
  // The four corners lie in the plane z = `z`, so a probe's distance from a volume in the battle
  // plane can come from its depth alone, as the `deep` probe below shows.
  CollisionBox box;
  const Vec4 c[4] = {{x - 0.1f, y - 0.1f, z, 1}, {x + 0.1f, y - 0.1f, z, 1}, {x + 0.1f, y + 0.1f, z, 1}, {x - 0.1f, y + 0.1f, z, 1}};
  box.SetShape(c);
  return box;
}

// The matrix is returned by value, so a test can pass Identity() straight to Update as a
// temporary.
Mat44 Identity() {
  Mat44 m;
  Mat44Identity(m);
  return m;
}

// The test fills every slot and then expects the next Create to return nullptr. It checks a fresh
// volume's defaults, including Data()->volume pointing back at the volume. The count of 127 after
// one Remove confirms the limit of 128. FromHandle rejects a removed volume and any pointer that
// is not the start of a volume (v + 8). After a Remove, the next Create reuses the freed slot.
TEST(StageColiPoolTest, VolumesStartEmptyAndTheLimitIs128) {
  StageColiPool pool;
  StageColiVolume* made[StageColiPool::kCapacity];
  for (auto& v : made) {
    v = pool.Create(nullptr);
    ASSERT_NE(v, nullptr);
  }
  EXPECT_EQ(pool.Create(nullptr), nullptr);
  StageColiVolume* v = made[7];
  EXPECT_EQ(v->hitType, -1);
  EXPECT_EQ(v->hitPlayer, -1);
  EXPECT_EQ(v->hitFlag, 0);
  EXPECT_EQ(v->Data()->flags, 0u);
  EXPECT_EQ(v->Data()->node, kColiNodeWorld);
  EXPECT_EQ(v->Data()->radius, 0.0f);
  EXPECT_EQ(v->Data()->volume, v);
  EXPECT_TRUE(v->box->IsActive());
  pool.Remove(v);
  EXPECT_EQ(pool.GetUsedCount(), 127);
  EXPECT_EQ(pool.FromHandle(v), nullptr);
  EXPECT_EQ(pool.Create(nullptr), v);
  EXPECT_EQ(pool.FromHandle(v), v);
  EXPECT_EQ(pool.FromHandle(reinterpret_cast<char*>(v) + 8), nullptr);
}

// Row m[3] holds the translation (row vectors), so the base moves points by (10, 1). A world
// volume ignores the base: square centre (0, 0) plus offset (0, 2) gives (0, 2). A stage volume
// passes that (0, 2) through the base and ends at (10, 3).
TEST(StageColiPoolTest, AnchorsAtTheWorldTheStageBaseOrANode) {
  StageColiPool pool;
  Mat44 base = Identity();
  base.m[3][0] = 10;
  base.m[3][1] = 1;
  StageColiVolume* world = pool.Create(nullptr);
  StageColiVolume* stage = pool.Create(nullptr);
  stage->Data()->node = kColiNodeStage;
  for (StageColiVolume* v : {world, stage}) {
    Square(v, 0, 0);
    v->offset = Vec4{0, 2, 0, 1};
  }
  pool.Update(base);
  EXPECT_FLOAT_EQ(world->box->GetCentre().x, 0);
  EXPECT_FLOAT_EQ(world->box->GetCentre().y, 2);
  EXPECT_FLOAT_EQ(stage->box->GetCentre().x, 10);
  EXPECT_FLOAT_EQ(stage->box->GetCentre().y, 3);
  // The pool walk's first active box is the first volume's.
  EXPECT_EQ(pool.FirstActiveBox(), world->box);
}

// This is the least a StageObject needs from its world. The base and inverse are both identity, so
// object space and world space coincide. The step is 1, and there is no look target and no camera.
class ColiObjectWorld : public StageObjectWorld {
 public:
  ColiObjectWorld() { Mat44Identity(identity_); }
  const Mat44& BaseMatrix() override { return identity_; }
  const Mat44& InverseBaseMatrix() override { return identity_; }
  uint32_t DrawMask() override { return 15; }
  float FrameStep() override { return 1.0f; }
  bool LookTarget(Vec4*) override { return false; }
  bool CameraEyeInterest(Vec4*, Vec4*) override { return false; }
  Vec4 BattleBasePosition() override { return Vec4{0, 0, 0, 1}; }
  StageTexturePool* TexturePool() override { return &pool_; }

 private:
  Mat44 identity_;
  StageTexturePool pool_;
};

// The volumes made for an object are chained in creation order through GetFirstVolume and
// objectNext. The object's own Update places them: a lands at (3, 4), and b, with node 99, lands
// at x 0, not at the object's x of 3. The pool's Update leaves bound volumes alone, and deleting
// the object gives all of them back to the pool.
TEST(StageColiPoolTest, ObjectVolumesFollowTheirNodeAndLeaveWithTheObject) {
  ColiObjectWorld world;
  StageColiPool pool;
  const datagen::Bytes flag = datagen::WriteEmo(datagen::StageFlagModel());
  auto* object = new StageObject(&world, 5);
  object->SetModelData(flag.data(), static_cast<uint32_t>(flag.size()));
  object->Create();
  object->SetPosition(Vec4{3, 0, 0, 1});
  StageColiVolume* a = pool.Create(object);
  StageColiVolume* b = pool.Create(object);
  a->Data()->node = 1;  // "SWG_Flag", 4 above the object's origin
  Square(a, 0, 0, 0.5f);
  Square(b, 0, 0, 0.5f);
  b->Data()->node = 99;  // beyond the skeleton: the origin
  EXPECT_EQ(object->GetFirstVolume(), a);
  EXPECT_EQ(a->objectNext, b);
  object->Update();
  EXPECT_NEAR(a->box->GetCentre().x, 3, 1e-5);
  EXPECT_NEAR(a->box->GetCentre().y, 4, 1e-5);
  EXPECT_NEAR(b->box->GetCentre().x, 0, 1e-5);
  // The pool's own update leaves bound volumes to their object.
  a->hitFlag = 1;
  pool.Update(Identity());
  EXPECT_EQ(a->hitFlag, 1);
  delete object;
  EXPECT_EQ(pool.GetUsedCount(), 0);
  EXPECT_EQ(pool.First(), nullptr);
}

// The volume spans x -2..2, y -1..3 with centre (0, 1). `far` at (1.5, 1) is 1.5 away, and `near`
// at (0, 2) is 1 away along +y. The first hit sets the flag and suspends the box. A nearer hit
// replaces the player, type, distance and direction; a farther one changes nothing. The next
// Update clears the hit but keeps the suspension, so FirstActiveBox skips the box. With radius 2,
// `deep` (2.5 away) is ignored without suspending, while `far` (1.5) registers.
TEST(StageColiVolumeTest, TheNearestHitWinsWithinTheRadius) {
  StageColiPool pool;
  StageColiVolume* v = pool.Create(nullptr);
  Square(v, 0, 1, 2);
  pool.Update(Identity());
  const CollisionBox far = Probe(1.5f, 1);
  const CollisionBox near = Probe(0, 2);
  const CollisionBox deep = Probe(0, 1, 2.5f);  // 2.5 away, in front of the battle plane
  v->OnHit(&far, 0, 3);
  EXPECT_EQ(v->hitFlag, 1);
  EXPECT_TRUE(v->box->IsSuspended());
  EXPECT_EQ(v->hitType, 3);
  v->OnHit(&near, 1, 1);
  EXPECT_EQ(v->hitPlayer, 1);
  EXPECT_EQ(v->hitType, 1);
  EXPECT_NEAR(v->hitDistance, 1.0f, 1e-6);
  EXPECT_NEAR(v->hitDirection.y, 1.0f, 1e-6);
  v->OnHit(&far, 0, 3);  // farther: kept
  EXPECT_EQ(v->hitPlayer, 1);
  // The next frame clears the hit but the volume stays suspended until armed.
  pool.Update(Identity());
  EXPECT_EQ(v->hitFlag, 0);
  EXPECT_EQ(v->hitType, -1);
  EXPECT_TRUE(v->box->IsSuspended());
  EXPECT_EQ(pool.FirstActiveBox(), nullptr);
  // With radius 2 a box 2.5 away does not register, even though the quads overlap.
  v->box->SetSuspended(0);
  v->Data()->radius = 2;
  v->OnHit(&deep, 0, 0);
  EXPECT_EQ(v->hitFlag, 0);
  EXPECT_FALSE(v->box->IsSuspended());
  v->OnHit(&far, 0, 0);
  EXPECT_EQ(v->hitFlag, 1);
  EXPECT_NEAR(v->hitDirection.x, 1.0f, 1e-6);
}

// `code` starts at -9 so the test can show that StageBodyClass writes it in every case. Kinds 18,
// 19, 21, 22 and 23 have classes of their own; 0, 20 and 24 fall back to normal with code 0.
TEST(StageColiClasses, StateKindsGiveTheirClassBitAndType) {
  const struct {
    int32_t kind;
    uint32_t bit;
    int32_t code;
  } cases[] = {{18, kColiBodyBound, 4}, {19, kColiBodyDown, 5}, {21, kColiBodyDamage, 2}, {22, kColiBodyGuard, 1},
               {23, kColiBodyBlow, 3},  {0, kColiBodyNormal, 0}, {20, kColiBodyNormal, 0}, {24, kColiBodyNormal, 0}};
  for (const auto& c : cases) {
    int32_t code = -9;
    EXPECT_EQ(CharacterCollisionPasses::StageBodyClass(c.kind, &code), c.bit) << c.kind;
    EXPECT_EQ(code, c.code) << c.kind;
  }
}

using stagetest::LoadPack;
using stagetest::Pack;
using stagetest::Text;

class ColiLibraryTest : public stagetest::ScriptStageTest {
 protected:
  // The second set-up script starts frame.lua as the task 'Frame' only when frame text is given.
  // flag.emo and frame.lua are always in the pack.
  void Load(const std::string& setup0, const std::string& frame = "") {
    ScriptStageTest::Load(Pack(setup0, frame.empty() ? "" : "Setup.CreateScript('frame.lua', 'Frame')\n",
                               {{"flag.emo", datagen::WriteEmo(datagen::StageFlagModel())},
                                {"frame.lua", Text(frame)}}));
  }
  // Walks poolNext from First. It returns nullptr if the pool holds n or fewer volumes.
  StageColiVolume* Nth(int32_t n) {
    StageColiVolume* v = stage_.GetColi()->First();
    for (int32_t i = 0; i < n && v != nullptr; ++i) v = v->poolNext;
    return v;
  }
};

// nil with a number gives the world node. On an object, an unknown name gives node 0, and
// 'swg_flag' finds node 1 despite the case. e is removed, and later calls on e or nil must not
// stop the script. That leaves four volumes. a's points centre on (0, 1); its offset (0, 0.5) and
// the base (4, 0, 0) move it to (4, 1.5).
TEST_F(ColiLibraryTest, ScriptsPlaceAndFlagTheirVolumes) {
  Load(
      "Setup.SetBaseTrans(4, 0, 0)\n"
      "local o = Object.NewObject('flag')\n"
      "Object.SetResource(o, 'flag.emo', 'none', 'none')\n"
      "Object.Create(o)\n"
      "assert(Object.GetCollision(o) ~= nil)\n"
      "local a = Coli.Create(nil, 'stage')\n"
      "local b = Coli.Create(nil, 3)\n"
      "local c = Coli.Create(o, 'NoSuchNode')\n"
      "local d = Coli.Create(o, 'swg_flag')\n"
      "local e = Coli.Create(nil, 'Pole')\n"
      "assert(Object.GetCollision(o) == c)\n"
      "assert(Coli.GetType(a) == -1)\n"
      "local x, y, z = Coli.GetDirection(a)\n"
      "assert(x == 0 and y == 0 and z == 0)\n"
      "assert(Coli.IsHit(a) == 0 and Coli.GetSuspend(a) == 0)\n"
      "Coli.SetPoint(a, -1, 0, 0, 1, 0, 0, 1, 2, 0, -1, 2, 0)\n"
      "Coli.SetPosition(a, 0, 0.5, 0)\n"
      "Coli.SetRadius(a, 2.5)\n"
      "Coli.SetFlagBodyAll(a, 1)\n"
      "Coli.SetFlagBodyDown(a, 0)\n"
      "Coli.SetFlagAttack(a, true)\n"
      "Coli.SetFlagBodyGuard(b, 1)\n"
      "Coli.SetFlagBodyBlow(b, 1)\n"
      "Coli.SetFlagBodyBound(b, 1)\n"
      "Coli.SetFlagBodyDamage(b, 1)\n"
      "Coli.SetFlagBodyNormal(b, 1)\n"
      "Coli.SetFlagBodyNormal(b, 0)\n"
      "Coli.SetSuspend(b, 1)\n"
      "assert(Coli.GetSuspend(b) == 1)\n"
      "Coli.Remove(e)\n"
      "Coli.SetFlagAttack(e, 1)\n"
      "assert(Coli.GetType(nil) == -1 and Coli.IsHit(e) == 0)\n"
      "Coli.SetRadius(nil, 3)\n");
  ASSERT_EQ(stage_.IsReady(), 1) << stage_.GetLoadError();
  ASSERT_EQ(stage_.GetColi()->GetUsedCount(), 4);
  StageColiVolume* a = Nth(0);
  StageColiVolume* b = Nth(1);
  StageColiVolume* c = Nth(2);
  StageColiVolume* d = Nth(3);
  EXPECT_EQ(a->Data()->node, kColiNodeStage);
  EXPECT_EQ(b->Data()->node, kColiNodeWorld) << "no object: the world origin";
  EXPECT_EQ(c->Data()->node, 0) << "an unknown name: node 0";
  EXPECT_EQ(d->Data()->node, 1);
  EXPECT_EQ(c->object, stage_.GetObjects()->FindByName("flag"));
  // a has every body bit except down, plus the attack bit. b has guard, blow, bound and damage,
  // with normal set and then cleared.
  EXPECT_EQ(a->Data()->flags, 0x11fu);
  EXPECT_EQ(b->Data()->flags, 0x1eu);
  EXPECT_EQ(a->Data()->radius, 2.5f);
  EXPECT_TRUE(b->box->IsSuspended());
  EXPECT_FALSE(a->box->IsSuspended());
  // The pool job rebuilds a at the stage base (4, 0) plus its offset: centre (4, 1.5).
  stage_.RunPoolJob();
  EXPECT_NEAR(a->box->GetCentre().x, 4, 1e-5);
  EXPECT_NEAR(a->box->GetCentre().y, 1.5f, 1e-5);
}

TEST_F(ColiLibraryTest, AFullPoolGivesNothing) {
  // The 129th Create answers nil inside the script, and loading still succeeds with the pool full.
  Load(
      "for i = 1, 128 do assert(Coli.Create(nil, 'WORLD') ~= nil) end\n"
      "assert(Coli.Create(nil, 'WORLD') == nil)\n");
  ASSERT_EQ(stage_.IsReady(), 1) << stage_.GetLoadError();
  EXPECT_EQ(stage_.GetColi()->GetUsedCount(), 128);
}

TEST_F(ColiLibraryTest, TheScriptReadsTheNearestHitAndArmsTheVolumeAgain) {
  // The frame script copies what it reads into the marker's position and rotation.
  Load(
      "local o = Object.NewObject('marker')\n"
      "Object.SetResource(o, 'flag.emo', 'none', 'none')\n"
      "Object.Create(o)\n"
      "local volume = Coli.Create(o, 'WORLD')\n"
      "Coli.SetPoint(volume, -1, 0, 0, 1, 0, 0, 1, 2, 0, -1, 2, 0)\n"
      "Coli.SetFlagBodyAll(volume, 1)\n",
      "local v = Coli.Create(nil, 'WORLD')\n"
      "Coli.Remove(v)\n"
      "local marker = Object.Search('marker')\n"
      "local volume = Object.GetCollision(marker)\n"
      "local seen = 0\n"
      "while true do\n"
      "  local x, y, z = Coli.GetDirection(volume)\n"
      "  if Coli.IsHit(volume) == 1 then seen = seen + 1 end\n"
      "  Object.SetPosition(marker, Coli.IsHit(volume), Coli.GetType(volume), Coli.GetSuspend(volume))\n"
      "  Object.SetRotate(marker, x * 57.29578, y * 57.29578, seen * 57.29578)\n"
      "  if seen == 1 and Coli.IsHit(volume) == 0 then Coli.SetSuspend(volume, 0) end\n"
      "  coroutine.yield()\n"
      "end\n");
  ASSERT_EQ(stage_.IsReady(), 1) << stage_.GetLoadError();
  stage_.Start(nullptr);
  StageObject* marker = stage_.GetObjects()->FindByName("marker");
  ASSERT_NE(marker, nullptr);
  StageColiVolume* v = Nth(0);
  ASSERT_NE(v, nullptr);
  // The marker needs kObjUpdate so that its job runs and places the volume each Update.
  marker->SetAttributes(marker->GetAttributes() | kObjUpdate);
  stage_.Update();  // the marker's job shapes the volume (centre (0, 1))
  ASSERT_NEAR(v->box->GetCentre().y, 1, 1e-5);
  // Two characters touch it in one frame (the passes run before the stage's update): the
  // nearer one, straight above the centre, is kept.
  const CollisionBox far = Probe(0.9f, 1.0f);
  const CollisionBox near = Probe(0, 1.5f);
  v->OnHit(&far, 0, 2);
  v->OnHit(&near, 1, 5);
  stage_.Update();
  EXPECT_EQ(marker->GetPosition().x, 1.0f) << "IsHit";
  EXPECT_EQ(marker->GetPosition().y, 5.0f) << "GetType";
  EXPECT_EQ(marker->GetPosition().z, 1.0f) << "GetSuspend";
  EXPECT_NEAR(marker->GetRotation().x, 0, 1e-5);
  EXPECT_NEAR(marker->GetRotation().y, 1, 1e-5);
  // The next frame: no hit, still suspended; the script arms it again.
  stage_.Update();
  EXPECT_EQ(marker->GetPosition().x, 0.0f);
  EXPECT_EQ(marker->GetPosition().y, -1.0f);
  EXPECT_EQ(marker->GetPosition().z, 1.0f);
  EXPECT_FALSE(v->box->IsSuspended());
  EXPECT_NEAR(marker->GetRotation().z, 1, 1e-5) << "IsHit was 1 in one frame only";
}

TEST_F(ColiLibraryTest, TheSampleBoardsTripAndBlowTheFlag) {
  // The generated pack for stage 2 is loaded by hand with id 2. Its set-up makes the two board
  // volumes.
  pack_ = datagen::BuildStagePack(2);
  StageFiles files;
  files.Clear();
  files.pack = pack_.data();
  files.packSize = static_cast<int32_t>(pack_.size());
  stage_.LoadFiles(files, 2);
  ASSERT_EQ(stage_.IsReady(), 1) << stage_.GetLoadError();
  stage_.Start(nullptr);
  stage_.Update();
  ASSERT_EQ(stage_.GetColi()->GetUsedCount(), 2);
  StageColiVolume* left = Nth(0);
  EXPECT_NEAR(left->box->GetCentre().x, -7.2f, 1e-5);
  EXPECT_EQ(left->Data()->flags, kColiBodyDamage | kColiBodyBlow | kColiBodyBound | kColiBodyDown | kColiAttack);
  // The force count and the wind at the flag point (-7, 3, 9) are taken before the hit, so the
  // board's blast shows as an extra force and a larger z push.
  const int32_t forces = stage_.GetForces()->GetUsedCount();
  const CollisionBox body = Probe(-7.0f, 1.0f);
  Vec4 flag{-7, 3, 9, 1}, wind, push;
  stage_.ComputeForce(&flag, &wind, kForceGroupStage);
  // A body probe at (-7, 1) with type 3 sits inside the left board, which is centred at x -7.2.
  left->OnHit(&body, 0, 3);
  stage_.Update();
  EXPECT_EQ(stage_.GetForces()->GetUsedCount(), forces + 1) << "a blast from the board";
  stage_.ComputeForce(&flag, &push, kForceGroupStage);
  EXPECT_GT(push.z - wind.z, 10.0f) << "the left flag is blown away from the board";
  // After 60 frames the blast force is gone and the board's script has re-armed the volume.
  for (int i = 0; i < 60; ++i) stage_.Update();
  EXPECT_EQ(stage_.GetForces()->GetUsedCount(), forces);
  EXPECT_FALSE(left->box->IsSuspended()) << "armed again";
}

// The characters' passes against volumes, with two generated fighters and a loaded stage.
class StageVolumePasses : public fighters::TwoFighters {
 protected:
  // An empty pack is enough to give the stage its collision pool. The matrices, model, points and
  // body boxes are built so the passes have boxes to test, and both passes arrays point at the
  // same two fighters.
  void SetUp() override {
    fighters::TwoFighters::SetUp();
    SetScriptHeap(&ScriptTestHeap());
    pack_ = Pack("");
    LoadPack(stage_, pack_);
    ASSERT_NE(stage_.GetColi(), nullptr);
    positions_[0] = characters[0];
    positions_[1] = characters[1];
    for (BattleCharacter* c : characters) {
      c->BuildWorldMatrix();
      c->UpdateModel();
      c->CopyPointMatrices(0xFFFFFFFFu);
      c->UpdatePoints(0xFFFFFFFFu);
      c->UpdateBodyBoxes();
    }
    passes_.Bind(positions_, positions_, 2);
  }
  void TearDown() override {
    stage_.Unload();
    SetScriptHeap(nullptr);
    fighters::TwoFighters::TearDown();
  }
  // Builds a world volume x minX..maxX, y 0..2. RunPoolJob builds its box so the next pass sees
  // it.
  StageColiVolume* Volume(float minX, float maxX, uint32_t flags) {
    StageColiVolume* v = stage_.GetColi()->Create(nullptr);
    v->points[0] = Vec4{minX, 0, 0, 1};
    v->points[1] = Vec4{maxX, 0, 0, 1};
    v->points[2] = Vec4{maxX, 2, 0, 1};
    v->points[3] = Vec4{minX, 2, 0, 1};
    v->Data()->flags = flags;
    stage_.RunPoolJob();
    return v;
  }

  datagen::Bytes pack_;
  StageManager stage_;
  BattleCharacter* positions_[2] = {};
  CharacterCollisionPasses passes_;
};

TEST_F(StageVolumePasses, BothFightersTouchAndTheNearerOneIsRecorded) {
  const float x0 = characters[0]->GetPosition()->x;
  const float x1 = characters[1]->GetPosition()->x;
  ASSERT_LT(x0, x1);
  // A volume over both, its centre nearer to player 1; the pass meets player 0 first.
  const float span = x1 - x0;
  // The centre is (x0 + x1) / 2 + 0.2 span, which is 0.7 span from player 0 and 0.3 span from
  // player 1. So player 1, to the right of the centre, is kept even though player 0 is met first,
  // and the direction x is positive.
  StageColiVolume* v = Volume(x0 - 0.4f * span, x1 + 0.8f * span, kColiBodyNormal);
  passes_.StageBodyPass();
  EXPECT_EQ(v->hitFlag, 1);
  EXPECT_EQ(v->hitPlayer, 1);
  EXPECT_EQ(v->hitType, 0);
  EXPECT_TRUE(v->box->IsSuspended());
  EXPECT_GT(v->hitDirection.x, 0.0f);
  // Suspended, it is left out of the next pass.
  v->ClearHit();
  passes_.StageBodyPass();
  EXPECT_EQ(v->hitFlag, 0);
}

TEST_F(StageVolumePasses, AGuardOnlyVolumeIgnoresStandingFighters) {
  // Neither fighter is in state kind 22, which maps to the guard class. With no attack boxes
  // either, neither pass can hit this volume.
  StageColiVolume* v = Volume(-5, 5, kColiBodyGuard | kColiAttack);
  ASSERT_NE(characters[0]->GetStateKind(), 22);
  ASSERT_NE(characters[1]->GetStateKind(), 22);
  passes_.StageBodyPass();
  passes_.StageVolumePass();  // no attack boxes either
  EXPECT_EQ(v->hitFlag, 0);
  EXPECT_FALSE(v->box->IsSuspended());
}

TEST_F(StageVolumePasses, AnAttackBoxTripsAnAttackVolume) {
  ScriptBoxRecord record;
  // The record is zeroed first so that every field not set here is 0. The offset mode is a 16-bit
  // word written at byte 28 of the record.
  std::memset(&record, 0, sizeof record);
  record.offsetX = 0.5f;
  record.halfWidth = 0.3f;
  record.halfLength = 0.3f;
  record.enableBit = -1;
  record.pool = 1;
  record.pointA = 0;
  record.pointB = -1;
  auto* bytes = reinterpret_cast<uint8_t*>(&record);
  const uint16_t word = static_cast<uint16_t>(kBoxOffsetInWorldAxes);
  std::memcpy(bytes + 28, &word, 2);
  attacker()->SetBoxFromScript(&record, 0, 7);
  attacker()->UpdateBoxShapes();
  CollisionBox* attack = attacker()->GetBoxPool(1)->FirstActive();
  ASSERT_NE(attack, nullptr);
  const Vec4 c = attack->GetCentre();
  // Both volumes are 0.4 squares around the attack box's centre. Their y corners are rewritten
  // below, so RunPoolJob runs again before the pass.
  StageColiVolume* body = Volume(c.x - 0.2f, c.x + 0.2f, 0);
  StageColiVolume* hit = Volume(c.x - 0.2f, c.x + 0.2f, kColiAttack);
  body->points[0].y = body->points[1].y = hit->points[0].y = hit->points[1].y = c.y - 0.2f;
  body->points[2].y = body->points[3].y = hit->points[2].y = hit->points[3].y = c.y + 0.2f;
  stage_.RunPoolJob();
  passes_.StageVolumePass();
  EXPECT_EQ(body->hitFlag, 0) << "no attack flag";
  EXPECT_EQ(hit->hitFlag, 1);
  EXPECT_EQ(hit->hitType, kColiHitAttack);
  EXPECT_EQ(hit->hitPlayer, 1) << "the attacker stands right of the defender";
}

}  // namespace
