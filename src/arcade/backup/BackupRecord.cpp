/*
 * Gives each record its header and its save and load paths through the backup store. Save
 * serialises into a buffer of the payload size, keeps the names and pruning, and hands the buffer
 * to BackupStore::Write. Read takes the newest valid generation from ReadNewest and branches on
 * its result. Reload saves a held record and reads any other.
 */
#include "arcade/backup/BackupRecord.h"

#include <cstring>

#include "core/AlignedBuffer.h"

BackupRecord::BackupRecord(const char tag[4], int32_t version, int32_t payloadSize)
    : version_(version), payloadSize_(payloadSize) {
  // Only three tag characters are copied; the fourth is forced to zero.
  std::memcpy(tag_, tag, 3);
  tag_[3] = 0;
}

void BackupRecord::CopyBaseFrom(const BackupRecord& other) {
  std::memcpy(tag_, other.tag_, sizeof(tag_));
  version_ = other.version_;
  readVersion_ = other.readVersion_;
  payloadSize_ = other.payloadSize_;
  generations_.count = other.generations_.count;
}

int32_t BackupRecord::WriteHeader(BinaryStream& writer) const {
  int32_t ok = 1;
  // Every write is attempted, and one that fails turns the result to 0.
  for (int i = 0; i < 3; ++i) ok &= writer.WriteInt8(static_cast<int8_t>(tag_[i]));
  ok &= writer.WriteInt8(0);
  ok &= writer.WriteInt32(version_);
  return ok;
}

int32_t BackupRecord::ReadHeader(BinaryStream& reader) {
  for (int i = 0; i < 3; ++i) {
    uint8_t byte = 0;
    if (reader.ReadByte(byte) == 0 || byte != static_cast<uint8_t>(tag_[i])) return 0;
  }
  uint8_t ignored = 0;
  int32_t version = 0;
  if (reader.ReadByte(ignored) == 0 || reader.ReadInt32(version) == 0) return 0;
  // Set only after the tag and version were read; version_ is left as it is.
  readVersion_ = version;
  return 1;
}

int32_t BackupRecord::Save(const char16_t* base, const char16_t* ext, bool prune) {
  AlignedBuffer buffer(payloadSize_);
  // These early failures return 0 without NoteSaveFailed.
  if (buffer.Data() == nullptr) return 0;
  BinaryStream writer(buffer.Data(), buffer.Size(), BinaryStreamMode::kWrite);
  if (Serialize(writer) == 0) return 0;
  // The names are kept before the write, so a failed save can be repeated under them.
  KeepNames(base, ext, prune);
  const int32_t result = BackupStore::Write(buffer.Data(), generations_, base, ext,
                                            static_cast<uint32_t>(buffer.Size()), prune);
  if (result != kBackupWritten) {
    NoteSaveFailed();
    return 0;
  }
  Stored();
  return 1;
}

void BackupRecord::Stored() {
  NoteStored();
  NoteInStore();
}

void BackupRecord::KeepNames(const char16_t* base, const char16_t* ext, bool prune) {
  const auto copy = [](const char16_t* from, char16_t* to) {
    int i = 0;
    // A null name gives an empty one; longer names are cut to 31 units.
    for (; from != nullptr && from[i] != 0 && i < kNameUnits - 1; ++i) to[i] = from[i];
    to[i] = 0;
  };
  copy(base, base_);
  copy(ext, ext_);
  prune_ = prune;
}

// The damaged newest file is gone, so the drive's newest is now older than the record in use: a
// run that ended before the record's next save would start from it. The record is saved as its
// own saves do (the bookkeeping with its running play segments), and held when it cannot be.
int32_t BackupRecord::SaveInUse(const char16_t* base, const char16_t* ext) {
  KeepNames(base, ext, true);
  return SaveAgain() ? 1 : 0;
}

bool BackupRecord::SaveAgain() { return Save(base_, ext_, prune_) != 0; }

std::string BackupRecord::RecordName() const { return BackupStore::RecordName(base_, ext_); }

int32_t BackupRecord::Load(const char16_t* base, const char16_t* ext) {
  return Read(base, ext, false);
}

int32_t BackupRecord::Read(const char16_t* base, const char16_t* ext, bool inUse) {
  // The pruning of the last save is kept, so a read does not change what a repeated save does.
  KeepNames(base, ext, prune_);
  AlignedBuffer buffer(payloadSize_);
  if (buffer.Data() == nullptr) return 0;
  uint32_t length = 0;
  const int32_t result = BackupStore::ReadNewest(ext, buffer.Data(), generations_, base,
                                                 static_cast<uint32_t>(buffer.Size()), &length,
                                                 &check_, inUse);
  if (result == kBackupFileError) return 0;
  if (result == kBackupDamagedInUse) return SaveInUse(base, ext);
  // Any other result, such as no valid generation, saves the record as it stands, without pruning.
  if (result != kBackupRead) return Save(base, ext, false);
  BinaryStream reader(buffer.Data(), buffer.Size(), BinaryStreamMode::kRead);
  const int32_t read = Deserialize(reader);
  if (read != 0) Stored();
  return read;
}

int32_t BackupRecord::Reload(const char16_t* base, const char16_t* ext) {
  return IsHeld() ? Save(base, ext, true) : Read(base, ext, IsInUse());
}
