// The sample title package as the title scene binds it: what the title layout itself shows. The
// arcade system already asks for START over every scene, with its prompt line at the top and its
// coin status plate at the bottom, so the layout carries no prompt of its own. And where the demo
// battle that follows the title draws its caption, on either display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/SpriteManager.h"
#include "graphics/2d/SpritePackage.h"
#include "graphics/render/DeviceFixture.h"
#include "graphics/resource/Texture.h"
#include "graphics/resource/TextureList.h"
#include "scene/GameContext.h"
#include "scene/attract/DemoBattleEvent.h"
#include "tests/support/DrawnQuads.h"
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

// The demo battle draws the first picture of its caption pack over the battle at its stored
// size (on the layout's own screen, so no scaling), centred at (1054, 128) of the 1280 x 720
// layout and at (520, 76) of the 640 x 480 one in screen mode 2, the 4:3 display's: on either
// display's picture the drawn caption stands there, whole inside the picture.
TEST_F(TitleLayoutTest, TheDemoCaptionIsDrawnInsideEitherDisplaysPicture) {
  const datagen::Bytes pack = datagen::MakeDemoCaptionPack();
  TextureList* list = TextureList::CreateFromPack(pack.data(), static_cast<uint32_t>(pack.size()), 0);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->At(0), nullptr);
  const float w = static_cast<float>(list->At(0)->storedWidth), h = static_cast<float>(list->At(0)->storedHeight);
  const struct {
    int32_t screenMode;
    uint32_t width, height;
    float x, y;
  } displays[] = {{0, 1280, 720, 1054.0f, 128.0f}, {kScreenMode640, 640, 480, 520.0f, 76.0f}};
  for (const auto& d : displays) {
    SCOPED_TRACE(d.width);
    core.shaderParams.SetScreenSize(d.width, d.height);
    DemoBattleEvent::DrawCaptionPicture(list, core, d.screenMode);
    const std::vector<DrawnQuad> quads = DrawnQuads(PlayRecorded());
    ASSERT_EQ(quads.size(), 1u);
    const float width = static_cast<float>(d.width), height = static_cast<float>(d.height);
    const ScreenBox caption = quads[0].OnPicture(width, height);
    EXPECT_NEAR(caption.CentreX(), d.x, 1.0f) << caption.Describe();
    EXPECT_NEAR(caption.CentreY(), d.y, 1.0f) << caption.Describe();
    EXPECT_NEAR(caption.right - caption.left, w, 1.0f) << caption.Describe();
    EXPECT_NEAR(caption.bottom - caption.top, h, 1.0f) << caption.Describe();
    EXPECT_TRUE(caption.Inside(ScreenBox{0.0f, 0.0f, width, height})) << caption.Describe() << " leaves the picture";
  }
  delete list;
}

}  // namespace
