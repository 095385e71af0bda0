/*
 * Generates the congratulation screen's layout and textures, one picture pack per character, the
 * game-over backdrop and the congratulation cue sheet, and writes them into the data tree.
 * AddRegions draws the shared atlas pieces once into a LayoutSheet. AddCongratulation then places
 * those same regions twice, once for the full 1280 x 720 area and once for the centred 640 x 480
 * area, and AddReward adds one reward group in wide-screen coordinates. LayoutSheet::Build turns
 * the sheet into a layout and a texture pack. BuildPackage rebuilds the whole sheet on every call.
 * The sounds are tone phrases from MakeTone, encoded as two identical ADX channels.
 */
#include "tools/datagen/ResultContent.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/datagen/AdxEncoder.h"
#include "tools/datagen/CueSheetWriter.h"
#include "tools/datagen/DdsWriter.h"
#include "tools/datagen/EmbWriter.h"
#include "tools/datagen/HudArt.h"
#include "tools/datagen/HudContent.h"
#include "tools/datagen/LayoutSheet.h"
#include "tools/datagen/MenuContent.h"

namespace datagen {

namespace {

// Used both for generating the tones and, through the sample count, for each cue's length.
constexpr uint32_t kSampleRate = 48000;
// Texture sizes in pixels. Picture uses each pair both for the sprite's rectangle and for the
// texture key's source rectangle.
constexpr int kPortraitW = 320, kPortraitH = 400;
constexpr int kNameW = 320, kNameH = 56;
constexpr int kTitleW = 256, kTitleH = 64;

// The picture area of a layout in the 1280 x 720 screen: the wide picture fills it, the
// 640 x 480 picture lies in its middle (where the small screen's centre anchor puts it).
struct Area {
  float left, top, width, height;
  float scale;  // of the pictures and texts
  // Maps a fraction of the area to screen coordinates. For example, X(0.26f) is 332.8 in kWide and
  // 320 + 166.4 = 486.4 in kSmall.
  float X(float fraction) const { return left + width * fraction; }
  float Y(float fraction) const { return top + height * fraction; }
};
constexpr Area kWide{0, 0, 1280, 720, 1.0f};
// 320 = (1280 - 640) / 2 and 120 = (720 - 480) / 2, which centre the small picture. Texts and
// pictures in it are drawn at 0.6 of their size.
constexpr Area kSmall{320, 120, 640, 480, 0.6f};

// Atlas region indices returned by the sheet. label stays -1 because the label is drawn into the
// frame image itself.
struct Regions {
  int back, band, title, subtitle, frame, label, unit;
  std::vector<int> digits;
};

Regions AddRegions(LayoutSheet& sheet) {
  Regions r;
  r.back = sheet.Add(MakeBox(64, 64, 0xFF141C48u, 0xFF3A1248u, 0, 0));
  r.band = sheet.Add(MakeBox(64, 24, 0xC0FFD060u, 0xC0FF8820u, 0, 0));
  r.title = sheet.Text("CONGRATULATIONS!", Style(76, 0xFFFFFFFFu, 0xFFFFC040u, 4));
  r.subtitle = sheet.Text("EVERY BATTLE WON", Style(40, 0xFFFFFFFFu, 0xFFB0D0FFu, 3));
  Image frame = MakeBox(600, 240, 0xF0242850u, 0xF0101020u, 4, 0xFFFFC040u);
  const Image label = RenderText("REWARD", Style(44, 0xFFFFE080u, 0xFFFF9020u, 3));
  // Centres the label horizontally, 14 pixels below the frame's top edge.
  Blit(frame, label, (600 - label.width) / 2, 14);
  r.frame = sheet.Add(frame);
  r.label = -1;
  r.unit = sheet.Text("GP", Style(48, 0xFFFFE080u, 0xFFFF9020u, 3));
  r.digits = sheet.Digits(Style(56, 0xFFFFFFFFu, 0xFFFFD060u, 3));
  return r;
}

// A sprite of a whole texture (not the atlas), centred at (x, y) and shown `scale` times its size.
EmsSpriteDesc Picture(const std::string& name, int texture, int width, int height, float x, float y,
                      float scale, float z) {
  EmsSpriteDesc s;
  s.name = name;
  s.length = 1;
  // Half extents of the shown size. For example, the 320 x 400 portrait at scale 1.2 gives a rect
  // of ±192 by ±240.
  const float w = width * scale / 2.0f, h = height * scale / 2.0f;
  s.rect = {-w, -h, w, h};
  s.tracks[0] = ConstantTrack(PositionKey(0, 0, x, y, z));
  s.tracks[3] = ConstantTrack(TextureKey(0, 0, texture, 0, 0, static_cast<float>(width),
                                         static_cast<float>(height)));
  s.flags = kSheetPaused;
  return s;
}

// Scales only the rectangle; the position track is left unchanged.
EmsSpriteDesc Scaled(EmsSpriteDesc s, float scale) {
  for (float& v : s.rect) v *= scale;
  return s;
}

// Plays once from alpha 0 and an offset to its place, then stays.
EmsSpriteDesc Arrive(EmsSpriteDesc s, float dx, float dy, int16_t delay, int16_t frames) {
  // Reads the resting position from the first key of track 0, so the sprite must already carry a
  // position track with at least one key holding three floats.
  const auto& key = s.tracks[0]->keys[0];
  float x, y, z;
  std::memcpy(&x, key.value.data(), 4);
  std::memcpy(&y, key.value.data() + 4, 4);
  std::memcpy(&z, key.value.data() + 8, 4);
  // For example, delay 4 and frames 22 give end 26; every track and the sprite share that length.
  const int16_t end = static_cast<int16_t>(delay + frames);
  // Clears flags such as the kSheetPaused set by Picture.
  s.flags = 0;
  s.length = end;
  EmsTrackDesc move;
  move.length = end;
  // The sprite holds at the offset with alpha 0 until `delay`, then reaches its place with alpha 1
  // at `end`.
  move.keys = {PositionKey(0, 0, x + dx, y + dy, z), PositionKey(delay, 1, x + dx, y + dy, z),
               PositionKey(end, 0, x, y, z)};
  EmsTrackDesc colour;
  colour.length = end;
  colour.keys = {ColorKey(0, 0, 1, 1, 1, 0.0f), ColorKey(delay, 1, 1, 1, 1, 0.0f),
                 ColorKey(end, 0, 1, 1, 1, 1.0f)};
  s.tracks[0] = move;
  s.tracks[2] = colour;
  // Keeps an existing texture track as long as the new movement tracks.
  if (s.tracks[3]) s.tracks[3]->length = end;
  return s;
}

// The congratulation picture of one area: background, a light band, the character's portrait
// and name plate coming in from the left, the title popping in and the line under it.
void AddCongratulation(LayoutSheet& sheet, const Regions& r, const std::string& name, const Area& a) {
  // The root element has no sprite (-1); each piece below is attached to it.
  const int root = sheet.Element(name, 0, -1);
  EmsSpriteDesc back = sheet.Sprite(name + "_back", r.back, a.left, a.top, kAlignLeft, 30);
  // Replaces the region's size so the background covers the whole area from its top-left corner.
  back.rect = {0, 0, a.width, a.height};
  sheet.Element("back", 0, sheet.AddSprite(back), root);
  EmsSpriteDesc band = sheet.Sprite(name + "_band", r.band, a.left, a.Y(0.26f), kAlignLeft, 20);
  // The band is 80 * scale tall and centred on Y(0.26f): 80 pixels high in the wide area and 48 in
  // the small one.
  band.rect = {0, -40 * a.scale, a.width, 40 * a.scale};
  sheet.Element("band", 0, sheet.AddSprite(Arrive(band, 0, 0, 0, 20)), root);
  // Centre of the portrait. The name plate sits 270 * scale below it on the same x.
  const float px = a.X(0.26f), py = a.Y(0.52f);
  sheet.Element("portrait", 0,
                sheet.AddSprite(Arrive(Picture(name + "_portrait", kResultPortraitTexture, kPortraitW,
                                               kPortraitH, px, py, a.scale * 1.2f, 10),
                                       -300 * a.scale, 0, 4, 22)),
                root);
  sheet.Element("name", 0,
                sheet.AddSprite(Arrive(Picture(name + "_name", kResultNameTexture, kNameW, kNameH, px,
                                               py + 270 * a.scale, a.scale, 8),
                                       0, 30 * a.scale, 20, 16)),
                root);
  EmsSpriteDesc title = Scaled(sheet.Sprite(name + "_title", r.title, a.X(0.64f), a.Y(0.26f), kAlignCentre, 5),
                               a.scale);
  LayoutSheet::PopIn(title, 1000, 999);
  sheet.Element("title", 0, sheet.AddSprite(title), root);
  EmsSpriteDesc line = Scaled(sheet.Sprite(name + "_line", r.subtitle, a.X(0.64f), a.Y(0.44f), kAlignCentre, 5),
                              a.scale);
  sheet.Element("line", 0, sheet.AddSprite(Arrive(line, 0, 20 * a.scale, 30, 20)), root);
}

// The reward, in the middle of the screen: the frame with its label and unit, the title picture
// on it, and the amount's digits (units first).
void AddReward(LayoutSheet& sheet, const Regions& r) {
  // Placed only once, in wide-screen coordinates, not once per area.
  const float cx = 640.0f, cy = 470.0f;
  EmsSpriteDesc frame = sheet.Sprite("reward_frame", r.frame, cx, cy, kAlignCentre, 4);
  LayoutSheet::PopIn(frame, 1000, 999);
  const int frameRoot = sheet.Element("reward_frame", 0, sheet.AddSprite(frame));
  // The frame's children take its position: the unit sits right of the amount.
  sheet.Element("unit", 0, sheet.AddSprite(sheet.Sprite("reward_unit", r.unit, 200, 60, kAlignCentre, 3)),
                frameRoot);
  sheet.Element("reward_plate", 0,
                sheet.AddSprite(Arrive(Picture("reward_plate", kResultTitleTexture, kTitleW, kTitleH, cx, cy + 20,
                                               1.25f, 2),
                                       0, 16, 0, 12)));
  // An element without a sprite that holds the digit row: kResultRewardDigits (7) digit sprites
  // starting at cx + 140, cy + 34, 40 apart.
  const int amount = sheet.Element("reward_pelu", 0, -1);
  sheet.DigitRow(amount, r.digits, kResultRewardDigits, cx + 140, cy + 34, 40, 0);
}

// Names the images picture0.dds, picture1.dds and so on in vector order. Each pixel is read
// row-major from the image; the callback's first two arguments are ignored.
Bytes TexturePack(const std::vector<Image>& images) {
  EmbWriter pack;
  int index = 0;
  for (const Image& image : images) {
    DdsSpec spec;
    spec.width = static_cast<uint32_t>(image.width);
    spec.height = static_cast<uint32_t>(image.height);
    pack.Add("picture" + std::to_string(index++) + ".dds",
             WriteDds(spec, [&](uint32_t, uint32_t, uint32_t x, uint32_t y) {
               return image.pixels[static_cast<size_t>(y) * image.width + x];
             }));
  }
  return pack.Build();
}

LayoutPackage BuildPackage() {
  LayoutSheet sheet;
  const Regions regions = AddRegions(sheet);
  AddCongratulation(sheet, regions, "cong", kWide);
  AddCongratulation(sheet, regions, "cong4-3", kSmall);
  AddReward(sheet, regions);
  return sheet.Build();
}

// ---- sounds ----

std::vector<float> Phrase(const std::vector<int>& semitones, float noteSeconds, float amplitude) {
  std::vector<float> out;
  for (int n : semitones) {
    // The value n counts semitones from 440 Hz, so n = 12 gives 880 Hz and n = -12 gives 220 Hz.
    std::vector<float> note =
        MakeTone(440.0f * std::pow(2.0f, n / 12.0f), noteSeconds, amplitude, kSampleRate);
    // The ramp is 480 samples (10 ms at 48000 Hz), or a quarter of a shorter note. A 0.18 s note
    // has 8640 samples, so it uses 480. Both the start and the end of each note are ramped.
    const size_t fade = std::min<size_t>(note.size() / 4, 480);
    for (size_t i = 0; i < fade; ++i) {
      note[i] *= static_cast<float>(i) / fade;
      note[note.size() - 1 - i] *= static_cast<float>(i) / fade;
    }
    out.insert(out.end(), note.begin(), note.end());
  }
  return out;
}

void AddCue(CueSheetWriter& sheet, const std::string& name, uint32_t id, const std::vector<float>& samples) {
  // The same samples go to both channels; the length passed is the per-channel sample count.
  sheet.AddCue(name, id, EncodeAdx({samples, samples}, AdxEncodeOptions()), static_cast<uint32_t>(samples.size()));
}

}  // namespace

// Each of these two calls builds the whole sheet again.
Bytes BuildCongratulationLayout() { return BuildPackage().layout; }

Bytes BuildCongratulationCommonPack() { return BuildPackage().texturePack; }

Bytes BuildCongratulationCharacterPack(int character) {
  // Portrait first, name plate second, so pack order follows the vector order.
  return TexturePack({MenuPortrait(character), MenuNamePlate(HudCharacterName(character))});
}

// "GAME OVER" over a dark red glow, centred on the black screen.
Bytes BuildGameOverBackdrop() {
  Image picture = MakeBox(1024, 256, 0xFF300808u, 0xFF100204u, 0, 0);
  const Image text = RenderText("GAME OVER", Style(120, 0xFFFFFFFFu, 0xFFE03030u, 5));
  Blit(picture, text, (picture.width - text.width) / 2, (picture.height - text.height) / 2);
  return TexturePack({picture});
}

// 0 the theme, 1 and 2 two calls, 3 the reward sting, 4 a chime.
Bytes MakeCongratulationMusicSheet() {
  CueSheetWriter sheet;
  std::vector<int> theme;
  // Semitone offsets for one bar. Both bars are shifted down an octave, so the first note of the
  // theme is 220 Hz.
  const int line[16] = {0, 4, 7, 12, 7, 4, 9, 12, 5, 9, 12, 17, 7, 11, 14, 19};
  for (int bar = 0; bar < 2; ++bar) {
    for (int n : line) theme.push_back(n - 12);
  }
  AddCue(sheet, "BGM_CONGRATULATION", 0, Phrase(theme, 0.18f, 0.35f));
  AddCue(sheet, "CALL_WELL_DONE", 1, Phrase({0, 4, 7, 12}, 0.1f, 0.45f));
  AddCue(sheet, "CALL_CLEAR", 2, Phrase({7, 12, 16}, 0.12f, 0.45f));
  AddCue(sheet, "REWARD_STING", 3, Phrase({-12, -5, 0, 4, 7, 12}, 0.08f, 0.5f));
  AddCue(sheet, "REWARD_CHIME", 4, Phrase({19, 24}, 0.1f, 0.4f));
  return sheet.Build();
}

void BuildResultContent(DataTree& tree) {
  // Built once here so that the layout and the common pack come from the same sheet.
  const LayoutPackage package = BuildPackage();
  tree.Write("Game\\Congratulation\\congratulation.ems", package.layout);
  tree.Write("Game\\Congratulation\\congratulation.emb", package.texturePack);
  // Characters 0 to 18, skipping 16 and 18, give 17 packs named F00 to F17; "F%02d" plus its
  // terminator fits in the 8-byte buffer.
  for (int character = 0; character < 19; ++character) {
    if (character == 16 || character == 18) continue;  // they use character 0's pictures
    char name[8];
    std::snprintf(name, sizeof(name), "F%02d", character);
    tree.Write(std::string("Game\\Congratulation\\Chara\\") + name + ".emb",
               BuildCongratulationCharacterPack(character));
  }
  tree.Write("Game\\GameOver\\game_over.emb", BuildGameOverBackdrop());
  tree.Write("Game\\Sound\\BGM_CNG.csb", MakeCongratulationMusicSheet());
}

}  // namespace datagen
