#include "tools/datagen/AttractContent.h"

#include <string>
#include <vector>

#include "platform/video/Device.h"
#include "tools/datagen/BattleMusicContent.h"
#include "tools/datagen/CompressWriters.h"
#include "tools/datagen/DdsWriter.h"
#include "tools/datagen/EmbWriter.h"
#include "tools/datagen/LayoutSheet.h"

namespace datagen {

namespace {

struct TextLine {
  std::string text;
  TextStyle style;
};

// A screen picture: a vertical gradient and lines of text centred one below the other around
// the middle, with a gap between lines.
Image NoticePicture(int width, int height, uint32_t top, uint32_t bottom,
                    const std::vector<TextLine>& lines, int gap) {
  Image canvas = MakeBox(width, height, top, bottom, 0, 0);
  std::vector<Image> rendered;
  int total = 0;
  for (const TextLine& line : lines) {
    rendered.push_back(RenderText(line.text, line.style));
    total += rendered.back().height + gap;
  }
  int y = (height - total + gap) / 2;
  for (const Image& image : rendered) {
    Blit(canvas, image, (width - image.width) / 2, y);
    y += image.height + gap;
  }
  return canvas;
}

// Sizes scale with the picture's height, so the 640 x 480 set reads the same.
int Px(int height, int size) { return size * height / 540; }

Image WarningPicture(int width, int height) {
  const TextStyle title = Style(Px(height, 64), 0xFFFFE040u, 0xFFFF9020u, 3);
  const TextStyle body = Style(Px(height, 24), 0xFFFFFFFFu, 0xFFD0D0D0u, 2);
  return NoticePicture(width, height, 0xFF200808u, 0xFF000000u,
                       {{"WARNING", title},
                        {"", body},
                        {"A very small number of people may have seizures when they", body},
                        {"see flashing lights or patterns. If you or anyone in your", body},
                        {"family has ever had one, ask a doctor before playing.", body},
                        {"", body},
                        {"Play in a lit room, keep your distance from the screen", body},
                        {"and take a break when you feel tired.", body}},
                       Px(height, 6));
}

Image CopyrightPicture(int width, int height) {
  const TextStyle mark = Style(Px(height, 56), 0xFFFFFFFFu, 0xFF80B0FFu, 3);
  const TextStyle body = Style(Px(height, 22), 0xFFE0E0E0u, 0xFFB0B0B0u, 2);
  return NoticePicture(width, height, 0xFF080C18u, 0xFF000000u,
                       {{"VORLAX 4", mark},
                        {"", body},
                        {"(C) 2026 THE VORLAX PROJECT", body},
                        {"Characters, stages, music and program made by the project team.", body},
                        {"Unauthorised copying, hiring or public performance prohibited.", body}},
                       Px(height, 10));
}

// The project's mark: a ringed disc with "VX" in it over the project's name.
Image MakerLogo(int width, int height) {
  Image canvas = Blank(width, height, 0xFFFFFFFFu);
  const int disc = Px(height, 180);
  Blit(canvas, MakeDisc(disc, 0xFF1848A0u, Px(height, 10), 0xFFE0A020u), (width - disc) / 2,
       height / 2 - disc + Px(height, 20));
  const Image vx = RenderText("VX", Style(Px(height, 88), 0xFFFFFFFFu, 0xFFD0E0FFu, 0));
  Blit(canvas, vx, (width - vx.width) / 2, height / 2 - disc / 2 + Px(height, 20) - vx.height / 2);
  const Image name = RenderText("THE VORLAX PROJECT", Style(Px(height, 44), 0xFF1848A0u, 0xFF103070u, 0));
  Blit(canvas, name, (width - name.width) / 2, height / 2 + Px(height, 50));
  return canvas;
}

// The mark of the project's own sound and movie kit.
Image KitLogo(int width, int height) {
  Image canvas = MakeBox(width, height, 0xFF101010u, 0xFF000000u, 0, 0);
  const int bar = Px(height, 16);
  for (int i = 0; i < 5; ++i) {
    const int h = Px(height, 30 + 22 * ((i * 3) % 5));
    Blit(canvas, MakeBox(bar, h, 0xFF40E0A0u, 0xFF108060u, 0, 0),
         width / 2 - 3 * bar + i * (bar + bar / 4), height / 2 - h);
  }
  const Image name = RenderText("VX SOUND & MOVIE KIT", Style(Px(height, 40), 0xFFFFFFFFu, 0xFF90F0C0u, 2));
  Blit(canvas, name, (width - name.width) / 2, height / 2 + Px(height, 30));
  const Image note = RenderText("audio and movie playback by the Vorlax project",
                                Style(Px(height, 20), 0xFFB0B0B0u, 0xFF808080u, 0));
  Blit(canvas, note, (width - note.width) / 2, height / 2 + Px(height, 90));
  return canvas;
}

using PictureMaker = Image (*)(int width, int height);

// The wide picture at 960 x 540 (drawn over the whole screen) and the 640 x 480 one.
void WritePicturePair(DataTree& tree, const std::string& folder, const std::string& base,
                      PictureMaker make) {
  tree.Write(folder + "\\" + base + "_1280x720.emb", PicturePack(base + ".dds", make(960, 540), true));
  tree.Write(folder + "\\" + base + "_640x480.emb", PicturePack(base + ".dds", make(640, 480), true));
}

// One element of the title layout: a still picture centred at (x, y), scaled.
int TitleSprite(LayoutSheet& sheet, int parent, const std::string& name, int region, float x,
                float y, float scale, float z) {
  EmsSpriteDesc s = sheet.Sprite(name, region, x, y, kAlignCentre, z);
  if (scale != 1.0f) s.tracks[1] = ConstantTrack(ScaleKey(0, 0, scale, scale));
  return sheet.Element(name, 0, sheet.AddSprite(s), parent);
}

// The demo battle's caption: drawn at its own size centred at (1054, 128) on 1280 x 720 and at
// (520, 76) on 640 x 480, where it must end inside the picture: 520 + 110 leaves a 10-pixel margin.
Image DemoCaption() {
  Image canvas = MakeBox(220, 56, 0xC0101830u, 0xC0000000u, 3, 0xFFE0A020u);
  const Image text = RenderText("DEMO PLAY", Style(34, 0xFFFFE060u, 0xFFFF9020u, 3));
  Blit(canvas, text, (canvas.width - text.width) / 2, (canvas.height - text.height) / 2);
  return canvas;
}

// A block of credit lines on a clear picture: a heading and names below it.
Image CreditBlock(int width, int height, const std::string& heading,
                  const std::vector<std::string>& names) {
  Image canvas = Blank(width, height, 0x00000000u);
  const int headingSize = height / (static_cast<int>(names.size()) + 3) + 6;
  const Image title = RenderText(heading, Style(headingSize, 0xFFFFE080u, 0xFFFFA020u, 2));
  Blit(canvas, title, (width - title.width) / 2, 2);
  int y = title.height + 6;
  const int nameSize = headingSize * 3 / 4;
  for (const std::string& name : names) {
    const Image line = RenderText(name, Style(nameSize, 0xFFFFFFFFu, 0xFFD0D0FFu, 2));
    Blit(canvas, line, (width - line.width) / 2, y);
    y += line.height;
  }
  return canvas;
}

Image RollBackground(uint32_t top, uint32_t bottom) {
  Image canvas = MakeBox(320, 180, top, bottom, 0, 0);
  for (int i = 0; i < 40; ++i) {
    // A few faint stars.
    const int x = (i * 97 + 13) % 320, y = (i * 53 + 7) % 180;
    canvas.pixels[static_cast<size_t>(y) * 320 + x] = 0xFF8090B0u;
  }
  return canvas;
}

// The end roll's pictures, half the size the 640 x 480 roll shows them: backgrounds 0 and 1, the scroll
// pictures 2-4 and 7-13, the pages 5 and 6.
Bytes EndRollPack(bool small) {
  // Both sets keep their pictures small (the pack is read whole into one buffer); the wide roll
  // draws them at twice the size.
  const int k = 1;
  (void)small;
  auto size = [&](int w, int h) { return std::pair<int, int>{w * k / 2, h * k / 2}; };
  std::vector<std::pair<std::string, Image>> pictures(14);
  pictures[0] = {"back_a.dds", RollBackground(0xFF0A1030u, 0xFF000000u)};
  pictures[1] = {"back_b.dds", RollBackground(0xFF301020u, 0xFF000000u)};
  auto block = [&](int index, int w, int h, const std::string& heading,
                   const std::vector<std::string>& names) {
    const auto [bw, bh] = size(w, h);
    pictures[index] = {"roll_" + std::to_string(index) + ".dds", CreditBlock(bw, bh, heading, names)};
  };
  block(2, 324, 76, "VORLAX 4", {"FIGHTERS OF THE FOUR WINDS"});
  block(3, 324, 76, "DIRECTION", {"THE VORLAX PROJECT TEAM"});
  block(4, 324, 76, "GAME DESIGN", {"BATTLE AND CHARACTER TEAM"});
  block(7, 312, 120, "PROGRAM", {"SCENE AND MENU TEAM", "BATTLE SYSTEM TEAM", "GRAPHICS TEAM"});
  block(8, 312, 120, "CHARACTERS AND STAGES", {"MODEL TEAM", "MOTION TEAM", "STAGE TEAM"});
  block(9, 312, 120, "MUSIC AND SOUND", {"SYNTHESISER TEAM", "SOUND EFFECT TEAM"});
  block(10, 312, 120, "NETWORK AND CABINET", {"LAN TEAM", "ONLINE SERVICE TEAM"});
  block(11, 312, 120, "NETWORK AND CABINET", {"LAN TEAM", "ONLINE SERVICE TEAM", "LOCAL STAFF"});
  block(12, 312, 60, "SPECIAL THANKS", {"EVERY PLAYER", "AND YOU"});
  block(13, 312, 60, "SPECIAL THANKS", {"EVERY PLAYER", "OUR PLAY TESTERS", "AND YOU"});
  const auto [p1w, p1h] = size(572, 222);
  Image first = Blank(p1w, p1h, 0xFF000000u);
  const Image presented = RenderText("PRESENTED BY", Style(p1h / 8, 0xFFD0D0D0u, 0xFFA0A0A0u, 0));
  const Image team = RenderText("THE VORLAX PROJECT", Style(p1h / 4, 0xFFFFFFFFu, 0xFF80B0FFu, 2));
  Blit(first, presented, (p1w - presented.width) / 2, p1h / 4);
  Blit(first, team, (p1w - team.width) / 2, p1h / 2);
  pictures[5] = {"page_1.dds", first};
  const auto [p2w, p2h] = size(590, 102);
  Image second = Blank(p2w, p2h, 0xFF000000u);
  const Image thanks = RenderText("THANK YOU FOR PLAYING", Style(p2h / 2, 0xFFFFE080u, 0xFFFFA020u, 2));
  Blit(second, thanks, (p2w - thanks.width) / 2, (p2h - thanks.height) / 2);
  pictures[6] = {"page_2.dds", second};
  EmbWriter pack;
  for (const auto& [name, picture] : pictures) {
    DdsSpec spec;
    spec.width = static_cast<uint32_t>(picture.width);
    spec.height = static_cast<uint32_t>(picture.height);
    const Image& image = picture;
    pack.Add(name, WriteDds(spec, [&](uint32_t, uint32_t, uint32_t x, uint32_t y) {
               return image.pixels[static_cast<size_t>(y) * image.width + x];
             }));
  }
  return pack.Build();
}

}  // namespace

Bytes EndRollPictures(bool small) { return EndRollPack(small); }

Bytes PicturePack(const std::string& name, const Image& picture, bool opaque) {
  DdsSpec spec;
  spec.format = opaque ? platform::kFmtDxt1 : platform::kFmtA8R8G8B8;
  spec.width = static_cast<uint32_t>(picture.width);
  spec.height = static_cast<uint32_t>(picture.height);
  EmbWriter pack;
  pack.Add(name, WriteDds(spec, [&](uint32_t, uint32_t, uint32_t x, uint32_t y) {
             return picture.pixels[static_cast<size_t>(y) * picture.width + x];
           }));
  return pack.Build();
}

Bytes MakeTitlePackage() {
  LayoutSheet sheet;
  const int backdrop = sheet.Add(MakeBox(320, 180, 0xFF0A1A40u, 0xFF02040Cu, 0, 0));
  const int band = sheet.Add(MakeBox(320, 24, 0x80E0A020u, 0x20E0A020u, 0, 0));
  const int logo = sheet.Text("VORLAX 4", Style(120, 0xFFFFFFFFu, 0xFF70A8FFu, 6));
  const int sub = sheet.Text("FIGHTERS OF THE FOUR WINDS", Style(36, 0xFFFFE080u, 0xFFFFA020u, 3));
  const int credit = sheet.Text("(C) 2026 THE VORLAX PROJECT", Style(20, 0xFFD0D0D0u, 0xFFA0A0A0u, 2));
  // The wide layout on 1280 x 720, the other on 640 x 480. No start prompt of its own: the
  // arcade system's prompt line and coin status plate already ask for coins and START.
  const int wide = sheet.Element("title", 0, -1);
  TitleSprite(sheet, wide, "backdrop", backdrop, 640, 360, 4.0f, 10.0f);
  TitleSprite(sheet, wide, "band", band, 640, 330, 4.0f, 8.0f);
  TitleSprite(sheet, wide, "logo", logo, 640, 260, 1.0f, 0.0f);
  TitleSprite(sheet, wide, "sub", sub, 640, 372, 1.0f, 0.0f);
  // Above the news ticker's band (47 pixels above the bottom) and below the coin status plate.
  TitleSprite(sheet, wide, "copyright", credit, 640, 630, 1.0f, 0.0f);
  const int small = sheet.Element("title_640", 0, -1);
  TitleSprite(sheet, small, "backdrop", backdrop, 320, 240, 2.67f, 10.0f);
  TitleSprite(sheet, small, "band", band, 320, 220, 2.0f, 8.0f);
  TitleSprite(sheet, small, "logo", logo, 320, 170, 0.55f, 0.0f);
  TitleSprite(sheet, small, "sub", sub, 320, 236, 0.55f, 0.0f);
  TitleSprite(sheet, small, "copyright", credit, 320, 404, 0.7f, 0.0f);
  const LayoutPackage package = sheet.Build();
  EmbWriter container;
  container.Add("title.tex.emb", package.texturePack);
  container.Add("title.ems", package.layout);
  return container.Build();
}

Bytes MakeDemoCaptionPack() { return PicturePack("demo_vx4.dds", DemoCaption(), false); }

void BuildAttractContent(DataTree& tree) {
  WritePicturePair(tree, "Game\\Warning", "warning", &WarningPicture);
  WritePicturePair(tree, "Game\\Copyright", "copyright", &CopyrightPicture);
  WritePicturePair(tree, "Game\\Logo", "morbek", &MakerLogo);
  WritePicturePair(tree, "Game\\Logo", "cri", &KitLogo);
  tree.Write("Game\\Title\\title.emz", WriteEmz(MakeTitlePackage()));
  tree.Write("Game\\Demo\\demo_vx4.emb", MakeDemoCaptionPack());
  tree.Write("Game\\EndRoll\\end_roll_1280x720.emz", WriteEmz(EndRollPack(false)));
  tree.Write("Game\\EndRoll\\end_roll_640x480.emz", WriteEmz(EndRollPack(true)));
  // The roll's music sheet: one of the sample tunes (the roll's own cues 4 to 6 are not in it, so
  // the roll plays silently, but the sheet loads).
  tree.Write("Game\\Sound\\BGM_END.csb", MakeBattleMusicSheet(1));
}

}  // namespace datagen
