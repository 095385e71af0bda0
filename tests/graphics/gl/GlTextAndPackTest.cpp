// Textures of the game drawn by the 2D primitives on the GL device: a colour-textured quad from a
// DDS texture pack, and a text rendered by the font library, blended over black.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "graphics/2d/Draw2D.h"
#include "graphics/resource/Texture.h"
#include "graphics/resource/TextureList.h"
#include "graphics/font/FontLibrary.h"
#include "graphics/font/TextTexture.h"
#include "tests/graphics/gl/GlGraphicsFixture.h"
#include "tests/support/PixelChannels.h"
#include "tools/datagen/DdsWriter.h"
#include "tools/datagen/EmbWriter.h"

namespace {

constexpr uint32_t kAlphaBlend = 0x06250625u;

}  // namespace

TEST_F(GlGraphicsTest, AColourTexturedQuadFromATexturePackMultipliesTexelsByTheCorners) {
  datagen::DdsSpec spec;
  spec.width = 8;
  spec.height = 8;
  datagen::EmbWriter pack;
  pack.Add("white", datagen::WriteFlatDds(spec, 0xFFFFFFFFu));
  pack.Add("grey", datagen::WriteFlatDds(spec, 0xFF808080u));
  const datagen::Bytes image = pack.Build();
  TextureList* list = TextureList::CreateFromPack(image.data(), static_cast<uint32_t>(image.size()), 0);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Count(), 2);

  ClearTo(kBlack);
  list->BindEntry(0, core, 0);
  Draw2DColorTexturedRect(core, Rect2D{0, 0, 50, 50}, TexRect2D{0, 0, 1, 1},
                          CornerColors{0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u});
  list->BindEntry(1, core, 0);
  Draw2DColorTexturedRect(core, Rect2D{100, 0, 150, 50}, TexRect2D{0, 0, 1, 1},
                          CornerColors{0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u});
  Play();
  const std::vector<uint32_t> pixels = ReadBackBuffer();
  EXPECT_EQ(At(pixels, 25, 25), 0xFF00FF00u);
  EXPECT_EQ(At(pixels, 49, 49), 0xFF00FF00u);
  EXPECT_EQ(At(pixels, 50, 25), kBlack);
  const uint32_t greyRed = At(pixels, 125, 25);
  EXPECT_NEAR(Channel(greyRed, 16), 0x80, 1);
  EXPECT_EQ(greyRed & 0xFFFF, 0u);
  delete list;
}

TEST_F(GlGraphicsTest, TextFromATextTextureShowsItsCoverageOverBlack) {
  ASSERT_EQ(FontLibrary::Initialize({nullptr, nullptr, nullptr}), kOk);
  FontLibrary& font = *FontLibrary::Instance();
  ASSERT_EQ(font.LoadFace("c:\\windows\\fonts\\MSGOTHIC.TTC"), kOk);
  TextTexture* text = nullptr;
  ASSERT_EQ(font.RenderText(u"Ab", &text), kOk);
  uint32_t width = 0;
  uint32_t height = 0;
  text->GetSize(&width, &height);

  // The coverage the texture holds, drawn again into memory.
  const TextMeasure measure = font.MeasureText(u"Ab");
  std::vector<uint32_t> expected(static_cast<size_t>(width) * height, 0);
  font.DrawText(u"Ab", measure, expected.data(), width, height);

  ClearTo(kBlack);
  core.GetCurrentContext().SetBlendState(kAlphaBlend);
  text->GetTexture()->BindEntry(0, core, 0);
  // Texel centres on pixel centres: Direct3D's pixel centres sit on whole coordinates, so a
  // quad that maps texels one to one starts half a pixel before them.
  const float left = 199.5f;
  const float top = 99.5f;
  Draw2DTexturedRect(core,
                     Rect2D{left, top, left + static_cast<float>(width),
                            top + static_cast<float>(height)},
                     TexRect2D{0, 0, 1, 1});
  Play();
  const std::vector<uint32_t> pixels = ReadBackBuffer();
  int covered = 0;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const int alpha = static_cast<int>(expected[y * width + x] >> 24);
      const uint32_t pixel = At(pixels, 200 + x, 100 + y);
      ASSERT_NEAR(Channel(pixel, 16), alpha, 1) << x << "," << y;
      ASSERT_NEAR(Channel(pixel, 0), alpha, 1) << x << "," << y;
      covered += alpha > 0 ? 1 : 0;
    }
  }
  EXPECT_GT(covered, 30);
  EXPECT_EQ(At(pixels, 199, 100), kBlack);
  font.ReleaseText(&text);
  FontLibrary::Finalize();
}
