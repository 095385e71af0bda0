// Building a route: the template of the route kind, row by row, with the opponents and stages
// drawn in the process-wide orders that every build reshuffles.
#include <cstring>

#include "battle/chara/CharacterDataManager.h"
#include "scene/ArcadeRoute.h"
#include "scene/EventData.h"
#include "scene/RouteTemplate.h"

namespace {

constexpr int32_t kRouteCharacterSet = 3;
constexpr int32_t kProtectedMusic = 49;
constexpr int32_t kOpponentMusicBase = 22;
constexpr int32_t kEventBattleNumber = 8;
constexpr uint32_t kEventOpponents = 0xFFFF;
constexpr uint32_t kEventStages = 0x6F;

// Ids are taken modulo 32: -1 names bit 31, which no mask uses.
uint32_t Bit(int32_t id) { return 1u << (static_cast<uint32_t>(id) & 31u); }

// The first id of the order whose bit is in the candidates, or fallback.
int32_t FirstInOrder(const int32_t* order, int32_t size, uint32_t candidates, int32_t fallback) {
  // Order decides among candidates: with order {5, 2, 9} and bits 2 and 9 set, 2 is returned.
  for (int32_t i = 0; i < size; ++i) {
    if ((candidates & Bit(order[i])) != 0) return order[i];
  }
  // The fallback is used when every candidate was masked out.
  return fallback;
}

int32_t ReadInt32(const uint8_t* data, int32_t offset) {
  int32_t value;
  // memcpy reads at any alignment, in the host's byte order.
  std::memcpy(&value, data + offset, sizeof(value));
  return value;
}

}  // namespace

void ArcadeRoute::Build(int32_t forCharacter, int32_t routeKind) {
  // A route is built once per character; the same character returns with battles and position
  // untouched.
  if (character == forCharacter) return;
  character = forCharacter;
  // These are set before any row is resolved, because ResolveBattle and the draws read them.
  rival = RouteRival(forCharacter);
  homeStage = RouteHomeStage(forCharacter);
  music = RouteCharacterMusic(forCharacter);
  // Reshuffling on every build lets the same template draw different opponents and stages.
  ShuffleCharacterOrder();
  ShuffleStageOrder();
  switch (routeKind) {
    case kRouteArcade:
    case kRouteArcadeProtected:
      BuildFromTemplate(kArcadeTemplate, 9);
      if (routeKind == kRouteArcadeProtected) {
        battles[0].music = kProtectedMusic;
        for (int32_t i = 0; i < 3; ++i) battles[i].cpuLevel = 0;
      }
      break;
    case kRouteTrial:
      BuildFromTemplate(kTrialTemplate, 12);
      break;
    case kRouteEvent: {
      int32_t eventCount = 0;
      const uint8_t* eventBattles = EventData::Instance().GetBattles(0, &eventCount);
      // A null battle table is treated as no battles.
      BuildFromEvent(eventBattles, eventBattles != nullptr ? eventCount : 0);
      break;
    }
    case kRouteVersus:
      BuildFromTemplate(kVersusTemplate, 1);
      break;
    default:
      // Kind keeps its previous value, although character was already recorded above.
      return;  // an unknown kind builds nothing
  }
  kind = routeKind;
}

void ArcadeRoute::BuildFromTemplate(const RouteTemplate* rows, int32_t rowCount) {
  count = rowCount;
  // Resolution starts at current (0 when unset), so battles before it keep their rows while count
  // still becomes the full row count.
  for (int32_t i = current < 0 ? 0 : current; i < rowCount; ++i) ResolveBattle(i, rows[i]);
}

void ArcadeRoute::BuildFromEvent(const uint8_t* eventBattles, int32_t eventCount) {
  if (eventBattles == nullptr || eventCount < 0) eventCount = 0;
  if (eventCount > kRouteMaxBattles) eventCount = kRouteMaxBattles;
  count = eventCount;
  // This first pass covers all battles, including those before current. It removes each opponent
  // the event names, so random draws never repeat one of them; -1 entries are left out.
  uint32_t opponents = kEventOpponents;
  for (int32_t i = 0; i < eventCount; ++i) {
    const int32_t opponent = ReadInt32(eventBattles + i * kEventBattleSize, 16);
    if (opponent != -1) opponents &= ~Bit(opponent);
  }
  for (int32_t i = current < 0 ? 0 : current; i < eventCount; ++i) {
    const uint8_t* source = eventBattles + i * kEventBattleSize;
    // Value-initialised, so fields not set below, such as playerWordB, are 0.
    RouteTemplate row{};
    RouteBattle& b = row.battle;
    b.kind = kRouteBattleNormal;
    b.cpuLevel = ReadInt32(source, 36);
    b.number = kEventBattleNumber;
    b.playerEntrance = 1;
    b.opponentEntrance = 1;
    b.opponent = ReadInt32(source, 16);
    b.opponentCostume = ReadInt32(source, 20);
    b.opponentColour = ReadInt32(source, 24);
    // This always differs from opponentColour: 0 gives 1, any other colour gives 0.
    b.opponentClashColour = b.opponentColour == 0 ? 1 : 0;
    b.opponentWordA = ReadInt32(source, 28);
    b.opponentWordB = ReadInt32(source, 32);
    b.stage = ReadInt32(source, 0);
    b.music = ReadInt32(source, 4);
    // A -1 in the event asks for a choice. A -1 stage is drawn, a -1 opponent is drawn, and a -1
    // music follows the resolved stage.
    row.flags = (b.music == -1 ? kStageMusic : 0) | (b.stage == -1 ? kRandomStage : 0) |
                (b.opponent == -1 ? kRandomOpponent : 0);
    row.opponentMask = opponents;
    row.stageMask = kEventStages;
    ResolveBattle(i, row);
  }
}

int32_t ArcadeRoute::DrawOpponent(int32_t i, const RouteTemplate& row) const {
  // Candidates are the row's mask within the character set, without the excluded self or rival,
  // and without every opponent of battles 0..i-1.
  uint32_t candidates = row.opponentMask & GetCharacterSetMask(0, kRouteCharacterSet);
  if ((row.flags & kExcludeSelf) != 0) candidates &= ~Bit(character);
  if ((row.flags & kExcludeRival) != 0) candidates &= ~Bit(rival);
  for (int32_t k = 0; k < i; ++k) candidates &= ~Bit(battles[k].opponent);
  // The fallback is the row's own opponent, already copied in by ResolveBattle, so an event -1
  // with no candidates stays -1.
  return FirstInOrder(CharacterOrder(), kRouteRosterSize, candidates, battles[i].opponent);
}

int32_t ArcadeRoute::DrawStage(int32_t i, const RouteTemplate& row) const {
  uint32_t candidates = row.stageMask & kRouteDrawableStages;
  if ((row.flags & kExcludeHomeStage) != 0) candidates &= ~Bit(homeStage);
  // As with opponents, no stage of an earlier battle is drawn again.
  for (int32_t k = 0; k < i; ++k) candidates &= ~Bit(battles[k].stage);
  return FirstInOrder(StageOrder(), kRouteStageCount, candidates, battles[i].stage);
}

void ArcadeRoute::ResolveBattle(int32_t i, const RouteTemplate& row) {
  // Out-of-range indices are ignored, so a row count over 13 resolves only the first 13.
  if (i < 0 || i >= kRouteMaxBattles) return;
  RouteBattle& battle = battles[i];
  // The row is copied first so the draws can fall back to its values. Battles are resolved in
  // rising order because each draw excludes battles 0..i-1.
  battle = row.battle;
  // A fixed rival or home stage takes precedence over a random draw.
  if ((row.flags & kRivalOpponent) != 0) {
    battle.opponent = rival;
  } else if ((row.flags & kRandomOpponent) != 0) {
    battle.opponent = DrawOpponent(i, row);
  }
  if ((row.flags & kHomeStage) != 0) {
    battle.stage = homeStage;
  } else if ((row.flags & kRandomStage) != 0) {
    battle.stage = DrawStage(i, row);
  }
  if ((row.flags & kCharacterMusic) != 0) {
    battle.music = music;
  } else if ((row.flags & kStageMusic) != 0) {
    // Stage music uses the stage id itself when it lies inside the stage range, else -1.
    battle.music = battle.stage >= 0 && battle.stage < kRouteStageCount ? battle.stage : -1;
  } else if ((row.flags & kOpponentMusic) != 0) {
    // Opponent 3, for example, gets music 25.
    battle.music = battle.opponent >= 0 && battle.opponent < kRouteRosterSize
                       ? battle.opponent + kOpponentMusicBase
                       : -1;
  }
}
