/*
 * Keys are read and written by index as four bytes in memory order; an index outside 0-5 reads as
 * 0 and writes nothing.
 */
#include "arcade/jvs/JvsCardRequest.h"

#include <cstring>

uint32_t JvsCardRequest::GetKey(int k) const {
  uint32_t value = 0;
  if (k >= 0 && k < 6) std::memcpy(&value, keys[k], 4);
  return value;
}

void JvsCardRequest::SetKey(int k, uint32_t value) {
  if (k >= 0 && k < 6) std::memcpy(keys[k], &value, 4);
}
