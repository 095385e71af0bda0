#pragma once
// A scene manager over a table in which every scene id makes an empty stand-in scene, so a flow
// scene's requests can be read back from the manager's slots, and a game session with its own
// battle setup builder in local play.
#include <gtest/gtest.h>

#include "battle/BattleSetupBuilder.h"
#include "scene/GameContext.h"
#include "scene/SceneId.h"
#include "scene/SceneManager.h"

class StandInScene : public Scene {
 public:
  explicit StandInScene(const SceneFactoryRecord& record) : Scene(record.owner) {}
  const char* GetName() const override { return "stand-in"; }
};

struct SceneRequest {
  int32_t id;
  int32_t param;
  bool operator==(const SceneRequest& other) const {
    return id == other.id && param == other.param;
  }
};

inline std::ostream& operator<<(std::ostream& out, const SceneRequest& request) {
  return out << "{scene " << request.id << ", param " << request.param << "}";
}

constexpr SceneRequest kNoRequest = {-1, 0};

class FlowTest : public testing::Test {
 protected:
  static const SceneFactory* StandInTable() {
    static SceneFactory table[kSceneTableSize];
    for (SceneFactory& factory : table) factory = &CreateScene<StandInScene>;
    return table;
  }

  void SetUp() override {
    context.Initialize();
    context.lanPlay = 0;
    context.deviceCount = 2;
    context.battleSetup = &builder;
    manager = new SceneManager(StandInTable(), kSceneTableSize);
  }
  void TearDown() override {
    delete manager;
    context.battleSetup = nullptr;
    context.Initialize();
  }

  // The newest request the manager holds (kNoRequest when none).
  SceneRequest LastRequest() const {
    const SceneSlot* slot = manager->GetSlot(manager->GetLastRequested());
    if (slot == nullptr || !slot->IsLive()) return kNoRequest;
    return {slot->id, slot->param};
  }

  // A route of battles {kind, opponent} with the given current battle, built for a human side.
  static void SetRoute(PlayerSetup& player, std::initializer_list<std::pair<int32_t, int32_t>> battles,
                       int32_t current) {
    ArcadeRoute& route = player.route;
    int32_t i = 0;
    for (const auto& [kind, opponent] : battles) {
      route.battles[i] = RouteBattle{};
      route.battles[i].kind = kind;
      route.battles[i].opponent = opponent;
      route.battles[i].stage = 0;
      ++i;
    }
    route.count = i;
    route.current = current;
    player.routeGame = 1;
    player.routeBuilt = 1;
  }

  GameContext& context = GameContext::Instance();
  BattleSetupBuilder builder;
  SceneManager* manager = nullptr;
};
