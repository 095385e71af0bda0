/*
 * Writes an #EMB container in one buffer: a 32-byte header, an 8-byte record per entry, an
 * optional name table, the present entries' data, then the names. Table slots are zeroed first and
 * patched once each part's position is known.
 */
#include "tools/datagen/EmbWriter.h"

namespace datagen {

namespace {

constexpr size_t kHeaderSize = 32;
constexpr size_t kDataAlignment = 16;

}  // namespace

size_t EmbWriter::Add(const std::string& name, Bytes data) {
  entries_.push_back({name, std::move(data), true});
  return entries_.size() - 1;
}

size_t EmbWriter::AddAbsent(const std::string& name) {
  entries_.push_back({name, Bytes(), false});
  return entries_.size() - 1;
}

Bytes EmbWriter::Build() const {
  bool named = false;
  // One entry with a non-empty name is enough to write a name table, and the table then has a slot
  // for every entry.
  for (const Entry& entry : entries_) named = named || !entry.name.empty();

  const uint32_t count = static_cast<uint32_t>(entries_.size());
  ByteWriter out;
  out.Append("#EMB", 4);
  out.U16(0xFFFE);  // the version word other readers check
  out.U16(static_cast<uint16_t>(kHeaderSize));
  out.Zeros(4);
  out.U32(count);
  out.Zeros(8);
  out.U32(static_cast<uint32_t>(kHeaderSize));  // entry table right after the header
  const size_t nameTableField = out.Size();
  out.U32(0);

  const size_t entryTable = out.Size();
  out.Zeros(count * 8);
  size_t nameTable = 0;
  if (named) {
    nameTable = out.Size();
    out.PatchU32(nameTableField, static_cast<uint32_t>(nameTable));
    out.Zeros(count * 4);
  }

  for (uint32_t i = 0; i < count; ++i) {
    const Entry& entry = entries_[i];
    const size_t record = entryTable + i * 8;
    // An absent entry keeps offset and size 0 in its record.
    if (!entry.present) continue;
    out.Align(kDataAlignment);
    // Data offsets count from the entry's own record: one unnamed entry has its record at 32 and
    // its data aligned to 48, giving an offset of 16.
    out.PatchU32(record, static_cast<uint32_t>(out.Size() - record));
    out.PatchU32(record + 4, static_cast<uint32_t>(entry.data.size()));
    out.Append(entry.data);
  }
  if (named) {
    for (uint32_t i = 0; i < count; ++i) {
      // Unlike data offsets, name offsets count from the file start.
      out.PatchU32(nameTable + i * 4, static_cast<uint32_t>(out.Size()));
      out.CString(entries_[i].name);
    }
  }
  return out.Take();
}

}  // namespace datagen
