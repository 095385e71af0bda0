/*
 * Runs one particle effect as a battle effect instance. Attach or BindResource hands it a started
 * particle effect together with the materials and textures it draws with. Only BindResource
 * creates resources the instance owns, and ReleaseResource frees them. Each Update places the
 * effect through UpdateTransform and writes its draw matrix into the shader parameters. It then
 * feeds the engine the frame time, the stage force and the motion lag, advances the effect and
 * reports whether it still runs. Draw picks a sort key from the first material, sets the draw
 * reference, library and textures for the engine's draw, and restores those draw parameters
 * afterwards.
 */
#include "battle/vfx/VfxEmitterEffect.h"

#include <new>

#include "battle/chara/BattleEntity.h"
#include "battle/vfx/VfxLinks.h"
#include "battle/vfx/VfxModelEffect.h"
#include "battle/vfx/particle/ParticleEngine.h"
#include "graphics/material/Material.h"
#include "graphics/material/MaterialLibrary.h"
#include "graphics/material/MaterialSet.h"
#include "graphics/render/RenderCore.h"
#include "graphics/render/Renderer.h"
#include "graphics/resource/TextureList.h"
#include "graphics/view/Camera.h"
#include "graphics/view/LightManager.h"

namespace {

// Quarter turn used to face side-oriented effects left or right.
constexpr float kHalfPi = 1.5707964f;
// Sort layers for the screen emitter, for normal effects and for the two low-resolution material
// flags; every instance sorts at kDrawDepth.
constexpr uint32_t kLayerBgVfx = 6;
constexpr uint32_t kLayerVfx = 20;
constexpr uint32_t kLayerLowRez = 23;
constexpr uint32_t kLayerLowRezSmoke = 24;
constexpr uint32_t kDrawDepth = 8;
constexpr LagParams kLag = {0.8f, 0.4f, 0.1f, 0.4f};

// m with its translation row set to (0, 0, 0, 1).
Mat44 RotationPart(const Mat44& m) {
  Mat44 out = m;
  out.m[3][0] = out.m[3][1] = out.m[3][2] = 0.0f;
  out.m[3][3] = 1.0f;
  return out;
}

// Rotation of m as a quaternion; callers pass RotationPart so that translation does not enter.
Quat RotationOf(const Mat44& m) {
  Quat q;
  QuatFromMat44(q, m);
  return q;
}

}  // namespace

// Frees any resources the instance owns and sets its particle effect's state to -1.
VfxEmitterEffect::~VfxEmitterEffect() { ReleaseResource(); }

void VfxEmitterEffect::Attach(ParticleEffect* effect, MaterialLibrary* materials, TextureList* textures) {
  particles_ = effect;
  materials_ = materials;
  textures_ = textures;
  // Time restarts at zero for the new particle effect.
  totalTime_ = 0;
}

float VfxEmitterEffect::GetTotalTime() const { return FixedToFloat(totalTime_); }

// Mirroring needs both the flag and facing 1. Facing 1 with the flag clear is drawn unmirrored.
bool VfxEmitterEffect::Mirrored() const { return (flags_ & kVfxEmitterMirrored) && params_.facing == 1; }

int32_t VfxEmitterEffect::BindResource(const VfxEffectEntry& entry) {
  // Any earlier particle effect and owned resources are released first, so rebinding does not
  // leak.
  ReleaseResource();
  // An entry whose main data failed its check starts nothing and returns 0.
  if (entry.mainData == nullptr) return 0;
  if (entry.materialSet != nullptr) {
    ownMaterials_ = new (std::nothrow) MaterialLibrary();
    // A library that fails to bind is deleted, and the instance then draws without materials.
    if (ownMaterials_ != nullptr && ownMaterials_->Bind(entry.materialSet, entry.materialSize) != kOk) {
      delete ownMaterials_;
      ownMaterials_ = nullptr;
    }
  }
  if (entry.texturePack != nullptr) {
    ownTextures_ = TextureList::Create();
    if (ownTextures_ != nullptr) ownTextures_->LoadPack(entry.texturePack, entry.texturePackSize, 0);
  }
  ParticleEffect* effect =
      ParticleEngine::Instance().SpawnEffect(reinterpret_cast<const ParticleEffectHeader*>(entry.mainData));
  // Owned resources are attached even when SpawnEffect fails. The result is 1 only when a particle
  // effect was started.
  Attach(effect, ownMaterials_, ownTextures_);
  return effect != nullptr ? 1 : 0;
}

void VfxEmitterEffect::ReleaseResource() {
  // State -1 reads as finished in Update, which reports a running effect only while state is at
  // least 0.
  if (particles_ != nullptr) particles_->state = -1;
  particles_ = nullptr;
  delete ownMaterials_;
  delete ownTextures_;
  ownMaterials_ = nullptr;
  ownTextures_ = nullptr;
  materials_ = nullptr;
  textures_ = nullptr;
}

void VfxEmitterEffect::End(int32_t mode) {
  // Unlike ReleaseResource, this keeps the owned library and texture list and drops only the links
  // before the base End.
  if (particles_ != nullptr) particles_->state = -1;
  particles_ = nullptr;
  materials_ = nullptr;
  textures_ = nullptr;
  totalTime_ = 0;
  VfxEffect::End(mode);
}

// Stops new emission through the engine; the instance keeps its particle effect pointer.
void VfxEmitterEffect::SoftEndKind() { ParticleEngine::Instance().StopEmission(particles_); }

void VfxEmitterEffect::SetTransform(const Mat44& matrix) {
  VfxEffect::SetTransform(matrix);
  // Local effects are placed through world_ at draw time, so only the others get rotation and
  // position here. Position comes from params_, not from the matrix's translation, with x negated
  // when mirrored.
  if ((flags_ & kVfxEmitterLocal) || particles_ == nullptr) return;
  ParticleEngine& engine = ParticleEngine::Instance();
  const Quat rotation = RotationOf(RotationPart(matrix));
  engine.SetEffectRotation(particles_, &rotation);
  Vec4 position = params_.position;
  if (Mirrored()) position.x = -position.x;
  engine.SetEffectPosition(particles_, &position);
}

void VfxEmitterEffect::UpdateTransform(Camera* camera) {
  // previousWorld_ keeps the last result, so Update can derive the lag from the change in
  // translation.
  previousWorld_ = world_;
  Mat44Identity(world_);
  ParticleEngine& engine = ParticleEngine::Instance();
  if (flags_ & kVfxEmitterOrient) {
    if (flags_ & kVfxEmitterOrientSide) {
      Quat q;
      // Example: facing 1 gives a quarter turn about z one way, and any other facing gives the
      // same turn the other way.
      QuatRotationXYZ(q, 0, 0, params_.facing == 1 ? kHalfPi : -kHalfPi);
      Mat44FromQuat(world_, q);
    } else if (flags_ & kVfxEmitterOrientDirection) {
      Quat q;
      // Turns the +Y axis onto the normalized spawn direction.
      QuatRotationArc(q, Vec4{0, 1, 0, 0}, ParticleNormalize(Vec4{params_.direction.x, params_.direction.y,
                                                                 params_.direction.z, 0.0f}));
      Mat44FromQuat(world_, q);
    } else if (flags_ & kVfxBoundToCharacter) {
      // With no bound object the method returns with world_ at identity, and the engine's position
      // is not updated this time.
      if (params_.boundObject == nullptr) return;
      Mat44Multiply(world_, *BoundEntity()->GetWorldMatrix(), *BoundEntity()->GetPointMatrix(params_.node));
    } else if (flags_ & kVfxBoundToInstance) {
      VfxModelEffect* instance = VfxAsModelEffect(params_.boundObject);
      // A missing or dead model instance ends the method early in the same way.
      if (instance == nullptr || !instance->IsLive()) return;
      Mat44Multiply(world_, *instance->GetWorldMatrix(), *instance->GetPointMatrix(params_.node));
    }
    // Only rotation is kept here; the flags below decide where the translation goes.
    world_ = RotationPart(world_);
    if (!(flags_ & kVfxEmitterLocal)) {
      const Quat rotation = RotationOf(world_);
      engine.SetEffectRotation(particles_, &rotation);
    }
  }
  if ((flags_ & kVfxScreenAligned) && camera != nullptr) {
    // ScreenAlign runs with the spawn position in world_. The translation is cleared again
    // afterwards, so the step below sets it.
    world_.m[3][0] = params_.position.x;
    world_.m[3][1] = params_.position.y;
    world_.m[3][2] = params_.position.z;
    ScreenAlign(camera);
    world_.m[3][0] = world_.m[3][1] = world_.m[3][2] = 0.0f;
  }
  // Local effects carry their position in world_'s translation for DrawMatrix. The others hand it
  // to the engine, with x negated when mirrored.
  if (flags_ & kVfxEmitterLocal) {
    world_.m[3][0] = params_.position.x;
    world_.m[3][1] = params_.position.y;
    world_.m[3][2] = params_.position.z;
  } else {
    Vec4 position = params_.position;
    if (Mirrored()) position.x = -position.x;
    engine.SetEffectPosition(particles_, &position);
  }
}

bool VfxEmitterEffect::DrawMatrix(const Mat44* view, Mat44* out) const {
  // Non-local effects are already placed in the engine, so they draw through identity.
  if (flags_ & kVfxEmitterLocal) *out = world_;
  else Mat44Identity(*out);
  if (flags_ & kVfxEmitterBillboard) {
    if (view == nullptr) return false;
    Mat44 inverse, turned;
    // Pre-multiplies by the inverse of the view's rotation, cancelling the camera's turn so the
    // particles face it.
    Mat44Inverse(inverse, RotationPart(*view));
    Mat44Multiply(turned, inverse, *out);
    *out = turned;
  }
  // Negating the first row flips x; identity becomes a matrix whose row 0 is (-1, 0, 0, 0).
  if (Mirrored()) {
    for (float& v : out->m[0]) v = -v;
  }
  return true;
}

int32_t VfxEmitterEffect::Update(Camera* camera) {
  if (particles_ == nullptr) return 0;
  // When UpdatePosition returns 0 for a following effect, an effect with kVfxEndsAtOnce stops with
  // 0. Otherwise it starts fading and still updates this frame.
  if ((flags_ & kVfxFollow) && UpdatePosition(camera) == 0) {
    if (flags_ & kVfxEndsAtOnce) return 0;
    FadeOut();
  }
  // The transform is worked out on the first frame, and after that only for following or
  // recompute-flagged effects.
  if (firstFrame_ || (flags_ & (kVfxFollow | kVfxRecomputeTransform))) UpdateTransform(camera);
  RenderCore& core = Renderer::Instance().Core();
  ParticleEngine& engine = ParticleEngine::Instance();
  engine.renderCore = &core;
  Mat44 draw;
  if (camera != nullptr && (camera->dirty & kCameraViewDirty)) camera->UpdateView();
  // A billboard with no camera ends the update with 0.
  if (!DrawMatrix(camera != nullptr ? &camera->view : nullptr, &draw)) return 0;
  core.shaderParams.world = draw;
  core.shaderParams.matrixDirty |= kDirtyAllMatrices;

  // The screen emitter always steps one frame, and others step by step_. Frame time is frames ×
  // 1/60 s, so a step of 2.0 gives 2 frames and about 0.0333 s.
  const float frames = id_ == kVfxScreenEmitter ? 1.0f : FixedToFloat(step_);
  engine.SetFrameTime(frames, frames * 0.016666668f);

  Vec4 force{0, 0, 0, 0};
  // The stage force at the effect's position is scaled by frames/30, so one frame uses a thirtieth
  // of it. It is then turned by the inverse of the draw rotation into the effect's draw space.
  VfxLinks().stageForce(params_.position, &force, 2);
  const float k = frames / 30.0f;
  force = Vec4{force.x * k, force.y * k, force.z * k, 0.0f};
  Mat44 inverseDraw;
  Mat44Inverse(inverseDraw, RotationPart(draw));
  particles_->lagVelocity = ParticleTurn(force, inverseDraw);
  particles_->lagVelocity.w = 0.0f;

  // The lag follows the translation change from previousWorld_ to world_, as the last
  // UpdateTransform left them.
  const Vec4 delta{world_.m[3][0] - previousWorld_.m[3][0], world_.m[3][1] - previousWorld_.m[3][1],
                   world_.m[3][2] - previousWorld_.m[3][2], 0.0f};
  engine.UpdateLagVector(particles_, &delta, &kLag);
  // Time advances by one fixed unit for the screen emitter and by step_ otherwise, matching the
  // frame count above.
  totalTime_ += id_ == kVfxScreenEmitter ? kFixedOne : step_;
  engine.UpdateEffect(particles_);

  const float total = FixedToFloat(totalTime_);
  // Binding, timed events and the light all read the total time after this frame's advance.
  UpdateBinding(total);
  FireTimedEvents(total);
  if (flags_ & kVfxCarriesLight) UpdateLight();
  // Returns 1 while the engine keeps the effect running, and 0 once its state drops below zero.
  return particles_->state >= 0 ? 1 : 0;
}

void VfxEmitterEffect::SetRenderKey() {
  RenderContext& context = Renderer::Instance().Core().GetCurrentContext();
  uint32_t layer = kLayerVfx;
  // The screen emitter takes the background layer first. Otherwise only material 0's
  // low-resolution flags can move the effect out of the normal layer.
  if (id_ == kVfxScreenEmitter) {
    layer = kLayerBgVfx;
  } else if (materials_ != nullptr && materials_->MaterialAt(0) != nullptr) {
    const Material* first = materials_->MaterialAt(0);
    if (first->renderFlags.Has(kFlagLowRez)) layer = kLayerLowRez;
    else if (first->renderFlags.Has(kFlagLowRezSmoke)) layer = kLayerLowRezSmoke;
  }
  // Second-pass effects sort in pass 3 and all others in pass 1, every one at kDrawDepth.
  context.SetSortKey(context.sortKey.level, layer, (flags_ & kVfxEmitterSecondPass) ? 3 : 1, kDrawDepth);
  context.CommitSortKey();
}

void VfxEmitterEffect::Draw(Camera* camera) {
  // Nothing draws while firstFrame_ is set, while hidden, or without a particle effect.
  if (firstFrame_ || !visible_ || particles_ == nullptr) return;
  RenderCore& core = Renderer::Instance().Core();
  ParticleEngine& engine = ParticleEngine::Instance();
  engine.renderCore = &core;
  SetRenderKey();
  // Screen-aligned effects draw without a reference point. The rest pass their anchor, with the
  // effect level in w.
  if (flags_ & kVfxScreenAligned) {
    engine.SetDrawReference(nullptr, 0);
  } else {
    Vec4 anchor = Anchor();
    anchor.w = VfxLinks().effectLevel();
    engine.SetDrawReference(&anchor, 1);
  }
  Mat44 draw;
  if (camera != nullptr && (camera->dirty & kCameraViewDirty)) camera->UpdateView();
  if (!DrawMatrix(camera != nullptr ? &camera->view : nullptr, &draw)) return;
  GlobalShaderParams& params = core.shaderParams;
  params.world = draw;
  params.matrixDirty |= kDirtyAllMatrices;
  // Only the library, the texture list and the flags change for this draw, and only these three
  // are restored after it.
  DrawParams saved = core.drawParams;
  core.drawParams.materialLibrary = materials_;
  core.drawParams.textureList = textures_;
  // Each use flag is set only when its resource is present.
  if (materials_ == nullptr) core.drawParams.flags &= ~kDrawUseMaterials;
  else core.drawParams.flags |= kDrawUseMaterials;
  if (textures_ == nullptr) core.drawParams.flags &= ~kDrawBindTextures;
  else core.drawParams.flags |= kDrawBindTextures;
  // Lit particle effects merge the lights around the spawn position into the shader parameters and
  // upload them before drawing.
  if (particles_->Flags() & kParticleEffectLit) {
    if (LightManager* lights = VfxLinks().lightManager()) {
      lights->MergeLights(Vec4{params_.position.x, params_.position.y, params_.position.z, 0.5f}, params);
      params.UploadLights();
    }
  }
  engine.DrawEffect(particles_);
  core.drawParams.flags = saved.flags;
  core.drawParams.materialLibrary = saved.materialLibrary;
  core.drawParams.textureList = saved.textureList;
}
