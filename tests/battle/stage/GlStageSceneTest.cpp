// Sample stages drawn by the stage's render task on the GL device, seen by a battle-like camera:
// the floor fills the lower half, the backdrop the upper, and the stages differ in colour; seen
// from anywhere a battle camera goes, they leave no part of the screen empty. The pictures are
// written to the test's output folder for a look.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "battle/stage/StageManager.h"
#include "graphics/post/LensFlare.h"
#include "tests/support/PixelChannels.h"
#include "tools/datagen/DdsWriter.h"
#include "tools/datagen/EmbWriter.h"
#include "graphics/material/MaterialLibrary.h"
#include "graphics/shader/ShaderSetup.h"
#include "platform/image/PngWriter.h"
#include "tests/graphics/gl/GlGraphicsFixture.h"
#include "tests/io/TempDataRoot.h"
#include "tests/script/ScriptTestSupport.h"
#include "tools/datagen/ShaderContent.h"
#include "tools/datagen/StageContent.h"

namespace {

class GlStageSceneTest : public GlGraphicsTest {
 protected:
  // Draws the stage after `frames` updates; the back buffer's pixels.
  std::vector<uint32_t> Draw(int32_t stageId, int frames) {
    const datagen::Bytes pack = datagen::BuildStagePack(stageId);
    StageManager stage;
    Open(stage, pack, stageId, frames);
    std::vector<uint32_t> pixels = View(stage, Vec4{0, 1.6f, -5.5f, 1}, Vec4{0, 1.2f, 0, 1}, kBlack);
    Close(stage);
    WritePicture(stageId, pixels);
    return pixels;
  }

  // Loads and starts a stage from its pack and runs `frames` updates.
  void Open(StageManager& stage, const datagen::Bytes& pack, int32_t stageId, int frames) {
    StageFiles files;
    files.Clear();
    files.pack = pack.data();
    files.packSize = static_cast<int32_t>(pack.size());
    stage.LoadFiles(files, stageId);
    EXPECT_EQ(stage.IsReady(), 1) << stage.GetLoadError();
    stage.Start(nullptr);
    for (int i = 0; i < frames; ++i) stage.Update();
  }

  void Close(StageManager& stage) {
    stage.Stop();
    stage.Unload();
  }

  // The stage's render task seen from `eye` towards `target` over a screen cleared to `clear`.
  std::vector<uint32_t> View(StageManager& stage, const Vec4& eye, const Vec4& target, uint32_t clear) {
    RenderCore& rc = Renderer::Instance().Core();
    GlobalShaderParams& p = rc.shaderParams;
    Mat44LookAtLH(p.view, eye, target, Vec4{0, 1, 0, 0});
    Mat44PerspectiveFovLH(p.projection, 0.75f, 640.0f / 480.0f, 0.1f, 200.0f);
    Mat44Identity(p.world);
    p.matrixDirty = kDirtyAllMatrices;
    p.lightDirection[0] = Vec4{0.3f, -0.8f, 0.5f, 0};
    p.lightColor0[0] = Vec4{1.0f, 0.96f, 0.9f, 0.8f};
    rc.drawParams.flags = kDrawBindTextures | kDrawUseMaterials;
    ClearTo(clear);
    RenderCommandWriter& writer = rc.GetCurrentContext().Writer();
    EXPECT_EQ(writer.Begin(), kOk);
    writer.SetRenderState(platform::kRsZEnable, 1);
    rc.GetCurrentContext().state.zEnable = 1;
    stage.RenderMain();
    EXPECT_EQ(writer.End(), kOk);
    platform::ObjectId depth = 0;
    device_->GetDepthStencilSurface(&depth);
    RenderCommandPlayer::Instance().SetDevice(device_);
    RenderCommandPlayer::Instance().Play(rc.GetCurrentContext().List());
    device_->SetDepthStencilSurface(depth);
    if (depth != 0) device_->ReleaseObject(depth);
    return ReadBackBuffer();
  }

  void WritePicture(int32_t stageId, const std::vector<uint32_t>& pixels, const std::string& view = "") {
    const char* folder = std::getenv("STAGE_PICTURES");
    if (folder == nullptr) return;
    std::vector<uint8_t> rgb;
    for (uint32_t pixel : pixels) {
      rgb.push_back(static_cast<uint8_t>(pixel >> 16));
      rgb.push_back(static_cast<uint8_t>(pixel >> 8));
      rgb.push_back(static_cast<uint8_t>(pixel));
    }
    const std::string path = std::string(folder) + "/stage-" + std::to_string(stageId) + view + ".png";
    platform::WritePngRgb(path.c_str(), kWidth, kHeight, rgb.data());
  }
};

TEST_F(GlStageSceneTest, ThreeSampleStagesShowThreeDifferentPlaces) {
  SetScriptHeap(&ScriptTestHeap());
  TempDataRoot root;
  datagen::DataTree tree = root.Tree();
  datagen::BuildShaders(tree);
  ClearShaderSet();
  LoadBuiltinShaderSet();
  ASSERT_EQ(LoadGameShaderSet(), kOk) << Messages();
  MaterialLibrary::BuildProgramMaterials();
  ASSERT_EQ(Renderer::Instance().Core().CreateCommandBuffers(), kOk);
  Renderer::Instance().Core().shaderParams.SetScreenSize(kWidth, kHeight);
  const int32_t ids[3] = {0, 1, 2};
  uint32_t floors[3] = {};
  for (int i = 0; i < 3; ++i) {
    const std::vector<uint32_t> pixels = Draw(ids[i], 30);
    const uint32_t floor = At(pixels, 320, 450);
    const uint32_t wall = At(pixels, 320, 60);
    EXPECT_NE(floor, kBlack) << ids[i] << Messages();
    EXPECT_NE(wall, kBlack) << ids[i];
    floors[i] = floor;
  }
  EXPECT_NE(floors[0], floors[1]);
  EXPECT_NE(floors[1], floors[2]);
  EXPECT_GT(Channel(floors[2], 0) + Channel(floors[2], 8), 200);  // the snowy yard is bright
  Renderer::Instance().Core().ReleaseCommandBuffers();
  MaterialLibrary::DefaultInstance().Release();
  SetScriptHeap(nullptr);
}

// The battle cameras stay near the fighters (their walls at x = -7.5 and 7.5) but look every
// way: the follow camera before them, the close-ups of a super move or a demo from beside a
// fighter along the ring, up at a jump. From each of these places, in eight directions round
// and looking level, up and steeply up, every pixel must show the stage (its floor, objects,
// sky or far walls): none may keep the colour the screen was cleared to.
TEST_F(GlStageSceneTest, EveryWayACameraLooksFromTheRingShowsTheStageAndNoVoid) {
  SetScriptHeap(&ScriptTestHeap());
  TempDataRoot root;
  datagen::DataTree tree = root.Tree();
  datagen::BuildShaders(tree);
  ClearShaderSet();
  LoadBuiltinShaderSet();
  ASSERT_EQ(LoadGameShaderSet(), kOk) << Messages();
  MaterialLibrary::BuildProgramMaterials();
  ASSERT_EQ(Renderer::Instance().Core().CreateCommandBuffers(), kOk);
  Renderer::Instance().Core().shaderParams.SetScreenSize(kWidth, kHeight);
  constexpr uint32_t kVoid = 0xFFFF00FFu;
  const Vec4 eyes[3] = {{0, 1.6f, -5.5f, 1}, {7.5f, 1.2f, -2.0f, 1}, {-7.5f, 1.0f, 1.5f, 1}};
  const float pitches[3] = {0.0f, 0.7f, 1.3f};  // radians above level
  // One stage of each look: a street, a court, a yard and a room.
  for (const int32_t id : {0, 1, 2, 10}) {
    const datagen::Bytes pack = datagen::BuildStagePack(id);
    StageManager stage;
    Open(stage, pack, id, 2);
    for (const Vec4& eye : eyes) {
      for (int yaw = 0; yaw < 8; ++yaw) {
        for (const float pitch : pitches) {
          const float a = static_cast<float>(yaw) * 0.7853982f;
          const Vec4 target{eye.x + std::sin(a) * std::cos(pitch), eye.y + std::sin(pitch),
                            eye.z + std::cos(a) * std::cos(pitch), 1};
          const std::vector<uint32_t> pixels = View(stage, eye, target, kVoid);
          WritePicture(id, pixels, "-eye" + std::to_string(&eye - eyes) + "-yaw" + std::to_string(yaw * 45) +
                                       "-up" + std::to_string(static_cast<int>(pitch * 10)));
          size_t empty = 0;
          for (uint32_t pixel : pixels) empty += pixel == kVoid ? 1 : 0;
          EXPECT_EQ(empty, 0u) << "stage " << id << " from (" << eye.x << ", " << eye.y << ", "
                               << eye.z << ") turned " << yaw * 45 << " degrees, up " << pitch;
        }
      }
    }
    Close(stage);
  }
  Renderer::Instance().Core().ReleaseCommandBuffers();
  MaterialLibrary::DefaultInstance().Release();
  SetScriptHeap(nullptr);
}

}  // namespace

namespace {

datagen::Bytes TextBytes(const std::string& text) { return datagen::Bytes(text.begin(), text.end()); }

datagen::Bytes FourTextures() {
  datagen::EmbWriter pack;
  datagen::DdsSpec dds;
  dds.width = 4;
  dds.height = 4;
  for (int i = 0; i < 4; ++i) pack.Add("t" + std::to_string(i), datagen::WriteFlatDds(dds, 0xFFFFFFFFu));
  return pack.Build();
}

// Texture counts need the device, so the flare's checks run here.
TEST_F(GlStageSceneTest, LensFlareElementsAreCheckedAgainstTexturesAndRecords) {
  SetScriptHeap(&ScriptTestHeap());
  StageManager stage_;
  datagen::Bytes pack;
  const auto Load = [&](const datagen::Bytes& bytes) {
    pack = bytes;
    StageFiles files;
    files.Clear();
    files.pack = pack.data();
    files.packSize = static_cast<int32_t>(pack.size());
    stage_.LoadFiles(files, 0);
  };
  datagen::EmbWriter writer;
  writer.Add("setup0.lua", TextBytes("Setup.SetLensFlare(true, 2, 1, 2, 3, true, 99, 0.5, 1, 0.25, false, 1, 2, 3, 4)"));
  writer.Add("setup1.lua", TextBytes(""));
  writer.Add("LENSFLARE.emb", FourTextures());
  Load(writer.Build());
  ASSERT_EQ(stage_.IsReady(), 1) << stage_.GetLoadError();
  LensFlare* flare = stage_.GetLensFlare();
  ASSERT_NE(flare, nullptr);
  ASSERT_EQ(flare->GetTextureCount(), 4);
  EXPECT_EQ(flare->enabled, 1);
  EXPECT_EQ(flare->drawCount, 2);
  EXPECT_EQ(flare->elements[0].texture, 0);  // 99 is out of range
  EXPECT_EQ(flare->elements[0].hidden, 0);
  EXPECT_EQ(flare->elements[0].scale, 0.5f);
  EXPECT_EQ(flare->elements[1].texture, 1);
  EXPECT_EQ(flare->elements[1].hidden, 1);
  EXPECT_EQ(flare->elements[1].alpha, 4.0f);
  Vec4 position;
  stage_.GetLensFlarePosition(&position);
  EXPECT_EQ(position.z, 3.0f);
  // Counts beyond the records, or negative ones, stop at the last record.
  for (const char* count : {"500", "-1"}) {
    datagen::EmbWriter again;
    again.Add("setup0.lua", TextBytes(std::string("Setup.SetLensFlare(true, ") + count + ", 0, 0, 0)"));
    Load(again.Build());
    ASSERT_EQ(stage_.IsReady(), 1) << stage_.GetLoadError();
    EXPECT_EQ(stage_.GetLensFlare()->drawCount, LensFlare::kElementCount) << count;
  }
  stage_.Unload();
  SetScriptHeap(nullptr);
}

}  // namespace
