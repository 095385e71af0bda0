/*
 * Builds the three announcement packages. For each name a look (texts and colours) is chosen, and
 * AddScreen puts a band, a headline and a subline on one LayoutSheet, once per screen size. Both
 * screens must be added before Build, which yields the texture pack and the layout. These go into
 * an EMB container, and the container is compressed into the data tree as "<name>.emz".
 */
#include "tools/datagen/ChallengerContent.h"

#include "tools/datagen/CompressWriters.h"
#include "tools/datagen/EmbWriter.h"
#include "tools/datagen/HudArt.h"
#include "tools/datagen/LayoutSheet.h"

namespace datagen {

namespace {

// The layouts run a little longer than the screens show them (181 and 201 frames).
constexpr int16_t kLength = 210;
// The band's scale reaches its full value at frame 10. The subline's colour keys hold their last
// value at 0 until frame 24, then raise it to 1 by frame 36.
constexpr int16_t kBandOpen = 10;
constexpr int16_t kSublineFrom = 24;

// Scale is relative to 1280 x 720 and multiplies every size and offset: 0.5 halves them on the 640
// x 480 screen.
struct Screen {
  const char* layout;
  float width, height, scale;
};

// Track 1 is replaced by the opening scale keys. Tracks 0 and 3 are dereferenced, so Sprite must
// have filled them.
EmsSpriteDesc Band(LayoutSheet& sheet, int region, const Screen& screen) {
  EmsSpriteDesc s = sheet.Sprite("band", region, screen.width / 2, screen.height / 2, kAlignCentre, 10);
  s.flags = 0;
  s.length = kLength;
  EmsTrackDesc open;
  open.length = kLength;
  open.keys = {ScaleKey(0, 1, 0.0f, 0.2f), ScaleKey(kBandOpen, 0, 2.0f, 1.0f)};
  s.tracks[1] = open;
  // Every track is stretched to the sprite's length of 210 frames.
  s.tracks[0]->length = kLength;
  s.tracks[3]->length = kLength;
  return s;
}

EmsSpriteDesc Subline(LayoutSheet& sheet, int region, const Screen& screen) {
  // 58 pixels below centre at full scale; at scale 0.5 it is 240 + 29 = 269.
  EmsSpriteDesc s = sheet.Sprite("subline", region, screen.width / 2, screen.height / 2 + 58 * screen.scale,
                                 kAlignCentre, 0);
  s.flags = 0;
  s.length = kLength;
  EmsTrackDesc fade;
  fade.length = kLength;
  fade.keys = {ColorKey(0, 1, 1, 1, 1, 0.0f), ColorKey(kSublineFrom, 1, 1, 1, 1, 0.0f),
               ColorKey(kSublineFrom + 12, 0, 1, 1, 1, 1.0f)};
  s.tracks[2] = fade;
  s.tracks[0]->length = kLength;
  s.tracks[3]->length = kLength;
  return s;
}

void AddScreen(LayoutSheet& sheet, const IntrusionLook& look, const Screen& screen) {
  // The band is drawn at half the screen's width and stretched across it.
  const int band = sheet.Add(MakeBox(static_cast<int>(screen.width / 2), static_cast<int>(200 * screen.scale),
                                     look.bandTop, look.bandBottom, static_cast<int>(4 * screen.scale) + 1,
                                     look.accent));
  const int headline = sheet.Text(look.headline, Style(static_cast<int>(88 * screen.scale), look.textTop,
                                                       look.textBottom, static_cast<int>(5 * screen.scale) + 1));
  const int subline = sheet.Text(look.subline, Style(static_cast<int>(34 * screen.scale), 0xFFFFFFFFu,
                                                     0xFFD0D8E8u, 2));
  // The root element has parent -1; the three sprite elements hang under it.
  const int root = sheet.Element(screen.layout, 0, -1);
  sheet.Element("band", 0, sheet.AddSprite(Band(sheet, band, screen)), root);
  EmsSpriteDesc title = sheet.Sprite("headline", headline, screen.width / 2, screen.height / 2 - 22 * screen.scale,
                                     kAlignCentre, 0);
  // Here the headline moves 22 pixels above centre at full scale.
  LayoutSheet::PopIn(title, kLength, kLength - 1);
  sheet.Element("headline", 0, sheet.AddSprite(title), root);
  sheet.Element("subline", 0, sheet.AddSprite(Subline(sheet, subline, screen)), root);
}

}  // namespace

IntrusionLook IntrusionLookOf(const std::string& name) {
  // Any name other than "rival" or "secret" gets the challenger look, which is how "intrusion"
  // gets it.
  if (name == "rival") {
    return {"RIVAL APPROACHING", "Your destined opponent steps into the ring", 0xE0301010u, 0xE0100404u,
            0xFFFF6040u, 0xFFFFF0C0u, 0xFFFF8040u};
  }
  if (name == "secret") {
    return {"HIDDEN FIGHTER", "Someone strong has been watching you", 0xE0180C30u, 0xE008040Cu,
            0xFFB080FFu, 0xFFFFFFFFu, 0xFFC0A0FFu};
  }
  return {"CHALLENGER!", "A new player joins the fight", 0xE0102848u, 0xE0040C18u, 0xFFFFD040u,
          0xFFFFFFFFu, 0xFFFFD040u};
}

Bytes MakeIntrusionPackage(const std::string& name, const IntrusionLook& look) {
  // One sheet holds both screens, so a single texture pack and layout serve "Intrusion" and
  // "Intrusion_640".
  LayoutSheet sheet;
  AddScreen(sheet, look, Screen{"Intrusion", 1280.0f, 720.0f, 1.0f});
  AddScreen(sheet, look, Screen{"Intrusion_640", 640.0f, 480.0f, 0.5f});
  const LayoutPackage package = sheet.Build();
  EmbWriter container;
  container.Add(name + ".tex.emb", package.texturePack);
  container.Add(name + ".ems", package.layout);
  return container.Build();
}

void BuildChallengerContent(DataTree& tree) {
  // Each name becomes "Game\Intrusion\<name>.emz", and its look is chosen by that same name.
  for (const char* name : {"intrusion", "rival", "secret"}) {
    tree.Write(std::string("Game\\Intrusion\\") + name + ".emz",
               WriteEmz(MakeIntrusionPackage(name, IntrusionLookOf(name))));
  }
}

}  // namespace datagen
