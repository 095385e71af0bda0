#include "tools/datagen/UserContent.h"

#include <algorithm>

#include "tools/datagen/AttractContent.h"
#include "tools/datagen/CompressWriters.h"
#include "tools/datagen/EmbWriter.h"
#include "tools/datagen/LayoutSheet.h"

namespace datagen {

namespace {

constexpr uint32_t kLoop = 0x100;

struct TitleLook {
  const char* text;
  uint32_t top, bottom, border;
};

// Title 0 is none: a card that has earned no title yet. Its entry is left empty, so it shows no
// picture and no effect; the network boards also give the row leaving their top title 0, which
// must draw nothing over the row below. The other plates rise in colour with the rank of the
// title: steel, bronze, silver, gold, and violet for the legends.
const TitleLook kTitles[] = {
    {nullptr, 0, 0, 0},
    {"NEWCOMER", 0xFF505A66u, 0xFF2A3038u, 0xFF8C96A0u},
    {"CHALLENGER", 0xFF505A66u, 0xFF2A3038u, 0xFF8C96A0u},
    {"STREET BRAWLER", 0xFF6A4A2Au, 0xFF3A2614u, 0xFFC08A50u},
    {"IRON FIST", 0xFF6A4A2Au, 0xFF3A2614u, 0xFFC08A50u},
    {"STORM KICKER", 0xFF6A4A2Au, 0xFF3A2614u, 0xFFC08A50u},
    {"COUNTER ARTIST", 0xFF6A4A2Au, 0xFF3A2614u, 0xFFC08A50u},
    {"COMBO CRAFTER", 0xFF7A8490u, 0xFF3C4450u, 0xFFE0E8F0u},
    {"ARCADE HERO", 0xFF7A8490u, 0xFF3C4450u, 0xFFE0E8F0u},
    {"GUARD BREAKER", 0xFF7A8490u, 0xFF3C4450u, 0xFFE0E8F0u},
    {"RISING STAR", 0xFF7A8490u, 0xFF3C4450u, 0xFFE0E8F0u},
    {"VETERAN", 0xFF9A7A20u, 0xFF5A4008u, 0xFFFFE070u},
    {"CHAMPION", 0xFF9A7A20u, 0xFF5A4008u, 0xFFFFE070u},
    {"GRAND MASTER", 0xFF9A7A20u, 0xFF5A4008u, 0xFFFFE070u},
    {"LEGEND", 0xFF6A2A9Au, 0xFF30105Au, 0xFFE0A0FFu},
    {"NIGHT OWL", 0xFF6A2A9Au, 0xFF30105Au, 0xFFE0A0FFu},
    {"TOURNAMENT ACE", 0xFF6A2A9Au, 0xFF30105Au, 0xFFE0A0FFu},
};
constexpr int kTitleCount = static_cast<int>(std::size(kTitles));

struct FlagLook {
  const char* mark;
  uint32_t field, disc;
};
const FlagLook kFlags[] = {
    {"K", 0xFFB02020u, 0xFFFFD040u}, {"R", 0xFF2050B0u, 0xFFFFFFFFu}, {"T", 0xFF208040u, 0xFFF0F0A0u},
    {"S", 0xFF202020u, 0xFFE04040u}, {"M", 0xFF8040B0u, 0xFFFFE0FFu}, {"W", 0xFFE08020u, 0xFF402000u},
    {"H", 0xFF20A0A0u, 0xFF003040u}, {"D", 0xFF604020u, 0xFFFFC080u},
};
constexpr int kFlagCount = static_cast<int>(std::size(kFlags));

// A soft vertical bar of light, brightest in the middle, for the shine sweeping over a title.
Image ShineBar(int width, int height) {
  Image bar;
  bar.width = width;
  bar.height = height;
  bar.pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const float d = std::abs((x + 0.5f) / width * 2.0f - 1.0f);
      const uint32_t a = static_cast<uint32_t>((1.0f - d) * (1.0f - d) * 200.0f);
      bar.pixels[static_cast<size_t>(y) * width + x] = (a << 24) | 0xFFFFFFu;
    }
  }
  return bar;
}

// A four-pointed star with a soft centre.
Image Star(int size, uint32_t colour) {
  Image star;
  star.width = star.height = size;
  star.pixels.assign(static_cast<size_t>(size) * size, 0);
  const float c = (size - 1) / 2.0f;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float dx = std::abs(x - c) / c, dy = std::abs(y - c) / c;
      float v = std::max(0.0f, 1.0f - (dx * 6.0f + dy)) + std::max(0.0f, 1.0f - (dy * 6.0f + dx));
      v = std::min(1.0f, v + std::max(0.0f, 1.0f - (dx * dx + dy * dy) * 8.0f));
      star.pixels[static_cast<size_t>(y) * size + x] =
          (static_cast<uint32_t>(v * 255.0f) << 24) | (colour & 0xFFFFFFu);
    }
  }
  return star;
}

// A picture as a texture of its own size. (An atlas pads its pictures and rounds its height up to
// a power of two: a guild flag, stretched over its frame from texture corner to corner, stood
// squashed into the top of the frame, and a picture as wide as the atlas ran a column over into
// the next row.)
Bytes PackOf(const Image& image) { return PicturePack("picture.dds", image, false); }

}  // namespace

std::string UserTitleText(int id) {
  return id >= 0 && id < kTitleCount && kTitles[id].text != nullptr ? kTitles[id].text : "";
}
int UserTitleCount() { return kTitleCount; }
int UserGuildFlagCount() { return kFlagCount; }

Bytes BuildTitlePicture(int id) {
  const TitleLook& look = kTitles[id];
  if (look.text == nullptr) return {};
  Image plate = MakeBox(kTitleWidth, kTitleHeight, look.top, look.bottom, 3, look.border);
  const Image text = RenderText(look.text, Style(30, 0xFFFFFFFFu, look.border, 2));
  Blit(plate, text, (kTitleWidth - text.width) / 2, (kTitleHeight - text.height) / 2);
  return PackOf(plate);
}

Bytes BuildGuildFlagPicture(int id) {
  const FlagLook& look = kFlags[id];
  Image flag = MakeBox(64, 64, look.field, look.field, 3, 0xFFFFFFFFu);
  Blit(flag, MakeDisc(44, look.disc, 2, 0xFF000000u), 10, 10);
  const Image mark = RenderText(look.mark, Style(30, look.field, look.field, 0));
  Blit(flag, mark, (64 - mark.width) / 2, (64 - mark.height) / 2);
  return PackOf(flag);
}

Bytes BuildPictureContainer(const std::vector<Bytes>& packs) {
  EmbWriter container;
  for (const Bytes& pack : packs) {
    if (pack.empty()) container.AddAbsent();
    else container.Add(WriteEmz(pack));
  }
  return container.Build();
}

Bytes BuildTitleEffectTable(const std::vector<int16_t>& elements) {
  ByteWriter record;
  record.U32(static_cast<uint32_t>(elements.size()));
  for (int16_t e : elements) record.U16(static_cast<uint16_t>(e));
  EmbWriter container;
  container.Add(record.Take());
  return container.Build();
}

// Titles of the first ranks show no effect; silver ones a shine, gold ones sparkles, the
// legends a glowing aura with a shine.
std::vector<int16_t> UserTitleEffects() {
  std::vector<int16_t> effects(kTitleCount, -1);
  for (int id = 7; id < kTitleCount; ++id) effects[id] = id < 11 ? 0 : id < 14 ? 1 : 2;
  return effects;
}

Bytes BuildTitleEffectPackage() {
  LayoutSheet sheet;
  const int shine = sheet.Add(ShineBar(40, kTitleHeight));
  const int star = sheet.Add(Star(24, 0xFFFFF0B0u));
  const int glow = sheet.Add(MakeBox(kTitleWidth + 16, kTitleHeight + 16, 0x60FFC0FFu, 0x60A040FFu, 0, 0));

  // Element 0: a shine sweeping left to right every two seconds.
  auto sweep = [&](const std::string& name) {
    EmsSpriteDesc s = sheet.Sprite(name, shine, 0, 0, kAlignCentre);
    s.flags = kLoop;
    s.length = 120;
    EmsTrackDesc move;
    move.loop = true;
    move.length = 120;
    move.keys = {PositionKey(0, 1, -20.0f, kTitleHeight / 2.0f), PositionKey(50, 0, kTitleWidth + 20.0f, kTitleHeight / 2.0f),
                 PositionKey(119, 0, kTitleWidth + 20.0f, kTitleHeight / 2.0f)};
    s.tracks[0] = move;
    s.tracks[2] = ConstantTrack(ColorKey(0, 0, 1, 1, 1, 1, 0, 2), 120);
    s.tracks[3]->length = 120;
    return sheet.AddSprite(s);
  };
  sheet.Element("shine", 0, sweep("shine"));

  // Element 1: three stars twinkling one after another.
  const int sparkle = sheet.Element("sparkle", 0, -1);
  const float spots[3][2] = {{24, 12}, {kTitleWidth - 30.0f, 18}, {kTitleWidth / 2.0f, kTitleHeight - 10.0f}};
  for (int i = 0; i < 3; ++i) {
    EmsSpriteDesc s = sheet.Sprite("star", star, spots[i][0], spots[i][1], kAlignCentre);
    s.flags = kLoop;
    s.length = 90;
    const int16_t at = static_cast<int16_t>(i * 30);
    EmsTrackDesc pulse;
    pulse.loop = true;
    pulse.length = 90;
    pulse.keys = {ScaleKey(0, 0, 0.0f, 0.0f)};
    if (at > 0) pulse.keys.push_back(ScaleKey(at, 1, 0.0f, 0.0f));
    pulse.keys.push_back(ScaleKey(static_cast<int16_t>(at + 10), 1, 1.2f, 1.2f, 45.0f));
    pulse.keys.push_back(ScaleKey(static_cast<int16_t>(at + 24), 0, 0.0f, 0.0f, 90.0f));
    s.tracks[1] = pulse;
    s.tracks[2] = ConstantTrack(ColorKey(0, 0, 1, 1, 1, 1, 0, 2), 90);
    s.tracks[0]->length = 90;
    s.tracks[3]->length = 90;
    sheet.Element("star" + std::to_string(i), 0, sheet.AddSprite(s), sparkle);
  }

  // Element 2: a pulsing aura behind the plate, with the shine.
  const int aura = sheet.Element("aura", 0, -1);
  EmsSpriteDesc halo = sheet.Sprite("halo", glow, kTitleWidth / 2.0f, kTitleHeight / 2.0f, kAlignCentre, 1);
  halo.flags = kLoop;
  halo.length = 60;
  EmsTrackDesc breathe;
  breathe.loop = true;
  breathe.length = 60;
  breathe.keys = {ColorKey(0, 1, 1, 1, 1, 0.2f, 0, 2), ColorKey(30, 1, 1, 1, 1, 0.9f, 0, 2), ColorKey(60, 0, 1, 1, 1, 0.2f, 0, 2)};
  halo.tracks[2] = breathe;
  halo.tracks[0]->length = 60;
  halo.tracks[3]->length = 60;
  sheet.Element("halo", 0, sheet.AddSprite(halo), aura);
  sheet.Element("aura_shine", 0, sweep("aura_shine"), aura);

  const LayoutPackage package = sheet.Build();
  EmbWriter container;
  container.Add("title_effect.tex.emb", package.texturePack);
  container.Add("title_effect.ems", package.layout);
  return container.Build();
}

void BuildUserContent(DataTree& tree) {
  std::vector<Bytes> titles, flags;
  for (int id = 0; id < kTitleCount; ++id) titles.push_back(BuildTitlePicture(id));
  for (int id = 0; id < kFlagCount; ++id) flags.push_back(BuildGuildFlagPicture(id));
  tree.Write("Game\\User\\title.emb", BuildPictureContainer(titles));
  tree.Write("Game\\User\\gflag.emb", BuildPictureContainer(flags));
  tree.Write("Game\\User\\title_effect.emz", WriteEmz(BuildTitleEffectPackage()));
  tree.Write("Game\\User\\title_effect_table.emb", BuildTitleEffectTable(UserTitleEffects()));
}

}  // namespace datagen
