// Two sample characters fighting in a battle run by the real character module: after the
// entrances and the round call, scripted inputs walk one up to the other and jab, and the other
// reels back; the frame is drawn from the side on the GL device. The picture is written next
// to the test binary as fight_snapshot.png.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "battle/BattleSetupBuilder.h"
#include "battle/BattleSystem.h"
#include "battle/ResourceModuleRegistry.h"
#include "battle/chara/BattleCharacter.h"
#include "battle/chara/BattleCharacterManager.h"
#include "battle/chara/CharacterDataManager.h"
#include "battle/modules/CommandManager.h"
#include "graphics/material/MaterialLibrary.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/shader/ShaderSetup.h"
#include "tests/battle/chara_gl/SampleCharacterGlTest.h"
#include "tests/graphics/gl/GlGraphicsFixture.h"
#include "tests/io/TempDataRoot.h"
#include "tools/datagen/CharacterContent.h"
#include "tools/datagen/DataTree.h"
#include "tools/datagen/PngWriter.h"
#include "tools/datagen/ShaderContent.h"
#include "support/ScriptedNetInput.h"

namespace {

// Fight frame read by the scripted input. It stays at -1 through the entrances and the round call,
// so no input is sent until the battle is fighting. It then counts the updates of the fight loop.
int32_t gFightFrame = -1;

// Player 0 walks up to player 1 and jabs.
constexpr int32_t kPunchFrame = 100;
// Input word of a player on fight frame f. Player 1 and any negative frame get 0. For player 0,
// f=0..89 gives 0x8 (the walk), f=90..99 gives 0, f=100 gives 0x10 (the jab) and every later frame
// gives 0.
uint32_t Word(int32_t player, int32_t f) {
  if (f < 0 || player != 0) return 0;
  return f < 90 ? 0x8u : (f == kPunchFrame ? 0x10u : 0u);
}

// Callback handed to ScriptedNetInput. Reading the global makes its input follow the test's own
// frame counter.
uint32_t FightWord(int32_t player) { return Word(player, gFightFrame); }

}  // namespace

TEST_F(SampleCharacterGlTest, TwoCharactersFightInARunningBattle) {
  LoadSampleCharacters();
  if (HasFatalFailure()) return;

  const int32_t ids[2] = {5, 2};  // a heavy grappler against a slight kicker
  // Entries 2 and 4 are replaced by factories that return null. RestoreDefaultEntries puts them
  // back at the end, since the registry is a singleton shared with other tests.
  ResourceModuleRegistry::Instance().SetEntry(2, []() -> ResourceModule* { return nullptr; });
  ResourceModuleRegistry::Instance().SetEntry(4, []() -> ResourceModule* { return nullptr; });
  BattleSystem& battle = BattleSystem::Instance();
  // All factories are cleared first, so Initialize creates only the three modules set next. The
  // same clearing after Shutdown keeps these factories out of later tests.
  for (int32_t i = 0; i < kBattleModuleCount; ++i) battle.SetModuleFactory(i, nullptr);
  battle.SetModuleFactory(kModuleCharacters, &BattleCharacterManager::Create);
  battle.SetModuleFactory(kModuleCommands, &CreateCommandManager);
  battle.SetModuleFactory(kModuleNetSync, []() -> BattleModule* { return new ScriptedNetInput(&FightWord); });
  battle.Initialize();
  // Character data is requested for both players before Setup, with the character id in words[1]
  // and the player slot in words[3].
  for (int32_t p = 0; p < 2; ++p) {
    ResourceRequest request(kRequestCharacter);
    request.words[1] = ids[p];
    request.words[2] = 0;
    request.words[3] = p;
    CharacterDataManager::Instance()->Request(request, 1);
  }
  BattleSetupBuilder builder;
  builder.SetBattleMode(0);
  builder.SetStage(2);
  builder.SetRandomSeed(99);
  for (int32_t p = 0; p < 2; ++p) {
    builder.SetCharacterId(p, ids[p]);
    builder.SetCostume(p, 0);
    builder.SetColour(p, p);
    builder.SetPlayerKind(p, 0);
    builder.SetPadIndex(p, p);
  }
  ASSERT_GE(battle.Setup(&builder), 0);
  int32_t step = 0;
  // LoadStep is polled until it returns 1: at most 20000 tries with 1 ms pauses. Any negative step
  // fails the test at once.
  for (int32_t i = 0; i < 20000 && step != 1; ++i) {
    step = battle.LoadStep();
    ASSERT_GE(step, 0);
    if (step != 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  battle.Start();
  // Runs at most 3000 updates to get through the entrances and the round call. No input is sent in
  // this stage.
  for (int32_t i = 0; i < 3000 && !battle.IsFighting(); ++i) battle.RunUpdate();
  ASSERT_TRUE(battle.IsFighting());
  gFightFrame = 0;
  auto* characters = static_cast<BattleCharacterManager*>(battle.GetModule(kModuleCharacters));
  ASSERT_NE(characters, nullptr);
  BattleCharacter* striker = characters->GetBattleCharacter(0);
  BattleCharacter* struck = characters->GetBattleCharacter(1);
  ASSERT_NE(striker, nullptr);
  ASSERT_NE(struck, nullptr);
  // Until a few frames into the reaction of the jab.
  int32_t reactionFrames = 0;
  // Stops at fight frame 200 at the latest, or once the struck character has been in state kind 21
  // on three updates. The counter rises after each update, so update n sees Word(0, n) and the jab
  // lands on update 100.
  for (; gFightFrame < 200 && reactionFrames < 3; ++gFightFrame) {
    battle.RunUpdate();
    if (struck->GetStateKind() == 21) ++reactionFrames;
  }
  EXPECT_EQ(reactionFrames, 3);

  EXPECT_EQ(striker->GetStateKind(), 16);  // the jab is still out
  Fixed vitality = 0, maximum = 0;
  struck->GetVitality(&vitality);
  struck->GetVitalityMax(&maximum);
  EXPECT_LT(vitality, maximum);
  // A positive gap shows the walk did not carry the striker past the other fighter, so the striker
  // stays at the smaller x.
  const float gap = struck->GetPosition()->x - striker->GetPosition()->x;
  EXPECT_GT(gap, 0.0f);

  GlobalShaderParams& p = core.shaderParams;
  // The camera looks at the pair from the side, centred between them.
  const float middle = (striker->GetPosition()->x + struck->GetPosition()->x) * 0.5f;
  Mat44LookAtLH(p.view, Vec4{middle, 1.0f, -3.6f, 1}, Vec4{middle, 0.9f, 0, 1}, Vec4{0, 1, 0, 0});
  Mat44PerspectiveFovLH(p.projection, 3.14159265f / 4, 640.0f / 480.0f, 0.1f, 100.0f);
  // Marks every matrix dirty so the new view and projection are uploaded before drawing.
  p.matrixDirty = kDirtyAllMatrices;
  p.lightDirection[0] = Vec4{0.35f, 0.6f, -0.7f, 0};
  p.lightColor0[0] = Vec4{1.0f, 0.97f, 0.92f, 1.0f};
  p.ambientColor[1] = Vec4{0.35f, 0.35f, 0.4f, 1.0f};
  core.drawParams.flags = kDrawBindTextures | kDrawUseMaterials;
  ClearTo(kBlack);
  Writer().SetRenderState(platform::kRsZEnable, 1);
  // Depth testing is switched on both on the device and in the context's tracked state, so the two
  // agree.
  core.GetCurrentContext().state.zEnable = 1;
  p.UploadLights();
  // Each fighter is drawn with its own texture list and material library swapped into the draw
  // parameters.
  for (BattleCharacter* c : {striker, struck}) {
    core.drawParams.textureList = c->GetTextureList();
    core.drawParams.materialLibrary = c->GetMaterialLibrary();
    c->GetMainModel()->Draw(core);
  }
  Play();
  // The battle is stopped, ended and shut down before its factories are cleared. The singletons
  // are then reset for the next test.
  battle.Stop();
  battle.End();
  battle.Shutdown();
  for (int32_t i = 0; i < kBattleModuleCount; ++i) battle.SetModuleFactory(i, nullptr);
  ResourceModuleRegistry::Instance().RestoreDefaultEntries();
  CharacterDataManager::Instance()->Shutdown();
  MaterialLibrary::DefaultInstance().Release();

  const std::vector<uint32_t> pixels = ReadBackBuffer();
  datagen::WriteHostFile("fight_snapshot.png", datagen::WritePng(kWidth, kHeight, pixels, false));
  int32_t left = 0, right = 0;
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      if (At(pixels, x, y) == kBlack) continue;
      (x < kWidth / 2 ? left : right) += 1;
    }
  }
  // Counts pixels that are not black in each half of the frame. The striker, at the smaller x,
  // should fill the left half and the struck fighter the right half.
  EXPECT_GT(left, 3000);
  EXPECT_GT(right, 1500);
}
