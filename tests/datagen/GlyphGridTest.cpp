// The system text's glyph grid: each printable ASCII character holds the whole glyph of the
// system face (checked against FreeType's own one-bit rendering of that character), inside the
// 12 x 16 slot of its cell, every pixel either opaque white or clear, all on one baseline.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/system/HostPath.h"
#include "tools/datagen/ArcadeContent.h"

namespace {

constexpr uint32_t kDdsHeader = 128;
constexpr int kGrid = 256;

// Where a glyph's ink lies: its pixels and the box around them.
struct Ink {
  std::vector<std::pair<int, int>> pixels;  // (x, y) from the box's top-left
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  bool Empty() const { return pixels.empty(); }
};

Ink Boxed(const std::vector<std::pair<int, int>>& points) {
  Ink ink;
  for (const auto& [x, y] : points) {
    ink.left = std::min(ink.left, x);
    ink.top = std::min(ink.top, y);
    ink.right = std::max(ink.right, x);
    ink.bottom = std::max(ink.bottom, y);
  }
  for (const auto& [x, y] : points) ink.pixels.emplace_back(x - ink.left, y - ink.top);
  return ink;
}

// The face's own one-bit bitmap of a character; `top` is its top row above the baseline.
Ink FaceGlyph(FT_Face face, int code, int* top) {
  std::vector<std::pair<int, int>> points;
  *top = 0;
  if (FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
    return Ink{};
  }
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  for (unsigned y = 0; y < bitmap.rows; ++y) {
    for (unsigned x = 0; x < bitmap.width; ++x) {
      if ((bitmap.buffer[y * bitmap.pitch + x / 8] & (0x80u >> (x % 8))) != 0) {
        points.emplace_back(static_cast<int>(x), static_cast<int>(y));
      }
    }
  }
  Ink ink = Boxed(points);
  if (!ink.Empty()) *top = face->glyph->bitmap_top - ink.top;
  return ink;
}

// Where the face puts a character across its advance: the first column of its ink from the pen
// position, and the advance, in pixels.
struct Across {
  int inkLeft = 0;
  int advance = 0;
};

Across FaceAcross(FT_Face face, int code) {
  int top = 0;
  const Ink ink = FaceGlyph(face, code, &top);
  if (ink.Empty()) return Across{};
  return Across{face->glyph->bitmap_left + ink.left, static_cast<int>(face->glyph->advance.x >> 6)};
}

class GlyphGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    grid_ = datagen::MakeGlyphGrid();
    ASSERT_EQ(grid_.size(), kDdsHeader + kGrid * kGrid * 4u);
    ASSERT_EQ(FT_Init_FreeType(&library_), 0);
    ASSERT_EQ(FT_New_Face(library_, platform::Paths().systemFont.c_str(), 0, &face_), 0);
    FT_Set_Pixel_Sizes(face_, 0, datagen::kGlyphPixelSize);
  }
  void TearDown() override {
    if (face_ != nullptr) FT_Done_Face(face_);
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }

  uint32_t Texel(int x, int y) const {
    const uint8_t* p = &grid_[kDdsHeader + (static_cast<size_t>(y) * kGrid + x) * 4];
    return static_cast<uint32_t>(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0];
  }

  // The ink of a character's whole 16 x 16 cell, in cell pixels.
  Ink CellInk(int code) const {
    std::vector<std::pair<int, int>> points;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        if ((Texel((code % 16) * 16 + x, (code / 16) * 16 + y) >> 24) != 0) points.emplace_back(x, y);
      }
    }
    return Boxed(points);
  }

  datagen::Bytes grid_;
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

TEST_F(GlyphGridTest, EveryPrintableCharacterIsTheWholeGlyphOfTheFaceOnOneBaseline) {
  int baseline = INT_MIN;  // cell row of the baseline shared by all characters
  for (int code = datagen::kFirstPrintable; code <= datagen::kLastPrintable; ++code) {
    if (code == '\\') continue;  // the face's own is the yen sign: see below
    const std::string what = std::string("'") + static_cast<char>(code) + "'";
    int faceTop = 0;
    const Ink face = FaceGlyph(face_, code, &faceTop);
    const Ink cell = CellInk(code);
    ASSERT_EQ(cell.pixels, face.pixels) << what << " is not the face's glyph, or is cut";
    if (cell.Empty()) continue;
    EXPECT_GE(cell.left, 2) << what << " leaves its 12-pixel slot";
    EXPECT_LE(cell.right, 13) << what << " leaves its 12-pixel slot";
    const int rowOfBaseline = cell.top + faceTop;
    if (baseline == INT_MIN) baseline = rowOfBaseline;
    EXPECT_EQ(rowOfBaseline, baseline) << what << " stands off the line";
  }
}

// The system text shows file paths ("Game\\Warning\\..."): code 0x5C is the backslash, not the
// yen sign the Japanese face draws there. It is the slash turned over left to right within the
// slash's advance: on the slash's rows, inside its own 12-pixel slot, and on the slash's columns
// mirrored about the middle of that advance (the gap the slash leaves before it, the backslash
// leaves after it).
TEST_F(GlyphGridTest, TheBackslashIsTheSlashTurnedOverNotTheYenSign) {
  const Ink slash = CellInk('/');
  const Ink backslash = CellInk('\\');
  ASSERT_FALSE(slash.Empty());
  const Across across = FaceAcross(face_, '/');
  ASSERT_GT(across.advance, 0);
  const int pen = slash.left - across.inkLeft;            // the pen's column in the cell
  const int mirror = 2 * pen + across.advance - 1;        // column x turns over to mirror - x
  EXPECT_EQ(backslash.left, mirror - slash.right);
  EXPECT_EQ(backslash.right, mirror - slash.left);
  std::vector<std::pair<int, int>> turned;
  for (const auto& [x, y] : slash.pixels) turned.emplace_back(slash.right - slash.left - x, y);
  std::sort(turned.begin(), turned.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second < b.second : a.first < b.first;
  });
  EXPECT_EQ(backslash.pixels, turned);
  EXPECT_EQ(backslash.top, slash.top);
  EXPECT_EQ(backslash.bottom, slash.bottom);
  EXPECT_GE(backslash.left, 2);
  EXPECT_LE(backslash.right, 13);
}

TEST_F(GlyphGridTest, PixelsAreOpaqueWhiteOrClearSoNoLetterIsBrighterThanAnother) {
  std::string grey;  // the characters with a pixel of any other value
  for (int code = datagen::kFirstPrintable; code <= datagen::kLastPrintable; ++code) {
    bool even = true;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const uint32_t texel = Texel((code % 16) * 16 + x, (code / 16) * 16 + y);
        even = even && (texel == 0xFFFFFFFFu || (texel >> 24) == 0);
      }
    }
    if (!even) grey += static_cast<char>(code);
  }
  EXPECT_EQ(grey, "");
}

TEST_F(GlyphGridTest, UnderscoreAndTailsReachBelowTheBaseline) {
  // The foot of 'x' is the baseline; the underscore and the tails of g, j, p, q and y lie under it.
  const int foot = CellInk('x').bottom;
  for (const char c : std::string("_gjpqy")) {
    const Ink ink = CellInk(c);
    ASSERT_FALSE(ink.Empty()) << c;
    EXPECT_GT(ink.bottom, foot) << c;
  }
}

}  // namespace
