// Sprite filters on the real device: a sprite whose texture is white on its left half and black
// on its right is drawn plainly and through the Sobel edge filter; read back, the plain draw is
// white inside the left half, the filtered one black there and bright along the edge.
#include <gtest/gtest.h>

#include "graphics/2d/LayoutData.h"
#include "graphics/2d/Sprite.h"
#include "graphics/2d/SpriteFilters.h"
#include "graphics/2d/SpriteManager.h"
#include "graphics/resource/TextureList.h"
#include "graphics/shader/ShaderSetup.h"
#include "tests/graphics/gl/GlGraphicsFixture.h"
#include "tests/io/TempDataRoot.h"
#include "tools/datagen/DdsWriter.h"
#include "tools/datagen/EmbWriter.h"
#include "tools/datagen/EmsWriter.h"
#include "tools/datagen/ShaderContent.h"

namespace {

using datagen::EmsSpriteDesc;

class GlSpriteFilterTest : public GlGraphicsTest {
 protected:
  void SetUp() override {
    GlGraphicsTest::SetUp();
    if (HasFatalFailure()) return;
    datagen::DataTree tree = root.Tree();
    datagen::BuildShaders(tree);
    ClearShaderSet();
    LoadBuiltinShaderSet();
    ASSERT_EQ(LoadGameShaderSet(), kOk) << Messages();
    SpriteManager::Instance().Start(nullptr);
    ScreenRect screen{640.0f, 480.0f, 0.5f, 0.5f};
    SpriteManager::Instance().SetScreenRect(&screen);
    SpriteFilters::Register();
    datagen::DdsSpec spec;
    spec.width = 32;
    spec.height = 32;
    datagen::EmbWriter pack;
    pack.Add("half.dds", datagen::WriteDds(spec, [](uint32_t, uint32_t, uint32_t x, uint32_t) {
               return x < 16 ? 0xFFFFFFFFu : 0xFF000000u;
             }));
    packBytes = pack.Build();
    textures = TextureList::CreateFromPack(packBytes.data(), static_cast<uint32_t>(packBytes.size()), 3);
    ASSERT_NE(textures, nullptr);
    datagen::EmsWriter layout;
    for (int filtered = 0; filtered < 2; ++filtered) {
      EmsSpriteDesc s;
      s.name = filtered ? "edge" : "plain";
      s.rect = {0, 0, 128, 128};
      s.tracks[kTrackPosition] = datagen::ConstantTrack(datagen::PositionKey(0, 0, filtered ? 300.0f : 100.0f, 100));
      s.tracks[kTrackTexture] = datagen::ConstantTrack(datagen::TextureKey(0, 0, 0, 0, 0, 32, 32, 3, 3));
      if (filtered) {
        s.tracks[kTrackFilter] = datagen::ConstantTrack(datagen::FilterKey(0, 0, kFilterSobelEdge, 256, 256, 256));
      }
      layout.AddElement(s.name, 0, layout.AddSprite(s));
    }
    emsBytes = layout.Build();
    ASSERT_EQ(data.Bind(emsBytes.data(), static_cast<uint32_t>(emsBytes.size())), kOk);
  }
  void TearDown() override {
    SpriteFilters::Unregister();
    SpriteManager::Instance().Stop();
    delete textures;
    GlGraphicsTest::TearDown();
  }

  TempDataRoot root;
  datagen::Bytes packBytes, emsBytes;
  TextureList* textures = nullptr;
  LayoutData data;
};

TEST_F(GlSpriteFilterTest, TheSobelEdgeFilterFindsTheEdgeOfAKnownImage) {
  Sprite* plain = CreateSpriteByName(&data, "plain", textures);
  Sprite* edge = CreateSpriteByName(&data, "edge", textures);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(edge, nullptr);
  plain->Update();
  edge->Update();
  ASSERT_TRUE(edge->HasFilter());
  EXPECT_EQ(edge->GetRenderState().technique, ShaderLibrary::Instance().FindProgram("SpriteSobelEdge"));
  Writer().Clear(platform::kClearTarget, 0xFF2040A0u);
  plain->Draw(core);
  edge->Draw(core);
  Play();
  const std::vector<uint32_t> pixels = ReadBackBuffer();
  // Plain: white inside the left half, black inside the right half.
  EXPECT_TRUE(Bright(At(pixels, 130, 160))) << std::hex << At(pixels, 130, 160);
  EXPECT_FALSE(Bright(At(pixels, 200, 160), 0x20)) << std::hex << At(pixels, 200, 160);
  // Sobel: flat areas go black, the column where white meets black lights up.
  EXPECT_FALSE(Bright(At(pixels, 330, 160), 0x20)) << std::hex << At(pixels, 330, 160);
  bool lit = false;
  for (uint32_t x = 356; x <= 372; ++x) lit = lit || Bright(At(pixels, x, 160), 0xC0);
  EXPECT_TRUE(lit);
  plain->Release();
  edge->Release();
}

}  // namespace
