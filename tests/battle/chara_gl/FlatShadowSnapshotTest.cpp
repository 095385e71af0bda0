// The fighters' flat shadows on the GL device, in a battle run by the real character module:
// the module switches the flat shadows on, the post-effect renderer's flat-shadow passes draw
// each fighter from above through the module's hooks and blur the image, and the module's
// floor quads lay the images under the fighters. Seen from the front and above, the floor is
// darker under each fighter's feet than beside them. The picture is written next to the test
// binary as flat_shadow_snapshot.png. The same standing fighters then go through the velocity
// pass, whose image must show them still.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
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
#include "graphics/post/PostEffectRenderer.h"
#include "graphics/resource/RenderTargetPool.h"
#include "graphics/resource/TextureList.h"
#include "graphics/shader/ShaderSetup.h"
#include "tests/battle/chara_gl/SampleCharacterGlTest.h"
#include "tests/graphics/gl/GlGraphicsFixture.h"
#include "tests/io/TempDataRoot.h"
#include "tools/datagen/CharacterContent.h"
#include "tools/datagen/DataTree.h"
#include "tools/datagen/DdsWriter.h"
#include "tools/datagen/EmbWriter.h"
#include "tools/datagen/EmmWriter.h"
#include "tools/datagen/EmoWriter.h"
#include "tools/datagen/PngWriter.h"
#include "tools/datagen/SampleScene.h"
#include "tools/datagen/ShaderContent.h"
#include "support/ScriptedNetInput.h"

namespace {

int Green(uint32_t pixel) { return static_cast<int>((pixel >> 8) & 0xFF); }

void ScreenOf(const GlobalShaderParams& p, Vec4 world, uint32_t width, uint32_t height, uint32_t* x, uint32_t* y) {
  Vec4 v;
  Vec4Transform(v, world, p.view);
  Vec4Transform(v, v, p.projection);
  *x = static_cast<uint32_t>((v.x / v.w * 0.5f + 0.5f) * static_cast<float>(width));
  *y = static_cast<uint32_t>((0.5f - v.y / v.w * 0.5f) * static_cast<float>(height));
}

}  // namespace

TEST_F(SampleCharacterGlTest, FightersCastTheirFlatShadowsOnTheFloor) {
  LoadSampleCharacters();
  if (HasFatalFailure()) return;
  Renderer::Instance().backBufferWidth = kWidth;
  Renderer::Instance().backBufferHeight = kHeight;
  PostEffectRenderer& post = PostEffectRenderer::Instance();
  post.ResolveTechniques();
  post.ResetParameters();
  post.params.shadowColor = Vec4{0.5f, 0.5f, 0.5f, 1.0f};

  const int32_t ids[2] = {5, 2};
  ResourceModuleRegistry::Instance().SetEntry(2, []() -> ResourceModule* { return nullptr; });
  ResourceModuleRegistry::Instance().SetEntry(4, []() -> ResourceModule* { return nullptr; });
  BattleSystem& battle = BattleSystem::Instance();
  for (int32_t i = 0; i < kBattleModuleCount; ++i) battle.SetModuleFactory(i, nullptr);
  battle.SetModuleFactory(kModuleCharacters, &BattleCharacterManager::Create);
  battle.SetModuleFactory(kModuleCommands, &CreateCommandManager);
  battle.SetModuleFactory(kModuleNetSync, []() -> BattleModule* { return new ScriptedNetInput; });
  battle.Initialize();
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
  builder.SetRandomSeed(7);
  for (int32_t p = 0; p < 2; ++p) {
    builder.SetCharacterId(p, ids[p]);
    builder.SetCostume(p, 0);
    builder.SetColour(p, p);
    builder.SetPlayerKind(p, 0);
    builder.SetPadIndex(p, p);
  }
  ASSERT_GE(battle.Setup(&builder), 0);
  int32_t step = 0;
  for (int32_t i = 0; i < 20000 && step != 1; ++i) {
    step = battle.LoadStep();
    ASSERT_GE(step, 0);
    if (step != 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  battle.Start();
  for (int32_t i = 0; i < 3000 && !battle.IsFighting(); ++i) battle.RunUpdate();
  ASSERT_TRUE(battle.IsFighting());
  for (int32_t i = 0; i < 10; ++i) battle.RunUpdate();
  auto* characters = static_cast<BattleCharacterManager*>(battle.GetModule(kModuleCharacters));
  ASSERT_NE(characters, nullptr);
  // The running module has switched the flat shadows on and put its hooks in.
  EXPECT_EQ(post.switches.flatShadow, 1);
  EXPECT_NE(post.hooks[kHookFlatShadow], nullptr);
  EXPECT_NE(post.hooks[kHookFlatShadowBlur], nullptr);

  // A plain floor (both of its textures white), so that only the shadows change its shade.
  datagen::DdsSpec dds;
  dds.width = 8;
  dds.height = 8;
  datagen::EmbWriter pack;
  pack.Add("white", datagen::WriteFlatDds(dds, 0xFFFFFFFFu));
  pack.Add("checker", datagen::WriteFlatDds(dds, 0xFFFFFFFFu));
  const datagen::Bytes image = pack.Build();
  TextureList* textures = TextureList::CreateFromPack(image.data(), static_cast<uint32_t>(image.size()), 0);
  ASSERT_NE(textures, nullptr);
  const datagen::Bytes floorEmo = datagen::WriteEmo(datagen::SampleFloor());
  const datagen::Bytes floorEmm = datagen::WriteEmm(datagen::SampleFloorMaterials());
  MaterialLibrary floorMaterials;
  ASSERT_EQ(floorMaterials.Bind(floorEmm.data(), static_cast<uint32_t>(floorEmm.size())), kOk);
  ModelInstance* floor = ModelInstance::Create(floorEmo.data(), static_cast<uint32_t>(floorEmo.size()));
  ASSERT_NE(floor, nullptr);
  floor->BindMaterials(&floorMaterials);

  RenderCore& frame = Renderer::Instance().Core();
  ASSERT_EQ(frame.CreateCommandBuffers(), kOk);
  GlobalShaderParams& p = frame.shaderParams;
  p.writer = &frame.GetCurrentContext().Writer();
  p.SetScreenSize(kWidth, kHeight);

  // The floor and the fighters seen from the front and above, the shadows between them.
  BattleCharacter* left = characters->GetBattleCharacter(0);
  BattleCharacter* right = characters->GetBattleCharacter(1);
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  const float middle = (left->GetPosition()->x + right->GetPosition()->x) * 0.5f;
  // The floor, the shadows the module lays on it and, when asked, the fighters over them.
  auto drawScene = [&](bool fighters) {
    ASSERT_EQ(frame.GetCurrentContext().Writer().Begin(), kOk);
    RenderContext& context = frame.GetCurrentContext();
    // The flat-shadow passes of the battle's pass list, in their order.
    int32_t flatPasses = 0;
    for (uint32_t i = 0; i < post.PassCount(); ++i) {
      const char* name = post.Pass(i).name;
      if (name == nullptr || std::strncmp(name, "FlatShadow", 10) != 0) continue;
      Task task{};
      uint32_t data[2] = {i, 0};
      task.data = data;
      TaskHandle handle(&task, 0);
      post.Pass(i).callback(&handle);
      ++flatPasses;
    }
    EXPECT_EQ(flatPasses, 6);
    context.SetSortKey(0, 6, 0, 0);  // the scene's layer, after the flat-shadow passes
    context.CommitSortKey();
    PassBlock screen;
    screen.Reset();
    screen.flags = kBlockBindTargets | kBlockClear;
    screen.backBuffer = 1;
    screen.clearColor = kBlack;
    screen.Begin(frame);
    Mat44LookAtLH(p.view, Vec4{middle, 3.2f, -4.2f, 1}, Vec4{middle, 0.4f, 0, 1}, Vec4{0, 1, 0, 0});
    Mat44PerspectiveFovLH(p.projection, 3.14159265f / 4, 640.0f / 480.0f, 0.1f, 100.0f);
    p.matrixDirty = kDirtyAllMatrices;
    p.lightDirection[0] = Vec4{0.3f, -0.8f, 0.52f, 0};
    p.lightColor0[0] = Vec4{1.0f, 1.0f, 1.0f, 1.0f};
    p.ambientColor[1] = Vec4{0.3f, 0.3f, 0.3f, 1.0f};
    p.UploadLights();
    context.SetSortPass(2);
    context.CommitSortKey();
    context.SetDepthState(1, 1);
    frame.drawParams.flags = kDrawBindTextures | kDrawUseMaterials;
    frame.drawParams.textureList = textures;
    frame.drawParams.materialLibrary = &floorMaterials;
    floor->Draw(frame);
    frame.drawParams.materialLibrary = nullptr;
    frame.drawParams.textureList = nullptr;
    characters->DrawFlatShadows();
    if (fighters) {
      context.SetSortPass(7);
      context.CommitSortKey();
      context.SetDepthState(1, 1);
      context.SetBlendState(kBlendOff);
      for (BattleCharacter* c : {left, right}) c->DrawModelPass(7);
    }
    ASSERT_EQ(context.Writer().End(), kOk);
    platform::ObjectId depth = 0;
    device_->GetDepthStencilSurface(&depth);
    RenderCommandPlayer::Instance().SetDevice(device_);
    RenderCommandPlayer::Instance().Play(context.List());
    device_->SetDepthStencilSurface(depth);
    if (depth != 0) device_->ReleaseObject(depth);
  };

  // The shadows alone: the floor darkens under each fighter's feet and nowhere far from them.
  drawScene(false);
  const std::vector<uint32_t> shadows = ReadBackBuffer();
  for (BattleCharacter* c : {left, right}) {
    const Vec4& anchor = *c->GetGroundAnchor();
    int darkest = 255;
    for (float dz = -0.6f; dz <= 0.01f; dz += 0.15f) {
      for (float dx = -0.4f; dx <= 0.41f; dx += 0.1f) {
        uint32_t x, y;
        ScreenOf(p, Vec4{anchor.x + dx, 0.0f, anchor.z + dz, 1}, kWidth, kHeight, &x, &y);
        ASSERT_LT(x, kWidth);
        ASSERT_LT(y, kHeight);
        const int g = Green(At(shadows, x, y));
        darkest = g < darkest ? g : darkest;
      }
    }
    // Open floor toward the middle, past the reach of the fists.
    const float away = anchor.x < middle ? anchor.x + 1.2f : anchor.x - 1.2f;
    uint32_t x, y;
    ScreenOf(p, Vec4{away, 0.0f, anchor.z - 0.3f, 1}, kWidth, kHeight, &x, &y);
    ASSERT_LT(x, kWidth);
    ASSERT_LT(y, kHeight);
    const int open = Green(At(shadows, x, y));
    // Half of the light is kept under the shadow colour (0.5, 0.5, 0.5).
    EXPECT_GT(open, 150) << Messages();
    EXPECT_LT(darkest, open * 3 / 4) << darkest << " " << open;
    EXPECT_GT(darkest, open / 3) << darkest << " " << open;
  }
  // The picture for the eye, with the fighters standing on their shadows.
  drawScene(true);
  datagen::WriteHostFile("flat_shadow_snapshot.png", datagen::WritePng(kWidth, kHeight, ReadBackBuffer(), false));

  // The velocity pass: the fighters stand (their pose barely moves between two frames) and the
  // camera is the one of the previous frame, so every pixel they cover in "Velocity 0" holds
  // the still value 0.5, 0.5 — which takes the previous pose's palette beside the current one.
  {
    p.previousView = p.view;
    p.previousProjection = p.projection;
    p.matrixDirty = kDirtyAllMatrices;
    ASSERT_EQ(frame.GetCurrentContext().Writer().Begin(), kOk);
    RenderContext& context = frame.GetCurrentContext();
    int32_t velocityPasses = 0;
    for (uint32_t i = 0; i < post.PassCount(); ++i) {
      const char* name = post.Pass(i).name;
      if (name == nullptr || std::strcmp(name, "BlurCharaObject") != 0) continue;
      Task task{};
      uint32_t data[2] = {i, 0};
      task.data = data;
      TaskHandle handle(&task, 0);
      post.Pass(i).callback(&handle);
      ++velocityPasses;
    }
    ASSERT_EQ(velocityPasses, 1);
    ASSERT_EQ(context.Writer().End(), kOk);
    RenderCommandPlayer::Instance().SetDevice(device_);
    RenderCommandPlayer::Instance().Play(context.List());
    const RenderTarget* velocity = RenderTargetPool::Instance().Get(post.Color(kVelocity0));
    ASSERT_NE(velocity, nullptr);
    std::vector<uint32_t> pixels(static_cast<size_t>(velocity->width) * velocity->height);
    ASSERT_EQ(gl_->ReadSurface(velocity->surface, pixels.data(), pixels.size()), platform::kD3dOk);
    int32_t covered = 0;
    int32_t moving = 0;
    for (uint32_t pixel : pixels) {
      if ((pixel >> 24) != 0xFF) continue;  // the clear leaves alpha 0, the fighters write 1
      ++covered;
      const int r = static_cast<int>(pixel >> 16 & 0xFF);
      const int g = static_cast<int>(pixel >> 8 & 0xFF);
      if (std::abs(r - 0x80) > 8 || std::abs(g - 0x80) > 8) ++moving;
    }
    EXPECT_GT(covered, 100);
    EXPECT_LT(moving, covered / 20) << moving << " of " << covered << " pixels seem to move";
  }

  floor->Delete();
  floorMaterials.Release();
  delete textures;
  battle.Stop();
  battle.End();
  battle.Shutdown();
  for (int32_t i = 0; i < kBattleModuleCount; ++i) battle.SetModuleFactory(i, nullptr);
  ResourceModuleRegistry::Instance().RestoreDefaultEntries();
  CharacterDataManager::Instance()->Shutdown();
  frame.ReleaseCommandBuffers();
  post.DeleteTargets();
  post.ResetPasses();
  MaterialLibrary::DefaultInstance().Release();
}
