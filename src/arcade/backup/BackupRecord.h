#pragma once
// Base of the records saved through the backup store: a record serialises itself into a payload
// of fixed size that starts with its header (3-letter tag, a zero byte, the int32 version), and
// reads itself back from the newest valid generation.
#include <cstdint>
#include <string>

#include "arcade/backup/BackupGenerations.h"
#include "arcade/backup/BackupStore.h"
#include "arcade/backup/HeldRecord.h"
#include "core/BinaryStream.h"

// Accepts every payload (the records of the cabinet check their own header when they read it).
class AcceptAllCheck : public BackupRecordCheck {
 public:
  int32_t Check(const uint8_t*, uint32_t) override { return 1; }
};

class BackupRecord : public HeldRecord {
 public:
  BackupRecord(const char tag[4], int32_t version, int32_t payloadSize);
  virtual ~BackupRecord() = default;

  // 1 written, 0 the payload is full.
  virtual int32_t Serialize(BinaryStream& writer) = 0;
  // 1 read, 0 bad data.
  virtual int32_t Deserialize(BinaryStream& reader) = 0;

  // 1 saved, 0 failed: the record is then held (the store has said why on the debug output),
  // and saved under the same names at the end of the run unless a save or a load succeeds first.
  int32_t Save(const char16_t* base, const char16_t* ext, bool prune);
  // 1 loaded (or, without a valid generation, the record as it stands saved), 0 failed. A
  // stored file that cannot be read, with no valid one newer, fails the load and the record
  // stays as it is: the file may hold the operator's latest data, which factory settings saved
  // as a newer generation would outrank.
  int32_t Load(const char16_t* base, const char16_t* ext);
  // Load for a record the cabinet may already run with. A held record is saved instead (the
  // drive holds older data), and stays as it is while it still cannot be. A record in use
  // (IsInUse) stays as it is when the newest stored file cannot be read: an older generation
  // would take back what the cabinet runs with. So it does when that file is damaged, and as
  // the store deletes it, the record is saved again at once (held when it cannot be). 1 loaded
  // or saved, 0 failed.
  int32_t Reload(const char16_t* base, const char16_t* ext);

  int32_t WriteHeader(BinaryStream& writer) const;
  // 1 when the tag matches; the version read is kept in readVersion.
  int32_t ReadHeader(BinaryStream& reader);

  const char* GetTag() const { return tag_; }
  int32_t GetVersion() const { return version_; }
  int32_t GetReadVersion() const { return readVersion_; }
  int32_t GetPayloadSize() const { return payloadSize_; }
  const BackupGenerations& GetGenerations() const { return generations_; }

 protected:
  void CopyBaseFrom(const BackupRecord& other);
  // Memory and the drive agree: a save or a load succeeded.
  virtual void NoteInStore() {}

  bool SaveAgain() override;
  std::string RecordName() const override;

 private:
  static constexpr int kNameUnits = 32;

  int32_t Read(const char16_t* base, const char16_t* ext, bool inUse);
  int32_t SaveInUse(const char16_t* base, const char16_t* ext);
  void KeepNames(const char16_t* base, const char16_t* ext, bool prune);
  void Stored();

  AcceptAllCheck check_;
  char tag_[4];
  int32_t version_;
  int32_t readVersion_ = 0;
  int32_t payloadSize_;
  BackupGenerations generations_;
  // The names of the last load or save and the pruning of the last save, which the end of the
  // run repeats for a held record (and a backup folder found gone for every record in use).
  char16_t base_[kNameUnits] = {};
  char16_t ext_[kNameUnits] = {};
  bool prune_ = true;
};
