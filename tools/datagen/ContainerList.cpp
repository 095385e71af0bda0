/*
 * Builds an indented text tree of a data file: ListContainer prints the file's size and magic
 * word, then hands it to ListBlock, which recurses. An "#EMB" block lists each entry with its
 * index, optional name, size and magic word, and each entry is passed back to ListBlock two levels
 * deeper; an "#EMZ" or gzip block is decompressed and its output listed one level deeper. A
 * damaged container or stream gives one line saying so instead of its contents. Each level indents
 * two spaces.
 */
#include "tools/datagen/ContainerList.h"

#include <cstdio>

#include "io/CompressedForms.h"
#include "io/EmbContainer.h"
#include "io/MemoryCodec.h"

namespace datagen {

namespace {

// Bounds the recursion, so deeply nested or repeatedly compressed data stops being listed after
// sixteen levels.
constexpr int kMaxDepth = 16;

void Line(std::string* out, int depth, const std::string& text) {
  out->append(static_cast<size_t>(depth) * 2, ' ');
  out->append(text);
  out->push_back('\n');
}

// Declared ahead because ListEmb and ListCompressed call it and it calls them.
void ListBlock(const uint8_t* data, size_t size, int depth, std::string* out);

void ListEmb(const uint8_t* data, size_t size, int depth, std::string* out) {
  const EmbContainer emb(data, static_cast<uint32_t>(size));
  if (!emb.IsValid()) {
    Line(out, depth, "#EMB (damaged: tables outside the data)");
    return;
  }
  char text[96];
  std::snprintf(text, sizeof(text), "#EMB %u entries%s", emb.Count(),
                emb.HasNames() ? "" : ", unnamed");
  Line(out, depth, text);
  for (uint32_t i = 0; i < emb.Count(); ++i) {
    const int32_t index = static_cast<int32_t>(i);
    const char* name = emb.ItemName(index);
    const uint8_t* item = emb.ItemData(index);
    char number[16];
    std::snprintf(number, sizeof(number), "[%u]", i);
    std::string entry = number;
    if (name != nullptr) entry.append(" \"").append(name).append("\"");
    // An entry with no data is printed as absent and not descended into.
    if (item == nullptr) {
      Line(out, depth + 1, entry + " absent");
      continue;
    }
    const uint32_t itemSize = emb.ItemSize(index);
    char size[32];
    std::snprintf(size, sizeof(size), " %u bytes ", itemSize);
    entry.append(size).append(MagicWord(item, itemSize));
    Line(out, depth + 1, entry);
    ListBlock(item, itemSize, depth + 2, out);
  }
}

void ListCompressed(const uint8_t* data, size_t size, int depth, std::string* out) {
  MemoryCodec* codec = MemoryCodec::Create();
  if (codec == nullptr) return;
  const char* form = IsEmzData(data, size) ? "#EMZ" : "gzip";
  // A failed decompression prints the codec's state in hex instead of the inner listing.
  if (codec->Decompress(data, static_cast<uint32_t>(size), 0) != kOk) {
    char text[64];
    std::snprintf(text, sizeof(text), "%s (damaged: state 0x%08X)", form,
                  static_cast<uint32_t>(codec->GetState()));
    Line(out, depth, text);
  } else {
    const uint8_t* inner = static_cast<const uint8_t*>(codec->GetOutput());
    const uint32_t innerSize = codec->GetOutputSize();
    Line(out, depth,
         std::string(form) + " of " + std::to_string(innerSize) + " bytes " +
             MagicWord(inner, innerSize));
    ListBlock(inner, innerSize, depth + 1, out);
  }
  // Released only after the inner listing has finished reading the codec's output.
  codec->Release();
}

// Lists what the block holds when it is a container or compressed; other blocks were described
// by their parent line already.
void ListBlock(const uint8_t* data, size_t size, int depth, std::string* out) {
  if (depth > kMaxDepth) return;
  if (EmbHasMagic(data, static_cast<uint32_t>(size))) {
    ListEmb(data, size, depth, out);
  } else if (IsEmzData(data, size) || IsGzipData(data, size)) {
    ListCompressed(data, size, depth, out);
  }
}

}  // namespace

std::string MagicWord(const uint8_t* data, size_t size) {
  if (size < 4) return "-";
  bool printable = true;
  // Printable means 0x20 to 0x7E for each of the four bytes.
  for (int i = 0; i < 4; ++i) printable = printable && data[i] >= 0x20 && data[i] < 0x7F;
  char text[16];
  if (printable) {
    std::snprintf(text, sizeof(text), "\"%c%c%c%c\"", data[0], data[1], data[2], data[3]);
  } else {
    // Example: gzip data starts 1F 8B 08, which is not printable, so it shows as "1F 8B 08 00"
    // when the fourth byte is zero.
    std::snprintf(text, sizeof(text), "%02X %02X %02X %02X", data[0], data[1], data[2], data[3]);
  }
  return text;
}

std::string ListContainer(const Bytes& data) {
  std::string out;
  Line(&out, 0, std::to_string(data.size()) + " bytes " + MagicWord(data.data(), data.size()));
  // The contents go one level under the line with the whole file's size.
  ListBlock(data.data(), data.size(), 1, &out);
  return out;
}

}  // namespace datagen
