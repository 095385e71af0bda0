#pragma once
// The ways a stored backup file is damaged after it was written (a failing medium, a copy cut
// short, a stray write over it), each with the damage the backup store names for it. The file is
// one RC4 stream from its first byte, so a byte flipped in the file flips the same byte of the
// header or payload it holds: byte 0-3 the magic, 4-7 the format version, 12 on the payload.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::vector<uint8_t> ReadBackupFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBackupFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline void FlipBackupFileByte(const std::string& path, size_t offset) {
  std::vector<uint8_t> bytes = ReadBackupFileBytes(path);
  bytes.at(offset) ^= 0x10;
  WriteBackupFileBytes(path, bytes);
}

struct BackupFileDamage {
  const char* name;
  void (*apply)(const std::string& path);
  const char* reason;  // as the store's line gives it, in parentheses
};

inline const BackupFileDamage kBackupFileDamages[] = {
    {"a flipped payload byte", [](const std::string& p) { FlipBackupFileByte(p, 12 + 17); },
     "check value"},
    {"14 bytes of garbage at offset 100",
     [](const std::string& p) {
       std::vector<uint8_t> bytes = ReadBackupFileBytes(p);
       for (size_t i = 100; i < 114; ++i) bytes.at(i) = static_cast<uint8_t>(0xA5 ^ i);
       WriteBackupFileBytes(p, bytes);
     },
     "check value"},
    {"cut short", [](const std::string& p) { std::filesystem::resize_file(p, 100); }, "size"},
    {"shorter than its header", [](const std::string& p) { std::filesystem::resize_file(p, 5); },
     "size"},
    {"longer than the record",
     [](const std::string& p) {
       std::filesystem::resize_file(p, std::filesystem::file_size(p) + 16);
     },
     "size"},
    {"a flipped magic byte", [](const std::string& p) { FlipBackupFileByte(p, 1); }, "header"},
    {"another format version", [](const std::string& p) { FlipBackupFileByte(p, 5); }, "header"},
};
