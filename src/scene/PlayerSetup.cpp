/*
 * Keeps one side's player record: its card profile, the counters and statistics of its run, and
 * its arcade route. SetProfileFromNesys and the copy methods fill it. The Apply methods write it
 * into the session's battle setup builder as the player, as the route's computer opponent, or as
 * the route's stage and music. The after-battle methods take the counters back from a battle
 * record and then either advance the route, check the win limit or clear the profile after a loss.
 * The route's battle is used only while routeBuilt is set, by StartRoute or AdvanceRoute.
 */
#include "scene/PlayerSetup.h"

#include <cstring>

#include "battle/BattleSetupBuilder.h"
#include "net/nesys/CardId.h"
#include "net/nesys/NesysCardRequest.h"
#include "scene/GameContext.h"

namespace {

// Stage numbers 0 to 21 double as music numbers when the route does not choose the music.
constexpr int32_t kStageCount = 22;

// Copies at most `limit` characters of a zero-terminated text and terminates the copy.
void CopyText(char16_t* destination, const char16_t* source, int limit) {
  // The destination needs limit + 1 units, since the terminator goes after the last copied
  // character.
  int i = 0;
  for (; i < limit && source[i] != 0; ++i) destination[i] = source[i];
  destination[i] = 0;
}

// Sets character, colour and costume of a side, each only when it differs, so that an
// unchanged choice keeps its prefetched character data.
void SetLook(BattleSetupBuilder& builder, int side, int32_t character, int32_t colour,
             int32_t costume) {
  if (builder.GetCharacterId(side) != character) builder.SetCharacterId(side, character);
  if (builder.GetColour(side) != colour) builder.SetColour(side, colour);
  if (builder.GetCostume(side) != costume) builder.SetCostume(side, costume);
}

// Called after SetLook, so the request is for the character just set; without a wanted prefetch
// the side's data is let go.
void Prefetch(BattleSetupBuilder& builder, int side, bool wanted) {
  if (wanted) {
    builder.RequestCharacter(side);
  } else {
    builder.ReleaseCharacter(side);
  }
}

void ResetOptions(BattleSetupBuilder& builder, int side) {
  builder.SetOptions(side, nullptr);
  builder.SetStatisticConditionBlock(side, nullptr);
}

// Null before the session creates its builder or after it is released; the Apply overloads below
// then do nothing.
BattleSetupBuilder* SessionBuilder() { return GameContext::Instance().battleSetup; }

}  // namespace

// ---- records ----

void PlayerSetup::InitProfile() {
  // character -1 marks no character chosen; alternativeColour and recordDisplay start at 1, every
  // other profile value at zero.
  character = -1;
  costume = 0;
  colour = 0;
  alternativeColour = 1;
  presentationA = 0;
  presentationB = 0;
  recordDisplay = 1;
  reserved7 = 0;
  playerClass = cardNumber6 = cardNumber4 = cardNumber5 = 0;
  cardWins = cardLosses = cardNumber28 = cardNumber29 = 0;
  battlePoints = playerPoints = 0;
  std::memset(playerName, 0, sizeof(playerName));
  std::memset(guildName, 0, sizeof(guildName));
  std::memset(title, 0, sizeof(title));
  std::memset(cardId, 0, sizeof(cardId));
  reserved222[0] = reserved222[1] = 0;
  cardValue1 = cardValue2 = 0;
}

void PlayerSetup::Reset() {
  InitProfile();
  // Reset also clears the run (counters, statistics, route), which InitProfile alone leaves as
  // they are.
  playerKind = padIndex = score = winCount = thirdCounter = 0;
  std::memset(statistics, 0, sizeof(statistics));
  routeGame = routeBuilt = keepCounters = arcadeResult = 0;
  route.Reset();
}

// Only the profile part is copied; the counters, statistics and route of the destination stay as
// they were.
void PlayerSetup::CopyProfile(PlayerSetup& destination, const PlayerSetup& source) {
  PlayerSetup& d = destination;
  const PlayerSetup& s = source;
  d.character = s.character;
  d.costume = s.costume;
  d.colour = s.colour;
  d.alternativeColour = s.alternativeColour;
  d.presentationA = s.presentationA;
  d.presentationB = s.presentationB;
  d.recordDisplay = s.recordDisplay;
  d.playerClass = s.playerClass;
  d.cardNumber6 = s.cardNumber6;
  d.cardNumber4 = s.cardNumber4;
  d.cardNumber5 = s.cardNumber5;
  d.cardWins = s.cardWins;
  d.cardLosses = s.cardLosses;
  d.cardNumber28 = s.cardNumber28;
  d.cardNumber29 = s.cardNumber29;
  d.battlePoints = s.battlePoints;
  d.playerPoints = s.playerPoints;
  std::memcpy(d.playerName, s.playerName, sizeof(d.playerName));
  std::memcpy(d.guildName, s.guildName, sizeof(d.guildName));
  std::memcpy(d.title, s.title, sizeof(d.title));
  std::memcpy(d.cardId, s.cardId, sizeof(d.cardId));
  d.cardValue1 = s.cardValue1;
  d.cardValue2 = s.cardValue2;
}

void PlayerSetup::Copy(PlayerSetup& destination, const PlayerSetup& source) {
  // A record copied onto itself is left alone.
  if (&destination == &source) return;
  CopyProfile(destination, source);
  destination.playerKind = source.playerKind;
  destination.padIndex = source.padIndex;
  destination.score = source.score;
  destination.winCount = source.winCount;
  destination.thirdCounter = source.thirdCounter;
  std::memcpy(destination.statistics, source.statistics, sizeof(statistics));
  destination.routeGame = source.routeGame;
  destination.routeBuilt = source.routeBuilt;
  destination.arcadeResult = source.arcadeResult;
  std::memcpy(&destination.route, &source.route, sizeof(ArcadeRoute));
}

int32_t PlayerSetup::HasCardId() const { return AreCardDigits(cardId); }

void PlayerSetup::SetProfileFromNesys(const NesysCardRequest& request) {
  const NesysCardProfile& p = request.profile;
  character = p.character;
  costume = p.Flag(16);
  colour = p.Flag(26);
  alternativeColour = p.Flag(27);
  presentationA = p.Flag(17);
  presentationB = p.Flag(18);
  // Only the low four bits of flag 23 are kept.
  recordDisplay = static_cast<uint8_t>(p.Flag(23) & 0x0F);
  playerClass = static_cast<int16_t>(p.number9);
  cardNumber6 = p.number6;
  cardNumber4 = p.number4;
  cardNumber5 = static_cast<int16_t>(p.number5);
  cardWins = p.number10;
  cardLosses = p.number11;
  cardNumber28 = p.number28;
  cardNumber29 = p.number29;
  battlePoints = p.number7;
  playerPoints = p.number8;
  // Each text is capped one unit short of its array, so the copy is always terminated.
  CopyText(playerName, p.playerName, kPlayerNameUnits - 1);
  CopyText(guildName, p.guildName, kPlayerNameUnits - 1);
  CopyText(title, p.title, kTitleUnits - 1);
  // The card id is copied whole as raw bytes, with no terminator added.
  std::memcpy(cardId, request.card.first, sizeof(cardId));
  cardValue1 = request.value1;
  cardValue2 = request.value2;
}

// ---- writing a battle setup ----

const RouteBattle* PlayerSetup::BuiltBattle() const {
  return routeBuilt != 0 ? route.CurrentBattle() : nullptr;
}

void PlayerSetup::ApplyToBattle(int side, int32_t flags) const {
  if (BattleSetupBuilder* builder = SessionBuilder()) ApplyToBattle(*builder, side, flags);
}

void PlayerSetup::ApplyOpponent(int side, int32_t flags) const {
  if (BattleSetupBuilder* builder = SessionBuilder()) ApplyOpponent(*builder, side, flags);
}

void PlayerSetup::ApplyStage(int32_t flags) const {
  if (BattleSetupBuilder* builder = SessionBuilder()) ApplyStage(*builder, flags);
}

// Look and prefetch come first, then the presentation, entrance and every counter the battle
// carries for this side.
void PlayerSetup::ApplyToBattle(BattleSetupBuilder& builder, int side, int32_t flags) const {
  SetLook(builder, side, character, colour, costume);
  Prefetch(builder, side, routeGame != 0);
  // The route speaks for the player's presentation and entrance unless told not to.
  const RouteBattle* battle = (flags & kApplyNoRoute) == 0 ? BuiltBattle() : nullptr;
  builder.SetWord120(side, presentationA);
  builder.SetCommentWord(side, battle != nullptr ? battle->playerWordB : presentationB);
  // Without a route battle the entrance is 1; a final boss or bonus battle, or kApplyNoEntrance,
  // gives 0; otherwise the route's player entrance is used.
  int32_t entrance = 1;
  if (battle != nullptr) {
    const bool finalBattle =
        battle->kind == kRouteBattleFinalBoss || battle->kind == kRouteBattleBonus;
    entrance = ((flags & kApplyNoEntrance) != 0 || finalBattle) ? 0 : battle->playerEntrance;
  }
  builder.SetEntranceKind(side, entrance);
  builder.SetCarriedScore(side, score);
  builder.SetWinStreak(side, winCount);
  builder.SetContinues(side, thirdCounter);
  builder.SetStatistics(side, statistics);
  builder.SetName(side, playerName);
  builder.SetBattlePoints(side, battlePoints);
  builder.SetWord112(side, playerPoints);
  builder.SetPlayerClass(side, playerClass);
  builder.SetCardFlag(side, HasCardId());
  builder.SetPlayerKind(side, playerKind);
  builder.SetPadIndex(side, padIndex);
  // Only with kApplyResetOptions are the computer strength set to -1 and the side's option blocks
  // cleared.
  if ((flags & kApplyResetOptions) != 0) {
    builder.SetComputerStrength(side, -1);
    ResetOptions(builder, side);
  }
}

void PlayerSetup::ApplyOpponent(BattleSetupBuilder& builder, int side, int32_t flags) const {
  const RouteBattle* battle = BuiltBattle();
  int32_t opponent = -1, colourChoice = 0, costumeChoice = 0;
  if (battle != nullptr) {
    opponent = battle->opponent;
    costumeChoice = battle->opponentCostume;
    // When the route's opponent would look exactly like the player, its clash colour is used:
    // player character 3, colour 0, costume 0 against opponent 3, colour 0, costume 0 gives
    // opponentClashColour.
    const bool clash = opponent == character && battle->opponentColour == colour &&
                       battle->opponentCostume == costume;
    colourChoice = clash ? battle->opponentClashColour : battle->opponentColour;
  }
  SetLook(builder, side, opponent, colourChoice, costumeChoice);
  // The opponent's data is prefetched only for a route game whose route is already built.
  Prefetch(builder, side, routeGame != 0 && routeBuilt != 0);
  builder.SetWord120(side, battle != nullptr ? battle->opponentWordA : 0);
  builder.SetCommentWord(side, battle != nullptr ? battle->opponentWordB : 0);
  builder.SetEntranceKind(side, battle != nullptr ? battle->opponentEntrance : 1);
  // The opponent carries no score, streak, continues, statistics, name or card into the battle.
  builder.SetCarriedScore(side, 0);
  builder.SetWinStreak(side, 0);
  builder.SetContinues(side, 0);
  builder.SetStatistics(side, nullptr);
  builder.SetName(side, nullptr);
  builder.SetBattlePoints(side, 0);
  builder.SetWord112(side, 0);
  builder.SetPlayerClass(side, 0);
  builder.SetCardFlag(side, 0);
  builder.SetPlayerKind(side, kPlayerKindComputer);
  // The route's CPU level sets the strength; without a route battle it is -1.
  builder.SetComputerStrength(side, battle != nullptr ? battle->cpuLevel : -1);
  if ((flags & kApplyResetOptions) != 0) {
    builder.SetPadIndex(side, side);
    ResetOptions(builder, side);
  }
}

void PlayerSetup::ApplyStage(BattleSetupBuilder& builder, int32_t flags) const {
  const RouteBattle* battle = BuiltBattle();
  int32_t stage = -1, music = -1;
  if (battle != nullptr) {
    stage = battle->stage;
    // With kApplyNoRoute the music follows the stage number when that is 0 to 21, else -1;
    // otherwise the route's music is used.
    if ((flags & kApplyNoRoute) != 0) {
      music = (stage >= 0 && stage < kStageCount) ? stage : -1;
    } else {
      music = battle->music;
    }
  }
  // Stage and music are set only when they differ; with no built battle both become -1.
  if (builder.GetStage() != stage) builder.SetStage(stage);
  if (builder.GetMusicId() != music) builder.SetMusicId(music);
  builder.SetBattleNumber(route.current);
  // The flag word is 1 only when the route applies and CountRemaining gives less than 2.
  const bool last = (flags & kApplyNoRoute) == 0 && battle != nullptr && route.CountRemaining() < 2;
  builder.SetFlagWord(last ? 1 : 0);
}

// ---- after a battle ----

void PlayerSetup::TakeCounters(const BattlePlayerRecord& own) {
  // A set keepCounters skips taking the counters once; it is cleared either way, and the arcade
  // result always goes back to none.
  if (keepCounters == 0) {
    score = own.setup.carriedScore;
    winCount = own.setup.winStreak;
    thirdCounter = own.setup.continues;
  }
  arcadeResult = kArcadeResultNone;
  keepCounters = 0;
}

void PlayerSetup::ForgetAfterLoss(const BattlePlayerRecord& own, bool keepCard) {
  // The character, and the card when keepCard is set, survive the profile reset; the route game
  // ends.
  const int8_t kept = character;
  char card[sizeof(cardId)];
  std::memcpy(card, cardId, sizeof(card));
  InitProfile();
  character = kept;
  if (keepCard) std::memcpy(cardId, card, sizeof(card));
  routeGame = 0;
  routeBuilt = 0;
  // An unfinished arcade route gets a rival inserted from this side's record.
  if (route.done == 0 && route.kind == kRouteArcade) route.InsertRival(own);
}

void PlayerSetup::CheckWinLimit() {
  const int32_t limit = GameContext::Instance().winLimit;
  // A limit of 0 or less means none; with limit 5, a fifth win marks the win-limit result.
  if (limit > 0 && winCount >= limit) arcadeResult = kArcadeResultWinLimit;
}

void PlayerSetup::AdvanceRoute(const BattlePlayerRecord& own) {
  // The route advances only while routeBuilt is not 1 and is then marked built; the cleared result
  // is checked on every call.
  if (routeBuilt != 1) {
    route.Advance(own, 0);
    routeBuilt = 1;
  }
  if (route.done != 0) arcadeResult = kArcadeResultRouteCleared;
}

void PlayerSetup::UpdateAfterBattle(const BattleRecord& result) {
  if (result.judgeWord == 0) return;
  const int32_t local = GameContext::Instance().localSide;
  // A local side outside 0 and 1 leaves the record untouched.
  if (local < 0 || local > 1) return;
  const BattlePlayerRecord& own = result.players[local];
  const bool opponentIsHuman = result.players[1 - local].setup.playerKind != kPlayerKindComputer;
  // Any winner value other than the local side counts as a loss, so a draw clears the profile too.
  const bool lost = result.matchWinner != local;
  TakeCounters(own);
  if (!opponentIsHuman) {
    // Statistics are taken only from battles against the computer.
    std::memcpy(statistics, own.setup.statistics, sizeof(statistics));
  }
  if (lost) {
    ForgetAfterLoss(own, false);
  } else if (opponentIsHuman) {
    CheckWinLimit();
  } else {
    AdvanceRoute(own);
  }
}

void PlayerSetup::UpdateSideAfterBattle(int side, const BattleRecord& result) {
  if (result.judgeWord == 0 || side < 0 || side > 1) return;
  const BattlePlayerRecord& own = result.players[side];
  // Only records of player kind 0 are updated from their side.
  if (own.setup.playerKind != 0) return;
  const int32_t winner = result.matchWinner;
  // A winner other than 0 or 1 gives no loser; that counts as a loss for this side, so winner 2
  // leads to ForgetAfterLoss with the card kept.
  const int32_t loser = (winner == 0 || winner == 1) ? 1 - winner : -1;
  const bool bothHuman =
      result.players[0].setup.playerKind == 0 && result.players[1].setup.playerKind == 0;
  TakeCounters(own);
  // Statistics are taken unless both sides are of kind 0.
  if (!bothHuman) std::memcpy(statistics, own.setup.statistics, sizeof(statistics));
  if (loser == -1 || loser == side) {
    ForgetAfterLoss(own, true);
  } else if (bothHuman) {
    CheckWinLimit();
  } else {
    AdvanceRoute(own);
  }
}

void PlayerSetup::StartRoute() {
  // Only a route game builds a route; it is built for the record's character and the session's
  // game mode and then marked built.
  if (routeGame == 0) return;
  route.Build(character, GameContext::Instance().gameMode);
  routeBuilt = 1;
}
