#pragma once
// The ranking boards on the real GL device: the sample "ranking" package bound from memory, the
// game's shaders and the system font, the session's ranking tables filled with their defaults.
// The 1280 x 720 boards draw in their design space on this 640 x 480 display; in screen mode 2 the
// sprite screen is the one the game gives a 4:3 display, on which the boards put their 640 x 480
// layouts. Pictures can be written to look at.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "graphics/2d/SpriteManager.h"
#include "graphics/2d/SpritePackage.h"
#include "graphics/font/FontLibrary.h"
#include "graphics/font/TextTexture.h"
#include "graphics/shader/ShaderSetup.h"
#include "menu/ranking/RankingBoard.h"
#include "scene/GameContext.h"
#include "tests/graphics/gl/GlGraphicsFixture.h"
#include "tests/io/TempDataRoot.h"
#include "tests/menu/ranking/SampleRankings.h"
#include "tools/datagen/PngWriter.h"
#include "tools/datagen/RankingContent.h"
#include "tools/datagen/ShaderContent.h"

class RankingPictureTest : public GlGraphicsTest {
 protected:
  void SetUp() override {
    GlGraphicsTest::SetUp();
    if (HasFatalFailure()) return;
    // The sprites draw with the game's shader set.
    datagen::DataTree tree = shaders.Tree();
    datagen::BuildShaders(tree);
    ClearShaderSet();
    LoadBuiltinShaderSet();
    ASSERT_EQ(LoadGameShaderSet(), kOk) << Messages();
    SpriteManager::Instance().Start(nullptr);
    UseScreenMode(false);
    FontLibrary::Initialize({nullptr, nullptr, nullptr});
    if (FontLibrary* fonts = FontLibrary::Instance()) fonts->LoadFace("c:\\windows\\fonts\\MSGOTHIC.TTC");
    BindSampleRankings(package);
  }
  void TearDown() override {
    ReleaseTexts();
    package.Release();
    UseScreenMode(false);
    if (FontLibrary* fonts = FontLibrary::Instance()) fonts->ReleaseFace();
    FontLibrary::Finalize();
    SpriteManager::Instance().Stop();
    GlGraphicsTest::TearDown();
  }

  // The session's screen mode and the sprite screen the game has with it: the 1280 x 720 design
  // drawn on this display, or, for screen mode 2, the screen the service layer sets for a 4:3
  // display (the design space narrowed to 960 x 720).
  void UseScreenMode(bool narrow) {
    GameContext::Instance().screenMode = narrow ? kScreenMode640 : 0;
    if (narrow) {
      SpriteManager::Instance().SetScreenForDisplay(kWidth, kHeight);
      return;
    }
    const ScreenRect design{1280.0f, 720.0f, 1.0f, 0.75f};
    SpriteManager::Instance().SetScreenRect(&design);
  }
  // A text texture owned by the fixture; null for an empty text or when the font cannot make it.
  TextureList* Text(const char16_t* text, int size) {
    FontLibrary* fonts = FontLibrary::Instance();
    if (fonts == nullptr || text == nullptr || text[0] == 0) return nullptr;
    fonts->SetStyle(FontStyle{size, 0, 0});
    TextTexture* texture = nullptr;
    if (fonts->RenderText(text, &texture) != kOk) return nullptr;
    texts.push_back(texture);
    return texture->GetTexture();
  }
  // Gives the textures of Text back (the texture pool is not large enough for many pages).
  void ReleaseTexts() {
    for (TextTexture*& text : texts) FontLibrary::Instance()->ReleaseText(&text);
    texts.clear();
  }
  // The board's picture (and, with a file name, the picture written there).
  std::vector<uint32_t> Draw(RankingBoard& board, const char* file = nullptr) {
    Writer().Clear(platform::kClearTarget | platform::kClearZBuffer, 0xFF000000u);
    board.Render(core);
    Play();
    std::vector<uint32_t> pixels = ReadBackBuffer();
    if (file != nullptr) {
      const datagen::Bytes png = datagen::WritePng(kWidth, kHeight, pixels, false);
      std::ofstream(file, std::ios::binary)
          .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    return pixels;
  }
  static uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) { return pixels[static_cast<size_t>(y) * kWidth + x]; }
  // True when some colour channel of two pixels differs by more than a few levels.
  static bool Visible(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
      const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
      if (d > 4 || d < -4) return true;
    }
    return false;
  }
  // Bright pixels (text) inside a rectangle of the picture.
  static int BrightIn(const std::vector<uint32_t>& pixels, int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) count += Bright(At(pixels, x, y), 0xC0) ? 1 : 0;
    }
    return count;
  }

  TempDataRoot shaders;
  SpritePackage package;
  std::vector<TextTexture*> texts;
};
