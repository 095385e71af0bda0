/*
 * Keeps model resources for up to four effect tables (common, stage, and one per player's
 * character) plus a pool of model-effect instances, and starts, finds, drives and ends those
 * instances by handle. Load builds the requested tables first and then rebuilds the pool, because
 * each pooled instance gets a pose buffer sized by the largest node, mesh and material counts seen
 * so far. Spawn routes an id by its source to a table, takes a slot through Admit, binds the
 * resource, runs one Update and links the instance into the live list. The listed-effect queries
 * index kListed by a player's character id.
 */
#include "battle/vfx/VfxModelContainer.h"

#include <cstring>
#include <new>

#include "battle/vfx/VfxBvsTable.h"
#include "battle/vfx/VfxLinks.h"
#include "battle/vfx/VfxManager.h"
#include "battle/vfx/VfxModelEffect.h"
#include "battle/vfx/VfxResourceBank.h"
#include "graphics/model/ModelInstance.h"

namespace {

// Model effects that effect objects start by index, per character.
struct ListedEffects {
  int32_t count;
  VfxEffectId ids[4];
};
// Indexed by character id. count says how many leading ids are valid, and GetListedId never reads
// past it.
const ListedEffects kListed[kVfxCharacterCount] = {
    {4, {0x20000000, 0x20000100, 0x20010000, 0x20020000}},
    {1, {0x20000000}},
    {2, {0x20000000, 0x20000001}},
    {0, {}}, {0, {}}, {0, {}},
    {1, {0x20000000}},
    {2, {0x20000000, 0x20020000}},
    {0, {}}, {0, {}},
    {1, {0x20000000}},
    {0, {}}, {0, {}}, {0, {}}, {0, {}}, {0, {}},
    {2, {0x20000000, 0x20020000}},
    {4, {0x20000000, 0x20000100, 0x20000101, 0x20000200}},
    {1, {0x20000000}},
};

// The effect group played when an instance ends with mode 4.
constexpr int32_t kGroupEffectEnd = 204;

}  // namespace

VfxModelContainer::~VfxModelContainer() {
  // Frees every table and the pool, stopping live effects first.
  Unload(kVfxTablesAll, 0);
}

VfxEffect* VfxModelContainer::Slot(int32_t i) const { return &pool_[i]; }

int32_t VfxModelContainer::TableIndex(int32_t table) const {
  if (table == 0) return 0;
  // Table 1 uses the stage id, and tables 2 and 3 the character ids of players 0 and 1. Anything
  // else answers -1, which BuildResources treats as nothing to build.
  if (table == 1) return stageId;
  const int32_t player = table - 2;
  return player >= 0 && player < 2 ? characterIds[player] : -1;
}

int32_t VfxModelContainer::Load(const BattleSetup* setup, int32_t kind, int32_t a, int32_t poolSize) {
  CopySetup(setup, kind, a);
  // All tables means common, stage, then one table per player, at most two even if playerCount is
  // larger.
  if (kind == kVfxTablesAll) {
    BuildResources(0);
    BuildResources(1);
    for (int32_t p = 0; p < playerCount && p < 2; ++p) BuildResources(2 + p);
  } else if (kind >= 0 && kind < kVfxTablesAll) {
    // kVfxTablesPlayer selects table 2 + a; any other kind below kVfxTablesAll is used as the
    // table number directly.
    BuildResources(kind == kVfxTablesPlayer ? 2 + a : kind);
  }
  // The pool is rebuilt on every Load, even a single-table one. This stops running effects, and
  // the new pose sizes pick up any larger model just built; maxNodes_ and the other maxima never
  // shrink.
  FreePool();
  // A non-positive size falls back to kVfxDefaultPoolSize.
  poolSize_ = poolSize > 0 ? poolSize : kVfxDefaultPoolSize;
  pool_ = new (std::nothrow) VfxModelEffect[static_cast<size_t>(poolSize_)];
  if (pool_ == nullptr) {
    poolSize_ = 0;
    // The tables stay built; only the pool is missing.
    return kErrOutOfMemory;
  }
  // An instance whose pose allocation fails keeps a null pose buffer, which PoseNodes and Draw
  // skip.
  for (int32_t i = 0; i < poolSize_; ++i) pool_[i].AllocatePose(maxNodes_, maxMeshes_, maxMaterials_);
  cursor_ = -1;
  head_ = tail_ = nullptr;
  return 0;
}

void VfxModelContainer::FreePool() {
  // Stop runs only while a pool exists, so freeing an empty container touches no effects.
  if (pool_ != nullptr) VfxContainer::Stop();
  delete[] pool_;
  pool_ = nullptr;
  poolSize_ = 0;
  head_ = tail_ = nullptr;
}

void VfxModelContainer::Unload(int32_t kind, int32_t a) {
  if (kind == kVfxTablesAll) {
    if (pool_ != nullptr) VfxContainer::Stop();
    for (int32_t t = 0; t < kTableCount; ++t) FreeTable(t);
    FreePool();
  } else if (kind >= 0 && kind < kVfxTablesAll) {
    FreeTable(kind == kVfxTablesPlayer ? 2 + a : kind);
  }
}

void VfxModelContainer::FreeTable(int32_t table) {
  if (table < 0 || table >= kTableCount) return;
  Table& t = tables_[table];
  // Only the first recordCount records hold built resources, so only those are released.
  for (int32_t i = 0; i < t.recordCount; ++i) ReleaseModelResource(&t.records[i].resource);
  delete[] t.records;
  t.layout.Free();
  // Resetting to a default Table leaves recordCount 0 and null records, so later FindResource
  // calls answer null.
  t = Table{};
}

// Walks groups, entries and variants of the source's tree; a variant without a model ends the
// build (later variants get no resource).
void VfxModelContainer::BuildResources(int32_t table) {
  if (table < 0 || table >= kTableCount) return;
  // Rebuilding frees the old table first, so building the same table twice does not keep the old
  // records.
  FreeTable(table);
  const int32_t index = TableIndex(table);
  if (index < 0) return;
  const uint32_t source = table == 0 ? kVfxSourceCommon : table == 1 ? kVfxSourceStage : kVfxSourceCharacter;
  VfxResourceBank* bank = VfxResourceBank::Instance();
  if (bank == nullptr) return;
  // The source is shifted into bits 28 to 31 to form the base id, from which the layout derives
  // each record's id.
  const VfxEffectId base = source << 28;
  Table& t = tables_[table];
  // If the layout cannot be built, the table is left empty.
  if (!t.layout.Build(*bank, base, index)) return FreeTable(table);
  const int32_t records = t.layout.recordCount;
  // At least one record is allocated even for an empty layout; the () value-initialises every
  // record.
  t.records = new (std::nothrow) VfxModelRecord[records > 0 ? records : 1]();
  if (t.records == nullptr) return FreeTable(table);
  for (int32_t r = 0; r < records; ++r) {
    VfxModelRecord& record = t.records[r];
    record.entry.Clear();
    bank->GetEffectEntry(&record.entry, t.layout.IdOf(base, r), index);
    // A record whose model resource fails to build stops the loop. recordCount stays at the number
    // built before it, so this record and the later ones are never found by FindResource, while
    // the records array is kept.
    if (!BuildModelResource(&record.resource, record.entry)) return;
    t.recordCount = r + 1;
    const ModelInstance& model = *record.resource.model;
    // Pool pose buffers must fit the largest model of any table, so the maxima grow with each
    // model built.
    if (model.NodeCount() > maxNodes_) maxNodes_ = model.NodeCount();
    if (model.MeshCount() > maxMeshes_) maxMeshes_ = model.MeshCount();
    if (model.MaterialCount() > maxMaterials_) maxMaterials_ = model.MaterialCount();
  }
}

const VfxModelRecord* VfxModelContainer::FindResource(VfxEffectId id, int32_t table) const {
  if (table < 0 || table >= kTableCount) return nullptr;
  const Table& t = tables_[table];
  const int32_t r = t.layout.Find(id);
  // The index must also be below recordCount, so an id laid out past a stopped build answers null.
  return r >= 0 && r < t.recordCount ? &t.records[r] : nullptr;
}

int32_t VfxModelContainer::Spawn(VfxEffectId id, const VfxSpawnParams* params,
                                 const VfxParamRecord* record, Camera* camera) {
  if (record == nullptr || params == nullptr) return -1;
  const uint32_t source = VfxSourceOf(id);
  int32_t table;
  // Common ids go to table 0 and stage ids to table 1. Character ids go to 2 + player, but only
  // for players 0 and 1; any other source or player spawns nothing.
  if (source == kVfxSourceCommon) table = 0;
  else if (source == kVfxSourceStage) table = 1;
  else if (source == kVfxSourceCharacter && (params->player == 0 || params->player == 1)) table = 2 + params->player;
  else return -1;
  const VfxModelRecord* resource = FindResource(id, table);
  if (resource == nullptr) return -1;
  // Admit picks the pool slot from the id, params and record; a negative answer means no slot was
  // taken.
  const int32_t slot = Admit(id, *params, *record);
  if (slot < 0) return -1;
  uint32_t lightSize = 0;
  VfxResourceBank* bank = VfxResourceBank::Instance();
  // Light data comes from the bank for the same source and table index as the resource. Without a
  // bank, the effect begins with no light data.
  const uint8_t* lights = bank != nullptr ? bank->GetLightEmb(source, TableIndex(table), &lightSize) : nullptr;
  VfxModelEffect& effect = pool_[slot];
  effect.BindResource(resource->resource);
  effect.Begin(id, *params, record, lights, lightSize);
  // One Update runs with the given camera right after Begin, before the instance joins the live
  // list.
  effect.Update(camera);
  Append(&effect);
  // The slot number is what the caller gets back as the handle.
  return slot;
}

VfxModelEffect* VfxModelContainer::GetInstance(int32_t handle) const {
  const int32_t slot = SlotOfHandle(handle);
  // A slot whose instance is not live answers null.
  if (slot < 0 || pool_ == nullptr || !pool_[slot].IsLive()) return nullptr;
  return &pool_[slot];
}

void VfxModelContainer::SetExtraPass(int32_t on) {
  for (VfxEffect* e = head_; e != nullptr; e = e->next) {
    // Only instances on the live list that carry the extra-pass flag change visibility; the others
    // keep theirs.
    if (e->GetFlags() & kVfxExtraPass) e->SetVisible(on);
  }
}

int32_t VfxModelContainer::GetListedCount(int32_t player) const {
  // A player at or beyond playerCount or past 1 has no listed effects, and neither does a
  // character id outside kListed.
  if (player < 0 || player >= playerCount || player >= 2) return 0;
  const int32_t character = characterIds[player];
  return character >= 0 && character < kVfxCharacterCount ? kListed[character].count : 0;
}

int32_t VfxModelContainer::GetListedId(int32_t i, int32_t player) const {
  if (i < 0 || i >= GetListedCount(player)) return -1;
  // GetListedCount has already checked the bounds, so characterIds[player] is a valid kListed
  // index here.
  return static_cast<int32_t>(kListed[characterIds[player]].ids[i]);
}

int32_t VfxModelContainer::FindListedIndex(VfxEffectId id, int32_t player) const {
  for (int32_t i = 0; i < GetListedCount(player); ++i) {
    if (static_cast<VfxEffectId>(GetListedId(i, player)) == id) return i;
  }
  return -1;
}

const uint8_t* VfxModelContainer::GetListedMotion(int32_t i, int32_t player) const {
  const int32_t id = GetListedId(i, player);
  if (id == -1) return nullptr;
  // Listed ids are looked up in the player's own table, 2 + player.
  const VfxModelRecord* record = FindResource(static_cast<VfxEffectId>(id), 2 + player);
  return record != nullptr ? record->entry.firstMotion : nullptr;
}

int32_t VfxModelContainer::SpawnListed(int32_t i, const VfxSpawnParams* params) {
  if (params == nullptr || params->player < 0 || params->player >= 2) return -1;
  const int32_t listed = GetListedId(i, params->player);
  if (listed == -1) return -1;
  const auto id = static_cast<VfxEffectId>(listed);
  // Only the common, stage and character sources have tables, so larger sources are refused.
  if (VfxSourceOf(id) > kVfxSourceCharacter) return -1;
  VfxResourceBank* bank = VfxResourceBank::Instance();
  // The bank index matches TableIndex for the source: the stage id, the player's character id, or
  // 0 for common.
  const int32_t index = VfxSourceOf(id) == kVfxSourceStage ? stageId
                        : VfxSourceOf(id) == kVfxSourceCharacter ? characterIds[params->player] : 0;
  const VfxBvsTable* table = bank != nullptr ? bank->GetBvs(VfxSourceOf(id), index) : nullptr;
  const BvsDefinition* definition = table != nullptr ? table->FindDefinition(id) : nullptr;
  if (definition == nullptr) return -1;
  // The definition's parameter records drive the spawn, together with the camera from the battle
  // links.
  const int32_t handle = Spawn(id, params, VfxBvsTable::RecordsOf(*definition), VfxLinks().camera());
  if (VfxModelEffect* instance = GetInstance(handle)) {
    VfxManager* manager = VfxLinks().manager();
    // The instance is visible unless a manager exists and its mask lacks the 8 bit: mask -1 shows
    // it, mask 7 hides it.
    instance->SetVisible(manager == nullptr || (manager->GetVisibleMask() & 8) != 0 ? 1 : 0);
  }
  return handle;
}

void VfxModelContainer::EndInstance(int32_t handle, int32_t mode) {
  VfxModelEffect* instance = GetInstance(handle);
  VfxManager* manager = VfxLinks().manager();
  // Mode 4 plays the end group from a copy of the instance's parameters with all four direction
  // components negated. The copy is taken before EndHandle ends the instance.
  if (mode == 4 && manager != nullptr && instance != nullptr) {
    VfxSpawnParams copy = instance->GetParams();
    copy.direction = Vec4{-copy.direction.x, -copy.direction.y, -copy.direction.z, -copy.direction.w};
    manager->PlayEffectGroup(kGroupEffectEnd, &copy);
  }
  // Every mode ends the handle; the mode only decides whether the end group plays first.
  EndHandle(handle, 0);
}

void VfxModelContainer::UpdateInstance(int32_t handle, const VfxInstanceDrive* record, Camera* camera) {
  VfxModelEffect* instance = GetInstance(handle);
  // A handle with no live instance, or a null record, does nothing.
  if (instance == nullptr || record == nullptr) return;
  instance->Drive(record->position, record->direction, record->animation, record->frame, camera);
}

int32_t VfxModelContainer::GetResourceCount(int32_t kind, int32_t a) const {
  if (kind == kVfxTablesAll) {
    // The counts follow the same table order that GetResource walks.
    int32_t total = tables_[0].recordCount + tables_[1].recordCount;
    for (int32_t p = 0; p < playerCount && p < 2; ++p) total += tables_[2 + p].recordCount;
    return total;
  }
  if (kind == kVfxTablesPlayer) return a == 0 || a == 1 ? tables_[2 + a].recordCount : 0;
  if (kind == kVfxTablesCommon || kind == kVfxTablesStage) return tables_[kind].recordCount;
  return 0;
}

const VfxModelRecord* VfxModelContainer::GetResource(int32_t i, int32_t kind, int32_t a) const {
  if (i < 0) return nullptr;
  int32_t order[kTableCount];
  int32_t n = 0;
  if (kind == kVfxTablesAll) {
    order[n++] = 0;
    order[n++] = 1;
    for (int32_t p = 0; p < playerCount && p < 2; ++p) order[n++] = 2 + p;
  } else if (kind == kVfxTablesPlayer && (a == 0 || a == 1)) {
    order[n++] = 2 + a;
  } else if (kind == kVfxTablesCommon || kind == kVfxTablesStage) {
    order[n++] = kind;
  }
  // i runs through the chosen tables as one flat list. Example: common with 3 records, stage with
  // 2, i = 4 under kVfxTablesAll. 4 is not below 3, so i becomes 1, which is below 2, giving stage
  // record 1.
  for (int32_t k = 0; k < n; ++k) {
    const Table& t = tables_[order[k]];
    if (i < t.recordCount) return &t.records[i];
    i -= t.recordCount;
  }
  return nullptr;
}

int32_t VfxModelContainer::GetResourceId(int32_t i, int32_t kind, int32_t a) const {
  const VfxModelRecord* record = GetResource(i, kind, a);
  // -1 for an index outside every chosen table.
  return record != nullptr ? static_cast<int32_t>(record->entry.id) : -1;
}
