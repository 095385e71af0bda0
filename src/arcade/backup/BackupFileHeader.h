#pragma once
// The first 12 bytes of every backup file (before encryption): magic, file format version and
// the CRC-16 of the payload that follows.
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct BackupFileHeader {
  char magic[4];      // "chk" and a zero byte
  uint32_t version;   // kBackupFileVersion
  uint16_t crc;       // CRC-16/XMODEM of the payload
  uint16_t zero;
};
#pragma pack(pop)

static_assert(sizeof(BackupFileHeader) == 12);
static_assert(offsetof(BackupFileHeader, version) == 4);
static_assert(offsetof(BackupFileHeader, crc) == 8);
static_assert(offsetof(BackupFileHeader, zero) == 10);

constexpr uint32_t kBackupFileVersion = 0x00010001u;
constexpr int32_t kBackupHeaderSize = 12;
