// The sample title package as the title scene binds it: what the title layout itself shows. The
// arcade system already asks for START over every scene, with its prompt line at the top and its
// coin status plate at the bottom, so the layout carries no prompt of its own.
#include <gtest/gtest.h>

#include <string>

#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/SpriteManager.h"
#include "graphics/2d/SpritePackage.h"
#include "graphics/render/DeviceFixture.h"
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

}  // namespace
