/*
 * Maps a cabinet status code to an error number and text by a linear search of a fixed table, then
 * builds the error screen's lines from the row found. The heading is picked from the number's
 * hundreds.
 */
#include "arcade/ArcadeErrorTable.h"

#include <cstdio>
#include <iterator>

namespace {

constexpr ArcadeErrorCode kErrors[] = {
    {0x80020001u, 0, "LIBRARY ERROR"},
    {0x80020002u, 1, "NODE OVER"},
    {0x80020003u, 2, "CONNECT ERROR"},
    {0x80020004u, 3, "SEND OVER"},
    {0x80020005u, 4, "PACKET ERROR"},
    {0x80020006u, 5, "CONNECTION OUT OF SPEC"},
    {0x80020101u, 100, "COIN JAM"},
    {0x80020102u, 101, "OPEN CIRCUIT"},
    {0x80020103u, 102, "BUSY"},
    {0x80021000u, 1000, "GAME DATA UNREADABLE"},
};

}  // namespace

const ArcadeErrorCode* FindArcadeError(uint32_t statusCode) {
  for (const ArcadeErrorCode& row : kErrors) {
    if (row.statusCode == statusCode) return &row;
  }
  return nullptr;
}

const char* ArcadeErrorHeading(int32_t number) {
  // Integer division groups the numbers, e.g. 102 / 100 gives 1 (coin), 1000 gives 10 and 2000
  // through 2099 give 20.
  switch (number / 100) {
    case 0: return "JVS ERROR";
    case 1: return "COIN ERROR";
    case 10: return "CABNET ERROR";
    case 20: return "NETWORK ERROR";
    default: return nullptr;
  }
}

ArcadeErrorLines FormatArcadeError(uint32_t statusCode, const char* file) {
  ArcadeErrorLines lines = {};
  const ArcadeErrorCode* row = FindArcadeError(statusCode);
  if (row == nullptr) {
    std::snprintf(lines.heading, sizeof lines.heading, "UNKNOWN ERROR (0x%8X)", statusCode);
    return lines;
  }
  const char* heading = ArcadeErrorHeading(row->number);
  // A number without a heading leaves the first line empty rather than formatting a null pointer.
  std::snprintf(lines.heading, sizeof lines.heading, "%s", heading != nullptr ? heading : "");
  std::snprintf(lines.detail, sizeof lines.detail, "%04d: %s", row->number, row->text);
  // Only the unreadable game data code gets the file line, and only when a file name was passed.
  if (statusCode == static_cast<uint32_t>(kErrGameData) && file != nullptr) {
    std::snprintf(lines.file, sizeof lines.file, "%s", file);
  }
  return lines;
}
