#pragma once
// Numbers, ranks and characters of the ranking boards as sprite frames. Digit artwork shows digit
// d as frame d and a blank as frame 10. Rank artwork has one picture per rank for ranks 1 to 9
// (frames 0 to 8 on both rank nodes), digits for ranks 10 to 99 (units frames 9 to 18, tens
// frames 9 to 17) and frame 20 for rank 100 and for a player without a rank. Every setter does
// nothing on an unbound binder.
#include <cstdint>

#include "menu/ranking/RankingBinders.h"

constexpr int32_t kDigitBlankFrame = 10;
constexpr int32_t kRankNoneFrame = 20;

// Arrow states of a rank change.
enum RankArrow : int32_t {
  kRankArrowImproved = 0,
  kRankArrowUnchanged = 1,
  kRankArrowWorse = 2,
  kRankArrowNone = 3,
};

// Digit strips with leading zeros blank (count: leading positions hidden instead).
void SetScoreDigits(const DigitStripBinder& strip, uint32_t value);  // 8 digits
void SetPointDigits(const DigitStripBinder& strip, uint32_t value);  // 7 digits
void SetWinsDigits(const DigitStripBinder& strip, uint32_t value);   // 3 digits
void SetCountDigits(const DigitStripBinder& strip, uint32_t value);  // 3 digits
// Hundredths of a second on 6 nodes: 3 digits of seconds, the separator (node 2, untouched) and
// 2 digits of hundredths; clamped to 999.99 s, never blanked.
void SetTimeDigits(const DigitStripBinder& strip, uint32_t value);
// A percentage with one decimal on 5 nodes (node 1 the point); values outside 0..100 change
// nothing.
void SetPercentDigits(const DigitStripBinder& strip, float percent);

// The rank frames; ranks outside 1..100 change nothing.
int32_t RankUnitsFrame(int32_t rank);  // -1 for a rank outside 1..100
int32_t RankTensFrame(int32_t rank);
void SetRankUnitsFrame(const NodeBinder& node, int32_t rank);
void SetRankTensFrame(const NodeBinder& node, int32_t rank);
// A previous rank outside 1..99 hides the node with its subtree; else shows it on its frame.
void SetPrevRankUnitsFrame(const NodeBinder& node, int32_t rank);
void SetPrevRankTensFrame(const NodeBinder& node, int32_t rank);
// The arrow of the change from the previous rank p to the rank r: 3 when p is outside 1..99,
// else 0 better, 1 the same, 2 worse.
int32_t RankArrowState(int32_t previous, int32_t rank);
// State 3 hides the node (itself only); 0..2 show that frame, visibility unchanged.
void SetRankArrow(const NodeBinder& node, int32_t state);
// Area codes above 32 hide the node with its subtree; else it shows the code's frame and every
// sprite below it is frozen.
void SetAreaFrame(const NodeBinder& node, uint32_t area);
// The character's picture frame and name frame (the same name frame in every region).
int32_t CharacterPictureFrame(int32_t character);
int32_t CharacterNameFrame(int32_t character);
void SetCharacterFrame(const NodeBinder& node, int32_t character);
void SetCharacterNameFrame(const NodeBinder& node, int32_t character);
