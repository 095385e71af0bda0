/*
 * Holds the fixed route templates and the per-character rival, home stage and music tables, and
 * keeps the process-wide character and stage draw orders. Two helpers fill the fields every row
 * shares. The orders start as the identity, and each shuffle permutes the current order rather
 * than the identity, so earlier draws carry over until ResetRouteOrders.
 */
#include "scene/RouteTemplate.h"

#include "core/Random.h"

namespace {

// kind, skip, level, number, player entrance, opponent entrance, opponent, costume, colour,
// clash colour, word A, player word B, opponent word B, stage, music.
constexpr RouteBattle Battle(int32_t kind, int32_t skip, int32_t number, int32_t opponentEntrance,
                             int32_t opponent, int32_t playerWordB, int32_t stage,
                             int32_t music) {
  // Fixes level -1, player entrance 1, costume and colour 0, clash colour 1, word A and opponent
  // word B 0.
  return RouteBattle{kind, skip, -1, number, 1, opponentEntrance, opponent, 0, 0, 1, 0,
                     playerWordB, 0, stage, music};
}

constexpr RouteBattle TrialBattle(int32_t number, int32_t level, int32_t opponent) {
  // Trial battles are kind 1 with no skip, no entrances, stage 7 and music 7; only number, level
  // and opponent vary.
  return RouteBattle{1, 0, level, number, 0, 0, opponent, 0, 0, 1, 0, 0, 0, 7, 7};
}

constexpr int32_t kRivals[kRouteRosterSize] = {10, 13, 12, 14, 14, 15, 15, 13, 2, 2,
                                               0,  12, 2,  1,  5,  6,  15, 0,  0};
constexpr int32_t kHomeStages[kRouteRosterSize] = {5, 1, 2, 1, 3, 2, 4, 3, 0, 8,
                                                   5, 2, 2, 1, 0, 4, 21, 6, 21};
constexpr int32_t kMusic[kRouteRosterSize] = {32, 35, 34, 36, 36, 37, 37, 35, 24, 24,
                                              22, 33, 24, 23, 27, 28, 37, 22, 22};

int32_t g_characterOrder[kRouteRosterSize] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9,
                                              10, 11, 12, 13, 14, 15, 16, 17, 18};
int32_t g_stageOrder[kRouteStageCount] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                          11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};

// Fisher-Yates over the program's generator: one draw per position from the second on.
void Shuffle(int32_t* order, int32_t size) {
  // Sizes 0 and 1 make no draw; each later position i swaps with the entry at RandomBelow(i + 1).
  for (int32_t i = 1; i < size; ++i) {
    const int32_t j = RandomBelow(i + 1);
    const int32_t kept = order[i];
    order[i] = order[j];
    order[j] = kept;
  }
}

bool InRoster(int32_t character) { return character >= 0 && character < kRouteRosterSize; }

}  // namespace

// Read by RouteResolveFlags: 0x3C105 is random opponent and stage, stage music and the three
// exclusions of rival, home stage and self; row 6's 0x21C01 takes the rival, the home stage and
// the character's music and excludes self.
const RouteTemplate kArcadeTemplate[9] = {
    {Battle(1, 0, 0, 1, -1, 0, -1, -1), 0x3C105, 0xF0FF, 0x6F},
    {Battle(1, 0, 1, 1, -1, 0, -1, -1), 0x3C105, 0xF0FF, 0x6F},
    {Battle(1, 0, 2, 1, -1, 0, 7, -1), 0x3C105, 0xF000, 0x80},
    {Battle(1, 0, 3, 1, -1, 0, -1, -1), 0x3C105, 0xFFFF, 0x6F},
    {Battle(1, 0, 4, 1, -1, 0, -1, -1), 0x3C105, 0xFFFF, 0x17F},
    {Battle(1, 0, 5, 1, -1, 0, -1, -1), 0x3C105, 0xFFFF, 0x17F},
    {Battle(2, 0, 6, 1, -1, 12, -1, -1), 0x21C01, 0x7FFFF, 0x7FF},
    {Battle(3, 0, 7, 2, 16, 13, 10, 10), 0x2001, 0x10000, 0x400},
    {Battle(4, 1, 8, 2, 17, 0, 9, -1), 0x2001, 0x60000, 0x200},
};

// Trial rows set only kStageMusic (0x4000) and name a fixed opponent and level each.
const RouteTemplate kTrialTemplate[12] = {
    {TrialBattle(0, 4, 12), 0x4000, 0x7FFFF, 0x7FF}, {TrialBattle(1, 4, 4), 0x4000, 0x7FFFF, 0x7FF},
    {TrialBattle(2, 4, 13), 0x4000, 0x7FFFF, 0x7FF}, {TrialBattle(3, 5, 1), 0x4000, 0x7FFFF, 0x7FF},
    {TrialBattle(4, 5, 7), 0x4000, 0x7FFFF, 0x7FF},  {TrialBattle(5, 5, 3), 0x4000, 0x7FFFF, 0x7FF},
    {TrialBattle(6, 6, 2), 0x4000, 0x7FFFF, 0x7FF},  {TrialBattle(7, 6, 5), 0x4000, 0x7FFFF, 0x7FF},
    {TrialBattle(8, 6, 14), 0x4000, 0x7FFFF, 0x7FF}, {TrialBattle(9, 7, 0), 0x4000, 0x7FFFF, 0x7FF},
    {TrialBattle(10, 7, 6), 0x4000, 0x7FFFF, 0x7FF}, {TrialBattle(11, 7, 15), 0x4000, 0x7FFFF, 0x7FF},
};

const RouteTemplate kVersusTemplate[1] = {
    {Battle(1, 0, 0, 1, -1, 0, -1, -1), 0x4105, 0x7FFFF, 0x6F},
};

// Characters outside 0..18 give -1, 21 and -1; character 9 gives rival 2, home stage 8 and music
// 24.
int32_t RouteRival(int32_t character) { return InRoster(character) ? kRivals[character] : -1; }
int32_t RouteHomeStage(int32_t character) {
  return InRoster(character) ? kHomeStages[character] : 21;
}
int32_t RouteCharacterMusic(int32_t character) {
  return InRoster(character) ? kMusic[character] : -1;
}

const int32_t* CharacterOrder() { return g_characterOrder; }
const int32_t* StageOrder() { return g_stageOrder; }
void ShuffleCharacterOrder() { Shuffle(g_characterOrder, kRouteRosterSize); }
void ShuffleStageOrder() { Shuffle(g_stageOrder, kRouteStageCount); }

void ResetRouteOrders() {
  for (int32_t i = 0; i < kRouteRosterSize; ++i) g_characterOrder[i] = i;
  for (int32_t i = 0; i < kRouteStageCount; ++i) g_stageOrder[i] = i;
}
