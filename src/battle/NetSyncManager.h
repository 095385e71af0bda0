#pragma once
// `kModuleNetSync`: lockstep input exchange with the other cabinet, the LAN match and the player
// card update after a networked match.
#include <cstdint>

#include "battle/BattleModule.h"

class NetSyncManager : public BattleModule {
 public:
  virtual uint32_t GetPlayerInput(int32_t player) = 0;
  virtual void SetLocalInput(int32_t player, uint32_t word) = 0;
  virtual void SendInputs() = 0;
  virtual void ArmIntrusion() = 0;
  virtual void DisarmIntrusion() = 0;
  virtual void CloseLanMatch() = 0;
  virtual int32_t IsLanMatchReady() = 0;
  virtual void FinishLanMatch() = 0;
  virtual void StartCardUpdate() = 0;
  virtual int32_t IsCardUpdateDone() = 0;
  // The skip answer both cabinets agreed on.
  virtual int32_t CheckSkip() = 0;
};
