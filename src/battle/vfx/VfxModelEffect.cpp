/*
 * Runs one pooled model effect. Each Update places the effect, advances its time through the first
 * motion's animations and the second motion, and poses the model into the instance's own pose
 * buffer. It then caches the named nodes' world matrices and positions, fires timed events and
 * updates any carried light. Draw renders that pose buffer later with the effect's materials,
 * textures and merged lights, putting the material and texture lists and draw values back
 * afterwards. An effect bound to another instance copies that instance's motion index and frame
 * instead of stepping its own time, and Drive lets an effect object set position, direction,
 * animation and frame directly.
 */
#include "battle/vfx/VfxModelEffect.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "battle/vfx/VfxLinks.h"
#include "battle/vfx/VfxManager.h"
#include "core/Quat.h"
#include "graphics/material/MaterialLibrary.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/model/Motion.h"
#include "graphics/model/PoseBuffer.h"
#include "graphics/render/RenderCore.h"
#include "graphics/render/Renderer.h"
#include "graphics/view/Camera.h"
#include "graphics/view/LightManager.h"
#include "platform/video/RenderStates.h"

namespace {

constexpr uint32_t kLayerBgVfx = 6;
constexpr uint32_t kLayerVfx = 20;
constexpr float kHalfPi = 1.5707964f;
constexpr uint32_t kPoseCopyAll = 63;
constexpr uint32_t kCullClockwise = 2;
constexpr uint32_t kCullCounterClockwise = 3;

Vec4 Normalised(const Vec4& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A zero-length vector normalises to zero rather than dividing by zero.
  if (length <= 0.0f) return Vec4{0, 0, 0, 0};
  return Vec4{v.x / length, v.y / length, v.z / length, 0};
}

Vec4 Cross(const Vec4& a, const Vec4& b) {
  // Uses only x, y and z; the result's w is 0.
  return Vec4{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0};
}

// Animation i's last frame as 16.16: (frame count - 1) x 65536.
Fixed AnimationLimit(Motion& motion, int32_t index) {
  // Side effect: the motion is left set to this animation.
  motion.SetAnimation(index);
  const int32_t frames = motion.FrameCount();
  // 31 frames give 30 x 65536 = 1966080; a single frame gives 0.
  return frames > 1 ? static_cast<Fixed>((frames - 1) * 65536) : 0;
}

}  // namespace

// pose_ comes from aligned_alloc, so free releases it.
VfxModelEffect::~VfxModelEffect() { std::free(pose_); }

bool VfxModelEffect::AllocatePose(int32_t nodes, int32_t meshes, int32_t materials) {
  std::free(pose_);
  const size_t bytes = PoseBuffer::Size(nodes, materials, meshes);
  // aligned_alloc needs a size that is a multiple of the alignment, so the byte count is rounded
  // up to 16: 100 bytes become 112.
  pose_ = static_cast<PoseBuffer*>(std::aligned_alloc(16, (bytes + 15) & ~static_cast<size_t>(15)));
  // On failure pose_ stays null, and PoseNodes and Draw then do nothing for this instance.
  if (pose_ == nullptr) return false;
  InitPoseBuffer(nodes, materials, pose_, meshes, 0);
  return true;
}

const Vec4* VfxModelEffect::GetPreviousPosition() {
  // The translation row of the world matrix saved at the last UpdateTransform, with w set to 1.
  previousPosition_ = Vec4{previousWorld_.m[3][0], previousWorld_.m[3][1], previousWorld_.m[3][2], 1};
  return &previousPosition_;
}

const Vec4* VfxModelEffect::GetPointPosition(int32_t i) {
  // An out-of-range index gets the shared zero vector.
  if (i < 0 || i >= kVfxNamedNodeCount) return ZeroVector();
  return &resource_.nodes[i].position;
}

const Vec4* VfxModelEffect::GetPreviousPointPosition(int32_t i) {
  if (i < 0 || i >= kVfxNamedNodeCount) return ZeroVector();
  return &resource_.nodes[i].previousPosition;
}

const Mat44* VfxModelEffect::GetPointMatrix(int32_t i) {
  if (i < 0 || i >= kVfxNamedNodeCount) return IdentityMatrix();
  return &resource_.nodes[i].world;
}

const Mat44* VfxModelEffect::GetPreviousPointMatrix(int32_t i) {
  if (i < 0 || i >= kVfxNamedNodeCount) return IdentityMatrix();
  return &resource_.nodes[i].previousWorld;
}

int32_t VfxModelEffect::Update(Camera* camera) {
  // When a following effect's position update answers 0, the effect either ends at once or starts
  // fading and keeps updating this frame.
  if ((flags_ & kVfxFollow) && UpdatePosition(camera) == 0) {
    if (flags_ & kVfxEndsAtOnce) return 0;
    FadeOut();
  }
  // Orientation and placement are computed on the first frame; only following or recomputing
  // effects redo them every frame.
  if (firstFrame_ || (flags_ & (kVfxFollow | kVfxRecomputeTransform))) UpdateTransform(camera);
  // 0 means the motions ran out: the effect is finished and nothing is posed.
  if (AdvanceTime() == 0) return 0;
  Pose(camera);
  PoseNodes();
  UpdateBinding(FixedToFloat(frame_));
  // With a first motion, timed events use the time summed over all animations so far, not the
  // frame within the current one.
  FireTimedEvents(resource_.firstMotion != nullptr ? MotionTime() : FixedToFloat(frame_));
  if (flags_ & kVfxCarriesLight) UpdateLight();
  return 1;
}

void VfxModelEffect::UpdateTransform(Camera* camera) {
  // previousWorld_ keeps last frame's matrix for GetPreviousPosition.
  previousWorld_ = world_;
  Mat44Identity(world_);
  if (flags_ & kVfxModelOrient) {
    if (flags_ & kVfxModelOrientSide) {
      Quat q;
      // Facing 1 turns +90 degrees about z; any other facing turns -90.
      QuatRotationXYZ(q, 0, 0, params_.facing == 1 ? kHalfPi : -kHalfPi);
      Mat44FromQuat(world_, q);
    } else if (flags_ & kVfxModelOrientDirection) {
      Quat q;
      // Rotates +Y onto the normalised direction.
      QuatRotationArc(q, Vec4{0, 1, 0, 0}, Normalised(params_.direction));
      Mat44FromQuat(world_, q);
    } else if (flags_ & kVfxBoundToCharacter) {
      // Without a bound object here, or a live bound instance below, the method returns early:
      // world_ stays identity and no position is written this frame.
      if (params_.boundObject == nullptr) return;
      // The bound entity's world matrix times the matrix of node params_.node.
      Mat44Multiply(world_, *BoundEntity()->GetWorldMatrix(), *BoundEntity()->GetPointMatrix(params_.node));
    } else if (flags_ & kVfxBoundToInstance) {
      VfxModelEffect* instance = VfxAsModelEffect(params_.boundObject);
      if (instance == nullptr || !instance->IsLive()) return;
      Mat44Multiply(world_, *instance->GetWorldMatrix(), *instance->GetPointMatrix(params_.node));
    }
    // Only the rotation part is kept; the translation comes from params below.
    world_.m[3][0] = world_.m[3][1] = world_.m[3][2] = 0.0f;
  }
  if ((flags_ & kVfxScreenAligned) && camera != nullptr) {
    // The translation is written before ScreenAlign and again after it, so the final translation
    // is params_.position whatever ScreenAlign leaves in that row.
    world_.m[3][0] = params_.position.x;
    world_.m[3][1] = params_.position.y;
    world_.m[3][2] = params_.position.z;
    ScreenAlign(camera);
  }
  world_.m[3][0] = params_.position.x;
  world_.m[3][1] = params_.position.y;
  world_.m[3][2] = params_.position.z;
  world_.m[3][3] = params_.position.w;
}

// The first motion walks its animations: a frame past an animation's last frame carries into the
// next one, and past the last animation the effect finishes (or stays on it when held). An
// animation of a single frame has nothing to carry: the frame stays at its limit.
int32_t VfxModelEffect::AdvanceTime() {
  // Extra-pass effects step neither their frame nor their total time here; only the animation walk
  // below applies to them.
  if (!(flags_ & kVfxExtraPass)) {
    VfxModelEffect* instance = VfxAsModelEffect(params_.boundObject);
    const bool driven = (flags_ & kVfxBoundToInstance) && (flags_ & (kVfxFollow | kVfxRecomputeTransform)) &&
                        !(flags_ & kVfxEnded);
    // When bound to an instance, following or recomputing, and not yet ended, the motion index and
    // frame are copied from the bound instance instead of stepped.
    if (driven) {
      if (instance != nullptr && instance->IsLive()) {
        motionIndex_ = instance->GetMotionIndex();
        instance->GetFrame(&frame_);
        // When held, the copied index is clamped to the record's loop index.
        if (record_ != nullptr && (flags_ & kVfxHold) && motionIndex_ > record_->loopIndex) {
          motionIndex_ = record_->loopIndex;
        }
      }
    } else {
      frame_ += step_;
    }
    // Total time feeds LifeFraction.
    if (!(flags_ & kVfxNoTotalTime)) totalTime_ += step_;
  }
  Motion* first = resource_.firstMotion;
  if (first != nullptr) {
    // Example: animations of 31 and 21 frames (limits 30 and 20), index 0, frame 35. 35 exceeds
    // 30, so frame becomes 5 and index 1; 5 is within 20, so the walk stops. Held on loop index 0,
    // the frame also becomes 5 but the index stays 0, so the animation repeats.
    for (;;) {
      const int32_t count = first->AnimationCount();
      if (count <= 0) return 0;
      if (motionIndex_ >= count) {
        // Past the last animation a normal effect finishes, while an extra-pass effect stays on
        // the last one.
        if (!(flags_ & kVfxExtraPass)) return 0;
        motionIndex_ = count - 1;
      }
      const Fixed limit = AnimationLimit(*first, motionIndex_);
      if (frame_ <= limit) break;
      const bool held = (flags_ & kVfxHold) && record_ != nullptr && motionIndex_ == record_->loopIndex;
      // A limit of 0 cannot be subtracted. The frame is pinned at 0 when held, or on the last
      // animation of an extra-pass effect; otherwise the walk moves to the next animation keeping
      // the frame.
      if (limit <= 0) {
        if (held || ((flags_ & kVfxExtraPass) && motionIndex_ == count - 1)) {
          frame_ = limit;
          break;
        }
        ++motionIndex_;
        continue;
      }
      frame_ -= limit;
      if (!held) ++motionIndex_;
    }
    const Fixed limit = AnimationLimit(*first, motionIndex_);
    first->SetFrame(static_cast<uint32_t>(frame_ < limit ? frame_ : limit));
  }
  if (Motion* second = resource_.secondMotion) {
    second->SetAnimation(0);
    // With a first motion, the second follows the summed motion time capped at its end. Alone, it
    // decides the lifetime, and the effect finishes once the frame passes its end.
    const Fixed end = second->FrameCount() > 1 ? static_cast<Fixed>((second->FrameCount() - 1) * 65536) : 0;
    Fixed frame;
    if (first != nullptr) {
      const Fixed time = FixedFromFloat(MotionTime());
      frame = time < end ? time : end;
    } else {
      if (frame_ > end) return 0;
      frame = frame_;
    }
    second->SetFrame(static_cast<uint32_t>(frame));
  }
  return 1;
}

float VfxModelEffect::MotionTime() const {
  Motion* first = resource_.firstMotion;
  // Without a first motion, the time is just the current frame.
  if (first == nullptr) return FixedToFloat(frame_);
  float time = 0.0f;
  const int32_t current = first->AnimationIndex();
  // Sums (frame count - 1) of every animation before the current index: index 1 after a 31-frame
  // animation, at frame 5.0, gives 30 + 5 = 35. The loop changes the motion's selected animation,
  // so that selection is put back afterwards.
  for (int32_t i = 0; i < motionIndex_ && i < first->AnimationCount(); ++i) {
    first->SetAnimation(i);
    time += static_cast<float>(first->FrameCount() > 1 ? first->FrameCount() - 1 : 0);
  }
  first->SetAnimation(current);
  return time + FixedToFloat(frame_);
}

void VfxModelEffect::Pose(Camera* camera) {
  ModelInstance* model = resource_.model;
  if (model == nullptr) return;
  Mat44 w = world_;
  if ((flags_ & kVfxModelBillboard) && camera != nullptr) {
    // A dirty view is refreshed first, because the up vector is read from it.
    if (camera->dirty & kCameraViewDirty) camera->UpdateView();
    const Vec4 up{camera->view.m[0][1], camera->view.m[1][1], camera->view.m[2][1], 0};
    // forward points from the camera eye to the effect, and side completes the basis with the
    // camera's up.
    const Vec4 forward = Normalised(Vec4{params_.position.x - camera->eye.x,
                                         params_.position.y - camera->eye.y,
                                         params_.position.z - camera->eye.z, 0});
    const Vec4 side = Cross(up, forward);
    Mat44 basis = {{{side.x, up.x, forward.x, 0}, {side.y, up.y, forward.y, 0},
                    {side.z, up.z, forward.z, 0}, {0, 0, 0, 1}}};
    Mat44 inverse;
    Mat44Inverse(inverse, basis);
    // The world is premultiplied by the inverse of that camera basis.
    Mat44Multiply(w, inverse, world_);
  }
  if ((flags_ & kVfxModelMirrored) && params_.facing == 1) {
    // Negating the first row mirrors the model along its local x axis for facing 1.
    for (float& v : w.m[0]) v = -v;
  }
  // Kept for PoseNodes, which places node positions with it.
  placement_ = w;
  model->AdvancePose(kAdvanceSkeletal);
  Mat44Copy(model->Root(), w);
  // SecondRoot receives the inverse of the placement.
  Mat44Inverse(model->SecondRoot(), w);
  if (Motion* first = resource_.firstMotion) {
    // The animation is selected again and the frame clamped to its limit before sampling.
    first->SetAnimation(motionIndex_);
    const Fixed limit = first->FrameCount() > 1 ? static_cast<Fixed>((first->FrameCount() - 1) * 65536) : 0;
    first->SetFrame(static_cast<uint32_t>(frame_ < limit ? frame_ : limit));
    first->Update();
    model->ApplyMotion(*first);
  }
  if (Motion* second = resource_.secondMotion) {
    if (flags_ & kVfxModelSecondMotionMode4) second->SetInterpolation(4);
    second->Update();
    model->ApplyMotion(*second);
  }
  model->SolveIk();
  model->CommitPose();
  // Draw renders from this copy, not from the model's current pose.
  if (pose_ != nullptr) CopyPoseBuffer(model->CurrentPose(), *pose_, kPoseCopyAll);
}

void VfxModelEffect::PoseNodes() {
  if (pose_ == nullptr) return;
  for (VfxNodeRecord& record : resource_.nodes) {
    // Records with a negative node index are skipped and keep their matrices.
    if (record.node < 0) continue;
    record.previousWorld = record.world;
    // A node index beyond the pose's count keeps last frame's world matrix.
    if (record.node < pose_->nodeCount) record.world = pose_->World()[record.node];
    record.previousPosition = record.position;
    Vec4 p{record.world.m[3][0], record.world.m[3][1], record.world.m[3][2], 1.0f};
    // The node's translation, placed by placement_, becomes its position, with w set to 1.
    Vec4Transform(p, p, placement_);
    record.position = Vec4{p.x, p.y, p.z, 1.0f};
  }
}

void VfxModelEffect::Draw(Camera* camera) {
  (void)camera;
  // Nothing is drawn while firstFrame_ is set, without a model or pose buffer, or while hidden.
  if (resource_.model == nullptr || pose_ == nullptr || firstFrame_ || !visible_) return;
  RenderCore& core = Renderer::Instance().Core();
  RenderContext& context = core.GetCurrentContext();
  // kVfxScreenModel draws in the background effect layer and every other id in the effect layer;
  // the second-pass flag selects 2 instead of 0.
  context.SetSortKey(context.sortKey.level, id_ == kVfxScreenModel ? kLayerBgVfx : kLayerVfx,
                     (flags_ & kVfxModelSecondPass) ? 2 : 0, 1);
  context.CommitSortKey();
  GlobalShaderParams& params = core.shaderParams;
  // The draw values set from the life fraction are saved and restored at the end.
  const VfxDrawValues saved = SetDrawValues(params, LifeFraction());
  // The world is identity because the placement already reaches the pose through the model's root.
  Mat44Identity(params.world);
  params.matrixDirty |= kDirtyAllMatrices;
  MaterialLibrary* savedMaterials = core.drawParams.materialLibrary;
  TextureList* savedTextures = core.drawParams.textureList;
  // The material and texture lists are swapped only when the resource has them, and are put back
  // after rendering.
  if (resource_.materials != nullptr) core.drawParams.materialLibrary = resource_.materials;
  if (resource_.textures != nullptr) core.drawParams.textureList = resource_.textures;
  if (LightManager* lights = VfxLinks().lightManager()) {
    lights->MergeLights(Vec4{params_.position.x, params_.position.y, params_.position.z, 0.5f}, params);
    params.UploadLights();
  }
  const bool mirrored = params_.facing == 1;
  // Facing 1 switches to clockwise culling for the render, then back to counter-clockwise.
  if (mirrored) context.SetCullMode(kCullClockwise);
  resource_.model->Render(core, PosePair{pose_, pose_});
  if (mirrored) context.SetCullMode(kCullCounterClockwise);
  core.drawParams.materialLibrary = savedMaterials;
  core.drawParams.textureList = savedTextures;
  saved.Restore(params);
}

// How far the effect is through its animation: total time over the resource's length (0 for a
// resource without length). Looping or held effects run past 1.
float VfxModelEffect::LifeFraction() const {
  if (resource_.frameCount == 0) return 0.0f;
  return static_cast<float>(static_cast<double>(totalTime_) / static_cast<double>(resource_.frameCount));
}

void VfxModelEffect::FireTimedEvent(const VfxTimedEvent& event) {
  VfxManager* manager = VfxLinks().manager();
  // No events fire once the effect has ended or when no manager exists; kinds other than 0, 1 and
  // 2 are ignored.
  if ((flags_ & kVfxEnded) || manager == nullptr) return;
  if (event.kind == 0) {
    manager->SpawnEffect(static_cast<uint32_t>(event.value), &params_);
  } else if (event.kind == 1) {
    // Event lists get a zeroed argument record and this effect as their object.
    const int32_t argument[8] = {};
    manager->PlayEventList(event.value, argument, static_cast<BattleEntity*>(this));
  } else if (event.kind == 2) {
    manager->PlayEffectGroup(event.value, &params_);
  }
}

void VfxModelEffect::Drive(const Vec4& position, const Vec4& direction, int32_t index, Fixed frame,
                           Camera* camera) {
  params_.position = position;
  params_.direction = direction;
  if (index == motionIndex_) {
    // Within the same animation, only forward movement adds to total time: frame 10 to 12 adds 2,
    // and 12 to 10 adds nothing. A change of animation adds one frame.
    const Fixed advance = frame - frame_;
    totalTime_ += advance > 0 ? advance : 0;
  } else {
    totalTime_ += kFixedOne;
  }
  frame_ = frame;
  motionIndex_ = index;
  // The transform is recomputed at once with the new position and direction.
  UpdateTransform(camera);
}

void VfxModelEffect::End(int32_t mode) {
  for (VfxNodeRecord& record : resource_.nodes) {
    // The node matrices are reset to identity before the resource is cleared, so point matrix
    // queries on this slot answer identity afterwards.
    Mat44Identity(record.world);
    Mat44Identity(record.previousWorld);
  }
  resource_ = VfxModelResource{};
  // The motion index, frame and total time go back to 0, so a reused slot starts from the
  // beginning.
  motionIndex_ = 0;
  frame_ = 0;
  totalTime_ = 0;
  VfxEffect::End(mode);
}
