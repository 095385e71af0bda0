#pragma once
// The battle's sound data as a resource module: the common battle sounds in cue-sheet slot 5 from
// game start to shut-down, and per battle the music bank of its music number (counted per file,
// so battles with the same music share one load) and the narration bank in slot 17.
#include <cstdint>

#include "battle/ResourceModule.h"
#include "io/FileRef.h"
#include "sound/CueSheetRequest.h"

constexpr int32_t kBattleCommonSheetSlot = 5;
constexpr int32_t kBankEntries = 51;
constexpr int32_t kNarrationBanks = 29;
constexpr int32_t kBgmNumbers = 50;

enum BattleBankKind : int32_t {
  kBankCommon = 0,
  kBankBgm = 1,
};

struct BattleBankData {
  const void* data;
  const char* fileName;
  int32_t size;
};

// The cue-sheet file of bank entry i (0..50) and the narration bank files of index i (0..28).
const char* BankSheetFile(int32_t entry);
const char* NarrationSheetFile(int32_t index);
const char* NarrationArchiveFile(int32_t index);

// Which narration a battle gets: -1 none, 0 common, 1 character narration.
int32_t NarrationKindOfSetup(const struct BattleSetup& setup, int32_t narrationOption);

class BattleSoundBank : public ResourceModule {
 public:
  static BattleSoundBank* Instance();

  int32_t Initialize() override;
  void Shutdown() override;
  void Request(const ResourceRequest& request, uint32_t flags) override;
  void Release(const ResourceRequest& request) override;
  void ReleaseAll() override;
  int32_t IsReady(const ResourceRequest& request) override;
  void GetBankData(BattleBankData* out, int32_t kind, int32_t number) const;

  int32_t GetBgmReferences(int32_t number) const;
  const CueSheetRequest& GetNarrationRequest() const { return narration_; }
  static CueSheetRequest& CommonRequest();
  int32_t GetNarrationOption() const { return narrationOption_(); }
  // The session's narration option and region; the operator's settings by default.
  using NarrationOptionGetter = int32_t (*)();
  // Null restores the operator's option and the session's region.
  void SetOptionGetters(NarrationOptionGetter narration, NarrationOptionGetter region);

 private:
  BattleSoundBank();
  ~BattleSoundBank() override = default;
  static bool IsBgmNumber(int32_t n) { return n >= 0 && n < kBgmNumbers; }

  FileRef files_[kBankEntries];
  int32_t initialised_ = 0;
  CueSheetRequest narration_;
  NarrationOptionGetter narrationOption_;
  NarrationOptionGetter region_;
};
