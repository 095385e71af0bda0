/*
 * Manages a fixed array of effect records through a stack of free pointers and a linked list of
 * the records in use. Create pops a record, moves its id generation on and appends it; Free
 * unlinks it, resets it and pushes it back, so the record freed last is reused first. Update and
 * Draw run each listed effect and keep the renderer's world matrices around that work. Update then
 * frees every effect with nothing running.
 */
#include "battle/stage/StageEffectPool.h"

#include "battle/vfx/particle/ParticleEngine.h"
#include "graphics/material/MaterialLibrary.h"
#include "graphics/render/RenderCore.h"
#include "graphics/render/Renderer.h"

namespace {

// The low byte of an id counts the uses of a record; the bits above it name the record.
constexpr int32_t kGenerationMask = 0xFF;

// The renderer's world matrices, kept across the pool's work and given back after it.
struct WorldBlock {
  Mat44 world;
  Mat44 previousWorld;
  uint32_t dirty;

  static WorldBlock Keep() {
    const GlobalShaderParams& p = Renderer::Instance().Core().shaderParams;
    return WorldBlock{p.world, p.previousWorld, p.matrixDirty};
  }
  void Restore() const {
    GlobalShaderParams& p = Renderer::Instance().Core().shaderParams;
    p.world = world;
    p.previousWorld = previousWorld;
    // All matrices are marked dirty so that the renderer uploads the restored ones.
    p.matrixDirty = dirty | kDirtyAllMatrices;
  }
};

void ResetRecord(StageEffect& e, int32_t id, StageEffectPool* pool) {
  // Assigning a fresh record clears inUse and the links; the id is kept so that the generation
  // carries on.
  e = StageEffect{};
  e.id = id;
  e.pool = pool;
}

}  // namespace

StageEffectPool::StageEffectPool(StageManager* stage) : stage_(stage) {
  for (int32_t i = 0; i < kCapacity; ++i) {
    // The stack is filled in index order, so the first Create takes record 0, whose id goes from
    // 256 to 257.
    ResetRecord(effects_[i], StageEffectIdBase(i), this);
    free_[i] = &effects_[i];
  }
}

StageEffectPool::~StageEffectPool() {
  RemoveAll();
  delete defaultMaterials_;
}

StageEffect* StageEffectPool::Create(const StagePackBlock& particles, const StagePackBlock& materials,
                                     const StagePackBlock& textures) {
  if (used_ >= kCapacity) return nullptr;
  StageEffect* e = free_[used_++];
  // The generation in the low byte moves on, so handles of the record's earlier use match nothing.
  e->id = (e->id & ~kGenerationMask) | ((e->id + 1) & kGenerationMask);
  e->inUse = true;
  e->SetResources(particles, materials, textures);
  e->previous = last_;
  e->next = nullptr;
  if (last_ != nullptr) last_->next = e;
  else first_ = e;
  last_ = e;
  return e;
}

StageEffect* StageEffectPool::Find(int32_t id) const {
  // Only records in use are searched, so a free record's id never matches.
  for (StageEffect* e = first_; e != nullptr; e = e->next) {
    if (e->id == id) return e;
  }
  return nullptr;
}

void StageEffectPool::Free(StageEffect* e) {
  e->ReleaseResources();
  if (e->previous != nullptr) e->previous->next = e->next;
  else first_ = e->next;
  if (e->next != nullptr) e->next->previous = e->previous;
  else last_ = e->previous;
  ResetRecord(*e, e->id, this);
  // The freed record goes on top of the stack and is the next one Create takes.
  free_[--used_] = e;
}

void StageEffectPool::Update() {
  const WorldBlock kept = WorldBlock::Keep();
  for (StageEffect* e = first_; e != nullptr; e = e->next) e->Update();
  // The next pointer is read before Free, because Free resets the record's links.
  for (StageEffect* e = first_; e != nullptr;) {
    StageEffect* next = e->next;
    // This also frees effects that were released, or created without particle data.
    if (!e->HasRunningEffect()) Free(e);
    e = next;
  }
  kept.Restore();
}

void StageEffectPool::Draw() {
  if (first_ == nullptr) return;
  const WorldBlock kept = WorldBlock::Keep();
  // The screen correction the battle's emitter effects set up belongs to them.
  ParticleEngine::Instance().SetDrawReference(nullptr, 0);
  for (StageEffect* e = first_; e != nullptr; e = e->next) e->Draw();
  kept.Restore();
}

void StageEffectPool::RemoveTemporary() {
  for (StageEffect* e = first_; e != nullptr;) {
    StageEffect* next = e->next;
    if (e->flags & kStageEffectTemporary) Free(e);
    e = next;
  }
}

void StageEffectPool::RemoveAll() {
  while (first_ != nullptr) Free(first_);
}

MaterialLibrary* StageEffectPool::DefaultMaterials() {
  // Built at the first request and deleted by the destructor; a failed build is tried again on the
  // next call.
  if (defaultMaterials_ == nullptr) {
    defaultMaterials_ = MaterialLibrary::Create();
    if (defaultMaterials_ != nullptr) defaultMaterials_->AddProgramSet("", "VfxDecalColor");
  }
  return defaultMaterials_;
}
