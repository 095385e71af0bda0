// The result screen's sample comments. The screen shows its player's comment about the opponent
// whether that player won or lost, so a line must read right after both: it names the opponent
// of its item and claims no outcome, neither a win nor a loss.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "tools/datagen/HudContent.h"

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Words that say who won: a taunt of the winner or a lament of the loser.
const char* const kOutcomeWords[] = {"win",     "won",      "lose",         "lost",      "beat",
                                     "defeat",  "victory",  "champion",     "all you have",
                                     "next!",   "warm-up",  "come back",    "too weak",  "too slow"};

std::vector<std::string> AllLines() {
  std::vector<std::string> lines;
  for (int c = 0; c < datagen::kHudCommentOpponents; ++c) lines.push_back(datagen::HudOpponentComment(c));
  for (int n = 1; n <= 5; ++n) lines.push_back(datagen::HudRandomComment(n));
  for (int n = 0; n <= 1; ++n) lines.push_back(datagen::HudSpecialComment(n));
  return lines;
}

TEST(HudCommentContent, EachOpponentLineNamesThatOpponent) {
  // Items F00..F18 by roster index, written by hand: the line of item F03 is about DARIUS.
  const struct {
    int opponent;
    const char* name;
  } cases[] = {{0, "AKANE"}, {3, "DARIUS"}, {11, "LENA"}, {18, "SVEN"}};
  for (const auto& c : cases) {
    const std::string line = datagen::HudOpponentComment(c.opponent);
    EXPECT_NE(line.find(c.name), std::string::npos) << line;
  }
  for (int c = 0; c < datagen::kHudCommentOpponents; ++c) {
    EXPECT_NE(datagen::HudOpponentComment(c).find(datagen::HudCharacterName(c)), std::string::npos) << c;
  }
}

TEST(HudCommentContent, NoLineClaimsAnOutcome) {
  for (const std::string& line : AllLines()) {
    EXPECT_FALSE(line.empty());
    const std::string lower = Lower(line);
    for (const char* word : kOutcomeWords) {
      // Whole words only: "window" would not claim a win.
      for (size_t at = lower.find(word); at != std::string::npos; at = lower.find(word, at + 1)) {
        const size_t end = at + std::string(word).size();
        const bool startsWord = at == 0 || !std::isalpha(static_cast<unsigned char>(lower[at - 1]));
        const bool endsWord = end >= lower.size() || !std::isalpha(static_cast<unsigned char>(lower[end]));
        EXPECT_FALSE(startsWord && endsWord) << "\"" << line << "\" says \"" << word << "\"";
      }
    }
  }
}

}  // namespace
