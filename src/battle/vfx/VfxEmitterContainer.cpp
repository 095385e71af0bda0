/*
 * Keeps the emitter effects' resources and running instances. For each of four tables (common,
 * stage and one per player) it builds one record per effect node from the resource bank, holding
 * checked main data and a material library, plus one texture list per table. It also holds a pool
 * of VfxEmitterEffect slots. Load must run before Spawn: it builds the tables and allocates the
 * pool once. Spawn then takes a slot, starts a particle effect from the node's record and links
 * the instance into the base container's list. Instances hold non-owning pointers to the records'
 * libraries and the tables' textures, so Unload stops the pool before it frees any table. Update
 * and Draw point the particle engine at the renderer's core before the base container walks the
 * instances.
 */
#include "battle/vfx/VfxEmitterContainer.h"

#include <new>

#include "battle/vfx/VfxEmitterEffect.h"
#include "battle/vfx/VfxResourceBank.h"
#include "battle/vfx/particle/ParticleEngine.h"
#include "graphics/material/MaterialLibrary.h"
#include "graphics/render/RenderCore.h"
#include "graphics/render/Renderer.h"
#include "graphics/resource/TextureList.h"
#include "platform/video/RenderStates.h"

namespace {

// Sort-key values used only by CloseDraw. They are passed through to SetSortKey as they stand.
constexpr uint32_t kLayerVfx = 20;
constexpr uint32_t kClosingPass = 10;
constexpr uint32_t kLastDepth = 0xFFFFF;
constexpr uint32_t kCullCounterClockwise = 3;
// OR'd into a slot index to form the handle Spawn returns; slot 5 gives 0x01000005.
constexpr int32_t kHandleKind = 0x01000000;

}  // namespace

// Releases everything, the same way Unload with kVfxTablesAll does: the pool, all four tables and
// the shared library.
VfxEmitterContainer::~VfxEmitterContainer() { Unload(kVfxTablesAll, 0); }

VfxEffect* VfxEmitterContainer::Slot(int32_t i) const { return &pool_[i]; }

// A node's main data counts as valid only when CheckParticleData returns kOk; otherwise
// BuildResources nulls the record's data pointer.
bool VfxEmitterContainer::CheckData(const uint8_t* data, uint32_t size) const {
  return CheckParticleData(data, size) == kOk;
}

bool VfxEmitterContainer::AllocatePool(int32_t size) {
  // Uses nothrow new, so a failed allocation yields null and Load reports kErrOutOfMemory instead
  // of throwing.
  pool_ = new (std::nothrow) VfxEmitterEffect[static_cast<size_t>(size)];
  return pool_ != nullptr;
}

void VfxEmitterContainer::FreePoolStorage() {
  delete[] pool_;
  pool_ = nullptr;
}

// Maps a table number to the bank index it loads from. Table 0 is index 0, table 1 is stageId, and
// tables 2 and 3 are characterIds[0] and characterIds[1]. Anything else gives -1, which makes
// BuildResources stop without building. Example: table 3 gives characterIds[1].
int32_t VfxEmitterContainer::TableIndex(int32_t table) const {
  if (table == 0) return 0;
  if (table == 1) return stageId;
  const int32_t player = table - 2;
  return player >= 0 && player < 2 ? characterIds[player] : -1;
}

int32_t VfxEmitterContainer::Load(const BattleSetup* setup, int32_t kind, int32_t a, int32_t poolSize) {
  CopySetup(setup, kind, a);
  // The shared library is made once and reused across Loads. It carries SharedProgram under an
  // empty name and serves every node that has no material set of its own.
  if (shared_ == nullptr) {
    shared_ = MaterialLibrary::Create();
    if (shared_ != nullptr) shared_->AddProgramSet("", SharedProgram());
  }
  // kVfxTablesAll builds common, stage and one table per player, with at most two players even if
  // playerCount is larger. A single kind builds only that table, with kVfxTablesPlayer mapped to
  // table 2 + a.
  if (kind == kVfxTablesAll) {
    BuildResources(0);
    BuildResources(1);
    for (int32_t p = 0; p < playerCount && p < 2; ++p) BuildResources(2 + p);
  } else if (kind >= 0 && kind < kVfxTablesAll) {
    BuildResources(kind == kVfxTablesPlayer ? 2 + a : kind);
  }
  // The pool is allocated only on the first Load, or after FreePool; later calls keep the existing
  // size and ignore poolSize. A poolSize of zero or less picks DefaultPoolSize, which is 256 here.
  // Null head and tail leave the instance list empty.
  if (!HasPool()) {
    const int32_t size = poolSize > 0 ? poolSize : DefaultPoolSize();
    if (!AllocatePool(size)) return kErrOutOfMemory;
    poolSize_ = size;
    cursor_ = -1;
    head_ = tail_ = nullptr;
  }
  return 0;
}

void VfxEmitterContainer::FreePool() {
  // Running instances are stopped first. Setting poolSize_ to 0 below turns HasPool false, so the
  // next Load allocates again.
  if (HasPool()) VfxContainer::Stop();
  FreePoolStorage();
  poolSize_ = 0;
  head_ = tail_ = nullptr;
}

void VfxEmitterContainer::Unload(int32_t kind, int32_t a) {
  // The pool is stopped before the tables are freed, because instances hold non-owning pointers to
  // the records' material libraries and the tables' texture lists.
  if (kind == kVfxTablesAll) {
    FreePool();
    for (int32_t t = 0; t < kTableCount; ++t) FreeTable(t);
    delete shared_;
    shared_ = nullptr;
  } else if (kind >= 0 && kind < kVfxTablesAll) {
    FreeTable(kind == kVfxTablesPlayer ? 2 + a : kind);
  }
}

void VfxEmitterContainer::FreeTable(int32_t table) {
  if (table < 0 || table >= kTableCount) return;
  Table& t = tables_[table];
  // Only libraries that a record created are deleted; records pointing at shared_ leave it to
  // Unload.
  for (int32_t i = 0; i < t.layout.recordCount && t.records != nullptr; ++i) {
    if (t.records[i].ownMaterials) delete t.records[i].materials;
  }
  delete[] t.records;
  delete t.textures;
  t.layout.Free();
  // With records and textures null, FindResource returns null for this table until it is built
  // again.
  t.records = nullptr;
  t.textures = nullptr;
}

// Every variant of every entry gets a record; an "#EME" block that fails its check is kept out,
// so a spawn of it finds no data.
void VfxEmitterContainer::BuildResources(int32_t table) {
  if (table < 0 || table >= kTableCount) return;
  // Rebuilding drops any earlier records first, so loading one table again does not leak.
  FreeTable(table);
  const int32_t index = TableIndex(table);
  VfxResourceBank* bank = VfxResourceBank::Instance();
  if (index < 0 || bank == nullptr) return;
  const uint32_t source = table == 0 ? kVfxSourceCommon : table == 1 ? kVfxSourceStage : kVfxSourceCharacter;
  // Ids of this table are formed from base: the source at bit 28 and the container's asset kind at
  // bit 24. The layout derives each record's id from base and the record's index.
  const VfxEffectId base = source << 28 | AssetKind() << 24;
  Table& t = tables_[table];
  if (!t.layout.Build(*bank, base, index)) return;
  // At least one record is allocated, so a table with zero records still has a non-null array.
  t.records = new (std::nothrow) VfxEmitterResource[t.layout.recordCount > 0 ? t.layout.recordCount : 1]();
  if (t.records == nullptr) return FreeTable(table);
  const uint8_t* pack = nullptr;
  uint32_t packSize = 0;
  for (int32_t r = 0; r < t.layout.recordCount; ++r) {
    VfxEmitterResource& record = t.records[r];
    record.entry.Clear();
    bank->GetEffectEntry(&record.entry, t.layout.IdOf(base, r), index);
    if (!CheckData(record.entry.mainData, record.entry.mainSize)) {
      record.entry.mainData = nullptr;
      record.entry.mainSize = 0;
    }
    record.materials = shared_;
    record.ownMaterials = false;
    // A node with its own material set gets a library bound to that set. If the allocation or Bind
    // fails, the record falls back to shared_.
    if (record.entry.materialSet != nullptr) {
      auto* own = new (std::nothrow) MaterialLibrary();
      if (own != nullptr && own->Bind(record.entry.materialSet, record.entry.materialSize) == kOk) {
        record.materials = own;
        record.ownMaterials = true;
      } else {
        delete own;
      }
    }
    // Each table gets a single texture list, loaded from the last record in index order that
    // carries a texture pack. Packs on earlier records are not loaded.
    if (record.entry.texturePack != nullptr) {
      pack = record.entry.texturePack;
      packSize = record.entry.texturePackSize;
    }
  }
  if (pack != nullptr) {
    t.textures = TextureList::Create();
    if (t.textures != nullptr) t.textures->LoadPack(pack, packSize, 0);
  }
}

const VfxEmitterResource* VfxEmitterContainer::FindResource(VfxEffectId id, int32_t table) const {
  // Returns null for a table that is out of range or not built, or when the layout has no record
  // for id.
  if (table < 0 || table >= kTableCount || tables_[table].records == nullptr) return nullptr;
  const int32_t r = tables_[table].layout.Find(id);
  return r >= 0 ? &tables_[table].records[r] : nullptr;
}

int32_t VfxEmitterContainer::TableOfSpawn(VfxEffectId id, int32_t player) const {
  // The table is picked from the id's source, and character effects need player 0 or 1. Example: a
  // character id with player 1 goes to table 3.
  const uint32_t source = VfxSourceOf(id);
  if (source == kVfxSourceCommon) return 0;
  if (source == kVfxSourceStage) return 1;
  if (source == kVfxSourceCharacter && (player == 0 || player == 1)) return 2 + player;
  return -1;
}

int32_t VfxEmitterContainer::Spawn(VfxEffectId id, const VfxSpawnParams* params, const VfxParamRecord* record,
                                   Camera* camera) {
  if (record == nullptr || params == nullptr || camera == nullptr || pool_ == nullptr) return -1;
  const int32_t table = TableOfSpawn(id, params->player);
  if (table < 0) return -1;
  const int32_t slot = Admit(id, *params, *record);
  if (slot < 0) return -1;
  const VfxEmitterResource* resource = FindResource(id, table);
  if (resource == nullptr || resource->entry.mainData == nullptr) return -1;
  ParticleEngine& engine = ParticleEngine::Instance();
  ParticleEffect* particles =
      engine.SpawnEffect(reinterpret_cast<const ParticleEffectHeader*>(resource->entry.mainData));
  if (particles == nullptr) return -1;
  uint32_t lightSize = 0;
  VfxResourceBank* bank = VfxResourceBank::Instance();
  const uint8_t* lights =
      bank != nullptr ? bank->GetLightEmb(VfxSourceOf(id), TableIndex(table), &lightSize) : nullptr;
  VfxEmitterEffect& effect = pool_[slot];
  // Attach hands the instance the record's library and the table's textures without ownership. The
  // mirror test reads the instance's flags after Begin has run, and mirrors the particles once,
  // only when facing is 1.
  effect.Attach(particles, resource->materials, tables_[table].textures);
  effect.Begin(id, *params, record, lights, lightSize);
  if ((effect.GetFlags() & kVfxEmitterMirrored) && params->facing == 1) engine.MirrorEffect(particles);
  // One Update runs before the instance is appended, so its first frame is placed before the base
  // container walks it.
  effect.Update(camera);
  particles->userWord = 0;
  Append(&effect);
  return slot | kHandleKind;
}

VfxEmitterEffect* VfxEmitterContainer::GetInstance(int32_t handle) const {
  const int32_t slot = SlotOfHandle(handle);
  // A handle whose slot is out of range or no longer live gives null.
  if (slot < 0 || pool_ == nullptr || !pool_[slot].IsLive()) return nullptr;
  return &pool_[slot];
}

void VfxEmitterContainer::Update(Camera* camera) {
  // The engine must point at the current render core before the base container updates the
  // instances.
  ParticleEngine::Instance().renderCore = &Renderer::Instance().Core();
  VfxContainer::Update(camera);
}

void VfxEmitterContainer::Draw(Camera* camera) {
  ParticleEngine::Instance().renderCore = &Renderer::Instance().Core();
  VfxContainer::Draw(camera);
  // Runs after every instance has drawn, so later draws start from the state CloseDraw sets.
  CloseDraw();
}

void VfxEmitterContainer::CloseDraw() {
  RenderContext& context = Renderer::Instance().Core().GetCurrentContext();
  // Sets a final sort key in the effect layer, then resets cull, blend, alpha test and depth.
  // Alpha test is cleared both in the context's cached state and through the writer, so the two
  // agree.
  context.SetSortKey(context.sortKey.level, kLayerVfx, kClosingPass, kLastDepth);
  context.CommitSortKey();
  context.SetCullMode(kCullCounterClockwise);
  context.SetBlendState(kBlendOff);
  context.state.alphaTestEnable = 0;
  context.Writer().SetRenderState(platform::kRsAlphaTestEnable, 0);
  context.SetDepthState(1, 1);
}

int32_t VfxEmitterContainer::GetResourceCount(int32_t kind, int32_t a) const {
  // With kVfxTablesAll, only players below playerCount are added, at most two. Player counts are
  // given only for a of 0 or 1, and any kind other than All, Player, Common or Stage counts 0.
  if (kind == kVfxTablesAll) {
    int32_t total = tables_[0].layout.recordCount + tables_[1].layout.recordCount;
    for (int32_t p = 0; p < playerCount && p < 2; ++p) total += tables_[2 + p].layout.recordCount;
    return total;
  }
  if (kind == kVfxTablesPlayer) return a == 0 || a == 1 ? tables_[2 + a].layout.recordCount : 0;
  if (kind == kVfxTablesCommon || kind == kVfxTablesStage) return tables_[kind].layout.recordCount;
  return 0;
}

const VfxEmitterResource* VfxEmitterContainer::GetResource(int32_t i, int32_t kind, int32_t a) const {
  // Treats the chosen tables as one flat list, in the order common, stage, player 0, player 1.
  // Example: with 10 common and 5 stage records, i = 12 passes common (i becomes 2) and returns
  // stage record 2. A table without records is skipped without using up any index.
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
  for (int32_t k = 0; k < n; ++k) {
    const Table& t = tables_[order[k]];
    if (t.records == nullptr) continue;
    if (i < t.layout.recordCount) return &t.records[i];
    i -= t.layout.recordCount;
  }
  return nullptr;
}

int32_t VfxEmitterContainer::GetResourceId(int32_t i, int32_t kind, int32_t a) const {
  const VfxEmitterResource* record = GetResource(i, kind, a);
  // Returns the entry's id, or -1 when i lies past the last record.
  return record != nullptr ? static_cast<int32_t>(record->entry.id) : -1;
}
