#pragma once
// Writes CPK archives: a 2048-byte header section, a TOC (files by path) and/or an ITOC (files
// by ID), then the files, each aligned, in ID order. Tables are written plain (never
// scrambled). Files may be stored LAYLA-compressed when that makes them smaller.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datagen/ByteWriter.h"

namespace datagen {

struct CpkFileDef {
  std::string directory;  // empty for the archive's top
  std::string name;
  uint32_t id = 0;
  Bytes data;
  bool compress = false;
  uint32_t info = 0;
  std::string userString;
};

class CpkWriter {
 public:
  bool toc = true;
  bool itoc = false;
  bool sorted = true;  // TOC rows in path order, flagged "Sorted" 1
  uint16_t align = 32;
  uint16_t version = 2;
  std::string comment;

  void Add(CpkFileDef file) { files_.push_back(std::move(file)); }
  Bytes Build() const;

  // Where each file landed in the last Build (by the order of Add): stored size and position.
  struct Placed {
    uint32_t storedSize;
    uint32_t extractedSize;
    uint64_t position;
  };
  const std::vector<Placed>& Layout() const { return placed_; }

 private:
  std::vector<CpkFileDef> files_;
  mutable std::vector<Placed> placed_;
};

}  // namespace datagen
