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
  CreditLine line;
  line.anchor = -static_cast<int32_t>(kWidth) / 4;
  std::snprintf(line.lineText, sizeof line.lineText, "CREDIT(S) 0");
  std::snprintf(line.promptText, sizeof line.promptText, "INSERT COIN(S)");
  line.lineAlpha = line.promptAlpha = 1.0f;
  ClearTo(kWhite);
  context_.BeginFrame(0, 0, kWidth, kHeight);
  line.Draw();
  context_.EndFrame();
  RenderCommandList list = context_.List();
  RenderCommandPlayer::Instance().SetDevice(device_);
  RenderCommandPlayer::Instance().Play(list);
  context_.Rewind();
  const std::vector<uint32_t> pixels = ReadBackBuffer();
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

}  // namespace
