/*
 * Builds the UTF-16 strings of a player plate (a centred name, a comment in two lines and a win
 * record) and renders a string to a texture with the font library. Each builder writes a
 * terminated string into a caller buffer, which must hold the longest result.
 */
#include "menu/MenuText.h"

#include <cmath>
#include <cstdio>

#include "graphics/font/FontLibrary.h"
#include "graphics/font/TextTexture.h"

namespace {

constexpr char16_t kNoName[] = u"ＮＯ　ＮＡＭＥ";
// "No comment" in full-width capitals.
constexpr char16_t kNoComment[] = u"ＮＯ　ＣＯＭＭＥＮＴ";

int32_t Clamp(int32_t v, int32_t low, int32_t high) { return v < low ? low : v > high ? high : v; }

void Append(char16_t* out, int32_t& at, int32_t capacity, const char16_t* text) {
  // Stops one short of capacity so the terminator always fits.
  for (int32_t i = 0; text[i] != 0 && at < capacity - 1; ++i) out[at++] = text[i];
  out[at] = 0;
}

void AppendAscii(char16_t* out, int32_t& at, int32_t capacity, const char* text) {
  for (int32_t i = 0; text[i] != 0 && at < capacity - 1; ++i) out[at++] = static_cast<char16_t>(text[i]);
  out[at] = 0;
}

}  // namespace

void CentreMenuName(const char16_t* name, char16_t* out) {
  // A null or empty name shows the NO NAME placeholder.
  const char16_t* text = name != nullptr && name[0] != 0 ? name : kNoName;
  int32_t length = 0;
  int32_t width = 0;
  while (length < kMenuNameColumns && text[length] != 0) {
    // Code units above 0xFF count as two columns: four full-width letters take 8, so the padding
    // is (kMenuNameColumns - 8) / 2 spaces.
    width += text[length] > 0xFF ? 2 : 1;
    ++length;
  }
  int32_t at = 0;
  // A width at or above the column count gives no padding.
  for (int32_t pad = (kMenuNameColumns - width) / 2; pad > 0; --pad) out[at++] = u' ';
  for (int32_t i = 0; i < length; ++i) out[at++] = text[i];
  out[at] = 0;
}

void BreakMenuComment(const char16_t* comment, char16_t* out) {
  const char16_t* text = comment != nullptr && comment[0] != 0 ? comment : kNoComment;
  int32_t at = 0;
  for (int32_t i = 0; i < 40 && text[i] != 0; ++i) {
    // A newline goes before the 21st unit: a 25-unit comment becomes 20 units, a newline and 5
    // units, so out needs up to 42 units.
    if (i > 0 && i % 20 == 0) out[at++] = u'\n';
    out[at++] = text[i];
  }
  out[at] = 0;
}

int32_t MenuWinRate(int32_t wins, int32_t losses) {
  const int32_t w = Clamp(wins, 0, 99999);
  const int32_t total = Clamp(wins + losses, 0, 99999);
  if (total == 0) return 0;
  // Hundredths of a percent: 3 wins and 1 loss give lround(0.75 * 10000) = 7500, printed as 75.00.
  const int32_t rate = static_cast<int32_t>(std::lround(static_cast<double>(w) / total * 10000.0));
  return Clamp(rate, 0, 10000);
}

void FormatMenuRecord(int32_t wins, int32_t losses, bool onlyCount, char16_t* out) {
  const int32_t total = Clamp(wins + losses, 0, 99999);
  const int32_t w = Clamp(wins, 0, 99999);
  char number[16];
  int32_t at = 0;
  out[0] = 0;
  if (onlyCount) {
    Append(out, at, kMenuRecordUnits, u"\u3000\u3000\u3000\u3000試合数 ");
    std::snprintf(number, sizeof number, "%5d", total);
    AppendAscii(out, at, kMenuRecordUnits, number);
    Append(out, at, kMenuRecordUnits, u"戦");
    return;
  }
  const int32_t rate = MenuWinRate(wins, losses);
  // Example: 3 wins and 1 loss give "    4戦    3勝（75.00％）".
  std::snprintf(number, sizeof number, "%5d", total);
  AppendAscii(out, at, kMenuRecordUnits, number);
  Append(out, at, kMenuRecordUnits, u"戦");
  std::snprintf(number, sizeof number, "%5d", w);
  AppendAscii(out, at, kMenuRecordUnits, number);
  Append(out, at, kMenuRecordUnits, u"勝（");
  std::snprintf(number, sizeof number, "%d.%02d", rate / 100, rate % 100);
  AppendAscii(out, at, kMenuRecordUnits, number);
  Append(out, at, kMenuRecordUnits, u"％）");
}

TextTexture* RenderMenuText(const char16_t* text, int32_t size, int32_t letterSpacing) {
  FontLibrary* fonts = FontLibrary::Instance();
  if (fonts == nullptr) return nullptr;
  // The style is set on the shared library before each render.
  fonts->SetStyle(FontStyle{size, letterSpacing, 0});
  TextTexture* texture = nullptr;
  if (fonts->RenderText(text, &texture) != kOk) return nullptr;
  return texture;
}
