#include "net/nesys/NesysCardRequest.h"

#include <cstring>

void NesysCardProfile::Clear() { std::memset(this, 0, sizeof(NesysCardProfile)); }

void NesysCardRequest::Reset() {
  card.Clear();
  state = kCardRequestFree;
  kind = kCardRequestNone;
  value1 = value2 = error = 0;
  status = 1;
  profile.Clear();
  createValue = 0;
  saveValue = -1;
  secondCard.Clear();
  value = 1;
}
