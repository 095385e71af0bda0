/*
 * Keeps one BattleSetup and a bitmask of the resource requests it has registered with the
 * ResourceModuleRegistry singleton. The requests cover the common words, each player's character,
 * the stage and the whole setup. Each setter first releases every request its field feeds and only
 * then writes. A release rebuilds its request from the current values, so it must run before those
 * values change to match what was registered. The Request methods register a part only when its
 * fields are set, and only once. RequestAll adds the whole-setup request last. Every release and
 * every player write drops the whole-setup request first, so it does not stay registered once a
 * part goes or a field changes.
 */
#include "battle/BattleSetupBuilder.h"

#include <cstddef>
#include <cstring>

#include "battle/ResourceModuleRegistry.h"

namespace {

constexpr Fixed kUnsetRoundTime = -kFixedOne;

ResourceModuleRegistry& Registry() { return ResourceModuleRegistry::Instance(); }

}  // namespace

BattleSetupBuilder::BattleSetupBuilder() { Reset(); }

// Reset here releases every registration the builder still holds before it goes away.
BattleSetupBuilder::~BattleSetupBuilder() { Reset(); }

void BattleSetupBuilder::Reset() {
  // Releasing before setup_.Reset matters: each release rebuilds its request from the current
  // values, which the reset would overwrite.
  ReleaseAll();
  setup_.Reset();
  // Players default to kind 0 on pads 0 and 1, replacing the -1 that BattlePlayerSetup::Reset
  // leaves.
  for (int player = 0; player < kBattleMaxPlayers; ++player) {
    SetPlayerKind(player, 0);
    SetPadIndex(player, player);
  }
}

void BattleSetupBuilder::SetSetup(const BattleSetup& setup) {
  // Drops every registration made for the old setup. The copied setup is not requested until a
  // Request method runs.
  ReleaseAll();
  std::memcpy(&setup_, &setup, sizeof(BattleSetup));
}

// ---- requests ----

ResourceRequest BattleSetupBuilder::CommonRequest() const {
  ResourceRequest request(kRequestCommon);
  // Fills words 1..12 with the common words; word 0 stays as the constructor set it.
  setup_.GetCommonRequestWords(&request.words[1]);
  return request;
}

ResourceRequest BattleSetupBuilder::CharacterRequest(int player) const {
  ResourceRequest request(kRequestCharacter);
  request.words[1] = setup_.players[player].characterId;
  request.words[2] = setup_.players[player].costume;
  request.words[3] = setup_.players[player].colour;
  return request;
}

ResourceRequest BattleSetupBuilder::StageRequest() const {
  ResourceRequest request(kRequestStage);
  request.words[1] = setup_.stageId;
  return request;
}

ResourceRequest BattleSetupBuilder::WholeRequest() const {
  ResourceRequest request(kRequestWholeSetup);
  // The request carries the address of the builder's own setup, not a copy, so later writes to
  // setup_ are visible through it.
  request.setup = &setup_;
  return request;
}

int32_t BattleSetupBuilder::RequestCommon() {
  // When the request is already registered this answers 1 without registering it a second time.
  if (requests_ & kCommonBit) return 1;
  int32_t words[12];
  setup_.GetCommonRequestWords(words);
  // The win limit (the twelfth word) may stay unset; the round time is unset at -1.0.
  for (int i = 0; i < 11; ++i) {
    const int32_t unset = (i == 1) ? kUnsetRoundTime : -1;
    // Example: after Reset, battleMode (word 4) is -1, so this returns 0 until SetBattleMode
    // stores another value.
    if (words[i] == unset) return 0;
  }
  Registry().Request(CommonRequest(), 0);
  requests_ |= kCommonBit;
  return 1;
}

int32_t BattleSetupBuilder::RequestCharacter(int player) {
  if (!ValidPlayer(player)) return 0;
  if (requests_ & CharacterBit(player)) return 1;
  const BattlePlayerSetup& p = setup_.players[player];
  // Any of the three still at -1, as after Reset, refuses the request; an invalid player also
  // answers 0.
  if (p.characterId == -1 || p.costume == -1 || p.colour == -1) return 0;
  Registry().Request(CharacterRequest(player), 0);
  requests_ |= CharacterBit(player);
  return 1;
}

int32_t BattleSetupBuilder::RequestCharacters() {
  // Stops at the first player that cannot be requested; players before it stay registered.
  for (int player = 0; player < setup_.playerCount; ++player) {
    if (!RequestCharacter(player)) return 0;
  }
  return 1;
}

int32_t BattleSetupBuilder::RequestStage() {
  if (requests_ & kStageBit) return 1;
  if (setup_.stageId == -1) return 0;
  Registry().Request(StageRequest(), 0);
  requests_ |= kStageBit;
  return 1;
}

int32_t BattleSetupBuilder::RequestAll() {
  // Evaluated in order, so a failing stage still leaves the common and character registrations in
  // place. The whole-setup request is added only after all three have succeeded, and only once.
  if (!RequestCommon() || !RequestCharacters() || !RequestStage()) return 0;
  if (!(requests_ & kWholeBit)) {
    Registry().Request(WholeRequest(), 0);
    requests_ |= kWholeBit;
  }
  return 1;
}

void BattleSetupBuilder::ReleaseWhole() {
  if (!(requests_ & kWholeBit)) return;
  Registry().Release(WholeRequest());
  requests_ &= ~kWholeBit;
}

void BattleSetupBuilder::ReleaseCommon() {
  // The whole-setup request depends on every part, so releasing any part drops it first.
  ReleaseWhole();
  if (!(requests_ & kCommonBit)) return;
  Registry().Release(CommonRequest());
  requests_ &= ~kCommonBit;
}

void BattleSetupBuilder::ReleaseCharacter(int player) {
  ReleaseWhole();
  // The whole-setup request is dropped even for an invalid or unrequested player.
  if (!ValidPlayer(player) || !(requests_ & CharacterBit(player))) return;
  Registry().Release(CharacterRequest(player));
  requests_ &= ~CharacterBit(player);
}

void BattleSetupBuilder::ReleaseCharacters() {
  for (int player = 0; player < kBattleMaxPlayers; ++player) ReleaseCharacter(player);
}

void BattleSetupBuilder::ReleaseStage() {
  ReleaseWhole();
  if (!(requests_ & kStageBit)) return;
  Registry().Release(StageRequest());
  requests_ &= ~kStageBit;
}

void BattleSetupBuilder::ReleaseAll() {
  ReleaseCommon();
  ReleaseCharacters();
  ReleaseStage();
  ReleaseWhole();
}

int32_t BattleSetupBuilder::IsCharacterRequested(int player) const {
  return ValidPlayer(player) && (requests_ & CharacterBit(player)) != 0;
}

int32_t BattleSetupBuilder::AreCharactersRequested() const {
  // A player count of zero answers 1.
  for (int player = 0; player < setup_.playerCount && player < kBattleMaxPlayers; ++player) {
    if (!IsCharacterRequested(player)) return 0;
  }
  return 1;
}

// ---- common words ----

void BattleSetupBuilder::SetDifficulty(int32_t value) { ReleaseCommon(); setup_.difficulty = value; }
// Each of these setters releases the common request, and with it the whole-setup one, before
// writing. A release built after the write would not match the registered words.
void BattleSetupBuilder::SetRoundTime(Fixed value) { ReleaseCommon(); setup_.roundTime = value; }
void BattleSetupBuilder::SetTimerSpeedIndex(int32_t value) { ReleaseCommon(); setup_.timerSpeedIndex = value; }
void BattleSetupBuilder::SetCommonWord(int32_t value) { ReleaseCommon(); setup_.commonWord = value; }
void BattleSetupBuilder::SetBattleMode(int32_t value) { ReleaseCommon(); setup_.battleMode = value; }
void BattleSetupBuilder::SetGameSpeedIndex(int32_t value) { ReleaseCommon(); setup_.gameSpeedIndex = value; }
void BattleSetupBuilder::SetRounds(int32_t value) { ReleaseCommon(); setup_.rounds = value; }
void BattleSetupBuilder::SetPlayerCount(int32_t value) { ReleaseCommon(); setup_.playerCount = value; }
void BattleSetupBuilder::SetPostEffectQuality(int32_t value) { ReleaseCommon(); setup_.postEffectQuality = value; }
void BattleSetupBuilder::SetLanFlag(int32_t value) { ReleaseCommon(); setup_.lanFlag = value; }
void BattleSetupBuilder::SetReplayMode(int32_t value) { ReleaseCommon(); setup_.replayMode = value; }
void BattleSetupBuilder::SetContinueOffer(int32_t value) { ReleaseCommon(); setup_.continueOffer = value; }
void BattleSetupBuilder::SetWinLimit(int32_t value) { ReleaseCommon(); setup_.winLimit = value; }

void BattleSetupBuilder::SetStage(int32_t value) {
  ReleaseWhole();
  // Setting the same stage id keeps the stage registration. A new id releases it while the old id
  // is still in setup_, so the release matches.
  if (value != setup_.stageId) ReleaseStage();
  setup_.stageId = value;
}

// These fields belong to no part request, so only the whole-setup request is dropped.
void BattleSetupBuilder::SetMusicId(int32_t value) { ReleaseWhole(); setup_.musicId = value; }
void BattleSetupBuilder::SetBattleNumber(int32_t value) { ReleaseWhole(); setup_.battleNumber = value; }
void BattleSetupBuilder::SetFlagWord(int32_t value) { ReleaseWhole(); setup_.flagWord = value; }
void BattleSetupBuilder::SetRandomSeed(int32_t value) { ReleaseWhole(); setup_.randomSeed = value; }
void BattleSetupBuilder::SetMode2Time(Fixed value) { ReleaseWhole(); setup_.mode2Time = value; }
void BattleSetupBuilder::SetMode2Extra(Fixed value) { ReleaseWhole(); setup_.mode2Extra = value; }

// ---- player words ----

const BattlePlayerSetup* BattleSetupBuilder::GetPlayer(int player) const {
  return ValidPlayer(player) ? &setup_.players[player] : nullptr;
}

int32_t BattleSetupBuilder::GetCharacterId(int player) const {
  return ValidPlayer(player) ? setup_.players[player].characterId : -1;
}
int32_t BattleSetupBuilder::GetCostume(int player) const {
  return ValidPlayer(player) ? setup_.players[player].costume : -1;
}
int32_t BattleSetupBuilder::GetColour(int player) const {
  return ValidPlayer(player) ? setup_.players[player].colour : -1;
}
int32_t BattleSetupBuilder::GetPlayerKind(int player) const {
  return ValidPlayer(player) ? setup_.players[player].playerKind : -1;
}
int32_t BattleSetupBuilder::GetPadIndex(int player) const {
  return ValidPlayer(player) ? setup_.players[player].padIndex : -1;
}

// Reads a raw int32 at a byte offset of the player's block. An invalid player gives -1, which
// looks the same as a stored -1.
int32_t BattleSetupBuilder::PlayerWord(int player, size_t offset) const {
  if (!ValidPlayer(player)) return -1;
  int32_t word;
  std::memcpy(&word, reinterpret_cast<const char*>(&setup_.players[player]) + offset, sizeof(word));
  return word;
}

void BattleSetupBuilder::GetGaugeWord(int player, int index, Fixed* out) const {
  *out = (index >= 0 && index < 10)
             ? PlayerWord(player, offsetof(BattlePlayerSetup, vitality) + index * sizeof(Fixed))
             : 0;
}

int32_t BattleSetupBuilder::GetCarriedScore(int player) const {
  return PlayerWord(player, offsetof(BattlePlayerSetup, carriedScore));
}
int32_t BattleSetupBuilder::GetContinues(int player) const {
  return PlayerWord(player, offsetof(BattlePlayerSetup, continues));
}
int32_t BattleSetupBuilder::GetWinStreak(int player) const {
  return PlayerWord(player, offsetof(BattlePlayerSetup, winStreak));
}
int32_t BattleSetupBuilder::GetComputerStrength(int player) const {
  return PlayerWord(player, offsetof(BattlePlayerSetup, computerStrength));
}
int32_t BattleSetupBuilder::GetEntranceKind(int player) const {
  return PlayerWord(player, offsetof(BattlePlayerSetup, entranceKind));
}
int32_t BattleSetupBuilder::GetCardFlag(int player) const {
  return PlayerWord(player, offsetof(BattlePlayerSetup, cardFlag));
}
int32_t BattleSetupBuilder::GetBattlePoints(int player) const {
  return PlayerWord(player, offsetof(BattlePlayerSetup, battlePoints));
}
int32_t BattleSetupBuilder::GetWord112(int player) const {
  return PlayerWord(player, offsetof(BattlePlayerSetup, word112));
}
int32_t BattleSetupBuilder::GetPlayerClass(int player) const {
  return PlayerWord(player, offsetof(BattlePlayerSetup, playerClass));
}
int32_t BattleSetupBuilder::GetWord120(int player) const {
  return PlayerWord(player, offsetof(BattlePlayerSetup, word120));
}
int32_t BattleSetupBuilder::GetCommentWord(int player) const {
  return PlayerWord(player, offsetof(BattlePlayerSetup, commentWord));
}
const int32_t* BattleSetupBuilder::GetOptions(int player) const {
  return ValidPlayer(player) ? setup_.players[player].options : nullptr;
}
const int32_t* BattleSetupBuilder::GetStatistics(int player) const {
  return ValidPlayer(player) ? setup_.players[player].statistics : nullptr;
}
const int32_t* BattleSetupBuilder::GetStatisticCondition(int player) const {
  return ValidPlayer(player) ? setup_.players[player].statisticCondition : nullptr;
}

const char16_t* BattleSetupBuilder::GetName(int player) const {
  // An empty first character answers null, as after Reset or SetName(nullptr). A ten-character
  // name has no terminating zero, so readers must stop at kBattleNameLength.
  if (!ValidPlayer(player) || setup_.players[player].name[0] == 0) return nullptr;
  return setup_.players[player].name;
}

int32_t BattleSetupBuilder::GetOption(int player, int option) const {
  // An out-of-range player or option answers -1 here, while GetStatistic below answers 0.
  if (!ValidPlayer(player) || option < 0 || option >= kBattleOptionCount) return -1;
  return setup_.players[player].options[option];
}

int32_t BattleSetupBuilder::GetStatistic(int player, int statistic) const {
  if (!ValidPlayer(player) || statistic < 0 || statistic >= kBattleStatisticCount) return 0;
  return setup_.players[player].statistics[statistic];
}

BattlePlayerSetup* BattleSetupBuilder::BeginPlayerWrite(int player) {
  // Any player write drops the whole-setup request, even when the player index is rejected and
  // null is returned.
  ReleaseWhole();
  return ValidPlayer(player) ? &setup_.players[player] : nullptr;
}

void BattleSetupBuilder::SetCharacterId(int player, int32_t value) {
  // The character request is rebuilt from the old id, costume and colour, so it is released before
  // the new value is written.
  ReleaseCharacter(player);
  if (BattlePlayerSetup* p = BeginPlayerWrite(player)) p->characterId = value;
}
void BattleSetupBuilder::SetCostume(int player, int32_t value) {
  ReleaseCharacter(player);
  if (BattlePlayerSetup* p = BeginPlayerWrite(player)) p->costume = value;
}
void BattleSetupBuilder::SetColour(int player, int32_t value) {
  ReleaseCharacter(player);
  if (BattlePlayerSetup* p = BeginPlayerWrite(player)) p->colour = value;
}
void BattleSetupBuilder::SetPlayerKind(int player, int32_t value) {
  // Kind and pad index feed only the whole-setup request, so no character release is needed.
  if (BattlePlayerSetup* p = BeginPlayerWrite(player)) p->playerKind = value;
}
void BattleSetupBuilder::SetPadIndex(int player, int32_t value) {
  if (BattlePlayerSetup* p = BeginPlayerWrite(player)) p->padIndex = value;
}

void BattleSetupBuilder::SetGaugeWord(int player, int index, Fixed value) {
  BattlePlayerSetup* p = BeginPlayerWrite(player);
  // Uses the same ten-word indexing as GetGaugeWord; the value's bytes are copied unchanged.
  if (p == nullptr || index < 0 || index >= 10) return;
  char* gauges = reinterpret_cast<char*>(p) + offsetof(BattlePlayerSetup, vitality);
  std::memcpy(gauges + index * sizeof(Fixed), &value, sizeof(Fixed));
}

void BattleSetupBuilder::SetCarriedScore(int player, int32_t value) {
  if (BattlePlayerSetup* p = BeginPlayerWrite(player)) p->carriedScore = value;
}
void BattleSetupBuilder::SetContinues(int player, int32_t value) {
  if (BattlePlayerSetup* p = BeginPlayerWrite(player)) p->continues = value;
}
void BattleSetupBuilder::SetWinStreak(int player, int32_t value) {
  if (BattlePlayerSetup* p = BeginPlayerWrite(player)) p->winStreak = value;
}
void BattleSetupBuilder::SetComputerStrength(int player, int32_t value) {
  if (BattlePlayerSetup* p = BeginPlayerWrite(player)) p->computerStrength = value;
}
void BattleSetupBuilder::SetEntranceKind(int player, int32_t value) {
  if (BattlePlayerSetup* p = BeginPlayerWrite(player)) p->entranceKind = value;
}
void BattleSetupBuilder::SetCardFlag(int player, int32_t value) {
  if (BattlePlayerSetup* p = BeginPlayerWrite(player)) p->cardFlag = value;
}

void BattleSetupBuilder::SetName(int player, const char16_t* name) {
  BattlePlayerSetup* p = BeginPlayerWrite(player);
  if (p == nullptr) return;
  // Clears all ten characters first so a shorter name leaves no tail of the old one. Copying stops
  // at the first zero or after ten characters.
  std::memset(p->name, 0, sizeof(p->name));
  if (name == nullptr) return;
  for (int i = 0; i < kBattleNameLength && name[i] != 0; ++i) p->name[i] = name[i];
}

void BattleSetupBuilder::SetBattlePoints(int player, int32_t value) {
  if (BattlePlayerSetup* p = BeginPlayerWrite(player)) p->battlePoints = value;
}
void BattleSetupBuilder::SetWord112(int player, int32_t value) {
  if (BattlePlayerSetup* p = BeginPlayerWrite(player)) p->word112 = value;
}
void BattleSetupBuilder::SetPlayerClass(int player, int32_t value) {
  if (BattlePlayerSetup* p = BeginPlayerWrite(player)) p->playerClass = value;
}
void BattleSetupBuilder::SetWord120(int player, int32_t value) {
  if (BattlePlayerSetup* p = BeginPlayerWrite(player)) p->word120 = value;
}
void BattleSetupBuilder::SetCommentWord(int player, int32_t value) {
  if (BattlePlayerSetup* p = BeginPlayerWrite(player)) p->commentWord = value;
}

void BattleSetupBuilder::SetOptions(int player, const int32_t* options) {
  BattlePlayerSetup* p = BeginPlayerWrite(player);
  if (p == nullptr) return;
  // Null restores the defaults. A given block is copied as it stands, without the range checks
  // SetOption applies.
  if (options == nullptr) {
    ResetBattleOptions(p->options);
  } else {
    std::memcpy(p->options, options, sizeof(p->options));
  }
}

void BattleSetupBuilder::SetOption(int player, int option, int32_t value) {
  BattlePlayerSetup* p = BeginPlayerWrite(player);
  if (p == nullptr || option < 0 || option >= kBattleOptionCount) return;
  const BattleOptionRange& range = GetBattleOptionRange(option);
  // Example: option 9 ranges over 0..3 with default 1, so -2 stores 1, 3 stores 3 and 5 is
  // ignored.
  if (value == -2) {
    p->options[option] = range.defaultValue;
  } else if (value >= range.min && value <= range.max) {
    p->options[option] = value;
  }
}

void BattleSetupBuilder::SetStatistics(int player, const int32_t* statistics) {
  BattlePlayerSetup* p = BeginPlayerWrite(player);
  if (p == nullptr) return;
  if (statistics == nullptr) {
    // Null zeroes every statistic; otherwise all 56 words are copied.
    std::memset(p->statistics, 0, sizeof(p->statistics));
  } else {
    std::memcpy(p->statistics, statistics, sizeof(p->statistics));
  }
}

void BattleSetupBuilder::SetStatistic(int player, int statistic, int32_t value) {
  BattlePlayerSetup* p = BeginPlayerWrite(player);
  if (p == nullptr || statistic < 0 || statistic >= kBattleStatisticCount) return;
  p->statistics[statistic] = value;
}

void BattleSetupBuilder::SetStatisticCondition(int player, int32_t statistic, int32_t threshold,
                                               int32_t mode) {
  BattlePlayerSetup* p = BeginPlayerWrite(player);
  if (p == nullptr) return;
  // A statistic of 55 or less, -1 included, is stored; a larger one keeps the previous statistic.
  // Threshold and mode are always written, and words 3 and 4 are left as they are.
  if (statistic <= kBattleStatisticCount - 1) p->statisticCondition[0] = statistic;
  p->statisticCondition[1] = threshold;
  p->statisticCondition[2] = mode;
}

void BattleSetupBuilder::SetStatisticConditionBlock(int player, const int32_t* condition) {
  BattlePlayerSetup* p = BeginPlayerWrite(player);
  if (p == nullptr) return;
  if (condition == nullptr) {
    // These are the same five words that BattlePlayerSetup::Reset leaves and that
    // DecodeEventCondition starts from.
    const int32_t reset[5] = {-1, 0, 0, 0, -1};
    std::memcpy(p->statisticCondition, reset, sizeof(reset));
  } else {
    // A given block is five words, laid out as DecodeEventCondition writes them.
    std::memcpy(p->statisticCondition, condition, sizeof(p->statisticCondition));
  }
}
