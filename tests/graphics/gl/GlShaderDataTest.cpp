// The sample data's shader packs and technique file on the real device: every shader compiles,
// every line names shaders the tables hold, nothing raises "Analyse Error", and a sprite program
// draws.
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/2d/Draw2D.h"
#include "graphics/shader/ShaderSetup.h"
#include "platform/system/MessageBox.h"
#include "tests/graphics/gl/GlGraphicsFixture.h"
#include "tests/io/TempDataRoot.h"
#include "tools/datagen/ShaderContent.h"

// Generates the shader data in a temporary root, loads the built-in set and then the game set, and
// checks the table sizes against the generator's own lists.
TEST_F(GlGraphicsTest, TheSampleShaderDataLoadsWhole) {
  TempDataRoot root;
  datagen::DataTree tree = root.Tree();
  datagen::BuildShaders(tree);
  ASSERT_EQ(tree.Failures(), 0);
  // Message boxes raised from here on are captured; none may appear while the game set loads.
  platform::MessageBoxCapture boxes;

  ClearShaderSet();
  LoadBuiltinShaderSet();
  ASSERT_EQ(LoadGameShaderSet(), kOk) << Messages();
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(VertexDeclarationTable::Instance().Count(), 56);
  // The expected counts are a fixed base of 15 vertex and 29 pixel shaders plus one per generated
  // user and background shader.
  const auto vertexCount = static_cast<int32_t>(15 + datagen::UserVertexShaders().size() +
                                                datagen::BgVertexShaders().size());
  const auto pixelCount = static_cast<int32_t>(29 + datagen::UserPixelShaders().size() +
                                               datagen::BgPixelShaders().size());
  EXPECT_EQ(VertexShaderTable::Instance().Count(), vertexCount) << Messages();
  EXPECT_EQ(PixelShaderTable::Instance().Count(), pixelCount) << Messages();
  const ShaderLibrary& library = ShaderLibrary::Instance();
  // 38 programs plus one per technique line, and every one of them must have both its vertex and
  // pixel shader resolved.
  ASSERT_EQ(library.Count(),
            38 + static_cast<int32_t>(datagen::TechniqueLines().size()));
  for (int32_t i = 0; i < library.Count(); ++i) {
    EXPECT_NE(library.At(i)->vertexShader, nullptr) << library.At(i)->name;
    EXPECT_NE(library.At(i)->pixelShader, nullptr) << library.At(i)->name;
  }
  for (const char* name : {"Sprite", "SpriteFillColor", "SpriteLine", "MrtSprite",
                           "MrtSpriteTwistBlur", "SpriteGaussianBlur", "BgSimple"}) {
    // An index of 38 or more places the program among those added by the technique lines.
    EXPECT_GE(library.FindProgram(name), 38) << name;
  }
}

TEST_F(GlGraphicsTest, ASpriteFillMultipliesTheColourAndAddsTheAddColour) {
  TempDataRoot root;
  datagen::DataTree tree = root.Tree();
  datagen::BuildShaders(tree);
  ClearShaderSet();
  LoadBuiltinShaderSet();
  ASSERT_EQ(LoadGameShaderSet(), kOk) << Messages();
  const ShaderProgram* fill =
      ShaderLibrary::Instance().At(ShaderLibrary::Instance().FindProgram("SpriteFillColor"));
  ASSERT_NE(fill, nullptr);

  // The layout bound with declaration 5: position, texture coordinate, colour and add colour, 28
  // bytes per vertex.
  struct SpriteVertex {
    float x, y, z, u, v;
    uint32_t color, add;
  };
  // Strip order: top-left, top-right, bottom-left, bottom-right.
  const SpriteVertex strip[4] = {{40, 40, 0, 0, 0, 0xFF808080u, 0x80FF0000u},
                                 {80, 40, 0, 1, 0, 0xFF808080u, 0x80FF0000u},
                                 {40, 80, 0, 0, 1, 0xFF808080u, 0x80FF0000u},
                                 {80, 80, 0, 1, 1, 0xFF808080u, 0x80FF0000u}};
  ClearTo(kBlack);
  fill->Bind(core);
  VertexDeclarationTable::Instance().Bind(5, core);
  Upload2DProjection(core);
  // Two triangles from the four strip vertices cover 40..80 on both axes, so pixel (60, 60) lies
  // inside.
  Writer().DrawStripUP(2, strip, sizeof(SpriteVertex), 4);
  Play();
  const uint32_t pixel = At(ReadBackBuffer(), 60, 60);
  // red 0.5 + 1.0 x 0.5, green and blue 0.5: within a step of rounding.
  EXPECT_GE((pixel >> 16) & 0xFF, 0xFEu) << std::hex << pixel;
  EXPECT_NEAR(static_cast<int>((pixel >> 8) & 0xFF), 0x80, 1) << std::hex << pixel;
  EXPECT_NEAR(static_cast<int>(pixel & 0xFF), 0x80, 1) << std::hex << pixel;
}
