#pragma once
// Parses the 2048-byte header section of a CPK archive: a 16-byte section header ("CPK " and
// the plain-table flag) followed by an @UTF table with one row of named columns.
#include <cstdint>

namespace platform {
class CriHeap;
}
class UtfTable;

struct CpkHeader {
  uint64_t contentOffset;
  uint64_t tocOffset;
  uint64_t tocSize;
  uint64_t etocOffset;
  uint64_t etocSize;
  uint64_t itocOffset;
  uint64_t itocSize;
  uint32_t files;
  uint16_t version;
  uint16_t revision;
  uint16_t align;
  uint16_t sorted;
  // Kept as copies: the header buffer is released once parsed.
  char comment[64];
  char tvers[64];
};

class CpkAnalyzer {
 public:
  static constexpr uint32_t kHeaderSectionSize = 2048;
  static constexpr uint32_t kSectionHeaderSize = 16;

  // Fills out from a header section of 2048 bytes; false when the magic is not "CPK ", the
  // table is scrambled (its flag byte is 0) or the table does not open.
  static bool ParseHeader(CpkHeader* out, const uint8_t* header, platform::CriHeap* heap);
  static uint32_t GetFileCount(const CpkHeader& header) { return header.files; }

  // Opens the @UTF table of a TOC or ITOC section of `size` bytes; null when the section is too
  // short, scrambled or its table does not open.
  static UtfTable* OpenSection(const uint8_t* section, uint64_t size, platform::CriHeap* heap);
};
