#pragma once
// Layout sheets of the sample content: an ".ems" layout and the texture atlas its sprites show,
// built together, with the sprite kinds screens are made of (still pictures, frame strips,
// gauges, pop-ins, carriers, digit rows).
#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "tools/datagen/ByteWriter.h"
#include "tools/datagen/EmsWriter.h"
#include "tools/datagen/HudArt.h"

namespace datagen {

enum Align { kAlignLeft, kAlignCentre, kAlignRight };

constexpr uint32_t kSheetPaused = 0x200;  // the sprite stands on the frame it is given

// One layout's files: the layout data (uncompressed) and its texture pack.
struct LayoutPackage {
  Bytes layout;
  Bytes texturePack;
};

TextStyle Style(int size, uint32_t top, uint32_t bottom, int outline = 3);
// Places an image inside a canvas of a fixed size (so that atlases of one kind keep the same
// rectangles), left-aligned, centred or right-aligned and centred vertically. A sprite placed by
// its centre needs a centred image, or what it shows leans to one side.
Image Fit(const Image& image, int width, int height, Align align = kAlignLeft);

// A layout and its atlas, with the sprite kinds the HUD and the menus use.
class LayoutSheet {
 public:
  int Add(const Image& image) { return atlas_.Add(image); }
  int Text(const std::string& text, const TextStyle& style) { return Add(RenderText(text, style)); }
  std::vector<int> Digits(const TextStyle& style) {
    std::vector<int> regions;
    for (int d = 0; d < 10; ++d) regions.push_back(Text(std::to_string(d), style));
    return regions;
  }

  // A sprite showing one region at (x, y).
  // Depth z orders the HUD's draws: the deeper, the earlier (backgrounds 10, fills 5, text 0).
  EmsSpriteDesc Sprite(const std::string& name, int region, float x, float y, Align align,
                       float z = 0.0f) {
    EmsSpriteDesc s;
    s.name = name;
    s.length = 1;
    const AtlasRect& r = atlas_.Rect(region);
    s.rect = RectOf(r, align);
    s.tracks[0] = ConstantTrack(PositionKey(0, 0, x, y, z));
    s.tracks[3] = ConstantTrack(TextureKey(0, 0, 0, static_cast<float>(r.x), static_cast<float>(r.y),
                                           static_cast<float>(r.x + r.width), static_cast<float>(r.y + r.height)));
    s.flags = kSheetPaused;
    return s;
  }
  // A paused sprite whose frame picks one of the regions (all of one size).
  EmsSpriteDesc Frames(const std::string& name, const std::vector<int>& regions, float x, float y,
                       Align align, int framesPerRegion = 1, float z = 0.0f) {
    EmsSpriteDesc s = Sprite(name, regions[0], x, y, align, z);
    EmsTrackDesc texture;
    texture.length = static_cast<int16_t>(regions.size() * framesPerRegion);
    for (size_t i = 0; i < regions.size(); ++i) {
      const AtlasRect& r = atlas_.Rect(regions[i]);
      texture.keys.push_back(TextureKey(static_cast<int16_t>(i * framesPerRegion), 0, 0,
                                        static_cast<float>(r.x), static_cast<float>(r.y),
                                        static_cast<float>(r.x + r.width), static_cast<float>(r.y + r.height)));
    }
    s.tracks[3] = texture;
    s.length = texture.length;
    return s;
  }
  // A gauge: its frame 0..100 shows that much of the bar, filled from the outer edge.
  EmsSpriteDesc Gauge(const std::string& name, int region, float x, float y, bool fromRight,
                      float z = 5.0f) {
    const AtlasRect& r = atlas_.Rect(region);
    EmsSpriteDesc s = Sprite(name, region, x, y, fromRight ? kAlignRight : kAlignLeft, z);
    s.length = 100;
    EmsTrackDesc scale;
    scale.length = 100;
    scale.keys = {ScaleKey(0, 1, 0.0f, 1.0f), ScaleKey(100, 0, 1.0f, 1.0f)};
    s.tracks[1] = scale;
    const float x0 = static_cast<float>(r.x), x1 = static_cast<float>(r.x + r.width);
    const float y0 = static_cast<float>(r.y), y1 = static_cast<float>(r.y + r.height);
    EmsTrackDesc texture;
    texture.length = 100;
    if (fromRight) {
      texture.keys = {TextureKey(0, 1, 0, x1, y0, x1, y1), TextureKey(100, 0, 0, x0, y0, x1, y1)};
    } else {
      texture.keys = {TextureKey(0, 1, 0, x0, y0, x0, y1), TextureKey(100, 0, 0, x0, y0, x1, y1)};
    }
    s.tracks[3] = texture;
    return s;
  }
  // Pops in (scale 2.5 to 1 over 8 frames), holds, and fades out from `fadeAt` to `length`.
  static void PopIn(EmsSpriteDesc& s, int16_t length, int16_t fadeAt) {
    s.flags = 0;
    s.length = length;
    EmsTrackDesc scale;
    scale.length = length;
    scale.keys = {ScaleKey(0, 1, 2.5f, 2.5f), ScaleKey(8, 0, 1.0f, 1.0f)};
    s.tracks[1] = scale;
    EmsTrackDesc color;
    color.length = length;
    color.keys = {ColorKey(0, 1, 1, 1, 1, 0.0f), ColorKey(6, 0, 1, 1, 1, 1.0f),
                  ColorKey(fadeAt, 1, 1, 1, 1, 1.0f), ColorKey(length, 0, 1, 1, 1, 0.0f)};
    s.tracks[2] = color;
    s.tracks[3]->length = length;
    s.tracks[0]->length = length;
    s.copyBits = 0x38;  // children take the same position, scale and colour
  }
  // A sprite whose record has no quad: only its child transform matters.
  static EmsSpriteDesc Carrier(const std::string& name, int16_t length) {
    EmsSpriteDesc s;
    s.name = name;
    s.length = length;
    return s;
  }

  int AddSprite(EmsSpriteDesc s) { return ems_.AddSprite(std::move(s)); }
  int Element(const std::string& name, uint32_t flags, int sprite, int parent = -1) {
    return ems_.AddElement(name, flags, sprite, parent);
  }
  // An element with one side child per player (left- and right-anchored), each built by `side`.
  int PerPlayer(const std::string& name, const std::function<int(int side, int parent)>& side) {
    const int parent = Element(name, 0, -1);
    for (int p = 0; p < 2; ++p) side(p, parent);
    return parent;
  }
  // A row of digit children (units first) right-aligned at x.
  void DigitRow(int parent, const std::vector<int>& digits, int count, float right, float y,
                float step, uint32_t flags) {
    for (int j = 0; j < count; ++j) {
      const int s = AddSprite(Frames("digit", digits, right - step * j, y, kAlignRight));
      Element("d" + std::to_string(j), flags, s, parent);
    }
  }

  // A time in hundredths of a second: `count` digit children (units first) right-aligned at x,
  // the whole seconds moved left to make room for the decimal point, and after the digits a
  // child showing the point in that room. A number written into the node's first `count`
  // children leaves the point alone.
  void HundredthsRow(int parent, const std::vector<int>& digits, int point, int count, float right,
                     float y, float step, uint32_t flags) {
    const float digitWidth = static_cast<float>(atlas_.Rect(digits[0]).width);
    const float pointWidth = static_cast<float>(atlas_.Rect(point).width);
    const float gap = std::max(pointWidth + digitWidth - step, 0.0f);
    for (int j = 0; j < count; ++j) {
      const float x = right - step * j - (j >= 2 ? gap : 0.0f);
      Element("d" + std::to_string(j), flags, AddSprite(Frames("digit", digits, x, y, kAlignRight)), parent);
    }
    // Between the left edge of the tenths and the right edge of the whole seconds.
    const float left = right - 2 * step - gap;
    Element("point", flags, AddSprite(Sprite("point", point, left, y, kAlignLeft)), parent);
  }

  // Two digit children whose frame 0..99 shows that number: tens and units.
  void TwoDigits(int parent, const std::vector<int>& digits, float right, float y, float step,
                 uint32_t flags, float z = 0.0f) {
    EmsSpriteDesc tens = Frames("tens", digits, right - step, y, kAlignRight, 10, z);
    std::vector<int> units;
    for (int f = 0; f < 100; ++f) units.push_back(digits[f % 10]);
    EmsSpriteDesc unit = Frames("units", units, right, y, kAlignRight, 1, z);
    Element("tens", flags, AddSprite(tens), parent);
    Element("units", flags, AddSprite(unit), parent);
  }

  LayoutPackage Build() { return LayoutPackage{ems_.Build(), atlas_.Pack()}; }
  // The atlas pack followed by named images (found by name prefix).
  LayoutPackage Build(const std::vector<std::pair<std::string, Image>>& extra) {
    return LayoutPackage{ems_.Build(), atlas_.Pack(extra)};
  }
  const AtlasRect& Rect(int region) const { return atlas_.Rect(region); }

 private:
  static std::array<float, 4> RectOf(const AtlasRect& r, Align align) {
    const float w = static_cast<float>(r.width), h = static_cast<float>(r.height);
    if (align == kAlignCentre) return {-w / 2, -h / 2, w / 2, h / 2};
    if (align == kAlignRight) return {-w, 0, 0, h};
    return {0, 0, w, h};
  }

  EmsWriter ems_;
  Atlas atlas_;
};

}  // namespace datagen
