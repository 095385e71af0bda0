/*
 * Builds the built-in stage table as constant data. Each stage id has one row of three file
 * descriptors (pack, common cue sheet, ambience cue sheet) under a header record, with a parallel
 * array of stage codes. Lookups are range-checked array reads, and each mode's selectable stages
 * are a fixed bit set.
 */
#include "battle/stage/StageTable.h"

namespace {

// One row of the table: the pack and the two cue sheets share the code's folder.
constexpr StageRow Row(const char* pack, const char* common, const char* ambience) {
  // The pack always gets the pack flags and both cue sheets the cue-sheet flags, so rows never
  // carry their own flags.
  return StageRow{{{pack, kStagePackFlags}, {common, kStageCueSheetFlags}, {ambience, kStageCueSheetFlags}}};
}

// Ids 11 to 21 all use these same three paths, so every training id resolves to the same files.
constexpr const char* kTrnPack = "Battle\\Stage\\TRN\\STG_TRN.emz";
constexpr const char* kTrnCommon = "Battle\\Stage\\TRN\\TRN_CMN.csb";
constexpr const char* kTrnAmbience = "Battle\\Stage\\TRN\\TRN_AMB.csb";

// The array index is the stage id and must line up with kCodes below; both arrays are sized by
// kStageCount, so a new stage means growing both and the count.
const StageRow kRows[kStageCount] = {
    Row("Battle\\Stage\\USA\\STG_USA.emz", "Battle\\Stage\\USA\\USA_CMN.csb", "Battle\\Stage\\USA\\USA_AMB.csb"),
    Row("Battle\\Stage\\CHN\\STG_CHN.emz", "Battle\\Stage\\CHN\\CHN_CMN.csb", "Battle\\Stage\\CHN\\CHN_AMB.csb"),
    Row("Battle\\Stage\\RUS\\STG_RUS.emz", "Battle\\Stage\\RUS\\RUS_CMN.csb", "Battle\\Stage\\RUS\\RUS_AMB.csb"),
    Row("Battle\\Stage\\BRA\\STG_BRA.emz", "Battle\\Stage\\BRA\\BRA_CMN.csb", "Battle\\Stage\\BRA\\BRA_AMB.csb"),
    Row("Battle\\Stage\\AFR\\STG_AFR.emz", "Battle\\Stage\\AFR\\AFR_CMN.csb", "Battle\\Stage\\AFR\\AFR_AMB.csb"),
    Row("Battle\\Stage\\VIE\\STG_VIE.emz", "Battle\\Stage\\VIE\\VIE_CMN.csb", "Battle\\Stage\\VIE\\VIE_AMB.csb"),
    Row("Battle\\Stage\\JPN\\STG_JPN.emz", "Battle\\Stage\\JPN\\JPN_CMN.csb", "Battle\\Stage\\JPN\\JPN_AMB.csb"),
    Row("Battle\\Stage\\EUR\\STG_EUR.emz", "Battle\\Stage\\EUR\\EUR_CMN.csb", "Battle\\Stage\\EUR\\EUR_AMB.csb"),
    Row("Battle\\Stage\\SCO\\STG_SCO.emz", "Battle\\Stage\\SCO\\SCO_CMN.csb", "Battle\\Stage\\SCO\\SCO_AMB.csb"),
    Row("Battle\\Stage\\JPX\\STG_JPX.emz", "Battle\\Stage\\JPX\\JPX_CMN.csb", "Battle\\Stage\\JPX\\JPX_AMB.csb"),
    Row("Battle\\Stage\\LAB\\STG_LAB.emz", "Battle\\Stage\\LAB\\LAB_CMN.csb", "Battle\\Stage\\LAB\\LAB_AMB.csb"),
    Row(kTrnPack, kTrnCommon, kTrnAmbience), Row(kTrnPack, kTrnCommon, kTrnAmbience),
    Row(kTrnPack, kTrnCommon, kTrnAmbience), Row(kTrnPack, kTrnCommon, kTrnAmbience),
    Row(kTrnPack, kTrnCommon, kTrnAmbience), Row(kTrnPack, kTrnCommon, kTrnAmbience),
    Row(kTrnPack, kTrnCommon, kTrnAmbience), Row(kTrnPack, kTrnCommon, kTrnAmbience),
    Row(kTrnPack, kTrnCommon, kTrnAmbience), Row(kTrnPack, kTrnCommon, kTrnAmbience),
    Row(kTrnPack, kTrnCommon, kTrnAmbience),
};

// Both reserved words are zero, and the count of 22 is narrowed to the 16-bit stageCount field.
const StageTable kTable = {kStageTableMagic, kStageTableVersion, kStageTableHeaderSize, 0,
                           static_cast<uint16_t>(kStageCount), 0, kRows};

const char* const kCodes[kStageCount] = {"USA", "CHN", "RUS", "BRA", "AFR", "VIE", "JPN", "EUR",
                                         "SCO", "JPX", "LAB", "TRN", "TRN", "TRN", "TRN", "TRN",
                                         "TRN", "TRN", "TRN", "TRN", "TRN", "TRN"};

// Bits 0 to 10 are set, one per world stage id 0-10; the training ids 11-21 lie above this mask.
constexpr uint32_t kWorldStages = 0x7FF;

}  // namespace

const StageTable* BuiltInStageTable() { return &kTable; }

const char* StageCode(int32_t stageId) {
  return stageId >= 0 && stageId < kStageCount ? kCodes[stageId] : nullptr;
}

uint32_t GetSelectableStageMask(uint32_t /*unused*/, int32_t mode) {
  switch (mode) {
    case 0: return kWorldStages;
    // 0x6F keeps ids 0, 1, 2, 3, 5 and 6, while 0x790 keeps ids 4, 7, 8, 9 and 10, so the two
    // groups split the world stages with no overlap.
    case 1: case 3: return kWorldStages & 0x6F;
    case 2: return kWorldStages & 0x790;
    default: return 0;
  }
}
