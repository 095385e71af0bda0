/*
 * Builds the battle HUD packages. Each builder draws pictures into a LayoutSheet as atlas regions,
 * makes sprites from those regions with a place, an alignment and optional animation tracks, and
 * hangs the sprites on named elements; Build returns the layout and the texture pack together.
 * Per-player groups go through PerPlayer, which hands a builder a player index and a parent node,
 * and SideX, SideAnchor and SideAlign mirror the left player's placement for the right player.
 * BuildHudContent picks packages by name through BuildHudPackage, compresses them with WriteEmz
 * and writes them under Battle\Hud, then writes one comment container for every roster code.
 */
#include "tools/datagen/HudContent.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "tools/datagen/CompressWriters.h"
#include "tools/datagen/EmbWriter.h"
#include "tools/datagen/EmsWriter.h"
#include "tools/datagen/HudArt.h"
#include "tools/datagen/LayoutSheet.h"

namespace datagen {

namespace {

// Anchor bits are OR'd per element, side with vertical, such as kLeft | kTop for the left player's
// top row; 0 leaves an element unanchored.
constexpr uint32_t kLeft = 0x100, kRight = 0x200, kTop = 0x400, kBottom = 0x800;
constexpr uint32_t kPaused = 0x200;
constexpr float kScreenW = 1280.0f;
constexpr float kRoundNumberGap = 24.0f;  // between "ROUND" and the round's number
// The prompt to skip the entrances, centred above the arcade overlay's network icons (which
// take the bottom 30 pixels of the screen's middle) and below the result screen's message box
// (whose bottom edge is at 655).
constexpr float kSkipPromptY = 672.0f;


// Indexed by character number. HudCharacterName returns "FIGHTER" outside 0 to 26, and a name's
// first letter becomes that character's portrait initial.
const char* const kNames[27] = {"AKANE", "BRUNO", "CELINE", "DARIUS", "EMIKO", "FENRIR", "GRETA",
                                "HOLT",  "IRINA", "JUBEI",  "KASSIM", "LENA",  "MARCO",  "NADIA",
                                "OREN",  "PIA",   "QUINN",  "ROSA",   "SVEN",  "TOMAS",  "UMA",
                                "VIKTOR", "WREN", "XIAO",   "YARA",   "ZANE",  "ABEL"};


// Shared text styles: kCall for the large centre-screen calls, kLabel for small words, kDigit for
// counters, and kTimer for the round timer and its infinity sign.
const TextStyle kCall = Style(96, 0xFFFFF6C0u, 0xFFFF8A00u, 5);
const TextStyle kLabel = Style(22, 0xFFFFFFFFu, 0xFFC8D8FFu, 2);
const TextStyle kDigit = Style(30, 0xFFFFFFFFu, 0xFFE0E0E0u, 2);
const TextStyle kTimer = Style(64, 0xFFFFFFFFu, 0xFFFFD040u, 4);
// The trial clock's five digits and point fit inside the timer disc under its "TIME" label.
const TextStyle kTrialClock = Style(24, 0xFFFFFFFFu, 0xFFE0E0E0u, 2);
const TextStyle kMessage = Style(34, 0xFFFFFFFFu, 0xFFFFC040u, 3);


using Sheet = LayoutSheet;

// x is measured from the left edge for player 0 and from the right edge for player 1, so 30
// becomes 1250; with SideAlign the right player's picture ends where the left one's would begin,
// mirrored.
float SideX(int side, float x) { return side == 0 ? x : kScreenW - x; }
uint32_t SideAnchor(int side) { return (side == 0 ? kLeft : kRight) | kTop; }
Align SideAlign(int side) { return side == 0 ? kAlignLeft : kAlignRight; }

// ---- cockpit ----

// The trial clock ("175.46"): a row of five digits with the point, centred on (cx, cy). The disc
// is 120 pixels wide with a 4-pixel rim, so the row stays narrow and low enough that its corners
// keep off the rim.
void TrialClock(Sheet& sheet, int parent, float cx, float cy) {
  // The first digit's rect sets the step, so every digit advances by the width of the 0 picture.
  const std::vector<int> digits = sheet.Digits(kTrialClock);
  const int point = sheet.Text(".", kTrialClock);
  const AtlasRect& digit = sheet.Rect(digits[0]);
  const float step = static_cast<float>(digit.width);
  const float width = 5 * step + static_cast<float>(sheet.Rect(point).width);
  // The row is given its right end and its top. With a 16-pixel digit and an 8-pixel point it is
  // 88 wide, ends at cx + 44, and its top is half a digit's height above cy.
  sheet.HundredthsRow(parent, digits, point, 5, cx + width / 2, cy - digit.height / 2.0f, step, kTop);
}

HudPackage Cockpit() {
  Sheet sheet;
  // Regions are added in a fixed order, and each call returns the index that Sprite, Gauge or
  // Frames takes later.
  const int barFrame = sheet.Add(MakeBox(384, 30, 0xE0202838u, 0xE0101018u, 3, 0xFFE8E8F0u));
  const int vital = sheet.Add(MakeBox(372, 20, 0xFFFFF060u, 0xFFE09000u, 0, 0));
  const int vitalMax = sheet.Add(MakeBox(372, 20, 0xFFB8FF60u, 0xFF40B000u, 0, 0));
  const int recov = sheet.Add(MakeBox(372, 20, 0xFFFF8080u, 0xFFC02020u, 0, 0));
  const int flash = sheet.Add(MakeBox(384, 30, 0xA0FFFFFFu, 0x40FFFFFFu, 0, 0));
  const int secret = sheet.Add(MakeBox(384, 8, 0xFF303040u, 0xFF202028u, 1, 0xFF8080A0u));
  const int revFrame = sheet.Add(MakeBox(204, 16, 0xE0202838u, 0xE0101018u, 2, 0xFFD0D0E0u));
  const int revenge = sheet.Add(MakeBox(196, 8, 0xFF80C0FFu, 0xFF2060E0u, 0, 0));
  const int revOn = sheet.Text("REVENGE", Style(16, 0xFFC0E0FFu, 0xFF4090FFu, 2));
  const int revMax = sheet.Text("REVENGE MAX", Style(16, 0xFFFFFFFFu, 0xFF60B0FFu, 2));
  const int scFrame = sheet.Add(MakeBox(324, 22, 0xE0202838u, 0xE0101018u, 2, 0xFFD0D0E0u));
  const int sc = sheet.Add(MakeBox(316, 14, 0xFFFFE080u, 0xFFD08000u, 0, 0));
  const int part = sheet.Add(MakeBox(76, 6, 0xFFFFFFA0u, 0xFFFFC000u, 1, 0xFF805000u));
  const int partOn = sheet.Add(MakeBox(80, 12, 0xC0FFFFFFu, 0x60FFFFFFu, 0, 0));
  const int conbo = sheet.Text("SUPER", Style(20, 0xFFFFFFFFu, 0xFFB0B0B0u, 2));
  const int exOn = sheet.Text("SUPER", Style(20, 0xFFFFF0A0u, 0xFFFF9000u, 2));
  const int scMax = sheet.Text("MAX", Style(26, 0xFFFFFFFFu, 0xFFFF4040u, 3));
  const int plate = sheet.Add(MakeBox(300, 60, 0xC0182040u, 0xC0080C18u, 2, 0xFFB0B8D0u));
  // nameArea and bpArea are fully transparent boxes that only give their sprites a size.
  const int nameArea = sheet.Add(MakeBox(250, 28, 0x00000000u, 0x00000000u, 0, 0));
  const int bpArea = sheet.Add(MakeBox(160, 24, 0x00000000u, 0x00000000u, 0, 0));
  const int koFrame = sheet.Add(MakeDisc(120, 0xE0182030u, 4, 0xFFE8E8F0u));
  const int ko = sheet.Text("KO", Style(24, 0xFFFFFFFFu, 0xFFFFB040u, 3));
  const int infinity = sheet.Text("∞", kTimer);
  const int plus = sheet.Text("+10", Style(40, 0xFFA0FFA0u, 0xFF30C030u, 3));
  const std::vector<int> timerDigits = sheet.Digits(kTimer);
  const std::vector<int> digits = sheet.Digits(kDigit);
  std::vector<int> tags;
  // Each tag is fitted to a 56 x 30 canvas, so all seven frames of the player sprite share one
  // size whatever the word's width.
  for (const char* tag : {"1P", "2P", "3P", "4P", "CPU", "NET", "YOU"}) {
    tags.push_back(sheet.Add(Fit(RenderText(tag, Style(22, 0xFFFFFFFFu, 0xFFFFE060u, 2)), 56, 30)));
  }
  // Frame 0 is a dim empty disc and frames 1 to 8 are the coloured marks, nine frames in all.
  std::vector<int> marks = {sheet.Add(MakeDisc(22, 0x80101018u, 2, 0xFF909090u))};
  const uint32_t markColours[8] = {0xFFFFD040u, 0xFFFF6040u, 0xFF40A0FFu, 0xFF60E060u,
                                   0xFFE060FFu, 0xFFFFFFFFu, 0xFFFF9000u, 0xFF40E0E0u};
  for (uint32_t colour : markColours) marks.push_back(sheet.Add(MakeDisc(22, colour, 2, 0xFF202020u)));
  const int markGlow = sheet.Add(MakeBox(110, 26, 0xC0FFFFFFu, 0x40FFFFFFu, 0, 0));
  const int scoreLabel = sheet.Text("SCORE", kLabel);
  const int winsLabel = sheet.Text("WINS", kLabel);
  const int challenger = sheet.Text("CHALLENGER", Style(20, 0xFFFFFFFFu, 0xFFFF6060u, 2));
  const int eventFrame = sheet.Add(MakeBox(140, 36, 0xC0182040u, 0xC0080C18u, 2, 0xFFB0B8D0u));
  const int slash = sheet.Text("/", kDigit);
  const int clear = sheet.Text("CLEAR!", Style(30, 0xFFA0FFA0u, 0xFF20C020u, 3));
  const int fail = sheet.Text("FAILED", Style(30, 0xFFFFA0A0u, 0xFFE02020u, 3));
  const int timeLabel = sheet.Text("TIME", kLabel);

  // Shared, centred at the top: the timer plate, the KO emblem (its child pulses in danger) and
  // the two timer digits.
  const float cx = 640.0f;
  // The KO frame's depth 10 is deeper than the KO word's 1 and its glow's 0.
  sheet.Element("ko_frame", kTop, sheet.AddSprite(sheet.Sprite("ko_frame", koFrame, cx, 64, kAlignCentre, 10)));
  EmsSpriteDesc koSprite = sheet.Sprite("ko", ko, cx, 24, kAlignCentre, 1);
  EmsTrackDesc pulse;
  pulse.loop = true;
  pulse.length = 30;
  // The pulse loops over 30 with colour keys at 0 and 15, and the KO sprite's own length is set to
  // the same 30.
  pulse.keys = {ColorKey(0, 1, 1, 0.3f, 0.3f, 1), ColorKey(15, 1, 1, 1, 1, 0.2f)};
  koSprite.tracks[6] = pulse;
  koSprite.flags = 0;
  koSprite.length = 30;
  const int koElement = sheet.Element("ko", kTop, sheet.AddSprite(koSprite));
  EmsSpriteDesc koGlow = sheet.Sprite("ko_glow", ko, cx, 24, kAlignCentre, 0);
  koGlow.tracks[2] = ConstantTrack(ColorKey(0, 0, 1, 1, 1, 1, 0, 2));
  // The glow reuses the KO region with a constant colour track and hangs under the ko element, so
  // it follows that element.
  sheet.Element("ko_glow", kTop, sheet.AddSprite(koGlow), koElement);
  // time and trial_time are holders with no sprite (-1); their digits are attached under them.
  const int time = sheet.Element("time", kTop, -1);
  sheet.TwoDigits(time, timerDigits, cx + 34, 40, 36, kTop);
  sheet.Element("time_inf", kTop, sheet.AddSprite(sheet.Sprite("time_inf", infinity, cx, 76, kAlignCentre)));
  sheet.Element("timeleft", kTop, sheet.AddSprite(sheet.Sprite("timeleft", timeLabel, cx, 24, kAlignCentre)));
  TrialClock(sheet, sheet.Element("trial_time", kTop, -1), cx, 72);
  EmsSpriteDesc plusSprite = sheet.Sprite("pulus_count", plus, cx, 150, kAlignCentre);
  Sheet::PopIn(plusSprite, 60, 45);
  sheet.Element("pulus_count", kTop, sheet.AddSprite(plusSprite));
  // The frame-out carriers move the upper groups up and the lower ones down.
  EmsSpriteDesc top = Sheet::Carrier("frame_out_top", 30);
  EmsTrackDesc up;
  up.length = 30;
  up.keys = {PositionKey(0, 1, 0, 0), PositionKey(30, 0, 0, -260)};
  top.tracks[4] = up;
  sheet.AddSprite(top);
  EmsSpriteDesc bottom = Sheet::Carrier("frame_out_bottom", 30);
  // down copies up first, so the lower carrier has the same length and differs only in its keys,
  // ending 260 down.
  EmsTrackDesc down = up;
  down.keys = {PositionKey(0, 1, 0, 0), PositionKey(30, 0, 0, 260)};
  bottom.tracks[4] = down;
  sheet.AddSprite(bottom);
  EmsTrackDesc blink;
  blink.loop = true;
  blink.length = 40;
  // One looping track, 40 long with keys at 0 and 20, serves the three blink carriers and later
  // sc_loop.
  blink.keys = {ColorKey(0, 1, 1, 1, 1, 1), ColorKey(20, 1, 1, 1, 1, 0.35f)};
  for (const char* name : {"score_blink", "wins_blink", "challenger_blink"}) {
    EmsSpriteDesc s = Sheet::Carrier(name, 40);
    s.tracks[6] = blink;
    sheet.AddSprite(s);
  }

  // Per player, along the top from the outer edge: the vitality bar, then a row of tag, win
  // count and win marks, then face and name, then the score.
  auto side = [&](const std::string& name, uint32_t vertical, const std::function<EmsSpriteDesc(int)>& make) {
    // Each side call makes one element per player, named p1 or p2, anchored to that player's edge
    // plus the given vertical edge, carrying that player's sprite under the group's parent.
    sheet.PerPlayer(name, [&](int p, int parent) {
      return sheet.Element(p == 0 ? "p1" : "p2", (p == 0 ? kLeft : kRight) | vertical, sheet.AddSprite(make(p)), parent);
    });
  };
  const float barY = 26.0f;
  side("vital_frame", kTop, [&](int p) { return sheet.Sprite("vital_frame", barFrame, SideX(p, 30), barY, SideAlign(p), 10); });
  // The bars sit 6 in and 5 down inside the 384 x 30 frame, so a 372 x 20 bar leaves equal
  // margins: 30 + 6 + 372 = 408 = 30 + 384 - 6. The last Gauge argument is true for the right-hand
  // player.
  side("recov", kTop, [&](int p) { return sheet.Gauge("recov", recov, SideX(p, 36), barY + 5, p == 1, 6); });
  side("vital", kTop, [&](int p) { return sheet.Gauge("vital", vital, SideX(p, 36), barY + 5, p == 1, 5); });
  side("vital_max", kTop, [&](int p) { return sheet.Sprite("vital_max", vitalMax, SideX(p, 36), barY + 5, SideAlign(p), 5); });
  // With the frame 30 high from row 26, the strip at row 58 starts 2 pixels below it.
  side("vital_secret", kTop, [&](int p) { return sheet.Sprite("vital_secret", secret, SideX(p, 30), barY + 32, SideAlign(p), 4); });
  side("vital_frame_act", kTop, [&](int p) {
    // The flash plays once over 16, with colour keys at 0 and 16 and no loop.
    EmsSpriteDesc s = sheet.Sprite("vital_frame_act", flash, SideX(p, 30), barY, SideAlign(p), 1);
    s.flags = 0;
    s.length = 16;
    EmsTrackDesc fade;
    fade.length = 16;
    fade.keys = {ColorKey(0, 1, 1, 1, 1, 1, 0, 2), ColorKey(16, 0, 1, 1, 1, 0, 0, 2)};
    s.tracks[2] = fade;
    return s;
  });
  // The cockpit leaves the screen by two carriers (frame_out_top up 260 pixels, frame_out_bottom
  // down 260): the revenge gauge and the super-combo group go down with the lower carrier, so they
  // stand along the bottom; the score, wins and event counter go up with the upper one, so they
  // stand near the top. Either group placed on the other side would cross the result screen.
  // The revenge gauge ends where the super-combo gauge ends, its word above it: on a 4:3 display
  // the two sides' gauges close in on the middle, and the skip prompt stands between them.
  const float scY = 680.0f, scEnd = 354.0f;
  // revX = 354 - 204 = 150, so the 204-wide revenge frame ends at 354, where the 324-wide
  // super-combo frame from 30 ends. revY = 656 puts it 24 above the gauge row at 680.
  const float revX = scEnd - 204.0f, revY = scY - 24;
  side("revenge_frame", kBottom, [&](int p) { return sheet.Sprite("revenge_frame", revFrame, SideX(p, revX), revY, SideAlign(p), 10); });
  // The 196 x 8 revenge bar sits 4 in on every side of the 204 x 16 frame.
  side("revenge", kBottom, [&](int p) { return sheet.Gauge("revenge", revenge, SideX(p, revX + 4), revY + 4, p == 1); });
  // The two revenge words share one place, 20 above the frame at 636.
  side("revenge_on", kBottom, [&](int p) { return sheet.Sprite("revenge_on", revOn, SideX(p, revX), revY - 20, SideAlign(p), 1); });
  side("revenge_max", kBottom, [&](int p) { return sheet.Sprite("revenge_max", revMax, SideX(p, revX), revY - 20, SideAlign(p), 1); });
  const float rowY = 84.0f;
  side("player", kTop, [&](int p) { return sheet.Frames("player", tags, SideX(p, 30), rowY, SideAlign(p)); });
  sheet.PerPlayer("wins", [&](int p, int parent) {
    const int holder = sheet.Element(p == 0 ? "p1" : "p2", SideAnchor(p),
                                     sheet.AddSprite(sheet.Sprite("wins", winsLabel, SideX(p, 96), rowY + 4, SideAlign(p))), parent);
    // The win digits are given a right end of 200 for the left player and 1120 for the right, 18
    // apart.
    const float right = p == 0 ? 200.0f : kScreenW - 96.0f - 64.0f;
    sheet.TwoDigits(holder, digits, right, rowY, 18, SideAnchor(p));
    return holder;
  });
  sheet.PerPlayer("winmark", [&](int p, int parent) {
    const int holder = sheet.Element(p == 0 ? "p1" : "p2", 0, -1, parent);
    for (int i = 0; i < 4; ++i) {
      // Marks stand at 398, 372, 346 and 320 from the player's edge, centred, with mark 0 nearest
      // the middle of the screen on either side.
      const float x = SideX(p, 398 - 26.0f * i);
      sheet.Element("m" + std::to_string(i), SideAnchor(p),
                    sheet.AddSprite(sheet.Frames("mark", marks, x, rowY + 14, kAlignCentre)), holder);
    }
    return holder;
  });
  side("winmark_blink", kTop, [&](int p) {
    // The glow is centred at 359, the middle of the four marks ((398 + 320) / 2). Its 110 width
    // covers them, since the 22-pixel discs span 307 to 411, which is 104.
    EmsSpriteDesc s = sheet.Sprite("winmark_blink", markGlow, SideX(p, 359), rowY + 14, kAlignCentre, 0);
    s.flags = 0;
    s.length = 24;
    EmsTrackDesc fade;
    fade.length = 24;
    fade.keys = {ColorKey(0, 1, 1, 1, 1, 1, 0, 2), ColorKey(24, 0, 1, 1, 1, 0, 0, 2)};
    s.tracks[2] = fade;
    return s;
  });
  // The challenger sprite gets eight frames, all the same region.
  side("charanger", kTop, [&](int p) { return sheet.Frames("charanger", std::vector<int>(8, challenger), SideX(p, 96), rowY + 2, SideAlign(p)); });
  side("user_plate", kTop, [&](int p) { return sheet.Sprite("user_plate", plate, SideX(p, 100), 122, SideAlign(p), 10); });
  for (const char* name : {"user_name", "user_bp"}) {
    const bool isName = std::string(name) == "user_name";
    side(name, kTop, [&](int p) {
      EmsSpriteDesc s = sheet.Sprite(name, isName ? nameArea : bpArea, SideX(p, 110), isName ? 124 : 152, SideAlign(p));
      // Both transparent areas carry the same constant filter track.
      s.tracks[7] = ConstantTrack(FilterKey(0, 0, 128, 0, 0, 0));
      return s;
    });
  }
  // Along the bottom: the super-combo gauge with its four parts, the revenge gauge above it.
  side("sc_frame", kBottom, [&](int p) { return sheet.Sprite("sc_frame", scFrame, SideX(p, 30), scY, SideAlign(p), 10); });
  // The 316 x 14 bar sits 4 in on every side of the 324 x 22 frame.
  side("sc", kBottom, [&](int p) { return sheet.Gauge("sc", sc, SideX(p, 34), scY + 4, p == 1); });
  side("conbo", kBottom, [&](int p) { return sheet.Sprite("conbo", conbo, SideX(p, 30), scY - 26, SideAlign(p)); });
  side("ex_on", kBottom, [&](int p) { return sheet.Sprite("ex_on", exOn, SideX(p, 30), scY - 26, SideAlign(p)); });
  side("sc_max", kBottom, [&](int p) {
    // MAX is aligned toward the screen's middle at scEnd. It ends at 354 for the left player and
    // starts at 1280 - 354 = 926 for the right one, flush with the gauge frame's end.
    EmsSpriteDesc s = sheet.Sprite("sc_max", scMax, SideX(p, scEnd), scY - 6, p == 0 ? kAlignRight : kAlignLeft);
    Sheet::PopIn(s, 30, 40);
    // Removes the last key that PopIn put in track 2, so that track ends on the key before it.
    s.tracks[2]->keys.pop_back();
    return s;
  });
  side("sc_loop", kBottom, [&](int p) {
    EmsSpriteDesc s = sheet.Sprite("sc_loop", scMax, SideX(p, scEnd), scY - 6, p == 0 ? kAlignRight : kAlignLeft);
    s.flags = 0;
    s.length = 40;
    s.tracks[2] = blink;
    return s;
  });
  for (const char* name : {"sc_part", "sc_part_on"}) {
    const bool on = std::string(name) == "sc_part_on";
    sheet.PerPlayer(name, [&](int p, int parent) {
      const int holder = sheet.Element(p == 0 ? "p1" : "p2", 0, -1, parent);
      for (int i = 0; i < 4; ++i) {
        // Parts stand at 34, 113, 192 and 271, 79 apart and 76 wide each, so the last ends at 347,
        // inside the gauge bar's end at 350.
        const float x = SideX(p, 34 + 79.0f * i);
        // The lit overlay is 80 x 12 at scY + 1, larger than the 76 x 6 part at scY + 8, and fades
        // once over 20.
        EmsSpriteDesc s = on ? sheet.Sprite("part_on", partOn, x, scY + 1, SideAlign(p), 0)
                             : sheet.Sprite("part", part, x, scY + 8, SideAlign(p), 1);
        if (on) {
          s.flags = 0;
          s.length = 20;
          EmsTrackDesc fade;
          fade.length = 20;
          fade.keys = {ColorKey(0, 1, 1, 1, 1, 1, 0, 2), ColorKey(20, 0, 1, 1, 1, 0, 0, 2)};
          s.tracks[2] = fade;
        }
        sheet.Element("s" + std::to_string(i), (p == 0 ? kLeft : kRight) | kBottom, sheet.AddSprite(s), holder);
      }
      return holder;
    });
  }
  // Under the face and name: the score, or in an event battle the event counter.
  const float counterY = 196.0f;
  sheet.PerPlayer("score", [&](int p, int parent) {
    const int holder = sheet.Element(p == 0 ? "p1" : "p2", SideAnchor(p),
                                     sheet.AddSprite(sheet.Sprite("score", scoreLabel, SideX(p, 30), counterY + 4, SideAlign(p))), parent);
    // The score label starts at 30, and its eight digits, 18 apart, end at 254 for the left player
    // or 1174 for the right.
    const float right = p == 0 ? 254.0f : kScreenW - 106.0f;
    sheet.DigitRow(holder, digits, 8, right, counterY, 18, SideAnchor(p));
    return holder;
  });
  side("event_counter_frame", kTop, [&](int p) { return sheet.Sprite("event_counter_frame", eventFrame, SideX(p, 30), counterY - 2, SideAlign(p), 10); });
  // "current / target": two numbers of two digits, and the slash between them on their line,
  // its middle level with theirs and half-way across the gap.
  const float digitStep = 18.0f, digitWidth = static_cast<float>(sheet.Rect(digits[0]).width);
  const float digitMiddle = counterY + static_cast<float>(sheet.Rect(digits[0]).height) / 2.0f;
  auto counterRight = [&](int p, bool isMax) { return p == 0 ? (isMax ? 160.0f : 90.0f) : kScreenW - (isMax ? 40.0f : 110.0f); };
  for (const char* name : {"event_counter", "event_counter_max"}) {
    const bool isMax = std::string(name) == "event_counter_max";
    sheet.PerPlayer(name, [&](int p, int parent) {
      const uint32_t anchor = SideAnchor(p);
      // The slash goes half-way between the current count's right end and the target's left edge,
      // which is the target's right end less one step and one digit width. For the left player
      // with a 14-pixel digit: (90 + 160 - 18 - 14) / 2 = 109.
      const float gapMiddle = (counterRight(p, false) + counterRight(p, true) - digitStep - digitWidth) / 2.0f;
      const int holder = sheet.Element(p == 0 ? "p1" : "p2", anchor,
                                       isMax ? sheet.AddSprite(sheet.Sprite("slash", slash, gapMiddle, digitMiddle, kAlignCentre)) : -1,
                                       parent);
      sheet.DigitRow(holder, digits, 2, counterRight(p, isMax), counterY, digitStep, anchor);
      return holder;
    });
  }
  for (const char* name : {"event_counter_clear", "event_counter_fail"}) {
    const bool isClear = std::string(name) == "event_counter_clear";
    side(name, kTop, [&](int p) {
      // CLEAR! and FAILED are centred 250 from the player's edge, on the counter's row, and pop
      // in.
      EmsSpriteDesc s = sheet.Sprite(name, isClear ? clear : fail, SideX(p, 250), counterY + 16, kAlignCentre);
      Sheet::PopIn(s, 120, 100);
      return s;
    });
  }
  return sheet.Build();
}

// ---- announcements ----

HudPackage Announce() {
  Sheet sheet;
  struct Call {
    const char* name;
    const char* text;
  };
  const Call calls[] = {{"round", "ROUND"},        {"final_round", "FINAL ROUND"},
                        {"extra_round", "EXTRA ROUND"}, {"fight", "FIGHT!"},
                        {"ko", "K.O."},            {"double_ko", "DOUBLE K.O."},
                        {"timeover", "TIME OVER"}, {"draw", "DRAW GAME"},
                        {"perfect", "PERFECT"},    {"you_win", "YOU WIN"},
                        {"you_lose", "YOU LOSE"}};
  // "ROUND" and its number read as one line centred on the screen: the number (every one on a
  // canvas of the widest, left-aligned) follows the word after a narrow gap. A match has at most
  // seven rounds, so the numbers are the nine digits, all as wide as the canvas: a wider number
  // on it would leave every shorter one off the screen's middle by half the difference.
  std::vector<Image> numberImages;
  int numberWidth = 0, numberHeight = 0;
  // All nine numbers are rendered first, so the widest width and tallest height are known before
  // the line is centred.
  for (int n = 0; n < 9; ++n) {
    numberImages.push_back(RenderText(std::to_string(n + 1), kCall));
    numberWidth = std::max(numberWidth, numberImages.back().width);
    numberHeight = std::max(numberHeight, numberImages.back().height);
  }
  const int roundWord = sheet.Text("ROUND", kCall);
  const float wordWidth = static_cast<float>(sheet.Rect(roundWord).width);
  // The line is the word, the gap and the widest number together, centred on 640. With a 300-wide
  // word and 60-wide numbers it is 384 wide and starts at 448: the word is centred at 598 and the
  // numbers start at 772.
  const float lineLeft = 640.0f - (wordWidth + kRoundNumberGap + static_cast<float>(numberWidth)) / 2.0f;
  for (const Call& call : calls) {
    // Only round uses the shifted centre and the shared ROUND region; every other call renders its
    // own text centred at 640.
    const bool round = std::string(call.name) == "round";
    const int region = round ? roundWord : sheet.Text(call.text, kCall);
    const float x = round ? lineLeft + wordWidth / 2.0f : 640.0f;
    EmsSpriteDesc s = sheet.Sprite(call.name, region, x, 330, kAlignCentre);
    Sheet::PopIn(s, 90, 75);
    sheet.Element(call.name, 0, sheet.AddSprite(s));
  }
  std::vector<int> numbers;
  // Each number is fitted to the widest canvas, so every frame shares one size and one left edge.
  for (const Image& image : numberImages) numbers.push_back(sheet.Add(Fit(image, numberWidth, numberHeight)));
  EmsSpriteDesc carrier = Sheet::Carrier("round_number", 90);
  EmsTrackDesc fade;
  fade.length = 90;
  // Colour keys at 0, 6, 75 and 90 take the last value from 0 to 1, hold it, and return it to 0
  // over the carrier's 90.
  fade.keys = {ColorKey(0, 1, 1, 1, 1, 0), ColorKey(6, 0, 1, 1, 1, 1), ColorKey(75, 1, 1, 1, 1, 1),
               ColorKey(90, 0, 1, 1, 1, 0)};
  carrier.tracks[2] = fade;
  carrier.copyBits = 0x20;
  const int holder = sheet.Element("round_number", 0, sheet.AddSprite(carrier));
  // A left-aligned sprite stands on its top edge: the canvas is lifted by half its height.
  const float numberLeft = lineLeft + wordWidth + kRoundNumberGap;
  // Row 330 less half the canvas height puts the numbers' middle level with the word, which is
  // centred at 330.
  const float numberTop = 330.0f - static_cast<float>(numberHeight) / 2.0f;
  sheet.Element("number", 0, sheet.AddSprite(sheet.Frames("number", numbers, numberLeft, numberTop, kAlignLeft)), holder);
  return sheet.Build();
}

// ---- characters ----

HudPackage Character(int c) {
  Sheet sheet;
  const std::string name = HudCharacterName(c);
  const Image nameText = RenderText(name, Style(24, 0xFFFFFFFFu, 0xFFD0E0FFu, 2));
  // The name is fitted to 240 x 32 twice, once with the default alignment and once right-aligned,
  // and nameRegions[p] below picks one per player.
  const int nameRegions[2] = {sheet.Add(Fit(nameText, 240, 32)), sheet.Add(Fit(nameText, 240, 32, kAlignRight))};
  const int winsRegion = sheet.Add(Fit(RenderText(name + " WINS", kCall), 1000, 120, kAlignCentre));
  // The portrait colour comes from the character number: 0 gives 0xFF406080 and 1 gives
  // 0xFF406437. The mask keeps 24 bits and the top byte makes the colour opaque.
  const uint32_t hue = 0xFF000000u | static_cast<uint32_t>((c * 0x3B7u + 0x406080u) & 0xFFFFFFu);
  Image face = MakeBox(64, 64, hue, 0xFF101018u, 3, 0xFFFFFFFFu);
  const Image initial = RenderText(name.substr(0, 1), Style(40, 0xFFFFFFFFu, 0xFFE0E0E0u, 2));
  // The initial is stamped centred on the portrait wherever its alpha exceeds 0x80, by copying the
  // pixel instead of blending; pixels outside 64 x 64 are skipped.
  for (int y = 0; y < initial.height && y < 64; ++y) {
    for (int x = 0; x < initial.width && x < 64; ++x) {
      const uint32_t px = initial.pixels[static_cast<size_t>(y) * initial.width + x];
      const int tx = (64 - initial.width) / 2 + x, ty = (64 - initial.height) / 2 + y;
      if ((px >> 24) > 0x80 && tx >= 0 && ty >= 0 && tx < 64 && ty < 64) face.pixels[static_cast<size_t>(ty) * 64 + tx] = px;
    }
  }
  const int faceRegion = sheet.Add(face);
  const int flagRegion = sheet.Add(Fit(RenderText(name, Style(40, 0xFFFFFFFFu, 0xFFFFD060u, 3)), 400, 60, kAlignCentre));
  for (const char* element : {"name", "face"}) {
    const bool isName = std::string(element) == "name";
    sheet.PerPlayer(element, [&](int p, int parent) {
      // The name goes 102 from the player's edge on row 136, and the face 30 from the edge on row
      // 120 at depth 2.
      EmsSpriteDesc s = isName ? sheet.Sprite("name", nameRegions[p], SideX(p, 102), 136, SideAlign(p))
                               : sheet.Sprite("face", faceRegion, SideX(p, 30), 120, SideAlign(p), 2);
      return sheet.Element(p == 0 ? "p1" : "p2", SideAnchor(p), sheet.AddSprite(s), parent);
    });
  }
  EmsSpriteDesc wins = sheet.Sprite("wins", winsRegion, 640, 330, kAlignCentre);
  Sheet::PopIn(wins, 120, 100);
  sheet.Element("wins", 0, sheet.AddSprite(wins));
  // Only the flag is anchored, to the top edge; the win call is unanchored at the screen's centre.
  sheet.Element("flag", kTop, sheet.AddSprite(sheet.Sprite("flag", flagRegion, 640, 170, kAlignCentre)));
  return sheet.Build();
}

// ---- messages ----

HudPackage Message() {
  Sheet sheet;
  const std::vector<int> digits = sheet.Digits(Style(40, 0xFFFFFFFFu, 0xFFFFC040u, 3));
  const std::vector<int> small = sheet.Digits(Style(24, 0xFFFFFFFFu, 0xFFE0E0E0u, 2));
  auto popup = [&](const std::string& name, int region, int digitCount, const std::vector<int>& digitSet,
                   float y, float digitStep) {
    sheet.PerPlayer(name, [&](int p, int parent) {
      // The left player's messages start at 150 and the right player's at 1280 - 300 = 980, both
      // left-aligned.
      const float x = p == 0 ? 150.0f : kScreenW - 300.0f;
      EmsSpriteDesc s = sheet.Sprite(name, region, x, y, kAlignLeft);
      Sheet::PopIn(s, 90, 75);
      const int holder = sheet.Element(p == 0 ? "p1" : "p2", (p == 0 ? kLeft : kRight), sheet.AddSprite(s), parent);
      // The pop-in hands its own position, scale and colour to its children, so the digits are
      // placed relative to the word: on its line, ending just left of it.
      if (digitCount > 0) sheet.DigitRow(holder, digitSet, digitCount, -10, -6, digitStep, p == 0 ? kLeft : kRight);
      return holder;
    });
  };
  // The combo's count and word on top, its points on the line below. Under them the column of
  // the other messages: the combo's grade and the bonuses take its first line, a second message
  // its next one (the part moves it one line of 69 down). Without points the part lifts the
  // grade by 35, into the points' line.
  constexpr float kComboY = 240.0f;
  // The rows follow from the combo's row 240: its points at 284, the other messages at 319, and a
  // bonus's points at 360.
  constexpr float kComboPointsY = kComboY + 44.0f;
  constexpr float kEventY = kComboPointsY + 35.0f;
  constexpr float kEventPointsY = kEventY + 41.0f;  // a bonus's points, right under its word
  popup("combo", sheet.Text("COMBO", kMessage), 2, digits, kComboY, 30);
  const int pts = sheet.Text("PTS", Style(22, 0xFFFFFFFFu, 0xFFE0E0E0u, 2));
  popup("combo_pts", pts, 7, small, kComboPointsY, 16);
  popup("bonus_pts", pts, 7, small, kEventPointsY, 16);
  const char* words[][2] = {{"first_attack", "FIRST ATTACK"}, {"reversal", "REVERSAL"},
                            {"technical", "TECHNICAL"},       {"counter_hit", "COUNTER HIT"},
                            {"super_cancel", "SUPER CANCEL"}, {"stun", "STUN!"},
                            {"sc_finish", "SUPER FINISH"},    {"uc_finish", "ULTRA FINISH"},
                            {"good", "GOOD"},   {"great", "GREAT"},     {"wonderful", "WONDERFUL"},
                            {"fantastic", "FANTASTIC"},       {"amazing", "AMAZING"},
                            {"marvelous", "MARVELOUS"}};
  // The fourteen words carry no digits and all share the messages' row at kEventY.
  for (const auto& word : words) popup(word[0], sheet.Text(word[1], kMessage), 0, digits, kEventY, 0);
  return sheet.Build();
}

// ---- continue, pause, result, icons, comments ----

HudPackage Continue() {
  Sheet sheet;
  const int sign = sheet.Text("CONTINUE?", kCall);
  const std::vector<int> digits = sheet.Digits(Style(120, 0xFFFFFFFFu, 0xFFFF6060u, 5));
  sheet.PerPlayer("continue", [&](int p, int parent) {
    return sheet.Element(p == 0 ? "p1" : "p2", 0, sheet.AddSprite(sheet.Sprite("continue", sign, p == 0 ? 400 : 880, 260, kAlignCentre)), parent);
  });
  sheet.PerPlayer("count", [&](int p, int parent) {
    const int holder = sheet.Element(p == 0 ? "p1" : "p2", 0, -1, parent);
    // Each digit 0 to 9 is its own element, named by the digit, all at one place and each with its
    // own pop-in.
    for (int n = 0; n < 10; ++n) {
      EmsSpriteDesc s = sheet.Sprite("digit", digits[n], p == 0 ? 400 : 880, 420, kAlignCentre);
      Sheet::PopIn(s, 80, 70);
      sheet.Element(std::to_string(n), 0, sheet.AddSprite(s), holder);
    }
    return holder;
  });
  sheet.Element("gameover", 0, sheet.AddSprite(sheet.Sprite("gameover", sheet.Text("GAME OVER", kCall), 640, 360, kAlignCentre)));
  return sheet.Build();
}

HudPackage Pause() {
  Sheet sheet;
  // The part draws deepest first, and sprites of one depth in no set order: the dim sheet over
  // the battle lies deepest, the menu's panel above it, the title, choices and arrow on top.
  sheet.Element("fade", 0, sheet.AddSprite([&] {
    EmsSpriteDesc s = sheet.Sprite("fade", sheet.Add(MakeBox(16, 16, 0xA0000000u, 0xA0000000u, 0, 0)), 0, 0, kAlignLeft, 10);
    // The 16 x 16 dim box, scaled 80 by 45 from its top-left alignment at (0, 0), covers 1280 x
    // 720.
    s.tracks[1] = ConstantTrack(ScaleKey(0, 0, 80.0f, 45.0f));
    return s;
  }()));
  sheet.Element("frame", 0, sheet.AddSprite(sheet.Sprite("frame", sheet.Add(MakeBox(420, 360, 0xE0203050u, 0xE0101828u, 3, 0xFFE0E8FFu)), 640, 380, kAlignCentre, 5)));
  sheet.Element("pause", 0, sheet.AddSprite(sheet.Sprite("pause", sheet.Text("PAUSE", Style(56, 0xFFFFFFFFu, 0xFFB0C8FFu, 3)), 640, 240, kAlignCentre)));
  const char* choices[][2] = {{"continue", "CONTINUE"}, {"restart", "RESTART"}, {"select", "CHARACTER SELECT"}, {"exit", "EXIT"}};
  for (int i = 0; i < 4; ++i) {
    // Each choice has a lit and a dim picture, both fitted to 300 x 40, as frames 0 and 1 of its
    // sprite; rows are 56 apart from 320.
    const int lit = sheet.Add(Fit(RenderText(choices[i][1], Style(30, 0xFFFFFFFFu, 0xFFFFE060u, 2)), 300, 40));
    const int dim = sheet.Add(Fit(RenderText(choices[i][1], Style(30, 0xFF9098A8u, 0xFF707888u, 2)), 300, 40));
    sheet.Element(choices[i][0], 0, sheet.AddSprite(sheet.Frames(choices[i][0], {lit, dim}, 500, 320 + 56.0f * i, kAlignLeft)));
  }
  const int arrow = sheet.Text("▶", Style(30, 0xFFFFE060u, 0xFFFF9000u, 2));
  EmsSpriteDesc a = sheet.Sprite("arrow", arrow, 470, 320, kAlignLeft);
  EmsTrackDesc steps;
  steps.length = 4;
  // The arrow's position track has one key per choice at times 0 to 3, each at x 462 on that
  // choice's row, over a length of 4.
  for (int i = 0; i < 4; ++i) steps.keys.push_back(PositionKey(static_cast<int16_t>(i), 0, 462, 320 + 56.0f * i));
  a.tracks[0] = steps;
  a.length = 4;
  sheet.Element("arrow", 0, sheet.AddSprite(a));
  const int tags[2] = {sheet.Text("1P", kLabel), sheet.Text("2P", kLabel)};
  sheet.PerPlayer("player", [&](int p, int parent) {
    return sheet.Element(p == 0 ? "p1" : "p2", 0, sheet.AddSprite(sheet.Sprite("player", tags[p], 460, 230, kAlignLeft)), parent);
  });
  return sheet.Build();
}

HudPackage Result() {
  Sheet sheet;
  const TextStyle big = Style(44, 0xFFFFFFFFu, 0xFFFFD060u, 3);
  const TextStyle line = Style(28, 0xFFFFFFFFu, 0xFFD0D8F0u, 2);
  const std::vector<int> digits = sheet.Digits(line);
  // Depth orders the draws (the deeper, the earlier): the backdrop circle, then the translucent
  // panels, then their words and numbers on top.
  auto place = [&](const std::string& name, int region, float x, float y, Align align = kAlignLeft, float z = 0.0f) {
    return sheet.Element(name, 0, sheet.AddSprite(sheet.Sprite(name, region, x, y, align, z)));
  };
  // Depths: the circle at 12 is drawn first, then the frames at 10, then the inner frames at 8,
  // and the words and numbers at the default 0 last.
  constexpr float kCircle = 12.0f, kPanel = 10.0f, kInner = 8.0f;
  // A number is a holder with no sprite plus a row of digits, 20 apart, ending at right.
  auto number = [&](const std::string& name, int count, float right, float y) {
    const int holder = sheet.Element(name, 0, -1);
    sheet.DigitRow(holder, digits, count, right, y, 20, 0);
  };
  place("title", sheet.Text("RESULT", Style(64, 0xFFFFFFFFu, 0xFFFFB040u, 4)), 640, 90, kAlignCentre);
  place("circle", sheet.Add(MakeDisc(200, 0x30FFFFFFu, 4, 0x80FFFFFFu)), 640, 360, kAlignCentre, kCircle);
  place("text_frame", sheet.Add(MakeBox(900, 70, 0xC0101828u, 0xC0080C14u, 2, 0xFFB0B8D0u)), 640, 620, kAlignCentre, kPanel);
  place("result_frameVS", sheet.Add(MakeBox(700, 300, 0xC0182040u, 0xC0080C18u, 3, 0xFFE0E8FFu)), 640, 350, kAlignCentre, kPanel);
  place("result_frame_grade", sheet.Add(MakeBox(600, 150, 0x60203060u, 0x60101830u, 2, 0xFFB0B8D0u)), 640, 380, kAlignCentre, kInner);
  place("result_frame_BP", sheet.Add(MakeBox(600, 50, 0x60203060u, 0x60101830u, 2, 0xFFB0B8D0u)), 640, 500, kAlignCentre, kInner);
  place("win", sheet.Text("WIN", big), 640, 230, kAlignCentre);
  place("lose", sheet.Text("LOSE", Style(44, 0xFFB0C0FFu, 0xFF4060C0u, 3)), 640, 230, kAlignCentre);
  std::vector<int> grades;
  for (const char* g : {"S", "A", "B", "C", "D"}) grades.push_back(sheet.Text(g, big));
  // Each grade row has its word at 400 and a right-aligned grade sprite at 860 with frames S, A,
  // B, C and D; rows are 44 apart from 320, and each grade sits 4 pixels above its word's row.
  const char* gradeRows[][3] = {{"offence", "OFFENCE", "grade_ofc"}, {"diffence", "DEFENCE", "grade_dfc"}, {"technique", "TECHNIQUE", "grade_tec"}};
  for (int i = 0; i < 3; ++i) {
    place(gradeRows[i][0], sheet.Text(gradeRows[i][1], line), 400, 320 + 44.0f * i);
    sheet.Element(gradeRows[i][2], 0, sheet.AddSprite(sheet.Frames(gradeRows[i][2], grades, 860, 316 + 44.0f * i, kAlignRight)));
  }
  place("BP", sheet.Text("BP", line), 400, 488);
  number("BP_score", 8, 880, 488);
  place("class_up", sheet.Text("CLASS UP!", Style(36, 0xFFA0FFA0u, 0xFF20C020u, 3)), 640, 560, kAlignCentre);
  place("class_down", sheet.Text("CLASS DOWN", Style(36, 0xFFFFA0A0u, 0xFFE02020u, 3)), 640, 560, kAlignCentre);
  // result_frame, 700 x 330 and centred at 380, is the panel behind the bonus rows below.
  place("result_frame", sheet.Add(MakeBox(700, 330, 0xC0182040u, 0xC0080C18u, 3, 0xFFE0E8FFu)), 640, 380, kAlignCentre, kPanel);
  const char* rows[][2] = {{"vital", "VITAL BONUS"}, {"time", "TIME BONUS"}, {"complete", "STRAIGHT BONUS"}, {"perfect", "PERFECT BONUS"}};
  // Four bonus rows, 50 apart from 250, with words at 330 and six-digit scores ending at 940;
  // TOTAL follows at 470 with eight digits.
  for (int i = 0; i < 4; ++i) {
    place(rows[i][0], sheet.Text(rows[i][1], line), 330, 250 + 50.0f * i);
    number(std::string(rows[i][0]) + "_score", 6, 940, 250 + 50.0f * i);
  }
  place("total", sheet.Text("TOTAL", big), 330, 470);
  number("total_score", 8, 940, 474);
  return sheet.Build();
}

HudPackage Icon() {
  Sheet sheet;
  std::vector<int> tags;
  for (const char* tag : {"1P", "2P", "3P", "4P", "CPU", "NET", "YOU"}) {
    // Each tag is fitted to 64 x 34, so the player and weapon sprites' seven frames share one
    // size.
    tags.push_back(sheet.Add(Fit(RenderText(tag, Style(26, 0xFFFFFFFFu, 0xFFFFE060u, 3)), 64, 34)));
  }
  // The player and weapon icons stand over points the icon part projects onto the screen from
  // its top-left corner, whatever the screen's size: anchored to that corner, which stays put
  // when a 4:3 display narrows the screen (the middle, where an unanchored node is placed from,
  // moves 160 pixels left with it).
  EmsSpriteDesc player = sheet.Frames("player", tags, 0, -40, kAlignCentre);
  sheet.Element("player", kLeft | kTop, sheet.AddSprite(player));
  // The weapon tag stands 20 above its point and the player tag 40 above.
  sheet.Element("weapon", kLeft | kTop, sheet.AddSprite(sheet.Frames("weapon", tags, 0, -20, kAlignCentre)));
  EmsTrackDesc bob;
  bob.loop = true;
  bob.length = 40;
  // The bob moves 8 up by key 20 and loops over 40.
  bob.keys = {PositionKey(0, 1, 0, 0), PositionKey(20, 1, 0, -8)};
  for (const char* name : {"player_act", "weapon_act", "pelu_cnt_act"}) {
    EmsSpriteDesc s = Sheet::Carrier(name, 40);
    s.tracks[4] = bob;
    s.flags = 0;
    s.copyBits = 0;
    s.tracks[6] = ConstantTrack(ColorKey(0, 0, 1, 1, 1, 1), 40);
    sheet.AddSprite(s);
  }
  const char* cards[][2] = {{"card_info", "CARD UPDATING..."}, {"card_info_end", "CARD UPDATED"}, {"card_info_failed", "CARD ERROR"}};
  for (const auto& card : cards) {
    const int region = sheet.Text(card[1], Style(24, 0xFFFFFFFFu, 0xFFA0E0FFu, 2));
    // Only the end and error messages pop in; the updating message has no animation.
    const bool ends = std::string(card[0]) != "card_info";
    sheet.PerPlayer(card[0], [&](int p, int parent) {
      EmsSpriteDesc s = sheet.Sprite(card[0], region, SideX(p, 30), 660, SideAlign(p));
      if (ends) Sheet::PopIn(s, 120, 100);
      return sheet.Element(p == 0 ? "p1" : "p2", (p == 0 ? kLeft : kRight) | kBottom, sheet.AddSprite(s), parent);
    });
  }
  const int coin = sheet.Add(MakeDisc(36, 0xFFFFD040u, 3, 0xFF906000u));
  const std::vector<int> digits = sheet.Digits(kDigit);
  sheet.PerPlayer("pelu_icon", [&](int p, int parent) {
    // The coin is centred 60 from the player's edge on row 600.
    EmsSpriteDesc s = sheet.Sprite("pelu_icon", coin, SideX(p, 60), 600, kAlignCentre);
    return sheet.Element(p == 0 ? "p1" : "p2", (p == 0 ? kLeft : kRight) | kBottom, sheet.AddSprite(s), parent);
  });
  sheet.PerPlayer("pelu_count", [&](int p, int parent) {
    const int holder = sheet.Element(p == 0 ? "p1" : "p2", (p == 0 ? kLeft : kRight) | kBottom, -1, parent);
    // Four digits, 20 apart, end at 170 for the left player and at 1280 - 90 = 1190 for the right.
    sheet.DigitRow(holder, digits, 4, SideX(p, p == 0 ? 170 : 90), 584, 20, (p == 0 ? kLeft : kRight) | kBottom);
    return holder;
  });
  sheet.Element("skip", kBottom, sheet.AddSprite(sheet.Sprite("skip", sheet.Text("PRESS START TO SKIP", kLabel), 640, kSkipPromptY, kAlignCentre)));
  return sheet.Build();
}

HudPackage Comment() {
  Sheet sheet;
  // The comment area is a fully transparent 880 x 48 box, the same size as each text from
  // CommentTexture.
  const int area = sheet.Add(MakeBox(880, 48, 0x00000000u, 0x00000000u, 0, 0));
  sheet.Element("comment", 0, sheet.AddSprite(sheet.Sprite("comment", area, 640, 620, kAlignCentre)));
  return sheet.Build();
}

// A comment texture: one line of text in the comment area's 880 x 48 rectangle.
Bytes CommentTexture(const std::string& text) {
  // The atlas is 1024 wide by default. One 880 x 48 image padded to 882 x 50 gives a 64-high
  // texture, packed as an EMB container and compressed with WriteEmz.
  Atlas atlas;
  atlas.Add(Fit(RenderText(text, Style(30, 0xFFFFFFFFu, 0xFFE8E8FFu, 2)), 880, 48));
  return WriteEmz(atlas.Pack());
}

}  // namespace

std::string HudRosterCode(int c) {
  char code[8];
  // "%02d" pads to two digits: 7 gives F07 and 18 gives F18.
  std::snprintf(code, sizeof code, "F%02d", c);
  return code;
}

std::string HudCharacterName(int c) { return c >= 0 && c < 27 ? kNames[c] : "FIGHTER"; }

// The result screen shows the same comment whether its player won or lost, so no line claims
// an outcome: each is a word to the opponent that reads right either way.
std::string HudOpponentComment(int opponent) {
  static const char* const kLines[4] = {"%s, that was a fight worth having.",
                                        "We will meet again, %s.",
                                        "%s... I will remember this bout.",
                                        "Until the next bell, %s."};
  const std::string name = HudCharacterName(opponent);
  char line[96];
  // The index wraps into 0 to 3 even for a negative opponent, since -1 gives 3. Names of up to 7
  // letters ("FIGHTER") keep each line well under 96 bytes.
  std::snprintf(line, sizeof line, kLines[(opponent % 4 + 4) % 4], name.c_str());
  return line;
}

std::string HudRandomComment(int number) {
  static const char* const kLines[5] = {"Every fight teaches me something.", "What a bout that was.",
                                        "Back to training tomorrow.",
                                        "The crowd got a real fight today.",
                                        "Hands up, chin down. Always."};
  // Any number outside 1 to 5 gives an empty string.
  return number >= 1 && number <= 5 ? kLines[number - 1] : "";
}

std::string HudSpecialComment(int number) {
  return number == 0 ? "The road goes on." : number == 1 ? "The final bell has rung." : "";
}

HudPackage BuildHudPackage(const std::string& name, int character) {
  // Names must match exactly. Any other name, "comment" included, gives the comment package, and
  // character is read only for "chara".
  if (name == "cockpit") return Cockpit();
  if (name == "message") return Message();
  if (name == "announce") return Announce();
  if (name == "result") return Result();
  if (name == "pause") return Pause();
  if (name == "continue") return Continue();
  if (name == "icon") return Icon();
  if (name == "chara") return Character(character);
  return Comment();
}

void BuildHudContent(DataTree& tree) {
  // The Chara and Comment folders are made before anything is written into them.
  tree.MakeFolder("Battle\\Hud\\CMN\\Chara");
  tree.MakeFolder("Battle\\Hud\\ENG\\Chara");
  tree.MakeFolder("Battle\\Hud\\JPN\\Chara");
  tree.MakeFolder("Battle\\Hud\\ENG\\Comment");
  tree.MakeFolder("Battle\\Hud\\JPN\\Comment");
  for (const char* name : {"cockpit", "message", "announce", "result", "pause", "continue", "icon"}) {
    const HudPackage package = BuildHudPackage(name);
    // Every layout goes to CMN. Every texture goes there too except the cockpit's, which is
    // written with the same bytes to ENG and JPN.
    tree.Write(std::string("Battle\\Hud\\CMN\\") + name + ".ems.emz", WriteEmz(package.layout));
    const Bytes texture = WriteEmz(package.texturePack);
    if (std::string(name) == "cockpit") {
      tree.Write("Battle\\Hud\\ENG\\cockpit.tex.emz", texture);
      tree.Write("Battle\\Hud\\JPN\\cockpit.tex.emz", texture);
    } else {
      tree.Write(std::string("Battle\\Hud\\CMN\\") + name + ".tex.emz", texture);
    }
  }
  for (int c = 0; c < 27; ++c) {
    const HudPackage package = BuildHudPackage("chara", c);
    // Only character 0's layout is written, as the one chara layout; the other characters' layouts
    // are built and not written.
    if (c == 0) tree.Write("Battle\\Hud\\CMN\\chara.ems.emz", WriteEmz(package.layout));
    const Bytes texture = WriteEmz(package.texturePack);
    // Characters 8, 9, 11 and 17 get the same texture in both the ENG and JPN Chara folders; every
    // other character gets one in CMN, named by its roster code, such as F08.tex.emz.
    const bool language = c == 8 || c == 9 || c == 11 || c == 17;
    for (const char* folder : language ? std::vector<const char*>{"ENG", "JPN"} : std::vector<const char*>{"CMN"}) {
      tree.Write(std::string("Battle\\Hud\\") + folder + "\\Chara\\" + HudRosterCode(c) + ".tex.emz", texture);
    }
  }
  tree.Write("Battle\\Hud\\CMN\\comment.ems.emz", WriteEmz(BuildHudPackage("comment").layout));
  // Every character's comment container holds the same lines: one about each opponent, five
  // random, six for the mobile service and two specials.
  EmbWriter comments;
  // The entries go in this order: one per opponent roster code, RND_01 to RND_05, MBL_01 to MBL_06
  // all with the same line, then SPC_00 and SPC_01.
  for (int c = 0; c < kHudCommentOpponents; ++c) {
    comments.Add(HudRosterCode(c) + ".tex.emz", CommentTexture(HudOpponentComment(c)));
  }
  for (int i = 1; i <= 5; ++i) {
    char item[24];
    std::snprintf(item, sizeof item, "RND_%02d.tex.emz", i);
    comments.Add(item, CommentTexture(HudRandomComment(i)));
  }
  for (int i = 1; i <= 6; ++i) {
    char item[24];
    std::snprintf(item, sizeof item, "MBL_%02d.tex.emz", i);
    comments.Add(item, CommentTexture("Check your card for today's ranking!"));
  }
  for (int i = 0; i <= 1; ++i) {
    char item[24];
    std::snprintf(item, sizeof item, "SPC_%02d.tex.emz", i);
    comments.Add(item, CommentTexture(HudSpecialComment(i)));
  }
  const Bytes container = comments.Build();
  // The single container is written for roster codes F00 to F18 in both languages: 38 files with
  // the same bytes.
  for (int c = 0; c < 19; ++c) {
    tree.Write("Battle\\Hud\\ENG\\Comment\\" + HudRosterCode(c) + ".emb", container);
    tree.Write("Battle\\Hud\\JPN\\Comment\\" + HudRosterCode(c) + ".emb", container);
  }
}

}  // namespace datagen
