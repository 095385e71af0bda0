#pragma once
// Writes "#EMB" containers: numbered entries, optionally named, whose data may itself be a
// container. A name table is written when any entry has a name.
#include <string>

#include "tools/datagen/ByteWriter.h"

namespace datagen {

class EmbWriter {
 public:
  // Returns the index of the new entry.
  size_t Add(const std::string& name, Bytes data);
  size_t Add(Bytes data) { return Add(std::string(), std::move(data)); }
  // An entry whose offset word is 0: readers see it as absent.
  size_t AddAbsent(const std::string& name = std::string());

  size_t Count() const { return entries_.size(); }
  Bytes Build() const;

 private:
  struct Entry {
    std::string name;
    Bytes data;
    bool present;
  };
  std::vector<Entry> entries_;
};

}  // namespace datagen
