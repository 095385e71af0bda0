#include "arcade/backup/BackupRecord.h"

#include <cstring>

#include "core/AlignedBuffer.h"

BackupRecord::BackupRecord(const char tag[4], int32_t version, int32_t payloadSize)
    : version_(version), payloadSize_(payloadSize) {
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
  readVersion_ = version;
  return 1;
}

int32_t BackupRecord::Save(const char16_t* base, const char16_t* ext, bool prune) {
  AlignedBuffer buffer(payloadSize_);
  if (buffer.Data() == nullptr) return 0;
  BinaryStream writer(buffer.Data(), buffer.Size(), BinaryStreamMode::kWrite);
  if (Serialize(writer) == 0) return 0;
  const int32_t result = BackupStore::Write(buffer.Data(), generations_, base, ext,
                                            static_cast<uint32_t>(buffer.Size()), prune);
  held_ = result != kBackupWritten;
  return held_ ? 0 : 1;
}

int32_t BackupRecord::Load(const char16_t* base, const char16_t* ext) {
  AlignedBuffer buffer(payloadSize_);
  if (buffer.Data() == nullptr) return 0;
  uint32_t length = 0;
  const int32_t result = BackupStore::ReadNewest(ext, buffer.Data(), generations_, base,
                                                 static_cast<uint32_t>(buffer.Size()), &length,
                                                 &check_);
  if (result == kBackupFileError) return 0;
  if (result != kBackupRead) return Save(base, ext, false);
  BinaryStream reader(buffer.Data(), buffer.Size(), BinaryStreamMode::kRead);
  const int32_t read = Deserialize(reader);
  if (read != 0) held_ = false;
  return read;
}

int32_t BackupRecord::Reload(const char16_t* base, const char16_t* ext) {
  return held_ ? Save(base, ext, true) : Load(base, ext);
}
