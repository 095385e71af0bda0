/*
 * Maps music numbers and narration choices to sound bank files and loads them as a resource
 * module. Initialize starts loading the common battle sheet and must come first, since Request,
 * Release, IsReady and GetBankData return early until it has run. For each whole-setup request,
 * Request takes a counted reference on the music file at entry musicId + 1 and loads one narration
 * bank chosen through NarrationKindOfSetup. Release gives them back, IsReady polls them, and
 * GetBankData hands the loaded music bytes to the battle's sound module. The narration option and
 * the region come through replaceable getters.
 */
#include "battle/modules/BattleSoundBank.h"

#include <cstdio>

#include "arcade/ArcadeSystem.h"
#include "battle/BattleSetup.h"
#include "scene/GameContext.h"
#include "sound/SoundManager.h"

namespace {

constexpr int32_t kNarrationSheetSlot = 17;
constexpr int32_t kNarrationStreamChannel = 1;
constexpr int32_t kCommonStreamChannel = 0;
constexpr uint32_t kBankLoadFlags = 11;
// Player kind that counts as computer-controlled; every other kind is treated as a human.
constexpr int32_t kPlayerKindCpu = 2;
// Entrance kind that gives a lone human the character narration.
constexpr int32_t kEntranceSpecial = 3;

// Entry 0 is the common battle sheet and entry n + 1 is the music bank of music number n, for n
// from 0 to 49. The same file may appear at several entries, yet each entry keeps its own
// reference count in files_.
const char* const kBankFiles[kBankEntries] = {
    "Battle\\System\\BTL_CMN.csb", "Battle\\System\\BGM_USA.csb", "Battle\\System\\BGM_CHN.csb",
    "Battle\\System\\BGM_RUS.csb", "Battle\\System\\BGM_BRA.csb", "Battle\\System\\BGM_AFR.csb",
    "Battle\\System\\BGM_VIE.csb", "Battle\\System\\BGM_JPN.csb", "Battle\\System\\BGM_EUR.csb",
    "Battle\\System\\BGM_SCO.csb", "Battle\\System\\BGM_JPX.csb", "Battle\\System\\BGM_LAB.csb",
    "Battle\\System\\BGM_USA.csb", "Battle\\System\\BGM_USA.csb", "Battle\\System\\BGM_USA.csb",
    "Battle\\System\\BGM_USA.csb", "Battle\\System\\BGM_USA.csb", "Battle\\System\\BGM_USA.csb",
    "Battle\\System\\BGM_USA.csb", "Battle\\System\\BGM_USA.csb", "Battle\\System\\BGM_USA.csb",
    "Battle\\System\\BGM_USA.csb", "Battle\\System\\BGM_TRN.csb", "Battle\\System\\BGM_F00.csb",
    "Battle\\System\\BGM_F01.csb", "Battle\\System\\BGM_F02.csb", "Battle\\System\\BGM_F03.csb",
    "Battle\\System\\BGM_F04.csb", "Battle\\System\\BGM_F05.csb", "Battle\\System\\BGM_F06.csb",
    "Battle\\System\\BGM_F07.csb", "Battle\\System\\BGM_F08.csb", "Battle\\System\\BGM_F09.csb",
    "Battle\\System\\BGM_F10.csb", "Battle\\System\\BGM_F11.csb", "Battle\\System\\BGM_F12.csb",
    "Battle\\System\\BGM_F13.csb", "Battle\\System\\BGM_F14.csb", "Battle\\System\\BGM_F15.csb",
    "Battle\\System\\BGM_F16.csb", "Battle\\System\\BGM_F17.csb", "Battle\\System\\BGM_F18.csb",
    "Battle\\System\\BGM_F19.csb", "Battle\\System\\BGM_F20.csb", "Battle\\System\\BGM_F21.csb",
    "Battle\\System\\BGM_F22.csb", "Battle\\System\\BGM_F23.csb", "Battle\\System\\BGM_F24.csb",
    "Battle\\System\\BGM_F25.csb", "Battle\\System\\BGM_F26.csb", "Battle\\System\\BGM_AVX.csb",
};

// "Battle\Narration\NAR_Fnn.csb" and ".cpk" for the roster codes; the narration bank of index
// 23 pairs the sheet of F21 with the archive Q21.
struct NarrationNames {
  // Fixed 48-character buffers; snprintf truncates any longer name.
  char sheets[kNarrationBanks][48];
  char archives[kNarrationBanks][48];
  NarrationNames() {
    std::snprintf(sheets[0], 48, "Battle\\Narration\\BTL_NAR_J.csb");
    std::snprintf(archives[0], 48, "Battle\\Narration\\BTL_NAR_J.cpk");
    std::snprintf(sheets[1], 48, "Battle\\Narration\\BTL_NAR_E.csb");
    std::snprintf(archives[1], 48, "Battle\\Narration\\BTL_NAR_E.cpk");
    // Indices 2 to 28 carry codes 00 to 26, so index 5 gives NAR_F03.csb and NAR_F03.cpk.
    for (int32_t i = 2; i < kNarrationBanks; ++i) {
      const int32_t code = i - 2;
      std::snprintf(sheets[i], 48, "Battle\\Narration\\NAR_F%02d.csb", code);
      std::snprintf(archives[i], 48, "Battle\\Narration\\NAR_%c%02d.cpk", i == 23 ? 'Q' : 'F', code);
    }
  }
};

const NarrationNames& Names() {
  // Built on first use and then shared, so the names are formatted once.
  static const NarrationNames names;
  return names;
}

// Default getters: the operator's narration setting and the session region.
int32_t OperatorNarrationOption() { return ArcadeSystem::Instance().Config().narrationSound; }
int32_t SessionRegion() { return GameContext::Instance().region; }

// The common sheet request, alive from Initialize to Shutdown and shared through CommonRequest.
CueSheetRequest g_commonRequest;

}  // namespace

// Out-of-range indices give null instead of reading past the tables.
const char* BankSheetFile(int32_t entry) {
  return entry >= 0 && entry < kBankEntries ? kBankFiles[entry] : nullptr;
}
const char* NarrationSheetFile(int32_t index) {
  return index >= 0 && index < kNarrationBanks ? Names().sheets[index] : nullptr;
}
const char* NarrationArchiveFile(int32_t index) {
  return index >= 0 && index < kNarrationBanks ? Names().archives[index] : nullptr;
}

int32_t NarrationKindOfSetup(const BattleSetup& setup, int32_t narrationOption) {
  if (narrationOption == 0 || setup.battleMode < 0 || setup.battleMode > 4) return -1;
  int32_t humans = 0;
  int32_t human = -1;
  // Only the first kBattleMaxPlayers entries are read, whatever playerCount says.
  const int32_t count = setup.playerCount < kBattleMaxPlayers ? setup.playerCount : kBattleMaxPlayers;
  for (int32_t p = 0; p < count; ++p) {
    if (setup.players[p].playerKind == kPlayerKindCpu) continue;
    // human keeps the first non-computer player, the same player whose character Request uses for
    // the character bank.
    if (human < 0) human = p;
    ++humans;
  }
  // Example: players computer and human-with-entrance-3 give humans 1 and human 1, so kind 1. Two
  // humans give 0 whatever their entrances; no humans, or one human with another entrance, give
  // -1.
  if (humans > 1) return 0;
  if (humans == 1 && setup.players[human].entranceKind == kEntranceSpecial) return 1;
  return -1;
}

BattleSoundBank* BattleSoundBank::Instance() {
  static BattleSoundBank bank;
  return &bank;
}

CueSheetRequest& BattleSoundBank::CommonRequest() { return g_commonRequest; }

BattleSoundBank::BattleSoundBank() : narrationOption_(&OperatorNarrationOption), region_(&SessionRegion) {}

void BattleSoundBank::SetOptionGetters(NarrationOptionGetter narration, NarrationOptionGetter region) {
  // Null falls back to the defaults, so the getters are never null when called.
  narrationOption_ = narration != nullptr ? narration : &OperatorNarrationOption;
  region_ = region != nullptr ? region : &SessionRegion;
}

int32_t BattleSoundBank::Initialize() {
  // Marks the module live before the common load is requested; the result is always 0.
  initialised_ = 1;
  g_commonRequest.Load(kBankFiles[0], kBattleCommonSheetSlot, "Battle\\System\\BTL_CMN.cpk",
                       kCommonStreamChannel, 1, 0);
  return 0;
}

void BattleSoundBank::Shutdown() {
  // A second Shutdown, or one without Initialize, does nothing.
  if (!initialised_) return;
  ReleaseAll();
  g_commonRequest.Release(1);
  initialised_ = 0;
}

void BattleSoundBank::Request(const ResourceRequest& request, uint32_t) {
  // Only whole-setup requests that carry a setup are served; others are ignored.
  if (!initialised_ || request.Kind() != kRequestWholeSetup || request.setup == nullptr) return;
  const BattleSetup& setup = *request.setup;
  const int32_t n = setup.musicId;
  if (IsBgmNumber(n)) {
    // The first reference opens the file; later ones only count.
    files_[n + 1].Acquire(kBankFiles[n + 1], 0, kBankLoadFlags);
  }
  const int32_t kind = NarrationKindOfSetup(setup, narrationOption_());
  int32_t index = -1;
  if (kind == 0) {
    // Region 0 picks bank 0; every other region picks bank 1.
    index = region_() == 0 ? 0 : 1;
  } else if (kind == 1) {
    for (int32_t p = 0; p < setup.playerCount && p < kBattleMaxPlayers; ++p) {
      if (setup.players[p].playerKind != kPlayerKindCpu) {
        // Example: characterId 3 gives index 5. An id of 27 or more gives an index past 28, which
        // the check below turns into no narration load.
        index = setup.players[p].characterId + 2;
        break;
      }
    }
  }
  if (index < 0 || index >= kNarrationBanks) return;
  narration_.Load(Names().sheets[index], kNarrationSheetSlot, Names().archives[index],
                  kNarrationStreamChannel, 0, kBankLoadFlags);
}

void BattleSoundBank::Release(const ResourceRequest& request) {
  if (!initialised_ || request.Kind() != kRequestWholeSetup || request.setup == nullptr) return;
  const int32_t n = request.setup->musicId;
  if (IsBgmNumber(n)) {
    FileRef& file = files_[n + 1];
    // The flag is true only when at most one reference remains, that is, when this battle holds
    // the last one.
    file.Release(file.GetReferences() <= 1);
  }
  // The narration bank is released with 0 here, but with 1 in ReleaseAll.
  narration_.Release(0);
}

void BattleSoundBank::ReleaseAll() {
  // Starts at 1 because the common sheet at entry 0 belongs to g_commonRequest, which Shutdown
  // releases separately.
  for (int32_t i = 1; i < kBankEntries; ++i) files_[i].Release(true);
  narration_.Release(1);
}

int32_t BattleSoundBank::IsReady(const ResourceRequest& request) {
  if (!initialised_) return 0;
  // Requests other than a whole setup involve nothing here and count as ready.
  if (request.Kind() != kRequestWholeSetup || request.setup == nullptr) return 1;
  // A bank that failed to load counts as settled: the battle then runs without it instead of
  // waiting for ever.
  if (g_commonRequest.Poll() == 0) return 0;
  const int32_t n = request.setup->musicId;
  if (IsBgmNumber(n) && !files_[n + 1].IsLoaded() && !files_[n + 1].HasFailed()) return 0;
  // An idle narration request means no narration bank was asked for, so it is not waited on.
  if (narration_.GetState() != CueSheetRequest::kIdle && narration_.Poll() == 0) return 0;
  return 1;
}

void BattleSoundBank::GetBankData(BattleBankData* out, int32_t kind, int32_t number) const {
  if (!initialised_ || out == nullptr) return;
  int32_t entry = -1;
  if (kind == kBankCommon) entry = 0;
  // Kind kBankCommon maps to entry 0 and a valid music number n to n + 1; anything else clears
  // out.
  if (kind == kBankBgm && IsBgmNumber(number)) entry = number + 1;
  if (entry < 0) {
    *out = BattleBankData{nullptr, nullptr, 0};
    return;
  }
  const FileRef& file = entry == 0 ? g_commonRequest.GetFile() : files_[entry];
  // fileName is set even when no file is held; data is then null and size -1, which
  // BattleSound::Load passes straight to its music player.
  const bool held = file.GetFile() != nullptr;
  out->data = held ? file.GetData() : nullptr;
  out->fileName = kBankFiles[entry];
  out->size = held ? file.GetSize() : -1;
}

int32_t BattleSoundBank::GetBgmReferences(int32_t number) const {
  // Gives 0 for numbers outside 0 to 49.
  return IsBgmNumber(number) ? files_[number + 1].GetReferences() : 0;
}
