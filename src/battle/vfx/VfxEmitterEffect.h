#pragma once
// A running emitter effect: one particle effect of the particle engine, placed, turned, pushed
// by the stage's forces, stretched by its motion lag, updated and drawn as an effect instance.
#include <cstdint>

#include "battle/vfx/VfxEffect.h"
#include "battle/vfx/VfxEffectEntry.h"

class MaterialLibrary;
class TextureList;
struct ParticleEffect;
struct ParticleEffectHeader;

// Flags of emitter effects.
constexpr uint32_t kVfxEmitterLocal = 0x00000001;  // drawn through the instance's world matrix
constexpr uint32_t kVfxEmitterOrient = 0x00000800;
constexpr uint32_t kVfxEmitterOrientSide = 0x00001000;
constexpr uint32_t kVfxEmitterOrientDirection = 0x00002000;
constexpr uint32_t kVfxEmitterBillboard = 0x00004000;
constexpr uint32_t kVfxEmitterMirrored = 0x00100000;
constexpr uint32_t kVfxEmitterSecondPass = 0x08000000;

class VfxEmitterEffect : public VfxEffect {
 public:
  VfxEmitterEffect() = default;
  ~VfxEmitterEffect() override;

  void SetTransform(const Mat44& matrix) override;
  // Starts the instance's particle effect with its own material library and texture list.
  int32_t BindResource(const VfxEffectEntry& entry);
  void ReleaseResource();
  void End(int32_t mode) override;
  int32_t Update(Camera* camera) override;
  void Draw(Camera* camera) override;
  bool IsLive() const { return live != 0; }

  // Takes a started particle effect and the resources it draws with (not owned).
  void Attach(ParticleEffect* effect, MaterialLibrary* materials, TextureList* textures);
  ParticleEffect* GetParticleEffect() const { return particles_; }
  float GetTotalTime() const;
  void UpdateTransform(Camera* camera);

 protected:
  void SoftEndKind() override;

 private:
  // The matrix particles are drawn through; false when a billboard has no camera.
  bool DrawMatrix(const Mat44* view, Mat44* out) const;
  bool Mirrored() const;
  void SetRenderKey();

  ParticleEffect* particles_ = nullptr;
  MaterialLibrary* materials_ = nullptr;
  TextureList* textures_ = nullptr;
  MaterialLibrary* ownMaterials_ = nullptr;
  TextureList* ownTextures_ = nullptr;
  Fixed totalTime_ = 0;
  int32_t reserved_[2] = {};
};
