#include "arcade/backup/BackupStore.h"

#include <errno.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "arcade/backup/BackupCrypto.h"
#include "arcade/backup/BackupFileHeader.h"
#include "arcade/backup/BackupFolderGuard.h"
#include "arcade/backup/BackupNotices.h"
#include "platform/system/DataDrive.h"
#include "platform/system/WallClock.h"

namespace {

constexpr char kDrive[] = "d:\\";
constexpr char kStampSeparator = '_';
constexpr int kStampDigits = 14;
// A generation is written under its name plus this suffix and renamed when complete; the
// generation pattern never matches such a file.
constexpr char kPartialSuffix[] = ".new";
constexpr int kNameUnits = 64;

using platform::DataDrive;
using platform::Drive;
using platform::kDrivePathUnits;

// Base names and extensions are short ASCII words; anything else is refused.
bool ToAscii(const char16_t* text, char* out, int capacity) {
  int i = 0;
  for (; text[i] != 0; ++i) {
    if (i + 1 >= capacity || text[i] >= 0x80 || text[i] < 0x20) return false;
    out[i] = static_cast<char>(text[i]);
  }
  out[i] = 0;
  return true;
}

struct RecordNames {
  char base[kNameUnits];
  char ext[kNameUnits];
  char record[2 * kNameUnits];  // "base.ext", as the notices name the record
};

bool MakeNames(const char16_t* base, const char16_t* ext, RecordNames* names) {
  if (base == nullptr || ext == nullptr || !ToAscii(base, names->base, kNameUnits) ||
      !ToAscii(ext, names->ext, kNameUnits)) {
    return false;
  }
  std::snprintf(names->record, sizeof(names->record), "%s.%s", names->base, names->ext);
  return true;
}

bool FormatFileName(const RecordNames& names, uint64_t stamp, char* out) {
  const int n = std::snprintf(out, kDrivePathUnits, "%s%s%c%" PRIu64 ".%s", kDrive, names.base,
                              kStampSeparator, stamp, names.ext);
  return n > 0 && n < kDrivePathUnits;
}

// The generations' search pattern; with a suffix, the pattern of their partial files.
bool FormatPattern(const RecordNames& names, const char* suffix, char* out) {
  const int n = std::snprintf(out, kDrivePathUnits, "%s%s%c??????????????.%s%s", kDrive,
                              names.base, kStampSeparator, names.ext, suffix);
  return n > 0 && n < kDrivePathUnits;
}

bool CountVisitor(void* context, const char*) {
  ++*static_cast<int32_t*>(context);
  return true;
}

// The number of files of the pattern; -1 when the folder cannot be read.
int32_t CountMatches(const char* pattern) {
  int32_t count = 0;
  if (!Drive().Search(pattern, CountVisitor, &count)) return -1;
  return count;
}

struct GenerationList {
  BackupGenerationEntry* entries = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
  bool overflow = false;

  ~GenerationList() { delete[] entries; }
};

bool CollectVisitor(void* context, const char* name) {
  GenerationList* list = static_cast<GenerationList*>(context);
  if (list->count >= list->capacity) {
    list->overflow = true;
    return false;
  }
  BackupGenerationEntry& entry = list->entries[list->count];
  const int n = std::snprintf(entry.path, sizeof(entry.path), "%s%s", kDrive, name);
  if (n <= 0 || n >= static_cast<int>(sizeof(entry.path))) return true;  // cannot be ours
  entry.stamp = BackupStore::ParseStamp(name);
  entry.state = kBackupToDelete;
  entry.damaged = 0;
  ++list->count;
  return true;
}

// Newest first: repeatedly the greatest stamp among those not yet taken (the first met wins
// among equals); unparsed stamps keep their listing order at the end.
void SortNewestFirst(GenerationList* list) {
  for (int32_t place = 0; place < list->count; ++place) {
    int32_t best = place;
    for (int32_t i = place + 1; i < list->count; ++i) {
      if (list->entries[i].stamp > list->entries[best].stamp) best = i;
    }
    if (list->entries[best].stamp == 0) return;  // the rest are unparsed, in listing order
    const BackupGenerationEntry taken = list->entries[best];
    for (int32_t i = best; i > place; --i) list->entries[i] = list->entries[i - 1];
    list->entries[place] = taken;
  }
}

// Lists the files of the pattern, n of them expected; false when the listing fails.
bool ListGenerations(const char* pattern, int32_t expected, GenerationList* list) {
  if (expected <= 0) return false;
  list->entries = new BackupGenerationEntry[expected];
  if (list->entries == nullptr) return false;
  list->capacity = expected;
  if (!Drive().Search(pattern, CollectVisitor, list) || list->overflow) return false;
  SortNewestFirst(list);
  return true;
}

bool CanOpen(const char* path) {
  const int file = Drive().OpenRead(path);
  if (file == platform::kNoDriveFile) return false;
  Drive().Close(file);
  return true;
}

void DeletePartialFiles(const RecordNames& names) {
  char pattern[kDrivePathUnits];
  if (!FormatPattern(names, kPartialSuffix, pattern)) return;
  GenerationList partial;
  if (!ListGenerations(pattern, CountMatches(pattern), &partial)) return;
  for (int32_t i = 0; i < partial.count; ++i) Drive().Remove(partial.entries[i].path);
}

// Why a write failed: a system error number or a cause of the store's own, and its words.
struct WriteFailure {
  int32_t cause = kBackupCauseUnknown;
  char reason[128] = "";

  void SetError(int32_t error, const char* step) {
    cause = error;
    std::snprintf(reason, sizeof(reason), "%s: %s", step, BackupNotices::Reason(error));
  }
};

bool HasFreeSpace(uint32_t size, WriteFailure* failure) {
  uint64_t free = 0;
  if (!Drive().FreeBytes(kDrive, &free)) {
    failure->SetError(Drive().LastError(), "the free space cannot be read");
    return false;
  }
  const uint64_t needed = static_cast<uint64_t>(size) + kBackupSpareBytes;
  if (free >= needed) return true;
  failure->cause = kBackupCauseNoSpace;
  std::snprintf(failure->reason, sizeof(failure->reason),
                "%" PRIu64 " bytes free, %" PRIu64 " needed", free, needed);
  return false;
}

// Writes the whole buffer under the partial name, then renames it over the final name.
bool WriteFileAtomically(const char* path, const uint8_t* data, uint32_t size,
                         WriteFailure* failure) {
  char partial[kDrivePathUnits + sizeof(kPartialSuffix)];
  std::snprintf(partial, sizeof(partial), "%s%s", path, kPartialSuffix);
  DataDrive& drive = Drive();
  const int file = drive.Create(partial);
  if (file == platform::kNoDriveFile) {
    failure->SetError(drive.LastError(), "the file cannot be made");
    return false;
  }
  const int64_t written = drive.Write(file, data, size);
  const bool whole = written == static_cast<int64_t>(size) && drive.Flush(file);
  if (!whole) failure->SetError(drive.LastError(), "the file cannot be written");
  drive.Close(file);
  if (whole && !drive.Replace(partial, path)) {
    failure->SetError(drive.LastError(), "the file cannot be put in place");
  }
  if (failure->reason[0] != 0) {
    drive.Remove(partial);
    return false;
  }
  return true;
}

// Keeps the newest count files that can be opened and deletes the older ones. Files that cannot
// be opened are left alone: nothing proves them damaged.
void Prune(const RecordNames& names, const BackupGenerations& generations) {
  char pattern[kDrivePathUnits];
  if (!FormatPattern(names, "", pattern)) return;
  GenerationList list;
  if (!ListGenerations(pattern, CountMatches(pattern), &list)) return;
  int32_t kept = 0;
  for (int32_t i = 0; i < list.count; ++i) {
    BackupGenerationEntry& entry = list.entries[i];
    if (!CanOpen(entry.path)) {
      entry.state = kBackupKeep;
    } else if (kept < generations.count) {
      entry.state = kBackupKeep;
      ++kept;
    }
  }
  for (int32_t i = 0; i < list.count; ++i) {
    if (list.entries[i].state == kBackupToDelete) Drive().Remove(list.entries[i].path);
  }
  DeletePartialFiles(names);
}

// Reads the whole file into a new buffer; null when it cannot be read or is not sized like a
// backup file (*damage then tells which).
uint8_t* ReadWholeFile(const char* path, uint32_t capacity, uint32_t* size, BackupDamage* damage) {
  *damage = BackupDamage::kNone;
  DataDrive& drive = Drive();
  const int file = drive.OpenRead(path);
  if (file == platform::kNoDriveFile) return nullptr;
  const int64_t length = drive.Size(file);
  uint8_t* data = nullptr;
  if (length < kBackupHeaderSize || length - kBackupHeaderSize > static_cast<int64_t>(capacity)) {
    if (length >= 0) *damage = BackupDamage::kSize;
  } else {
    data = new uint8_t[static_cast<size_t>(length)];
    if (data != nullptr &&
        drive.Read(file, data, static_cast<uint32_t>(length), 0) != length) {
      delete[] data;
      data = nullptr;
    }
    *size = static_cast<uint32_t>(length);
  }
  drive.Close(file);
  return data;
}

// What is wrong with a decrypted file, its parts checked in the order they were written. A
// payload that fails its check value and is not the record's length was cut short (a copy or a
// medium that lost its end), which its size tells better than its check value.
BackupDamage JudgeFile(const BackupFileHeader& header, const uint8_t* payload, uint32_t length,
                       uint32_t capacity, uint32_t fileSize, BackupRecordCheck* check) {
  if (std::memcmp(header.magic, "chk", 4) != 0 || header.version != kBackupFileVersion) {
    return BackupDamage::kHeader;
  }
  if (header.crc != BackupStore::Crc16(payload, length)) {
    return length != capacity ? BackupDamage::kSize : BackupDamage::kCheckValue;
  }
  if (check != nullptr && check->Check(payload, fileSize) == 0) return BackupDamage::kContent;
  return BackupDamage::kNone;
}

uint64_t StampOf(const platform::CalendarTime& t) {
  uint64_t stamp = static_cast<uint64_t>(t.year);
  stamp = stamp * 100 + static_cast<uint64_t>(t.month);
  stamp = stamp * 100 + static_cast<uint64_t>(t.day);
  stamp = stamp * 100 + static_cast<uint64_t>(t.hour);
  stamp = stamp * 100 + static_cast<uint64_t>(t.minute);
  return stamp * 100 + static_cast<uint64_t>(t.second);
}

// The stamp one second after the given one, carried through the calendar (the last second of a
// year is followed by the first of the next). The arithmetic runs on a UTC calendar, which has
// the same days as the local one. A stamp that is no date is simply counted on.
uint64_t StampAfter(uint64_t stamp) {
  const auto field = [stamp](uint64_t scale, uint64_t range) {
    return static_cast<int32_t>(stamp / scale % range);
  };
  const int64_t seconds =
      platform::UtcSeconds(static_cast<int32_t>(stamp / 10000000000u), field(100000000, 100),
                           field(1000000, 100), field(10000, 100), field(100, 100),
                           field(1, 100));
  platform::ManualWallClock utc;
  const uint64_t after = StampOf(utc.ToLocal(seconds + 1));
  return after > stamp ? after : stamp + 1;
}

bool NewestVisitor(void* context, const char* name) {
  uint64_t& newest = *static_cast<uint64_t*>(context);
  const uint64_t stamp = BackupStore::ParseStamp(name);
  if (stamp > newest) newest = stamp;
  return true;
}

// A new generation must sort as the newest, or the pruning that follows it (or the next read)
// takes an older generation for the record: its stamp is the local time, or one second past the
// newest generation on the drive when the clock gives no later one (a clock set back, the end of
// summer time). Equal stamps are the same second, whose file the new one replaces.
uint64_t NewGenerationStamp(const RecordNames& names) {
  const uint64_t now = BackupStore::CurrentStamp();
  char pattern[kDrivePathUnits];
  uint64_t newest = 0;
  if (FormatPattern(names, "", pattern)) Drive().Search(pattern, NewestVisitor, &newest);
  return now >= newest ? now : StampAfter(newest);
}

// Writes one generation under the given stamp, saying on the debug output when it cannot (the
// record then lives only in memory) and when it can again.
int32_t WriteGeneration(const void* payload, const BackupGenerations& generations,
                        const RecordNames& names, uint32_t size, bool prune, uint64_t stamp) {
  char path[kDrivePathUnits];
  if (!FormatFileName(names, stamp, path)) return kBackupBadArgument;
  WriteFailure failure;
  if (!HasFreeSpace(size, &failure)) {
    BackupNotices::SaveFailed(names.record, path, failure.cause, failure.reason);
    return kBackupNoSpace;
  }
  uint8_t* file = new uint8_t[size + kBackupHeaderSize];
  if (file == nullptr) {
    failure.SetError(ENOMEM, "no memory for the file");
    BackupNotices::SaveFailed(names.record, path, failure.cause, failure.reason);
    return kBackupFileError;
  }
  BackupFileHeader header = {{'c', 'h', 'k', 0}, kBackupFileVersion, 0, 0};
  header.crc = BackupStore::Crc16(static_cast<const uint8_t*>(payload), size);
  std::memcpy(file, &header, sizeof(header));
  std::memcpy(file + kBackupHeaderSize, payload, size);
  BackupKey::CryptBuffer(file, size + kBackupHeaderSize);
  const bool written = WriteFileAtomically(path, file, size + kBackupHeaderSize, &failure);
  delete[] file;
  if (!written) {
    BackupNotices::SaveFailed(names.record, path, failure.cause, failure.reason);
    return kBackupFileError;
  }
  BackupNotices::Saved(names.record, path);
  if (prune) Prune(names, generations);
  return kBackupWritten;
}

}  // namespace

uint64_t BackupStore::CurrentStamp() {
  return StampOf(platform::LocalCalendar(platform::WallTimeNow()));
}

uint64_t BackupStore::ParseStamp(const char* name) {
  if (name == nullptr) return 0;
  const char* separator = std::strrchr(name, kStampSeparator);
  if (separator == nullptr) return 0;
  uint64_t stamp = 0;
  const char* digit = separator + 1;
  for (int i = 0; i < kStampDigits && *digit >= '0' && *digit <= '9'; ++i, ++digit) {
    stamp = stamp * 10 + static_cast<uint64_t>(*digit - '0');
  }
  return stamp;
}

uint16_t BackupStore::Crc16(const uint8_t* data, uint32_t size) {
  uint16_t crc = 0;
  for (uint32_t i = 0; i < size; ++i) {
    crc = static_cast<uint16_t>(crc ^ (data[i] << 8));
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000) != 0 ? static_cast<uint16_t>((crc << 1) ^ 0x1021)
                                : static_cast<uint16_t>(crc << 1);
    }
  }
  return crc;
}

int32_t BackupStore::Write(const void* payload, const BackupGenerations& generations,
                           const char16_t* base, const char16_t* ext, uint32_t size,
                           bool prune) {
  RecordNames names;
  if (payload == nullptr || !MakeNames(base, ext, &names)) return kBackupBadArgument;
  if (!BackupFolderGuard::AdmitSave(names.record)) return kBackupFileError;
  return WriteGeneration(payload, generations, names, size, prune, NewGenerationStamp(names));
}


bool BackupStore::ReadGeneration(void* buffer, BackupRecordCheck* check, const char* path,
                                 uint32_t capacity, uint32_t* outLength, BackupDamage* damage) {
  uint32_t size = 0;
  uint8_t* file = ReadWholeFile(path, capacity, &size, damage);
  if (file == nullptr) return false;
  BackupKey::CryptBuffer(file, size);
  const uint32_t length = size - kBackupHeaderSize;
  std::memcpy(buffer, file + kBackupHeaderSize, length);
  BackupFileHeader header;
  std::memcpy(&header, file, sizeof(header));
  delete[] file;
  *damage = JudgeFile(header, static_cast<const uint8_t*>(buffer), length, capacity, size, check);
  const bool valid = *damage == BackupDamage::kNone;
  if (valid) std::memset(static_cast<uint8_t*>(buffer) + length, 0, capacity - length);
  if (valid && outLength != nullptr) *outLength = length;
  return valid;
}

namespace {

struct ReadResult {
  int32_t found = -1;  // entry of the valid generation
  uint32_t length = 0;
  bool unreadable = false;  // a file newer than the valid one (or than none) cannot be read
  bool damagedInUse = false;  // for a record in use: the walk stopped at a damaged file
};

// A file that cannot be read is kept (nothing proves it damaged) and named: it may hold the
// newest settings or figures, which an older generation or the factory settings would replace.
// The notice says when the caller's record in use is kept in its place.
void KeepUnreadable(const char* record, BackupGenerationEntry& entry, bool inUse,
                    ReadResult* result) {
  const int32_t cause = Drive().LastError();
  const bool newest = result->found < 0;
  BackupNotices::ReadFailed(record, entry.path, cause, BackupNotices::Reason(cause),
                            inUse && newest);
  entry.state = kBackupKeep;
  if (newest) result->unreadable = true;
}

// Keeps every file from the entry on: the read stops there.
void KeepFrom(GenerationList* list, int32_t first) {
  for (int32_t i = first; i < list->count; ++i) {
    if (list->entries[i].state == kBackupToDelete) list->entries[i].state = kBackupKeep;
  }
}

const char* DamageWords(int32_t damage) {
  switch (static_cast<BackupDamage>(damage)) {
    case BackupDamage::kSize:
      return "size";
    case BackupDamage::kHeader:
      return "header";
    case BackupDamage::kCheckValue:
      return "check value";
    case BackupDamage::kContent:
      return "content";
    case BackupDamage::kNone:
      break;
  }
  return "unknown";
}

// Names each damaged file the walk passed over, with what is used in its place: the operator
// must learn that a record went back to an older generation or to its factory values.
void SayDamaged(const char* record, const GenerationList& list, const ReadResult& read) {
  const char* older = read.found >= 0 ? list.entries[read.found].path : nullptr;
  for (int32_t i = 0; i < list.count; ++i) {
    const BackupGenerationEntry& entry = list.entries[i];
    if (entry.damaged == 0) continue;
    BackupNotices::Damaged(record, entry.path, DamageWords(entry.damaged), older,
                           read.damagedInUse);
  }
}

// Walks the list newest first: the first valid file is read, the next ones are kept up to the
// generation count; damaged files before it and readable files after the kept ones are marked
// for deletion, files that cannot be opened are left. For a record in use a file that cannot be
// read or is damaged before any valid one ends the walk: no older generation replaces the record
// in memory.
ReadResult ChooseGenerations(const char* record, GenerationList* list,
                             const BackupGenerations& generations, void* buffer,
                             uint32_t capacity, BackupRecordCheck* check, bool inUse) {
  ReadResult result;
  int32_t kept = 0;
  for (int32_t i = 0; i < list->count; ++i) {
    BackupGenerationEntry& entry = list->entries[i];
    if (entry.state == kBackupDeleted) continue;
    if (inUse && (result.unreadable || result.damagedInUse)) {
      KeepFrom(list, i);
      break;
    }
    if (!CanOpen(entry.path)) {
      KeepUnreadable(record, entry, inUse, &result);
      continue;
    }
    if (kept >= generations.count) continue;
    if (result.found >= 0) {
      entry.state = kBackupKeep;
      ++kept;
      continue;
    }
    BackupDamage damage = BackupDamage::kNone;
    if (BackupStore::ReadGeneration(buffer, check, entry.path, capacity, &result.length,
                                    &damage)) {
      result.found = i;
      entry.state = kBackupKeep;
      ++kept;
    } else if (damage == BackupDamage::kNone) {
      KeepUnreadable(record, entry, inUse, &result);
    } else {
      entry.damaged = static_cast<int32_t>(damage);  // stays marked for deletion
      result.damagedInUse = inUse;
    }
  }
  return result;
}

int32_t ReadNewestOnce(const RecordNames& names,
                       void* buffer, const BackupGenerations& generations, uint32_t capacity,
                       uint32_t* outLength, BackupRecordCheck* check, bool restamp, bool inUse) {
  char pattern[kDrivePathUnits];
  if (!FormatPattern(names, "", pattern)) return kBackupBadArgument;
  const int32_t expected = CountMatches(pattern);
  if (expected < 0) {
    // The record may well have files there: this is no first start.
    const int32_t cause = Drive().LastError();
    BackupNotices::ReadFailed(names.record, kDrive, cause, BackupNotices::Reason(cause));
    return kBackupFileError;
  }
  if (expected == 0) return kBackupNoGeneration;
  GenerationList list;
  if (!ListGenerations(pattern, expected, &list)) return kBackupNoGeneration;

  const ReadResult read =
      ChooseGenerations(names.record, &list, generations, buffer, capacity, check, inUse);
  SayDamaged(names.record, list, read);
  for (int32_t i = 0; i < list.count; ++i) {
    if (list.entries[i].state == kBackupToDelete) Drive().Remove(list.entries[i].path);
  }
  if (read.damagedInUse) return kBackupDamagedInUse;
  if (read.found < 0) return read.unreadable ? kBackupFileError : kBackupNoGeneration;

  // A generation dated after the cabinet clock (the clock was set back) keeps its data: it is
  // written again under the current time and the future-dated files go.
  const uint64_t now = BackupStore::CurrentStamp();
  if (restamp && list.entries[read.found].stamp > now &&
      WriteGeneration(buffer, generations, names, read.length, false, now) == kBackupWritten) {
    for (int32_t i = 0; i < list.count; ++i) {
      if (list.entries[i].stamp > now && list.entries[i].state != kBackupDeleted) {
        Drive().Remove(list.entries[i].path);
      }
    }
    return ReadNewestOnce(names, buffer, generations, capacity, outLength, check,
                          false, inUse);
  }
  if (outLength != nullptr) *outLength = read.length;
  return kBackupRead;
}

}  // namespace

int32_t BackupStore::ReadNewest(const char16_t* ext, void* buffer,
                                const BackupGenerations& generations, const char16_t* base,
                                uint32_t capacity, uint32_t* outLength,
                                BackupRecordCheck* check, bool inUse) {
  RecordNames names;
  if (buffer == nullptr || !MakeNames(base, ext, &names)) return kBackupBadArgument;
  if (!BackupFolderGuard::AdmitRead()) return kBackupFileError;
  return ReadNewestOnce(names, buffer, generations, capacity, outLength, check, true, inUse);
}

std::string BackupStore::RecordName(const char16_t* base, const char16_t* ext) {
  RecordNames names;
  return MakeNames(base, ext, &names) ? std::string(names.record) : std::string();
}

void BackupStore::DeleteAll(const char16_t* ext, const char16_t* base) {
  RecordNames names;
  if (!MakeNames(base, ext, &names)) return;
  char pattern[kDrivePathUnits];
  if (!FormatPattern(names, "", pattern)) return;
  GenerationList list;
  if (ListGenerations(pattern, CountMatches(pattern), &list)) {
    for (int32_t i = 0; i < list.count; ++i) Drive().Remove(list.entries[i].path);
  }
  DeletePartialFiles(names);
}

std::string BackupStore::GenerationPattern(const char16_t* base, const char16_t* ext) {
  RecordNames names;
  char pattern[kDrivePathUnits];
  if (!MakeNames(base, ext, &names) || !FormatPattern(names, "", pattern)) return std::string();
  return pattern;
}

int32_t BackupStore::Count(const char16_t* ext, const char16_t* base) {
  RecordNames names;
  if (!MakeNames(base, ext, &names)) return 0;
  char pattern[kDrivePathUnits];
  if (!FormatPattern(names, "", pattern)) return 0;
  const int32_t count = CountMatches(pattern);
  return count > 0 ? count : 0;
}
