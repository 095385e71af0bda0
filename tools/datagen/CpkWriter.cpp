/*
 * Builds a CPK archive image from the files added to the writer. Build stores each file compressed
 * or as given, places the content in ID order, and orders the TOC rows by ID or, when sorted is
 * set, by upper-cased path. It measures the optional TOC and ITOC sections to place the tables and
 * then the file data on the alignment. The 2048-byte header section holds the "CPK " @UTF header
 * with those offsets. placed_ keeps each file's stored size, extracted size and position, indexed
 * like files_.
 */
#include "tools/datagen/CpkWriter.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "tools/datagen/LaylaCompressor.h"
#include "tools/datagen/UtfWriter.h"

namespace datagen {

namespace {

// Fixed size of the header section; the TOC starts right after it, and TOC file offsets count from
// this point.
constexpr uint64_t kHeaderSection = 2048;

uint64_t AlignUp(uint64_t value, uint64_t alignment) {
  // Example: AlignUp(2100, 2048) is 4096; an alignment of 0 or 1 leaves the value as it is.
  return alignment <= 1 ? value : (value + alignment - 1) / alignment * alignment;
}

// A section: 16-byte header (magic, plain-table flag, zeros) and the @UTF block.
Bytes Section(const char* magic, const Bytes& table) {
  Bytes out(16 + table.size(), 0);
  std::memcpy(out.data(), magic, 4);
  out[4] = 0xFF;
  std::copy(table.begin(), table.end(), out.begin() + 16);
  return out;
}

// The path as the reader compares it: letters upper-cased, directory and name joined by "/".
std::string SortKey(const CpkFileDef& file) {
  std::string key = file.directory.empty() ? file.name : file.directory + "/" + file.name;
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // Example: directory "chr\\sub" and name "a.bin" give the key "CHR/SUB/A.BIN".
    if (c == '\\') c = '/';
  }
  return key;
}

struct Stored {
  Bytes bytes;
  uint32_t extracted;
};

}  // namespace

Bytes CpkWriter::Build() const {
  // What each file stores, and the order of the content (by ID).
  std::vector<Stored> stored;
  for (const CpkFileDef& file : files_) {
    // A file is stored compressed only when compression was asked for and LaylaCompress returned
    // bytes; otherwise the data goes in as given. The extracted size is always the original size.
    Bytes packed = file.compress ? LaylaCompress(file.data) : Bytes();
    const uint32_t extracted = static_cast<uint32_t>(file.data.size());
    stored.push_back({packed.empty() ? file.data : std::move(packed), extracted});
  }
  std::vector<size_t> byId(files_.size());
  std::iota(byId.begin(), byId.end(), 0);
  // The stable sort keeps the order of adding among files with equal IDs.
  std::stable_sort(byId.begin(), byId.end(),
                   [&](size_t a, size_t b) { return files_[a].id < files_[b].id; });
  std::vector<size_t> byPath = byId;
  // Sorting changes only the TOC row order; the content stays in ID order.
  if (sorted) {
    std::stable_sort(byPath.begin(), byPath.end(),
                     [&](size_t a, size_t b) { return SortKey(files_[a]) < SortKey(files_[b]); });
  }

  // Table sizes do not depend on the offsets in them, so build once to measure.
  auto buildToc = [&](const std::vector<uint64_t>& positions) {
    UtfWriter table("Toc");
    table.AddColumn("DirName", kUtfString);
    table.AddColumn("FileName", kUtfString);
    table.AddColumn("FileSize", kUtfU32);
    table.AddColumn("ExtractSize", kUtfU32);
    table.AddColumn("FileOffset", kUtfU64);
    table.AddColumn("ID", kUtfU32);
    table.AddColumn("Info", kUtfU32);
    table.AddColumn("UserString", kUtfString);
    for (size_t i : byPath) {
      const CpkFileDef& file = files_[i];
      // FileOffset is the position minus 2048, so a file at 6144 is listed as 4096.
      table.AddRow({UtfValue::Text(file.directory), UtfValue::Text(file.name),
                    UtfValue::Number(stored[i].bytes.size()), UtfValue::Number(stored[i].extracted),
                    UtfValue::Number(positions[i] - kHeaderSection), UtfValue::Number(file.id),
                    UtfValue::Number(file.info), UtfValue::Text(file.userString)});
    }
    return Section("TOC ", table.Build());
  };
  auto buildItoc = [&]() {
    UtfWriter low("ItocLow");
    low.AddColumn("ID", kUtfU16);
    low.AddColumn("FileSize", kUtfU16);
    low.AddColumn("ExtractSize", kUtfU16);
    UtfWriter high("ItocHigh");
    high.AddColumn("ID", kUtfU16);
    high.AddColumn("FileSize", kUtfU32);
    high.AddColumn("ExtractSize", kUtfU32);
    for (size_t i : byId) {
      const uint64_t size = stored[i].bytes.size();
      const uint64_t extracted = stored[i].extracted;
      // A file goes to ItocLow only when both sizes fit 16 bits; 70000 extracted bytes put it in
      // ItocHigh even if it is stored smaller.
      UtfWriter& table = size < 0x10000 && extracted < 0x10000 ? low : high;
      table.AddRow({UtfValue::Number(files_[i].id), UtfValue::Number(size),
                    UtfValue::Number(extracted)});
    }
    UtfWriter table("Itoc");
    table.AddColumn("DataL", kUtfData);
    table.AddColumn("DataH", kUtfData);
    table.AddRow({UtfValue::Blob(low.Build()), UtfValue::Blob(high.Build())});
    return Section("ITOC", table.Build());
  };

  // Starting every position at 2048 makes the measuring pass write offsets of zero instead of
  // wrapping below zero.
  std::vector<uint64_t> positions(files_.size(), kHeaderSection);
  const uint64_t tocSize = toc ? buildToc(positions).size() : 0;
  const Bytes itocBytes = itoc ? buildItoc() : Bytes();
  const uint64_t tocOffset = toc ? kHeaderSection : 0;
  // Without a TOC, tocSize is 0 and the ITOC aligns up from 2048.
  const uint64_t itocOffset = itoc ? AlignUp(kHeaderSection + tocSize, align) : 0;
  const uint64_t tablesEnd = itoc ? itocOffset + itocBytes.size() : kHeaderSection + tocSize;
  // Example: align 2048, a TOC of 600 bytes and an ITOC of 300 give itocOffset AlignUp(2648) =
  // 4096, tablesEnd 4396 and contentOffset 6144.
  const uint64_t contentOffset = AlignUp(tablesEnd, align);
  uint64_t at = contentOffset;
  for (size_t i : byId) {
    // Each file starts on an alignment boundary; the zero-filling resize below fills the gaps.
    positions[i] = at;
    at += AlignUp(stored[i].bytes.size(), align);
  }
  const uint64_t contentSize = at - contentOffset;

  UtfWriter header("Header");
  header.AddColumn("ContentOffset", kUtfU64);
  header.AddColumn("TocOffset", kUtfU64);
  header.AddColumn("TocSize", kUtfU64);
  header.AddColumn("EtocOffset", kUtfU64);
  header.AddColumn("EtocSize", kUtfU64);
  header.AddColumn("ItocOffset", kUtfU64);
  header.AddColumn("ItocSize", kUtfU64);
  header.AddColumn("Files", kUtfU32);
  header.AddColumn("Version", kUtfU16);
  header.AddColumn("Revision", kUtfU16);
  header.AddColumn("Align", kUtfU16);
  header.AddColumn("Sorted", kUtfU16);
  header.AddColumn("Comment", kUtfString);
  header.AddColumn("Tvers", kUtfString);
  // Etoc offset and size stay 0 because no ETOC is written; Revision is 0.
  header.AddRow({UtfValue::Number(contentOffset), UtfValue::Number(tocOffset),
                 UtfValue::Number(tocSize), UtfValue::Number(0), UtfValue::Number(0),
                 UtfValue::Number(itocOffset), UtfValue::Number(itocBytes.size()),
                 UtfValue::Number(files_.size()), UtfValue::Number(version), UtfValue::Number(0),
                 UtfValue::Number(align), UtfValue::Number(sorted ? 1 : 0),
                 UtfValue::Text(comment), UtfValue::Text("vxdata")});
  Bytes out = Section("CPK ", header.Build());
  // Zero-fills the header section to 2048 bytes, where the TOC starts.
  out.resize(kHeaderSection, 0);
  if (toc) {
    // Second pass with the real positions; it has the size measured before, so the ITOC and
    // content offsets still hold.
    const Bytes tocBytes = buildToc(positions);
    out.insert(out.end(), tocBytes.begin(), tocBytes.end());
  }
  if (itoc) {
    // Zero bytes fill the gap between the end of the TOC and the aligned ITOC.
    out.resize(itocOffset, 0);
    out.insert(out.end(), itocBytes.begin(), itocBytes.end());
  }
  // Rebuilt on each Build; it is filled in content order but indexed like files_.
  placed_.assign(files_.size(), Placed());
  for (size_t i : byId) {
    out.resize(positions[i], 0);
    out.insert(out.end(), stored[i].bytes.begin(), stored[i].bytes.end());
    placed_[i] = {static_cast<uint32_t>(stored[i].bytes.size()), stored[i].extracted,
                  positions[i]};
  }
  // Pads the last file to its aligned size, so the image ends at contentOffset + contentSize.
  out.resize(contentOffset + contentSize, 0);
  return out;
}

}  // namespace datagen
