/*
 * Keeps six entry getters and passes each registry call to the modules they return, in entry
 * order, skipping any getter that answers null. Initialize must succeed before Request, Release,
 * ReleaseAll and IsReady do anything, and Shutdown clears that state again. IsReady merges the
 * modules' answers into one. IsSetupReady builds the series of requests one battle needs and
 * checks each in turn.
 */
#include "battle/ResourceModuleRegistry.h"

#include "battle/BattleSetup.h"
#include "battle/chara/CharacterDataManager.h"
#include "battle/hud/HudResourceTable.h"
#include "battle/modules/BattleSoundBank.h"
#include "battle/stage/StageResourceSet.h"
#include "battle/vfx/VfxResourceBank.h"

namespace {

// Entry 0 always answers the null module, which accepts every request and reports ready, so it
// never holds a battle back.
ResourceModule* NullEntry() { return NullResourceModule::Instance(); }

// Entries in the order their data is requested. The character data manager, the stage resource
// set, the effect bank, the HUD resource table and the battle sound bank register here as they
// are built; until then their places answer null and are skipped.
ResourceModule* NoModule() { return nullptr; }
ResourceModule* CharacterEntry() { return CharacterDataManager::Instance(); }
ResourceModule* StageEntry() { return StageResourceSet::Instance(); }
ResourceModule* VfxEntry() { return VfxResourceBank::Instance(); }

ResourceModule* HudEntry() { return HudResourceTable::Instance(); }
ResourceModule* SoundBankEntry() { return BattleSoundBank::Instance(); }

// Indices of the later entries; index 1 (characters) and index 2 (stage) are assigned directly in
// RestoreDefaultEntries.
constexpr int kVfxEntry = 3;
constexpr int kHudEntry = 4;
constexpr int kSoundBankEntry = 5;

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
  // Every entry first gets NoModule, so any place not assigned below answers null and is skipped;
  // then indices 1..5 are pointed at their modules.
  for (int i = 1; i < kEntryCount; ++i) entries_[i] = NoModule;
  entries_[1] = CharacterEntry;
  entries_[2] = StageEntry;
  entries_[kVfxEntry] = VfxEntry;
  entries_[kHudEntry] = HudEntry;
  entries_[kSoundBankEntry] = SoundBankEntry;
}

// Modules are initialized in entry order; a negative code from any module ends the loop at once
// and is returned, leaving initialized_ at 0 so the other calls stay no-ops.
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
  // Does nothing unless Initialize succeeded, so calling it twice shuts each module down only
  // once.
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
  // Before Initialize has succeeded, nothing counts as ready.
  if (!initialized_) return 0;
  int32_t ready = 1;
  for (EntryGetter getter : entries_) {
    ResourceModule* module = getter();
    if (module == nullptr) continue;
    // A failed request (a missing or unreadable file) is reported at once, not waited for.
    const int32_t state = module->IsReady(request);
    // The loop keeps asking after a module that is not ready, so a later failure still wins:
    // answers 1, 0, -5 give -5, while 1, 0, 1 give 0.
    if (state < 0) return state;
    if (state == 0) ready = 0;
  }
  return ready;
}

int32_t ResourceModuleRegistry::IsSetupReady(const BattleSetup& setup) {
  // The first request carries the setup's common words from word 1 on; the same object is reused
  // below, so any word a later request does not set keeps its earlier value.
  ResourceRequest request(kRequestCommon);
  setup.GetCommonRequestWords(&request.words[1]);
  int32_t state = IsReady(request);
  if (state != 1) return state;

  request.words[0] = kRequestCharacter;
  // Each player up to kBattleMaxPlayers asks for character, costume and colour in words 1..3,
  // while words 4..12 still hold the common words.
  for (int i = 0; i < setup.playerCount && i < kBattleMaxPlayers; ++i) {
    request.words[1] = setup.players[i].characterId;
    request.words[2] = setup.players[i].costume;
    request.words[3] = setup.players[i].colour;
    state = IsReady(request);
    if (state != 1) return state;
  }

  request.words[0] = kRequestStage;
  // Only word 1 is replaced here; words 2 and 3 keep the last player's costume and colour.
  request.words[1] = setup.stageId;
  state = IsReady(request);
  if (state != 1) return state;

  request.words[0] = kRequestWholeSetup;
  // The final check hands the modules the whole setup by pointer.
  request.setup = &setup;
  return IsReady(request);
}
