#pragma once
// A growing little-endian byte buffer for the data writers: append fields, remember where an
// offset must go, and patch it once the target is known.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

using Bytes = std::vector<uint8_t>;

class ByteWriter {
 public:
  size_t Size() const { return bytes_.size(); }
  const Bytes& Data() const { return bytes_; }
  Bytes Take() { return std::move(bytes_); }

  void U8(uint8_t value) { bytes_.push_back(value); }
  void U16(uint16_t value);
  void U32(uint32_t value);
  void F32(float value);
  void Append(const void* data, size_t size);
  void Append(const Bytes& data) { Append(data.data(), data.size()); }
  // The characters of the text, then a NUL.
  void CString(const std::string& text);
  // Exactly `width` bytes: the text cut or padded with NULs.
  void FixedString(const std::string& text, size_t width);
  void Zeros(size_t count) { bytes_.resize(bytes_.size() + count, 0); }
  // Pads with zeros up to the next multiple of `alignment`.
  void Align(size_t alignment);

  void PatchU16(size_t at, uint16_t value);
  void PatchU32(size_t at, uint32_t value);
  void PatchF32(size_t at, float value);

 private:
  Bytes bytes_;
};

uint32_t ReadU32(const uint8_t* at);
uint16_t ReadU16(const uint8_t* at);

}  // namespace datagen
