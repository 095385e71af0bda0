#pragma once
// The cabinet faults the error screen names: JVS bus and coin board status codes with their
// error numbers and texts, and the heading of each group of numbers.
#include <cstdint>

#include "core/Result.h"

// A file a screen cannot do without could not be read: the game stops on the error screen
// instead of waiting for it on a black screen.
constexpr Result kErrGameData = ResultCode(0x80021000u);

struct ArcadeErrorCode {
  uint32_t statusCode;
  int32_t number;
  const char* text;
};

// The row of a status code, or null when the code is not in the table.
const ArcadeErrorCode* FindArcadeError(uint32_t statusCode);
// "JVS ERROR", "COIN ERROR", "CABNET ERROR", "NETWORK ERROR" by number / 100, else null.
const char* ArcadeErrorHeading(int32_t number);

// The lines the error screen shows for a status code: the heading and "NNNN: TEXT", or
// "UNKNOWN ERROR (0x........)" and an empty second line for a code outside the table. For
// unreadable game data a third line names the file (`file`, when known), so that the operator
// knows which one to restore; it is empty for every other code.
struct ArcadeErrorLines {
  char heading[48];
  char detail[64];
  char file[160];
};
ArcadeErrorLines FormatArcadeError(uint32_t statusCode, const char* file = nullptr);
