/*
 * Runs one trail effect. It holds a trail-generator instance plus the materials and textures it
 * draws with, places the trail each frame according to its flags, advances its time, and draws it
 * under its own sort key and draw parameters. Resources are either borrowed, through InitTrail
 * from the container, or owned, through BindResource. ReleaseResource frees the owned ones, while
 * End releases the trail and forgets the borrowed pointers. Update returns 0 when the generator
 * reports the trail finished, or when a lost follow target ends the effect at once.
 */
#include "battle/vfx/VfxTrailEffect.h"

#include <new>

#include "battle/chara/BattleEntity.h"
#include "battle/vfx/VfxModelEffect.h"
#include "battle/vfx/trail/TrailGenerator.h"
#include "core/Quat.h"
#include "graphics/material/Material.h"
#include "graphics/material/MaterialLibrary.h"
#include "graphics/render/RenderCore.h"
#include "graphics/render/Renderer.h"
#include "graphics/resource/TextureList.h"
#include "graphics/view/Camera.h"

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr uint32_t kLayerVfx = 20;
constexpr uint32_t kLayerLowRez = 23;
constexpr uint32_t kLayerLowRezSmoke = 24;
constexpr uint32_t kDrawDepth = 4;

}  // namespace

VfxTrailEffect::~VfxTrailEffect() { ReleaseResource(); }

void VfxTrailEffect::InitTrail(VfxEffectId id, TrailInstance* trail, MaterialLibrary* materials, TextureList* textures) {
  id_ = id;
  trail_ = trail;
  materials_ = materials;
  textures_ = textures;
  // Time restarts at zero so a reused pool slot does not carry an old age.
  totalTime_ = 0;
  float longest = 0.0f;
  for (int32_t i = 0; trail != nullptr && i < trail->segmentCount; ++i) {
    const TrailItem& item = trail->segments[i].item;
    // For example, delay 0.2, duration 1.0 and life 0.5 give 1.7; the longest segment sets the
    // expected length.
    const float length = item.delay + item.duration + item.life;
    if (length > longest) longest = length;
  }
  expectedLength_ = FixedFromFloat(longest);
}

int32_t VfxTrailEffect::BindResource(const VfxEffectEntry& entry) {
  // Any previously owned trail and libraries are dropped before binding anew.
  ReleaseResource();
  // Missing or failing trail data returns 0 and holds nothing.
  if (entry.mainData == nullptr || CheckTrailData(entry.mainData, entry.mainSize) != kOk) return 0;
  if (entry.materialSet != nullptr) {
    ownMaterials_ = new (std::nothrow) MaterialLibrary();
    // If Bind fails, the library is deleted and the trail draws without materials.
    if (ownMaterials_ != nullptr && ownMaterials_->Bind(entry.materialSet, entry.materialSize) != kOk) {
      delete ownMaterials_;
      ownMaterials_ = nullptr;
    }
  }
  if (entry.texturePack != nullptr) {
    ownTextures_ = TextureList::Create();
    if (ownTextures_ != nullptr) ownTextures_->LoadPack(entry.texturePack, entry.texturePackSize, 0);
  }
  TrailInstance* trail = TrailGenerator::Instance().CreateInstance(
      reinterpret_cast<const TrailHeader*>(entry.mainData), BoundEntity(), params_.extra);
  // The owned libraries become the ones drawn. InitTrail runs even when creation failed, and the
  // result reports whether a trail exists.
  InitTrail(entry.id, trail, ownMaterials_, ownTextures_);
  return trail != nullptr ? 1 : 0;
}

void VfxTrailEffect::ReleaseResource() {
  TrailGenerator::Instance().ReleaseInstance(trail_);
  trail_ = nullptr;
  delete ownMaterials_;
  delete ownTextures_;
  ownMaterials_ = nullptr;
  ownTextures_ = nullptr;
  materials_ = nullptr;
  textures_ = nullptr;
}

void VfxTrailEffect::End(int32_t mode) {
  // Owned libraries are kept here; only ReleaseResource or the destructor deletes them.
  TrailGenerator::Instance().ReleaseInstance(trail_);
  trail_ = nullptr;
  materials_ = nullptr;
  textures_ = nullptr;
  expectedLength_ = 0;
  totalTime_ = 0;
  VfxEffect::End(mode);
}

// The recorded points stay in the world and age out; no new point is recorded.
void VfxTrailEffect::SoftEndKind() {
  Mat44Identity(world_);
  TrailGenerator::Instance().Detach(trail_);
}

void VfxTrailEffect::UpdateTransform(Camera* camera) {
  // Last frame's matrix is kept before world_ is rebuilt.
  previousWorld_ = world_;
  Mat44Identity(world_);
  if (flags_ & kVfxTrailOrient) {
    if (flags_ & kVfxTrailOrientSide) {
      Quat q;
      // Facing 1 turns +90 degrees about z; any other facing turns -90.
      QuatRotationXYZ(q, 0, 0, params_.facing == 1 ? kHalfPi : -kHalfPi);
      Mat44FromQuat(world_, q);
    } else if (flags_ & kVfxTrailOrientDirection) {
      const Vec4& d = params_.direction;
      const float length = SqrtF(d.x * d.x + d.y * d.y + d.z * d.z);
      Quat q;
      // A zero-length direction is passed as it is, not divided by zero.
      QuatRotationArc(q, Vec4{0, 1, 0, 0}, length > 0.0f ? Vec4{d.x / length, d.y / length, d.z / length, 0} : d);
      Mat44FromQuat(world_, q);
    } else if (flags_ & kVfxBoundToCharacter) {
      // The early returns leave world_ at identity and skip the mirror, screen-align and
      // moving-origin steps for this frame.
      if (params_.boundObject == nullptr) return;
      Mat44Multiply(world_, *BoundEntity()->GetWorldMatrix(), *BoundEntity()->GetPointMatrix(params_.node));
    } else if (flags_ & kVfxBoundToInstance) {
      VfxModelEffect* instance = VfxAsModelEffect(params_.boundObject);
      if (instance == nullptr || !instance->IsLive()) return;
      Mat44Multiply(world_, *instance->GetWorldMatrix(), *instance->GetPointMatrix(params_.node));
    }
    // Only the rotation is kept here, so orientation never adds a translation.
    world_.m[3][0] = world_.m[3][1] = world_.m[3][2] = 0.0f;
  }
  if ((flags_ & kVfxTrailMirrored) && params_.facing == 1) {
    // Negating the first column of every row mirrors x for facing 1.
    for (auto& row : world_.m) row[0] = -row[0];
  }
  if ((flags_ & kVfxScreenAligned) && camera != nullptr) {
    // The spawn position is placed only so ScreenAlign can use it, and is cleared again
    // afterwards.
    world_.m[3][0] = params_.position.x;
    world_.m[3][1] = params_.position.y;
    world_.m[3][2] = params_.position.z;
    ScreenAlign(camera);
    world_.m[3][0] = world_.m[3][1] = world_.m[3][2] = 0.0f;
  }
  if (flags_ & kVfxTrailMovingOrigin) {
    // Only x follows the spawn; the generator is given the same origin the matrix uses.
    params_.position = Vec4{params_.position.x, 0, 0, 1};
    world_.m[3][0] = params_.position.x;
    world_.m[3][1] = world_.m[3][2] = 0.0f;
    TrailGenerator::Instance().SetOrigin(trail_, &params_.position, 0);
  }
}

int32_t VfxTrailEffect::Update(Camera* camera) {
  if (trail_ == nullptr) return 0;
  // A lost follow target either ends the effect now or starts a fade while updates continue.
  if ((flags_ & kVfxFollow) && UpdatePosition(camera) == 0) {
    if (flags_ & kVfxEndsAtOnce) return 0;
    FadeOut();
  }
  // The transform is computed on the first frame, and afterwards only when following or recompute
  // flags ask for it.
  if (firstFrame_ || (flags_ & (kVfxFollow | kVfxRecomputeTransform))) UpdateTransform(camera);
  // Time advances before the generator update. The new total drives binding, timed events and
  // Draw's life fraction.
  totalTime_ += step_;
  TrailGenerator& generator = TrailGenerator::Instance();
  generator.Update(trail_, FixedToFloat(step_), camera);
  const float total = FixedToFloat(totalTime_);
  UpdateBinding(total);
  FireTimedEvents(total);
  if (flags_ & kVfxCarriesLight) UpdateLight();
  return generator.IsFinished(trail_) ? 0 : 1;
}

void VfxTrailEffect::Draw(Camera*) {
  // Nothing is drawn on the first frame, while invisible, or without a trail.
  if (firstFrame_ || !visible_ || trail_ == nullptr) return;
  RenderCore& core = Renderer::Instance().Core();
  RenderContext& context = core.GetCurrentContext();
  uint32_t layer = kLayerVfx;
  if (materials_ != nullptr && materials_->MaterialAt(0) != nullptr) {
    const Material* first = materials_->MaterialAt(0);
    // The first material's low-rez flags move the trail to layer 23 or 24 instead of 20.
    if (first->renderFlags.Has(kFlagLowRez)) layer = kLayerLowRez;
    else if (first->renderFlags.Has(kFlagLowRezSmoke)) layer = kLayerLowRezSmoke;
  }
  // Second-pass trails sort with pass 3; all others use 1.
  context.SetSortKey(context.sortKey.level, layer, (flags_ & kVfxTrailSecondPass) ? 3 : 1, kDrawDepth);
  context.CommitSortKey();
  GlobalShaderParams& params = core.shaderParams;
  // For example, a total of 0.85 against an expected 1.7 gives 0.5. An expected length of 0 gives
  // 0 instead of dividing by it.
  const float life = expectedLength_ > 0 ? FixedToFloat(totalTime_) / FixedToFloat(expectedLength_) : 0.0f;
  const VfxDrawValues savedValues = SetDrawValues(params, life);
  params.world = world_;
  params.matrixDirty |= kDirtyAllMatrices;
  // The renderer's draw parameters are saved so this effect's lists apply only to the generator's
  // draw.
  const DrawParams saved = core.drawParams;
  core.drawParams.materialLibrary = materials_;
  core.drawParams.textureList = textures_;
  // The use and bind flags follow whether each list is present, so the generator never reads a
  // null list.
  if (materials_ == nullptr) core.drawParams.flags &= ~kDrawUseMaterials;
  else core.drawParams.flags |= kDrawUseMaterials;
  if (textures_ == nullptr) core.drawParams.flags &= ~kDrawBindTextures;
  else core.drawParams.flags |= kDrawBindTextures;
  TrailGenerator& generator = TrailGenerator::Instance();
  generator.renderCore = &core;
  generator.Draw(trail_);
  // The flags and lists are restored field by field, then the shader values, matching what was
  // changed above.
  core.drawParams.flags = saved.flags;
  core.drawParams.materialLibrary = saved.materialLibrary;
  core.drawParams.textureList = saved.textureList;
  savedValues.Restore(params);
}
