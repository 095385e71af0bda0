// The local ranking operations of the game session: loading the stored tables, finding and
// entering a side's result, and the usage table built from the bookkeeping.
#include "arcade/bookkeeping/Bookkeeping.h"
#include "scene/GameContext.h"

// What a side's result brings to the tables; -1 marks a value it does not have.
struct GameContext::RankingResult {
  int32_t character;
  const char16_t* name;
  int32_t score;
  int32_t wins;
  uint32_t cardFlag;
  int32_t time;  // hundredths of a second
};

namespace {

// (word × 100) >> 16 of the remaining trial time (16.16 seconds), as a 16-bit value.
int32_t HundredthsOf(Fixed remaining) {
  const int64_t raw = remaining;
  return static_cast<int16_t>((raw * 100) >> 16);
}

// Defaults are saved only where the drive holds no table that reads. A table whose newest file
// cannot be read plays on with the list it has (its defaults when it has none yet) and is not
// saved until a player's entry: defaults saved as a newer file would outrank the operator's
// table on that file at the next start.
void LoadOrDefault(LocalRankingTable& table) {
  switch (table.Reload()) {
    case LocalRankingTable::Reloaded::kRead:
      return;
    case LocalRankingTable::Reloaded::kKept:
      if (table.GetCount() == 0) {
        table.Init();
        table.FillDefaults();
      }
      return;
    case LocalRankingTable::Reloaded::kNoneValid:
      table.Init();
      table.FillDefaults();
      table.Save();
      return;
  }
}

}  // namespace

void GameContext::LoadLocalRankings() {
  LoadOrDefault(scoreTable);
  LoadOrDefault(timeTable);
  LoadOrDefault(winsTable);
}

// On a LAN side 0 is this cabinet's player and the values come from the match result; alone
// they come from the side's player record.
GameContext::RankingResult GameContext::ResultOf(int32_t side) const {
  int32_t index = side;
  if (lanPlay != 0) index = side == 0 ? localSide : 1 - localSide;
  index = index == 1 ? 1 : 0;
  RankingResult result{};
  result.time = -1;
  if (index == 0 && matchResult.mode2RemainingTime != 0) {
    result.time = HundredthsOf(matchResult.mode2RemainingTime);
  }
  if (lanPlay != 0) {
    const BattlePlayerSetup& record = matchResult.players[index].setup;
    result.character = record.characterId;
    result.name = record.name;
    result.score = record.carriedScore;
    result.wins = record.winStreak;
    result.cardFlag = record.cardFlag != 0 ? 1 : 0;
  } else {
    const PlayerSetup& player = players[side == 1 ? 1 : 0];
    result.character = player.character;
    result.name = player.playerName;
    result.score = player.score;
    result.wins = player.winCount;
    result.cardFlag = player.HasCardId() != 0 ? 1 : 0;
  }
  return result;
}

int32_t GameContext::FindRankingPlace(int32_t side) const {
  const RankingResult r = ResultOf(side);
  if (r.time != -1) {
    if (r.score == -1) return -1;
    return timeTable.FindPlace(TimeEntry(r.character, r.name, r.time, r.score, r.cardFlag));
  }
  int32_t best = -1;
  if (r.score != -1) best = scoreTable.FindPlace(ScoreEntry(r.character, r.name, r.score, 0));
  if (r.wins != -1) {
    const int32_t place = winsTable.FindPlace(ScoreEntry(r.character, r.name, r.wins, 0));
    if (place != -1 && (best == -1 || place < best)) best = place;
  }
  return best;
}

int32_t GameContext::QualifiesForRanking(int32_t side) const {
  return FindRankingPlace(side) != -1 ? 1 : 0;
}

namespace {

// Inserts at the entry's place and saves the table: the place, or -2 when it got none.
int32_t EnterInto(LocalRankingTable& table, const RankingEntry& entry) {
  const int32_t place = table.Insert(entry);
  if (place < 0) return -2;
  table.Save();
  return place;
}

}  // namespace

void GameContext::EnterRanking(int32_t side) {
  ResetPlaces();
  const RankingResult r = ResultOf(side);
  const int32_t wins = r.wins == 0 ? -1 : r.wins;
  if (r.time != -1) {
    if (r.score != -1) {
      timePlace = EnterInto(timeTable, TimeEntry(r.character, r.name, r.time, r.score, r.cardFlag));
    }
    return;
  }
  if (r.score != -1) {
    scorePlace = EnterInto(scoreTable, ScoreEntry(r.character, r.name, r.score, r.cardFlag));
  }
  if (wins != -1) {
    winsPlace = EnterInto(winsTable, ScoreEntry(r.character, r.name, wins, r.cardFlag));
  }
}

void GameContext::UpdateUsageRanking() {
  usageTable.Init();
  const uint32_t* usage = Bookkeeping::Instance().Record().totals.usage;
  uint32_t total = 0;
  for (int32_t c = 0; c < kBookkeepingCharacters; ++c) {
    total = total + usage[c] < total ? 0xFFFFFFFFu : total + usage[c];
  }
  constexpr int32_t kRosterCharacters = 19;
  for (int32_t c = 0; c < kRosterCharacters; ++c) {
    const float rate =
        total == 0 ? 0.0f : static_cast<float>(usage[c]) / static_cast<float>(total) * 100.0f;
    usageTable.Insert(UsageEntry(c, rate));
  }
}
