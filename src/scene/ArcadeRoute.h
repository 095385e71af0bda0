#pragma once
// The route of battles a player fights against the computer: up to 13 battles with their
// opponent, CPU level, stage and music, the route's kind and position, and the bonus battle
// decided by the player's record. It travels inside the side's PlayerSetup, so its layout is a
// wire format (little-endian, 816 bytes).
#include <cstddef>
#include <cstdint>

struct BattlePlayerRecord;
struct RouteTemplate;

enum RouteKind : int32_t {
  kRouteArcade = 0,
  kRouteArcadeProtected = 1,
  kRouteTrial = 2,
  kRouteEvent = 3,
  kRouteVersus = 4,
};

enum RouteBattleKind : int32_t {
  kRouteBattleNormal = 1,
  kRouteBattleRival = 2,
  kRouteBattleFinalBoss = 3,
  kRouteBattleBonus = 4,
};

// Route flags: whom the bonus battle is against.
constexpr int32_t kRouteBonusFirst = 1;   // opponent 17
constexpr int32_t kRouteBonusSecond = 2;  // opponent 18 (both bits set)

constexpr int32_t kRouteMaxBattles = 13;
constexpr int32_t kRouteBonusBattle = 8;
constexpr int32_t kBonusOpponentFirst = 17;
constexpr int32_t kBonusOpponentSecond = 18;

#pragma pack(push, 4)
struct RouteBattle {
  int32_t kind;              // RouteBattleKind
  int32_t skip;              // 1: passed over
  int32_t cpuLevel;          // -1: the battle system's own choice
  int32_t number;            // template row
  int32_t playerEntrance;
  int32_t opponentEntrance;
  int32_t opponent;          // -1: unresolved
  int32_t opponentCostume;
  int32_t opponentColour;
  int32_t opponentClashColour;  // used when the opponent equals the player's character, costume, colour
  int32_t opponentWordA;
  int32_t playerWordB;
  int32_t opponentWordB;
  int32_t stage;             // -1: unresolved
  int32_t music;             // -1: none
};

struct ArcadeRoute {
  RouteBattle battles[kRouteMaxBattles];
  int32_t kind;      // RouteKind
  int32_t count;     // battles in the route
  int32_t current;   // index of the battle being fought
  int32_t flags;     // kRouteBonusFirst, kRouteBonusSecond
  int32_t done;      // 1: no battle after the current one is left
  int32_t character; // the character the route was built for; -1 none
  int32_t rival;
  int32_t homeStage;
  int32_t music;

  // Kind, count, position, flags and done to 0; character, rival, home stage and music to -1.
  // The battles stay as they are.
  void Reset();
  // The current battle, or null when the index lies outside the battles.
  const RouteBattle* CurrentBattle() const;
  // Battles with skip 0 from the current one to the last; 0 when done or past the count.
  int32_t CountRemaining() const;
  // After a battle won against the computer: the bonus battle is decided (arcade routes), then
  // the next battle not skipped becomes current, or the route is done.
  void Advance(const BattlePlayerRecord& record, int32_t stayFlag);
  // Opens the bonus battle against 18 or 17, or closes it, from the player's record of the
  // latest match and the CPU ROUND option.
  void InsertRival(const BattlePlayerRecord& record);

  // Builds the route of a character for a route kind once (a route already built for the
  // character stays as it is): the opponents, stages and music of its battles from the kind's
  // template, drawn with the program's random generator. Event routes take the battles of the
  // downloaded event's first record.
  void Build(int32_t forCharacter, int32_t routeKind);
  // The event route from a table of 48-byte event battles (count clamped to 0..13).
  void BuildFromEvent(const uint8_t* eventBattles, int32_t eventCount);
  // Battle i from a template row: the row copied, then its opponent, stage and music resolved.
  void ResolveBattle(int32_t i, const RouteTemplate& row);

 private:
  // The count limited to the battles the record holds.
  int32_t BattleCount() const;
  void BuildFromTemplate(const RouteTemplate* rows, int32_t rowCount);
  int32_t DrawOpponent(int32_t i, const RouteTemplate& row) const;
  int32_t DrawStage(int32_t i, const RouteTemplate& row) const;
};
#pragma pack(pop)

static_assert(sizeof(RouteBattle) == 60);
static_assert(offsetof(RouteBattle, playerEntrance) == 16);
static_assert(offsetof(RouteBattle, opponent) == 24);
static_assert(offsetof(RouteBattle, opponentClashColour) == 36);
static_assert(offsetof(RouteBattle, playerWordB) == 44);
static_assert(offsetof(RouteBattle, stage) == 52);
static_assert(offsetof(RouteBattle, music) == 56);

static_assert(sizeof(ArcadeRoute) == 816);
static_assert(offsetof(ArcadeRoute, kind) == 780);
static_assert(offsetof(ArcadeRoute, count) == 784);
static_assert(offsetof(ArcadeRoute, current) == 788);
static_assert(offsetof(ArcadeRoute, flags) == 792);
static_assert(offsetof(ArcadeRoute, done) == 796);
static_assert(offsetof(ArcadeRoute, character) == 800);
static_assert(offsetof(ArcadeRoute, rival) == 804);
static_assert(offsetof(ArcadeRoute, homeStage) == 808);
static_assert(offsetof(ArcadeRoute, music) == 812);
