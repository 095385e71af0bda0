/*
 * Clear resets by assigning a default-built period; AddSaturating detects a wrap as a sum below n.
 */
#include "arcade/bookkeeping/BookkeepingPeriod.h"

void BookkeepingPeriod::Clear() { *this = BookkeepingPeriod(); }

void BookkeepingPeriod::AddSaturating(int32_t counter, uint32_t n) {
  const uint32_t sum = counters[counter] + n;
  counters[counter] = sum < n ? 0xFFFFFFFFu : sum;
}
