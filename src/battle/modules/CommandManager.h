#pragma once
// `kModuleCommands`: one CommandInterpreter per player. "CMD PRE" hands each taking-part player's
// pad word to the input exchange; "CMD POST" takes the agreed words (through the input replay)
// and pushes them into the interpreters, so both cabinets and a replay read the same history.
#include <cstdint>

#include "battle/BattleModule.h"
#include "battle/chara/CommandInterpreter.h"

#include "core/Task.h"

constexpr uint32_t kKeyCommandPre = 0x1000000;
constexpr uint32_t kKeyCommandPost = 0x1400000;
constexpr uint32_t kCommandTaskGroup = 4;
constexpr uint32_t kCommandTaskAttribute = 0x400;
constexpr int32_t kCommandMaxPlayers = 2;

// Options, round phase and the players' characters as the battle system has them.
class BattleCommandEnvironment : public CommandEnvironment {
 public:
  bool FillMoveContext(int32_t player, MoveContext* context) override;
  int32_t GetOption(int32_t player, int32_t k) override;
  int32_t IsFighting() override;
  int32_t IsCategory400Missing(int32_t player) override;
  int32_t GetGuardKind(int32_t player) override;
  int32_t IsCrouching(int32_t player) override;
  int32_t IsRecoveryShort(int32_t player) override;
  int32_t GetModeSetting(int32_t k) override;
};

class CommandManager : public BattleModule {
 public:
  ~CommandManager() override { Unload(); }

  void Load(const BattleSetup* setup) override;
  int32_t IsReady() override { return 1; }
  void Start(const RoundStartInfo* info) override;
  void Stop() override;
  void Unload() override;
  void Notify(int32_t, intptr_t, void*) override {}

  // Null for a player without an interpreter.
  CommandInterpreter* GetInterpreter(int32_t player) const;
  int32_t GetPlayerCount() const { return count_; }

  void GatherInputs();
  void DistributeInputs();

 private:
  static void PreTask(TaskHandle* handle);
  static void PostTask(TaskHandle* handle);

  CommandInterpreter* interpreters_[kCommandMaxPlayers] = {};
  int32_t count_ = 0;
  BattleCommandEnvironment environment_;
  TaskHandle preTask_ = nullptr;
  TaskHandle postTask_ = nullptr;
};

BattleModule* CreateCommandManager();
