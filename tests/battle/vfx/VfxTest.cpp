// Effect tables, the effect bank and the effects module: ids to nodes per source, groups and
// event lists drawing one battle-random number per member, the instance pool, bindings to a
// character's node, model effects that end with their animation and post-effect animation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "battle/BattleSetup.h"
#include "battle/ResourceRequest.h"
#include "battle/chara/BattleEntity.h"
#include "battle/vfx/BattleVfxManager.h"
#include "battle/vfx/VfxBvsTable.h"
#include "battle/vfx/VfxEventDispatcher.h"
#include "battle/vfx/VfxLinks.h"
#include "battle/vfx/VfxModelContainer.h"
#include "battle/vfx/VfxEmitterEffect.h"
#include "battle/vfx/VfxTrailEffect.h"
#include "battle/vfx/trail/TrailGenerator.h"
#include "battle/vfx/particle/ParticleEngine.h"
#include "tests/battle/vfx/ParticleTestData.h"
#include "battle/vfx/VfxModelEffect.h"
#include "battle/vfx/VfxResourceBank.h"
#include "battle/vfx/VfxSpawnParams.h"
#include "core/Random.h"
#include "graphics/material/MaterialLibrary.h"
#include "graphics/post/PostEffectRenderer.h"
#include "graphics/render/CommandDecoder.h"
#include "graphics/render/Renderer.h"
#include "graphics/shader/ShaderSetup.h"
#include "graphics/view/Camera.h"
#include "platform/video/RecordingDevice.h"
#include "tests/io/TempDataRoot.h"
#include "tools/datagen/CompressWriters.h"
#include "tools/datagen/ShaderContent.h"
#include "tools/datagen/VfxContent.h"

namespace {

// A table made by hand: one definition (id 0x00000200, one record with flags 0x4000) and one
// group (number 7) whose member points back at it.
std::vector<uint8_t> HandMadeTable() {
  std::vector<uint8_t> t(36 + 44 + 44 + 48 + 32, 0);
  auto u32 = [&](size_t at, uint32_t v) { std::memcpy(&t[at], &v, 4); };
  std::memcpy(t.data(), "#BVS", 4);
  t[4] = 0xFE;
  t[5] = 0xFF;
  u32(20, 1);    // one group
  u32(24, 36);   // at 36
  u32(28, 1);    // one definition
  u32(32, 80);   // at 80
  // Group at 36: number 7, one member at 36 + 136 = 172.
  t[36 + 32] = 7;
  u32(36 + 36, 1);
  u32(36 + 40, 136);
  // Definition at 80: id 0x200, one record at 80 + 44 = 124.
  u32(80 + 32, 0x200);
  u32(80 + 36, 1);
  u32(80 + 40, 44);
  u32(124, 0x4000);
  // Member at 172: definition at 80 (offset -92), record 0, probability 1.0, node -1.
  const int32_t back = 80 - 172;
  std::memcpy(&t[172], &back, 4);
  const float one = 1.0f;
  std::memcpy(&t[172 + 8], &one, 4);
  const int32_t none = -1;
  std::memcpy(&t[172 + 12], &none, 4);
  return t;
}

// A character stand-in: its body points are settable.
class FakeCharacter : public BattleEntity {
 public:
  int32_t GetKind() override { return 0; }
  int32_t GetPlayerIndex() override { return player; }
  int32_t GetFacing() override { return 0; }
  const Vec4* GetPointPosition(int32_t i) override { return &points[i & 31]; }
  int32_t player = 0;
  Vec4 points[32] = {};
};

Random testRandom(1234);
Camera* testCamera = nullptr;
FakeCharacter* characters[2] = {};
BattleVfxManager* testManager = nullptr;

void InstallTestLinks() {
  VfxBattleLinks& links = VfxLinks();
  links.random = [] { return &testRandom; };
  links.camera = [] { return testCamera; };
  links.frameStep = [] { return kFixedOne; };
  links.playerFrameStep = [](int32_t) { return kFixedOne; };
  links.effectLevel = [] { return 0.0f; };
  links.manager = []() -> VfxManager* { return testManager; };
  links.lightManager = []() -> LightManager* { return nullptr; };
  links.character = [](int32_t p) -> BattleEntity* { return p == 0 || p == 1 ? characters[p] : nullptr; };
  links.stateKind = [](BattleEntity*) { return 0; };
  links.isStopped = [](BattleEntity*) { return 0; };
  links.opponentIndex = [](BattleEntity* e) { return 1 - e->GetPlayerIndex(); };
  links.stateFacing = [](BattleEntity*) { return 0; };
  links.scaledScriptSpeed = [](BattleEntity*) { return static_cast<Fixed>(0); };
  links.motionFrame = [](BattleEntity*) { return static_cast<Fixed>(0); };
  links.scriptLoopCount = [](BattleEntity*) { return 0; };
}

class VfxModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree = new datagen::DataTree(root.Tree());
    // The sample trees with a common table of our own.
    datagen::VfxTableSpec common = datagen::CommonVfxTable();
    datagen::VfxRecordSpec shadow;
    shadow.bindingKind = 5;
    shadow.keys = {{0, 0.1f, 0.2f, 0.3f}, {10, 0.5f, 0.6f, 0.7f}};
    common.definitions.push_back({"shade", 0x00000000, {shadow}});
    ASSERT_TRUE(tree->Write("Battle\\Vfx\\Common\\CMN.emz", datagen::WriteEmz(datagen::CommonVfxTree())));
    ASSERT_TRUE(tree->Write("Battle\\Vfx\\Common\\CMN.bvs", datagen::WriteBvs(common)));
    ASSERT_TRUE(tree->Write("Battle\\Vfx\\Common\\CMN.light.emb", datagen::VfxLightBank()));
    ASSERT_TRUE(tree->Write("Battle\\Vfx\\Chara\\CHR_F03.emz", datagen::WriteEmz(datagen::CharacterVfxTree(3))));
    ASSERT_TRUE(tree->Write("Battle\\Vfx\\Chara\\CHR_F03.bvs", datagen::WriteBvs(datagen::CharacterVfxTable(3))));
    bank = VfxResourceBank::Instance();
    bank->Shutdown();
    ASSERT_EQ(bank->Initialize(), 0);
    InstallTestLinks();
    particleBlock = std::aligned_alloc(64, (ParticleEngine::BlockSize(kGameParticlePools) + 63) & ~63ull);
    ASSERT_EQ(ParticleEngine::Instance().SetupPools(&kGameParticlePools, particleBlock), 1);
    camera = new Camera;
    testCamera = camera;
    for (int32_t p = 0; p < 2; ++p) {
      characters[p] = new FakeCharacter;
      characters[p]->player = p;
    }
  }
  void TearDown() override {
    if (testManager != nullptr) testManager->Unload();
    delete testManager;
    testManager = nullptr;
    for (FakeCharacter*& c : characters) {
      delete c;
      c = nullptr;
    }
    camera->Delete();
    testCamera = nullptr;
    VfxRestoreDefaultLinks();
    bank->Shutdown();
    delete tree;
    ParticleEngine::Instance().ReleasePools();
    std::free(particleBlock);
  }
  // A module loaded for characters 3 and 3 on stage 0.
  void LoadModule() {
    ResourceRequest request(kRequestCharacter);
    request.words[1] = 3;
    bank->Request(request, 1);
    setup.Reset();
    setup.playerCount = 2;
    setup.stageId = 0;
    setup.players[0].characterId = 3;
    setup.players[1].characterId = 3;
    testManager = new BattleVfxManager;
    testManager->Load(&setup);
  }
  VfxModelContainer& Models() { return *testManager->GetModelContainer(); }
  VfxContainer& EmitterEffects() { return *testManager->GetContainer(kVfxKindEmitter); }
  VfxSpawnParams Params(int32_t player = 0) {
    VfxSpawnParams params;
    params.Init();
    params.player = player;
    params.opponent = 1 - player;
    params.position = Vec4{0.5f, 1.0f, 0.0f, 1.0f};
    return params;
  }

  TempDataRoot root;
  void* particleBlock = nullptr;
  datagen::DataTree* tree = nullptr;
  VfxResourceBank* bank = nullptr;
  Camera* camera = nullptr;
  BattleSetup setup;
};

}  // namespace

TEST(VfxBvsTableTest, AHandMadeTableIsReadAndBrokenOnesAreRefused) {
  std::vector<uint8_t> table = HandMadeTable();
  VfxBvsTable view;
  ASSERT_EQ(view.Bind(table.data(), static_cast<uint32_t>(table.size())), kOk);
  const BvsGroup* group = view.FindGroup(7);
  ASSERT_NE(group, nullptr);
  const BvsMember* member = VfxBvsTable::MemberOf(*group, 0);
  const BvsDefinition* definition = VfxBvsTable::DefinitionAt(member, member->definitionOffset);
  ASSERT_NE(definition, nullptr);
  EXPECT_EQ(definition->id, 0x200u);
  EXPECT_EQ(VfxBvsTable::RecordOf(*definition, 0)->flags, 0x4000u);
  EXPECT_EQ(VfxBvsTable::RecordOf(*definition, 1), nullptr);
  EXPECT_EQ(view.FindDefinition(0x200), definition);
  EXPECT_EQ(view.FindGroup(8), nullptr);

  const struct {
    const char* what;
    size_t at;
    int32_t value;
  } faults[] = {
      {"member pointing before the data", 172, -400},
      {"member pointing past the end", 172, 1000},
      {"records past the end", 80 + 40, 400},
      {"negative group count", 20, -1},
      {"group table past the end", 24, 190},
      {"bad version", 4, 0x0001},
  };
  for (const auto& fault : faults) {
    std::vector<uint8_t> broken = HandMadeTable();
    std::memcpy(&broken[fault.at], &fault.value, fault.at == 4 ? 2 : 4);
    VfxBvsTable bad;
    EXPECT_EQ(bad.Bind(broken.data(), static_cast<uint32_t>(broken.size())), kErrBadData) << fault.what;
    EXPECT_FALSE(bad.IsBound());
  }
  for (size_t size = 0; size < table.size(); size += 7) {
    VfxBvsTable cut;
    EXPECT_EQ(cut.Bind(table.data(), static_cast<uint32_t>(size)), kErrBadData) << size;
  }
}

TEST_F(VfxModuleTest, IdsFindTheirNodesPerSource) {
  VfxEffectEntry entry{};
  bank->GetEffectEntry(&entry, 0x00000100, 0);
  EXPECT_STREQ(entry.name, "spark_medium");  // ".emo" cut off
  ASSERT_NE(entry.mainData, nullptr);
  EXPECT_EQ(std::memcmp(entry.mainData, "#EMO", 4), 0);
  EXPECT_NE(entry.firstMotion, nullptr);
  // A group entry that is a node already ignores the variant bits.
  VfxEffectEntry same{};
  bank->GetEffectEntry(&same, 0x00000107, 0);
  EXPECT_EQ(same.mainData, entry.mainData);
  // Emitter ids count groups from 1 in their branch (entry 0 is the branch's texture pack).
  VfxEffectEntry sparks{};
  bank->GetEffectEntry(&sparks, 0x01000000, 0);
  EXPECT_STREQ(sparks.name, "sparks_light");
  ASSERT_NE(sparks.mainData, nullptr);
  EXPECT_EQ(std::memcmp(sparks.mainData, "#EME", 4), 0);
  EXPECT_NE(sparks.texturePack, nullptr);
  VfxEffectEntry none{};
  bank->GetEffectEntry(&none, 0x01090000, 0);
  EXPECT_EQ(none.mainData, nullptr);
  EXPECT_EQ(bank->CountEntries(0x00000000, 1, 0), 3);  // three model groups
  EXPECT_EQ(bank->CountEntries(0x00020000, 2, 0), 3);  // guard, dust, knock-out
  EXPECT_EQ(bank->CountEntries(0x00020000, 3, 0), 1);  // an effect node
  EXPECT_EQ(bank->CountEntries(0x00090000, 2, 0), 0);
  // Character 3: opened with two files, no light bank.
  ResourceRequest request(kRequestCharacter);
  request.words[1] = 3;
  bank->Request(request, 1);
  EXPECT_EQ(bank->IsReady(request), 1);
  EXPECT_NE(bank->GetBvs(kVfxSourceCharacter, 3), nullptr);
  EXPECT_EQ(bank->GetLightEmb(kVfxSourceCharacter, 3, nullptr), nullptr);
  EXPECT_NE(bank->GetLightEmb(kVfxSourceCommon, 0, nullptr), nullptr);
  VfxEffectEntry aura{};
  bank->GetEffectEntry(&aura, 0x20000000, 3);
  EXPECT_STREQ(aura.name, "aura");
  // Ids outside their ranges are refused.
  EXPECT_EQ(VfxResourceBank::SlotOf(kVfxSourceStage, -1), -1);
  EXPECT_EQ(VfxResourceBank::SlotOf(kVfxSourceCharacter, 19), -1);
  EXPECT_EQ(bank->GetBvs(kVfxSourceCharacter, -1), nullptr);
  // Two counts, one release: still open; the second release closes.
  bank->Request(request, 1);
  bank->Release(request);
  EXPECT_NE(bank->GetBvs(kVfxSourceCharacter, 3), nullptr);
  bank->Release(request);
  EXPECT_EQ(bank->GetBvs(kVfxSourceCharacter, 3), nullptr);
}

TEST_F(VfxModuleTest, GroupsDrawOneRandomNumberPerMemberAndQueueForTheOpponent) {
  LoadModule();
  Random expected(1234);
  testRandom.SetSeed(1234);
  VfxSpawnParams params = Params(0);
  testManager->PlayEffectGroup(4, &params);  // a star and a burst of sparks
  expected.NextFloat();
  expected.NextFloat();
  EXPECT_EQ(testRandom.GetSeed(), expected.GetSeed());
  EXPECT_EQ(Models().LiveCount(), 1);
  EXPECT_EQ(EmitterEffects().LiveCount(), 1);
  testManager->PlayEffectGroup(40, &params);  // two stars and sparks, queued value 3
  expected.NextFloat();
  expected.NextFloat();
  expected.NextFloat();
  EXPECT_EQ(testRandom.GetSeed(), expected.GetSeed());
  EXPECT_EQ(Models().LiveCount(), 3);
  EXPECT_EQ(EmitterEffects().LiveCount(), 2);
  EXPECT_EQ(testManager->QueuedNumber(1), 3);
  // A system number picks its group (a hit group of two members) with one more draw.
  testManager->PlayEffectGroup(1001, &params);
  expected.NextUInt();
  expected.NextFloat();
  expected.NextFloat();
  EXPECT_EQ(testRandom.GetSeed(), expected.GetSeed());
  // Spawning by id draws nothing.
  EXPECT_GE(testManager->SpawnEffect(0x00020000, &params), 0);
  EXPECT_EQ(testRandom.GetSeed(), expected.GetSeed());
  // Refused queue values.
  testManager->QueuePlayerEffect(-2, 0);
  testManager->QueuePlayerEffect(5, 0);
  EXPECT_EQ(testManager->QueuedNumber(0), 0);
}

TEST_F(VfxModuleTest, TheEventListOfALandingPutsDustAtTheFeet) {
  LoadModule();
  characters[0]->points[0] = Vec4{-1.5f, 0.0f, 0.0f, 1.0f};
  const VfxEventArgument none = {};
  testManager->PlayEventList(20, &none, characters[0]);
  ASSERT_EQ(Models().LiveCount(), 1);
  auto* instance = static_cast<VfxModelEffect*>(Models().FirstLive());
  EXPECT_FLOAT_EQ(instance->GetPosition()->x, -1.5f);
  EXPECT_FLOAT_EQ(instance->GetPosition()->y, 0.0f);
}

TEST_F(VfxModuleTest, AModelEffectPlaysItsAnimationAndEnds) {
  LoadModule();
  VfxSpawnParams params = Params();
  const int32_t handle = testManager->SpawnEffect(0x00000000, &params);  // light spark, 9 frames
  ASSERT_GE(handle, 0);
  VfxModelEffect* instance = Models().GetInstance(handle);
  ASSERT_NE(instance, nullptr);
  // The first frame after the spawn only starts the clock; then one frame per update up to the
  // last frame 8; the update that passes it ends the effect.
  for (int i = 0; i < 9; ++i) testManager->RunUpdate();
  EXPECT_EQ(Models().LiveCount(), 1);
  Fixed frame = 0;
  instance->GetFrame(&frame);
  EXPECT_EQ(frame, 8 * kFixedOne);
  testManager->RunUpdate();
  EXPECT_EQ(Models().LiveCount(), 0);
  EXPECT_EQ(Models().GetInstance(handle), nullptr);
}

TEST_F(VfxModuleTest, ThePoolTakesSlotsRoundRobinAndRefusesWhenFull) {
  LoadModule();
  VfxSpawnParams params = Params();
  std::vector<int32_t> handles;
  for (int i = 0; i < 64; ++i) handles.push_back(testManager->SpawnEffect(0x00020000, &params));
  for (int i = 0; i < 64; ++i) EXPECT_EQ(handles[i], i);
  EXPECT_EQ(testManager->SpawnEffect(0x00020000, &params), -1);
  Models().EndHandle(10, 0);
  Models().EndHandle(20, 0);
  // The first free slot after the last one taken (63), cyclically: 10, then 20.
  EXPECT_EQ(testManager->SpawnEffect(0x00020000, &params), 10);
  EXPECT_EQ(testManager->SpawnEffect(0x00020000, &params), 20);
}

TEST_F(VfxModuleTest, AnAuraFollowsTheCharactersPointAndFadesOnAStop) {
  LoadModule();
  VfxSpawnParams params = Params(0);
  params.boundObject = characters[0];
  params.node = 3;
  characters[0]->points[3] = Vec4{1, 2, 3, 1};
  const int32_t handle = testManager->SpawnEffect(0x00010100, &params);  // aura, bound and following
  ASSERT_GE(handle, 0);
  VfxModelEffect* aura = Models().GetInstance(handle);
  EXPECT_FLOAT_EQ(aura->GetPosition()->z, 3.0f);
  characters[0]->points[3] = Vec4{-2, 1, 0.5f, 1};
  testManager->RunUpdate();
  testManager->RunUpdate();
  EXPECT_FLOAT_EQ(aura->GetPosition()->x, -2.0f);
  EXPECT_FLOAT_EQ(aura->GetWorldMatrix()->m[3][2], 0.5f);
  // Without a bound object the spawn is refused.
  VfxSpawnParams unbound = Params(0);
  EXPECT_EQ(testManager->SpawnEffect(0x00010100, &unbound), -1);
  // A player stop fades it softly: still live, ended for the matchers, no longer following.
  Models().StopPlayerEffects(0, -1);
  EXPECT_EQ(Models().LiveCount(), 1);
  EXPECT_NE(aura->GetFlags() & kVfxEnded, 0u);
  characters[0]->points[3] = Vec4{5, 5, 5, 1};
  testManager->RunUpdate();
  EXPECT_FLOAT_EQ(aura->GetPosition()->x, -2.0f);
}

TEST_F(VfxModuleTest, ABindingAnimatesTheSelfShadowColourAndGivesItBack) {
  PostEffectRenderer::Instance().ResetParameters();
  LoadModule();
  VfxSpawnParams params = Params();
  // The last definition with the id wins: "shade" (binding kind 5) over the spark's own.
  ASSERT_GE(testManager->SpawnEffect(0x00000000, &params), 0);
  for (int i = 0; i < 6; ++i) testManager->RunUpdate();
  // Frame 5 of keys at 0 and 10: halfway between (0.1, 0.2, 0.3) and (0.5, 0.6, 0.7).
  const Vec4& colour = PostEffectRenderer::Instance().params.selfShadowColor;
  EXPECT_NEAR(colour.x, 0.3f, 1e-5);
  EXPECT_NEAR(colour.z, 0.5f, 1e-5);
  for (int i = 0; i < 6; ++i) testManager->RunUpdate();
  EXPECT_FLOAT_EQ(PostEffectRenderer::Instance().params.selfShadowColor.x, 0.5f);  // back to the snapshot
}

// A heavy hit's group: a star (15 frames) and a burst of sparks whose group lives two frames and
// whose streaks live eleven. The update after the spawn only starts the clocks; the streaks are
// thrown in the first counted frame and die in the eleventh, their emitter goes in the twelfth
// and the particle effect, empty, ends its instance; the star ends when its animation passes
// frame 14. The engine's sweep then frees the particle effect.
TEST_F(VfxModuleTest, AHitsStarAndSparksEachEndOnTime) {
  LoadModule();
  VfxSpawnParams params = Params();
  testManager->PlayEffectGroup(4, &params);
  ASSERT_EQ(Models().LiveCount(), 1);
  ASSERT_EQ(EmitterEffects().LiveCount(), 1);
  ParticleEffect* sparks = static_cast<VfxEmitterEffect*>(EmitterEffects().FirstLive())->GetParticleEffect();
  ASSERT_NE(sparks, nullptr);
  int sparksEnded = -1;
  int starEnded = -1;
  for (int update = 1; update <= 20; ++update) {
    testManager->RunUpdate();
    if (sparksEnded < 0 && EmitterEffects().LiveCount() == 0) sparksEnded = update;
    if (starEnded < 0 && Models().LiveCount() == 0) starEnded = update;
    if (update == 3) {
      EXPECT_GT(Emitters(sparks).size(), 0u);
    }
  }
  EXPECT_EQ(sparksEnded, 13);
  EXPECT_EQ(starEnded, 16);
  EXPECT_EQ(ParticleEngine::Instance().LiveCount(0), 1);  // ended, waiting for the sweep
  ParticleEngine::Instance().Sweep();
  EXPECT_EQ(ParticleEngine::Instance().LiveCount(0), 0);
  EXPECT_EQ(ParticleEngine::Instance().LiveCount(3), 0);
}

// Stopping a player's soft-stopping effects stops emission but lets the thrown particles live.
TEST_F(VfxModuleTest, ASoftStopLetsLiveParticlesRunOut) {
  LoadModule();
  VfxSpawnParams params = Params();
  VfxParamRecord record{};
  record.flags = kVfxSoftStop;
  ASSERT_GE(EmitterEffects().Spawn(0x01010100, &params, &record, camera), 0);  // the super burst
  auto* instance = static_cast<VfxEmitterEffect*>(EmitterEffects().FirstLive());
  ParticleEffect* burst = instance->GetParticleEffect();
  for (int i = 0; i < 4; ++i) testManager->RunUpdate();
  int live = 0;
  for (ParticleEmitter* e : Emitters(burst)) live += e->activeCount;
  ASSERT_GT(live, 0);
  EmitterEffects().StopPlayerEffects(0, -1);
  testManager->RunUpdate();
  EXPECT_EQ(EmitterEffects().LiveCount(), 1);
  int after = 0;
  for (ParticleEmitter* e : Emitters(burst)) {
    after += e->activeCount;
    EXPECT_NE(e->record->kind & 0xFF00, 0x100);  // the groups were freed
  }
  EXPECT_GT(after, 0);
  for (int i = 0; i < 60; ++i) testManager->RunUpdate();
  EXPECT_EQ(EmitterEffects().LiveCount(), 0);
}

// A heavy blow's streak (common list 26) follows point 15 of the fighter. Its data emit for 14
// frames and let points live 10: the first update after the spawn only starts the clock, points
// are recorded in frames 1 to 14 (a point lives 10 frames, so at most 10 are live in the ring of
// 12), the last dies at frame 24 and the effect ends in that update, the 25th.
TEST_F(VfxModuleTest, AHeavyBlowsStreakFollowsTheFistAndFadesOnTime) {
  LoadModule();
  const VfxEventArgument none = {};
  characters[0]->points[15] = Vec4{-1.0f, 1.2f, 0.0f, 1.0f};
  testManager->PlayEventList(26, &none, characters[0]);
  VfxContainer& trails = *testManager->GetContainer(kVfxKindTrail);
  ASSERT_EQ(trails.LiveCount(), 1);
  TrailInstance* trail = static_cast<VfxTrailEffect*>(trails.FirstLive())->GetTrail();
  ASSERT_NE(trail, nullptr);
  int ended = -1;
  int most = 0;
  for (int update = 1; update <= 30 && ended < 0; ++update) {
    characters[0]->points[15].x += 0.05f;
    testManager->RunUpdate();
    if (trails.LiveCount() == 0) {
      ended = update;
      break;
    }
    const TrailSegment& s = trail->segments[0];
    if (s.count > most) most = s.count;
    if (update == 5) {
      EXPECT_FLOAT_EQ(s.Point(0)->position.x, characters[0]->points[15].x);
      EXPECT_FLOAT_EQ(s.Point(0)->position.y, 1.2f);
    }
  }
  EXPECT_EQ(most, 10);
  EXPECT_EQ(ended, 25);
  EXPECT_EQ(TrailGenerator::Instance().LiveCount(), 0);
}

namespace {

// The effects' draws recorded on a recording device with the sample shaders and materials, seen
// from an eye at (0, 1, -5) looking along +z (a point's view depth is its z + 5), at effect
// level 0.75. The frame parameters start with marks the draws must put back.
class VfxDrawTest : public VfxModuleTest {
 protected:
  void SetUp() override {
    Renderer::Instance().device = &device;
    VfxModuleTest::SetUp();
    datagen::BuildShaders(*tree);
    ClearShaderSet();
    LoadBuiltinShaderSet();
    ASSERT_EQ(LoadGameShaderSet(), kOk);
    MaterialLibrary::BuildProgramMaterials();
    RenderCore& core = Renderer::Instance().Core();
    ASSERT_EQ(core.CreateCommandBuffers(), kOk);
    ASSERT_EQ(core.GetCurrentContext().Writer().Begin(), kOk);
    core.drawParams.flags = kDrawBindTextures | kDrawUseMaterials;
    GlobalShaderParams& params = core.shaderParams;
    Mat44LookAtLH(params.view, Vec4{0, 1, -5, 1}, Vec4{0, 1, 0, 1}, Vec4{0, 1, 0, 0});
    params.matrixDirty = kDirtyAllMatrices;
    params.fixedProjectionSwitch = 0;
    params.projectionReference = Vec4{9, 9, 9, 9};
    params.elapsed = Vec4{7, 7, 7, 7};
    VfxLinks().effectLevel = [] { return 0.75f; };
  }
  void TearDown() override {
    VfxModuleTest::TearDown();
    Renderer::Instance().Core().ReleaseCommandBuffers();
    MaterialLibrary::DefaultInstance().Release();
    ClearShaderSet();
    Renderer::Instance().device = nullptr;
  }
  // What the effects module records in one render of its task.
  std::vector<std::string> RecordRender() {
    RenderCommandList& list = Renderer::Instance().Core().GetCurrentContext().List();
    const uint32_t* mark = list.Cursor();
    testManager->RunRender();
    return DecodeWords(mark, list.Cursor());
  }
  static bool Has(const std::vector<std::string>& words, const std::string& part) {
    for (const std::string& word : words) {
      if (word.find(part) != std::string::npos) return true;
    }
    return false;
  }
  // The frame parameters are as the fixture left them.
  static void ExpectFrameValuesBack() {
    const GlobalShaderParams& params = Renderer::Instance().Core().shaderParams;
    EXPECT_EQ(params.fixedProjectionSwitch, 0);
    EXPECT_FLOAT_EQ(params.projectionReference.x, 9.0f);
    EXPECT_FLOAT_EQ(params.projectionReference.w, 9.0f);
    EXPECT_FLOAT_EQ(params.elapsed.x, 7.0f);
  }

  platform::RecordingDevice device;
};

}  // namespace

// A light spark (9 frames) at (0.5, 1, 0): 5 in front of the eye, so the scale register holds
// (1/5, 1/5, 0, level). Four updates after the spawn, three of its nine frames have passed (the
// first update only starts the clock), so the glow's animation value is 1/3.
TEST_F(VfxDrawTest, AModelEffectDrawsAboutItsAnchorWithTheShareOfItsAnimationPassed) {
  LoadModule();
  VfxSpawnParams params = Params();
  ASSERT_GE(testManager->SpawnEffect(0x00000000, &params), 0);
  for (int i = 0; i < 4; ++i) testManager->RunUpdate();
  const std::vector<std::string> words = RecordRender();
  EXPECT_TRUE(Has(words, " b2=1")) << ::testing::PrintToString(words);
  EXPECT_TRUE(Has(words, " c51=(0.2,0.2,0,0.75)"));
  EXPECT_TRUE(Has(words, "PS c95=(0.333333,0,0,0)"));
  EXPECT_TRUE(Has(words, "DrawIndexed"));
  ExpectFrameValuesBack();
}

// A screen-aligned model effect keeps its place on screen by moving; its draw has no reference.
TEST_F(VfxDrawTest, AScreenAlignedModelEffectDrawsWithoutTheReference) {
  LoadModule();
  VfxSpawnParams params = Params();
  VfxParamRecord record{};
  record.flags = 0x00200000;
  ASSERT_GE(Models().Spawn(0x00000000, &params, &record, camera), 0);
  for (int i = 0; i < 4; ++i) testManager->RunUpdate();
  const std::vector<std::string> words = RecordRender();
  EXPECT_TRUE(Has(words, " b2=0")) << ::testing::PrintToString(words);
  EXPECT_FALSE(Has(words, " b2=1"));
  EXPECT_TRUE(Has(words, "DrawIndexed"));
  ExpectFrameValuesBack();
}

// A heavy blow's streak is bound to the fighter: its draw reference is the fighter's point 0,
// (-1, 1, 1), 6 in front of the eye.
TEST_F(VfxDrawTest, AStreakDrawsAboutItsFightersFirstPoint) {
  LoadModule();
  const VfxEventArgument none = {};
  characters[0]->points[0] = Vec4{-1.0f, 1.0f, 1.0f, 1.0f};
  characters[0]->points[15] = Vec4{-0.5f, 1.2f, 0.0f, 1.0f};
  testManager->PlayEventList(26, &none, characters[0]);
  ASSERT_EQ(testManager->GetContainer(kVfxKindTrail)->LiveCount(), 1);
  for (int i = 0; i < 5; ++i) {
    characters[0]->points[15].x += 0.1f;
    testManager->RunUpdate();
  }
  const std::vector<std::string> words = RecordRender();
  EXPECT_TRUE(Has(words, " b2=1")) << ::testing::PrintToString(words);
  EXPECT_TRUE(Has(words, " c51=(0.166667,0.166667,0,0.75)"));
  EXPECT_TRUE(Has(words, "DrawUP"));
  ExpectFrameValuesBack();
}
