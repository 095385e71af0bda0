#include "battle/ResourceModuleRegistry.h"

#include "battle/BattleSetup.h"

namespace {

ResourceModule* NullEntry() { return NullResourceModule::Instance(); }

// Entries in the order their data is requested. The character data manager, the stage resource
// set, the effect bank, the HUD resource table and the battle sound bank register here as they
// are built; until then their places answer null and are skipped.
ResourceModule* NoModule() { return nullptr; }

}  // namespace

NullResourceModule* NullResourceModule::Instance() {
  static NullResourceModule module;
  return &module;
}

ResourceModuleRegistry& ResourceModuleRegistry::Instance() {
  static ResourceModuleRegistry registry;
  return registry;
}

ResourceModuleRegistry::ResourceModuleRegistry() { RestoreDefaultEntries(); }

void ResourceModuleRegistry::RestoreDefaultEntries() {
  entries_[0] = NullEntry;
  for (int i = 1; i < kEntryCount; ++i) entries_[i] = NoModule;
}

int32_t ResourceModuleRegistry::Initialize() {
  for (EntryGetter getter : entries_) {
    ResourceModule* module = getter();
    if (module == nullptr) continue;
    const int32_t result = module->Initialize();
    if (result < 0) return result;
  }
  initialized_ = 1;
  return 0;
}

void ResourceModuleRegistry::Shutdown() {
  if (!initialized_) return;
  for (EntryGetter getter : entries_) {
    if (ResourceModule* module = getter()) module->Shutdown();
  }
  initialized_ = 0;
}

void ResourceModuleRegistry::Request(const ResourceRequest& request, uint32_t flags) {
  if (!initialized_) return;
  for (EntryGetter getter : entries_) {
    if (ResourceModule* module = getter()) module->Request(request, flags);
  }
}

void ResourceModuleRegistry::Release(const ResourceRequest& request) {
  if (!initialized_) return;
  for (EntryGetter getter : entries_) {
    if (ResourceModule* module = getter()) module->Release(request);
  }
}

void ResourceModuleRegistry::ReleaseAll() {
  if (!initialized_) return;
  for (EntryGetter getter : entries_) {
    if (ResourceModule* module = getter()) module->ReleaseAll();
  }
}

int32_t ResourceModuleRegistry::IsReady(const ResourceRequest& request) {
  if (!initialized_) return 0;
  for (EntryGetter getter : entries_) {
    ResourceModule* module = getter();
    if (module != nullptr && module->IsReady(request) == 0) return 0;
  }
  return 1;
}

int32_t ResourceModuleRegistry::IsSetupReady(const BattleSetup& setup) {
  ResourceRequest request(kRequestCommon);
  setup.GetCommonRequestWords(&request.words[1]);
  if (!IsReady(request)) return 0;

  request.words[0] = kRequestCharacter;
  for (int i = 0; i < setup.playerCount && i < kBattleMaxPlayers; ++i) {
    request.words[1] = setup.players[i].characterId;
    request.words[2] = setup.players[i].costume;
    request.words[3] = setup.players[i].colour;
    if (!IsReady(request)) return 0;
  }

  request.words[0] = kRequestStage;
  request.words[1] = setup.stageId;
  if (!IsReady(request)) return 0;

  request.words[0] = kRequestWholeSetup;
  request.setup = &setup;
  return IsReady(request);
}
