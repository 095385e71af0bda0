/*
 * Turns ranking-board values into sprite frames and visibility on layout nodes reached through
 * binders. The digit setters clamp a value to the strip's width, split it units first, and then
 * either blank or hide the leading positions. The rank setters map a rank to one frame per node,
 * and the arrow state compares two ranks. Fighter numbers are looked up in two fixed tables, and
 * anything outside 0..18 falls back to frame 0.
 */
#include "menu/ranking/RankingNumbers.h"

#include "graphics/2d/LayoutNode.h"

namespace {

// Length of both frame tables; the two lookups check fighter numbers against it before indexing.
constexpr int32_t kRosterCount = 19;
constexpr int32_t kPictureFrames[kRosterCount] = {0, 1, 2, 4, 5, 7, 3, 6, 8, 9,
                                                  10, 11, 12, 13, 15, 14, 0, 16, 0};
// The name frames of the home region, for every region: a fighter has one name in every
// language here (the select, versus, HUD and result screens show it in both). The table of the
// other regions serves artwork in which fighters 8, 9 and 11 take each other's names there (and
// 17 a second one): with these names it put IRINA's name frame beside JUBEI's picture, and so on.
constexpr int32_t kNameFrames[kRosterCount] = {0, 1, 2, 4, 5, 7, 3, 6, 8, 9,
                                               10, 11, 12, 13, 15, 14, 0, 16, 17};

// Splits v (already clamped) into count digits, units first; the index of the highest non-zero
// digit, 0 for a zero value (a single 0 is shown).
int32_t SplitDigits(uint32_t v, int32_t count, int32_t* digits) {
  // -1 means no non-zero digit has been seen yet; it becomes 0 on return, so a zero value still
  // shows its units digit.
  int32_t highest = -1;
  for (int32_t k = 0; k < count; ++k) {
    digits[k] = static_cast<int32_t>(v % 10);
    v /= 10;
    if (digits[k] != 0) highest = k;
  }
  return highest < 0 ? 0 : highest;
}

void SetBlankedDigits(const DigitStripBinder& strip, uint32_t value, int32_t count, bool hideLeading) {
  if (!strip.IsBound()) return;
  uint32_t limit = 1;
  for (int32_t k = 0; k < count; ++k) limit *= 10;
  // Clamps to the widest value the strip can show: with count 3 the limit is 1000, so 1234 shows
  // as 999. Ten to the eighth, the largest limit used, still fits in 32 bits.
  const uint32_t v = value < limit - 1 ? value : limit - 1;
  int32_t digits[DigitStripBinder::kMaxDigits] = {};
  const int32_t highest = SplitDigits(v, count, digits);
  for (int32_t k = 0; k < count; ++k) {
    LayoutNode* node = strip.Digit(k);
    if (node == nullptr) continue;
    if (!hideLeading) {
      // Example with count 3 and value 7: the digits are 7,0,0 and highest is 0, so node 0 shows 7
      // and nodes 1 and 2 take the blank frame.
      SetOwnFrame(node, k <= highest ? digits[k] : kDigitBlankFrame);
    } else if (k > highest) {
      SetPartHidden(node, true);  // the higher digits are its children: hidden with it
    } else {
      // A position hidden for an earlier, shorter value has to be shown again before its frame is
      // set.
      node->RemoveFlags(kNodeHidden);
      SetOwnFrame(node, digits[k]);
    }
  }
}

void SetPrevRankFrame(const NodeBinder& binder, int32_t rank, int32_t frame) {
  LayoutNode* node = binder.Node();
  if (node == nullptr) return;
  // Only ranks 1..99 are shown; unlike the current-rank setters, rank 100 is hidden here.
  if (rank < 1 || rank > 99) {
    SetNodeHidden(node, true);
    return;
  }
  SetNodeHidden(node, false);
  SetOwnFrame(node, frame);
}

}  // namespace

void SetScoreDigits(const DigitStripBinder& strip, uint32_t value) { SetBlankedDigits(strip, value, 8, false); }
void SetPointDigits(const DigitStripBinder& strip, uint32_t value) { SetBlankedDigits(strip, value, 7, false); }
void SetWinsDigits(const DigitStripBinder& strip, uint32_t value) { SetBlankedDigits(strip, value, 3, false); }
void SetCountDigits(const DigitStripBinder& strip, uint32_t value) { SetBlankedDigits(strip, value, 3, true); }

void SetTimeDigits(const DigitStripBinder& strip, uint32_t value) {
  if (!strip.IsBound()) return;
  // Clamps to 99999 hundredths and fills units first. For 12345, nodes 0 and 1 get 5 and 4, and
  // nodes 3, 4 and 5 get 3, 2 and 1, which reads as 123.45.
  uint32_t v = value < 99999u ? value : 99999u;
  constexpr int32_t kNodeOfDigit[5] = {0, 1, 3, 4, 5};  // node 2 is the separator
  for (int32_t k = 0; k < 5; ++k) {
    SetOwnFrame(strip.Digit(kNodeOfDigit[k]), static_cast<int32_t>(v % 10));
    v /= 10;
  }
}

void SetPercentDigits(const DigitStripBinder& strip, float percent) {
  // The negated comparison also rejects NaN, because every comparison with NaN is false.
  if (!strip.IsBound() || !(percent >= 0.0f) || percent > 100.0f) return;
  // Truncates to tenths: 45.67 gives t = 456, digits 6,5,4,0 and highest 2.
  int32_t t = static_cast<int32_t>(percent * 10.0f);
  int32_t digits[4] = {};
  int32_t highest = -1;
  for (int32_t k = 0; k < 4; ++k) {
    digits[k] = t % 10;
    t /= 10;
    if (digits[k] != 0) highest = k;
  }
  // Below 1% the units position must show a 0 before the point. For 0.5 the digits are 5,0,0,0;
  // forcing highest to 1 shows 0.5 instead of .5, and 0 shows as 0.0.
  if (percent < 1.0f) highest = 1;
  SetOwnFrame(strip.Digit(0), 0 <= highest ? digits[0] : kDigitBlankFrame);
  ++highest;  // passing the point
  for (int32_t node = 2; node <= 4; ++node) {
    // Node n shows digit n - 1. For 45.6, highest becomes 3, so nodes 2 and 3 show 5 and 4 and
    // node 4 is blank; for 100.0 every node is used.
    SetOwnFrame(strip.Digit(node), node <= highest ? digits[node - 1] : kDigitBlankFrame);
  }
}

int32_t RankUnitsFrame(int32_t rank) {
  if (rank >= 1 && rank <= 9) return rank - 1;
  // Example for rank 47: the units frame is 7 + 9 = 16, and the tens mapping below gives 4 + 8 =
  // 12.
  if (rank >= 10 && rank <= 99) return rank % 10 + 9;
  if (rank == 100) return kRankNoneFrame;
  return -1;
}

int32_t RankTensFrame(int32_t rank) {
  if (rank >= 1 && rank <= 9) return rank - 1;
  if (rank >= 10 && rank <= 99) return rank / 10 + 8;
  if (rank == 100) return kRankNoneFrame;
  return -1;
}

void SetRankUnitsFrame(const NodeBinder& node, int32_t rank) {
  const int32_t frame = RankUnitsFrame(rank);
  // A -1 from the mapping leaves the node as it was.
  if (frame >= 0) SetOwnFrame(node.Node(), frame);
}

void SetRankTensFrame(const NodeBinder& node, int32_t rank) {
  const int32_t frame = RankTensFrame(rank);
  if (frame >= 0) SetOwnFrame(node.Node(), frame);
}

void SetPrevRankUnitsFrame(const NodeBinder& node, int32_t rank) {
  // The frame is computed for any rank, but SetPrevRankFrame hides the node before using it when
  // the rank is outside 1..99.
  SetPrevRankFrame(node, rank, rank > 9 ? rank % 10 + 9 : rank - 1);
}

void SetPrevRankTensFrame(const NodeBinder& node, int32_t rank) {
  SetPrevRankFrame(node, rank, rank > 9 ? rank / 10 + 8 : rank - 1);
}

int32_t RankArrowState(int32_t previous, int32_t rank) {
  if (previous < 1 || previous > 99) return kRankArrowNone;
  // A lower rank number is better, so a previous rank of 5 and a rank of 3 give
  // kRankArrowImproved.
  if (rank < previous) return kRankArrowImproved;
  return rank == previous ? kRankArrowUnchanged : kRankArrowWorse;
}

void SetRankArrow(const NodeBinder& node, int32_t state) {
  LayoutNode* arrow = node.Node();
  if (arrow == nullptr) return;
  if (state == kRankArrowNone) {
    arrow->AddFlags(kNodeHidden);
    return;
  }
  // Any other state is ignored.
  if (state >= 0 && state <= 2) SetOwnFrame(arrow, state);
}

namespace {

void FreezeBelow(LayoutNode* node) {
  // Walks the child list depth-first: every descendant is frozen, but the node itself is not.
  for (LayoutNode* child = node->GetChild(0); child != nullptr; child = child->GetNextSibling()) {
    SetOwnFrozen(child, true);
    FreezeBelow(child);
  }
}

}  // namespace

void SetAreaFrame(const NodeBinder& node, uint32_t area) {
  LayoutNode* picture = node.Node();
  if (picture == nullptr) return;
  if (area > 32) {
    SetNodeHidden(picture, true);
    return;
  }
  SetNodeHidden(picture, false);
  // Area codes 0..32 are used as frame numbers as they stand.
  SetOwnFrame(picture, static_cast<int32_t>(area));
  FreezeBelow(picture);
}

int32_t CharacterPictureFrame(int32_t character) {
  // Fighter numbers outside the table fall back to frame 0.
  return character >= 0 && character < kRosterCount ? kPictureFrames[character] : 0;
}

int32_t CharacterNameFrame(int32_t character) {
  return character >= 0 && character < kRosterCount ? kNameFrames[character] : 0;
}

void SetCharacterFrame(const NodeBinder& node, int32_t character) {
  SetOwnFrame(node.Node(), CharacterPictureFrame(character));
}

void SetCharacterNameFrame(const NodeBinder& node, int32_t character) {
  SetOwnFrame(node.Node(), CharacterNameFrame(character));
}
