#pragma once
// `kModuleCom`: one computer-opponent controller per player. Each controller answers the
// player's command interpreter when the player is of kind 2; "COM MAIN" runs the controllers'
// timers every frame.
#include <cstdint>

#include "battle/BattleModule.h"
#include "battle/modules/ComOpponent.h"

#include "core/Task.h"

constexpr uint32_t kKeyComMain = 0x1600000;
constexpr uint32_t kComTaskGroup = 4;
constexpr uint32_t kComTaskAttributes = 0x8001;
constexpr int32_t kComMaxPlayers = 2;

class ComManager : public BattleModule {
 public:
  static BattleModule* Create();

  ~ComManager() override { Unload(); }

  void Load(const BattleSetup* setup) override;
  int32_t IsReady() override { return 1; }
  void Start(const RoundStartInfo* info) override;
  void Stop() override;
  void Unload() override;
  void Notify(int32_t, intptr_t, void*) override {}

  // Null outside 0..count - 1.
  ComOpponent* GetController(int32_t player) const;
  int32_t GetCount() const { return count_; }
  // One "COM MAIN".
  void Update();

 private:
  static void MainTask(TaskHandle* handle);

  ComOpponent* controllers_[kComMaxPlayers] = {};
  int32_t count_ = 0;
  ComEnvironment environment_;
  TaskHandle mainTask_ = nullptr;
};
