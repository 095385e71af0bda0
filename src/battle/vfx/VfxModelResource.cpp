/*
 * Builds a model effect's resource from a bank entry and frees it again. The model instance is
 * made over one shared cache; then an optional material library, texture list and two motions are
 * attached, the five named node records are reset, and the animation length is summed. Only a
 * missing model makes the build fail; a failed part is left null or unbound. Both functions reset
 * the output to empty, the builder before it starts and the release after it frees.
 */
#include "battle/vfx/VfxModelResource.h"

#include <new>

#include "graphics/material/MaterialLibrary.h"
#include "graphics/model/ModelData.h"
#include "graphics/model/ModelDataCache.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/model/Motion.h"
#include "graphics/model/Skeleton.h"
#include "graphics/resource/TextureList.h"

namespace {

const char* const kNodeNames[kVfxNamedNodeCount] = {"VfxRoot", "Waist", "Waist1", "Waist2", "Waist3"};

// Returns null for absent data, for a failed allocation, or for data the motion rejects; a
// rejected motion is deleted here.
Motion* BindMotion(const uint8_t* data, uint32_t size) {
  if (data == nullptr) return nullptr;
  Motion* motion = new (std::nothrow) Motion();
  if (motion != nullptr && motion->SetData(data, size) != kOk) {
    delete motion;
    motion = nullptr;
  }
  return motion;
}

// Total length of a motion over all its animations, 16.16.
Fixed MotionLength(Motion* motion) {
  if (motion == nullptr) return 0;
  // Reading each frame count switches the motion's animation, so the caller's selection is
  // restored afterwards (animation 0 when it was negative).
  const int32_t current = motion->AnimationIndex();
  int64_t total = 0;
  for (int32_t i = 0; i < motion->AnimationCount(); ++i) {
    // Each frame adds 65536, so animations of 30 and 10 frames give 40 << 16 = 2621440; an
    // animation that cannot be selected adds nothing.
    if (motion->SetAnimation(i)) total += static_cast<int64_t>(motion->FrameCount()) * 65536;
  }
  motion->SetAnimation(current >= 0 ? current : 0);
  // Clamped to the largest positive 16.16 value instead of wrapping.
  return total > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<Fixed>(total);
}

}  // namespace

ModelDataCache& VfxModelDataCache() {
  static ModelDataCache cache;
  return cache;
}

bool BuildModelResource(VfxModelResource* out, const VfxEffectEntry& entry) {
  *out = VfxModelResource{};
  if (entry.mainData == nullptr) return false;
  out->model = ModelInstance::CreateWithCache(entry.mainData, entry.mainSize, VfxModelDataCache());
  if (out->model == nullptr) return false;
  if (entry.materialSet != nullptr) {
    out->materials = new (std::nothrow) MaterialLibrary();
    if (out->materials != nullptr && out->materials->Bind(entry.materialSet, entry.materialSize) == kOk) {
      out->model->BindMaterials(out->materials);
    }
  }
  if (entry.texturePack != nullptr) {
    out->textures = TextureList::Create();
    if (out->textures != nullptr) out->textures->LoadPack(entry.texturePack, entry.texturePackSize, 0);
  }
  out->firstMotion = BindMotion(entry.firstMotion, entry.firstMotionSize);
  out->secondMotion = BindMotion(entry.secondMotion, entry.secondMotionSize);
  for (int32_t i = 0; i < kVfxNamedNodeCount; ++i) {
    VfxNodeRecord& record = out->nodes[i];
    Mat44Identity(record.world);
    Mat44Identity(record.previousWorld);
    record.position = record.previousPosition = Vec4{0, 0, 0, 1};
    // Record 0 is pinned to node 0; the other records are found by name in the model's skeleton.
    record.node = i == 0 ? 0 : SkeletonFindNode(out->model->Model().skeleton, kNodeNames[i]);
  }
  // With neither motion present the length is 0.
  out->frameCount = MotionLength(out->firstMotion != nullptr ? out->firstMotion : out->secondMotion);
  return true;
}

void ReleaseModelResource(VfxModelResource* resource) {
  delete resource->firstMotion;
  delete resource->secondMotion;
  delete resource->textures;
  delete resource->materials;
  if (resource->model != nullptr) resource->model->Delete();
  *resource = VfxModelResource{};
}
