#pragma once
// The common part of the mode-flow scenes that only route: they load nothing and add no task;
// their Start reads the step given with the request, updates the session from the last match,
// prepares the next battle in the session's builder, requests the next scene and hands over to
// it in the next frame.
#include <cstdint>

#include "scene/Scene.h"

class BattleSetupBuilder;
class GameContext;

class RouterScene : public Scene {
 public:
  explicit RouterScene(const SceneFactoryRecord& record)
      : Scene(record.owner), step_(record.param) {}

  void Stop() override { StopTasks(); }
  int32_t GetStep() const { return step_; }

 protected:
  // The session's local side and the other one (the local side is read as 0 or 1).
  static int32_t LocalSide();
  static int32_t OtherSide();
  // The session's builder; null before the session was created.
  static BattleSetupBuilder* Builder();
  // A request with flags 0 (the scene loads at once).
  void RequestScene(int32_t id, int32_t param);
  // Cover and uncover at full speed with activation, so the requested scene takes over in the
  // next frame.
  void HandOver();

  int32_t step_;
};

// The rules every battle of a single-player mode shares: two players, no link, time speed 1,
// game speed 2, damage level 1, no continue, no win limit; the mode, difficulty, round time and
// rounds as given. The common data is requested afterwards.
void SetSinglePlayerRules(BattleSetupBuilder& builder, int32_t battleMode, int32_t difficulty,
                          int32_t roundTime, int32_t rounds);
