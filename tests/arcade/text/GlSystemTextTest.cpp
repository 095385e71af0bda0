// The system text on the GL device with the sample glyph grid: every printable character drawn
// alone shows exactly the 12 x 16 pixels of its cell (from 2 pixels into the cell), and nothing
// outside its quad; a line of text puts character k 12 pixels on. The expected pixels are read
// straight from the grid's DDS bytes, not through the device.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "arcade/text/ArcadeDrawContext.h"
#include "arcade/text/CreditLine.h"
#include "arcade/text/SystemText.h"
#include "graphics/render/RenderCommandPlayer.h"
#include "graphics/shader/BuiltinShaderPairs.h"
#include "platform/system/ExecutableResource.h"
#include "tests/io/TempDataRoot.h"
#include "tests/platform/video/GlDeviceFixture.h"
#include "tools/datagen/ArcadeContent.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlackPixel = 0xFF000000u;
constexpr uint32_t kDdsHeader = 128;
constexpr uint32_t kGrid = 256;

// A text placed at a pixel of the screen.
struct Placed {
  int32_t x, y;
  std::string text;
};

class GlSystemTextTest : public GlDeviceTest {
 protected:
  void SetUp() override {
    GlDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    grid_ = datagen::MakeGlyphGrid();
    ASSERT_EQ(grid_.size(), kDdsHeader + kGrid * kGrid * 4);
    root_.Write("resources\\AS_TEXTURE\\AS_TEX_FONT.dds", grid_);
    platform::ReleaseResources();
    CompileBuiltinShaders(device_);
    ASSERT_EQ(context_.Create(), kOk);
    ASSERT_EQ(text_.Initialize(device_, &context_), kOk);
  }

  void TearDown() override {
    text_.Release();
    context_.Destroy();
    if (device_ != nullptr) {
      ReleaseBuiltinShaders(device_);
      RenderCommandPlayer::Instance().SetDevice(nullptr);
    }
    platform::ReleaseResources();
    GlDeviceTest::TearDown();
  }

  // Ink of texel (x, y) of the grid: its alpha byte (the DDS holds B, G, R, A per pixel).
  bool Ink(uint32_t x, uint32_t y) const { return grid_[kDdsHeader + (y * kGrid + x) * 4 + 3] >= 0x80; }

  // Draws the texts in white over black as one frame of the arcade list; the back buffer.
  std::vector<uint32_t> Draw(const std::vector<Placed>& texts) {
    ClearTo(kBlackPixel);
    context_.BeginFrame(0, 0, kWidth, kHeight);
    for (const Placed& p : texts) DrawSystemText(0, p.x, p.y, p.text.c_str(), kWhite);
    context_.EndFrame();
    RenderCommandList list = context_.List();  // the player walks a list of its own
    RenderCommandPlayer::Instance().SetDevice(device_);
    RenderCommandPlayer::Instance().Play(list);
    context_.Rewind();
    return ReadBackBuffer();
  }

  // The 1P credit line ("CREDIT(S) 0", centred a quarter of the screen left of the middle, 12
  // pixels above the bottom) and its prompt ("INSERT COIN(S)", 12 pixels below the top) drawn as
  // the arcade system draws them, over a picture of one colour; the back buffer.
  std::vector<uint32_t> DrawCreditLine(uint32_t background) {
    CreditLine line;
    line.anchor = -static_cast<int32_t>(kWidth) / 4;
    std::snprintf(line.lineText, sizeof line.lineText, "CREDIT(S) 0");
    std::snprintf(line.promptText, sizeof line.promptText, "INSERT COIN(S)");
    line.lineAlpha = line.promptAlpha = 1.0f;
    ClearTo(background);
    context_.BeginFrame(0, 0, kWidth, kHeight);
    line.Draw();
    context_.EndFrame();
    RenderCommandList list = context_.List();
    RenderCommandPlayer::Instance().SetDevice(device_);
    RenderCommandPlayer::Instance().Play(list);
    context_.Rewind();
    return ReadBackBuffer();
  }

  // The screen the texts should give: in character k's 12 x 16 quad at (x + 12k, y) the cell of
  // its code (column code % 16, row code / 16, from 2 pixels into the cell), black elsewhere.
  std::vector<uint32_t> Expected(const std::vector<Placed>& texts) const {
    std::vector<uint32_t> screen(static_cast<size_t>(kWidth) * kHeight, kBlackPixel);
    for (const Placed& p : texts) {
      for (size_t k = 0; k < p.text.size(); ++k) {
        const auto code = static_cast<unsigned char>(p.text[k]);
        const uint32_t cellX = (code % 16u) * 16u + 2u, cellY = (code / 16u) * 16u;
        for (uint32_t row = 0; row < 16; ++row) {
          for (uint32_t col = 0; col < 12; ++col) {
            const size_t at = static_cast<size_t>(p.y + static_cast<int32_t>(row)) * kWidth +
                              static_cast<size_t>(p.x) + 12 * k + col;
            screen[at] = Ink(cellX + col, cellY + row) ? kWhite : kBlackPixel;
          }
        }
      }
    }
    return screen;
  }

  // Every pixel that differs, as "(x, y) got/wanted" lines (at most a screenful of them).
  static std::string Differences(const std::vector<uint32_t>& got,
                                 const std::vector<uint32_t>& want) {
    std::string out;
    int shown = 0;
    for (size_t i = 0; i < got.size() && shown < 40; ++i) {
      if (got[i] == want[i]) continue;
      char line[80];
      std::snprintf(line, sizeof line, "(%zu, %zu) %08X want %08X\n", i % kWidth, i / kWidth,
                    got[i], want[i]);
      out += line;
      ++shown;
    }
    return out;
  }

  TempDataRoot root_;
  datagen::Bytes grid_;
  ArcadeDrawContext context_;
  SystemText text_;
};

TEST_F(GlSystemTextTest, EachPrintableCharacterAloneShowsItsCellAndNothingElse) {
  // Every character in its own call, 28 pixels apart across and 24 down: a glyph that samples
  // the cell above or beside, or loses a row, or spills out of its quad, changes a pixel.
  std::vector<Placed> texts;
  for (int code = datagen::kFirstPrintable; code <= datagen::kLastPrintable; ++code) {
    const int i = code - datagen::kFirstPrintable;
    texts.push_back({20 + 28 * (i % 16), 30 + 24 * (i / 16), std::string(1, static_cast<char>(code))});
  }
  const std::vector<uint32_t> got = Draw(texts);
  const std::vector<uint32_t> want = Expected(texts);
  EXPECT_TRUE(got == want) << Differences(got, want);
}

TEST_F(GlSystemTextTest, LinesOfTheBootAndTestScreensShowEveryCharacterWhole) {
  // Underscores, the tails of g, p and y, and letters beside each other, at odd and even places.
  const std::vector<Placed> texts = {{33, 41, "STG_USA.emz"},
                                     {40, 80, "warning_1280x720.emb"},
                                     {7, 123, "Peer type gpy_jq|"},
                                     {300, 200, "([{$@}])"}};
  const std::vector<uint32_t> got = Draw(texts);
  const std::vector<uint32_t> want = Expected(texts);
  EXPECT_TRUE(got == want) << Differences(got, want);
}

// The cabinet's credit line and prompt are white and lie over whatever a scene shows, a white logo
// page or a snow stage too: there each letter stands in a dark outline, so the line reads.
TEST_F(GlSystemTextTest, TheCreditLineAndPromptReadOnAWhitePicture) {
  const std::vector<uint32_t> pixels = DrawCreditLine(kWhite);
  // Dark pixels in the rows of each line (12 pixels below the top, and above the bottom), across
  // the middle of the left half where the 1P lines are centred.
  auto dark = [&](int top) {
    int count = 0;
    for (int y = top - 1; y < top + 17; ++y) {
      for (int x = 20; x < static_cast<int>(kWidth) / 2 - 20; ++x) {
        count += (pixels[static_cast<size_t>(y) * kWidth + x] & 0x00C0C0C0u) == 0 ? 1 : 0;
      }
    }
    return count;
  };
  EXPECT_GT(dark(static_cast<int>(kHeight) - 12 - 16), 100) << "the credit line";
  EXPECT_GT(dark(12), 100) << "the prompt";
}

// The outline is one pixel wide on every side of every letter: over a grey picture (on which the
// white letters and their black outline both show), each pixel beside a letter's pixel, to its
// left or right, above or below it, is either the letter's or black, and black stands nowhere
// else. Without one of the four offset copies a whole edge of the outline is missing (the lower
// one, under every letter's foot, for the copy one pixel down).
TEST_F(GlSystemTextTest, EveryLetterOfTheCreditLineStandsInAWholeOutline) {
  constexpr uint32_t kGrey = 0xFF808080u;
  const std::vector<uint32_t> pixels = DrawCreditLine(kGrey);
  auto at = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= static_cast<int>(kWidth) || y >= static_cast<int>(kHeight)) return kGrey;
    return pixels[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)] | 0xFF000000u;
  };
  const struct {
    const char* side;
    int dx, dy;
  } sides[] = {{"left of", -1, 0}, {"right of", 1, 0}, {"above", 0, -1}, {"below", 0, 1}};
  // Per line (the prompt in the upper half, the credit line in the lower): its letter pixels, and
  // those without outline on each side.
  const char* const lines[2] = {"the prompt", "the credit line"};
  int letterPixels[2] = {}, missing[2][4] = {}, strayBlack = 0;
  for (int y = 0; y < static_cast<int>(kHeight); ++y) {
    const int line = y < static_cast<int>(kHeight) / 2 ? 0 : 1;
    for (int x = 0; x < static_cast<int>(kWidth); ++x) {
      const uint32_t pixel = at(x, y);
      bool besideLetter = false;
      for (const auto& side : sides) besideLetter = besideLetter || at(x - side.dx, y - side.dy) == kWhite;
      if (pixel == kBlackPixel && !besideLetter) ++strayBlack;
      if (pixel != kWhite) continue;
      ++letterPixels[line];
      for (int i = 0; i < 4; ++i) {
        const uint32_t next = at(x + sides[i].dx, y + sides[i].dy);
        if (next != kWhite && next != kBlackPixel) ++missing[line][i];
      }
    }
  }
  for (int line = 0; line < 2; ++line) {
    EXPECT_GT(letterPixels[line], 200) << lines[line] << " shows";
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(missing[line][i], 0) << "letter pixels of " << lines[line] << " with no outline " << sides[i].side
                                     << " them";
    }
  }
  EXPECT_EQ(strayBlack, 0) << "black pixels beside no letter";
}

}  // namespace
