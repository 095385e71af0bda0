// The built-in sprite filters on the recording device: the parameter register each one writes,
// the stroke's second stage, the glare switch around the draw; and sprite packages bound from a
// container holding a texture pack and layout data.
#include <gmock/gmock.h>

#include <algorithm>

#include "SpriteFixture.h"
#include "graphics/2d/SpriteFilter.h"
#include "graphics/2d/SpriteFilters.h"
#include "graphics/2d/SpritePackage.h"
#include "graphics/resource/TextureList.h"
#include "tools/datagen/DdsWriter.h"
#include "tools/datagen/EmbWriter.h"

using datagen::EmsSpriteDesc;
using datagen::EmsWriter;
using datagen::FilterKey;

namespace {

// Filter registration is scoped to each test: the constructor registers the built-in filters and
// the destructor unregisters them.
class SpriteFilterTest : public SpriteTest {
 protected:
  SpriteFilterTest() { SpriteFilters::Register(); }
  ~SpriteFilterTest() override { SpriteFilters::Unregister(); }

  // Builds a one-element layout whose sprite has a constant filter track with this id and three
  // parameters, and returns a sprite made without a texture list.
  Sprite* Filtered(int32_t id, int32_t p1, int32_t p2, int32_t p3) {
    EmsSpriteDesc desc = Quad("f");
    desc.tracks[kTrackFilter] = datagen::ConstantTrack(FilterKey(0, 0, id, p1, p2, p3));
    EmsWriter writer;
    writer.AddElement("e", 0, writer.AddSprite(desc));
    return CreateSprite(Bind(writer), 0, nullptr);
  }
};

struct RegisterCase {
  int32_t id;
  int32_t p1, p2, p3;
  // c136 is the recorded word expected for pixel shader constant 136.
  const char* c136;
};

TEST_F(SpriteFilterTest, EachFilterWritesItsParametersIntoRegister136) {
  // Without a texture the size is 1 x 1.
  const RegisterCase cases[] = {
      {kFilterStroke, 128, 64, 1, "PS c136=(0.5,0.25,256,0)"},
      {kFilterDirectionalBlur, 3, 4, 128, "PS c136=(3,4,-0.5,0.5)"},
      {kFilterRadialBlur, 3, 4, 64, "PS c136=(3,4,-1,0.25)"},
      {kFilterTwistBlur, 3, 4, 180, "PS c136=(3,4,-1,3.14159)"},
      {kFilterSobelEdge, 256, 512, 128, "PS c136=(1,2,0.5,0)"},
      {kFilterLaplacian8Edge, 256, 512, 128, "PS c136=(1,2,0.5,0)"},
      {kFilterGaussianBlur, 256, 512, 128, "PS c136=(1,2,1.5,0)"},
  };
  for (const RegisterCase& c : cases) {
    Sprite* sprite = Filtered(c.id, c.p1, c.p2, c.p3);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->HasFilter()) << c.id;
    // This drains the words recorded so far, so that only this draw is checked.
    Recorded();
    sprite->Draw(core);
    const std::vector<std::string> words = Recorded();
    EXPECT_NE(std::find(words.begin(), words.end(), c.c136), words.end()) << c.id;
    // Without the glare flag, pixel switch 3 must never be turned on.
    EXPECT_EQ(std::find(words.begin(), words.end(), "PS b3=1"), words.end()) << c.id;
    sprite->Release();
  }
}

TEST_F(SpriteFilterTest, TheGlareFlagSwitchesPixelSwitch3OnAroundTheDraw) {
  Sprite* sprite = Filtered(kFilterStroke, 0, 0, 0);
  // The flag is set on the sprite's filter params after creation and is read at draw time.
  sprite->GetFilterParams().flags = kFilterGlareSwitch;
  Recorded();
  sprite->Draw(core);
  const std::vector<std::string> words = Recorded();
  const auto on = std::find(words.begin(), words.end(), "PS b3=1");
  const auto colour = std::find(words.begin(), words.end(), "PS c48=(1,1,1,0)");
  const auto draw = std::find(words.begin(), words.end(), "DrawUP 5 prims=2 stride=28");
  const auto off = std::find(words.begin(), words.end(), "PS b3=0");
  ASSERT_NE(on, words.end());
  ASSERT_NE(colour, words.end());
  ASSERT_NE(off, words.end());
  // The switch goes on before the draw call and off after it.
  EXPECT_LT(on, draw);
  EXPECT_LT(draw, off);
  // The core's glare switch is left at 0 after the draw.
  EXPECT_EQ(core.shaderParams.glareSwitch, 0);
  // The stroke's stage 1: wrap and point filtering, and the second texture (none here).
  EXPECT_NE(std::find(words.begin(), words.end(), "Texture 1=0"), words.end());
  EXPECT_NE(std::find(words.begin(), words.end(), "SS 1:5=1"), words.end());
  sprite->Release();
}

TEST_F(SpriteFilterTest, AnUnregisteredIdDrawsWithoutAFilter) {
  // Id 40 has no registered filter, so the sprite is made without one.
  Sprite* sprite = Filtered(40, 1, 2, 3);
  EXPECT_FALSE(sprite->HasFilter());
  SpriteFilters::Unregister();
  // Updating a sprite after the filters are gone must still work.
  sprite->Update();
  Sprite* again = Filtered(kFilterSobelEdge, 1, 2, 3);
  // A registered id also gives no filter once registration has been undone.
  EXPECT_FALSE(again->HasFilter());
  sprite->Release();
  again->Release();
}

// Builds a container with "<name>.tex.emb", holding one flat 8 x 8 DDS, and, if asked,
// "<name>.ems", with one node whose sprite's texture track covers the 8 x 8 image.
datagen::Bytes PackageBytes(const std::string& name, bool withLayout) {
  datagen::EmbWriter pack;
  datagen::DdsSpec spec;
  spec.width = 8;
  spec.height = 8;
  pack.Add("a.dds", datagen::WriteFlatDds(spec, 0xFFFF0000u));
  EmsWriter layout;
  EmsSpriteDesc sprite;
  sprite.name = "s";
  sprite.rect = {0, 0, 8, 8};
  sprite.tracks[kTrackTexture] = datagen::ConstantTrack(datagen::TextureKey(0, 0, 0, 0, 0, 8, 8));
  layout.AddElement("node", 0, layout.AddSprite(sprite));
  datagen::EmbWriter container;
  container.Add(name + ".tex.emb", pack.Build());
  if (withLayout) container.Add(name + ".ems", layout.Build());
  return container.Build();
}

TEST_F(SpriteFilterTest, APackageBindsItsTexturesAndLayoutByNameIgnoringCase) {
  datagen::Bytes bytes = PackageBytes("Title", true);
  SpritePackage package;
  // The upper-case name still matches the "Title" entries.
  ASSERT_TRUE(package.Bind(bytes.data(), static_cast<uint32_t>(bytes.size()), "TITLE"));
  ASSERT_NE(package.GetLayoutData(), nullptr);
  ASSERT_EQ(package.GetTextureList()->Count(), 1);
  LayoutNode* node = CreateLayoutNodeByName(package.GetLayoutData(), "node", package.GetTextureList());
  ASSERT_NE(node, nullptr);
  node->Update();  // the texture list takes effect at the next evaluation
  EXPECT_NE(node->GetSprite()->GetRenderState().texture, nullptr);
  // The region spans all 8 of 8 texels, so the right edge has u 1.
  EXPECT_FLOAT_EQ(node->GetSprite()->GetQuad()[3].u, 1.0f);
  node->Release();
  package.Release();
  // After Release the package no longer hands out layout data.
  EXPECT_EQ(package.GetLayoutData(), nullptr);

  datagen::Bytes noLayout = PackageBytes("Title", false);
  // A container with a texture pack but no .ems fails to bind.
  EXPECT_FALSE(package.Bind(noLayout.data(), static_cast<uint32_t>(noLayout.size()), "Title"));
  // A name with no matching entries fails.
  EXPECT_FALSE(package.Bind(bytes.data(), static_cast<uint32_t>(bytes.size()), "Other"));
  EXPECT_FALSE(package.Bind(nullptr, 0, "Title"));
  // Opening from a folder that does not exist fails.
  EXPECT_FALSE(package.Open("NoSuchFolder", "Title"));
}

}  // namespace
