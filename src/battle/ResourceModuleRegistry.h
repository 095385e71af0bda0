#pragma once
// The single place battle-data requests go to: forwards every call, in a fixed order, to the
// resource modules of the characters, stage, effects, HUD and sound banks.
#include <cstdint>

#include "battle/ResourceModule.h"

struct BattleSetup;

class ResourceModuleRegistry {
 public:
  using EntryGetter = ResourceModule* (*)();
  static constexpr int kEntryCount = 6;

  static ResourceModuleRegistry& Instance();

  int32_t Initialize();
  void Shutdown();
  void Request(const ResourceRequest& request, uint32_t flags);
  void Release(const ResourceRequest& request);
  void ReleaseAll();
  // 1 when every module is ready, 0 while one is not, the first failure's code otherwise.
  int32_t IsReady(const ResourceRequest& request);
  bool IsInitialized() const { return initialized_ != 0; }

  // The readiness of a whole battle: common words, each player's character, the stage, then the
  // setup itself, stopping at the first that is not ready (0) or failed (its negative code).
  int32_t IsSetupReady(const BattleSetup& setup);

  // Entries are looked up through their modules' instance getters at every call; a getter may
  // answer null (the module does not exist yet), and that entry is skipped. Tests replace them.
  void SetEntry(int index, EntryGetter getter) { entries_[index] = getter; }
  void RestoreDefaultEntries();

 private:
  ResourceModuleRegistry();

  EntryGetter entries_[kEntryCount];
  int32_t initialized_ = 0;
};
