/*
 * Implements the shared life of a running effect. Begin takes the spawn parameters and the record,
 * turns an opponent binding into a character binding, and may attach a light whose motion comes
 * from the light bank. Each frame, UpdateTime picks the step, UpdatePosition follows the anchor,
 * UpdateLight steps the light's animation, and FireTimedEvents spawns effects, event lists or
 * effect groups through the manager. FadeOut is the soft end: it fires the end events and marks
 * the instance ended. End lets the light go, puts back the post-effect binding and leaves the
 * instance idle. SetDrawValues and VfxDrawValues save the frame's shader values before one draw
 * and restore them after it.
 */
#include "battle/vfx/VfxEffect.h"

#include <cmath>
#include <cstring>

#include "battle/chara/BattleEntity.h"
#include "battle/vfx/VfxBvsTable.h"
#include "battle/vfx/VfxLinks.h"
#include "battle/vfx/VfxManager.h"
#include "battle/vfx/VfxModelContainer.h"
#include "battle/vfx/VfxModelEffect.h"
#include "graphics/render/GlobalShaderParams.h"
#include "graphics/view/Camera.h"
#include "graphics/view/LightSource.h"
#include "io/EmbContainer.h"

namespace {

// Distance along the view direction at which camera-front effects are placed.
constexpr float kFrontDistance = 6.0f;
constexpr int32_t kLightTypeEffect = 3;
constexpr uint32_t kLightModeQuadratic = 2;

// A zero-length vector gives the zero vector instead of dividing by zero; w is always 0.
Vec4 Normalised(const Vec4& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (length <= 0.0f) return Vec4{0, 0, 0, 0};
  return Vec4{v.x / length, v.y / length, v.z / length, 0};
}

// These three ids step by the global frame step in UpdateTime, not by a player's step.
bool IsScreenEffect(VfxEffectId id) {
  return id == kVfxScreenModel || id == kVfxScreenEmitter || id == kVfxScreenModelSpecial;
}

}  // namespace

VfxModelEffect* VfxAsModelEffect(void* object) {
  auto* entity = static_cast<BattleEntity*>(object);
  // A null object gives null, and so does any entity whose kind is not 2.
  if (entity == nullptr || entity->GetKind() != 2) return nullptr;
  return static_cast<VfxModelEffect*>(entity);
}

// Making both matrices equal and clearing firstFrame_ means the next UpdateTime skips its
// first-frame path, and FireTimedEvents uses t - step instead of -0.1.
void VfxEffect::SetTransform(const Mat44& matrix) {
  previousWorld_ = matrix;
  world_ = matrix;
  firstFrame_ = 0;
}

void VfxEffect::Begin(VfxEffectId id, const VfxSpawnParams& params, const VfxParamRecord* record,
                      const uint8_t* lightBank, uint32_t lightBankSize) {
  // With a null record nothing is taken, so the instance's state is left as it was.
  if (record == nullptr) return;
  id_ = id;
  params_ = params;
  record_ = record;
  flags_ = record->flags;
  bindingKind_ = record->bindingKind;
  VfxBattleLinks& links = VfxLinks();
  // When the opponent's character exists, the effect becomes bound to it and takes its player,
  // facing and object. Otherwise the opponent flag stays.
  if (flags_ & kVfxBoundToOpponent) {
    if (BattleEntity* opponent = links.character(params_.opponent)) {
      flags_ = (flags_ & ~kVfxBoundToOpponent) | kVfxBoundToCharacter;
      params_.player = params_.opponent;
      params_.facing = opponent->GetFacing();
      params_.boundObject = opponent;
    }
  }
  // Facing 1 replaces the node with the bound character's mirrored part index.
  if ((flags_ & kVfxBoundToCharacter) && params_.facing == 1 && params_.boundObject != nullptr) {
    params_.node = BoundEntity()->GetMirroredPartIndex(params_.node);
  }
  // UpdatePosition repeats this every frame, so a ground effect stays at y 0.
  if (flags_ & kVfxOnGround) params_.position.y = 0.0f;
  if ((flags_ & kVfxCarriesLight) && lightBank != nullptr) {
    const EmbContainer bank(lightBank, lightBankSize);
    const uint8_t* motion = bank.ItemData(record->lightIndex);
    const uint32_t size = bank.ItemSize(record->lightIndex);
    // The motion needs the 4-byte "#EMA" tag plus a 2-byte version, 6 bytes in all, and only
    // version -2 attaches a light. memcpy reads the version without any alignment demand.
    if (motion != nullptr && size >= 6 && std::memcmp(motion, "#EMA", 4) == 0) {
      int16_t version;
      std::memcpy(&version, motion + 4, 2);
      if (version == -2) AttachLight(motion, size);
    }
  }
}

void VfxEffect::AttachLight(const uint8_t* motion, uint32_t size) {
  // createLight may give null; the effect then carries no light.
  light_ = VfxLinks().createLight();
  if (light_ == nullptr) return;
  if (LightSource* source = light_->GetLightSource()) {
    source->type = kLightTypeEffect;
    source->attenuationMode = kLightModeQuadratic;
  }
  light_->SetMotionData(motion, size);
  // Held effects loop the light. Following effects get speed 0 because UpdateLight sets their
  // frame itself.
  light_->SetLoop((flags_ & kVfxHold) ? 1 : 0);
  if (flags_ & kVfxFollow) light_->SetMotionSpeed(0.0f);
  light_->SetTranslation(params_.position);
}

void VfxEffect::ReleaseLight(int32_t releaseType) {
  if (light_ == nullptr) return;
  // Speed goes back to 1 before the release, undoing the 0 that following effects got.
  light_->SetMotionSpeed(1.0f);
  light_->SetRelease(releaseType, 0);
  light_ = nullptr;
}

// The light's frame either plays by itself or follows the bound character or instance; running
// past an animation's last frame moves to the next one, and past the last one the light is let
// go. An animation whose last frame is 0 cannot be stepped through: its frame stays at 0.
void VfxEffect::UpdateLight() {
  if (light_ == nullptr) return;
  VfxBattleLinks& links = VfxLinks();
  light_->SetTranslation(params_.position);
  int32_t index = light_->GetMotionIndex();
  float frame = light_->GetMotionFrame();
  // Only following, non-held effects copy their frame from the bound character or instance. All
  // others play at the step of player -1.
  if (!(flags_ & kVfxHold) && (flags_ & kVfxFollow)) {
    if (flags_ & kVfxBoundToCharacter) {
      frame = FixedToFloat(links.motionFrame(BoundEntity()));
    } else if (flags_ & kVfxBoundToInstance) {
      VfxModelEffect* instance = VfxAsModelEffect(params_.boundObject);
      // If the instance is gone or not live, the light is left unchanged this frame.
      if (instance == nullptr || !instance->IsLive()) return;
      index = instance->GetMotionIndex();
      Fixed f = 0;
      instance->GetFrame(&f);
      frame = FixedToFloat(f);
      light_->SetMotion(index);
    }
  } else {
    light_->SetMotionSpeed(FixedToFloat(links.playerFrameStep(-1)));
  }
  float last = light_->GetLastFrame();
  // Example: last 30 and frame 65 gives frame 35, and the index moves to the next animation; if
  // its last frame is 40, 35 < 40 ends the loop. A held effect on record_->loopIndex keeps
  // subtracting on the same animation, so 65 becomes 5.
  while (last > 0.0f && frame >= last) {
    frame -= last;
    const bool held = (flags_ & kVfxHold) && record_ != nullptr && index == record_->loopIndex;
    if (held) continue;
    ++index;
    // Past the last animation the light is released with type 3 and dropped.
    if (index >= light_->GetAnimationCount()) {
      light_->SetMotionSpeed(1.0f);
      light_->SetRelease(3, 0);
      light_ = nullptr;
      return;
    }
    light_->SetMotion(index);
    last = light_->GetLastFrame();
  }
  if (last <= 0.0f) frame = 0.0f;
  light_->SetMotionFrame(frame);
}

// Effects with none of the three binding flags keep their position and return 1.
int32_t VfxEffect::UpdatePosition(Camera* camera) {
  if (flags_ & kVfxBoundToCharacter) {
    if (params_.boundObject == nullptr) return 0;
    params_.position = *BoundEntity()->GetPointPosition(params_.node);
  } else if (flags_ & kVfxBoundToInstance) {
    VfxModelEffect* instance = VfxAsModelEffect(params_.boundObject);
    if (instance == nullptr || !instance->IsLive()) return 0;
    params_.position = *instance->GetPointPosition(params_.node);
    // An instance-bound effect also takes on the instance's visibility.
    visible_ = instance->IsVisible();
  } else if (flags_ & kVfxInFrontOfCamera) {
    if (camera == nullptr) return 0;
    const Vec4 forward = Normalised(Vec4{camera->interest.x - camera->eye.x,
                                         camera->interest.y - camera->eye.y,
                                         camera->interest.z - camera->eye.z, 0});
    // Example: eye (0,1,0) and interest (0,1,10) give forward (0,0,1) and position (0,1,6).
    params_.position = Vec4{camera->eye.x + forward.x * kFrontDistance,
                            camera->eye.y + forward.y * kFrontDistance,
                            camera->eye.z + forward.z * kFrontDistance, 1.0f};
  }
  if (flags_ & kVfxOnGround) params_.position.y = 0.0f;
  return 1;
}

int32_t VfxEffect::UpdateTime() {
  VfxBattleLinks& links = VfxLinks();
  // Returns 0 in three cases: the bound character is stopped and the record says to stop with it;
  // the first frame, which only copies world_ into previousWorld_; or a step of 0.
  if ((flags_ & kVfxBoundToCharacter) && (flags_ & kVfxStopsWithCharacter) &&
      links.isStopped(BoundEntity()) != 0) {
    return 0;
  }
  if (firstFrame_) {
    previousWorld_ = world_;
    firstFrame_ = 0;
    return 0;
  }
  if (IsScreenEffect(id_)) {
    step_ = links.frameStep();
  } else if (flags_ & kVfxBoundToCharacter) {
    step_ = links.playerFrameStep(params_.player);
    // The player's step is scaled by the character's script speed, but only when the speed is
    // above 0 and kVfxUnscaledTime is clear.
    if (!(flags_ & kVfxUnscaledTime)) {
      const Fixed speed = links.scaledScriptSpeed(BoundEntity());
      if (speed > 0) step_ = FixedMul(step_, speed);
    }
  } else {
    step_ = links.playerFrameStep(-1);
  }
  return step_ != 0;
}

void VfxEffect::FireTimedEvents(float time) {
  if (record_ == nullptr) return;
  // Example: time 2.0 with step 0.5 fires events in (1.5, 2.0]. On the first frame an event at 0
  // fires because -0.1 < 0.
  const float previous = firstFrame_ ? -0.1f : time - FixedToFloat(step_);
  // record_ is checked on every pass, so the loop stops if it is cleared, as End does, while
  // events fire.
  for (int32_t i = 0; i < record_->eventCount && record_ != nullptr; ++i) {
    const VfxTimedEvent* event = VfxBvsTable::TimedEventOf(*record_, i);
    if (event != nullptr && previous < event->time && event->time <= time) FireTimedEvent(*event);
  }
}

void VfxEffect::FireEndEvents() {
  if (record_ == nullptr) return;
  for (int32_t i = 0; i < record_->eventCount; ++i) {
    const VfxTimedEvent* event = VfxBvsTable::TimedEventOf(*record_, i);
    if (event != nullptr && event->time == -1.0f) FireTimedEvent(*event);
  }
}

void VfxEffect::FireTimedEvent(const VfxTimedEvent& event) {
  VfxManager* manager = VfxLinks().manager();
  // Nothing fires once the instance has ended or without a manager. For this reason FadeOut fires
  // its end events before it sets kVfxEnded.
  if ((flags_ & kVfxEnded) || manager == nullptr) return;
  if (event.kind == 0) {
    // Kind 0 spawns the id held in value from a copy of this instance's parameters, with the node
    // mirrored when facing is 1.
    VfxSpawnParams copy = params_;
    if ((flags_ & kVfxBoundToCharacter) && copy.facing == 1 && copy.boundObject != nullptr) {
      copy.node = BoundEntity()->GetMirroredPartIndex(copy.node);
    }
    const int32_t handle = manager->SpawnEffect(static_cast<uint32_t>(event.value), &copy);
    if (handle == -1) return;
    // Bits 24-27 of the handle give the container kind. Only kind 0, a model effect, is moved to
    // this instance's world matrix.
    const int32_t kind = (handle >> 24) & 15;
    if (kind == 0) {
      VfxModelContainer* models = manager->GetModelContainer();
      if (VfxModelEffect* spawned = models != nullptr ? models->GetInstance(handle) : nullptr) {
        spawned->SetTransform(world_);
      }
    }
  } else if (event.kind == 1) {
    // Kind 1 plays an event list with eight zero arguments for this player's character. Kind 2
    // plays an effect group with these parameters.
    const int32_t argument[8] = {};
    manager->PlayEventList(event.value, argument, VfxLinks().character(params_.player));
  } else if (event.kind == 2) {
    manager->PlayEffectGroup(event.value, &params_);
  }
}

void VfxEffect::End(int32_t mode) {
  // Release type 3 when ending with a nonzero mode or when the record asks for it, else type 2.
  ReleaseLight((mode != 0 || (flags_ & kVfxLightReleasedAtOnce)) ? 3 : 2);
  id_ = 0;
  if (record_ != nullptr) {
    // Only an instance that began with a record puts back its post-effect binding.
    EndBinding();
    record_ = nullptr;
  }
  // After this reset IsIdle is true; flags_ keeps its last value until the next Begin.
  params_.Init();
  step_ = 0;
  firstFrame_ = 1;
  visible_ = 1;
}

void VfxEffect::FadeOut() {
  ReleaseLight(2);
  // The end events fire before kVfxEnded is set, because FireTimedEvent ignores ended instances.
  // Clearing hold and no-total-time lets the animation run out; following stops unless
  // kVfxSoftStopFollowing is set.
  if (flags_ & kVfxClearsFadeOnSoftEnd) VfxLinks().clearColorFadeFlags(params_.player, 0x900);
  FireEndEvents();
  flags_ |= kVfxEnded;
  flags_ &= ~(kVfxHold | kVfxNoTotalTime);
  if (!(flags_ & kVfxSoftStopFollowing)) flags_ &= ~(kVfxFollow | kVfxRecomputeTransform);
  SoftEndKind();
}

bool VfxEffect::MatchesInstance(VfxEffectId id, int32_t player, int32_t node) const {
  return id_ == id && params_.player == player && params_.node == node;
}

bool VfxEffect::MatchesBound(const void* object, int32_t node) const {
  // A null object never matches; node -1 matches any node; ended instances never match.
  return object != nullptr && object == params_.boundObject &&
         (node == -1 || node == params_.node) && !(flags_ & kVfxEnded);
}

bool VfxEffect::MatchesPlayer(int32_t player, int32_t node) const {
  // Only records with one of the three stop flags match a player stop.
  return (flags_ & (kVfxEndsAtOnce | kVfxSoftStop | kVfxSoftStopFollowing)) != 0 &&
         params_.player == player && (node == -1 || node == params_.node) && !(flags_ & kVfxEnded);
}

int32_t VfxEffect::CullNearCamera(Camera* camera) {
  if (camera == nullptr) return 0;
  const Vec4 d{params_.position.x - camera->eye.x, params_.position.y - camera->eye.y,
               params_.position.z - camera->eye.z, 0};
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  const Vec4 view = Normalised(Vec4{camera->interest.x - camera->eye.x,
                                    camera->interest.y - camera->eye.y,
                                    camera->interest.z - camera->eye.z, 0});
  const Vec4 dn = Normalised(d);
  // Depth is the offset's length times its cosine with the view direction. Example: eye at the
  // origin looking along +z and the effect at (0,0,0.5) give depth 0.5, which is hidden. Points
  // behind the eye give negative depth and are hidden too.
  const float depth = length * (view.x * dn.x + view.y * dn.y + view.z * dn.z);
  if (depth < 1.0f) {
    visible_ = 0;
    return 1;
  }
  return 0;
}

void VfxEffect::ScreenAlign(Camera* camera) {
  const float level = VfxLinks().effectLevel();
  // Levels below 0.001 leave the position alone.
  if (camera == nullptr || level < 0.001f) return;
  // A dirty view or projection is rebuilt first so the matrices used below are current.
  if (camera->dirty & kCameraViewDirty) camera->UpdateView();
  if (camera->dirty & kCameraProjectionDirty) camera->UpdateProjection();
  Mat44 viewProjection;
  Mat44Multiply(viewProjection, camera->view, camera->projection);
  Mat44 m;
  Mat44Multiply(m, world_, viewProjection);
  const Vec4 anchor = Anchor();
  Vec4 viewPoint{anchor.x, anchor.y, anchor.z, 1.0f};
  Vec4Transform(viewPoint, viewPoint, camera->view);
  const float depth = viewPoint.z;
  // An anchor at or behind the eye, with view depth below 0.001, leaves the position alone.
  if (depth < 0.001f) return;
  Vec4 c{m.m[3][0], m.m[3][1], m.m[3][2], m.m[3][3]};
  // The clip-space x is scaled by (w / depth - 1) * level + 1: at level 1 that is w / depth, at
  // level 0 it is 1. After mapping back, only position.x changes.
  c.x = c.x * ((c.w / depth - 1.0f) * level + 1.0f);
  Mat44 inverse;
  Mat44Inverse(inverse, viewProjection);
  Vec4Transform(c, c, inverse);
  params_.position.x = c.w != 0.0f ? c.x / c.w : c.x;
}

Vec4 VfxEffect::Anchor() const {
  if ((flags_ & kVfxBoundToCharacter) && params_.boundObject != nullptr) return *BoundEntity()->GetPointPosition(0);
  return params_.position;
}

VfxDrawValues VfxEffect::SetDrawValues(GlobalShaderParams& params, float animation) const {
  // The values are saved before any change, so Restore after the draw puts back the frame's own
  // values.
  const VfxDrawValues saved = VfxDrawValues::Save(params);
  if (flags_ & kVfxScreenAligned) {
    params.fixedProjectionSwitch = 0;
  } else {
    const Vec4 anchor = Anchor();
    params.fixedProjectionSwitch = 1;
    params.projectionReference = Vec4{anchor.x, anchor.y, anchor.z, VfxLinks().effectLevel()};
  }
  params.elapsed = Vec4{animation, 0.0f, 0.0f, 0.0f};
  return saved;
}

VfxDrawValues VfxDrawValues::Save(const GlobalShaderParams& params) {
  return VfxDrawValues{params.fixedProjectionSwitch, params.projectionReference, params.elapsed};
}

void VfxDrawValues::Restore(GlobalShaderParams& params) const {
  params.fixedProjectionSwitch = fixedProjection;
  params.projectionReference = reference;
  params.elapsed = animation;
}
