/*
 * Reads a CPK archive's header section into a CpkHeader and opens the @UTF table of any section.
 * ParseHeader checks the magic, opens the table through OpenSection and copies named columns from
 * row 0. The helpers let absent columns read as 0 or as an empty string. The table is closed
 * before returning, so the result holds only copies.
 */
#include "sound/CpkAnalyzer.h"

#include <cstring>

#include "sound/UtfTable.h"

namespace {

uint64_t Column64(const UtfTable& table, const char* name) {
  const int32_t column = table.FindColumn(name);
  // Only row 0 is read. A column the table lacks reads as 0 instead of failing the parse.
  return column >= 0 ? table.GetU64(0, column) : 0;
}

uint32_t Column32(const UtfTable& table, const char* name) {
  const int32_t column = table.FindColumn(name);
  return column >= 0 ? table.GetU32(0, column) : 0;
}

void CopyText(const UtfTable& table, const char* name, char* out, size_t capacity) {
  const int32_t column = table.FindColumn(name);
  const char* text = column >= 0 ? table.GetString(0, column) : nullptr;
  // An absent column or a null string leaves an empty string.
  out[0] = '\0';
  if (text != nullptr) {
    // Longer text is cut to capacity - 1 bytes and always terminated. For the 64-byte fields, that
    // means at most 63 characters.
    std::strncpy(out, text, capacity - 1);
    out[capacity - 1] = '\0';
  }
}

}  // namespace

bool CpkAnalyzer::ParseHeader(CpkHeader* out, const uint8_t* header, platform::CriHeap* heap) {
  *out = CpkHeader();
  if (header == nullptr || std::memcmp(header, "CPK ", 4) != 0) return false;
  UtfTable* table = OpenSection(header, kHeaderSectionSize, heap);
  if (table == nullptr) return false;
  out->contentOffset = Column64(*table, "ContentOffset");
  out->tocOffset = Column64(*table, "TocOffset");
  out->tocSize = Column64(*table, "TocSize");
  out->etocOffset = Column64(*table, "EtocOffset");
  out->etocSize = Column64(*table, "EtocSize");
  out->itocOffset = Column64(*table, "ItocOffset");
  out->itocSize = Column64(*table, "ItocSize");
  out->files = Column32(*table, "Files");
  // Only the low 16 bits of these columns are kept.
  out->version = static_cast<uint16_t>(Column32(*table, "Version"));
  out->revision = static_cast<uint16_t>(Column32(*table, "Revision"));
  out->align = static_cast<uint16_t>(Column32(*table, "Align"));
  out->sorted = static_cast<uint16_t>(Column32(*table, "Sorted"));
  CopyText(*table, "Comment", out->comment, sizeof out->comment);
  CopyText(*table, "Tvers", out->tvers, sizeof out->tvers);
  UtfTable::Close(table);
  return true;
}

UtfTable* CpkAnalyzer::OpenSection(const uint8_t* section, uint64_t size, platform::CriHeap* heap) {
  // A scrambled table (flag byte 0) needs the archive format's key, which this reader does not
  // have: such archives are refused.
  if (section == nullptr || size <= kSectionHeaderSize || section[4] == 0) return nullptr;
  // The table starts right after the 16-byte section header, so it is given the section size minus
  // those 16 bytes.
  return UtfTable::Open(heap, section + kSectionHeaderSize, size - kSectionHeaderSize);
}
