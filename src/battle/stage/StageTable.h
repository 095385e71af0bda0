#pragma once
// The built-in "#STG" table: the stage id of a battle names a stage pack (an "#EMB" container,
// compressed on disc) and two cue sheets, a common one and an ambience one. No table file is read;
// the record is compiled into the program in the layout of the table files.
#include <cstdint>

constexpr uint32_t kStageTableMagic = 0x47545323;  // "#STG"
constexpr uint16_t kStageTableVersion = 0xFFFE;
constexpr uint16_t kStageTableHeaderSize = 20;
constexpr int32_t kStageCount = 22;
constexpr int32_t kStageFileCount = 3;

constexpr uint32_t kStagePackFlags = 0x4000;  // "#EMZ"/gzip undone while reading
constexpr uint32_t kStageCueSheetFlags = 0;

enum StageFileIndex : int32_t {
  kStageFilePack = 0,
  kStageFileCommonCues = 1,
  kStageFileAmbienceCues = 2,
};

struct StageFileDescriptor {
  const char* path;
  uint32_t flags;
};

struct StageRow {
  StageFileDescriptor files[kStageFileCount];
};

struct StageTable {
  uint32_t magic;
  uint16_t version;
  uint16_t headerSize;
  uint32_t reserved0;
  uint16_t stageCount;
  uint16_t reserved1;
  const StageRow* rows;
};

// The table compiled into the program (22 rows; ids 11-21 are the training stage).
const StageTable* BuiltInStageTable();

// The stage code of an id of the built-in table ("USA", "TRN" ...), null outside 0..21.
const char* StageCode(int32_t stageId);

// Stage ids a mode may pick (bit i = id i): 0 all ten-plus-one world stages, 1 and 3 the first
// group, 2 the second. The training rows are in no mask. Other modes give 0.
uint32_t GetSelectableStageMask(uint32_t unused, int32_t mode);
