#include "tools/datagen/MenuContent.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "battle/stage/StageTable.h"
#include "tools/datagen/AdxEncoder.h"
#include "tools/datagen/CharacterContent.h"
#include "tools/datagen/CompressWriters.h"
#include "tools/datagen/CueSheetWriter.h"
#include "tools/datagen/EmbWriter.h"
#include "tools/datagen/HudArt.h"
#include "tools/datagen/HudContent.h"
#include "tools/datagen/MelodyCues.h"
#include "tools/datagen/StageContent.h"

namespace datagen {

namespace {

constexpr uint32_t kLoop = 0x100;
constexpr uint32_t kLeft = 0x100, kRight = 0x200, kTop = 0x400;
constexpr float kScreenW = 1280.0f;
constexpr float kScreenH = 720.0f;

// The character select keeps to a 960 x 720 design space as well as to the wide screen: on a 4:3
// display centred parts move 160 pixels left and right-anchored ones 320, so the grid (centred)
// leaves each side a column of 252 pixels for its portrait, name, card caption, and room under
// itself for the card plates (from y 608).
//
// The grid of faces: 88-pixel pitch, 80-pixel cells, centred on x 640; rows 1-4 and the wide row
// 6 are drawn, the hidden rows 0 and 5 lie under the tall cells of column 4. Its frame reaches
// from x 412 to 868 and from y 138 to 594.
constexpr float kPitch = 88.0f;
constexpr int kCell = 80;
constexpr float kGridLeft = 640.0f - (kPitch * 5 - 8) / 2;
constexpr float kGridTop = 150.0f;
// The side tags of the cursor marks, and how far inside its corner mark (6 pixels inside the
// cell) the tag's centre sits: the tag's edge 5 pixels inside the cell, room for the bob. Across
// the cell the tag ends 1 pixel inside it and starts 15 pixels in, clear of the mark's dot.
constexpr float kTagW = 64.0f, kTagH = 34.0f;
constexpr float kTagInset = 5.0f + kTagH / 2.0f - 6.0f;

// Portraits: one 320 x 400 picture and a 320 x 56 name plate per character.
constexpr int kPortraitW = 320;
constexpr int kPortraitH = 400;
constexpr int kNameW = 320;
constexpr int kNameH = 56;
constexpr int kRosterCount = 19;

// A side's column on the select, 14 pixels in from its edge (and 14 from the grid's frame on a
// 4:3 display): the portrait at 0.7 of its size, the name plate under it, the card caption
// under that.
constexpr float kColumnInset = 14.0f;
constexpr float kColumnW = kPortraitW * 0.7f;  // 224
constexpr float kSelectPortraitTop = 150.0f;
constexpr float kSelectNameTop = kSelectPortraitTop + kPortraitH * 0.7f + 6.0f;  // 436
constexpr float kSelectNameH = kNameH * 0.7f + 1.0f;                            // 40
constexpr float kCaptionTop = kSelectNameTop + kSelectNameH + 10.0f;             // 486
constexpr int kCaptionW = static_cast<int>(kColumnW), kCaptionH = 60;

// Side parts keep to their edge of the screen when a 4:3 display narrows the design space.
uint32_t SideFlags(int side) { return (side == 0 ? kLeft : kRight) | kTop; }

float ColumnLeft(int side) { return side == 0 ? kColumnInset : kScreenW - kColumnInset - kColumnW; }
float PortraitCentre(int side) { return ColumnLeft(side) + kColumnW / 2.0f; }

uint32_t Scale(uint32_t color, float f) {
  uint32_t out = color & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const float c = std::min(255.0f, ((color >> shift) & 0xFF) * f);
    out |= static_cast<uint32_t>(c) << shift;
  }
  return out;
}

void FillEllipse(Image& image, float cx, float cy, float rx, float ry, uint32_t color,
                 float yFrom = -1e9f, float yTo = 1e9f) {
  for (int y = 0; y < image.height; ++y) {
    if (y < yFrom || y > yTo) continue;
    for (int x = 0; x < image.width; ++x) {
      const float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
      if (dx * dx + dy * dy <= 1.0f) image.pixels[static_cast<size_t>(y) * image.width + x] = color;
    }
  }
}

// A trapezoid from a top width at y0 to a bottom width at y1, centred on cx.
void FillTrapezoid(Image& image, float cx, float y0, float topWidth, float y1, float bottomWidth,
                   uint32_t color) {
  for (int y = std::max(0, static_cast<int>(y0)); y < std::min(image.height, static_cast<int>(y1)); ++y) {
    const float t = (y - y0) / (y1 - y0);
    const float half = (topWidth + (bottomWidth - topWidth) * t) / 2.0f;
    for (int x = std::max(0, static_cast<int>(cx - half)); x < std::min(image.width, static_cast<int>(cx + half)); ++x) {
      image.pixels[static_cast<size_t>(y) * image.width + x] = color;
    }
  }
}

// A fighter's bust from the roster parameters: the outfit colour across the shoulders (broad
// for grapplers, with pads), the skin of head and neck, the hair, and a headband in the second
// outfit colour for kickers; behind it a panel in the outfit's colour.
Image PortraitOf(int k) {
  const CharacterLook look = RosterLook(k);
  Image image = MakeBox(kPortraitW, kPortraitH, Scale(look.top, 0.55f) | 0xFF000000u, 0xFF101018u, 4,
                        Scale(look.top, 1.2f) | 0xFF000000u);
  const float cx = kPortraitW / 2.0f;
  const float shoulders = 220.0f * look.build + (look.flavour == 1 ? 40.0f : 0.0f);
  const uint32_t skin = look.skin | 0xFF000000u, shade = Scale(look.skin, 0.8f) | 0xFF000000u;
  FillTrapezoid(image, cx, 300, shoulders * 0.8f, kPortraitH - 4, shoulders * 1.15f, look.top | 0xFF000000u);
  FillEllipse(image, cx - shoulders * 0.42f, 318, 46, 28, look.top | 0xFF000000u);
  FillEllipse(image, cx + shoulders * 0.42f, 318, 46, 28, look.top | 0xFF000000u);
  if (look.flavour == 1) {
    FillEllipse(image, cx - shoulders * 0.46f, 310, 40, 20, look.bottom | 0xFF000000u);
    FillEllipse(image, cx + shoulders * 0.46f, 310, 40, 20, look.bottom | 0xFF000000u);
  }
  FillTrapezoid(image, cx, 300, 70, 340, 40, shade);  // the collar opening
  FillTrapezoid(image, cx, 230, 56, 305, 62, shade);  // neck
  FillEllipse(image, cx, 180, 66, 84, skin);
  FillEllipse(image, cx + 20, 190, 44, 70, shade, 150, 270);
  FillEllipse(image, cx, 180, 66, 84, skin, 0, 150);
  FillEllipse(image, cx, 150, 72, 66, look.hair | 0xFF000000u, 0, 136);
  FillEllipse(image, cx - 60, 170, 16, 46, look.hair | 0xFF000000u);
  FillEllipse(image, cx + 60, 170, 16, 46, look.hair | 0xFF000000u);
  if (look.flavour == 2) FillTrapezoid(image, cx, 128, 140, 142, 138, look.bottom | 0xFF000000u);
  const uint32_t dark = 0xFF201010u;
  FillEllipse(image, cx - 26, 188, 11, 6, 0xFFFFFFFFu);
  FillEllipse(image, cx + 26, 188, 11, 6, 0xFFFFFFFFu);
  FillEllipse(image, cx - 24, 188, 5, 5, dark);
  FillEllipse(image, cx + 28, 188, 5, 5, dark);
  FillTrapezoid(image, cx - 26, 170, 30, 176, 26, look.hair | 0xFF000000u);
  FillTrapezoid(image, cx + 26, 170, 30, 176, 26, look.hair | 0xFF000000u);
  FillTrapezoid(image, cx, 232, 34, 236, 30, Scale(look.skin, 0.55f) | 0xFF000000u);
  return image;
}

Image ExtraPortrait() {
  Image image = MakeBox(kPortraitW, kPortraitH, 0xFF202028u, 0xFF08080Cu, 4, 0xFF606070u);
  const float cx = kPortraitW / 2.0f;
  FillTrapezoid(image, cx, 300, 200, kPortraitH - 4, 260, 0xFF000000u);
  FillTrapezoid(image, cx, 230, 56, 305, 62, 0xFF000000u);
  FillEllipse(image, cx, 180, 66, 84, 0xFF000000u);
  const Image mark = RenderText("?", Style(120, 0xFFFFFFFFu, 0xFFA0A0FFu, 4));
  Blit(image, mark, (kPortraitW - mark.width) / 2, 110);
  return image;
}

Image NamePlate(const std::string& name) {
  Image plate = MakeBox(kNameW, kNameH, 0xE0181830u, 0xE0080810u, 2, 0xFFFFC040u);
  const Image text = RenderText(name, Style(38, 0xFFFFFFFFu, 0xFFFFD060u, 3));
  Blit(plate, text, (kNameW - text.width) / 2, (kNameH - text.height) / 2);
  return plate;
}

// The character of each grid cell, -1 for the empty corner.
int GridCharacter(int row, int column) {
  static const int kGrid[7][5] = {
      {19, 22, 21, 20, 18}, {7, 4, 2, 0, 18},    {3, 5, 6, 1, 18},  {11, 10, 9, 8, 16},
      {15, 12, 13, 14, 16}, {23, 26, 24, 25, 16}, {17, 17, 17, 17, -1},
  };
  return kGrid[row][column];
}

// The picture of the whole grid: a face per cell of rows 1-4, the tall cells of characters 18
// and 16 (16 is locked), the wide cell of character 17.
Image GridPicture() {
  const int width = static_cast<int>(kPitch * 5) - 8, height = static_cast<int>(kPitch * 5) - 8;
  Image grid = Blank(width, height);
  auto face = [&](int k, int w, int h, bool locked) {
    Image cell = MakeBox(w, h, 0xFF303848u, 0xFF101420u, 3, 0xFF8090B0u);
    if (locked) {
      const Image mark = RenderText("?", Style(56, 0xFF8090A0u, 0xFF404858u, 2));
      Blit(cell, mark, (w - mark.width) / 2, (h - mark.height) / 2);
      return cell;
    }
    const Image portrait = PortraitOf(k);
    Image head = Blank(240, 240);
    Blit(head, portrait, -40, -40);
    const int side = std::min(w, h) - 6;
    Blit(cell, Resize(head, side, side), (w - side) / 2, (h - side) / 2);
    return cell;
  };
  for (int row = 1; row <= 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      Blit(grid, face(GridCharacter(row, column), kCell, kCell, false), static_cast<int>(column * kPitch),
           static_cast<int>((row - 1) * kPitch));
    }
  }
  Blit(grid, face(18, kCell, kCell * 2 + 8, false), static_cast<int>(4 * kPitch), 0);
  Blit(grid, face(16, kCell, kCell * 2 + 8, true), static_cast<int>(4 * kPitch), static_cast<int>(2 * kPitch));
  Image wide = MakeBox(static_cast<int>(kPitch * 4) - 8, kCell, 0xFF303848u, 0xFF101420u, 3, 0xFF8090B0u);
  Image head = Blank(240, 240);
  Blit(head, PortraitOf(17), -40, -40);
  Blit(wide, Resize(head, kCell - 6, kCell - 6), 3, 3);
  const Image name = RenderText(HudCharacterName(17), Style(40, 0xFFFFFFFFu, 0xFFFFD060u, 3));
  Blit(wide, name, kCell + (wide.width - kCell - name.width) / 2, (kCell - name.height) / 2);
  Blit(grid, wide, 0, static_cast<int>(4 * kPitch));
  return grid;
}

// The screen rectangle of the cell a cursor frame shows: 0-23 the cells of columns 0-3 (the
// hidden rows 0 and 5 on rows 1 and 4), 24 and 25 the tall cells of characters 18 and 16, 26 the
// wide cell of character 17, 27 the empty corner beside it.
constexpr int kCursorFrames = 28;

struct CellRect {
  float left, top, width, height;
  float CentreX() const { return left + width / 2.0f; }
  float CentreY() const { return top + height / 2.0f; }
};

CellRect CursorCell(int frame) {
  const float tall = kPitch * 2 - 8, wide = kPitch * 4 - 8;
  if (frame == 24) return {kGridLeft + 4 * kPitch, kGridTop, kCell, tall};
  if (frame == 25) return {kGridLeft + 4 * kPitch, kGridTop + 2 * kPitch, kCell, tall};
  if (frame == 26) return {kGridLeft, kGridTop + 4 * kPitch, wide, kCell};
  if (frame == 27) return {kGridLeft + 4 * kPitch, kGridTop + 4 * kPitch, kCell, kCell};
  const int row = frame / 4, column = frame % 4;
  const int visual = row == 0 ? 0 : row == 5 ? 3 : row - 1;
  return {kGridLeft + column * kPitch, kGridTop + visual * kPitch, kCell, kCell};
}

// The text at the style's size, or as much smaller as it takes to fit a box of the size, placed
// in that box: a label never loses letters at the box's edge.
Image FittedText(const std::string& text, TextStyle style, int width, int height, Align align = kAlignLeft) {
  Image image = RenderText(text, style);
  while ((image.width > width || image.height > height) && style.pixelSize > 8) {
    --style.pixelSize;
    image = RenderText(text, style);
  }
  return Fit(image, width, height, align);
}

// A message centred in a box: on one line when it fits at the style's size, else broken into two
// lines at the space nearest its middle (each fitted to the box's width, the pair to its height).
Image CaptionText(const std::string& text, const TextStyle& style, int width, int height) {
  const Image line = RenderText(text, style);
  if (line.width <= width && line.height <= height) return Fit(line, width, height, kAlignCentre);
  size_t cut = std::string::npos;
  for (size_t at = text.find(' '); at != std::string::npos; at = text.find(' ', at + 1)) {
    if (cut == std::string::npos || std::abs(2.0 * at - text.size()) < std::abs(2.0 * cut - text.size())) cut = at;
  }
  if (cut == std::string::npos) return FittedText(text, style, width, height, kAlignCentre);
  const Image first = FittedText(text.substr(0, cut), style, width, height / 2, kAlignCentre);
  const Image second = FittedText(text.substr(cut + 1), style, width, height - height / 2, kAlignCentre);
  Image both = Blank(width, height);
  Blit(both, first, 0, 0);
  Blit(both, second, 0, height / 2);
  return both;
}

// Frame strips.
std::vector<int> TextFrames(LayoutSheet& sheet, const std::vector<std::string>& texts, const TextStyle& style,
                            int width, int height, Align align = kAlignLeft) {
  std::vector<int> regions;
  for (const std::string& text : texts) regions.push_back(sheet.Add(Fit(RenderText(text, style), width, height, align)));
  return regions;
}

// A sprite that stays on its frame and fades in over `frames` from alpha 0.
EmsSpriteDesc FadeIn(EmsSpriteDesc s, int16_t frames) {
  s.flags = 0;
  s.length = frames;
  EmsTrackDesc color;
  color.length = frames;
  color.keys = {ColorKey(0, 1, 1, 1, 1, 0.0f), ColorKey(frames, 0, 1, 1, 1, 1.0f)};
  s.tracks[2] = color;
  s.tracks[0]->length = frames;
  if (s.tracks[3]) s.tracks[3]->length = frames;
  return s;
}

// Moves from an offset to its place while fading in (or the reverse with `out`).
EmsSpriteDesc Slide(EmsSpriteDesc s, float dx, float dy, int16_t frames, bool out) {
  const auto& key = s.tracks[0]->keys[0];
  float x, y, z;
  std::memcpy(&x, key.value.data(), 4);
  std::memcpy(&y, key.value.data() + 4, 4);
  std::memcpy(&z, key.value.data() + 8, 4);
  s.flags = 0;
  s.length = frames;
  EmsTrackDesc move;
  move.length = frames;
  EmsTrackDesc color;
  color.length = frames;
  if (!out) {
    move.keys = {PositionKey(0, 1, x + dx, y + dy, z), PositionKey(frames, 0, x, y, z)};
    color.keys = {ColorKey(0, 1, 1, 1, 1, 0.0f), ColorKey(frames, 0, 1, 1, 1, 1.0f)};
  } else {
    move.keys = {PositionKey(0, 1, x, y, z), PositionKey(frames, 0, x + dx, y + dy, z)};
    color.keys = {ColorKey(0, 1, 1, 1, 1, 1.0f), ColorKey(frames, 0, 1, 1, 1, 0.0f)};
  }
  s.tracks[0] = move;
  s.tracks[2] = color;
  if (s.tracks[3]) s.tracks[3]->length = frames;
  return s;
}

// The same animation starting `frames` later: every keyed track holds its first key until then.
EmsSpriteDesc Delayed(EmsSpriteDesc s, int16_t frames) {
  s.length = static_cast<int16_t>(s.length + frames);
  for (auto& track : s.tracks) {
    if (!track) continue;
    track->length = static_cast<int16_t>(track->length + frames);
    if (track->keys.size() < 2) continue;
    EmsKeyDesc hold = track->keys.front();
    hold.mode = 0;
    for (EmsKeyDesc& key : track->keys) key.frame = static_cast<int16_t>(key.frame + frames);
    track->keys.insert(track->keys.begin(), hold);
  }
  return s;
}

// A carrier whose child position moves from an offset to zero: what follows it slides in.
EmsSpriteDesc SlideCarrier(const std::string& name, float dx, float dy, int16_t frames) {
  EmsSpriteDesc s = LayoutSheet::Carrier(name, frames);
  EmsTrackDesc move;
  move.length = frames;
  move.keys = {PositionKey(0, 1, dx, dy), PositionKey(frames, 0, 0, 0)};
  s.tracks[4] = move;
  return s;
}

// A carrier that scales what follows it by `scale` and moves it by (dx, dy), sliding in from a
// further offset (awayX, awayY).
EmsSpriteDesc PlacingCarrier(const std::string& name, float scale, float dx, float dy, float awayX, float awayY,
                             int16_t frames) {
  EmsSpriteDesc s = SlideCarrier(name, awayX, awayY, frames);
  s.tracks[4]->keys = {PositionKey(0, 1, dx + awayX, dy + awayY), PositionKey(frames, 0, dx, dy)};
  s.tracks[5] = ConstantTrack(ScaleKey(0, 0, scale, scale, 0.0f, scale, scale), frames);
  return s;
}

// Stretches a sprite's quad to a size (the texture region keeps its texels).
EmsSpriteDesc Sized(EmsSpriteDesc s, float left, float top, float right, float bottom) {
  s.rect = {left, top, right, bottom};
  return s;
}

// A text area: a quad of the size whose texels map one to one onto a text texture set by code,
// clamped so that the rest of the area stays clear.
EmsSpriteDesc TextArea(const std::string& name, float x, float y, float width, float height, float z = 0.0f) {
  EmsSpriteDesc s;
  s.name = name;
  s.length = 1;
  s.flags = kSheetPaused;
  s.rect = {0, 0, width, height};
  s.tracks[0] = ConstantTrack(PositionKey(0, 0, x, y, z));
  s.tracks[3] = ConstantTrack(TextureKey(0, 0, 0, 0, 0, width, height, 3));
  return s;
}

// ---- versus screen (its nodes live in the character select's layout) ----

// A stage's spot on the map (pixels inside the 300 x 150 map).
void StageSpot(int stage, float* x, float* y) {
  *x = 20.0f + static_cast<float>((stage * 97) % 260);
  *y = 16.0f + static_cast<float>((stage * 53) % 118);
}

Image StageMap() {
  Image map = MakeBox(300, 150, 0xFF10305Au, 0xFF081830u, 3, 0xFFA0C0E0u);
  FillEllipse(map, 80, 60, 60, 34, 0xFF2E6A3Au);
  FillEllipse(map, 190, 95, 80, 40, 0xFF3A7A44u);
  FillEllipse(map, 250, 40, 36, 24, 0xFF5A7A3Au);
  FillEllipse(map, 60, 115, 40, 22, 0xFF6A6A40u);
  for (int stage = 0; stage < 22; ++stage) {
    float x, y;
    StageSpot(stage, &x, &y);
    FillEllipse(map, x, y, 3, 3, 0xFFE0E0E0u);
  }
  return map;
}

// The versus screen is made for both displays at once: a 4:3 display shows the middle 960 pixels
// of the design, the right-anchored side parts moved in by 320 and the centred ones by 160. Each
// side keeps a 300-pixel column at its edge (portrait, name plate, card plates); everything else
// stands in the middle column between them, one under the other: the event's panel, the VS, the
// stage's name, its map and the battle's captions (or the trial's). Nothing there reaches a
// column on the narrow display, and the wide one spreads the columns apart.
constexpr float kVersusColumn = 300.0f;   // a side's column: the portrait's width
constexpr float kVersusEdge = 16.0f;      // between the screen's edge and a side's column
constexpr float kVersusMiddle = 320.0f;   // the middle column's width (324 left on the narrow display)
constexpr float kVersusPortraitTop = 128.0f;
constexpr float kVersusMapLeft = 490.0f, kVersusMapTop = 352.0f;  // the 300 x 150 map
constexpr float kVersusLogoY = 222.0f;     // the VS: under the event's panel, over the stage's name
// A card player's plates in the side's column: the upper part (title and comment) above the
// portrait, the guild part under it over the portrait's empty top, the lower part (name, record,
// points) under the name plate.
constexpr float kVersusTopTop = 10.0f, kVersusGuildTop = 100.0f, kVersusUnderTop = 600.0f;

void AddVersusNodes(LayoutSheet& sheet) {
  const int red = sheet.Add(MakeBox(16, 64, 0xFFA01818u, 0xFF300606u, 0, 0));
  const int blue = sheet.Add(MakeBox(16, 64, 0xFF1838A0u, 0xFF060A30u, 0, 0));
  const int band = sheet.Add(MakeBox(16, 16, 0xE0FFFFFFu, 0xE0FFE0A0u, 0, 0));
  const int flash = sheet.Add(MakeBox(8, 8, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0));
  const int vs = sheet.Add(RenderText("VS", Style(150, 0xFFFFF0A0u, 0xFFFF6000u, 8)));
  const int map = sheet.Add(StageMap());
  const int marker = sheet.Add(MakeDisc(16, 0xFFFF3030u, 3, 0xFFFFFFFFu));
  // The captions are centred in their frames, so that each stands centred on the map.
  const int middle = static_cast<int>(kVersusMiddle);
  std::vector<int> stageNames;
  for (int stage = 0; stage < kStageCount; ++stage) {
    stageNames.push_back(sheet.Add(
        Fit(RenderText(StageName(stage), Style(30, 0xFFFFFFFFu, 0xFFFFD060u, 3)), middle, 40, kAlignCentre)));
  }
  std::vector<std::string> numbers, types = {"BATTLE", "FIRST BATTLE", "FINAL BATTLE", "BONUS BATTLE"};
  for (int stage = 0; stage < 22; ++stage) numbers.push_back("STAGE " + std::to_string(stage + 1));
  const std::vector<int> stageNumbers =
      TextFrames(sheet, numbers, Style(20, 0xFFFFFFFFu, 0xFFC0D0FFu, 2), 120, 26, kAlignCentre);
  const std::vector<int> stageTypes =
      TextFrames(sheet, types, Style(22, 0xFFFFE080u, 0xFFFF9000u, 2), 200, 28, kAlignCentre);
  // The trial's battles are counted from 1: frame n is the battle of route index n.
  std::vector<std::string> trials;
  for (int n = 0; n < 12; ++n) trials.push_back("TRIAL " + std::to_string(n + 1));
  const std::vector<int> trialNumbers =
      TextFrames(sheet, trials, Style(34, 0xFFFFFFFFu, 0xFFFFD060u, 3), middle, 44, kAlignCentre);
  const std::vector<int> digits = sheet.Digits(Style(30, 0xFFFFFFFFu, 0xFFE0E0E0u, 2));
  const int eventPanel = sheet.Add(MakeBox(middle, 128, 0xD0101828u, 0xD0040810u, 3, 0xFFA0B0E0u));
  const int trialPanel = sheet.Add(MakeBox(middle - 8, 272, 0xD0101828u, 0xD0040810u, 3, 0xFFA0B0E0u));
  const int timeLabel = sheet.Add(RenderText("TIME LEFT", Style(20, 0xFFFFFFFFu, 0xFFC0D0FFu, 2)));

  const int back = sheet.Element("vs_back", 0, sheet.AddSprite(Sized(sheet.Sprite("vs_back_left", red, 0, 0, kAlignLeft, 30), 0, 0, 640, kScreenH)));
  sheet.Element("vs_back_right", 0, sheet.AddSprite(Sized(sheet.Sprite("vs_back_right", blue, 640, 0, kAlignLeft, 30), 0, 0, 640, kScreenH)), back);
  {
    EmsSpriteDesc s = Sized(sheet.Sprite("vs_stroke", band, 640, kVersusLogoY, kAlignCentre, 12), -800, -18, 800, 18);
    s.tracks[2] = ConstantTrack(ColorKey(0, 0, 1, 1, 1, 0.45f, 0, 2), 14);
    s.flags = 0;
    s.length = 14;
    EmsTrackDesc grow;
    grow.length = 14;
    grow.keys = {ScaleKey(0, 1, 0.0f, 1.0f, -8.0f), ScaleKey(14, 0, 1.0f, 1.0f, -8.0f)};
    s.tracks[1] = grow;
    sheet.Element("vs_stroke", 0, sheet.AddSprite(s));
  }
  {
    EmsSpriteDesc s = Sized(sheet.Sprite("vs_glare", flash, 0, 0, kAlignLeft, 1), 0, 0, kScreenW, kScreenH);
    s.flags = 0;
    s.length = 16;
    EmsTrackDesc fade;
    fade.length = 16;
    fade.keys = {ColorKey(0, 1, 1, 1, 1, 0.8f, 0, 2), ColorKey(16, 0, 1, 1, 1, 0.0f, 0, 2)};
    s.tracks[2] = fade;
    sheet.Element("vs_glare", 0, sheet.AddSprite(s));
  }
  {
    EmsSpriteDesc s = sheet.Sprite("vs_spray", vs, 640, kVersusLogoY, kAlignCentre, 2);
    s.flags = 0;
    s.length = 12;
    EmsTrackDesc pop;
    pop.length = 12;
    pop.keys = {ScaleKey(0, 1, 3.0f, 3.0f), ScaleKey(8, 1, 0.9f, 0.9f), ScaleKey(12, 0, 1.0f, 1.0f)};
    s.tracks[1] = pop;
    sheet.Element("vs_spray", 0, sheet.AddSprite(FadeIn(s, 6)));
  }
  sheet.Element("stage_map", 0, sheet.AddSprite(FadeIn(sheet.Sprite("stage_map", map, kVersusMapLeft, kVersusMapTop, kAlignLeft, 6), 20)));
  {
    EmsSpriteDesc s = sheet.Sprite("stagepoint", marker, 0, 0, kAlignCentre, 4);
    EmsTrackDesc spots;
    spots.length = 22;
    for (int stage = 0; stage < 22; ++stage) {
      float x, y;
      StageSpot(stage, &x, &y);
      spots.keys.push_back(PositionKey(static_cast<int16_t>(stage), 0, kVersusMapLeft + x, kVersusMapTop + y));
    }
    s.tracks[0] = spots;
    s.tracks[3]->length = 22;
    s.length = 22;
    sheet.Element("stagepoint", 0, sheet.AddSprite(s));
  }
  // Over the map its name; under it the stage's number and the kind of battle.
  const float mapBottom = kVersusMapTop + 150.0f;
  const int enter = sheet.Element("stage_frame_enter", 0, -1);
  for (int stage = 0; stage < 22; ++stage) {
    sheet.Element(std::to_string(stage), 0, sheet.AddSprite(Slide(sheet.Sprite("stage_name", stageNames[stage], 640, kVersusMapTop - 24, kAlignCentre, 5), 0, 30, 12, false)), enter);
  }
  const int info = sheet.Element("stage_info", 0, -1);
  sheet.Element("stage_frame", 0, sheet.AddSprite(sheet.Frames("stage_frame", stageNumbers, 640, mapBottom + 16, kAlignCentre, 1, 5)), info);
  sheet.Element("stage_type", 0, sheet.AddSprite(sheet.Frames("stage_type", stageTypes, 640, mapBottom + 46, kAlignCentre, 1, 5)), info);
  // The trial's panel frames the map from behind (it is drawn first): the battle's number over
  // the map, the time left under it.
  const float trialLeft = 640 - (kVersusMiddle - 8) / 2;
  const int trial = sheet.Element("trial_info", 0, sheet.AddSprite(sheet.Sprite("trial_panel", trialPanel, trialLeft, kVersusMapTop - 52, kAlignLeft, 8)));
  const int title = sheet.Element("trial_title", 0, -1, trial);
  sheet.Element("trial_stage_num", 0, sheet.AddSprite(sheet.Frames("trial_stage_num", trialNumbers, 640, kVersusMapTop - 26, kAlignCentre, 1, 5)), title);
  const float timeY = mapBottom + 12;
  sheet.Element("trial_label", 0, sheet.AddSprite(sheet.Sprite("trial_label", timeLabel, 640 - kVersusColumn / 2 + 12, timeY + 8, kAlignLeft, 5)), trial);
  const int time = sheet.Element("trial_timeleft", 0, -1, trial);
  sheet.HundredthsRow(time, digits, sheet.Text(".", Style(30, 0xFFFFFFFFu, 0xFFE0E0E0u, 2)), 5, 640 + kVersusColumn / 2 - 12, timeY, 20, 0);
  // An event battle shows the stage panel too: the event's panel stands at the top of the middle
  // column, over the VS (the event layout's "vs_" strips lie on it).
  sheet.Element("event_info", 0, sheet.AddSprite(FadeIn(sheet.Sprite("event_info", eventPanel, 640, 76, kAlignCentre, 7), 10)));
}

// ---- character select ----

LayoutPackage CharaSelect() {
  LayoutSheet sheet;
  const int backTop = sheet.Add(MakeBox(16, 16, 0xFF1A2450u, 0xFF1A2450u, 0, 0));
  const int backGradient = sheet.Add(MakeBox(16, 64, 0xFF18204Au, 0xFF05060Cu, 0, 0));
  const int streak = sheet.Add(MakeBox(16, 16, 0x30FFFFFFu, 0x08FFFFFFu, 0, 0));
  const int black = sheet.Add(MakeBox(8, 8, 0xFF000000u, 0xFF000000u, 0, 0));
  const int white = sheet.Add(MakeBox(8, 8, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0));
  const int title = sheet.Add(RenderText("PLAYER SELECT", Style(56, 0xFFFFFFFFu, 0xFFFFB020u, 4)));
  const int titleBar = sheet.Add(MakeBox(16, 16, 0xC0C02020u, 0x60400808u, 0, 0));
  const int grid = sheet.Add(GridPicture());
  const int gridFrame = sheet.Add(MakeBox(static_cast<int>(kPitch * 5) + 16, static_cast<int>(kPitch * 5) + 16,
                                          0x00000000u, 0x00000000u, 4, 0xFFFFD060u));
  const std::vector<int> digits = sheet.Digits(Style(64, 0xFFFFFFFFu, 0xFFFFD040u, 4));
  const std::vector<int> redDigits = sheet.Digits(Style(64, 0xFFFFA0A0u, 0xFFE02020u, 4));
  const int timerBack = sheet.Add(MakeDisc(110, 0xC0101830u, 4, 0xFFFFD060u));
  const int timeLabel = sheet.Add(RenderText("TIME", Style(20, 0xFFFFFFFFu, 0xFFC0D0FFu, 2)));
  // The rings behind the portraits: at their largest (1.08) still inside the side's column.
  const int ring1 = sheet.Add(MakeDisc(220, 0x00000000u, 6, 0x80FF4040u));
  const int ring2 = sheet.Add(MakeDisc(220, 0x00000000u, 6, 0x804080FFu));
  const int pointer = sheet.Add(MakeDisc(18, 0xFFFFFFFFu, 3, 0xFF000000u));
  const std::vector<std::string> tagTexts = {"1P", "2P", "3P", "4P", "YOU", "RIVAL", "COM"};
  const TextStyle tagStyle = Style(26, 0xFFFFFFFFu, 0xFFFFE080u, 3);
  std::vector<int> tags;
  for (const std::string& tag : tagTexts) {
    tags.push_back(sheet.Add(FittedText(tag, tagStyle, static_cast<int>(kTagW), static_cast<int>(kTagH))));
  }
  const int banner = sheet.Add(MakeBox(16, 16, 0xE0A00000u, 0xE0400000u, 0, 0));
  const int challenger = sheet.Add(RenderText("HERE COMES A NEW CHALLENGER!", Style(52, 0xFFFFFFFFu, 0xFFFFD020u, 4)));

  // Background with light streaks, and a black cover lifting over the first 20 frames.
  const int fadein = sheet.Element("fadein", 0, sheet.AddSprite(Sized(sheet.Sprite("back", backGradient, 0, 0, kAlignLeft, 30), 0, 0, kScreenW, kScreenH)));
  sheet.Element("back_top", 0, sheet.AddSprite(Sized(sheet.Sprite("back_top", backTop, 0, 0, kAlignLeft, 29), 0, 0, kScreenW, 120)), fadein);
  for (int i = 0; i < 4; ++i) {
    EmsSpriteDesc s = Sized(sheet.Sprite("streak", streak, 200.0f + i * 320.0f, 360, kAlignCentre, 28), -40, -600, 40, 600);
    s.tracks[1] = ConstantTrack(ScaleKey(0, 0, 1.0f, 1.0f, 30.0f));
    sheet.Element("streak" + std::to_string(i), 0, sheet.AddSprite(s), fadein);
  }
  {
    EmsSpriteDesc cover = Sized(sheet.Sprite("cover", black, 0, 0, kAlignLeft, 0), 0, 0, kScreenW, kScreenH);
    cover.flags = 0;
    cover.length = 20;
    EmsTrackDesc fade;
    fade.length = 20;
    fade.keys = {ColorKey(0, 1, 1, 1, 1, 1.0f), ColorKey(20, 0, 1, 1, 1, 0.0f)};
    cover.tracks[2] = fade;
    sheet.Element("cover", 0, sheet.AddSprite(cover), fadein);
  }

  // Title and grid.
  const int select = sheet.Element("playerselect", 0, -1);
  sheet.Element("title_bar", kLeft | kTop, sheet.AddSprite(Sized(sheet.Sprite("title_bar", titleBar, 0, 28, kAlignLeft, 20), 0, 0, 620, 76)), select);
  sheet.Element("title", kLeft | kTop, sheet.AddSprite(Slide(sheet.Sprite("title", title, 40, 38, kAlignLeft, 19), -200, 0, 12, false)), select);
  sheet.Element("grid", 0, sheet.AddSprite(FadeIn(sheet.Sprite("grid", grid, kGridLeft, kGridTop, kAlignLeft, 18), 16)), select);

  // The grid's frame glowing in, and the exit: a white flash over the grid, then black.
  {
    EmsSpriteDesc s = sheet.Sprite("face_VS_in", gridFrame, kGridLeft + kPitch * 2.5f - 4, kGridTop + kPitch * 2.5f - 4, kAlignCentre, 10);
    s.flags = 0;
    s.length = 20;
    EmsTrackDesc grow;
    grow.length = 20;
    grow.keys = {ScaleKey(0, 1, 1.3f, 1.3f), ScaleKey(20, 0, 1.0f, 1.0f)};
    s.tracks[1] = grow;
    EmsTrackDesc color;
    color.length = 20;
    color.keys = {ColorKey(0, 1, 1, 1, 1, 0.0f), ColorKey(20, 0, 1, 1, 1, 1.0f)};
    s.tracks[2] = color;
    sheet.Element("face_VS_in", 0, sheet.AddSprite(s));
  }
  {
    EmsSpriteDesc s = Sized(sheet.Sprite("face_out", white, kGridLeft - 8, kGridTop - 8, kAlignLeft, 1), 0, 0, kPitch * 5 + 8, kPitch * 5 + 8);
    s.flags = 0;
    s.length = 20;
    EmsTrackDesc color;
    color.length = 20;
    color.keys = {ColorKey(0, 1, 1, 1, 1, 0.0f, 0, 2), ColorKey(6, 1, 1, 1, 1, 0.9f, 0, 2), ColorKey(20, 0, 1, 1, 1, 0.0f, 0, 2)};
    s.tracks[2] = color;
    sheet.Element("face_out", 0, sheet.AddSprite(s));
    EmsSpriteDesc dark = Sized(sheet.Sprite("face_out2", black, 0, 0, kAlignLeft, -20), 0, 0, kScreenW, kScreenH);
    dark.flags = 0;
    dark.length = 20;
    EmsTrackDesc fade;
    fade.length = 20;
    fade.keys = {ColorKey(0, 1, 1, 1, 1, 0.0f), ColorKey(10, 1, 1, 1, 1, 0.0f), ColorKey(20, 0, 1, 1, 1, 1.0f)};
    dark.tracks[2] = fade;
    sheet.Element("face_out2", 0, sheet.AddSprite(dark));
  }

  // The countdown: two digits, units first, on a disc; "timer_out" turns red and fades.
  for (const bool out : {false, true}) {
    const std::string name = out ? "timer_out" : "timer";
    EmsSpriteDesc back = sheet.Sprite(name, timerBack, 640, 86, kAlignCentre, 5);
    if (out) {
      back.flags = 0;
      back.length = 20;
      EmsTrackDesc fade;
      fade.length = 20;
      fade.keys = {ColorKey(0, 1, 1, 1, 1, 1.0f), ColorKey(20, 0, 1, 1, 1, 0.0f)};
      back.tracks[2] = fade;
      back.copyBits = 0x20;
    }
    const int timer = sheet.Element(name, 0, sheet.AddSprite(back));
    const std::vector<int>& set = out ? redDigits : digits;
    sheet.Element("d0", 0, sheet.AddSprite(sheet.Frames("digit", set, 642 + 30, 92, kAlignCentre)), timer);
    sheet.Element("d1", 0, sheet.AddSprite(sheet.Frames("digit", set, 642 - 12, 92, kAlignCentre)), timer);
    sheet.Element("label", 0, sheet.AddSprite(sheet.Sprite("time", timeLabel, 640, 48, kAlignCentre, 4)), timer);
  }

  // Per side: the cell highlight following the cursor frame, framing the cell of that frame with
  // a box of the cell's own size (its border keeps its width on the tall and wide cells), and the
  // ring behind the portrait.
  sheet.PerPlayer("face_on", [&](int side, int parent) {
    const uint32_t fill = side == 0 ? 0x30FF3030u : 0x303070FFu, edge = side == 0 ? 0xFFFF3030u : 0xFF3070FFu;
    auto box = [&](const CellRect& c) {
      return sheet.Add(MakeBox(static_cast<int>(c.width), static_cast<int>(c.height), fill, fill, 5, edge));
    };
    const int cell = box(CursorCell(0)), tall = box(CursorCell(24)), wide = box(CursorCell(26));
    std::vector<int> boxes(kCursorFrames, cell);
    boxes[24] = boxes[25] = tall;
    boxes[26] = wide;
    EmsSpriteDesc s = sheet.Frames("face_on", boxes, 0, 0, kAlignCentre, 1, 2);
    EmsTrackDesc move, size;
    move.length = size.length = kCursorFrames;
    for (int f = 0; f < kCursorFrames; ++f) {
      const CellRect c = CursorCell(f);
      move.keys.push_back(PositionKey(static_cast<int16_t>(f), 0, c.CentreX(), c.CentreY(), static_cast<float>(2 - side)));
      size.keys.push_back(ScaleKey(static_cast<int16_t>(f), 0, c.width / kCell, c.height / kCell));
    }
    s.tracks[0] = move;
    s.tracks[1] = size;
    return sheet.Element("face_on_" + std::to_string(side + 1) + "P", 0, sheet.AddSprite(s), parent);
  });
  sheet.PerPlayer("circle", [&](int side, int parent) {
    EmsSpriteDesc s = sheet.Sprite("circle", side == 0 ? ring1 : ring2, PortraitCentre(side),
                                   kSelectPortraitTop + kPortraitH * 0.35f, kAlignCentre, 25);
    s.flags = kLoop;
    s.length = 240;
    EmsTrackDesc spin;
    spin.loop = true;
    spin.length = 240;
    spin.keys = {ScaleKey(0, 1, 1.0f, 1.0f, 0.0f), ScaleKey(120, 1, 1.08f, 1.08f, side == 0 ? 180.0f : -180.0f),
                 ScaleKey(240, 0, 1.0f, 1.0f, side == 0 ? 360.0f : -360.0f)};
    s.tracks[1] = spin;
    s.tracks[0]->length = 240;
    s.tracks[3]->length = 240;
    return sheet.Element("circle_" + std::to_string(side + 1) + "P", SideFlags(side), sheet.AddSprite(s), parent);
  });

  // The side marks: style A points at the cell's top-left corner with its tag along the cell's
  // top, style B at the bottom-right corner with its tag along the bottom. The tags stay inside
  // the cell (the next portraits lie 8 pixels away), even when the cursor's bob lifts style A or
  // lowers style B by 5 pixels, and two sides on one cell keep apart. The body follows the cell
  // frame and carries the tag, whose frame is the mark (1P, 2P, 3P, 4P, YOU, RIVAL, COM).
  const int mark = sheet.Element("selectmark", 0, -1);
  for (int style = 0; style < 2; ++style) {
    const std::string prefix = style == 0 ? "mark_a" : "mark_b";
    const int holder = sheet.Element(prefix, 0, sheet.AddSprite(LayoutSheet::Carrier(prefix, 1)), mark);
    EmsSpriteDesc body = sheet.Sprite(prefix + "_body", pointer, 0, 0, kAlignCentre, 0);
    EmsTrackDesc move;
    move.length = kCursorFrames;
    for (int f = 0; f < kCursorFrames; ++f) {
      const CellRect c = CursorCell(f);
      const float x = style == 0 ? c.left + 6 : c.left + c.width - 6;
      const float y = style == 0 ? c.top + 6 : c.top + c.height - 6;
      move.keys.push_back(PositionKey(static_cast<int16_t>(f), 0, x, y));
    }
    body.tracks[0] = move;
    body.tracks[3]->length = kCursorFrames;
    body.length = kCursorFrames;
    body.copyBits = 0x10;
    const int bodyElement = sheet.Element(prefix + "_body", 0, sheet.AddSprite(body), holder);
    // Across the cell from the mark (6 pixels inside one corner) to the tag's centre, the tag
    // 1 pixel inside the opposite side: its left-aligned text starts clear of the mark's dot.
    const float across = kCell - 7.0f - kTagW / 2.0f;
    EmsSpriteDesc tag = sheet.Frames(prefix + "_tag", tags, style == 0 ? across : -across,
                                     style == 0 ? kTagInset : -kTagInset, kAlignCentre, 1, 0);
    sheet.Element(prefix + "_tag", 0, sheet.AddSprite(tag), bodyElement);
  }
  // The cursor's bobbing, main and sub.
  for (const char* name : {"cursor_act_main", "cursor_act_sub"}) {
    EmsSpriteDesc s = LayoutSheet::Carrier(name, 30);
    s.flags = kLoop;
    EmsTrackDesc bob;
    bob.loop = true;
    bob.length = 30;
    const float d = std::string(name) == "cursor_act_main" ? -5.0f : 5.0f;
    bob.keys = {PositionKey(0, 1, 0, 0), PositionKey(15, 1, 0, d), PositionKey(30, 0, 0, 0)};
    s.tracks[4] = bob;
    sheet.AddSprite(s);
  }

  // A challenger's entrance: the banner sweeps in from the side the challenger comes from.
  for (int side = 0; side < 2; ++side) {
    const std::string prefix = side == 0 ? "intrude_left_" : "intrude_right_";
    EmsSpriteDesc frame = Sized(sheet.Sprite(prefix + "frame", banner, 0, 300, kAlignLeft, 0), 0, 0, kScreenW, 120);
    EmsSpriteDesc text = sheet.Sprite(prefix + "text", challenger, 640, 360, kAlignCentre, 0);
    frame = Slide(frame, side == 0 ? -kScreenW : kScreenW, 0, 10, false);
    text = Slide(text, side == 0 ? -kScreenW : kScreenW, 0, 14, false);
    frame.length = text.length = 30;
    const int f = sheet.AddSprite(frame);
    (void)f;
    sheet.Element(prefix + "banner", 0, sheet.AddSprite(text));
    sheet.AddSprite(LayoutSheet::Carrier(prefix + "chara", 30));
  }
  (void)white;
  AddVersusNodes(sheet);
  // Alpha masks the versus effects read beside their own texture.
  return sheet.Build({{"vs_stroke_alpha.dds", MakeBox(64, 16, 0xFFFFFFFFu, 0x00FFFFFFu, 0, 0)},
                      {"vs_spray_alpha.dds", MakeDisc(64, 0xFFFFFFFFu, 0, 0)}});
}

// ---- card widgets ----

// A side's card dialog stands over its own half of the grid, in front of the cursors and side
// marks (depths 0-2) and behind the select's closing black (depth -20). Both sides may ask at
// once, so each 440-pixel panel is centred 240 pixels from the design's middle and anchored to
// it: on a 4:3 display the middle moves 160 pixels left with the dialogs, which then fill the
// narrower screen's halves (x 20-460 and 500-940 of its 960) apart from each other; a side
// anchored to its edge would reach over the middle there.
constexpr float kDialogZ = -10.0f;
constexpr uint32_t kDialogFlags = kTop;
float DialogCentre(int side) { return side == 0 ? 400.0f : 880.0f; }

LayoutPackage Card() {
  LayoutSheet sheet;
  const int panel = sheet.Add(MakeBox(440, 230, 0xF0203060u, 0xF0080C20u, 4, 0xFFFFC040u));
  const TextStyle titleStyle = Style(34, 0xFFFFFFFFu, 0xFFFFC040u, 3);
  const TextStyle textStyle = Style(24, 0xFFFFFFFFu, 0xFFD0E0FFu, 2);
  const std::vector<int> titles = TextFrames(sheet, {"NEW CARD", "CARD CHECK", "CARD RENEWAL"}, titleStyle, 420, 44);
  const std::vector<int> texts = TextFrames(
      sheet, {"Register this card?", "Register with this fighter?", "Play with this card?", "This card is used up. Renew it?"},
      textStyle, 420, 34);
  auto buttons = [&](int lit) {
    Image image = Blank(300, 56);
    for (int b = 0; b < 2; ++b) {
      const bool on = b == lit;
      Blit(image, MakeBox(130, 50, on ? 0xFFFFD040u : 0xFF303848u, on ? 0xFFC07000u : 0xFF181C28u, 3, on ? 0xFFFFFFFFu : 0xFF8090B0u),
           b * 170, 3);
      const Image word = RenderText(b == 0 ? "YES" : "NO", Style(30, 0xFFFFFFFFu, on ? 0xFFFFFFFFu : 0xFFB0B0B0u, 2));
      Blit(image, word, b * 170 + (130 - word.width) / 2, 3 + (50 - word.height) / 2);
    }
    return sheet.Add(image);
  };
  const std::vector<int> yesno = {buttons(0), buttons(1)};
  const int yesFlash = sheet.Add(MakeBox(130, 50, 0xFFFFFFFFu, 0xFFFFE080u, 0, 0));
  const int rest = sheet.Add(RenderText("USES LEFT", Style(22, 0xFFFFFFFFu, 0xFFC0D0FFu, 2)));
  const std::vector<int> digits = sheet.Digits(Style(30, 0xFFFFFFFFu, 0xFFFFE060u, 2));
  // The caption strip under the side's name plate, as wide as the side's column: a message that
  // does not fit on one line takes two.
  const int strip = sheet.Add(MakeBox(kCaptionW, kCaptionH, 0xE0000000u, 0xE0202020u, 2, 0xFFFFC040u));
  const TextStyle captionStyle = Style(22, 0xFFFFFFFFu, 0xFFFFE080u, 2);
  std::vector<int> captions;
  for (const char* text : {"INSERT YOUR CARD", "READING CARD...", "CHOOSE A FIGHTER FOR YOUR CARD",
                           "REGISTERING CARD...", "INSERT THE NEW CARD", "READING NEW CARD...",
                           "THIS CARD CANNOT BE USED", "CARD READ ERROR", "PLEASE TAKE YOUR CARD", "NETWORK ERROR"}) {
    captions.push_back(sheet.Add(CaptionText(text, captionStyle, kCaptionW - 10, kCaptionH - 6)));
  }

  auto popIn = [](EmsSpriteDesc s) {
    s.flags = 0;
    s.length = 8;
    EmsTrackDesc grow;
    grow.length = 8;
    grow.keys = {ScaleKey(0, 1, 0.8f, 0.8f), ScaleKey(8, 0, 1.0f, 1.0f)};
    s.tracks[1] = grow;
    return FadeIn(s, 8);
  };
  sheet.PerPlayer("card_frame", [&](int side, int parent) {
    return sheet.Element("frame", kDialogFlags, sheet.AddSprite(popIn(sheet.Sprite("card_frame", panel, DialogCentre(side), 330, kAlignCentre, kDialogZ + 5))), parent);
  });
  auto choices = [&](const char* name, const std::vector<int>& regions, float y) {
    sheet.PerPlayer(name, [&](int side, int parent) {
      const int holder = sheet.Element(std::string(name) + (side == 0 ? "_1P" : "_2P"), kDialogFlags, -1, parent);
      for (size_t i = 0; i < regions.size(); ++i) {
        sheet.Element(std::to_string(i), kDialogFlags, sheet.AddSprite(popIn(sheet.Sprite(name, regions[i], DialogCentre(side), y, kAlignCentre, kDialogZ + 3))), holder);
      }
      return holder;
    });
  };
  // Top to bottom on the panel (215-445): the title, the player's name, the text, the uses left
  // and the buttons.
  choices("card_title", titles, 244);
  choices("card_text", texts, 322);
  sheet.PerPlayer("card_yesno", [&](int side, int parent) {
    return sheet.Element("yesno", kDialogFlags, sheet.AddSprite(sheet.Frames("card_yesno", yesno, DialogCentre(side), 410, kAlignCentre, 1, kDialogZ + 3)), parent);
  });
  for (int b = 0; b < 2; ++b) {
    const char* name = b == 0 ? "card_yes" : "card_no";
    sheet.PerPlayer(name, [&](int side, int parent) {
      EmsSpriteDesc s = sheet.Sprite(name, yesFlash, DialogCentre(side) - 85 + b * 170, 410, kAlignCentre, kDialogZ + 2);
      s.flags = 0;
      s.length = 8;
      EmsTrackDesc flash;
      flash.length = 8;
      flash.keys = {ColorKey(0, 1, 1, 1, 1, 0.9f, 0, 2), ColorKey(8, 0, 1, 1, 1, 0.0f, 0, 2)};
      s.tracks[2] = flash;
      return sheet.Element(name, kDialogFlags, sheet.AddSprite(s), parent);
    });
  }
  sheet.PerPlayer("card_rest", [&](int side, int parent) {
    return sheet.Element("rest", kDialogFlags, sheet.AddSprite(sheet.Sprite("card_rest", rest, DialogCentre(side) - 10, 346, kAlignRight, kDialogZ + 3)), parent);
  });
  sheet.PerPlayer("card_count", [&](int side, int parent) {
    const int holder = sheet.Element("count", kDialogFlags, -1, parent);
    sheet.TwoDigits(holder, digits, DialogCentre(side) + 50, 342, 20, kDialogFlags, kDialogZ);
    return holder;
  });
  // The name comes padded to 20 columns of 14 pixels: the area starts 140 pixels left of the
  // panel's centre, so every name stands centred on the panel.
  sheet.PerPlayer("card_player", [&](int side, int parent) {
    return sheet.Element("player", kDialogFlags, sheet.AddSprite(TextArea("card_player", DialogCentre(side) - 140, 270, 300, 32, kDialogZ)), parent);
  });
  sheet.PerPlayer("terop_frame", [&](int side, int parent) {
    return sheet.Element("strip", SideFlags(side), sheet.AddSprite(FadeIn(sheet.Sprite("terop_frame", strip, PortraitCentre(side), kCaptionTop + kCaptionH / 2.0f, kAlignCentre, 3), 6)), parent);
  });
  sheet.PerPlayer("terop_text", [&](int side, int parent) {
    const int holder = sheet.Element(side == 0 ? "text_1P" : "text_2P", SideFlags(side), -1, parent);
    for (size_t i = 0; i < captions.size(); ++i) {
      EmsSpriteDesc s = sheet.Sprite("terop_text", captions[i], PortraitCentre(side), kCaptionTop + kCaptionH / 2.0f, kAlignCentre, 2);
      s.flags = kLoop;
      s.length = 60;
      EmsTrackDesc blink;
      blink.loop = true;
      blink.length = 60;
      blink.keys = {ColorKey(0, 1, 1, 1, 1, 1.0f), ColorKey(40, 1, 1, 1, 1, 1.0f), ColorKey(50, 1, 1, 1, 1, 0.3f),
                    ColorKey(60, 0, 1, 1, 1, 1.0f)};
      s.tracks[2] = blink;
      s.tracks[0]->length = 60;
      s.tracks[3]->length = 60;
      sheet.Element(std::to_string(i), SideFlags(side), sheet.AddSprite(s), holder);
    }
    return holder;
  });
  return sheet.Build();
}

// ---- user plate ----

LayoutPackage User() {
  LayoutSheet sheet;
  const int under = sheet.Add(MakeBox(400, 104, 0xE0202848u, 0xE0080A18u, 3, 0xFFA0B0E0u));
  const int top = sheet.Add(MakeBox(420, 120, 0xE0302040u, 0xE0100818u, 3, 0xFFE0A0FFu));
  const int guild = sheet.Add(MakeBox(300, 80, 0xE0203020u, 0xE0081008u, 3, 0xFF90E090u));
  std::vector<std::string> classes;
  for (int c = 0; c < 16; ++c) classes.push_back("CLASS " + std::to_string(c + 1));
  const std::vector<int> classFrames = TextFrames(sheet, classes, Style(20, 0xFFFFFFFFu, 0xFFFFD060u, 2), 110, 26);
  const std::vector<int> digits = sheet.Digits(Style(20, 0xFFFFFFFFu, 0xFFE0E0E0u, 2));
  const int bpLabel = sheet.Add(RenderText("BP", Style(18, 0xFFFFD060u, 0xFFFF9000u, 2)));
  const int ppLabel = sheet.Add(RenderText("PP", Style(18, 0xFFA0FFA0u, 0xFF30C030u, 2)));
  const int usesLabel = sheet.Add(RenderText("CARD", Style(18, 0xFFC0D0FFu, 0xFF6080FFu, 2)));

  auto x = [](int side, float left) { return side == 0 ? left : kScreenW - left; };
  auto digitRow = [&](int parent, int count, float right, float y, uint32_t flags) {
    for (int j = 0; j < count; ++j) {
      sheet.Element("d" + std::to_string(j), flags, sheet.AddSprite(sheet.Frames("digit", digits, right - 12.0f * j, y, kAlignRight)), parent);
    }
  };
  const float baseY = 608.0f;
  // Lower part: the plate, class, name, record and the numbers.
  sheet.PerPlayer("frame_under", [&](int side, int parent) {
    return sheet.Element("under", SideFlags(side), sheet.AddSprite(sheet.Sprite("frame_under", under, x(side, 30), baseY, side == 0 ? kAlignLeft : kAlignRight, 5)), parent);
  });
  const float left = 42.0f;
  auto leftOf = [&](int side, float offset) { return side == 0 ? left + offset : kScreenW - 30 - 400 + 12 + offset; };
  sheet.PerPlayer("class", [&](int side, int parent) {
    return sheet.Element("class", SideFlags(side), sheet.AddSprite(sheet.Frames("class", classFrames, leftOf(side, 0), baseY + 4, kAlignLeft, 1, 3)), parent);
  });
  sheet.PerPlayer("player_name", [&](int side, int parent) {
    return sheet.Element("name", SideFlags(side), sheet.AddSprite(TextArea("player_name", leftOf(side, 0), baseY + 30, 300, 32)), parent);
  });
  sheet.PerPlayer("player_record", [&](int side, int parent) {
    return sheet.Element("record", SideFlags(side), sheet.AddSprite(TextArea("player_record", leftOf(side, 0), baseY + 62, 380, 26)), parent);
  });
  sheet.PerPlayer("bp", [&](int side, int parent) {
    const int holder = sheet.Element("bp", SideFlags(side), sheet.AddSprite(sheet.Sprite("bp", bpLabel, leftOf(side, 110), baseY + 6, kAlignLeft, 3)), parent);
    digitRow(holder, 7, leftOf(side, 230), baseY + 6, SideFlags(side));
    return holder;
  });
  sheet.PerPlayer("pp", [&](int side, int parent) {
    const int holder = sheet.Element("pp", SideFlags(side), sheet.AddSprite(sheet.Sprite("pp", ppLabel, leftOf(side, 240), baseY + 6, kAlignLeft, 3)), parent);
    digitRow(holder, 7, leftOf(side, 376), baseY + 6, SideFlags(side));
    return holder;
  });
  sheet.PerPlayer("card_rest", [&](int side, int parent) {
    const int holder = sheet.Element("uses", SideFlags(side), sheet.AddSprite(sheet.Sprite("card_rest", usesLabel, leftOf(side, 290), baseY + 36, kAlignLeft, 3)), parent);
    digitRow(holder, 3, leftOf(side, 376), baseY + 36, SideFlags(side));
    return holder;
  });
  // Upper part (versus screen): the title picture with its effect, and the comment.
  const float topY = 16.0f;
  auto topLeft = [&](int side, float offset) { return side == 0 ? 30 + 12 + offset : kScreenW - 30 - 420 + 12 + offset; };
  sheet.PerPlayer("frame_top", [&](int side, int parent) {
    return sheet.Element("top", SideFlags(side), sheet.AddSprite(sheet.Sprite("frame_top", top, x(side, 30), topY, side == 0 ? kAlignLeft : kAlignRight, 5)), parent);
  });
  sheet.PerPlayer("player_title", [&](int side, int parent) {
    return sheet.Element("title", SideFlags(side), sheet.AddSprite(TextArea("player_title", topLeft(side, 0), topY + 8, 256, 64)), parent);
  });
  sheet.PerPlayer("PR", [&](int side, int parent) {
    return sheet.Element("pr", SideFlags(side), sheet.AddSprite(TextArea("PR", topLeft(side, 0), topY + 74, 396, 46)), parent);
  });
  // The guild part hangs under the upper plate.
  const float guildY = topY + 126;
  sheet.PerPlayer("guild_frame", [&](int side, int parent) {
    return sheet.Element("guild", SideFlags(side), sheet.AddSprite(sheet.Sprite("guild_frame", guild, x(side, 30), guildY, side == 0 ? kAlignLeft : kAlignRight, 5)), parent);
  });
  auto guildLeft = [&](int side, float offset) { return side == 0 ? 30 + 8 + offset : kScreenW - 30 - 300 + 8 + offset; };
  sheet.PerPlayer("guild_flag", [&](int side, int parent) {
    return sheet.Element("flag", SideFlags(side), sheet.AddSprite(TextArea("guild_flag", guildLeft(side, 0), guildY + 8, 64, 64)), parent);
  });
  sheet.PerPlayer("guild_name", [&](int side, int parent) {
    return sheet.Element("gname", SideFlags(side), sheet.AddSprite(TextArea("guild_name", guildLeft(side, 72), guildY + 26, 220, 28)), parent);
  });
  // The parts' entrances.
  sheet.AddSprite(SlideCarrier("cselect_action_1P", -440, 0, 15));
  sheet.AddSprite(SlideCarrier("cselect_action_2P", 440, 0, 15));
  // In the versus screen the carriers also place the parts in their side's column (see the
  // versus nodes): the lower part under the name plate, the guild part under the upper one, and
  // the upper part shrunk to the column's width. A part scaled by s about the screen's origin
  // keeps its outer edge e where it is by a shift of e - s e.
  for (int side = 0; side < 2; ++side) {
    const std::string suffix = side == 0 ? "1P" : "2P";
    const float edge = side == 0 ? 30.0f : kScreenW - 30.0f, column = x(side, kVersusEdge);
    const float away = side == 0 ? -1.0f : 1.0f;
    sheet.AddSprite(PlacingCarrier("vs_action_under_" + suffix, 1.0f, column - edge, kVersusUnderTop - baseY, away * 440, 0, 15));
    const float scale = kVersusColumn / 420.0f;
    sheet.AddSprite(PlacingCarrier("vs_action_top_" + suffix, scale, column - scale * edge, kVersusTopTop - scale * topY, 0, -160, 15));
    sheet.AddSprite(PlacingCarrier("vs_action_guild_" + suffix, 1.0f, column - edge, kVersusGuildTop - guildY, away * 800, 0, 20));
  }
  return sheet.Build();
}

// ---- mode select ----

// The mode bars stand at x 280 (the screen's place for them) and, like their cursor, keep to the
// centre: on a 4:3 display they move 160 pixels left with the centre and the event panel, which
// keeps to the right edge, moves 320, so bar (and the selected bar's 24-pixel step) and panel
// stay apart on the narrower screen as on the wide one.
constexpr int kModeBarW = 440;
constexpr float kEventPanelW = 340.0f;
constexpr float kEventPanelLeft = 1260.0f - kEventPanelW;
constexpr float kEventPanelTop = 200.0f;
constexpr int kRuleW = 54;

const char* const kModeTexts[2][4] = {
    {"Fight your way through the arcade route. Challengers may join in!",
     "The arcade route, with no challengers breaking in.", "Race the clock through a series of battles.",
     "A special battle delivered by the network service."},
    {"アーケードルートを勝ち抜け！乱入もあり！", "乱入なしでアーケードルートに挑戦。", "制限時間内に連戦を勝ち抜け。",
     "ネットワークから届いた特別なバトル。"}};

// A mode's line of description in the box under the list, whole.
Image ModeDescription(bool japanese, int kind) {
  return FittedText(kModeTexts[japanese][kind], Style(28, 0xFFFFFFFFu, 0xFFD0E0FFu, 2), 900, 44);
}

// The mode select in one language: every label is fitted into a box of a fixed size, so that
// the Japanese and English atlases place their pictures alike and share the one layout.
LayoutPackage ModeSelect(bool japanese) {
  LayoutSheet sheet;
  const int backGradient = sheet.Add(MakeBox(16, 64, 0xFF3A1010u, 0xFF080404u, 0, 0));
  const int streak = sheet.Add(MakeBox(16, 16, 0x30FFD080u, 0x08FFD080u, 0, 0));
  const int black = sheet.Add(MakeBox(8, 8, 0xFF000000u, 0xFF000000u, 0, 0));
  const int titleBar = sheet.Add(MakeBox(16, 16, 0xC0C02020u, 0x60400808u, 0, 0));
  const int title = sheet.Add(FittedText(japanese ? "モードセレクト" : "MODE SELECT",
                                         Style(56, 0xFFFFFFFFu, 0xFFFFB020u, 4), 560, 76));
  const std::vector<int> digits = sheet.Digits(Style(64, 0xFFFFFFFFu, 0xFFFFD040u, 4));
  const std::vector<int> redDigits = sheet.Digits(Style(64, 0xFFFFA0A0u, 0xFFE02020u, 4));
  const int timerBack = sheet.Add(MakeDisc(110, 0xC0101830u, 4, 0xFFFFD060u));
  const int cursor = sheet.Add(MakeBox(kModeBarW + 20, 70, 0x60FFE080u, 0x20FF8000u, 3, 0xFFFFFFFFu));
  const int arrow = sheet.Add(RenderText(">", Style(56, 0xFFFFFFFFu, 0xFFFFC040u, 3)));
  const int textArea = sheet.Add(MakeBox(940, 110, 0xD0101828u, 0xD0040810u, 3, 0xFFA0B0E0u));
  const char* const kLabels[2][4] = {{"ARCADE", "ARCADE  (NO CHALLENGERS)", "TRIAL", "EVENT BATTLE"},
                                     {"アーケード", "アーケード（乱入なし）", "トライアル", "イベントバトル"}};
  const uint32_t plates[4] = {0xFF2050C0u, 0xFF208040u, 0xFFC08020u, 0xFFA02080u};
  std::vector<std::array<int, 2>> items;  // plate bright, plate dim
  std::vector<int> texts;
  for (int kind = 0; kind < 4; ++kind) {
    Image plate = MakeBox(kModeBarW, 60, plates[kind], Scale(plates[kind], 0.4f) | 0xFF000000u, 3, 0xFFFFFFFFu);
    const Image label = FittedText(kLabels[japanese][kind], Style(36, 0xFFFFFFFFu, 0xFFFFE080u, 3), kModeBarW - 40, 50);
    Blit(plate, label, 20, 5);
    Image dim = plate;
    for (uint32_t& p : dim.pixels) p = Scale(p, 0.45f) | (p & 0xFF000000u);
    items.push_back({sheet.Add(plate), sheet.Add(dim)});
    texts.push_back(sheet.Add(ModeDescription(japanese, kind)));
  }
  const int eventPanel = sheet.Add(MakeBox(static_cast<int>(kEventPanelW), 330, 0xE0402050u, 0xE0100818u, 3, 0xFFE0A0FFu));
  const int limitLabel = sheet.Add(FittedText(japanese ? "開催期限" : "UNTIL", Style(24, 0xFFFFFFFFu, 0xFFE0C0FFu, 2), 120, 32));
  const std::vector<int> smallDigits = sheet.Digits(Style(26, 0xFFFFFFFFu, 0xFFE0E0E0u, 2));
  const int dot = sheet.Add(RenderText(".", Style(26, 0xFFFFFFFFu, 0xFFE0E0E0u, 2)));
  std::vector<int> ruleIcons;
  const char* const kRules[8] = {"-", "HP", "TIME", "POW", "ATK", "DEF", "SPD", "???"};
  for (const char* rule : kRules) {
    Image icon = MakeBox(kRuleW, 32, 0xFF303040u, 0xFF101018u, 2, 0xFFC0A0E0u);
    const Image text = RenderText(rule, Style(18, 0xFFFFFFFFu, 0xFFE0E0FFu, 1));
    Blit(icon, text, (kRuleW - text.width) / 2, (32 - text.height) / 2);
    ruleIcons.push_back(sheet.Add(icon));
  }

  const int fadein = sheet.Element("fadein", 0, sheet.AddSprite(Sized(sheet.Sprite("back", backGradient, 0, 0, kAlignLeft, 30), 0, 0, kScreenW, kScreenH)));
  for (int i = 0; i < 4; ++i) {
    EmsSpriteDesc s = Sized(sheet.Sprite("streak", streak, 160.0f + i * 330.0f, 360, kAlignCentre, 28), -50, -600, 50, 600);
    s.tracks[1] = ConstantTrack(ScaleKey(0, 0, 1.0f, 1.0f, -25.0f));
    sheet.Element("streak" + std::to_string(i), 0, sheet.AddSprite(s), fadein);
  }
  {
    EmsSpriteDesc cover = Sized(sheet.Sprite("cover", black, 0, 0, kAlignLeft, 0), 0, 0, kScreenW, kScreenH);
    cover.flags = 0;
    cover.length = 20;
    EmsTrackDesc fade;
    fade.length = 20;
    fade.keys = {ColorKey(0, 1, 1, 1, 1, 1.0f), ColorKey(20, 0, 1, 1, 1, 0.0f)};
    cover.tracks[2] = fade;
    sheet.Element("cover", 0, sheet.AddSprite(cover), fadein);
  }
  const int frame = sheet.Element("framein_titile", kLeft | kTop, sheet.AddSprite(Sized(sheet.Sprite("title_bar", titleBar, 0, 28, kAlignLeft, 20), 0, 0, 640, 84)));
  sheet.Element("title", kLeft | kTop, sheet.AddSprite(Slide(sheet.Sprite("title", title, 40, 32, kAlignLeft, 19), -200, 0, 12, false)), frame);
  for (const bool out : {false, true}) {
    const std::string name = out ? "timer_out" : "timer";
    const float cx = 1140.0f;
    EmsSpriteDesc back = sheet.Sprite(name, timerBack, cx, 86, kAlignCentre, 5);
    const int timer = sheet.Element(name, kRight | kTop, sheet.AddSprite(back));
    const std::vector<int>& set = out ? redDigits : digits;
    // The two digits side by side about the disc's centre, so that neither crosses its rim.
    sheet.Element("d0", kRight | kTop, sheet.AddSprite(sheet.Frames("digit", set, cx + 20, 86, kAlignCentre)), timer);
    sheet.Element("d1", kRight | kTop, sheet.AddSprite(sheet.Frames("digit", set, cx - 20, 86, kAlignCentre)), timer);
  }
  // The list: items are placed by the screen at (280, 215 + 75 j); their sprites sit at the
  // origin. States: 0 sliding in, 1 not chosen, 2 selected, 3 deselected.
  {
    EmsSpriteDesc bar = sheet.Sprite("cursol", cursor, -10, 0, kAlignLeft, 6);
    bar.flags = kLoop;
    bar.length = 40;
    EmsTrackDesc pulse;
    pulse.loop = true;
    pulse.length = 40;
    pulse.keys = {ColorKey(0, 1, 1, 1, 1, 0.5f, 0, 2), ColorKey(20, 1, 1, 1, 1, 1.0f, 0, 2), ColorKey(40, 0, 1, 1, 1, 0.5f, 0, 2)};
    bar.tracks[2] = pulse;
    bar.tracks[0]->length = 40;
    bar.tracks[3]->length = 40;
    const int holder = sheet.Element("cursol", kTop, sheet.AddSprite(bar));
    EmsSpriteDesc point = sheet.Sprite("arrow", arrow, -44, 0, kAlignLeft, 5);
    point.flags = kLoop;
    point.length = 30;
    EmsTrackDesc bob;
    bob.loop = true;
    bob.length = 30;
    bob.keys = {PositionKey(0, 1, -50, 2), PositionKey(15, 1, -40, 2), PositionKey(30, 0, -50, 2)};
    point.tracks[0] = bob;
    point.tracks[3]->length = 30;
    sheet.Element("arrow", kTop, sheet.AddSprite(point), holder);
  }
  const int menu = sheet.Element("mode_menu", 0, -1);
  for (int kind = 0; kind < 4; ++kind) {
    const int holder = sheet.Element("mode_" + std::to_string(kind), 0, -1, menu);
    EmsSpriteDesc in = Slide(sheet.Sprite("in", items[kind][1], 0, 5, kAlignLeft, 8), -600, 0, 12 + kind * 3, false);
    EmsSpriteDesc idle = sheet.Sprite("idle", items[kind][1], 0, 5, kAlignLeft, 8);
    EmsSpriteDesc chosen = sheet.Sprite("chosen", items[kind][0], 0, 5, kAlignLeft, 7);
    chosen.flags = 0;
    chosen.length = 8;
    EmsTrackDesc grow;
    grow.length = 8;
    grow.keys = {PositionKey(0, 1, 0, 5), PositionKey(8, 0, 24, 5)};
    chosen.tracks[0] = grow;
    chosen.tracks[3]->length = 8;
    EmsSpriteDesc left = sheet.Sprite("left", items[kind][1], 24, 5, kAlignLeft, 8);
    left.flags = 0;
    left.length = 8;
    EmsTrackDesc back;
    back.length = 8;
    back.keys = {PositionKey(0, 1, 24, 5), PositionKey(8, 0, 0, 5)};
    left.tracks[0] = back;
    left.tracks[3]->length = 8;
    int state = 0;
    for (const EmsSpriteDesc& sprite : {in, idle, chosen, left}) {
      sheet.Element(std::to_string(state++), kTop, sheet.AddSprite(sprite), holder);
    }
  }
  sheet.Element("framein_textarea", 0, sheet.AddSprite(FadeIn(sheet.Sprite("framein_textarea", textArea, 640, 610, kAlignCentre, 10), 10)));
  // The event item's description takes the box's upper line: the event's own line of text (the
  // event layout's "text", shown with it) takes the lower one.
  const int textHolder = sheet.Element("mode_text", 0, -1);
  for (int kind = 0; kind < 4; ++kind) {
    const float y = kind == 3 ? 582.0f : 610.0f;
    sheet.Element(std::to_string(kind), 0, sheet.AddSprite(Slide(sheet.Sprite("mode_text", texts[kind], 640, y, kAlignCentre, 9), 40, 0, 8, false)), textHolder);
  }
  // The event panel on the right: the rules of both sides, the closing date.
  const float px = kEventPanelLeft, py = kEventPanelTop;
  sheet.Element("event_frame", kRight | kTop, sheet.AddSprite(FadeIn(sheet.Sprite("event_frame", eventPanel, px, py, kAlignLeft, 12), 10)));
  const int rules = sheet.Element("event_rule", 0, -1);
  for (int who = 0; who < 2; ++who) {
    const int row = sheet.Element(who == 0 ? "player" : "opponent", 0, -1, rules);
    for (int i = 0; i < 5; ++i) {
      std::vector<int> frames;
      for (int f = 0; f < 512; ++f) frames.push_back(ruleIcons[f == 0 ? 0 : 1 + (f / 100 + f) % 7]);
      sheet.Element(std::to_string(i), kRight | kTop,
                    sheet.AddSprite(sheet.Frames("rule", frames, px + 19 + i * (kRuleW + 8), py + 190 + who * 44, kAlignLeft, 1, 10)), row);
    }
  }
  sheet.Element("event_limit", kRight | kTop, sheet.AddSprite(sheet.Sprite("event_limit", limitLabel, px + 20, py + 280, kAlignLeft, 10)));
  const char* const kDate[3] = {"event_year", "event_month", "event_day"};
  for (int part = 0; part < 3; ++part) {
    const float right = px + 200 + part * 54.0f;
    const int holder = sheet.Element(kDate[part], kRight | kTop, part < 2 ? sheet.AddSprite(sheet.Sprite("dot", dot, right + 4, py + 282, kAlignLeft, 10)) : -1);
    sheet.DigitRow(holder, smallDigits, 2, right, py + 282, 16, kRight | kTop);
  }
  return sheet.Build();
}

// The event texts drawn from the event's own picture: four strips of one 512 x 256 texture.
LayoutPackage EventPanel() {
  LayoutSheet sheet;
  // The title, condition and pay strips on the mode select's event panel, 20 pixels in.
  const float px = kEventPanelLeft + 20.0f, py = kEventPanelTop;
  const float stripW = kEventPanelW - 40.0f, stripH = stripW * 48.0f / 320.0f;
  const char* const kNames[4] = {"title", "cond", "pay", "text"};
  const float ys[4] = {py + 16, py + 70, py + 124, 606};  // "text": the mode select box's lower line
  for (int i = 0; i < 4; ++i) {
    EmsSpriteDesc s;
    s.name = kNames[i];
    s.length = 1;
    s.flags = kSheetPaused;
    s.rect = {0, 0, i == 3 ? 640.0f : stripW, i == 3 ? 64.0f : stripH};
    s.tracks[0] = ConstantTrack(PositionKey(0, 0, i == 3 ? 320.0f : px, ys[i], 9));
    s.tracks[3] = ConstantTrack(TextureKey(0, 0, 0, 0, i * 64.0f, 512, i * 64.0f + 64, 3));
    sheet.Element(kNames[i], i == 3 ? 0u : kRight | kTop, sheet.AddSprite(s));
  }
  // The versus screen's event panel (centred at (640, 76)) shows the title, condition and pay
  // strips centred.
  const char* const kVersusNames[3] = {"vs_title", "vs_cond", "vs_pay"};
  for (int i = 0; i < 3; ++i) {
    EmsSpriteDesc s;
    s.name = kVersusNames[i];
    s.length = 1;
    s.flags = kSheetPaused;
    s.rect = {-148, 0, 148, 37};  // the strip's 8:1 picture in the versus screen's middle column
    s.tracks[0] = ConstantTrack(PositionKey(0, 0, 640, 20.0f + i * 38.0f, 6));
    s.tracks[3] = ConstantTrack(TextureKey(0, 0, 0, 0, i * 64.0f, 512, i * 64.0f + 64, 3));
    sheet.Element(kVersusNames[i], 0, sheet.AddSprite(s));
  }
  sheet.Add(Blank(8, 8));
  return sheet.Build();
}

// ---- portraits ----

// The portrait layout over any character's atlas (every portrait atlas places its picture and
// name plate alike). Reversed: the artwork is mirrored on both sides.
LayoutPackage Chara(bool reversed) {
  LayoutSheet sheet;
  const int picture = sheet.Add(Blank(kPortraitW, kPortraitH));
  const int name = sheet.Add(Blank(kNameW, kNameH));
  // A portrait `inset` pixels in from its side's edge at a scale of its picture.
  auto portrait = [&](const std::string& spriteName, int side, float inset, float scale, float y) {
    const float w = kPortraitW * scale, h = kPortraitH * scale;
    const float x = side == 0 ? inset : kScreenW - inset - w;
    // Behind the grid (depth 24 under the grid's 18).
    EmsSpriteDesc s = sheet.Sprite(spriteName, picture, x, y, kAlignLeft, 24);
    s.rect = {0, 0, w, h};
    // Side 1 faces left: its picture is mirrored (and the reversed artwork the other way round).
    if ((side == 1) != reversed) {
      const AtlasRect& r = sheet.Rect(picture);
      s.tracks[3] = ConstantTrack(TextureKey(0, 0, 0, static_cast<float>(r.x + r.width), static_cast<float>(r.y),
                                             static_cast<float>(r.x), static_cast<float>(r.y + r.height)));
    }
    return s;
  };
  // On the select: the portrait and its name plate in the side's column.
  auto selectPortrait = [&](const std::string& spriteName, int side) {
    return portrait(spriteName, side, kColumnInset, kColumnW / kPortraitW, kSelectPortraitTop);
  };
  auto selectPlate = [&](const std::string& spriteName, int side) {
    return Sized(sheet.Sprite(spriteName, name, ColumnLeft(side), kSelectNameTop, kAlignLeft, 23), 0, 0, kColumnW,
                 kSelectNameH);
  };
  auto animation = [&](const std::string& element, auto make) {
    sheet.PerPlayer(element, [&](int side, int parent) {
      return sheet.Element(element + (side == 0 ? "_1P" : "_2P"), SideFlags(side), sheet.AddSprite(make(side)), parent);
    });
  };
  const float away = 160.0f;
  constexpr int16_t kNameExitFrames = 5;  // gone before a held direction moves the cursor again
  animation("enter", [&](int side) { return Slide(selectPortrait("enter", side), side == 0 ? -away : away, 0, 10, false); });
  // The name plate holds one name: the incoming name rises in only once the outgoing one has
  // faded out below.
  animation("enter_name", [&](int side) {
    return Delayed(Slide(selectPlate("enter_name", side), 0, 30, 10, false), kNameExitFrames);
  });
  animation("exit", [&](int side) { return Slide(selectPortrait("exit", side), side == 0 ? -away : away, 0, 8, true); });
  animation("exit_name", [&](int side) { return Slide(selectPlate("exit_name", side), 0, 30, kNameExitFrames, true); });
  animation("decide", [&](int side) {
    EmsSpriteDesc s = selectPortrait("decide", side);
    s.flags = 0;
    s.length = 24;
    EmsTrackDesc flash;
    flash.length = 24;
    flash.keys = {ColorKey(0, 1, 1, 1, 1, 1, 0xFFFFFFu), ColorKey(24, 0, 1, 1, 1, 1, 0)};
    s.tracks[2] = flash;
    EmsTrackDesc bump;
    bump.length = 24;
    bump.keys = {ScaleKey(0, 1, 1.06f, 1.06f), ScaleKey(10, 0, 1.0f, 1.0f)};
    s.tracks[1] = bump;
    return s;
  });
  animation("selname", [&](int side) {
    EmsSpriteDesc s = selectPlate("selname", side);
    s.flags = kLoop;
    s.length = 40;
    EmsTrackDesc glow;
    glow.loop = true;
    glow.length = 40;
    glow.keys = {ColorKey(0, 1, 1, 1, 1, 1, 0x000000u), ColorKey(20, 1, 1, 1, 1, 1, 0x605020u), ColorKey(40, 0, 1, 1, 1, 1, 0)};
    s.tracks[2] = glow;
    s.tracks[0]->length = 40;
    s.tracks[3]->length = 40;
    return s;
  });
  // The versus screen: each fighter fills its side's column from the top of the portrait band,
  // the name plate (shrunk to the column) over the foot of the picture.
  const float vsScale = kVersusColumn / kPortraitW;
  animation("VS", [&](int side) {
    return Slide(portrait("VS", side, kVersusEdge, vsScale, kVersusPortraitTop), side == 0 ? -500.0f : 500.0f, 0, 14, false);
  });
  animation("vs_name", [&](int side) {
    const float x = side == 0 ? kVersusEdge : kScreenW - kVersusEdge - kVersusColumn;
    const float top = kVersusPortraitTop + kPortraitH * vsScale - 7;
    EmsSpriteDesc s = Sized(sheet.Sprite("vs_name", name, x, top, kAlignLeft, 23), 0, 0, kVersusColumn, kNameH * vsScale);
    return Slide(s, side == 0 ? -400.0f : 400.0f, 0, 18, false);
  });
  return sheet.Build();
}

Bytes PortraitAtlas(const Image& picture, const Image& name) {
  Atlas atlas;
  atlas.Add(picture);
  atlas.Add(name);
  return atlas.Pack();
}


}  // namespace

LayoutPackage BuildMenuPackage(const std::string& name) {
  if (name == "cselect") return CharaSelect();
  if (name == "card") return Card();
  if (name == "user") return User();
  if (name == "chara") return Chara(false);
  if (name == "chara_rev") return Chara(true);
  if (name == "mselect") return ModeSelect(false);
  if (name == "mselect_jpn") return ModeSelect(true);
  if (name == "event") return EventPanel();
  return LayoutPackage{};
}

Image MenuPortrait(int k) { return PortraitOf(k >= 0 && k < kRosterCount ? k : 0); }

Image MenuNamePlate(const std::string& name) { return NamePlate(name); }

Image MenuModeDescription(bool japanese, int kind) { return ModeDescription(japanese, kind); }

Bytes BuildPortraitPack(int k) {
  if (k < 0) return PortraitAtlas(ExtraPortrait(), NamePlate("???"));
  // Characters beyond the roster have no artwork of their own yet: they show character 0's.
  const int look = k < kRosterCount ? k : 0;
  return PortraitAtlas(PortraitOf(look), NamePlate(HudCharacterName(k)));
}

Bytes MakeMenuEffectSheet() {
  CueSheetWriter sheet;
  // 0-14 effects: moves (1, 4, 12), decisions (2, 5, 13), cancels (3, 6, 14) and the rest.
  for (uint32_t id = 0; id < 15; ++id) {
    const int kind = id == 0 ? 0 : static_cast<int>((id - 1) % 3);
    std::vector<float> sound = kind == 0   ? Melody({Note(12 + static_cast<int>(id))}, 0.06f, 0.4f)
                               : kind == 1 ? Melody({Note(7), Note(12), Note(19)}, 0.06f, 0.45f)
                                           : Melody({Note(3), Note(-2)}, 0.08f, 0.4f);
    AddSound(sheet, "MENU_SE_" + std::to_string(id), id, sound, "SE");
  }
  // 15-34 voices: four calls of five takes each, a rising or falling figure per take.
  for (uint32_t id = 15; id < 35; ++id) {
    const int kind = static_cast<int>((id - 15) / 5), take = static_cast<int>((id - 15) % 5);
    const int base = -12 + kind * 3 + take;
    AddSound(sheet, "MENU_VOICE_" + std::to_string(id), id,
             Melody({Note(base), Note(base + 4), Note(base + (kind % 2 == 0 ? 7 : -3))}, 0.09f, 0.5f), "VOICE");
  }
  sheet.voiceLimitGroups = {{"SE", 8}, {"VOICE", 2}};
  return sheet.Build();
}

// A looping bass-and-lead figure in A minor, the mode-select theme.
Bytes MakeModeMusicSheet() {
  CueSheetWriter sheet;
  std::vector<float> notes;
  const int riff[16] = {0, 3, 7, 12, 10, 7, 3, 5, 0, 3, 7, 15, 14, 12, 10, 7};
  for (int bar = 0; bar < 2; ++bar) {
    for (int n : riff) notes.push_back(Note(n - 12 + (bar == 1 ? 5 : 0)));
  }
  AddSound(sheet, "BGM_MODE", 0, Melody(notes, 0.16f, 0.35f), "");
  return sheet.Build();
}

// The select theme (0), a call (1), the versus sting (2) and the versus theme (3).
Bytes MakeSelectMusicSheet() {
  CueSheetWriter sheet;
  std::vector<float> theme;
  const int line[16] = {0, 0, 7, 0, 10, 0, 7, 12, 0, 0, 7, 0, 15, 14, 12, 10};
  for (int bar = 0; bar < 4; ++bar) {
    for (int n : line) theme.push_back(Note(n - 24 + (bar % 2 == 1 ? 3 : 0)));
  }
  AddSound(sheet, "BGM_SELECT", 0, Melody(theme, 0.14f, 0.35f), "");
  AddSound(sheet, "BGM_CALL", 1, Melody({Note(0), Note(7)}, 0.12f, 0.4f), "");
  AddSound(sheet, "BGM_VS_STING", 2, Melody({Note(-12), Note(-5), Note(0), Note(7), Note(12)}, 0.1f, 0.5f), "");
  std::vector<float> versus;
  const int vsLine[8] = {0, 0, 3, 0, 6, 5, 3, -2};
  for (int bar = 0; bar < 4; ++bar) {
    for (int n : vsLine) versus.push_back(Note(n - 24));
  }
  AddSound(sheet, "BGM_VERSUS", 3, Melody(versus, 0.2f, 0.4f), "");
  return sheet.Build();
}

void BuildMenuContent(DataTree& tree) {
  auto write = [&](const std::string& name, const LayoutPackage& package) {
    tree.Write("Game\\Menu\\CMN\\" + name + ".ems.emz", WriteEmz(package.layout));
    return package;
  };
  for (const char* name : {"cselect", "card", "user"}) {
    const LayoutPackage package = write(name, BuildMenuPackage(name));
    tree.Write(std::string("Game\\Menu\\CMN\\") + name + ".tex.emz", WriteEmz(package.texturePack));
  }
  const LayoutPackage modes = write("mselect", BuildMenuPackage("mselect"));
  tree.Write("Game\\Menu\\ENG\\mselect.tex.emz", WriteEmz(modes.texturePack));
  tree.Write("Game\\Menu\\JPN\\mselect.tex.emz", WriteEmz(BuildMenuPackage("mselect_jpn").texturePack));
  const LayoutPackage event = write("event", BuildMenuPackage("event"));
  tree.Write("Game\\Menu\\CMN\\event.tex.emz", WriteEmz(event.texturePack));
  write("chara", BuildMenuPackage("chara"));
  write("chara_rev", BuildMenuPackage("chara_rev"));
  for (int k = 0; k < 27; ++k) {
    const Bytes pack = WriteEmz(BuildPortraitPack(k));
    if (k == 8 || k == 9 || k == 11 || k == 17) {
      tree.Write("Game\\Menu\\JPN\\Chara\\" + HudRosterCode(k) + ".tex.emz", pack);
      tree.Write("Game\\Menu\\ENG\\Chara\\" + HudRosterCode(k) + ".tex.emz", pack);
    } else {
      tree.Write("Game\\Menu\\CMN\\Chara\\" + HudRosterCode(k) + ".tex.emz", pack);
    }
  }
  tree.Write("Game\\Menu\\CMN\\Chara\\EXT.tex.emz", WriteEmz(BuildPortraitPack(-1)));
  tree.Write("Game\\Sound\\SELVS_SE.csb", MakeMenuEffectSheet());
  tree.Write("Game\\Sound\\BGM_MDE.csb", MakeModeMusicSheet());
  tree.Write("Game\\Sound\\BGM_SELVS1.csb", MakeSelectMusicSheet());
}

}  // namespace datagen
