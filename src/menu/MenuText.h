#pragma once
// The texts of the menu widgets: a player or guild name centred in a field of 20 columns, the
// title comment broken into lines, the win record, and their rendering into text textures.
#include <cstdint>

class TextTexture;

constexpr int32_t kMenuNameColumns = 20;
constexpr int32_t kMenuNameUnits = 48;     // a centred name with its padding and terminator
constexpr int32_t kMenuCommentUnits = 48;  // 40 characters, two line feeds and the terminator
constexpr int32_t kMenuRecordUnits = 40;

// The name, or "ＮＯ　ＮＡＭＥ" when empty, with (20 - width) / 2 spaces in front; characters
// above U+00FF count two columns; at most 20 characters are measured and copied.
void CentreMenuName(const char16_t* name, char16_t* out);
// The comment (at most 40 characters; a fixed notice when empty) with a line feed after every
// 20 characters.
void BreakMenuComment(const char16_t* comment, char16_t* out);
// The record line: "試合数" and the match count when onlyCount, else matches, wins and the rate
// in hundredths of a percent; counts right-aligned in five columns.
void FormatMenuRecord(int32_t wins, int32_t losses, bool onlyCount, char16_t* out);
// wins / (wins + losses) in 1/10000, rounded; 0 without matches. Both clamped to 0..99999.
int32_t MenuWinRate(int32_t wins, int32_t losses);

// Renders a text with a style; null when no texture could be made.
TextTexture* RenderMenuText(const char16_t* text, int32_t size, int32_t letterSpacing);
