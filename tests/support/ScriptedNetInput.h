#pragma once
// The input exchange of a local battle for tests and benchmarks: no link, no cards, no
// challenger; each player's input word for the frame comes from the function it is given (none:
// nobody presses anything).
#include <cstdint>

#include "battle/NetSyncManager.h"

class ScriptedNetInput final : public NetSyncManager {
 public:
  using InputWord = uint32_t (*)(int32_t player);

  explicit ScriptedNetInput(InputWord input = nullptr) : input_(input) {}

  void Load(const BattleSetup*) override {}
  int32_t IsReady() override { return 1; }
  void Start(const RoundStartInfo*) override {}
  void Stop() override {}
  void Unload() override {}
  void Notify(int32_t, intptr_t, void*) override {}
  uint32_t GetPlayerInput(int32_t player) override { return input_ != nullptr ? input_(player) : 0u; }
  void SetLocalInput(int32_t, uint32_t) override {}
  void SendInputs() override {}
  void ArmIntrusion() override {}
  void DisarmIntrusion() override {}
  void CloseLanMatch() override {}
  int32_t IsLanMatchReady() override { return 1; }
  void FinishLanMatch() override {}
  void StartCardUpdate() override {}
  int32_t IsCardUpdateDone() override { return 1; }
  int32_t CheckSkip() override { return 0; }

 private:
  InputWord input_;
};
