/*
 * Trail effects reuse the emitter container's resource tables, admission and live list, while this
 * class owns its own pool of trail effects. Spawn checks its inputs, picks the spawn table, admits
 * a slot, finds the resource and the slot's light bank, begins the effect, creates a generator
 * trail, initializes it and updates it once, and then appends it. Update and Draw point the shared
 * trail generator at this container's frame-step callback and render core before running the base
 * loops.
 */
#include "battle/vfx/VfxTrailContainer.h"

#include <new>

#include "battle/chara/BattleEntity.h"
#include "battle/vfx/VfxLinks.h"
#include "battle/vfx/VfxResourceBank.h"
#include "battle/vfx/VfxTrailEffect.h"
#include "battle/vfx/trail/TrailGenerator.h"
#include "graphics/render/Renderer.h"

namespace {

// This bit marks a handle as coming from this container and is ORed onto the pool slot.
constexpr int32_t kHandleKind = 0x02000000;

// A character's trails age with its player's frame step, every other owner's with the common one.
float OwnerFrameStep(BattleEntity* owner) {
  // Only kind-0 entities use their own player index; any other owner, or none, passes -1.
  const int32_t player = owner != nullptr && owner->GetKind() == 0 ? owner->GetPlayerIndex() : -1;
  return FixedToFloat(VfxLinks().playerFrameStep(player));
}

}  // namespace

// The pool is this class's: it is emptied here, before the emitter container's destructor runs.
VfxTrailContainer::~VfxTrailContainer() { Unload(kVfxTablesAll, 0); }

VfxEffect* VfxTrailContainer::Slot(int32_t i) const { return &trails_[i]; }

bool VfxTrailContainer::CheckData(const uint8_t* data, uint32_t size) const {
  return CheckTrailData(data, size) == kOk;
}

bool VfxTrailContainer::AllocatePool(int32_t size) {
  trails_ = new (std::nothrow) VfxTrailEffect[static_cast<size_t>(size)];
  return trails_ != nullptr;
}

void VfxTrailContainer::FreePoolStorage() {
  delete[] trails_;
  trails_ = nullptr;
}

int32_t VfxTrailContainer::Spawn(VfxEffectId id, const VfxSpawnParams* params, const VfxParamRecord* record,
                                 Camera* camera) {
  // Any missing input or an unallocated pool fails before a slot is taken.
  if (record == nullptr || params == nullptr || camera == nullptr || trails_ == nullptr) return -1;
  const int32_t table = TableOfSpawn(id, params->player);
  if (table < 0) return -1;
  const int32_t slot = Admit(id, *params, *record);
  if (slot < 0) return -1;
  const VfxEmitterResource* resource = FindResource(id, table);
  if (resource == nullptr || resource->entry.mainData == nullptr) return -1;
  uint32_t lightSize = 0;
  VfxResourceBank* bank = VfxResourceBank::Instance();
  const uint8_t* lights =
      bank != nullptr ? bank->GetLightEmb(VfxSourceOf(id), TableIndex(table), &lightSize) : nullptr;
  VfxTrailEffect& effect = trails_[slot];
  effect.Begin(id, *params, record, lights, lightSize);
  TrailGenerator& generator = TrailGenerator::Instance();
  // This is set before CreateInstance so the new trail already ages by its owner's step.
  generator.frameStepOf = &OwnerFrameStep;
  TrailInstance* trail = generator.CreateInstance(reinterpret_cast<const TrailHeader*>(resource->entry.mainData),
                                                  static_cast<BattleEntity*>(params->boundObject), params->extra);
  if (trail == nullptr) {
    // Begin may have attached a battle light: the unused slot lets it go again.
    effect.End(1);
    return -1;
  }
  // Materials come from the resource and textures from the table; neither is owned by the effect.
  effect.InitTrail(id, trail, resource->materials, TableAt(table).textures);
  if (effect.GetFlags() & kVfxTrailMovingOrigin) {
    // A moving origin keeps only the spawn's x and pins y and z to 0.
    const Vec4 origin{params->position.x, 0, 0, 1};
    generator.SetOrigin(trail, &origin, 1);
  }
  // One update at spawn gives the trail a transform and time before its first draw.
  effect.Update(camera);
  Append(&effect);
  // For example, slot 5 becomes handle 0x02000005.
  return slot | kHandleKind;
}

VfxTrailEffect* VfxTrailContainer::GetTrailInstance(int32_t handle) const {
  const int32_t slot = SlotOfHandle(handle);
  if (slot < 0 || trails_ == nullptr || !trails_[slot].live) return nullptr;
  return &trails_[slot];
}

void VfxTrailContainer::Update(Camera* camera) {
  // Setting this before the base loop makes every trail updated here age by OwnerFrameStep.
  TrailGenerator::Instance().frameStepOf = &OwnerFrameStep;
  VfxContainer::Update(camera);
}

void VfxTrailContainer::Draw(Camera* camera) {
  TrailGenerator::Instance().renderCore = &Renderer::Instance().Core();
  VfxContainer::Draw(camera);
  // CloseDraw runs once, after all live trails have drawn.
  CloseDraw();
}
