#pragma once
// The stored statistics of the cabinet: totals, 30 daily periods (0 = today) and 12 monthly
// periods (0 = this month), kept as "bookkeeping"/"bkd" backup files of 6144 bytes. After the
// periods come the two sides' play segments still running when the record was written, so that
// a play cut off by a power cut still counts as a segment (longest, shortest) at the next start;
// files of earlier builds have zero bytes there, which is no running segment.
#include "arcade/backup/BackupRecord.h"
#include "arcade/bookkeeping/BookkeepingPeriod.h"

class Bookkeeping;

class BookkeepingRecord : public BackupRecord {
 public:
  static constexpr int32_t kVersion = 0x00010000;
  static constexpr int32_t kPayloadSize = 6144;
  static constexpr int32_t kDays = 30;
  static constexpr int32_t kMonths = 12;
  static constexpr char16_t kBaseName[] = u"bookkeeping";
  static constexpr char16_t kExtension[] = u"bkd";

  BookkeepingRecord();
  int32_t Serialize(BinaryStream& writer) override;
  int32_t Deserialize(BinaryStream& reader) override;
  // Every period cleared; today's and this month's stamped with the current time.
  void Clear();
  // The live statistics this record is saved by: a held record is then saved again at the end
  // of the run as they save it, with the sides' running play segments.
  void SetOwner(Bookkeeping* owner) { owner_ = owner; }
  // True when the totals differ from those the drive last took or gave (after a clear, from
  // none): power-on and play time count on between saves, and every event counts in the totals.
  bool ChangedSinceStored() const;

  BookkeepingPeriod totals;
  BookkeepingPeriod daily[kDays];
  BookkeepingPeriod monthly[kMonths];
  uint32_t openSegments[2] = {};  // seconds of each side's running play segment; 0 none

 protected:
  bool SaveAgain() override;
  void NoteInStore() override;
  // The coins, credits and plays counted since the drive last took or gave the record.
  std::string DescribeLoss() const override;

 private:
  // The totals as the drive holds them; all 0 after a clear (nothing is stored).
  BookkeepingPeriod storedTotals_;
  Bookkeeping* owner_ = nullptr;
};
