#include "tools/datagen/ArcadeContent.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "platform/system/HostPath.h"
#include "tools/datagen/DdsWriter.h"
#include "tools/datagen/EmbWriter.h"
#include "tools/datagen/HudArt.h"
#include "tools/datagen/CompressWriters.h"
#include "tools/datagen/LayoutSheet.h"

namespace datagen {

namespace {

constexpr int kGridSize = 256;
constexpr int kCell = 16;
constexpr int kGlyphInset = 2;
constexpr int kGlyphWidth = 12;
constexpr int kIconWidth = 256;
constexpr int kIconHeight = 128;
constexpr int kIconCell = 32;
constexpr int kSampleRate = 22050;

using Pixels = std::vector<uint32_t>;

// Copies an image into a canvas with its top-left corner at (x, y); pixels outside the clip
// rectangle are left out.
void Blit(Pixels& canvas, int canvasWidth, const Image& image, int x, int y, int clipLeft,
          int clipTop, int clipRight, int clipBottom) {
  for (int row = 0; row < image.height; ++row) {
    for (int col = 0; col < image.width; ++col) {
      const int cx = x + col, cy = y + row;
      if (cx < clipLeft || cy < clipTop || cx >= clipRight || cy >= clipBottom) continue;
      const uint32_t p = image.pixels[static_cast<size_t>(row) * image.width + col];
      if ((p >> 24) == 0) continue;
      canvas[static_cast<size_t>(cy) * canvasWidth + cx] = p;
    }
  }
}

// A glyph centred in its 12 x 16 slot of the grid.
void PlaceGlyph(Pixels& grid, int code, const Image& glyph) {
  const int left = (code % 16) * kCell + kGlyphInset;
  const int top = (code / 16) * kCell;
  const int x = left + (kGlyphWidth - glyph.width) / 2;
  const int y = top + (kCell - glyph.height) / 2;
  Blit(grid, kGridSize, glyph, x, y, left, top, left + kGlyphWidth, top + kCell);
}

// One character of the system face in one-bit pixels: every pixel of a letter is full white or
// clear. (Antialiased grey made stems that fall between two pixels two grey columns, which under
// the point sampling of the system text look brighter than the one-pixel stems beside them.)
struct MonoGlyph {
  Image image;      // white ink, clear elsewhere
  int left = 0;     // of the bitmap from the pen position
  int top = 0;      // of the bitmap above the baseline
  int advance = 0;  // pen advance in pixels
};

MonoGlyph RenderMonoGlyph(FT_Face face, uint32_t code) {
  MonoGlyph glyph;
  if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return glyph;
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.advance = static_cast<int>(slot->advance.x >> 6);
  glyph.image.width = static_cast<int>(bitmap.width);
  glyph.image.height = static_cast<int>(bitmap.rows);
  glyph.image.pixels.assign(static_cast<size_t>(bitmap.width) * bitmap.rows, 0);
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    const unsigned char* line = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
    for (unsigned col = 0; col < bitmap.width; ++col) {
      if ((line[col / 8] & (0x80u >> (col % 8))) != 0) {
        glyph.image.pixels[static_cast<size_t>(row) * bitmap.width + col] = 0xFFFFFFFFu;
      }
    }
  }
  return glyph;
}

// The glyph turned over left to right, standing in the same advance.
MonoGlyph Mirrored(MonoGlyph glyph) {
  Image& image = glyph.image;
  for (int row = 0; row < image.height; ++row) {
    auto line = image.pixels.begin() + static_cast<ptrdiff_t>(row) * image.width;
    std::reverse(line, line + image.width);
  }
  glyph.left = glyph.advance - glyph.left - image.width;
  return glyph;
}

// The printable ASCII characters of the system face, in code order (none when the face is
// missing). The face is a Japanese one that draws code 0x5C as the yen sign; the system text is
// ASCII and shows file paths, so its backslash is the face's slash turned over.
std::vector<MonoGlyph> RenderPrintableGlyphs() {
  std::vector<MonoGlyph> glyphs;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return glyphs;
  FT_Face face = nullptr;
  if (FT_New_Face(library, platform::Paths().systemFont.c_str(), 0, &face) == 0) {
    FT_Set_Pixel_Sizes(face, 0, kGlyphPixelSize);
    for (int code = kFirstPrintable; code <= kLastPrintable; ++code) {
      glyphs.push_back(code == '\\' ? Mirrored(RenderMonoGlyph(face, '/'))
                                      : RenderMonoGlyph(face, static_cast<uint32_t>(code)));
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return glyphs;
}

// The printable characters on one baseline shared by every cell, so that a line of text stands
// straight. The baseline is placed so that the ink from the highest top of any character ('|',
// the brackets) to the lowest bottom (the underscore, the tails of g, j, p, q and y) lies inside
// the 16 rows of a cell and nothing of a letter is cut off. A glyph stands in the middle of its
// 12-pixel slot by its advance.
void PlacePrintableGlyphs(Pixels& grid) {
  const std::vector<MonoGlyph> glyphs = RenderPrintableGlyphs();
  int highest = INT_MIN, lowest = INT_MAX;
  for (const MonoGlyph& glyph : glyphs) {
    if (glyph.image.height == 0) continue;
    highest = std::max(highest, glyph.top);
    lowest = std::min(lowest, glyph.top - glyph.image.height);
  }
  if (highest < lowest) return;
  const int baseline = (kCell - (highest - lowest)) / 2 + highest;  // rows below the cell's top
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const MonoGlyph& glyph = glyphs[i];
    const int code = kFirstPrintable + static_cast<int>(i);
    const int left = (code % 16) * kCell + kGlyphInset;
    const int top = (code / 16) * kCell;
    Blit(grid, kGridSize, glyph.image, left + (kGlyphWidth - glyph.advance) / 2 + glyph.left,
         top + baseline - glyph.top, left, top, left + kGlyphWidth, top + kCell);
  }
}

// A small picture drawn from rows of '#' and '.'.
Image FromRows(const char* const* rows, int height) {
  Image image;
  image.width = static_cast<int>(std::string(rows[0]).size());
  image.height = height;
  image.pixels.assign(static_cast<size_t>(image.width) * height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (rows[y][x] == '#') image.pixels[static_cast<size_t>(y) * image.width + x] = 0xFFFFFFFFu;
    }
  }
  return image;
}

// The name entry's delete (an arrow pointing left) and end ("ED") symbols.
const char* const kDeleteRows[] = {
    "............", "............", "............", "....#.......", "...##.......",
    "..#########.", ".##########.", "..#########.", "...##.......", "....#.......",
    "............", "............", "............", "............", "............",
    "............"};
const char* const kEndRows[] = {
    "............", "............", "............", "#####.####..", "#.....#...#.",
    "#.....#...#.", "####..#...#.", "#.....#...#.", "#.....#...#.", "#####.####..",
    "............", "............", "............", "............", "............",
    "............"};

Bytes ToDds(const Pixels& pixels, int width, int height) {
  DdsSpec spec;
  spec.width = static_cast<uint32_t>(width);
  spec.height = static_cast<uint32_t>(height);
  return WriteDds(spec, [&](uint32_t, uint32_t, uint32_t x, uint32_t y) {
    return pixels[static_cast<size_t>(y) * width + x];
  });
}

void FillRect(Pixels& canvas, int canvasWidth, int x, int y, int w, int h, uint32_t argb) {
  for (int row = y; row < y + h; ++row) {
    for (int col = x; col < x + w; ++col) {
      canvas[static_cast<size_t>(row) * canvasWidth + col] = argb;
    }
  }
}

void FillDisc(Pixels& canvas, int canvasWidth, int cx, int cy, int radius, uint32_t argb) {
  for (int y = -radius; y <= radius; ++y) {
    for (int x = -radius; x <= radius; ++x) {
      if (x * x + y * y <= radius * radius) {
        canvas[static_cast<size_t>(cy + y) * canvasWidth + cx + x] = argb;
      }
    }
  }
}

void Label(Pixels& canvas, int canvasWidth, const std::string& text, int pixelSize,
           uint32_t colour, int cellX, int cellY, int cellW, int cellH) {
  TextStyle style;
  style.pixelSize = pixelSize;
  style.top = style.bottom = colour;
  style.outline = 1;
  const Image image = RenderText(text, style);
  if (image.width == 0) return;
  Blit(canvas, canvasWidth, image, cellX + (cellW - image.width) / 2,
       cellY + (cellH - image.height) / 2, cellX, cellY, cellX + cellW, cellY + cellH);
}

// One cell of the icon grid: a coloured disc with a label.
void IconCell(Pixels& icons, int column, int row, uint32_t colour, const std::string& label) {
  const int x = column * kIconCell, y = row * kIconCell;
  FillDisc(icons, kIconWidth, x + 16, y + 16, 14, 0xFF202020u);
  FillDisc(icons, kIconWidth, x + 16, y + 16, 12, colour);
  Label(icons, kIconWidth, label, 16, 0xFFFFFFFFu, x, y, kIconCell, kIconCell);
}

// The coin status plate: three cells stacked (start prompt, insert coin, insert more coins).
Bytes MakeCoinStatusPack(int width, int height, int pixelSize) {
  Pixels plate(static_cast<size_t>(width) * height, 0);
  const char* const texts[3] = {"PRESS START BUTTON", "INSERT COIN", "INSERT MORE COINS"};
  const uint32_t colours[3] = {0xFFFFE040u, 0xFFFFFFFFu, 0xFF80E0FFu};
  for (int cell = 0; cell < 3; ++cell) {
    const int top = cell * height / 3;
    const int bottom = (cell + 1) * height / 3;
    FillRect(plate, width, 2, top + 2, width - 4, bottom - top - 4, 0xB0101830u);
    Label(plate, width, texts[cell], pixelSize, colours[cell], 0, top, width, bottom - top);
  }
  EmbWriter pack;
  pack.Add("coin_status.dds", ToDds(plate, width, height));
  return pack.Build();
}

// One animation of the ticker's frame: a strip across the screen, 47 pixels above the bottom,
// fading in, standing or fading out over six frames.
EmsSpriteDesc TickerStrip(LayoutSheet& sheet, int region, const std::string& name, float width,
                          float height, float alphaFrom, float alphaTo) {
  EmsSpriteDesc s = sheet.Sprite(name, region, width / 2.0f, height - 47.0f, kAlignCentre, 1);
  s.length = 6;
  s.tracks[1] = ConstantTrack(ScaleKey(0, 0, width / 640.0f, 1.0f), 6);
  EmsTrackDesc fade;
  fade.length = 6;
  fade.keys = {ColorKey(0, 1, 1, 1, 1, alphaFrom, 0, 1), ColorKey(5, 0, 1, 1, 1, alphaTo, 0, 1)};
  s.tracks[2] = fade;
  s.tracks[0]->length = 6;
  s.tracks[3]->length = 6;
  s.flags = alphaFrom == alphaTo ? 0x100u : 0u;
  return s;
}

// The ticker's frame package: the three animations for 1280 x 720 and for 640 x 480.
Bytes MakeTickerFramePackage() {
  LayoutSheet sheet;
  const int wide = sheet.Add(MakeBox(640, 34, 0xC0182848u, 0xC0081020u, 2, 0xFF5080C0u));
  const int narrow = sheet.Add(MakeBox(640, 30, 0xC0182848u, 0xC0081020u, 2, 0xFF5080C0u));
  const struct {
    const char* name;
    float from, to;
  } kinds[3] = {{"terop_frame_in", 0.0f, 1.0f}, {"terop_frame_loop", 1.0f, 1.0f},
                {"terop_frame_out", 1.0f, 0.0f}};
  for (const auto& kind : kinds) {
    sheet.Element(kind.name, 0,
                  sheet.AddSprite(TickerStrip(sheet, wide, kind.name, 1280.0f, 720.0f, kind.from,
                                              kind.to)));
    const std::string small = std::string(kind.name) + "_640";
    sheet.Element(small, 0,
                  sheet.AddSprite(TickerStrip(sheet, narrow, small, 640.0f, 480.0f, kind.from,
                                              kind.to)));
  }
  const LayoutPackage package = sheet.Build();
  EmbWriter container;
  container.Add("ticker_frame.tex.emb", package.texturePack);
  container.Add("ticker_frame.ems", package.layout);
  return container.Build();
}

}  // namespace

Bytes MakeGlyphGrid() {
  Pixels grid(static_cast<size_t>(kGridSize) * kGridSize, 0);
  PlacePrintableGlyphs(grid);
  PlaceGlyph(grid, 0x84, FromRows(kDeleteRows, 16));
  PlaceGlyph(grid, 0x85, FromRows(kEndRows, 16));
  return ToDds(grid, kGridSize, kGridSize);
}

Bytes MakeNetworkIcons() {
  Pixels icons(static_cast<size_t>(kIconWidth) * kIconHeight, 0);
  IconCell(icons, 0, 0, 0xFF20A040u, "N");  // service online
  IconCell(icons, 1, 0, 0xFF606060u, "N");  // offline
  IconCell(icons, 2, 0, 0xFFC02020u, "N");  // in error
  IconCell(icons, 3, 0, 0xFF404040u, "-");  // no LAN
  const uint32_t rowColours[3] = {0xFF20A040u, 0xFFB09020u, 0xFFC02020u};
  for (int row = 1; row <= 3; ++row) {
    for (int group = 0; group < 8; ++group) {
      IconCell(icons, group, row, rowColours[row - 1], std::string(1, static_cast<char>('A' + group)));
    }
  }
  return ToDds(icons, kIconWidth, kIconHeight);
}

Bytes MakeToneWave(const Tone* tones, int count) {
  std::vector<int16_t> samples;
  for (int t = 0; t < count; ++t) {
    const int n = kSampleRate * tones[t].milliseconds / 1000;
    for (int i = 0; i < n; ++i) {
      const float time = static_cast<float>(i) / kSampleRate;
      const float envelope = std::exp(-4.0f * static_cast<float>(i) / static_cast<float>(n));
      const float value = std::sin(2.0f * 3.14159265f * tones[t].frequency * time) * envelope;
      samples.push_back(static_cast<int16_t>(value * 12000.0f));
    }
  }
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  ByteWriter out;
  out.Append("RIFF", 4);
  out.U32(36 + dataBytes);
  out.Append("WAVEfmt ", 8);
  out.U32(16);
  out.U16(1);  // PCM
  out.U16(1);  // mono
  out.U32(kSampleRate);
  out.U32(kSampleRate * 2);
  out.U16(2);
  out.U16(16);
  out.Append("data", 4);
  out.U32(dataBytes);
  for (int16_t s : samples) out.U16(static_cast<uint16_t>(s));
  return out.Take();
}

void BuildArcadeContent(DataTree& tree) {
  tree.Write("resources\\AS_TEXTURE\\AS_TEX_FONT.dds", MakeGlyphGrid());
  tree.Write("resources\\AS_TEXTURE\\AS_TEX_NETWORK.dds", MakeNetworkIcons());
  const Tone coin[] = {{1318.5f, 70}, {1975.5f, 180}};
  const Tone credit[] = {{1046.5f, 60}, {1318.5f, 60}, {1568.0f, 60}, {2093.0f, 200}};
  const Tone notice[] = {{880.0f, 120}, {880.0f, 120}};
  const Tone error[] = {{220.0f, 400}};
  tree.Write("resources\\AS_SOUND\\AS_SOUND_COIN.wav", MakeToneWave(coin, 2));
  tree.Write("resources\\AS_SOUND\\AS_SOUND_CREDIT.wav", MakeToneWave(credit, 4));
  tree.Write("resources\\AS_SOUND\\AS_SOUND_NOTICE.wav", MakeToneWave(notice, 2));
  tree.Write("resources\\AS_SOUND\\AS_SOUND_ERROR.wav", MakeToneWave(error, 1));
  tree.Write("Game\\Ticker\\CMN\\ticker_frame.emz", WriteEmz(MakeTickerFramePackage()));
  tree.Write("Game\\CoinStatus\\coin_status.emb", MakeCoinStatusPack(512, 256, 40));
  tree.Write("Game\\CoinStatus\\coin_status_640.emb", MakeCoinStatusPack(256, 128, 20));
}

}  // namespace datagen
