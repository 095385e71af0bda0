#pragma once
// A row of a route template: the battle as it starts out, how its opponent, stage and music are
// resolved, and the opponents and stages it may draw.
#include <cstddef>
#include <cstdint>

#include "scene/ArcadeRoute.h"

enum RouteResolveFlags : int32_t {
  kRouteArcadeRow = 0x1,  // marks the arcade rows; nothing tests it
  kRandomOpponent = 0x4,
  kRandomStage = 0x100,
  kRivalOpponent = 0x400,
  kHomeStage = 0x800,
  kCharacterMusic = 0x1000,
  kOpponentMusic = 0x2000,
  kStageMusic = 0x4000,
  kExcludeRival = 0x8000,
  kExcludeHomeStage = 0x10000,
  kExcludeSelf = 0x20000,
};

#pragma pack(push, 4)
struct RouteTemplate {
  RouteBattle battle;
  int32_t flags;         // RouteResolveFlags
  uint32_t opponentMask;  // bit n: character n may be drawn
  uint32_t stageMask;     // bit n: stage n may be drawn
};
#pragma pack(pop)
static_assert(sizeof(RouteTemplate) == 72);
static_assert(offsetof(RouteTemplate, flags) == 60);

constexpr int32_t kRouteRosterSize = 19;
constexpr int32_t kRouteStageCount = 22;
constexpr int32_t kRouteDrawableStages = 0x7FF;  // only stages 0..10 are ever drawn

// The arcade (9 rows), trial (12 rows) and versus (1 row) templates.
extern const RouteTemplate kArcadeTemplate[9];
extern const RouteTemplate kTrialTemplate[12];
extern const RouteTemplate kVersusTemplate[1];

// The character's rival, home stage and music (-1, 21, -1 outside the roster).
int32_t RouteRival(int32_t character);
int32_t RouteHomeStage(int32_t character);
int32_t RouteCharacterMusic(int32_t character);

// The process-wide draw orders of characters and stages, reshuffled at every route build.
const int32_t* CharacterOrder();
const int32_t* StageOrder();
void ShuffleCharacterOrder();
void ShuffleStageOrder();
// Both orders back to the identity, as at program start (tests).
void ResetRouteOrders();
