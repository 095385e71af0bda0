#pragma once
// A running trail effect: one trail of the trail generator following the spawn's bound object,
// placed, updated and drawn as an effect instance; stopping it detaches the trail, whose points
// then fade where they are.
#include <cstdint>

#include "battle/vfx/VfxEffect.h"
#include "battle/vfx/VfxEffectEntry.h"

class MaterialLibrary;
class TextureList;
struct TrailInstance;

// Flags of trail effects.
constexpr uint32_t kVfxTrailMovingOrigin = 0x00000001;
constexpr uint32_t kVfxTrailOrient = 0x00000800;
constexpr uint32_t kVfxTrailOrientSide = 0x00001000;
constexpr uint32_t kVfxTrailOrientDirection = 0x00002000;
constexpr uint32_t kVfxTrailMirrored = 0x00100000;
constexpr uint32_t kVfxTrailSecondPass = 0x08000000;

class VfxTrailEffect : public VfxEffect {
 public:
  VfxTrailEffect() = default;
  ~VfxTrailEffect() override;

  // Takes a created trail and the resources it draws with (not owned); the expected length is the
  // longest delay + duration + life of its segments.
  void InitTrail(VfxEffectId id, TrailInstance* trail, MaterialLibrary* materials, TextureList* textures);
  int32_t BindResource(const VfxEffectEntry& entry);
  void ReleaseResource();
  void End(int32_t mode) override;
  int32_t Update(Camera* camera) override;
  void Draw(Camera* camera) override;
  bool IsLive() const { return trail_ != nullptr; }
  TrailInstance* GetTrail() const { return trail_; }
  Fixed GetExpectedLength() const { return expectedLength_; }
  void UpdateTransform(Camera* camera);

 protected:
  void SoftEndKind() override;

 private:
  TrailInstance* trail_ = nullptr;
  MaterialLibrary* materials_ = nullptr;
  TextureList* textures_ = nullptr;
  MaterialLibrary* ownMaterials_ = nullptr;
  TextureList* ownTextures_ = nullptr;
  Fixed expectedLength_ = 0;
  Fixed totalTime_ = 0;
  int32_t reserved_[2] = {};
};
