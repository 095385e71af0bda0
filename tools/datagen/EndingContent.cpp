/*
 * Builds the ending's subtitle files and closing-picture packs and writes them into the data tree.
 * Each subtitle file is an EMB, passed through WriteEmz, holding an inner EMB of three caption
 * PNGs and a UTF-16 timing script; each picture pack is an EMB of a blank placeholder and two
 * painted pictures. Pictures are painted from boxes, discs and rendered text over a gradient or a
 * flat colour.
 */
#include "tools/datagen/EndingContent.h"

#include <cstdio>
#include <string>
#include <vector>

#include "tools/datagen/CharacterContent.h"
#include "tools/datagen/CompressWriters.h"
#include "tools/datagen/EmbWriter.h"
#include "tools/datagen/HudArt.h"
#include "tools/datagen/HudContent.h"
#include "tools/datagen/PngWriter.h"

namespace datagen {

namespace {

// Characters 0 to 18: one subtitle pair per language each, and one figure each in the evening
// picture.
constexpr int kRoster = 19;

Bytes Png(const Image& image) {
  return WritePng(static_cast<uint32_t>(image.width), static_cast<uint32_t>(image.height),
                  image.pixels, true);
}

TextStyle CaptionStyle(int size, uint32_t top, uint32_t bottom) {
  TextStyle style;
  style.pixelSize = size;
  style.top = top;
  style.bottom = bottom;
  style.outline = 3;
  return style;
}

// Two lines said over the movie; the first with the speaker's name beside it.
struct EndingLines {
  const char* english[2];
  const char* japanese[2];
};

// Chosen by character % 3: character 7 uses the second set.
const EndingLines kLines[3] = {
    {{"The last fight is over.", "Time to walk the long road home."},
     {"最後の戦いが終わった。", "長い帰り道を歩こう。"}},
    {{"Nobody stood longer than me.", "Next year, I will be back."},
     {"誰よりも長く立っていた。", "来年も、また来る。"}},
    {{"I kept my promise.", "The city lights are waiting."},
     {"約束は守った。", "街の灯りが待っている。"}},
};

// A closing picture: the whole roster standing in the evening, or the farewell card.
Image ClosingPicture(int which, int width, int height) {
  Image picture = Blank(width, height, 0xFF000000u);
  for (int y = 0; y < height; ++y) {
    // t runs from 0 on the top row to 1 on the bottom, so the gradient goes from (40, 20, 80) to
    // (220, 110, 40).
    const float t = static_cast<float>(y) / static_cast<float>(height - 1);
    const uint32_t r = static_cast<uint32_t>(40 + 180 * t), g = static_cast<uint32_t>(20 + 90 * t),
                   b = static_cast<uint32_t>(80 - 40 * t);
    const uint32_t colour = which == 1 ? 0xFF000000u | r << 16 | g << 8 | b : 0xFF101020u;
    for (int x = 0; x < width; ++x) picture.pixels[static_cast<size_t>(y) * width + x] = colour;
  }
  if (which == 1) {
    const int ground = height * 4 / 5;
    Blit(picture, MakeBox(width, height - ground, 0xFF182018u, 0xFF0C100Cu, 0, 0), 0, ground);
    const int tall = height / 3;
    for (int c = 0; c < kRoster; ++c) {
      const CharacterLook look = RosterLook(c);
      // Figures sit at width*(c+1)/20, never at an edge: at width 800, c = 0 is at 40.
      const int x = width * (c + 1) / (kRoster + 1);
      // At height 450, tall is 150: head 21, body 50, legs 79, stacked upward from the feet.
      const int head = tall / 7, body = tall / 3, legs = tall - head - body;
      // Odd-numbered figures stand 6 pixels lower, so the row is staggered.
      const int feet = ground + (c % 2) * 6;
      Blit(picture, MakeBox(tall / 5, legs, look.bottom, look.bottom, 0, 0), x - tall / 10, feet - legs);
      Blit(picture, MakeBox(tall / 4, body, look.top, look.top, 0, 0), x - tall / 8, feet - legs - body);
      Blit(picture, MakeDisc(head, look.skin, 0, 0), x - head / 2, feet - legs - body - head);
    }
    const Image title = RenderText("VORLAX 4", CaptionStyle(height / 8, 0xFFFFF0A0u, 0xFFE06010u));
    Blit(picture, title, (width - title.width) / 2, height / 10);
  } else {
    const Image end = RenderText("THE END", CaptionStyle(height / 6, 0xFFFFFFFFu, 0xFFC0C8FFu));
    const Image thanks = RenderText("THANK YOU FOR PLAYING", CaptionStyle(height / 16, 0xFFFFFFFFu, 0xFFFFD060u));
    Blit(picture, end, (width - end.width) / 2, height / 3 - end.height / 2);
    Blit(picture, thanks, (width - thanks.width) / 2, height * 2 / 3);
  }
  return picture;
}

}  // namespace

Bytes SubtitleScript(const char* lines) {
  ByteWriter script;
  script.U16(0xFEFF);
  // Each byte becomes one 16-bit unit, so the script text is expected to be ASCII.
  for (const char* at = lines; *at != '\0'; ++at) script.U16(static_cast<uint8_t>(*at));
  return script.Take();
}

Bytes MakeEndingSubtitles(int32_t character, int32_t language) {
  const EndingLines& lines = kLines[character % 3];
  // Language 0 picks Japanese; any other value picks English.
  const char* const* said = language == 0 ? lines.japanese : lines.english;
  const TextStyle line = CaptionStyle(30, 0xFFFFFFFFu, 0xFFE0E8FFu);
  const TextStyle speaker = CaptionStyle(30, 0xFFFFE080u, 0xFFFFA040u);
  EmbWriter pictures;
  pictures.Add(Png(RenderText(said[0], line)));
  pictures.Add(Png(RenderText(said[1], line)));
  // After the line pictures: the speaker's name, shown left of the first line.
  pictures.Add(Png(RenderText(HudCharacterName(character) + ":", speaker)));
  // The outer container holds the picture pack first and the script second.
  EmbWriter file;
  file.Add(pictures.Build());
  file.Add(SubtitleScript("0.6,1.9,0,0\n2.1,3.6,1,-1\n"));
  return file.Build();
}

Bytes MakeEndingPictures(bool standard) {
  // The standard set is 480 x 360 and the other 800 x 450.
  const int width = standard ? 480 : 800;
  const int height = standard ? 360 : 450;
  EmbWriter pack;
  pack.Add(Png(Blank(4, 4, 0xFF000000u)));  // texture 0 is not shown
  pack.Add(Png(ClosingPicture(1, width, height)));
  pack.Add(Png(ClosingPicture(2, width, height)));
  return pack.Build();
}

void BuildEndingContent(DataTree& tree) {
  const char* const languages[2] = {"JPN", "ENG"};
  for (int c = 0; c < kRoster; ++c) {
    for (int language = 0; language < 2; ++language) {
      char path[96];
      // Character 7 in English gives Game\Ending\Subtitle\ENG\F07.emz; index 0 is JPN, matching
      // language 0 in MakeEndingSubtitles.
      std::snprintf(path, sizeof(path), "Game\\Ending\\Subtitle\\%s\\F%02d.emz", languages[language], c);
      tree.Write(path, WriteEmz(MakeEndingSubtitles(c, language)));
    }
  }
  tree.Write("Game\\Ending\\Hud\\ending_1280x720.emb", MakeEndingPictures(false));
  tree.Write("Game\\Ending\\Hud\\ending_640x480.emb", MakeEndingPictures(true));
}

}  // namespace datagen
