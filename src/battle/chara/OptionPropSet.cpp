/*
 * Owns up to two props, builds them through a factory table indexed by kind, and passes each
 * frame's update, reset and draws to the non-empty slots. Drawing swaps the set's materials and
 * textures into the core's draw parameters and restores the caller's afterwards.
 */
#include "battle/chara/OptionPropSet.h"

#include <cstring>
#include <new>

#include "battle/chara/ClawProp.h"
#include "battle/chara/MaskBandProp.h"
#include "battle/chara/MaskProp.h"
#include "graphics/material/MaterialLibrary.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/render/Renderer.h"

namespace {

using PropFactory = OptionProp* (*)(const OptionPropEntry&, ModelInstance*);
// Indexed by kind; both claw kinds share CreateClawProp.
constexpr PropFactory kFactories[kPropKindCount] = {CreateMaskBandProp, CreateClawProp, CreateMaskProp,
                                                    CreateClawProp};
constexpr size_t kNameLength = 31;

}  // namespace

OptionPropSet::~OptionPropSet() {
  for (OptionProp*& prop : props_) {
    delete prop;
    prop = nullptr;
  }
}

void OptionPropSet::Step(Fixed frameStep) {
  // A frame step of 1.0 gives dt = 1/60 s.
  const float dt = FixedToFloat(frameStep) / 60.0f;
  for (OptionProp* prop : props_) {
    if (prop != nullptr) prop->Update(dt);
  }
}

void OptionPropSet::Reset() {
  for (OptionProp* prop : props_) {
    if (prop != nullptr) prop->Reset();
  }
}

void OptionPropSet::Draw() { Draw(Renderer::Instance().Core()); }

void OptionPropSet::Draw(RenderCore& core) {
  DrawParams& params = core.drawParams;
  // Kept so the caller's later draws see its own flags, materials and textures again.
  const uint32_t keptFlags = params.flags;
  MaterialLibrary* keptMaterials = params.materialLibrary;
  TextureList* keptTextures = params.textureList;
  params.flags |= kDrawUseMaterials | kDrawBindTextures;
  params.materialLibrary = materials_;
  params.textureList = textures_;
  for (OptionProp* prop : props_) {
    if (prop != nullptr) prop->Draw(core);
  }
  params.flags = keptFlags;
  params.materialLibrary = keptMaterials;
  params.textureList = keptTextures;
}

void OptionPropSet::DrawShadow() {
  RenderCore& core = Renderer::Instance().Core();
  for (OptionProp* prop : props_) {
    if (prop != nullptr) prop->DrawShadow(core);
  }
}

OptionProp* OptionPropSet::FindByName(const char* name) const {
  if (name == nullptr) return nullptr;
  for (OptionProp* prop : props_) {
    const char* own = prop != nullptr ? prop->GetName() : nullptr;
    // strncmp over 31 characters: names equal in their first 31 match even if they differ after.
    if (own != nullptr && std::strncmp(own, name, kNameLength) == 0) return prop;
  }
  return nullptr;
}

OptionProp* OptionPropSet::FindByKind(int32_t kind) const {
  for (OptionProp* prop : props_) {
    if (prop != nullptr && prop->GetKind() == kind) return prop;
  }
  return nullptr;
}

OptionPropSet* BuildOptionPropSet(const OptionPropDescriptor* descriptor, ModelInstance* mainModel,
                                  MaterialLibrary* materials, TextureList* textures) {
  if (descriptor == nullptr) return nullptr;
  OptionPropSet* set = new (std::nothrow) OptionPropSet(materials, textures);
  // The nothrow new gives null on failure instead of throwing.
  if (set == nullptr) return nullptr;
  for (int32_t i = 0; i < kOptionPropCount; ++i) {
    const OptionPropEntry& entry = descriptor->entries[i];
    // The slot stays null, so props keep their descriptor index and GetProp may return null.
    if (entry.kind < 0 || entry.kind >= kPropKindCount || entry.model == nullptr) continue;
    OptionProp* prop = kFactories[entry.kind](entry, mainModel);
    // A failed allocation leaves the slot empty and the model's materials unbound.
    if (prop == nullptr) continue;
    entry.model->BindMaterials(materials);
    set->SetProp(i, prop);
  }
  return set;
}

void FreeOptionPropSet(OptionPropSet** set) {
  if (set == nullptr) return;
  // Deleting the set deletes its props through its destructor.
  delete *set;
  *set = nullptr;
}
