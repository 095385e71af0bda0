// Stage effects: ids with their generations, the full pool, the Effect library from stage
// scripts, shared material sets, effects that loop, run out, are killed or released, temporary
// effects at the stop, placement on a node of a stage object, the stage's forces as the wind of
// the particles, and the same particles from the same state.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "battle/BattleSystem.h"
#include "battle/stage/StageEffectPool.h"
#include "battle/stage/StageManager.h"
#include "battle/stage/StageObject.h"
#include "battle/stage/StageObjectManager.h"
#include "battle/stage/StagePack.h"
#include "battle/vfx/particle/ParticleEngine.h"
#include "graphics/model/ModelInstance.h"
#include "tests/battle/stage/ScriptStageFixture.h"
#include "tests/script/ScriptTestSupport.h"
#include "tools/datagen/DdsWriter.h"
#include "tools/datagen/EmbWriter.h"
#include "tools/datagen/EmeWriter.h"
#include "tools/datagen/EmmWriter.h"
#include "tools/datagen/EmoWriter.h"
#include "tools/datagen/StageContent.h"
#include "tools/datagen/StageModels.h"

namespace {

using datagen::Bytes;

using stagetest::Text;

// A single particle record with the given life, in frames, and a minimum size of 0.1. Every other
// field keeps the spec's default.
datagen::EmeRecordSpec Billboard(float life) {
  datagen::EmeRecordSpec p;
  p.kind = 0x200;
  p.particle.life = life;
  p.particle.sizeMin = 0.1f;
  return p;
}

// A point group that emits one billboard a frame for ever (at most 64 live): it runs until it
// is stopped.
Bytes EndlessEffect() {
  datagen::EmeRecordSpec group;
  group.kind = 0x100;
  group.group.life = -1;
  group.group.limit = 64;
  group.group.emissionsPerFrame = 1;
  // With speedMin 1, each emitted particle moves away from the emitter.
  group.group.speedMin = 1;
  group.children = {Billboard(30)};
  datagen::EmeSpec spec;
  spec.records = {group};
  return datagen::WriteEme(spec);
}

// One particle living 3 frames.
Bytes ShortEffect() {
  datagen::EmeSpec spec;
  spec.records = {Billboard(3)};
  return datagen::WriteEme(spec);
}

// One particle whose life is next to nothing: the effect ends in its first update.
Bytes FlashEffect() {
  datagen::EmeSpec spec;
  // The life is far below the frame step of 1, so the particle dies in the first update.
  spec.records = {Billboard(0.0005f)};
  return datagen::WriteEme(spec);
}

// One material using VfxDecalColor with no parameters. Giving each .emm entry a different name
// makes two distinct sets.
Bytes Materials(const char* name) { return datagen::WriteEmm({{name, "VfxDecalColor", {}}}); }

Bytes Textures() {
  datagen::EmbWriter pack;
  // A texture pack with one flat DDS, so any effect or object that names it finds a texture.
  pack.Add("dot.dds", datagen::WriteFlatDds(datagen::DdsSpec{}, 0xFFFFFFFFu));
  return pack.Build();
}

// Particle pools of the game for the program's engine, released with the test.
class ParticlePools {
 public:
  ParticlePools() {
    // aligned_alloc needs a size that is a multiple of the alignment, so the size is rounded up to
    // 64 (100 becomes 128). Resetting the random state gives every test the same particles.
    block_ = std::aligned_alloc(64, (ParticleEngine::BlockSize(kGameParticlePools) + 63) & ~63ull);
    ParticleEngine::Instance().SetupPools(&kGameParticlePools, block_);
    ParticleEngine::Instance().SetRandomState(0);
  }
  ~ParticlePools() {
    // Sweep runs before ReleasePools, so whatever the test left running is cleared before the pool
    // memory is freed.
    ParticleEngine::Instance().Sweep();
    ParticleEngine::Instance().ReleasePools();
    std::free(block_);
  }
  ParticlePools(const ParticlePools&) = delete;
  ParticlePools& operator=(const ParticlePools&) = delete;

 private:
  void* block_ = nullptr;
};

// pools_ is declared before stage_, so the pools are built first and destroyed last. TearDown
// unloads the stage before either happens.
class StageEffectTest : public ::testing::Test {
 protected:
  void SetUp() override { SetScriptHeap(&ScriptTestHeap()); }
  void TearDown() override {
    stage_.Unload();
    SetScriptHeap(nullptr);
  }

  // A pack with the set-up script, the test's effect data and the scripts run later by name.
  void Load(const std::string& setup, const std::vector<std::pair<std::string, std::string>>& scripts = {}) {
    // The entry order is fixed because scripts name entries by number: 3 is short.eme and 5 is
    // fx.emm.
    datagen::EmbWriter writer;
    writer.Add("setup0.lua", Text(setup));         // 0
    writer.Add("setup1.lua", Text(""));            // 1
    writer.Add("endless.eme", EndlessEffect());    // 2
    writer.Add("short.eme", ShortEffect());        // 3
    writer.Add("flash.eme", FlashEffect());        // 4
    writer.Add("fx.emm", Materials("Fx"));         // 5
    writer.Add("other.emm", Materials("Other"));   // 6
    writer.Add("bad.eme", Text("#EME but not really particle data"));  // 7
    writer.Add("post.emo", datagen::WriteEmo(datagen::StagePostModel()));  // 8
    writer.Add("stage.tex.emb", Textures());       // 9
    writer.Add("fx.tex.emb", Textures());          // 10
    for (const auto& script : scripts) writer.Add(script.first, Text(script.second));
    pack_ = writer.Build();
    StageFiles files;
    files.Clear();
    files.pack = pack_.data();
    files.packSize = static_cast<int32_t>(pack_.size());
    stage_.LoadFiles(files, 0);
  }

  // Runs a script of the pack to its first yield or its end, in the script job.
  void Run(const char* name) {
    // StageFindPackEntry answers a negative number for a missing name, and the assertion then ends
    // Run. Otherwise the script is spawned and one script job runs it.
    const int32_t entry = StageFindPackEntry(pack_.data(), static_cast<uint32_t>(pack_.size()), name);
    ASSERT_GE(entry, 0) << name;
    stage_.SpawnScript(entry, name);
    stage_.RunScriptJob();
  }

  StageEffectPool& Pool() { return *stage_.GetEffects(); }
  // Walks `next` from First. It returns nullptr if the pool holds n or fewer effects.
  StageEffect* Nth(int32_t n) {
    StageEffect* e = Pool().First();
    for (int32_t i = 0; i < n && e != nullptr; ++i) e = e->next;
    return e;
  }

  ParticlePools pools_;
  Bytes pack_;
  StageManager stage_;
};

// ---- the pool without a stage ----

TEST(StageEffectPoolTest, IdsCarryTheRecordAndAGenerationThatWraps) {
  // An id is (record + 1) << 8 plus a one-byte generation. Record 0's first id is 0x101 = 257, and
  // generation 255 gives 511. The next generation wraps to 0 (id 256) and then to 1 (257) without
  // touching the record bits. An effect with no data is freed by each Update, so record 0 is taken
  // every time.
  StageEffectPool pool(nullptr);
  // Nothing to run: each effect is freed by the next update, and record 0 is taken again.
  std::vector<int32_t> ids;
  for (int i = 0; i < 257; ++i) {
    StageEffect* e = pool.Create({}, {}, {});
    ASSERT_NE(e, nullptr);
    ids.push_back(e->id);
    EXPECT_EQ(pool.Find(e->id), e);
    pool.Update();
    EXPECT_EQ(pool.GetUsedCount(), 0);
    EXPECT_EQ(pool.Find(e->id), nullptr) << "a freed record answers to no id";
  }
  EXPECT_EQ(ids[0], 257);
  EXPECT_EQ(ids[1], 258);
  EXPECT_EQ(ids[254], 511);
  EXPECT_EQ(ids[255], 256) << "the low byte wraps without touching the record's bits";
  EXPECT_EQ(ids[256], 257);
}

// Every fresh record starts at generation 1. The record index, (id >> 8) - 1, is checked to be
// unique and within 0..127, and one Update frees all 128 data-less effects.
TEST(StageEffectPoolTest, HundredTwentyEightEffectsThenNothing) {
  StageEffectPool pool(nullptr);
  std::vector<bool> seen(129, false);
  for (int i = 0; i < StageEffectPool::kCapacity; ++i) {
    StageEffect* e = pool.Create({}, {}, {});
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->id & 0xFF, 1);
    const int32_t record = (e->id >> 8) - 1;
    ASSERT_GE(record, 0);
    ASSERT_LT(record, 128);
    EXPECT_FALSE(seen[static_cast<size_t>(record)]);
    seen[static_cast<size_t>(record)] = true;
  }
  EXPECT_EQ(pool.Create({}, {}, {}), nullptr);
  EXPECT_EQ(pool.GetUsedCount(), 128);
  pool.Update();
  EXPECT_EQ(pool.GetUsedCount(), 0);
  EXPECT_NE(pool.Create({}, {}, {}), nullptr);
}

TEST(StageEffectPoolTest, AnEffectWithoutAStageRunsInTheWorld) {
  ParticlePools pools;
  const Bytes data = EndlessEffect();
  StageEffectPool pool(nullptr);
  // With data and no stage, Create starts the effect at once. Update copies `translate` into the
  // effect's position. With no stage there are no forces, so lagVelocity stays zero.
  StageEffect* e = pool.Create({data.data(), static_cast<uint32_t>(data.size())}, {}, {});
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->effect, nullptr) << "started at once outside the set-up scripts";
  e->translate = Vec4{1, 2, 3, 1};
  pool.Update();
  EXPECT_EQ(e->effect->position.x, 1.0f);
  EXPECT_EQ(e->effect->position.y, 2.0f);
  EXPECT_EQ(e->effect->position.z, 3.0f);
  EXPECT_EQ(e->effect->lagVelocity.x, 0.0f);
  pool.RemoveAll();
  EXPECT_EQ(pool.GetUsedCount(), 0);
}

// ---- the Effect library ----

TEST_F(StageEffectTest, ScriptsCreateAndSteerTheirEffects) {
  // b takes entry 3 by number; c's entry is missing, and d's data fails its check. Create with no
  // arguments, or with only a name, answers nil and makes nothing, which leaves four effects. Base
  // types map 'world' to 0 and 'stage' to 1, keep the number 5, and turn 'Anything' into 1. Loop,
  // MoveAll and SetTmp take booleans or numbers, and calls with an unknown id or a string id do
  // nothing.
  Load(
      "local a = Effect.Create('a', 'endless.eme', 'fx.emm', 'fx.tex.emb')\n"
      "assert(type(a) == 'number')\n"
      "local b = Effect.Create('b', 3)\n"
      "local c = Effect.Create('c', 'missing.eme')\n"
      "local d = Effect.Create('d', 'bad.eme')\n"
      "assert(Effect.Create() == nil)\n"
      "assert(Effect.Create('only a name') == nil)\n"
      "Effect.SetBaseType(a, 'world')\n"
      "Effect.SetBaseType(b, 'stage')\n"
      "Effect.SetBaseType(c, 5)\n"
      "Effect.SetBaseType(d, 'Anything')\n"
      "Effect.SetTranslate(a, 1, 2, 3)\n"
      "Effect.SetRotate(a, 1.5, 0, -0.25)\n"
      "Effect.Loop(a, true)\n"
      "Effect.MoveAll(a, 1)\n"
      "Effect.SetTmp(a, 0)\n"
      "Effect.Loop(b, 0)\n"
      "Effect.MoveAll(b, false)\n"
      "Effect.SetTmp(b, 2)\n"
      "Effect.SetTranslate(12345, 9, 9, 9)\n"
      "Effect.Loop('a', true)\n"
      "assert(Effect.Loop(a, true) == nil)\n");
  ASSERT_EQ(stage_.IsReady(), 1) << stage_.GetLoadError();
  ASSERT_EQ(Pool().GetUsedCount(), 4);
  StageEffect* a = Nth(0);
  StageEffect* b = Nth(1);
  StageEffect* c = Nth(2);
  StageEffect* d = Nth(3);
  EXPECT_EQ(a->baseType, 0);
  EXPECT_EQ(b->baseType, 1);
  EXPECT_EQ(c->baseType, 5);
  EXPECT_EQ(d->baseType, 1);
  EXPECT_EQ(a->translate.x, 1.0f);
  EXPECT_EQ(a->translate.z, 3.0f);
  EXPECT_EQ(a->translate.w, 1.0f);
  EXPECT_EQ(a->rotation.x, 1.5f) << "radians, not degrees";
  EXPECT_EQ(a->rotation.z, -0.25f);
  EXPECT_EQ(a->rotation.w, 0.0f);
  EXPECT_EQ(a->flags, kStageEffectLoop | kStageEffectMoveAll);
  EXPECT_EQ(b->flags, kStageEffectTemporary);
  EXPECT_EQ(a->forceInfluence, 1.0f);
  EXPECT_NE(a->particleData.data, nullptr);
  EXPECT_NE(a->materials, nullptr);
  EXPECT_NE(b->particleData.data, nullptr) << "entry 3 by number";
  EXPECT_EQ(c->particleData.data, nullptr) << "a missing entry gives no data";
  EXPECT_EQ(d->particleData.data, nullptr) << "data that does not check out reads as absent";
  // Made by a set-up script: nothing runs until the first update.
  EXPECT_EQ(a->effect, nullptr);
  EXPECT_TRUE(a->startPending);
  // The first effect job starts the pending effects and frees the two without data, taking the
  // count from 4 to 2.
  stage_.RunEffectJob();
  EXPECT_EQ(Pool().GetUsedCount(), 2) << "the effects without data are freed by the update";
  ASSERT_NE(a->effect, nullptr);
  ASSERT_NE(b->effect, nullptr);
  EXPECT_GT(a->effect->state, 0);
}

TEST_F(StageEffectTest, AFullPoolAnswersNil) {
  Load(
      "local made = {}\n"
      "for i = 1, 128 do made[i] = Effect.Create('e', 'endless.eme') assert(made[i] ~= nil) end\n"
      "assert(Effect.Create('one more', 'endless.eme') == nil)\n"
      "Effect.SetTranslate(made[128], 4, 5, 6)\n");
  ASSERT_EQ(stage_.IsReady(), 1) << stage_.GetLoadError();
  EXPECT_EQ(Pool().GetUsedCount(), 128);
  EXPECT_EQ(Nth(127)->translate.y, 5.0f);
  EXPECT_EQ(Nth(126)->translate.y, 0.0f);
}

TEST_F(StageEffectTest, EffectsFromOneMaterialEntryShareItsSet) {
  // first and second name fx.emm by name and by number 5, and get one shared set.
  // CreatePoolMaterial holds its own reference to other.emm, so third's set counts 2. A missing
  // entry adds nothing to the cache. The release scripts use ids 257, 513 and 769: generation 1 of
  // records 0, 1 and 2.
  Load(
      "first = Effect.Create('a', 'endless.eme', 'fx.emm')\n"
      "second = Effect.Create('b', 'endless.eme', 5)\n"
      "Effect.CreatePoolMaterial('other.emm')\n"
      "Effect.CreatePoolMaterial('no such entry')\n"
      "third = Effect.Create('c', 'endless.eme', 'other.emm')\n"
      "coroutine.yield()\n",
      {{"release1.lua", "Effect.Release(257)\n"}, {"release2.lua", "Effect.Release(513) Effect.Release(769)\n"}});
  ASSERT_EQ(stage_.IsReady(), 1) << stage_.GetLoadError();
  StageMaterialCache& cache = Pool().Materials();
  MaterialLibrary* shared = Nth(0)->materials;
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(Nth(1)->materials, shared);
  EXPECT_EQ(cache.GetReferenceCount(shared), 2);
  MaterialLibrary* kept = Nth(2)->materials;
  EXPECT_EQ(cache.GetReferenceCount(kept), 2) << "the pool's own reference and the effect's";
  EXPECT_EQ(cache.GetUsedCount(), 2);
  stage_.RunEffectJob();
  // Each script task has a Lua state of its own: later scripts name the effects by their ids,
  // the first use of records 0, 1 and 2.
  Run("release1.lua");
  stage_.RunEffectJob();
  EXPECT_EQ(Pool().GetUsedCount(), 2);
  EXPECT_EQ(cache.GetReferenceCount(shared), 1);
  Run("release2.lua");
  stage_.RunEffectJob();
  EXPECT_EQ(Pool().GetUsedCount(), 0);
  // Once its count reaches zero, the shared set leaves the cache, which is why the used count
  // drops to 1.
  EXPECT_EQ(cache.GetReferenceCount(shared), 0);
  EXPECT_EQ(cache.GetReferenceCount(kept), 1) << "a pool material stays until the stage unloads";
  EXPECT_EQ(cache.GetUsedCount(), 1);
}

TEST_F(StageEffectTest, ReusedRecordsDoNotAnswerToOldIds) {
  // The release takes effect in the first effect job. The new effect then gets record 0 at
  // generation 2 (258), so the stale id 257 matches nothing and only the new effect moves.
  Load("old = Effect.Create('a', 'endless.eme')\nEffect.Release(old)\n",
       {{"again.lua", "local new = Effect.Create('b', 'endless.eme')\nassert(new == 258)\n"
                      "Effect.SetTranslate(257, 7, 7, 7)\nEffect.SetTranslate(new, 1, 1, 1)\n"}});
  ASSERT_EQ(stage_.IsReady(), 1) << stage_.GetLoadError();
  stage_.RunEffectJob();
  EXPECT_EQ(Pool().GetUsedCount(), 0);
  Run("again.lua");
  ASSERT_EQ(Pool().GetUsedCount(), 1);
  EXPECT_EQ(Nth(0)->translate.x, 1.0f);
}

// Both flash particles die in the first update. The looped effect starts again within that update,
// and the other is freed. Kill(257) clears the looped effect's flags at once, but its record stays
// in use until the next effect job ends the effect.
TEST_F(StageEffectTest, ALoopingEffectRestartsInTheSameFrameAndKillEndsIt) {
  Load("looped = Effect.Create('a', 'flash.eme')\nEffect.Loop(looped, true)\n"
       "once = Effect.Create('b', 'flash.eme')\n",
       {{"kill.lua", "Effect.Kill(257)\n"}});
  ASSERT_EQ(stage_.IsReady(), 1) << stage_.GetLoadError();
  ASSERT_EQ(stage_.FrameStep(), 1.0f);
  stage_.Start(nullptr);
  StageEffect* looped = Nth(0);
  stage_.RunEffectJob();
  // Both particles die in the first update: the looped one runs again at once, the other goes.
  ASSERT_EQ(Pool().GetUsedCount(), 1);
  ASSERT_NE(looped->effect, nullptr);
  ParticleEffect* second = looped->effect;
  EXPECT_GT(second->state, 0);
  stage_.RunEffectJob();
  EXPECT_NE(looped->effect, nullptr);
  EXPECT_EQ(Pool().GetUsedCount(), 1);
  Run("kill.lua");
  EXPECT_EQ(looped->flags, 0u);
  EXPECT_TRUE(looped->InUse()) << "the record stays until the engine ends the effect";
  stage_.RunEffectJob();
  EXPECT_EQ(Pool().GetUsedCount(), 0);
  stage_.Stop();
}

TEST_F(StageEffectTest, AnEffectEndsWhenItsParticlesRunOut) {
  Load("Effect.Create('a', 'short.eme')\nlocal e = Effect.Create('b', 'endless.eme')\n",
       {{"kill.lua", "Effect.Kill(" + std::to_string(StageEffectIdBase(1) + 1) + ")\n"}});
  ASSERT_EQ(stage_.IsReady(), 1) << stage_.GetLoadError();
  // The particle of life 3 is at age 1, 2, then 3 and freed; the emitter then holds nothing and
  // finishes in the fourth update.
  for (int update = 1; update <= 3; ++update) {
    stage_.RunEffectJob();
    EXPECT_EQ(Pool().GetUsedCount(), 2) << update;
  }
  stage_.RunEffectJob();
  EXPECT_EQ(Pool().GetUsedCount(), 1);
  // The endless one emits until it is killed; its particles (life 30) then run out.
  StageEffect* endless = Nth(0);
  // Forty frames let the endless emitter fill up with particles of life 30. After the kill, the
  // pool must empty within 21 to 32 updates, as the last particles reach their age limit.
  for (int i = 0; i < 40; ++i) stage_.RunEffectJob();
  ASSERT_NE(endless->effect, nullptr);
  Run("kill.lua");
  int updates = 0;
  while (Pool().GetUsedCount() > 0 && updates < 100) {
    stage_.RunEffectJob();
    ++updates;
  }
  EXPECT_EQ(Pool().GetUsedCount(), 0);
  EXPECT_GT(updates, 20);
  EXPECT_LE(updates, 32);
}

TEST_F(StageEffectTest, TemporaryEffectsGoWhenTheStageStops) {
  // a is temporary; b is set and then cleared, and c is never set. Stop frees only the temporary
  // effects, taking the count from 3 to 2, and a restart keeps the remaining two.
  Load("local a = Effect.Create('a', 'endless.eme')\nEffect.SetTmp(a, true)\n"
       "local b = Effect.Create('b', 'endless.eme')\nEffect.SetTmp(b, 1)\nEffect.SetTmp(b, false)\n"
       "Effect.Create('c', 'endless.eme')\n");
  ASSERT_EQ(stage_.IsReady(), 1) << stage_.GetLoadError();
  stage_.Start(nullptr);
  stage_.RunEffectJob();
  EXPECT_EQ(Pool().GetUsedCount(), 3);
  stage_.Stop();
  EXPECT_EQ(Pool().GetUsedCount(), 2);
  stage_.Start(nullptr);
  stage_.RunEffectJob();
  EXPECT_EQ(Pool().GetUsedCount(), 2);
  stage_.Stop();
}

TEST_F(StageEffectTest, HoldPlacesAnEffectOnANodeOfAStageObject) {
  // held names an unknown node and gets node 0. follows uses node 0 with move all. loose is let go
  // with nil and ends with no object and node 0. Two updates are run, so every effect is started
  // and placed.
  Load(
      "local post = Object.NewObject('post')\n"
      "Object.SetResource(post, 'post.emo', 'fx.emm', 'fx.tex.emb')\n"
      "Object.Create(post)\n"
      "Object.SetPosition(post, 2, 0, 3)\n"
      "held = Effect.Create('a', 'endless.eme')\n"
      "Effect.SetTranslate(held, 0.5, 1, 0)\n"
      "Effect.Hold(held, post, 'NoSuchNode')\n"
      "follows = Effect.Create('b', 'endless.eme')\n"
      "Effect.SetTranslate(follows, 0.5, 1, 0)\n"
      "Effect.Hold(follows, post, 0)\n"
      "Effect.MoveAll(follows, true)\n"
      "loose = Effect.Create('c', 'endless.eme')\n"
      "Effect.Hold(loose, post, 3)\n"
      "Effect.Hold(loose, nil, 'TRS')\n"
      "Effect.SetTranslate(loose, -1, 0.5, 2)\n");
  ASSERT_EQ(stage_.IsReady(), 1) << stage_.GetLoadError();
  StageEffect* held = Nth(0);
  StageEffect* follows = Nth(1);
  StageEffect* loose = Nth(2);
  ASSERT_NE(held->holdObject, nullptr);
  EXPECT_EQ(held->holdNode, 0) << "a node the skeleton does not hold";
  EXPECT_EQ(loose->holdObject, nullptr);
  EXPECT_EQ(loose->holdNode, 0);
  stage_.Update();
  stage_.Update();
  // Held without move all: at the node (the post's root at (2, 0, 3)), drawn in the world.
  ASSERT_NE(held->effect, nullptr);
  EXPECT_NEAR(held->effect->position.x, 2.0f, 1e-5f);
  EXPECT_NEAR(held->effect->position.y, 0.0f, 1e-5f);
  EXPECT_NEAR(held->effect->position.z, 3.0f, 1e-5f);
  Mat44 draw;
  // The translation row is zero because held's position is already in world space.
  held->DrawMatrix(&draw);
  EXPECT_EQ(draw.m[3][0], 0.0f);
  // Move all: the translate inside the node's space, drawn through the node.
  ASSERT_NE(follows->effect, nullptr);
  EXPECT_EQ(follows->effect->position.x, 0.5f);
  EXPECT_EQ(follows->effect->position.y, 1.0f);
  follows->DrawMatrix(&draw);
  EXPECT_NEAR(draw.m[3][0], 2.0f, 1e-5f);
  EXPECT_NEAR(draw.m[3][2], 3.0f, 1e-5f);
  // Let go: back at its translate.
  ASSERT_NE(loose->effect, nullptr);
  EXPECT_EQ(loose->effect->position.x, -1.0f);
  EXPECT_EQ(loose->effect->position.z, 2.0f);
}

TEST_F(StageEffectTest, TheStagesForcesBlowTheParticlesInTheirOwnSpace) {
  Load(
      "local wind = Force.Create()\n"
      "Force.SetType(wind, 'DIRECTIONAL')\n"
      "Force.SetDirection(wind, 1, 0, 0)\n"
      "Force.SetMagnitude(wind, 2)\n"
      "Force.SetFluctuation(wind, 0)\n"
      "Force.SetGroup(wind, 'VFX')\n"
      "local gust = Force.Create()\n"
      "Force.SetDirection(gust, 0, 1, 0)\n"
      "Force.SetMagnitude(gust, 5)\n"
      "Force.SetFluctuation(gust, 0)\n"
      "Force.SetGroup(gust, 'STAGE', 'CHARA')\n"
      "Setup.SetBaseRotate(0, 90, 0)\n"
      "world = Effect.Create('w', 'endless.eme')\n"
      "staged = Effect.Create('s', 'endless.eme')\n"
      "Effect.SetBaseType(staged, 'STAGE')\n"
      "half = Effect.Create('h', 'endless.eme')\n");
  ASSERT_EQ(stage_.IsReady(), 1) << stage_.GetLoadError();
  ASSERT_EQ(stage_.FrameStep(), 1.0f);
  Nth(2)->forceInfluence = 0.5f;
  stage_.RunEffectJob();
  // World space: the VFX wind as it blows, times influence 1 and step 1; the stage-only gust
  // pushes no effect.
  const Vec4 w = Nth(0)->effect->lagVelocity;
  EXPECT_NEAR(w.x, 2.0f, 1e-5f);
  EXPECT_NEAR(w.y, 0.0f, 1e-5f);
  EXPECT_NEAR(w.z, 0.0f, 1e-5f);
  EXPECT_EQ(w.w, 0.0f);
  // Stage space turned 90 degrees about Y (row vectors, left-handed): the stage's z axis points
  // along the world's x, so the wind blows along the stage's +z.
  const Vec4 s = Nth(1)->effect->lagVelocity;
  EXPECT_NEAR(s.x, 0.0f, 1e-5f);
  EXPECT_NEAR(s.y, 0.0f, 1e-5f);
  EXPECT_NEAR(s.z, 2.0f, 1e-5f);
  const Vec4 h = Nth(2)->effect->lagVelocity;
  EXPECT_NEAR(h.x, 1.0f, 1e-5f);
}

// ---- the sample stages ----

// Every particle of the pool's running effects, position by position, folded into one number.
uint64_t ParticleHash(StageEffectPool& pool, int32_t* count) {
  // These are the 64-bit FNV offset basis and prime. Each 32-bit coordinate pattern is XORed in
  // and then multiplied, so both the values and the walk order change the result.
  uint64_t hash = 1469598103934665603ull;
  *count = 0;
  for (StageEffect* e = pool.First(); e != nullptr; e = e->next) {
    if (e->effect == nullptr) continue;
    for (ParticleEmitterLink* l = e->effect->firstLink; l != nullptr; l = l->next) {
      for (const Particle* p = l->emitter->activeFirst; p != nullptr; p = p->next) {
        const float values[3] = {p->position.x, p->position.y, p->position.z};
        for (float v : values) {
          uint32_t bits = 0;
          // memcpy reads the float's bit pattern without breaking aliasing rules.
          std::memcpy(&bits, &v, 4);
          hash = (hash ^ bits) * 1099511628211ull;
        }
        ++*count;
      }
    }
  }
  return hash;
}

class SampleAmbienceTest : public StageEffectTest {
 protected:
  // Same steps as Load, but with the generated sample pack and the sample's own id passed to
  // LoadFiles; the stage is then started.
  void LoadSample(int32_t stageId) {
    pack_ = datagen::BuildStagePack(stageId);
    StageFiles files;
    files.Clear();
    files.pack = pack_.data();
    files.packSize = static_cast<int32_t>(pack_.size());
    stage_.LoadFiles(files, stageId);
    ASSERT_EQ(stage_.IsReady(), 1) << stage_.GetLoadError();
    stage_.Start(nullptr);
  }
};

TEST_F(SampleAmbienceTest, EachLookRunsItsAmbience) {
  const struct {
    int32_t stageId;
    int32_t effects;
  } cases[] = {{0, 2}, {1, 1}, {2, 1}, {11, 0}};  // street (lamps), temple, snowy yard, training room
  for (const auto& c : cases) {
    LoadSample(c.stageId);
    for (int frame = 0; frame < 90; ++frame) stage_.Update();
    EXPECT_EQ(Pool().GetUsedCount(), c.effects) << c.stageId;
    int32_t particles = 0;
    ParticleHash(Pool(), &particles);
    if (c.effects > 0) {
      EXPECT_GT(particles, 20) << c.stageId;
    }
    for (StageEffect* e = Pool().First(); e != nullptr; e = e->next) {
      EXPECT_TRUE(e->flags & kStageEffectLoop);
      ASSERT_NE(e->effect, nullptr);
    }
    // Stop and Unload run between cases, so the next LoadSample starts from an empty stage.
    stage_.Stop();
    stage_.Unload();
  }
}

TEST_F(SampleAmbienceTest, SnowFallsEmbersRiseAndTheWindCarriesTheLeaves) {
  LoadSample(2);
  for (int frame = 0; frame < 240; ++frame) stage_.Update();
  // The flakes start six units up and only fall.
  int32_t flakes = 0, below = 0;
  for (ParticleEmitterLink* l = Pool().First()->effect->firstLink; l != nullptr; l = l->next) {
    for (const Particle* p = l->emitter->activeFirst; p != nullptr; p = p->next) {
      // Head particles are skipped, so only the flakes are counted. At least half of them must be
      // below 5.9, and every flake must have a negative vertical velocity.
      if ((p->flags & kParticleHead) != 0) continue;
      ++flakes;
      if (p->position.y < 5.9f) ++below;
      EXPECT_LT(p->velocity.y, 0.0f);
    }
  }
  EXPECT_GT(flakes, 100);
  EXPECT_GT(below, flakes / 2);
  stage_.Stop();
  stage_.Unload();

  LoadSample(0);
  stage_.Update();
  StageEffect* embers = Pool().First();
  ASSERT_NE(embers->holdObject, nullptr);
  ASSERT_NE(embers->effect, nullptr);
  // Held by the left lamp at (-5.25, 0, 11).
  EXPECT_NEAR(embers->effect->position.x, -5.25f, 1e-4f);
  EXPECT_NEAR(embers->effect->position.z, 11.0f, 1e-4f);
  stage_.Stop();
  stage_.Unload();

  LoadSample(1);
  for (int frame = 0; frame < 10; ++frame) stage_.Update();
  // The breeze and the leaves' own gust both blow towards +x.
  EXPECT_GT(Pool().First()->effect->lagVelocity.x, 0.5f);
}

TEST_F(SampleAmbienceTest, TheSameStateGivesTheSameFlakes) {
  // Both random sources are set before the load. A hash is taken at frames 49, 99 and 149. The
  // final Sweep clears leftover particles so the next run starts alike. The same engine seed must
  // repeat the trace, and seed 6 must change it.
  auto run = [this](uint32_t engineSeed) {
    BattleSystem::Instance().GetRandom()->SetSeed(77);
    ParticleEngine::Instance().SetRandomState(engineSeed);
    LoadSample(2);
    std::vector<uint64_t> trace;
    int32_t count = 0;
    for (int frame = 0; frame < 150; ++frame) {
      stage_.Update();
      if (frame % 50 == 49) trace.push_back(ParticleHash(Pool(), &count));
    }
    stage_.Stop();
    stage_.Unload();
    ParticleEngine::Instance().Sweep();
    return trace;
  };
  const std::vector<uint64_t> first = run(5);
  EXPECT_EQ(run(5), first);
  EXPECT_NE(run(6), first);
}

}  // namespace
