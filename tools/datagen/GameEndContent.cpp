/*
 * Builds the game-end content: two thanks packs and one jingle sheet, written into the data tree
 * by BuildGameEndContent. Each thanks pack is an EmbWriter container of four DDS pictures drawn
 * with the HudArt helpers and turned into DDS by ImageDds. Melodies start as semitone lists,
 * become frequencies in Notes and become cues in SheetOf, which numbers the cues by their place in
 * the list.
 */
#include "tools/datagen/GameEndContent.h"

#include <vector>

#include "tools/datagen/CueSheetWriter.h"
#include "tools/datagen/DdsWriter.h"
#include "tools/datagen/EmbWriter.h"
#include "tools/datagen/HudArt.h"
#include "tools/datagen/LayoutSheet.h"
#include "tools/datagen/MelodyCues.h"

namespace datagen {

namespace {

// Each DDS pixel is read from the image's row-major ARGB pixels at (x, y); the callback ignores
// its first two arguments.
Bytes ImageDds(const Image& image) {
  DdsSpec spec;
  spec.width = static_cast<uint32_t>(image.width);
  spec.height = static_cast<uint32_t>(image.height);
  return WriteDds(spec, [&](uint32_t, uint32_t, uint32_t x, uint32_t y) {
    return image.pixels[static_cast<size_t>(y) * image.width + x];
  });
}

void BlitCentred(Image& canvas, const Image& image, int centreX, int centreY) {
  // Integer halving moves odd sizes one pixel toward the top left: a 101-wide image centred on 640
  // starts at 590.
  Blit(canvas, image, centreX - image.width / 2, centreY - image.height / 2);
}

// A dark picture of the screen's size: a vertical gradient with a thin frame.
Image Backdrop(int width, int height, uint32_t top, uint32_t bottom, uint32_t frame) {
  // The frame is height / 90 + 1 pixels thick: 9 on the 720-high page, 6 on the 480-high one.
  return MakeBox(width, height, top, bottom, height / 90 + 1, frame);
}

// The ten digits side by side in equal cells.
Image DigitStrip(int cellWidth, int height) {
  // Digit d is centred in cell d, so its cell starts at d * cellWidth. The wide pack's 48 x 72
  // cells give a 480 x 72 strip, with digit 3's cell at x 144.
  Image strip = Blank(cellWidth * 10, height);
  for (int d = 0; d < 10; ++d) {
    // The text height is 90 percent of the cell height, rounded down: 64 for a 72-pixel cell.
    const Image digit = RenderText(std::to_string(d), Style(height * 9 / 10, 0xFFFFFFFFu, 0xFFFFC040u, 3));
    BlitCentred(strip, digit, cellWidth * d + cellWidth / 2, height / 2);
  }
  return strip;
}

Image Caption(const std::string& text, int width, int height) {
  // The word is sized to 60 percent of the box height (22 for the 38-high caption, 45 for the
  // 76-high one) and centred over a box with a 2-pixel border.
  Image caption = MakeBox(width, height, 0xC0203050u, 0xC0081020u, 2, 0xFFFFC040u);
  BlitCentred(caption, RenderText(text, Style(height * 6 / 10, 0xFFFFFFFFu, 0xFFFFE080u, 2)), width / 2,
              height / 2);
  return caption;
}

// The page: thanks in large letters, a line on the win limit and the game's name; the top right
// is left for the count.
Image ThanksPicture(int width, int height) {
  // Sizes and outlines scale from a 1280-wide page, so on the 640 x 480 page s is 0.5 and the
  // headline is 42 high instead of 84.
  const float s = static_cast<float>(width) / 1280.0f;
  Image page = Backdrop(width, height, 0xFF10203Cu, 0xFF04060Cu, 0xFFFFC040u);
  BlitCentred(page, RenderText("THANK YOU FOR PLAYING!", Style(static_cast<int>(84 * s), 0xFFFFFFFFu, 0xFFFFD060u,
                                                                static_cast<int>(5 * s) + 1)),
              width / 2, height * 42 / 100);
  BlitCentred(page, RenderText("You have reached this cabinet's win limit.",
                               Style(static_cast<int>(36 * s), 0xFFE0E8FFu, 0xFFA0B0D0u, 2)),
              width / 2, height * 56 / 100);
  BlitCentred(page, RenderText("VORLAX 4", Style(static_cast<int>(40 * s), 0xFFFFC040u, 0xFFC06020u, 2)),
              width / 2, height * 80 / 100);
  return page;
}

// A cue sheet of melodies, one cue per entry in order.
Bytes SheetOf(const std::vector<std::pair<std::string, std::vector<float>>>& cues) {
  CueSheetWriter sheet;
  // Cue ids follow list order from 0, so each entry's place is its id and reordering the list
  // renumbers the cues; the eight entries below match kEndSheetCues.
  uint32_t id = 0;
  for (const auto& cue : cues) AddSound(sheet, cue.first, id++, cue.second, "");
  return sheet.Build();
}

std::vector<float> Notes(std::initializer_list<int> semitones, float seconds, float amplitude) {
  std::vector<float> hertz;
  // Any semitone at or below -100, such as kRest, becomes 0 Hz; every other value goes through
  // Note.
  for (int n : semitones) hertz.push_back(n <= -100 ? 0.0f : Note(n));
  return Melody(hertz, seconds, amplitude);
}

constexpr int kRest = -100;

}  // namespace

Bytes MakeThanksPack(bool wide) {
  // wide selects 1280 x 720 and double-size captions and digits; otherwise every size is halved.
  const int width = wide ? 1280 : 640, height = wide ? 720 : 480;
  // Captions and digits fill the count rectangles of their page exactly.
  const int captionW = wide ? 200 : 100, captionH = wide ? 76 : 38;
  const int digitW = wide ? 48 : 24, digitH = wide ? 72 : 36;
  EmbWriter pack;
  // Entries go into the pack in this order: caption_jpn, caption_eng, digits, page.
  pack.Add("caption_jpn.dds", ImageDds(Caption("勝利数", captionW, captionH)));
  pack.Add("caption_eng.dds", ImageDds(Caption("WINS", captionW, captionH)));
  pack.Add("digits.dds", ImageDds(DigitStrip(digitW, digitH)));
  pack.Add("page.dds", ImageDds(ThanksPicture(width, height)));
  return pack.Build();
}

Bytes MakeEndSheet() {
  return SheetOf({
      {"END_THEME_0", Notes({0, 4, 7, 12, 7, 4, 0, kRest}, 0.22f, 0.3f)},
      {"END_THEME_1", Notes({-3, 0, 4, 9, 4, 0, -3, kRest}, 0.24f, 0.3f)},
      {"END_THEME_2", Notes({2, 5, 9, 14, 9, 5, 2, kRest}, 0.2f, 0.3f)},
      {"END_THEME_3", Notes({-5, -1, 2, 7, 2, -1, -5, kRest}, 0.26f, 0.3f)},
      {"END_THEME_4", Notes({-12, -5, 0, 3, 7, 12, 7, 3}, 0.28f, 0.3f)},
      {"THANKS_FANFARE", Notes({0, 4, 7, 12, kRest, 12, 16, 19}, 0.12f, 0.4f)},
      {"THANKS_CHIME", Notes({19, 16, 12, 24}, 0.18f, 0.35f)},
      {"GAME_OVER", Notes({7, 3, 0, -5, -9, -12}, 0.3f, 0.4f)},
  });
}



void BuildGameEndContent(DataTree& tree) {
  tree.Write("Game\\Thanks\\thanks_1280x720.emb", MakeThanksPack(true));
  tree.Write("Game\\Thanks\\thanks_640x480.emb", MakeThanksPack(false));
  tree.Write("Game\\Sound\\BGM_END.csb", MakeEndSheet());
}

}  // namespace datagen
