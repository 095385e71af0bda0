// The words of the sample menus stand whole in the boxes their atlases give them: a text wider
// than its box is drawn smaller, never cut at the box's edge.
#include <gtest/gtest.h>

#include "tools/datagen/MenuContent.h"

namespace {

// The leftmost column from the right edge at which some pixel shows, counted from the edge: 0
// when a letter touches the edge; the width when nothing shows.
int ClearColumnsAtTheRight(const datagen::Image& image) {
  for (int x = image.width - 1; x >= 0; --x) {
    for (int y = 0; y < image.height; ++y) {
      if ((image.pixels[static_cast<size_t>(y) * image.width + x] >> 24) != 0) return image.width - 1 - x;
    }
  }
  return image.width;
}

// The mode descriptions are left-aligned in their box; a text that ran past the box would show
// up to its last column ("...Challengers may join in" for "join in!").
TEST(MenuContent, ModeDescriptionsKeepTheirLastLetter) {
  for (const bool japanese : {false, true}) {
    for (int kind = 0; kind < 4; ++kind) {
      SCOPED_TRACE(std::string(japanese ? "Japanese" : "English") + " kind " + std::to_string(kind));
      const datagen::Image text = datagen::MenuModeDescription(japanese, kind);
      ASSERT_EQ(text.width, 900);
      const int clear = ClearColumnsAtTheRight(text);
      EXPECT_LT(clear, text.width) << "the text shows";
      EXPECT_GE(clear, 2) << "the text runs into the box's right edge";
    }
  }
}

}  // namespace
