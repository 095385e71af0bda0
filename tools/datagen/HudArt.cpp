/*
 * Draws 32-bit ARGB pictures for the HUD data. Text is rasterised with FreeType from the system
 * font into a coverage mask, grown into an outline and filled with a vertical gradient. Boxes,
 * discs, blits, resizing and mirroring all work on the same row-major Image. Atlas places images
 * row by row, and Pack copies them into one texture whose height is a power of two. The pack's
 * first DDS entry is that texture, followed by any extra named images. Region indices returned by
 * Add stay valid because rects_ and images_ only grow.
 */
#include "tools/datagen/HudArt.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

#include "platform/system/HostPath.h"
#include "tools/datagen/DdsWriter.h"
#include "tools/datagen/EmbWriter.h"

namespace datagen {

namespace {

// Each atlas region reserves its image plus 2 pixels and is placed 1 pixel in, so neighbouring
// regions are separated by a 2-pixel transparent gap.
constexpr int kPad = 2;

// Interpolates each of the four bytes, alpha included, separately and rounds to the nearest value:
// mixing 0x00 and 0xFF at t = 0.5 gives 128 in that byte. t = 0 returns a and t = 1 returns b.
uint32_t Mix(uint32_t a, uint32_t b, float t) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const float ca = static_cast<float>((a >> shift) & 0xFF);
    const float cb = static_cast<float>((b >> shift) & 0xFF);
    out |= static_cast<uint32_t>(ca + (cb - ca) * t + 0.5f) << shift;
  }
  return out;
}

// Decodes UTF-8 into code points.
std::vector<uint32_t> CodePoints(const std::string& text) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte sets how many continuation bytes follow and masks its payload bits. For "∞",
    // E2 keeps its low 4 bits and E2 88 9E becomes 0x221E. A byte below 0xC0 is taken as its own
    // code point, and a sequence cut short by the end of the text keeps the bits read so far.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    uint32_t code = extra == 0 ? c : c & (0x3F >> extra);
    ++i;
    for (; extra > 0 && i < text.size(); --extra, ++i) code = code << 6 | (text[i] & 0x3F);
    out.push_back(code);
  }
  return out;
}

// Glyph coverage of a text line: width x height bytes.
std::vector<uint8_t> Coverage(const std::string& text, int pixelSize, int* width, int* height) {
  *width = *height = 0;
  FT_Library library = nullptr;
  // The library and face are opened and closed on every call. If either fails, the result is empty
  // with width and height 0, which RenderText turns into an empty image.
  if (FT_Init_FreeType(&library) != 0) return {};
  FT_Face face = nullptr;
  if (FT_New_Face(library, platform::Paths().systemFont.c_str(), 0, &face) != 0) {
    FT_Done_FreeType(library);
    return {};
  }
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
  // FreeType metrics are 26.6 fixed point, so >> 6 gives whole pixels; the descender is negative
  // below the baseline and is negated into a depth.
  const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
  const int descender = static_cast<int>(-(face->size->metrics.descender >> 6));
  const std::vector<uint32_t> codes = CodePoints(text);
  int penWidth = 0;
  // The first pass measures the line as the sum of glyph advances; a character that fails to load
  // adds no width.
  for (uint32_t code : codes) {
    if (FT_Load_Char(face, code, FT_LOAD_DEFAULT) == 0) penWidth += static_cast<int>(face->glyph->advance.x >> 6);
  }
  *width = std::max(1, penWidth);
  *height = std::max(1, ascender + descender);
  // Width and height are at least 1, so once the face has opened the mask is never empty.
  std::vector<uint8_t> cover(static_cast<size_t>(*width) * *height, 0);
  int pen = 0;
  for (uint32_t code : codes) {
    if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot g = face->glyph;
    for (unsigned row = 0; row < g->bitmap.rows; ++row) {
      for (unsigned col = 0; col < g->bitmap.width; ++col) {
        const int x = pen + g->bitmap_left + static_cast<int>(col);
        // Rows are placed down from the ascender, so every glyph shares one baseline; bitmap
        // pixels that fall outside the measured box are dropped.
        const int y = ascender - g->bitmap_top + static_cast<int>(row);
        if (x < 0 || y < 0 || x >= *width || y >= *height) continue;
        uint8_t& c = cover[static_cast<size_t>(y) * *width + x];
        // Where glyphs overlap, the larger coverage wins instead of the sum, so a byte cannot wrap
        // past 255.
        c = std::max(c, g->bitmap.buffer[row * g->bitmap.pitch + col]);
      }
    }
    pen += static_cast<int>(g->advance.x >> 6);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return cover;
}

}  // namespace

Image RenderText(const std::string& text, const TextStyle& style) {
  int w = 0, h = 0;
  const std::vector<uint8_t> cover = Coverage(text, style.pixelSize, &w, &h);
  Image image;
  if (cover.empty()) return image;
  const int o = style.outline;
  // The image grows by the outline width on every side so the ring fits; at() maps image
  // coordinates back into the mask and reads 0 outside it.
  image.width = w + 2 * o;
  image.height = h + 2 * o;
  image.pixels.assign(static_cast<size_t>(image.width) * image.height, 0);
  auto at = [&](int x, int y) -> int {
    x -= o;
    y -= o;
    if (x < 0 || y < 0 || x >= w || y >= h) return 0;
    return cover[static_cast<size_t>(y) * w + x];
  };
  // The outline: the coverage grown by o pixels, as a maximum over rows and then columns.
  const int iw = image.width, ih = image.height;
  // rows holds the horizontal maximum over 2o + 1 pixels, and ring then takes the vertical maximum
  // of rows. Together that is the maximum over a (2o + 1)-square: with o = 2, a 5 x 5 square read
  // as two passes of 5 instead of 25 reads.
  std::vector<int> rows(static_cast<size_t>(iw) * ih, 0), ring(static_cast<size_t>(iw) * ih, 0);
  for (int y = 0; y < ih; ++y) {
    for (int x = 0; x < iw; ++x) {
      int m = 0;
      for (int dx = -o; dx <= o; ++dx) m = std::max(m, at(x + dx, y));
      rows[static_cast<size_t>(y) * iw + x] = m;
    }
  }
  for (int y = 0; y < ih; ++y) {
    for (int x = 0; x < iw; ++x) {
      int m = 0;
      for (int dy = -o; dy <= o; ++dy) {
        if (y + dy >= 0 && y + dy < ih) m = std::max(m, rows[static_cast<size_t>(y + dy) * iw + x]);
      }
      ring[static_cast<size_t>(y) * iw + x] = m;
    }
  }
  for (int y = 0; y < ih; ++y) {
    // The gradient runs over y / ih, so the last row gets (ih - 1) / ih of the way toward bottom,
    // not bottom itself.
    const uint32_t fill = Mix(style.top, style.bottom, static_cast<float>(y) / static_cast<float>(ih));
    for (int x = 0; x < iw; ++x) {
      const int inside = at(x, y);
      const float t = static_cast<float>(inside) / 255.0f;
      // Full coverage gives the fill colour, none gives the outline colour, and partial coverage
      // mixes the two, both taken as opaque. Alpha is computed separately as the larger of the
      // fill alpha scaled by coverage and the outline alpha scaled by the grown ring.
      const uint32_t rgb = Mix(style.outlineColor | 0xFF000000u, fill | 0xFF000000u, t) & 0xFFFFFFu;
      const int alpha = std::max(inside * static_cast<int>(fill >> 24) / 255,
                                 ring[static_cast<size_t>(y) * iw + x] * static_cast<int>(style.outlineColor >> 24) / 255);
      image.pixels[static_cast<size_t>(y) * iw + x] = static_cast<uint32_t>(alpha) << 24 | rgb;
    }
  }
  return image;
}

Image MakeBox(int width, int height, uint32_t top, uint32_t bottom, int border, uint32_t borderColor) {
  Image image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    // Dividing by height - 1 makes the first row exactly top and the last exactly bottom; a
    // 1-pixel-high box takes top.
    const uint32_t fill = Mix(top, bottom, height > 1 ? static_cast<float>(y) / (height - 1) : 0.0f);
    for (int x = 0; x < width; ++x) {
      // Border pixels replace the fill outright, so a translucent border colour is not blended
      // with it; border 0 draws no border.
      const bool edge = x < border || y < border || x >= width - border || y >= height - border;
      image.pixels[static_cast<size_t>(y) * width + x] = edge ? borderColor : fill;
    }
  }
  return image;
}

Image MakeDisc(int diameter, uint32_t fill, int border, uint32_t borderColor) {
  Image image;
  image.width = image.height = diameter;
  image.pixels.assign(static_cast<size_t>(diameter) * diameter, 0);
  const float r = diameter / 2.0f;
  for (int y = 0; y < diameter; ++y) {
    for (int x = 0; x < diameter; ++x) {
      // Distances are measured from pixel centres. A pixel farther than r stays 0 (transparent),
      // and one beyond r - border takes the border colour: diameter 120 with border 4 gives r 60
      // and a ring from 56 to 60.
      const float dx = x + 0.5f - r, dy = y + 0.5f - r;
      const float d = dx * dx + dy * dy;
      if (d > r * r) continue;
      const float inner = r - static_cast<float>(border);
      image.pixels[static_cast<size_t>(y) * diameter + x] = d > inner * inner ? borderColor : fill;
    }
  }
  return image;
}

void Blit(Image& canvas, const Image& image, int left, int top) {
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const int cx = left + x, cy = top + y;
      if (cx < 0 || cy < 0 || cx >= canvas.width || cy >= canvas.height) continue;
      const uint32_t s = image.pixels[static_cast<size_t>(y) * image.width + x];
      uint32_t& d = canvas.pixels[static_cast<size_t>(cy) * canvas.width + cx];
      const uint32_t a = s >> 24;
      // A fully transparent source pixel leaves the canvas untouched. Otherwise each colour byte
      // becomes (s * a + d * (255 - a)) / 255, so a = 255 copies the source colour, and the
      // result's alpha is the larger of the two alphas.
      if (a == 0) continue;
      uint32_t out = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
        out |= ((sc * a + dc * (255 - a)) / 255) << shift;
      }
      const uint32_t da = d >> 24;
      out |= std::max(a, da) << 24;
      d = out;
    }
  }
}


Image Blank(int width, int height, uint32_t color) {
  Image image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<size_t>(width) * height, color);
  return image;
}

Image Resize(const Image& image, int width, int height) {
  // Each output pixel averages a source block [x0, x1) by [y0, y1) of at least one pixel.
  // Shrinking 100 to 50 averages two columns (output x 3 reads 6 and 7); enlarging picks the
  // nearest source pixel to the top left. All four bytes, alpha included, are averaged without
  // weighting.
  Image out = Blank(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int x0 = x * image.width / width, x1 = std::max(x0 + 1, (x + 1) * image.width / width);
      const int y0 = y * image.height / height, y1 = std::max(y0 + 1, (y + 1) * image.height / height);
      uint32_t sum[4] = {0, 0, 0, 0};
      uint32_t n = 0;
      for (int sy = y0; sy < y1 && sy < image.height; ++sy) {
        for (int sx = x0; sx < x1 && sx < image.width; ++sx) {
          const uint32_t p = image.pixels[static_cast<size_t>(sy) * image.width + sx];
          for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
          ++n;
        }
      }
      uint32_t p = 0;
      // n is 0 only when the source has no pixels, and then the output pixel stays 0.
      for (int c = 0; c < 4 && n > 0; ++c) p |= (sum[c] / n) << (8 * c);
      out.pixels[static_cast<size_t>(y) * width + x] = p;
    }
  }
  return out;
}

Image Mirror(const Image& image) {
  Image out = image;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      out.pixels[static_cast<size_t>(y) * image.width + x] =
          image.pixels[static_cast<size_t>(y) * image.width + (image.width - 1 - x)];
    }
  }
  return out;
}

int Atlas::Add(const Image& image) {
  const int w = image.width + kPad, h = image.height + kPad;
  // When the next padded image would pass the right edge, the cursor starts a new row below the
  // tallest image of the current row.
  if (cursorX_ + w > width_) {
    cursorX_ = 0;
    cursorY_ += rowHeight_;
    rowHeight_ = 0;
  }
  // The rect is the image's place 1 pixel inside its padded cell; the returned index is the region
  // number that Rect takes.
  rects_.push_back(AtlasRect{cursorX_ + 1, cursorY_ + 1, image.width, image.height});
  images_.push_back(image);
  cursorX_ += w;
  rowHeight_ = std::max(rowHeight_, h);
  return static_cast<int>(rects_.size() - 1);
}

int Atlas::Height() const {
  // The height is the smallest power of two, starting at 16, that holds every row: rows ending at
  // 300 give 512.
  int height = 16;
  while (height < cursorY_ + rowHeight_) height *= 2;
  return height;
}

Bytes Atlas::Pack() const { return Pack({}); }

Bytes Atlas::Pack(const std::vector<std::pair<std::string, Image>>& extra) const {
  const int height = Height();
  // Pixels outside every region stay 0, fully transparent.
  std::vector<uint32_t> pixels(static_cast<size_t>(width_) * height, 0);
  for (size_t i = 0; i < images_.size(); ++i) {
    const AtlasRect& r = rects_[i];
    for (int y = 0; y < r.height; ++y) {
      for (int x = 0; x < r.width; ++x) {
        pixels[static_cast<size_t>(r.y + y) * width_ + r.x + x] =
            images_[i].pixels[static_cast<size_t>(y) * r.width + x];
      }
    }
  }
  DdsSpec spec;
  spec.width = static_cast<uint32_t>(width_);
  spec.height = static_cast<uint32_t>(height);
  const int w = width_;
  EmbWriter pack;
  // The atlas is always entry 0 of the pack; extras follow in the order given.
  pack.Add("atlas.dds", WriteDds(spec, [&](uint32_t, uint32_t, uint32_t x, uint32_t y) {
             return pixels[static_cast<size_t>(y) * w + x];
           }));
  for (const auto& entry : extra) {
    const auto& name = entry.first;
    const auto& image = entry.second;
    DdsSpec extraSpec;
    extraSpec.width = static_cast<uint32_t>(image.width);
    extraSpec.height = static_cast<uint32_t>(image.height);
    pack.Add(name, WriteDds(extraSpec, [&](uint32_t, uint32_t, uint32_t x, uint32_t y) {
               return image.pixels[static_cast<size_t>(y) * image.width + x];
             }));
  }
  return pack.Build();
}

}  // namespace datagen
