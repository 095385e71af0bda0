/*
 * Builds and runs one stage object from stage-pack data. The Set*Data calls only store pointers,
 * and drop whatever was built from an older pointer. Create and CreateShadow then build whatever
 * is missing, from the data that is set. Each frame, Update positions the object, advances its
 * motion and cross-fade, poses the model and rebuilds its collision volumes, then updates the
 * objects it holds. Update sets the world-dirty and pose-dirty state bits, and they let
 * UpdateWorldMatrix and UpdatePose skip work that nothing has changed. Draw picks a path by draw
 * kind and restores the shared draw parameters it changed.
 */
#include "battle/stage/StageObject.h"

#include <strings.h>

#include <cstring>
#include <initializer_list>

#include "battle/stage/StageColiPool.h"
#include "battle/stage/StageTexturePool.h"
#include "graphics/material/MaterialLibrary.h"
#include "graphics/model/ModelData.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/model/Motion.h"
#include "graphics/model/Skeleton.h"
#include "graphics/render/Renderer.h"
#include "graphics/resource/TextureList.h"
#include "graphics/view/LightManager.h"
#include "battle/BattleSystem.h"

namespace {

// Added per frame step to crossfade_, so at step 1 a cross-fade lasts about 15 frames.
constexpr float kCrossfadeStep = 1.0f / 15.0f;

// Only row 3 is written, so rows 0-2 keep the rotation already built into the matrix.
void SetTranslation(Mat44& m, const Vec4& t) {
  m.m[3][0] = t.x;
  m.m[3][1] = t.y;
  m.m[3][2] = t.z;
  m.m[3][3] = 1.0f;
}

// Nulls the caller's pointer, so a later Create sees the model as missing and builds it again.
void DeleteModel(ModelInstance*& model) {
  if (model != nullptr) model->Delete();
  model = nullptr;
}

void DeleteMotion(Motion*& motion) {
  if (motion != nullptr) motion->Delete();
  motion = nullptr;
}

}  // namespace

StageObject::StageObject(StageObjectWorld* world, uint32_t seed) : world_(world), random_(seed) {
  Mat44Identity(holdMatrix);
  Mat44Identity(look_.savedNeck);
  Mat44Identity(look_.savedHead);
  look_.angles = Vec4{0, 0, 0, 0};
}

StageObject::~StageObject() { ReleaseResources(); }

// Only a different pointer drops the model; the same pointer with another size keeps it and just
// stores the size.
void StageObject::SetModelData(const void* data, uint32_t size) {
  if (data != modelData_) DeleteModel(model_);
  modelData_ = data;
  modelSize_ = size;
}

void StageObject::SetMaterialData(const void* data, uint32_t size) {
  // The object owns its material library and deletes it directly, unlike textures, which go back
  // to the pool.
  if (data != materialData_ && materials_ != nullptr) {
    delete materials_;
    materials_ = nullptr;
  }
  materialData_ = data;
  materialSize_ = size;
}

void StageObject::SetMotionData(const void* data, uint32_t size) {
  // Both motions are built from the same data, so both are dropped together.
  if (data != motionData_) {
    DeleteMotion(motion_);
    DeleteMotion(crossfadeMotion_);
  }
  motionData_ = data;
  motionSize_ = size;
}

void StageObject::SetTextureData(const void* data, uint32_t size, uint32_t key) {
  if (data != textureData_ && textures_ != nullptr) {
    // Pooled texture lists are released, not deleted; without a pool the pointer is simply
    // dropped.
    if (StageTexturePool* pool = world_->TexturePool()) pool->Release(textures_);
    textures_ = nullptr;
  }
  textureData_ = data;
  textureSize_ = size;
  textureKey_ = key;
}

void StageObject::SetShadowModelData(const void* data, uint32_t size) {
  if (data != shadowModelData_) DeleteModel(shadowModel_);
  shadowModelData_ = data;
  shadowModelSize_ = size;
}

void StageObject::SetShadowTextureData(const void* data, uint32_t size, uint32_t key) {
  if (data != shadowTextureData_ && shadowTextures_ != nullptr) {
    if (StageTexturePool* pool = world_->TexturePool()) pool->Release(shadowTextures_);
    shadowTextures_ = nullptr;
  }
  shadowTextureData_ = data;
  shadowTextureSize_ = size;
  shadowTextureKey_ = key;
}

void StageObject::CreateAll() {
  Create();
  CreateShadow();
}

// Each part is built only when it is missing and its data is set. A call after one Set*Data
// therefore rebuilds just the part that was dropped.
void StageObject::Create() {
  if (model_ == nullptr && modelData_ != nullptr) {
    model_ = ModelInstance::Create(modelData_, modelSize_);
    if (model_ != nullptr) {
      const Skeleton& skeleton = model_->Model().skeleton;
      trsNode_ = SkeletonFindNode(skeleton, "TRS");
      look_.chest = SkeletonFindNode(skeleton, "CHEST");
      look_.neck = SkeletonFindNode(skeleton, "NECK");
      look_.head = SkeletonFindNode(skeleton, "HEAD");
      look_.eye = SkeletonFindNode(skeleton, "EYE");
      SetUpSwingBones();
      // A new model has neither placement nor pose yet; both are forced on the next update.
      state_ |= kObjWorldDirty | kObjPoseDirty;
    }
  }
  if (materials_ == nullptr && materialData_ != nullptr) {
    materials_ = MaterialLibrary::Create();
    // A library that fails to bind is deleted, so the next Create tries again with the same data.
    if (materials_ != nullptr && materials_->Bind(materialData_, materialSize_) != kOk) {
      delete materials_;
      materials_ = nullptr;
    }
  }
  // Runs on every call while both exist, so a rebuilt library is bound to a model that was kept.
  if (model_ != nullptr && materials_ != nullptr) model_->BindMaterials(materials_);
  if (textures_ == nullptr && textureData_ != nullptr) {
    if (StageTexturePool* pool = world_->TexturePool()) {
      textures_ = pool->Acquire(textureData_, textureSize_, textureKey_);
    }
  }
  if (motion_ == nullptr && motionData_ != nullptr) {
    motion_ = Motion::Create();
    crossfadeMotion_ = Motion::Create();
    // Both motions are kept or neither is, so crossfadeMotion_ is non-null whenever motion_ is;
    // StartCrossfade relies on this and does not check.
    if (motion_ == nullptr || crossfadeMotion_ == nullptr ||
        motion_->SetData(motionData_, motionSize_) != kOk ||
        crossfadeMotion_->SetData(motionData_, motionSize_) != kOk) {
      DeleteMotion(motion_);
      DeleteMotion(crossfadeMotion_);
    }
  }
}

void StageObject::CreateShadow() {
  if (shadowModel_ == nullptr && shadowModelData_ != nullptr) {
    shadowModel_ = ModelInstance::Create(shadowModelData_, shadowModelSize_);
  }
  if (shadowTextures_ == nullptr && shadowTextureData_ != nullptr) {
    if (StageTexturePool* pool = world_->TexturePool()) {
      shadowTextures_ = pool->Acquire(shadowTextureData_, shadowTextureSize_, shadowTextureKey_);
    }
  }
}

// Appends at the tail of the object's doubly linked list and records the owner in the volume.
void StageObject::AttachVolume(StageColiVolume* volume) {
  volume->object = this;
  volume->objectNext = nullptr;
  volume->objectPrevious = lastVolume_;
  if (lastVolume_ != nullptr) lastVolume_->objectNext = volume;
  else firstVolume_ = volume;
  lastVolume_ = volume;
}

StageColiVolume* StageObject::DetachVolume(StageColiVolume* volume) {
  // The list is searched first, so a volume that is not in this object's list is left alone and
  // null is returned.
  StageColiVolume* v = firstVolume_;
  while (v != nullptr && v != volume) v = v->objectNext;
  if (v == nullptr) return nullptr;
  if (v->objectPrevious != nullptr) v->objectPrevious->objectNext = v->objectNext;
  else firstVolume_ = v->objectNext;
  if (v->objectNext != nullptr) v->objectNext->objectPrevious = v->objectPrevious;
  else lastVolume_ = v->objectPrevious;
  v->objectPrevious = v->objectNext = nullptr;
  v->object = nullptr;
  return v;
}

void StageObject::ReleaseResources() {
  // Remove may or may not unlink the volume itself. The head check detaches it only if it is still
  // first, so each pass shortens the list and the loop ends.
  while (firstVolume_ != nullptr) {
    StageColiVolume* v = firstVolume_;
    if (v->pool != nullptr) v->pool->Remove(v);
    if (firstVolume_ == v) DetachVolume(v);
  }
  DeleteModel(model_);
  DeleteModel(shadowModel_);
  delete materials_;
  materials_ = nullptr;
  DeleteMotion(motion_);
  DeleteMotion(crossfadeMotion_);
  StageTexturePool* pool = world_->TexturePool();
  if (pool != nullptr) {
    pool->Release(textures_);
    pool->Release(shadowTextures_);
  }
  textures_ = nullptr;
  shadowTextures_ = nullptr;
  // The data pointers are cleared as well, so a later Create builds nothing until new data is set.
  modelData_ = materialData_ = textureData_ = motionData_ = shadowModelData_ = shadowTextureData_ = nullptr;
  modelSize_ = materialSize_ = textureSize_ = motionSize_ = shadowModelSize_ = shadowTextureSize_ = 0;
  textureKey_ = shadowTextureKey_ = 0;
  state_ = 0;
  Mat44Identity(holdMatrix);
  position_ = Vec4{0, 0, 0, 0};
  rotation_ = Vec4{0, 0, 0, 0};
  scale_ = 1.0f;
  motionIndex_ = -1;
  motionFrame_ = 0;
  motionSpeed_ = 1.0f;
  delete[] swing_;
  swing_ = nullptr;
  swingCount_ = 0;
  // Passing null deletes the owned reaction set.
  SetReactionSet(nullptr);
}

void StageObject::SetName(const char* text) {
  std::memset(name_, 0, sizeof name_);
  // At most 31 characters are copied, and the memset leaves the name zero-terminated.
  if (text != nullptr) std::strncpy(name_, text, sizeof name_ - 1);
}

void StageObject::SetPosition(const Vec4& p) {
  position_ = p;
  state_ |= kObjWorldDirty;
}

void StageObject::SetRotation(const Vec4& r) {
  rotation_ = r;
  state_ |= kObjWorldDirty;
}

void StageObject::SetScale(float scale) {
  // Zero, negative and unchanged scales are ignored, so they never dirty the world matrix.
  if (scale > 0 && scale != scale_) {
    scale_ = scale;
    state_ |= kObjWorldDirty;
  }
}

void StageObject::SetAttributes(uint32_t attributes) {
  // XOR detects a change of the look-at bit in either direction. The capture runs while
  // attributes_ still holds the old bits.
  if ((attributes ^ attributes_) & kObjLookAt) CaptureLookAt();
  attributes_ = attributes;
}

void StageObject::SetColorOffset(int32_t index, const Vec4& color) {
  // Indexes outside 0..3 are ignored here, while GetColorOffset wraps its index with & 3.
  if (index >= 0 && index < 4) colorOffsets_[index] = color;
}

int32_t StageObject::GetMotionFrameMax() const {
  if (motion_ == nullptr) return 0;
  if (!motion_->HasAnimation()) return -1;
  return motion_->FrameCount() - 1;
}

int32_t StageObject::FindAnimation(const char* name) const {
  if (motion_ == nullptr || name == nullptr) return -1;
  return motion_->FindAnimation(name);
}

// The cross-fade motion keeps the pose being left; the main motion blends from it.
void StageObject::StartCrossfade() {
  crossfadeMotion_->SetAnimation(motionIndex_);
  crossfadeMotion_->SetFrameF(motionFrame_);
  crossfadeMotion_->Update();
  state_ |= kObjCrossfade | kObjCrossfadeSource;
  crossfade_ = 0;
}

void StageObject::SetReactionSet(StageReactionSet* set) {
  if (set != reactionSet_) delete reactionSet_;
  reactionSet_ = set;
}

void StageObject::SetMotionIndex(int32_t index, int32_t forceMerge) {
  // An index past the last animation or equal to the current one is ignored. A negative index is
  // accepted: it clears the animation, and Update then stops advancing frames.
  if (motion_ == nullptr || index >= motion_->AnimationCount() || index == motionIndex_) return;
  const bool merge = (attributes_ & kObjMerge) != 0 || forceMerge != 0;
  // A fade starts only from a real animation to a real one, and only when no fade source is
  // captured and merging is requested. With the merge attribute set and a source already captured,
  // the running fade continues.
  if (motionIndex_ >= 0 && index >= 0 && !(state_ & kObjCrossfadeSource) && merge) {
    StartCrossfade();
  } else if (!(attributes_ & kObjMerge) || index < 0) {
    state_ &= ~(kObjCrossfade | kObjCrossfadeSource);
  }
  motionIndex_ = index;
  motionFrame_ = 0;
  if (index >= 0) {
    motion_->SetAnimation(index);
    motion_->SetFrameF(0);
  }
  state_ |= kObjPoseDirty;
}

// Frames are clamped only at the top; Update wraps or clamps the low end before calling. Update
// passes merge 0, so advancing frames never starts a cross-fade.
void StageObject::SetMotionFrame(float frame, int32_t merge) {
  if (motion_ == nullptr) return;
  if (merge != 0 && (attributes_ & kObjMerge) && motionIndex_ >= 0 && !(state_ & kObjCrossfadeSource) &&
      frame != motionFrame_) {
    StartCrossfade();
  }
  const float last = static_cast<float>(motion_->FrameCount() - 1);
  if (frame > last) frame = last;
  motionFrame_ = frame;
  motion_->SetFrameF(frame);
  state_ |= kObjPoseDirty;
}

void StageObject::Update() {
  // Without a model, the object's own work and its held objects are skipped, but the holder's
  // sibling chain still continues through it.
  if (model_ == nullptr) {
    // Objects held after this one still follow their holder.
    if (holder_ != nullptr && nextHeld != nullptr) nextHeld->Update();
    return;
  }
  // A held object is placed again every frame, because its holder's node can move.
  if (holder_ != nullptr) state_ |= kObjWorldDirty;
  UpdateWorldMatrix();
  if (reactionSet_ != nullptr && reactionsEnabled_ != 0) reactionSet_->Update(*this, world_->ReactionInputs());
  const float step = world_->FrameStep();
  if (motion_ != nullptr && motionIndex_ >= 0 && (attributes_ & kObjUpdate)) {
    // Worked numbers for FrameCount 60, so last is 59. Looping, 60.5 wraps to 1.5 and -0.5 wraps
    // to 58.5. Not looping, they clamp to 59 and 0.
    float f = motionFrame_ + motionSpeed_ * step;
    const float last = static_cast<float>(motion_->FrameCount() - 1);
    const bool loop = (attributes_ & kObjLoop) != 0;
    if (f < 0) f = loop ? last + f : 0;
    if (f > last) f = loop ? f - last : last;
    SetMotionFrame(f, 0);
  }
  if (state_ & kObjCrossfade) {
    crossfade_ += step * kCrossfadeStep;
    // Going past 1 ends the fade and clears the source bit, so the next motion change may capture
    // a new source.
    if (crossfade_ > 1.0f) {
      crossfade_ = 1.0f;
      state_ &= ~(kObjCrossfade | kObjCrossfadeSource);
    }
  }
  UpdatePose();
  for (StageColiVolume* v = firstVolume_; v != nullptr; v = v->objectNext) v->Update(world_->BaseMatrix());
  // Held objects update after the holder is posed, so they read its current node matrices.
  // nextHeld is followed only for held objects.
  if (firstHeld != nullptr) firstHeld->Update();
  if (nextHeld != nullptr && holder_ != nullptr) nextHeld->Update();
}

void StageObject::UpdatePose() {
  if (model_ == nullptr) return;
  const float step = world_->FrameStep();
  // The skeleton is re-posed only when the frame or animation changed. Blink, look-at and swing
  // bones still run on every call.
  if (motion_ != nullptr && motionIndex_ >= 0 && (state_ & kObjPoseDirty)) {
    motion_->Update();
    if ((state_ & kObjCrossfade) && crossfadeMotion_ != nullptr) {
      // The blend weight 1 - crossfade_ falls from 1 at the start of the fade to 0 at its end.
      motion_->BlendSimple(*crossfadeMotion_, 1.0f - crossfade_);
    }
    model_->ApplyMotion(*motion_);
    if (shadowModel_ != nullptr) shadowModel_->ApplyMotion(*motion_);
    // Scale is applied after the motion, because applying the motion sets the pose again.
    if (scale_ != 1.0f) {
      ApplyScale(model_);
      if (shadowModel_ != nullptr) ApplyScale(shadowModel_);
    }
    state_ &= ~kObjPoseDirty;
  }
  if (attributes_ & kObjBlink) UpdateBlink(step);
  if ((attributes_ & kObjLookAt) || look_.weight > 0) {
    UpdateLookAt(step);
  } else {
    // Look-at is off and its weight has run out, so the smoothed angles restart from zero.
    look_.angles = Vec4{0, 0, 0, 0};
  }
  UpdateSwingBones(step);
  model_->CommitPose();
  if (shadowModel_ != nullptr) shadowModel_->CommitPose();
}

void StageObject::UpdateWorldMatrix() {
  // Billboard and rotate-trace objects are placed again on every call, because the camera or
  // centre they turn toward can move.
  if (!(state_ & kObjWorldDirty) && !(attributes_ & (kObjBillboard | kObjRotateTrace))) return;
  Mat44 parent;
  Mat44Identity(parent);
  if (holder_ != nullptr && holder_->model_ != nullptr) {
    Mat44 node;
    holder_->model_->GetNodeWorldMatrix(holdNode_, node);
    // The holder's node is taken back out of base space through the inverse base matrix. The base
    // matrix is then applied once, below, for held and free objects alike.
    Mat44Multiply(holdMatrix, node, world_->InverseBaseMatrix());
    parent = holdMatrix;
  }
  Mat44MultiplySafe(parent, parent, world_->BaseMatrix());
  if (attributes_ & kObjRotateTrace) {
    TurnTowardCentre(parent);
  } else if (attributes_ & kObjBillboard) {
    TurnTowardCamera(parent);
  }
  Mat44 world;
  Mat44RotationXYZ(world, rotation_.x, rotation_.y, rotation_.z);
  SetTranslation(world, position_);
  Mat44MultiplySafe(world, world, parent);
  // The main and shadow models share one root, and each also stores its inverse.
  for (ModelInstance* model : {model_, shadowModel_}) {
    if (model == nullptr) continue;
    model->Root() = world;
    Mat44Inverse(model->SecondRoot(), world);
  }
  state_ &= ~kObjWorldDirty;
}

void StageObject::Restart() {
  // Forces both steps to run even when nothing was marked dirty.
  state_ |= kObjWorldDirty | kObjPoseDirty;
  UpdateWorldMatrix();
  UpdatePose();
}

// ---- drawing ----

void StageObject::Draw(int32_t kind, uint32_t drawFlags, uint32_t groupMask) {
  // The object draws only when its group mask meets both the world's mask and the caller's mask.
  // Invisible objects never draw.
  if ((world_->DrawMask() & groupMask_ & groupMask) == 0 || (attributes_ & kObjInvisible)) return;
  RenderCore& core = Renderer::Instance().Core();
  switch (kind) {
    case kDrawMain: {
      if (attributes_ & kObjThroughRender) return;
      const bool translucent = (attributes_ & kObjNoDepthWrite) != 0;
      // drawFlags bit 0x10 skips no-depth-write objects and bit 0x20 skips the others, so a pass
      // can draw just one of the two sets.
      if ((translucent && (drawFlags & 0x10)) || (!translucent && (drawFlags & 0x20))) return;
      DrawModel(drawFlags);
      return;
    }
    case kDrawShadow:
    case kDrawVelocity: {
      const uint32_t bit = kind == kDrawShadow ? kObjCastShadow : kObjRenderVelocity;
      // These passes prefer the shadow model and fall back to the main model.
      ModelInstance* model = shadowModel_ != nullptr ? shadowModel_ : model_;
      if (!(attributes_ & bit) || model == nullptr) return;
      core.shaderParams.skinningSwitch = (attributes_ & kObjSkinning) ? 1 : 0;
      model->Draw(core);
      core.shaderParams.skinningSwitch = 0;
      return;
    }
    case kDrawReflection:
    case kDrawRefraction:
      // 7 sets DrawModel's bits 1 (materials), 2 (textures) and 4 (lights). Both reflection and
      // refraction are gated by the reflect bit.
      if (attributes_ & kObjReflect) DrawModel(7);
      return;
    default:
      return;
  }
}

// drawFlags bits select the parts: 1 materials, 2 textures, 4 lights. Only the texture list,
// material library and flags are put back afterwards.
void StageObject::DrawModel(uint32_t drawFlags) {
  if (model_ == nullptr) return;
  RenderCore& core = Renderer::Instance().Core();
  GlobalShaderParams& block = core.shaderParams;
  // The next object must not draw with this one's textures or materials.
  const DrawParams saved = core.drawParams;
  if ((drawFlags & 2) && textures_ != nullptr) {
    core.drawParams.textureList = textures_;
    core.drawParams.flags |= kDrawBindTextures;
  }
  if ((drawFlags & 1) && materials_ != nullptr) {
    core.drawParams.materialLibrary = materials_;
    core.drawParams.flags |= kDrawUseMaterials;
  } else {
    // The skinning switch is set only when materials are not used.
    block.skinningSwitch = (attributes_ & kObjSkinning) ? 1 : 0;
  }
  LightManager* lights = BattleSystem::Instance().GetLightManager();
  if ((drawFlags & 4) && (attributes_ & kObjLighting) && lights != nullptr) {
    Mat44 trs;
    model_->GetNodeWorldMatrix(trsNode_ >= 0 ? trsNode_ : 0, trs);
    // Lights are chosen for a sphere of radius lightRadius_ at the TRS node, or at node 0 when
    // there is none.
    const Vec4 sphere{trs.m[3][0], trs.m[3][1], trs.m[3][2], lightRadius_};
    if (attributes_ & kObjMergeLights) {
      lights->MergeLights(sphere, block);
    } else {
      lights->SelectLights(sphere, 0x100, block);
    }
  } else if (!(drawFlags & 4) || !(attributes_ & kObjLighting)) {
    block.lightColor0[0] = Vec4{0, 0, 0, 0};
    block.lightColor0[1] = Vec4{0, 0, 0, 0};
  }
  block.UploadLights();
  if (attributes_ & kObjTexOffset) block.materialOverride[0] = Vec4{texOffset_[0], texOffset_[1], 0, 0};
  if (attributes_ & kObjColorOffset) {
    for (int i = 0; i < 4; ++i) block.materialOverride[4 + i] = colorOffsets_[i];
  }
  RenderContext& context = core.GetCurrentContext();
  const bool depthChange = (attributes_ & (kObjNoDepthTest | kObjNoDepthWrite)) != 0;
  if (depthChange) {
    // Depth state changes only for objects with these bits, and is reset to test and write on
    // afterwards.
    context.SetDepthState((attributes_ & kObjNoDepthTest) ? 0 : 1, (attributes_ & kObjNoDepthWrite) ? 0 : 1);
  }
  model_->Draw(core);
  if (depthChange) context.SetDepthState(1, 1);
  core.drawParams.textureList = saved.textureList;
  core.drawParams.materialLibrary = saved.materialLibrary;
  core.drawParams.flags = saved.flags;
}
