#include "tools/datagen/RankingContent.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tools/datagen/AdxEncoder.h"
#include "tools/datagen/CharacterContent.h"
#include "tools/datagen/CompressWriters.h"
#include "tools/datagen/CueSheetWriter.h"
#include "tools/datagen/EmbWriter.h"
#include "tools/datagen/HudArt.h"
#include "tools/datagen/HudContent.h"
#include "tools/datagen/LayoutSheet.h"
#include "tools/datagen/UserContent.h"

namespace datagen {

namespace {

constexpr int kRowHeight = 88;
constexpr float kRowPitch = 100.0f;  // the boards' row pitch in the 1280 x 720 layout
// The strip along the bottom of the screen where the arcade system writes each player's credit
// line and its network icons (from 30 pixels above the bottom edge), and a little more: the band
// that covers it is stretched from a small picture, whose edge texels blend with what lies under.
constexpr float kCreditStrip = 32.0f;
// Half the width of a rank's cell and of a previous rank's (1280 x 720 pixels).
constexpr int kRankCell = 42;
constexpr int kPrevRankCell = 22;
constexpr int kRankOutline = 2;  // of the digits of ranks 10 to 99
// Widths of the character pictures and guild flag frames, the area names and the arrows.
constexpr int kPictureSize = 64;
constexpr int kFlagSize = 52;
constexpr int kAreaCell = 130;
constexpr int kArrowCell = 32;
// The usage bar at full length ends short of the share's widest number ("100.0").
constexpr int kBarLength = 188;

// Depths (deeper draws first). The usage board draws its rows and captions in one pass, so a
// row's content lies deeper than the bands it slides under at the top and the bottom of the
// list, and every caption text lies above those bands.
constexpr float kDepthRowBox = 10.0f;
constexpr float kDepthHighlight = 9.6f;  // the player's bar and panel: over the box, under the content
constexpr float kDepthRowPicture = 9.2f;
constexpr float kDepthRowText = 9.0f;
constexpr float kDepthBand = 6.0f;

// Which character each picture frame and each name frame shows.
constexpr int kPictureCharacter[17] = {0, 1, 2, 6, 3, 4, 7, 5, 8, 9, 10, 11, 12, 13, 15, 14, 17};
constexpr int kNameCharacter[19] = {0, 1, 2, 6, 3, 4, 7, 5, 8, 9, 10, 11, 12, 13, 15, 14, 17, 18, 17};

const char* const kAreaNames[33] = {
    "CENTRAL",   "NORTH",     "NORTHEAST", "EAST",      "SOUTHEAST", "SOUTH",     "SOUTHWEST",
    "WEST",      "NORTHWEST", "HIGHLANDS", "LAKESIDE",  "COAST",     "VALLEY",    "HARBOR",
    "CAPITAL",   "RIVERSIDE", "PLAINS",    "ISLANDS",   "FOREST",    "DESERT",    "MOUNTAIN",
    "BAYSIDE",   "OLD TOWN",  "NEW TOWN",  "UPTOWN",    "DOWNTOWN",  "MIDLANDS",  "FRONTIER",
    "PENINSULA", "CANYON",    "MARSH",     "GLACIER",   "OVERSEAS"};

// Where the parts above the list stand, in the design space. The arcade system writes each
// player's prompt 12 to 28 pixels below the top, centred a quarter of the screen in from either
// edge; its longest prompt is 228 pixels wide. On 1280 x 720 the band's title stands between the
// two prompts; on 640 x 480 they leave it no room, and it stands below them in a taller band.
struct TopBand {
  float bandBottom;
  float titleY;       // the middle of the band's title
  int titleSize;
  float plateTop, plateBottom, plateRight;  // the page title's plate
  float pageTitleY;   // the page title's top
  float captionY;     // the range and type captions' top
  float badgeY;       // "TOP RANKERS"
  float rangeX, typeX;
  float badgeRight;
};

// A layout made twice: 1280 x 720 and, scaled, 640 x 480.
struct Frame {
  bool narrow;
  float sx, sy;  // position scale
  float k;       // picture scale
  float height;  // of the screen, in pixels
  // The top of the row the layout places (row 1 of the list): on 1280 x 720 the fifth row at rest
  // ends above the news ticker's band (47 pixels above the bottom, 34 high).
  float rowTop;
  TopBand top;
  float X(float x) const { return x * sx; }
  float Y(float y) const { return y * sy; }
  int P(int pixels) const { return std::max(1, static_cast<int>(std::lround(pixels * k))); }
  // Pixels of the screen as lengths of the design space.
  float DesignX(float pixels) const { return pixels / sx; }
  float DesignY(float pixels) const { return pixels / sy; }
  std::string Name(const std::string& wide, const char* exception = nullptr) const {
    if (!narrow) return wide;
    return exception != nullptr ? std::string(exception) : wide + "640";
  }
};
constexpr Frame kWide{false, 1.0f, 1.0f, 1.0f, 720.0f, 156.0f, {56, 28, 30, 60, 118, 720, 64, 72, 74, 760, 930, 1232}};
// The 640 x 480 top band ends 48 pixels down with its title 38 pixels down, and the captions
// below it stand 8 pixels lower than the wide layout's, scaled; the range and type captions move
// left, so that the type and the badge leave room between them.
constexpr Frame kNarrow{true, 0.5f, 0.6f, 0.55f, 480.0f, 200.0f,
                        {80, 63.3f, 24, 79.3f, 149.3f, 560, 89.3f, 97.3f, 99.3f, 580, 770, 1250}};

Image Centred(const Image& image, int width, int height) {
  Image canvas = Blank(width, height);
  Blit(canvas, image, (width - image.width) / 2, (height - image.height) / 2);
  return canvas;
}

// The art of one layout size: every frame strip the rows and tags use.
class RankingArt {
 public:
  RankingArt(LayoutSheet& sheet, const Frame& f) : sheet_(sheet), f_(f) {
    digitW_ = f.P(24);
    digitH_ = f.P(40);
    const TextStyle digit = Style(f.P(36), 0xFFFFFFFFu, 0xFFC8D8FFu, 2);
    for (int d = 0; d < 10; ++d) digits_.push_back(sheet.Add(Centred(RenderText(std::to_string(d), digit), digitW_, digitH_)));
    digits_.push_back(sheet.Add(Blank(digitW_, digitH_)));
    separator_ = sheet.Add(Centred(RenderText(".", digit), f.P(14), digitH_));
    point_ = separator_;
    BuildRanks(f.P(56), f.P(36), rankUnits_, rankTens_, kRankCell, true);
    BuildRanks(f.P(28), f.P(16), prevUnits_, prevTens_, kPrevRankCell, false);
    const int arrow = f.P(kArrowCell);
    arrows_ = {sheet.Add(Centred(RenderText("▲", Style(f.P(30), 0xFF60FF60u, 0xFF20C040u, 2)), arrow, arrow)),
               sheet.Add(Centred(RenderText("▶", Style(f.P(30), 0xFFFFF080u, 0xFFE0C040u, 2)), arrow, arrow)),
               sheet.Add(Centred(RenderText("▼", Style(f.P(30), 0xFFFF7070u, 0xFFC03030u, 2)), arrow, arrow))};
    for (int p = 0; p < 17; ++p) pictures_.push_back(sheet.Add(Icon(kPictureCharacter[p])));
    const TextStyle name = Style(f.P(28), 0xFFFFFFFFu, 0xFFFFE0A0u, 2);
    for (int n = 0; n < 19; ++n) {
      names_.push_back(sheet.Add(Fit(RenderText(HudCharacterName(kNameCharacter[n]), name), f.P(240), f.P(40))));
    }
    const TextStyle area = Style(f.P(22), 0xFFE0F0FFu, 0xFF90C0FFu, 2);
    for (const char* a : kAreaNames) {
      areas_.push_back(sheet.Add(Centred(RenderText(a, area), f.P(kAreaCell), f.P(32))));
    }
    bar_ = sheet.Add(MakeBox(f.P(kBarLength), f.P(20), 0xFFFFC040u, 0xFFC07010u, 1, 0xFFFFE0A0u));
    rowBox_ = sheet.Add(MakeBox(16, 16, 0xD0284070u, 0xD0101828u, 0, 0));
    highlight_ = sheet.Add(MakeBox(16, 16, 0x90FFD040u, 0x60FFA020u, 0, 0));
    placeholder_ = sheet.Add(Blank(4, 4, 0x00000000u));
    // Square, as the flags are: a round emblem stays round.
    flagFrame_ = sheet.Add(MakeBox(f.P(kFlagSize), f.P(kFlagSize), 0x80000000u, 0x80000000u, 2, 0xFFA0A0A0u));
  }

  // A paused strip of frames at a position (right-aligned digits, left-aligned pictures).
  EmsSpriteDesc Strip(const std::string& name, const std::vector<int>& regions, float x, float y, Align align,
                      float z = 0.0f) {
    EmsSpriteDesc s = sheet_.Frames(name, regions, f_.X(x), f_.Y(y), align, 1, z);
    return s;
  }
  EmsSpriteDesc Still(const std::string& name, int region, float x, float y, Align align, float z = 0.0f) {
    return sheet_.Sprite(name, region, f_.X(x), f_.Y(y), align, z);
  }
  // A box stretched to a rectangle (left, top, right, bottom in the design space).
  EmsSpriteDesc Box(const std::string& name, int region, float l, float t, float r, float b, float z) {
    EmsSpriteDesc s = Still(name, region, l, t, kAlignLeft, z);
    s.rect = {0.0f, 0.0f, f_.X(r) - f_.X(l), f_.Y(b) - f_.Y(t)};
    return s;
  }
  int Text(const std::string& text, int size, uint32_t top, uint32_t bottom) {
    return sheet_.Text(text, Style(f_.P(size), top, bottom, 3));
  }

  // Units first: the nested chain of digit nodes the boards bind; `separatorAt` is the node
  // index of a point that is not a digit (-1 none).
  void DigitChain(int parent, int nodes, float right, float y, int separatorAt, const std::vector<int>& digits,
                  int digitW) {
    float x = right;
    int link = parent;
    for (int k = 0; k < nodes; ++k) {
      const bool separator = k == separatorAt;
      const int s = separator ? sheet_.AddSprite(Still("sep", separator_, x, y, kAlignRight, kDepthRowText))
                              : sheet_.AddSprite(Strip("digit", digits, x, y, kAlignRight, kDepthRowText));
      link = sheet_.Element(separator ? "sep" : "d" + std::to_string(k), 0, s, link);
      x -= separator ? 14.0f : static_cast<float>(digitW) / f_.k;
    }
  }
  void Digits(int parent, int nodes, float right, float y, int separatorAt = -1) {
    DigitChain(parent, nodes, right, y, separatorAt, digits_, digitW_);
  }

  // How far left of the units node's right edge the tens node's right edge stands: half the
  // units cell (42 or 22 pixels of the 1280 x 720 layout).
  float TensOffset(int cell) const { return f_.DesignX(static_cast<float>(f_.P(cell))); }
  const std::vector<int>& RankUnits() const { return rankUnits_; }
  const std::vector<int>& RankTens() const { return rankTens_; }
  const std::vector<int>& PrevUnits() const { return prevUnits_; }
  const std::vector<int>& PrevTens() const { return prevTens_; }
  const std::vector<int>& Arrows() const { return arrows_; }
  const std::vector<int>& Pictures() const { return pictures_; }
  const std::vector<int>& Names() const { return names_; }
  const std::vector<int>& Areas() const { return areas_; }
  int Bar() const { return bar_; }
  int RowBox() const { return rowBox_; }
  int Highlight() const { return highlight_; }
  int Placeholder() const { return placeholder_; }
  int FlagFrame() const { return flagFrame_; }
  const Frame& F() const { return f_; }
  LayoutSheet& Sheet() { return sheet_; }

 private:
  // Ranks 1..9 as one large number (gold, silver, bronze, then blue) on the units node; ranks
  // 10..99 as digits; "-" for no rank.
  void BuildRanks(int bigSize, int digitSize, std::vector<int>& units, std::vector<int>& tens, int cell, bool medals) {
    const int w = f_.P(cell), h = f_.P(cell + 14);
    const uint32_t colours[4][2] = {{0xFFFFF080u, 0xFFE0A000u}, {0xFFFFFFFFu, 0xFFA0B0C0u},
                                    {0xFFFFC090u, 0xFFB06020u}, {0xFFFFFFFFu, 0xFF80B0FFu}};
    const Image none = Blank(w, h);
    for (int r = 1; r <= 9; ++r) {
      const uint32_t* c = colours[medals ? std::min(r - 1, 3) : 3];
      units.push_back(sheet_.Add(Centred(RenderText(std::to_string(r), Style(bigSize, c[0], c[1], 3)), 2 * w, h)));
      tens.push_back(sheet_.Add(none));
    }
    const TextStyle digit = Style(digitSize, 0xFFFFFFFFu, 0xFF80B0FFu, kRankOutline);
    for (int d = 0; d <= 9; ++d) {
      units.push_back(sheet_.Add(RightHalf(RenderText(std::to_string(d), digit), w, h)));
      if (d >= 1) tens.push_back(sheet_.Add(Fit(RenderText(std::to_string(d), digit), w, h, kAlignRight)));
    }
    tens.push_back(sheet_.Add(none));  // 18
    units.push_back(sheet_.Add(Blank(2 * w, h)));  // 19
    tens.push_back(sheet_.Add(none));
    units.push_back(sheet_.Add(RightHalf(RenderText("-", digit), w, h)));  // 20
    tens.push_back(sheet_.Add(Fit(RenderText("-", digit), w, h, kAlignRight)));
  }
  // A two-digit rank stands on the middle of the units node's cell, where the one-digit ranks
  // are centred: the tens node ends there and the units digit begins there, its outline over the
  // tens digit's as in a line of text, so that the two digits read as one number.
  static Image RightHalf(const Image& digit, int w, int h) {
    Image cell = Blank(2 * w, h);
    Blit(cell, Fit(digit, w, h, kAlignLeft), w - 2 * kRankOutline, 0);
    return cell;
  }

  // A small square face of a character: its outfit colour, skin and hair, and its initials.
  Image Icon(int character) {
    const CharacterLook look = RosterLook(character);
    const int size = f_.P(kPictureSize);
    Image icon = MakeBox(size, size, look.top | 0xFF000000u, 0xFF101018u, 2, 0xFFFFFFFFu);
    Image face = MakeDisc(size / 2, look.skin | 0xFF000000u, 1, 0xFF000000u);
    Blit(icon, face, size / 4, size / 6);
    Image hair = MakeBox(size / 2, size / 8, look.hair | 0xFF000000u, look.hair | 0xFF000000u, 0, 0);
    Blit(icon, hair, size / 4, size / 6);
    const std::string initials = HudCharacterName(character).substr(0, 3);
    const Image text = RenderText(initials, Style(f_.P(18), 0xFFFFFFFFu, 0xFFFFFFFFu, 2));
    Blit(icon, text, (size - text.width) / 2, size - text.height - 1);
    return icon;
  }

  LayoutSheet& sheet_;
  Frame f_;
  int digitW_ = 0, digitH_ = 0;
  std::vector<int> digits_, rankUnits_, rankTens_, prevUnits_, prevTens_, arrows_, pictures_, names_, areas_;
  int separator_ = 0, point_ = 0, bar_ = 0, rowBox_ = 0, highlight_ = 0, placeholder_ = 0, flagFrame_ = 0;
};

// The part kinds a row or tag is made of.
enum Part {
  kPad, kRankUnits, kRankTens, kPicture, kTime, kScore, kWins, kPercent, kPoints, kCount, kArrow, kPrevUnits,
  kPrevTens, kArea, kAnchor, kName, kText1, kText2, kFlag, kCharaName, kBar, kWinsLabel,
};

struct PartAt {
  Part part;
  int wide;
  int narrow;  // -1: not in the 640 x 480 layout
};

// Positions of the parts of one row kind (design space, for the row at the top of the list).
struct RowPlan {
  float left, right;      // the row's box
  float rankRight;        // the units rank node's right edge
  float pictureX;
  float nameX, nameY;     // the name's left edge and middle (row-relative)
  float valueRight;
  float text1X, text2X, textY;
  float anchorX, anchorY;
  float areaX;
  float arrowX, prevRight;
  float countRight;
  float valueDy;          // values below the middle of the row by this much
};

constexpr RowPlan kLocalPlan = {40, 900, 170, 185, 265, 44, 880, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr RowPlan kNetPlan = {40, 1240, 170, 185, 265, 28, 1150, 360, 265, 68, 588, 14, 852, 1210, 1236, 990, 0};

// The right edge of a number's digits (its units digit).
float NumberRight(Part part, const RowPlan& plan) {
  switch (part) {
    case kWins: return plan.valueRight - 70;  // the word WINS follows the number
    case kPercent: return plan.valueRight - 30;
    case kCount: return plan.countRight;
    default: return plan.valueRight;
  }
}

void AddPart(RankingArt& art, const PartAt& at, int parent, const RowPlan& plan, float top) {
  LayoutSheet& sheet = art.Sheet();
  const float mid = top + kRowHeight / 2.0f;
  const float valueMid = mid + plan.valueDy;
  auto element = [&](const std::string& name, const EmsSpriteDesc& s) { return sheet.Element(name, 0, sheet.AddSprite(s), parent); };
  switch (at.part) {
    case kPad:
      sheet.Element("pad", 0, -1, parent);
      return;
    case kRankUnits:
      element("rank_units", art.Strip("rank_units", art.RankUnits(), plan.rankRight, mid - 25, kAlignRight, kDepthRowText));
      return;
    case kRankTens:
      element("rank_tens", art.Strip("rank_tens", art.RankTens(), plan.rankRight - art.TensOffset(kRankCell), mid - 25, kAlignRight, kDepthRowText));
      return;
    case kPicture:
      element("chara", art.Strip("chara", art.Pictures(), plan.pictureX, top + 12, kAlignLeft, kDepthRowPicture));
      return;
    case kTime: {
      const int node = sheet.Element("time", 0, -1, parent);
      art.Digits(node, 6, NumberRight(at.part, plan), valueMid - 20, 2);
      return;
    }
    case kScore: case kPoints: case kWins: case kCount: {
      const int nodes = at.part == kScore ? 8 : at.part == kPoints ? 7 : 3;
      const int node = sheet.Element("value", 0, -1, parent);
      art.Digits(node, nodes, NumberRight(at.part, plan), valueMid - 20);
      return;
    }
    case kPercent: {
      const int node = sheet.Element("percent", 0, -1, parent);
      art.Digits(node, 5, NumberRight(at.part, plan), valueMid - 20, 1);
      return;
    }
    case kWinsLabel:
      element("wins_label", art.Still("wins_label", art.Text("WINS", 24, 0xFFFFFFFFu, 0xFFC0C0C0u), plan.valueRight - 62, valueMid - 14, kAlignLeft, kDepthRowText));
      return;
    case kArrow:
      element("arrow", art.Strip("arrow", art.Arrows(), plan.arrowX, top + 8, kAlignLeft, kDepthRowText));
      return;
    case kPrevUnits:
      element("prev_units", art.Strip("prev_units", art.PrevUnits(), plan.prevRight, top + 46, kAlignRight, kDepthRowText));
      return;
    case kPrevTens:
      element("prev_tens", art.Strip("prev_tens", art.PrevTens(), plan.prevRight - art.TensOffset(kPrevRankCell), top + 46, kAlignRight, kDepthRowText));
      return;
    case kArea:
      element("area", art.Strip("area", art.Areas(), plan.areaX, mid - 16, kAlignLeft, kDepthRowText));
      return;
    case kAnchor:
      element("title_anchor", art.Still("title_anchor", art.Placeholder(), plan.anchorX, top + plan.anchorY, kAlignLeft, kDepthRowText));
      return;
    case kName:
      element("name", art.Still("name", art.Placeholder(), plan.nameX, top + plan.nameY, kAlignLeft, kDepthRowText));
      return;
    case kText1:
      element("text1", art.Still("text1", art.Placeholder(), plan.text1X, top + plan.textY, kAlignLeft, kDepthRowText));
      return;
    case kText2:
      element("text2", art.Still("text2", art.Placeholder(), plan.text2X, top + plan.textY, kAlignLeft, kDepthRowText));
      return;
    case kFlag:
      element("flag", art.Still("flag", art.FlagFrame(), plan.pictureX + (kPictureSize - kFlagSize) / 2.0f,
                                top + (kRowHeight - kFlagSize) / 2.0f, kAlignLeft, kDepthRowPicture));
      return;
    case kCharaName:
      element("chara_name", art.Strip("chara_name", art.Names(), plan.nameX, mid - 20, kAlignLeft, kDepthRowText));
      return;
    case kBar: {
      const int bar = art.Bar();
      EmsSpriteDesc s = art.Sheet().Gauge("bar", bar, art.F().X(540), art.F().Y(mid - 10), false, kDepthRowPicture);
      s.length = 1000;
      s.tracks[1]->length = 1000;
      s.tracks[1]->keys[1].frame = 1000;
      s.tracks[3]->length = 1000;
      s.tracks[3]->keys[1].frame = 1000;
      s.flags = kSheetPaused;
      element("bar", s);
      return;
    }
  }
}

// A column header: its text stands over the column of one part of the rows (for the picture
// and the guild flag centred over them, for names from where the names begin, for numbers up to
// where the numbers end). In the 640 x 480 layout the rows have no title, area, member count or
// second and third texts: such a column has no header there.
struct HeaderAt {
  Part part;
  const char* name;        // the header's element
  const char* label;
  const char* narrowLabel;  // null: no such column in the 640 x 480 layout
};

const std::vector<HeaderAt> kTimeHeaders = {{kRankUnits, "rank", "RANK", "RANK"},
                                            {kPicture, "chara", "FIGHTER", "CHARA"},
                                            {kName, "name", "NAME", "NAME"},
                                            {kTime, "value", "TIME LEFT", "TIME LEFT"}};
const std::vector<HeaderAt> kNetTimeHeaders = {{kRankUnits, "rank", "RANK", "RANK"},
                                               {kPicture, "chara", "FIGHTER", "CHARA"},
                                               {kName, "name", "NAME / SHOP", "NAME"},
                                               {kAnchor, "title", "TITLE", nullptr},
                                               {kArea, "area", "AREA", nullptr},
                                               {kTime, "value", "TIME LEFT", "TIME LEFT"}};
const std::vector<HeaderAt> kScoreHeaders = {{kRankUnits, "rank", "RANK", "RANK"},
                                             {kPicture, "chara", "FIGHTER", "CHARA"},
                                             {kName, "name", "NAME", "NAME"},
                                             {kScore, "value", "SCORE", "SCORE"}};
const std::vector<HeaderAt> kWinsHeaders = {{kRankUnits, "rank", "RANK", "RANK"},
                                            {kPicture, "chara", "FIGHTER", "CHARA"},
                                            {kName, "name", "NAME", "NAME"},
                                            {kWins, "value", "WINS", "WINS"}};
const std::vector<HeaderAt> kUsageHeaders = {{kRankUnits, "rank", "RANK", "RANK"},
                                             {kCharaName, "chara", "CHARACTER", "CHARACTER"},
                                             {kPercent, "value", "SHARE", "SHARE"}};
const std::vector<HeaderAt> kPointHeaders = {{kRankUnits, "rank", "RANK", "RANK"},
                                             {kPicture, "chara", "FIGHTER", "CHARA"},
                                             {kName, "name", "NAME / SHOP", "NAME"},
                                             {kAnchor, "title", "TITLE", nullptr},
                                             {kArea, "area", "AREA", nullptr},
                                             {kPoints, "value", "POINTS", "POINTS"},
                                             {kArrow, "prev", "PREV", "PREV"}};
const std::vector<HeaderAt> kGuildHeaders = {{kRankUnits, "rank", "RANK", "RANK"},
                                             {kFlag, "flag", "FLAG", "FLAG"},
                                             {kName, "name", "GUILD / LEADER", "GUILD"},
                                             {kCount, "count", "MEMBERS", nullptr},
                                             {kPoints, "value", "POINTS", "POINTS"},
                                             {kArrow, "prev", "PREV", "PREV"}};

void AddHeader(RankingArt& art, int strip, const HeaderAt& header, const RowPlan& plan) {
  const Frame& f = art.F();
  const char* label = f.narrow ? header.narrowLabel : header.label;
  if (label == nullptr) return;
  const int text = art.Sheet().Text(label, Style(f.P(20), 0xFFFFFFFFu, 0xFFC8D8FFu, 3));
  const float width = f.DesignX(static_cast<float>(art.Sheet().Rect(text).width));
  auto over = [&](float left, float pixels) { return left + (f.DesignX(static_cast<float>(f.P(pixels))) - width) / 2; };
  float left = 0.0f;
  switch (header.part) {
    case kRankUnits:  // the middle of the units node's cell, where ranks stand
      left = plan.rankRight - art.TensOffset(kRankCell) - width / 2;
      break;
    case kPicture: case kFlag:
      left = over(plan.pictureX, kPictureSize);
      break;
    case kCharaName:  // the picture and the name after it
      left = plan.pictureX;
      break;
    case kName:
      left = plan.nameX;
      break;
    case kAnchor:  // title pictures are drawn at their own size in the 1280 x 720 space
      left = plan.anchorX + (kTitleWidth - width) / 2;
      break;
    case kArea:
      left = over(plan.areaX, kAreaCell);
      break;
    case kArrow: {  // the arrow and the previous rank below it
      const float lo = std::min(plan.arrowX, plan.prevRight - 2 * art.TensOffset(kPrevRankCell));
      const float hi = std::max(plan.arrowX + f.DesignX(static_cast<float>(f.P(kArrowCell))), plan.prevRight);
      left = (lo + hi - width) / 2;
      break;
    }
    default:
      left = NumberRight(header.part, plan) - width;
      break;
  }
  art.Sheet().Element(header.name, 0, art.Sheet().AddSprite(art.Still(header.name, text, left, f.rowTop - 36, kAlignLeft)), strip);
}

// A row or tag element: its own sprite (a carrier for rows that slide out), then its parts in
// child order, pads where the layout has nothing the boards bind.
void AddRowElement(RankingArt& art, const std::string& name, const std::vector<PartAt>& parts, const RowPlan& plan,
                   float top, bool slidesOut, bool withBox) {
  const Frame& f = art.F();
  LayoutSheet& sheet = art.Sheet();
  int own = -1;
  if (slidesOut) {
    EmsSpriteDesc carrier = LayoutSheet::Carrier(name, 60);
    EmsTrackDesc move;
    move.length = 60;
    move.keys = {PositionKey(0, 0, 0, 0), PositionKey(10, 1, 0, 0), PositionKey(40, 0, f.X(-1400), 0)};
    carrier.tracks[4] = move;
    own = sheet.AddSprite(carrier);
  }
  const int row = sheet.Element(name, 0, own);
  int count = 0;
  for (const PartAt& p : parts) count = std::max(count, (f.narrow ? p.narrow : p.wide) + 1);
  for (int i = 0; i < count; ++i) {
    const PartAt* found = nullptr;
    for (const PartAt& p : parts) {
      if ((f.narrow ? p.narrow : p.wide) == i) found = &p;
    }
    if (found != nullptr) {
      AddPart(art, *found, row, plan, top);
    } else if (i == 0 && withBox) {
      sheet.Element("box", 0, sheet.AddSprite(art.Box("box", art.RowBox(), plan.left, top, plan.right, top + kRowHeight, kDepthRowBox)), row);
    } else {
      sheet.Element("pad", 0, -1, row);
    }
  }
}

// A caption: a still text (or picture) that may rise in or out with the page changes. They move
// up and down only: a caption going out or coming in stays over its own column, so that it never
// runs into the captions beside it.
enum Motion { kStill, kIn, kOut };

void AddCaption(RankingArt& art, const std::string& name, int region, float x, float y, Motion motion, float z = 0.0f) {
  LayoutSheet& sheet = art.Sheet();
  EmsSpriteDesc s = art.Still(name, region, x, y, kAlignLeft, z);
  const Frame& f = art.F();
  if (motion != kStill) {
    s.flags = 0;
    s.length = 60;
    const float px = f.X(x), py = f.Y(y), dy = f.Y(10);
    EmsTrackDesc move, colour;
    move.length = colour.length = 60;
    if (motion == kIn) {  // up from below
      move.keys = {PositionKey(0, 0, px, py + dy, z), PositionKey(10, 1, px, py + dy, z), PositionKey(50, 0, px, py, z)};
      colour.keys = {ColorKey(0, 0, 1, 1, 1, 0.0f), ColorKey(10, 1, 1, 1, 1, 0.0f), ColorKey(50, 0, 1, 1, 1, 1.0f)};
    } else {  // on up and away
      move.keys = {PositionKey(0, 0, px, py, z), PositionKey(10, 1, px, py, z), PositionKey(40, 0, px, py - dy, z)};
      colour.keys = {ColorKey(0, 0, 1, 1, 1, 1.0f), ColorKey(10, 1, 1, 1, 1, 1.0f), ColorKey(40, 0, 1, 1, 1, 0.0f)};
    }
    s.tracks[0] = move;
    s.tracks[2] = colour;
    s.tracks[3]->length = 60;
  }
  sheet.Element(f.narrow ? (name == "tag" ? "tag_640" : name + "640") : name, 0, sheet.AddSprite(s));
}

void AddCaptions(RankingArt& art) {
  const Frame& f = art.F();
  const TopBand& top = f.top;
  LayoutSheet& sheet = art.Sheet();
  const uint32_t white = 0xFFFFFFFFu, pale = 0xFFC8D8FFu, gold = 0xFFFFE070u, amber = 0xFFFFA020u;
  const int screen = sheet.Add(MakeBox(f.P(32), f.P(32), 0xFF10204Au, 0xFF04060Cu, 0, 0));
  EmsSpriteDesc background = art.Box("background", screen, 0, 0, 1280, f.DesignY(f.height), 20.0f);
  sheet.Element(f.Name("background"), 0, sheet.AddSprite(background));
  const int band = sheet.Add(MakeBox(f.P(32), f.P(32), 0xE0304080u, 0xE0182040u, 0, 0));
  EmsSpriteDesc teropBand = art.Box("terop", band, 0, 0, 1280, top.bandBottom, 5.0f);
  const int teropText = art.Text("VORLAX 4  RANKING", top.titleSize, white, pale);
  const int terop = sheet.Element(f.Name("terop"), 0, sheet.AddSprite(teropBand));
  sheet.Element("terop_text", 0, sheet.AddSprite(art.Still("terop_text", teropText, 640, top.titleY, kAlignCentre)), terop);
  const int plate = sheet.Add(MakeBox(16, 16, 0xF0304C88u, 0xF0101C34u, 0, 0));
  sheet.Element(f.Name("title_tag"), 0,
                sheet.AddSprite(art.Box("title_tag", plate, 30, top.plateTop, top.plateRight, top.plateBottom, 4.0f)));
  const struct {
    const char* name;
    const char* text;
  } titles[] = {{"title_TR", "TIME RANKING"},     {"title_SCR", "HIGH SCORE RANKING"},
                {"title_WNR", "WIN STREAK RANKING"}, {"title_CRR", "CHARACTER USAGE"},
                {"title_BP", "BATTLE POINT RANKING"}, {"title_GLD", "GUILD RANKING"}};
  for (const auto& t : titles) AddCaption(art, t.name, art.Text(t.text, 40, gold, amber), 50, top.pageTitleY, kStill);
  // Opaque, and reaching a row's pitch above the list: a row enters there (the boards place the
  // row above the first one a pitch higher) and must slide out from under the header. Stretched
  // over the screen's width from a picture wide enough that the texels its edges blend with the
  // atlas around it stay within a pixel or two of the edges, or the rows would show through there.
  const int headerBand = sheet.Add(MakeBox(f.P(512), f.P(64), 0xFF1A2646u, 0xFF101830u, 0, 0));
  const struct {
    const char* name;
    const char* exception;
    const std::vector<HeaderAt>* columns;
    float right;
  } headers[] = {{"tag_MTRrnk", "tag_TRrnk640", &kTimeHeaders, 900},  {"tag_NTRrnk", nullptr, &kNetTimeHeaders, 1240},
                 {"tag_SCRrnk", nullptr, &kScoreHeaders, 900},         {"tag_WNRrnk", nullptr, &kWinsHeaders, 900},
                 {"tag_CRRrnk", nullptr, &kUsageHeaders, 900},         {"tag_BPrnk", nullptr, &kPointHeaders, 1240},
                 {"tag_GLDrnk", nullptr, &kGuildHeaders, 1240}};
  for (const auto& h : headers) {
    // Both time headers become one 640 x 480 element: the time columns are the same.
    if (f.narrow && std::string(h.name) == "tag_NTRrnk") continue;
    EmsSpriteDesc strip = art.Box(h.name, headerBand, 32, f.rowTop - kRowPitch - 8, h.right + 8, f.rowTop, kDepthBand);
    const int node = sheet.Element(f.narrow && h.exception != nullptr ? h.exception : f.Name(h.name), 0, sheet.AddSprite(strip));
    const RowPlan& plan = h.right > 1000 ? kNetPlan : kLocalPlan;
    for (const HeaderAt& column : *h.columns) AddHeader(art, node, column, plan);
  }
  // Opaque, over the strip along the bottom where the arcade system writes the credit lines: the
  // lowest row slides out under it as the list moves down. Part of the band at the top, which
  // every board shows.
  EmsSpriteDesc creditBand = art.Box("credit_band", headerBand, 0, f.DesignY(f.height - kCreditStrip), 1280,
                                     f.DesignY(f.height), kDepthBand);
  sheet.Element("credit_band", 0, sheet.AddSprite(creditBand), terop);
  const int badge = art.Text("TOP RANKERS", 26, white, gold);
  const float badgeWidth = f.DesignX(static_cast<float>(sheet.Rect(badge).width));
  AddCaption(art, "tag", badge, top.badgeRight - badgeWidth, top.badgeY, kStill);
  const struct {
    const char* name;
    const char* text;
    float x;
    Motion motion;
  } ranges[] = {{"range_change_in_machine", "THIS CABINET", top.rangeX, kStill},
                {"range_out_national", "NATIONAL", top.rangeX, kOut},
                {"range_change_in_national", "NATIONAL", top.rangeX, kIn},
                {"range_change_in_area", "AREA", top.rangeX, kIn},
                {"type_out_total", "TOTAL", top.typeX, kOut},
                {"type_out_monthry", "MONTHLY", top.typeX, kOut},
                {"type_change_in_total", "TOTAL", top.typeX, kIn},
                {"type_change_in_monthry", "MONTHLY", top.typeX, kIn}};
  for (const auto& r : ranges) {
    AddCaption(art, r.name, art.Text(r.text, 30, white, 0xFFFFC0C0u), r.x, top.captionY, r.motion, 2.0f);
  }
  // The player's highlight bar and own-record panel.
  sheet.Element(f.Name("rnk_tag_player"), 0,
                sheet.AddSprite(art.Box("rnk_tag_player", art.Highlight(), 36, f.rowTop - 4, 904, f.rowTop + kRowHeight + 4, kDepthHighlight)));
  const int panelBox = sheet.Add(MakeBox(16, 16, 0xE0403018u, 0xE0181008u, 0, 0));
  const int panel = sheet.Element(
      f.Name("pscore_rnktag"), 0,
      sheet.AddSprite(art.Box("pscore_rnktag", panelBox, 920, f.rowTop, 1250, f.rowTop + 320, kDepthHighlight)));
  sheet.Element("label", 0,
                sheet.AddSprite(art.Still("label", art.Text("YOUR RECORD", 28, gold, amber), 940, f.rowTop + 12, kAlignLeft)),
                panel);
}

// The player tag inside the own-record panel: picture and rank on the first line, the name on
// the second, the value on the third.
void AddPlayerTag(RankingArt& art, const std::string& wide, const char* narrow, Part value, int valueIndex,
                  int nameIndex) {
  RowPlan tag = {920, 1250, 1110, 940, 940, 110, 1230, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  tag.valueDy = 130.0f;
  const std::vector<PartAt> parts = {{kPicture, 0, 0}, {kRankUnits, 1, 1}, {kRankTens, 2, 2},
                                     {value, valueIndex, valueIndex}, {kName, nameIndex, nameIndex}};
  AddRowElement(art, art.F().narrow ? std::string(narrow) : wide, parts, tag, art.F().rowTop + 50, false, false);
}

void AddRows(RankingArt& art) {
  const Frame& f = art.F();
  // The 640 x 480 network rows have no texts under the names: the names stand in the middle.
  RowPlan net = kNetPlan;
  if (f.narrow) net.nameY = kLocalPlan.nameY;
  const std::vector<PartAt> mtr = {{kPicture, 3, 1}, {kRankUnits, 4, 2}, {kRankTens, 5, 3}, {kTime, 6, 4}, {kName, 7, 5}};
  const std::vector<PartAt> scr = {{kPicture, 3, 1}, {kRankUnits, 4, 2}, {kRankTens, 5, 3}, {kScore, 7, 5}, {kName, 10, 8}};
  const std::vector<PartAt> wnr = {{kPicture, 3, 1}, {kRankUnits, 4, 2}, {kRankTens, 5, 3}, {kWins, 6, 4},
                                   {kWinsLabel, 7, 5}, {kName, 8, 6}};
  const std::vector<PartAt> crr = {{kPicture, 3, 1}, {kRankUnits, 4, 2}, {kRankTens, 5, 3}, {kPercent, 6, 4},
                                   {kCharaName, 8, 6}, {kBar, 11, -1}};
  const std::vector<PartAt> bp = {{kPicture, 3, 1},  {kRankUnits, 4, 2}, {kRankTens, 5, 3}, {kArrow, 6, 4},
                                  {kPoints, 7, 5},   {kArea, 8, -1},     {kAnchor, 9, -1},  {kPrevUnits, 10, 6},
                                  {kPrevTens, 11, 7}, {kName, 12, 8},     {kText2, 13, -1},  {kText1, 14, -1}};
  const std::vector<PartAt> gld = {{kFlag, 3, 1},      {kRankUnits, 4, 2}, {kRankTens, 5, 3}, {kArrow, 6, 4},
                                   {kPrevUnits, 7, 5}, {kPrevTens, 8, 6},  {kPoints, 9, 7},   {kCount, 10, -1},
                                   {kName, 11, 8},     {kText1, 12, -1}};
  const std::vector<PartAt> ntr = {{kPicture, 3, 1}, {kRankUnits, 4, 2}, {kRankTens, 5, 3}, {kTime, 6, 4}, {kArea, 7, -1},
                                   {kAnchor, 8, -1}, {kName, 9, 5},      {kText2, 10, -1},  {kText1, 11, -1}};
  AddRowElement(art, f.narrow ? "TR_rnktag640" : "MTR_rnktag", mtr, kLocalPlan, f.rowTop, false, true);
  AddRowElement(art, f.Name("SCR_rnktag"), scr, kLocalPlan, f.rowTop, false, true);
  AddRowElement(art, f.Name("WNR_rnktag"), wnr, kLocalPlan, f.rowTop, false, true);
  AddRowElement(art, f.Name("CRR_rnktag"), crr, kLocalPlan, f.rowTop, false, true);
  AddRowElement(art, f.Name("BP_rnktag"), bp, net, f.rowTop, false, true);
  AddRowElement(art, f.Name("BP_rnktag_out"), bp, net, f.rowTop, true, true);
  AddRowElement(art, f.Name("GLD_rnktag"), gld, net, f.rowTop, false, true);
  AddRowElement(art, f.Name("GLD_rnktag_out"), gld, net, f.rowTop, true, true);
  // The time rows of both rankings share one 640 x 480 element and its header; the network one
  // is made once, and its "out" rows stand where those rows stand.
  if (!f.narrow) AddRowElement(art, "NTR_rnktag", ntr, net, f.rowTop, false, true);
  AddRowElement(art, f.narrow ? "TR_rnktag_out640" : "NTR_rnktag_out", ntr, f.narrow ? kLocalPlan : net, f.rowTop,
                true, true);
  AddPlayerTag(art, "psc_MTR_rnktag", "psc_TR_rnktag640", kTime, 3, 4);
  AddPlayerTag(art, "pcr_SCR_rnktag", "psc_SCR_rnktag640", kScore, 4, 7);
  AddPlayerTag(art, "psc_WNR_rnktag", "psc_WNR_rnktag640", kWins, 3, 5);
}

void AddSound(CueSheetWriter& sheet, const std::string& name, uint32_t id, const std::vector<float>& samples) {
  sheet.AddCue(name, id, EncodeAdx({samples, samples}, AdxEncodeOptions()), static_cast<uint32_t>(samples.size()));
}

std::vector<float> Notes(const std::vector<int>& semitones, float seconds, float amplitude) {
  std::vector<float> out;
  for (int n : semitones) {
    std::vector<float> note = MakeTone(440.0f * std::pow(2.0f, n / 12.0f), seconds, amplitude, 48000);
    const size_t fade = std::min<size_t>(note.size() / 4, 480);
    for (size_t i = 0; i < fade; ++i) {
      note[i] *= static_cast<float>(i) / fade;
      note[note.size() - 1 - i] *= static_cast<float>(i) / fade;
    }
    out.insert(out.end(), note.begin(), note.end());
  }
  return out;
}

}  // namespace

int RankingPictureCharacter(int frame) {
  return frame >= 0 && frame < static_cast<int>(std::size(kPictureCharacter)) ? kPictureCharacter[frame] : -1;
}

int RankingNameCharacter(int frame) {
  return frame >= 0 && frame < static_cast<int>(std::size(kNameCharacter)) ? kNameCharacter[frame] : -1;
}

std::vector<std::string> RankingColumnLabels(const std::string& strip, bool narrow) {
  const struct {
    const char* strip;
    const std::vector<HeaderAt>* columns;
  } strips[] = {{"tag_MTRrnk", &kTimeHeaders},    {"tag_NTRrnk", &kNetTimeHeaders}, {"tag_SCRrnk", &kScoreHeaders},
                {"tag_WNRrnk", &kWinsHeaders},    {"tag_CRRrnk", &kUsageHeaders},   {"tag_BPrnk", &kPointHeaders},
                {"tag_GLDrnk", &kGuildHeaders}};
  std::vector<std::string> labels;
  for (const auto& s : strips) {
    if (strip != s.strip) continue;
    for (const HeaderAt& column : *s.columns) {
      const char* label = narrow ? column.narrowLabel : column.label;
      if (label != nullptr) labels.push_back(label);
    }
  }
  return labels;
}

Bytes MakeRankingPackage() {
  LayoutSheet sheet;
  for (const Frame& f : {kWide, kNarrow}) {
    RankingArt art(sheet, f);
    AddCaptions(art);
    AddRows(art);
  }
  const LayoutPackage package = sheet.Build();
  EmbWriter container;
  container.Add("ranking.tex.emb", package.texturePack);
  container.Add("ranking.ems", package.layout);
  return container.Build();
}

Bytes MakeRankingMusicSheet() {
  CueSheetWriter sheet;
  std::vector<int> theme;
  const int line[16] = {0, 4, 7, 12, 11, 7, 4, 7, 2, 5, 9, 14, 12, 9, 5, 9};
  for (int bar = 0; bar < 4; ++bar) {
    for (int n : line) theme.push_back(n - 12 + (bar >= 2 ? 5 : 0));
  }
  AddSound(sheet, "BGM_RANKING", 0, Notes(theme, 0.18f, 0.3f));
  // Nine short calls of the announcer: rising fanfare figures.
  for (int call = 1; call <= 9; ++call) {
    AddSound(sheet, "RNK_CALL_" + std::to_string(call), static_cast<uint32_t>(call),
             Notes({call - 5, call - 1, call + 2, call + 7}, 0.09f, 0.45f));
  }
  AddSound(sheet, "RNK_STING", 10, Notes({0, 7, 12}, 0.12f, 0.4f));
  AddSound(sheet, "RNK_PAGE", 11, Notes({12, 16, 19, 24}, 0.07f, 0.4f));
  return sheet.Build();
}

void BuildRankingContent(DataTree& tree) {
  tree.Write("Game\\Ranking\\CMN\\ranking.emz", WriteEmz(MakeRankingPackage()));
  tree.Write("Game\\Sound\\BGM_RNK.csb", MakeRankingMusicSheet());
}

}  // namespace datagen
