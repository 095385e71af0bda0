#pragma once
// Everything the game knows about the player of one side for the length of a game: character,
// costume and colours, the card profile from the network service, the counters and statistics
// carried from battle to battle, and the arcade route. Cabinets exchange it inside the
// character-select block, so its layout is a wire format (little-endian, 1308 bytes); the first
// 232 bytes are the profile part, refreshed on its own.
#include <cstddef>
#include <cstdint>

#include "battle/BattleSetup.h"
#include "scene/ArcadeRoute.h"

class BattleSetupBuilder;
struct NesysCardRequest;

// Arcade results.
constexpr int32_t kArcadeResultNone = 0;
constexpr int32_t kArcadeResultRouteCleared = 1;
constexpr int32_t kArcadeResultWinLimit = 2;

// Flags of the Apply operations.
constexpr int32_t kApplyResetOptions = 1;  // CPU level -1, default options and condition
constexpr int32_t kApplyNoRoute = 2;       // ignore the route's presentation and last battle
constexpr int32_t kApplyNoEntrance = 4;    // the player makes no entrance

constexpr int kPlayerNameUnits = 21;  // 20 characters and the terminator
constexpr int kTitleUnits = 41;       // 40 characters and the terminator
constexpr int kPlayerKindComputer = 2;

#pragma pack(push, 4)
struct PlayerSetup {
  // Profile part (card fields and numbers of the service's profile).
  int8_t character;           // 0..18; -1 none
  int8_t costume;             // flag 16
  int8_t colour;              // flag 26
  int8_t alternativeColour;   // flag 27; swapped with colour when both sides chose alike
  int8_t presentationA;       // flag 17
  int8_t presentationB;       // flag 18
  uint8_t recordDisplay;      // low 4 bits of flag 23: 0 none, bit 1 only the match count
  uint8_t reserved7;
  int16_t playerClass;        // number 9
  int16_t cardNumber6;
  int16_t cardNumber4;
  int16_t cardNumber5;        // low 16 bits
  int32_t cardWins;           // number 10
  int32_t cardLosses;         // number 11
  int32_t cardNumber28;
  int32_t cardNumber29;
  int32_t battlePoints;       // number 7
  int32_t playerPoints;       // number 8
  char16_t playerName[kPlayerNameUnits];
  char16_t guildName[kPlayerNameUnits];
  char16_t title[kTitleUnits];
  char cardId[16];            // a card is present when all 16 are decimal digits
  uint8_t reserved222[2];
  int32_t cardValue1;         // shown as the remaining card uses
  int32_t cardValue2;
  // Battle part.
  int32_t playerKind;         // 2 computer
  int32_t padIndex;
  int32_t score;
  int32_t winCount;
  int32_t thirdCounter;
  int32_t statistics[kBattleStatisticCount];
  int32_t routeGame;          // 1: the side plays a route against the computer
  int32_t routeBuilt;
  int32_t keepCounters;
  int32_t arcadeResult;
  ArcadeRoute route;

  PlayerSetup() { Reset(); }

  // Profile part to its defaults: no character, alternative colour 1, record display 1, every
  // number, name, title, card and card value empty.
  void InitProfile();
  // InitProfile, the battle part zero and the route's own reset.
  void Reset();
  static void CopyProfile(PlayerSetup& destination, const PlayerSetup& source);
  // The profile, the battle part and the whole route; the keep-counters flag stays.
  static void Copy(PlayerSetup& destination, const PlayerSetup& source);
  int32_t HasCardId() const;
  // For a side that plays a route against the computer: the route of its character for the
  // session's game mode, built once; route built set.
  void StartRoute();
  // The profile part from a completed card request of the network service.
  void SetProfileFromNesys(const NesysCardRequest& request);

  // The side's own player block of the battle setup (flags kApply...). The forms without a
  // builder write into the game session's builder (nothing while there is none).
  void ApplyToBattle(int side, int32_t flags) const;
  void ApplyOpponent(int side, int32_t flags) const;
  void ApplyStage(int32_t flags) const;
  void ApplyToBattle(BattleSetupBuilder& builder, int side, int32_t flags) const;
  // The computer opponent of the current route battle on `side`.
  void ApplyOpponent(BattleSetupBuilder& builder, int side, int32_t flags) const;
  // Stage, music, battle index and last-battle flag of the current route battle.
  void ApplyStage(BattleSetupBuilder& builder, int32_t flags) const;

  // From a match result: the local side's form (LAN, trial and event) and the per-side form
  // (local arcade play, side 0 then side 1). An invalid result changes nothing.
  void UpdateAfterBattle(const BattleRecord& result);
  void UpdateSideAfterBattle(int side, const BattleRecord& result);

 private:
  // The current route battle while the route is built and its index lies inside it.
  const RouteBattle* BuiltBattle() const;
  void TakeCounters(const BattlePlayerRecord& own);
  // A lost battle: the profile is cleared except the character (and the card when asked).
  void ForgetAfterLoss(const BattlePlayerRecord& own, bool keepCard);
  void CheckWinLimit();
  void AdvanceRoute(const BattlePlayerRecord& own);
};
#pragma pack(pop)

static_assert(sizeof(PlayerSetup) == 1308);
static_assert(offsetof(PlayerSetup, recordDisplay) == 6);
static_assert(offsetof(PlayerSetup, playerClass) == 8);
static_assert(offsetof(PlayerSetup, cardNumber6) == 10);
static_assert(offsetof(PlayerSetup, cardNumber4) == 12);
static_assert(offsetof(PlayerSetup, cardNumber5) == 14);
static_assert(offsetof(PlayerSetup, cardWins) == 16);
static_assert(offsetof(PlayerSetup, cardLosses) == 20);
static_assert(offsetof(PlayerSetup, cardNumber28) == 24);
static_assert(offsetof(PlayerSetup, cardNumber29) == 28);
static_assert(offsetof(PlayerSetup, battlePoints) == 32);
static_assert(offsetof(PlayerSetup, playerPoints) == 36);
static_assert(offsetof(PlayerSetup, playerName) == 40);
static_assert(offsetof(PlayerSetup, guildName) == 82);
static_assert(offsetof(PlayerSetup, title) == 124);
static_assert(offsetof(PlayerSetup, cardId) == 206);
static_assert(offsetof(PlayerSetup, cardValue1) == 224);
static_assert(offsetof(PlayerSetup, cardValue2) == 228);
static_assert(offsetof(PlayerSetup, playerKind) == 232);
static_assert(offsetof(PlayerSetup, padIndex) == 236);
static_assert(offsetof(PlayerSetup, score) == 240);
static_assert(offsetof(PlayerSetup, winCount) == 244);
static_assert(offsetof(PlayerSetup, thirdCounter) == 248);
static_assert(offsetof(PlayerSetup, statistics) == 252);
static_assert(offsetof(PlayerSetup, routeGame) == 476);
static_assert(offsetof(PlayerSetup, routeBuilt) == 480);
static_assert(offsetof(PlayerSetup, keepCounters) == 484);
static_assert(offsetof(PlayerSetup, arcadeResult) == 488);
static_assert(offsetof(PlayerSetup, route) == 492);

// Size of the profile part.
constexpr size_t kPlayerProfileBytes = offsetof(PlayerSetup, playerKind);
