#pragma once
// A scene manager whose table holds the real mode-flow routers and, for every other scene,
// an empty probe scene, over a created game session: a test requests a router with a step and
// reads which scene it requested with which parameter, and what it wrote into the session.
#include <gtest/gtest.h>

#include <cstdint>

#include "battle/BattleSetupBuilder.h"
#include "scene/GameContext.h"
#include "scene/SceneManager.h"

struct Requested {
  int32_t id;
  int32_t param;
  bool operator==(const Requested& other) const { return id == other.id && param == other.param; }
};
void PrintTo(const Requested& r, std::ostream* os);

class FlowFixture : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Requests the scene `id` with `step`, lets it start, and returns the scene its Start
  // requested ({-1, 0} when none). The requested scene becomes current in the frame after.
  Requested Route(int32_t id, int32_t step);
  // The scene running after one more frame.
  int32_t CurrentId();

  // The local record on a trial or event route of `count` normal battles with `current` the
  // battle just fought (the battle scene clears route built after a battle with a computer).
  PlayerSetup& PlayerOnRoute(int32_t kind, int32_t count, int32_t current);
  // A decided match between the local human and a computer: the winner as given.
  BattleRecord& DecidedMatch(int32_t winner);

  // A service credit on side 0, or every credit taken away.
  static void GiveCredit();
  static void TakeCredits();

  GameContext& context = GameContext::Instance();
  BattleSetupBuilder& builder() { return *context.battleSetup; }
  SceneManager* manager = nullptr;
};
