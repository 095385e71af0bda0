#pragma once
// The cabinet's persistent records as encrypted, checksummed files on the data drive "d:\".
// Every save writes a new file named base + "_" + local time stamp + "." + extension; the newest
// few files of a record are kept as generations, so a file damaged by a power cut falls back to
// the one before it.
//
// A file is first written under a temporary name and then renamed over its final name, so a
// power cut at any moment leaves every earlier generation whole. Only files proven damaged are
// deleted when reading; files dated after the cabinet clock are not thrown away but their data is
// written again under the current time. A new generation always sorts as the newest, also after
// the clock went back. What cannot be written or read, and each damaged file deleted, is said on
// the debug output (BackupNotices.h).
#include <cstdint>
#include <string>

#include "arcade/backup/BackupGenerations.h"

class BackupRecordCheck {
 public:
  virtual ~BackupRecordCheck() = default;
  // 1 accept, 0 reject.
  virtual int32_t Check(const uint8_t* payload, uint32_t fileSize) = 0;
};

// Results of Write.
constexpr int32_t kBackupWritten = 0;
constexpr int32_t kBackupBadArgument = 1;
constexpr int32_t kBackupNoSpace = 3;
constexpr int32_t kBackupFileError = 4;
// Results of ReadNewest (kBackupBadArgument as above). ReadNewest also answers kBackupFileError
// when a file of the record cannot be read (or the folder cannot be listed) and no valid
// generation is newer: the record must then not start over from its defaults.
constexpr int32_t kBackupRead = 0;
constexpr int32_t kBackupNoGeneration = 2;
// Only for a record in use: its newest file was damaged and is deleted, no valid one is newer.
// The caller keeps its record, which the drive now holds only in an older generation or not at
// all, and saves it again.
constexpr int32_t kBackupDamagedInUse = 5;

// Why a file that was read whole is not a valid generation.
enum class BackupDamage : int32_t {
  kNone = 0,    // valid, or not read at all
  kSize,        // shorter than the header, or a payload of another length than the record's
  kHeader,      // the magic or the file format version
  kCheckValue,  // the CRC of the payload
  kContent,     // the record's own check rejects the payload
};

// Free space that must remain beyond the file written.
constexpr uint64_t kBackupSpareBytes = 10252;

class BackupStore {
 public:
  static int32_t Write(const void* payload, const BackupGenerations& generations,
                       const char16_t* base, const char16_t* ext, uint32_t size, bool prune);
  // inUse: the caller's record in memory is one the cabinet runs with, newer than any older
  // generation. A file that cannot be read and is newer than every valid one then fails the read
  // (kBackupFileError) and no older generation is read: the caller keeps its record, and the
  // notice says so. A damaged file there ends the read the same way (kBackupDamagedInUse), and
  // is deleted. Without it an older generation is read past such files. Each damaged file
  // passed over is named on the debug output with what is used in its place.
  static int32_t ReadNewest(const char16_t* ext, void* buffer,
                            const BackupGenerations& generations, const char16_t* base,
                            uint32_t capacity, uint32_t* outLength, BackupRecordCheck* check,
                            bool inUse = false);
  static void DeleteAll(const char16_t* ext, const char16_t* base);
  // "base.ext", as the store's notices name the record; empty for names the store refuses.
  static std::string RecordName(const char16_t* base, const char16_t* ext);
  static int32_t Count(const char16_t* ext, const char16_t* base);
  // The search pattern of the record's generation files ("d:\base_??????????????.ext"); empty
  // for names the store refuses, which have no files.
  static std::string GenerationPattern(const char16_t* base, const char16_t* ext);

  // YYYYMMDDhhmmss of the local time as one number.
  static uint64_t CurrentStamp();
  // The stamp after the last '_' of a file name (at most 14 characters, up to the '.'); 0 when
  // there is none.
  static uint64_t ParseStamp(const char* name);
  // CRC-16/XMODEM: polynomial 0x1021, initial 0, most significant bit first.
  static uint16_t Crc16(const uint8_t* data, uint32_t size);
  // Reads, decrypts and checks one file; true when it is a valid generation, whose payload is
  // then in buffer. Otherwise *damage says why a file that was read failed the checks, and is
  // kNone for one that could not be read at all. A payload shorter than capacity is taken (when
  // its check value holds); one that fails its check value and is not capacity long was cut
  // short, and is damaged by its size.
  static bool ReadGeneration(void* buffer, BackupRecordCheck* check, const char* path,
                             uint32_t capacity, uint32_t* outLength, BackupDamage* damage);
};
