// The sample title package as the title scene binds it: what the title layout itself shows. The
// arcade system already asks for START over every scene, with its prompt line at the top and its
// coin status plate at the bottom, so the layout carries no prompt of its own. And the demo
// battle's caption that follows the title, in both screen sizes.
#include <gtest/gtest.h>

#include <string>

#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/SpriteManager.h"
#include "graphics/2d/SpritePackage.h"
#include "graphics/render/DeviceFixture.h"
#include "graphics/resource/Texture.h"
#include "graphics/resource/TextureList.h"
#include "tools/datagen/AttractContent.h"

namespace {

class TitleLayoutTest : public DeviceTest {
 protected:
  void SetUp() override {
    SpriteManager::Instance().Start(nullptr);
    ASSERT_TRUE(package.Bind(data.data(), static_cast<uint32_t>(data.size()), "title"));
  }
  void TearDown() override {
    package.Release();
    SpriteManager::Instance().Stop();
  }

  const datagen::Bytes data = datagen::MakeTitlePackage();
  SpritePackage package;
};

TEST_F(TitleLayoutTest, TheTitleShowsTheNameAndRightsButNoPromptOfItsOwn) {
  for (const char* layout : {"title", "title_640"}) {
    LayoutNode* title = CreateLayoutNodeByName(package.GetLayoutData(), layout, package.GetTextureList());
    ASSERT_NE(title, nullptr) << layout;
    std::string shown;
    for (const LayoutNode* part = title->GetChild(0); part != nullptr; part = part->GetNextSibling()) {
      shown += std::string(shown.empty() ? "" : " ") + part->GetName();
    }
    EXPECT_EQ(shown, "backdrop band logo sub copyright") << layout;
    title->Release();
  }
}

// The demo battle draws the first picture of its caption pack at its stored size (the layout's
// own screen, so no scaling), centred at (1054, 128) on the 1280 x 720 layout and at (520, 76) on
// the 640 x 480 one: the one sample picture lies inside both screens.
TEST_F(TitleLayoutTest, TheDemoCaptionLiesInsideBothScreens) {
  const datagen::Bytes pack = datagen::MakeDemoCaptionPack();
  TextureList* list = TextureList::CreateFromPack(pack.data(), static_cast<uint32_t>(pack.size()), 0);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->At(0), nullptr);
  const float w = static_cast<float>(list->At(0)->storedWidth), h = static_cast<float>(list->At(0)->storedHeight);
  const struct {
    float x, y, width, height;
  } screens[] = {{1054.0f, 128.0f, 1280.0f, 720.0f}, {520.0f, 76.0f, 640.0f, 480.0f}};
  for (const auto& s : screens) {
    EXPECT_GE(s.x - w / 2, 0.0f) << s.width;
    EXPECT_LE(s.x + w / 2, s.width) << s.width << ": the caption ends past the right edge";
    EXPECT_GE(s.y - h / 2, 0.0f) << s.width;
    EXPECT_LE(s.y + h / 2, s.height) << s.width;
  }
  delete list;
}

}  // namespace
