#pragma once
// What a model effect node is built into once per battle: the model instance over the effect
// bank's own model-data cache, its material library, texture list and up to two motions, the
// five named nodes effects bind to, and the length of its animation.
#include <cstdint>

#include "battle/vfx/VfxEffectEntry.h"
#include "core/Fixed.h"
#include "core/Mat44.h"

class MaterialLibrary;
class ModelDataCache;
class ModelInstance;
class Motion;
class TextureList;

constexpr int32_t kVfxNamedNodeCount = 5;

struct VfxNodeRecord {
  int32_t node;
  Mat44 world;
  Mat44 previousWorld;
  Vec4 position;
  Vec4 previousPosition;
};

struct VfxModelResource {
  ModelInstance* model;
  MaterialLibrary* materials;
  TextureList* textures;
  Motion* firstMotion;
  Motion* secondMotion;
  VfxNodeRecord nodes[kVfxNamedNodeCount];
  Fixed frameCount;  // 16.16 length of the first motion (else the second)
};

struct VfxModelRecord {
  VfxEffectEntry entry;
  VfxModelResource resource;
};

// Builds the resource of an entry; false (nothing kept) when no model can be made.
bool BuildModelResource(VfxModelResource* out, const VfxEffectEntry& entry);
void ReleaseModelResource(VfxModelResource* resource);
// The model-data cache of the effects.
ModelDataCache& VfxModelDataCache();
