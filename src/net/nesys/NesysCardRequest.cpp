/*
 * Clears card profiles and play results to zero and resets a card request to a free, empty state.
 */
#include "net/nesys/NesysCardRequest.h"

#include <cstring>

void NesysCardProfile::Clear() { std::memset(this, 0, sizeof(NesysCardProfile)); }

// Field(4) is numbersA[0] and Field(18) is numbersB[9]. Numbers 1-3, 8 and anything outside 4-18
// give 0.
int32_t NesysPlayResult::Field(int32_t number) const {
  if (number >= 4 && number <= 7) return numbersA[number - 4];
  if (number >= 9 && number <= 18) return numbersB[number - 9];
  return 0;
}

void NesysPlayResult::Clear() { std::memset(this, 0, sizeof(NesysPlayResult)); }

void NesysCardRequest::Reset() {
  card.Clear();
  state = kCardRequestFree;
  kind = kCardRequestNone;
  value1 = value2 = error = 0;
  status = 1;
  profile.Clear();
  createValue = 0;
  saveValue = -1;
  playResult.Clear();
  secondCard.Clear();
  value = 1;
}
