/*
 * Base behaviour for objects driven by an action script. It resets object state, forwards script
 * queries to the script player and applies movement records. Entry flags decide which velocity,
 * acceleration and speed survive a new entry. Stop and shake timers count down by frame steps.
 * Script boxes are allocated or reused per owner mask and key in possibly shared pools; each frame
 * they are reshaped from body points and released by owner mask. Base conditions and script
 * commands are resolved here, and commands are routed to the sound, VFX and other battle modules.
 * It also defines the shared zero vector and identity matrix that BattleEntity's defaults return.
 */
#include "battle/chara/BattleObject.h"

#include <cstring>

#include "battle/BattleSoundManager.h"
#include "battle/BattleSystem.h"
#include "battle/chara/ActionScriptFormat.h"
#include "battle/chara/ActionScriptPlayer.h"
#include "battle/chara/CollisionBoxPool.h"
#include "battle/vfx/VfxManager.h"

namespace {

constexpr float kBoxEpsilon = 1.1920929e-7f;

// Script command kinds the base handles.
enum BaseCommandKind : uint16_t {
  kCommandVoice = 0,
  kCommandSound = 2,
  kCommandNotifyCharacters = 3,
  kCommandNotifyStage = 4,
  kCommandNotifyHud = 5,
  kCommandEventList = 6,
  kCommandNotifyCamera = 7,
  kCommandNotifyEffectObjects = 8,
};

// memcpy reads script bytes that may not be aligned for an int32_t.
int32_t ReadS32(const uint8_t* data) {
  int32_t value;
  std::memcpy(&value, data, sizeof value);
  return value;
}

// The payload pointer travels as an integer. A missing module makes the call do nothing.
void NotifyModule(int32_t module, int32_t argument, const void* data, BattleObject* sender) {
  BattleModule* target = BattleSystem::Instance().GetModule(module);
  if (target != nullptr) target->Notify(argument, reinterpret_cast<intptr_t>(data), sender);
}

Vec4 Normalised(const Vec4& v) {
  Vec4 out;
  Vec4Normalize(out, v);
  return out;
}

}  // namespace

// One static instance is shared by every default accessor, so callers must only read it.
const Vec4* ZeroVector() {
  static const Vec4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
  return &zero;
}

const Mat44* IdentityMatrix() {
  static const Mat44 identity = [] {
    Mat44 m;
    Mat44Identity(m);
    return m;
  }();
  return &identity;
}

// Sizes are taken as absolute values. Anything below float epsilon becomes 0.15, so a box never
// collapses: -0.4 gives 0.4 and 0 gives 0.15.
float BoxHalfSize(float value) {
  const float size = value < 0.0f ? -value : value;
  return size < kBoxEpsilon ? 0.15f : size;
}

BattleObject::BattleObject() {
  movement_.Reset();
  scriptScale_ = 0;
  stopTimer_ = StopTimer{};
  shakeTimer_ = ShakeTimer{};
  ResetObject(1);
}

// With full set, the script player and pool pointers are cleared and nothing is released.
// Otherwise the pointers are kept and each pool is reset. Enable and script masks return to all
// bits set, the scale to one and the script index to -1.
void BattleObject::ResetObject(int32_t full) {
  position_ = previousPosition_ = relativePosition_ = previousRelativePosition_ = Vec4{};
  if (full) scriptPlayer_ = nullptr;
  actionStarted_ = 1;
  previousActionStarted_ = 0;
  stateFlags_ = 0;
  for (int32_t& word : objectWords_) word = 0;
  movement_.Reset();
  for (CollisionBoxPool*& pool : boxPools_) {
    if (full) pool = nullptr;
    else if (pool != nullptr) pool->Reset();
  }
  boxOwnerMask_ = 0;
  boxEnableMask_ = 0xFFFFFFFFu;
  conditionFlags_[0] = conditionFlags_[1] = 0;
  scriptValue_ = 0;
  scriptScale_ = kFixedOne;
  scriptIndex_ = -1;
  for (int32_t& counter : scriptCounters_) counter = 0;
  scriptMask_ = 0xFFFFFFFFu;
  stopTimer_ = StopTimer{};
  shakeTimer_ = ShakeTimer{};
}

const void* BattleObject::GetScript() const {
  return scriptPlayer_ != nullptr ? scriptPlayer_->GetScript() : nullptr;
}

const ScriptEntryHeader* BattleObject::GetScriptEntry(int32_t i) const {
  return ::GetScriptEntry(GetScript(), i);
}

const ScriptTrack* BattleObject::FindScriptTrack(int32_t i, int32_t kind) const {
  const ScriptEntryHeader* entry = GetScriptEntry(i);
  // The track table lies at a byte offset from the entry header; an offset of 0 means the entry
  // has no tracks. The search returns the first track of the kind.
  if (entry == nullptr || entry->trackTableOffset == 0) return nullptr;
  const auto* tracks = reinterpret_cast<const ScriptTrack*>(
      reinterpret_cast<const uint8_t*>(entry) + entry->trackTableOffset);
  for (int32_t t = 0; t < entry->trackCount; ++t) {
    if (tracks[t].kind == kind) return &tracks[t];
  }
  return nullptr;
}

int32_t BattleObject::GetScriptEntryIndex() const {
  return scriptPlayer_ != nullptr ? scriptPlayer_->GetEntryIndex() : -1;
}

// The output is always written; it is 0 when there is no script player.
void BattleObject::GetScriptFrame(Fixed* out) const {
  *out = 0;
  if (scriptPlayer_ != nullptr) scriptPlayer_->GetFrame(out);
}

int32_t BattleObject::IsStoppedForScript() const {
  // An entry flagged kEntryIgnoresStop keeps running while the object is stopped.
  if (scriptPlayer_ != nullptr && (scriptPlayer_->GetEntryFlags() & kEntryIgnoresStop)) return 0;
  return IsStopped();
}

int32_t BattleObject::IsScriptEnded() const {
  return scriptPlayer_ != nullptr ? scriptPlayer_->IsEnded() : 0;
}

void BattleObject::OnScriptStart(int32_t) {}

void BattleObject::OnMotionTrack(int32_t, int32_t, int32_t, float) {}

void BattleObject::OnBlendTrack(int32_t, int32_t, const float*, const float*, float) {}

void BattleObject::OnMovementTrack(const MovementRecord* record) {
  const Vec4 velocity = {record->velocityX, record->velocityY, 0.0f, 0.0f};
  const Vec4 acceleration = {record->accelerationX, record->accelerationY, 0.0f, 0.0f};
  // Records carry only x and y; the mirror flag lets the movement flip x.
  movement_.ApplyRecord(velocity, acceleration, record->mode, IsMirrored());
}

void BattleObject::SetStopTimer(Fixed t) {
  stopTimer_.remaining = stopTimer_.initial = t;
  // A time of zero or below leaves the timer not running.
  stopTimer_.running = t > 0;
}

void BattleObject::SetShakeTimer(Fixed t) {
  shakeTimer_.remaining = shakeTimer_.initial = t;
  shakeTimer_.running = t > 0;
  shakeTimer_.direction = IsMirrored();
}

void BattleObject::PlayMotion(int32_t n) {
  if (n < 0 || scriptPlayer_ == nullptr) return;
  scriptPlayer_->Play(n, 0);
  scriptPlayer_->Seek(0, -1);
  // An entry started outside the script update runs its frame-0 events in this same frame.
  if (actionStarted_ == 0) {
    scriptPlayer_->Update(0);
    scriptPlayer_->RunInstantTracks();
  }
  previousActionStarted_ = actionStarted_;
  actionStarted_ = 1;
}

// For each axis, velocity and acceleration, both current and pending, are zeroed along with their
// 4-bit mode field unless the entry keeps them. The speed goes back to one unless kept. An entry
// keeping only velocity Y, for example, stops x velocity and both accelerations.
void BattleObject::ApplyMovementFlags() {
  if (scriptPlayer_ == nullptr || !scriptPlayer_->HasCurrentEntry()) return;
  const uint32_t flags = scriptPlayer_->GetEntryFlags();
  if (!(flags & kEntryKeepSpeed)) scriptPlayer_->SetSpeed(kFixedOne);

  Vec4 velocity = movement_.GetVelocity();
  Vec4 pendingVelocity = movement_.GetPendingVelocity();
  Vec4 acceleration = movement_.GetAcceleration();
  Vec4 pendingAcceleration = movement_.GetPendingAcceleration();
  uint32_t mode = movement_.GetModeWord();
  if (!(flags & kEntryKeepVelocityX)) {
    velocity.x = pendingVelocity.x = 0.0f;
    mode &= ~(15u << kModeShiftVelocityX);
  }
  if (!(flags & kEntryKeepVelocityY)) {
    velocity.y = pendingVelocity.y = 0.0f;
    mode &= ~(15u << kModeShiftVelocityY);
  }
  if (!(flags & kEntryKeepAccelerationX)) {
    acceleration.x = pendingAcceleration.x = 0.0f;
    mode &= ~(15u << kModeShiftAccelerationX);
  }
  if (!(flags & kEntryKeepAccelerationY)) {
    acceleration.y = pendingAcceleration.y = 0.0f;
    mode &= ~(15u << kModeShiftAccelerationY);
  }
  movement_.SetVelocity(velocity);
  movement_.SetPendingVelocity(pendingVelocity);
  movement_.SetAcceleration(acceleration);
  movement_.SetPendingAcceleration(pendingAcceleration);
  movement_.SetModeWord(mode);
}

void BattleObject::StepMovement(Fixed dt) {
  // Pending values are latched before the step, so records applied this frame move the object in
  // this same step.
  movement_.LatchVelocity();
  movement_.LatchAcceleration();
  movement_.SetLockFlags(stateFlags_);
  movement_.Step(position_, FixedToFloat(dt));
}

// For example, 2.5 remaining with a step of 1 leaves 1.5 running, while 0.5 remaining leaves 0 and
// stops the timer. Only a negative step can raise remaining above initial, and then initial
// follows it.
void BattleObject::TickStopTimer(Fixed step) {
  const Fixed before = stopTimer_.remaining - step;
  stopTimer_.remaining = before > 0 ? before : 0;
  if (stopTimer_.remaining > stopTimer_.initial) stopTimer_.initial = stopTimer_.remaining;
  stopTimer_.running = before > 0;
}

void BattleObject::TickShakeTimer(Fixed step) {
  const Fixed before = shakeTimer_.remaining - step;
  shakeTimer_.remaining = before > 0 ? before : 0;
  if (shakeTimer_.remaining > shakeTimer_.initial) shakeTimer_.initial = shakeTimer_.remaining;
  shakeTimer_.running = before > 0;
}

// Frees every box of this owner mask in every pool. It also returns the enable mask, condition
// flags and counters to their reset values.
void BattleObject::ReleaseBoxes() {
  for (CollisionBoxPool* pool : boxPools_) {
    if (pool != nullptr) pool->FreeMatching(boxOwnerMask_, kMatchAllBits);
  }
  boxEnableMask_ = 0xFFFFFFFFu;
  conditionFlags_[0] = conditionFlags_[1] = 0;
  for (int32_t& counter : scriptCounters_) counter = 0;
}

// Boxes stay allocated, so SetBoxFromScript can reactivate them by key.
void BattleObject::DeactivateBoxes() {
  for (CollisionBoxPool* pool : boxPools_) {
    if (pool != nullptr) pool->SetActiveMatching(0, boxOwnerMask_, kMatchAllBits);
  }
}

void BattleObject::SetBoxFromScript(const ScriptBoxRecord* record, int32_t hitClass, int32_t key) {
  // A negative enable bit means the box is always allowed.
  if (record->enableBit >= 0 && !(GetBoxEnableMask() & (1u << (record->enableBit & 31)))) return;
  CollisionBoxPool* pool = GetBoxPool(record->pool);
  if (pool == nullptr) return;
  for (CollisionBox* box = pool->GetFirst(); box != nullptr; box = box->GetNext()) {
    auto* data = static_cast<ScriptBoxData*>(box->GetUserData());
    // A box with the same key and owner is reactivated and marked not fresh, so the record is not
    // copied again.
    if (data != nullptr && data->key == key && box->GetOwnerMask() == boxOwnerMask_) {
      box->SetActiveFlag(1);
      data->fresh = 0;
      return;
    }
  }
  CollisionBox* box = pool->Allocate(boxOwnerMask_, 0, 1);
  // A full pool leaves the box unset.
  if (box == nullptr) return;
  auto* data = static_cast<ScriptBoxData*>(box->GetUserData());
  if (data != nullptr) {
    data->motionDirection = Vec4{};
    data->owner = this;
    std::memcpy(&data->record, record, sizeof(ScriptBoxRecord));
    data->hitClass = static_cast<int16_t>(hitClass);
    data->key = key;
    data->counter = 0;
    data->fresh = 1;
  }
  // Condition flags change only when a new box is created.
  SetConditionFlags(1, 0, 0xFFFFFFFFu);
}

void BattleObject::UpdateBoxShapes() {
  const int32_t mirrored = IsMirrored();
  const Vec4 position = *GetPosition();
  const Vec4 previousPosition = *GetPreviousPosition();
  const float pointZeroX = GetPointPosition(0)->x;
  float frontX;
  // The front edge is the smaller x when mirrored and the larger otherwise. Unmirrored, position
  // 1.0 and point 0 at 1.4 give 1.4.
  if (mirrored) frontX = position.x < pointZeroX ? position.x : pointZeroX;
  else frontX = position.x > pointZeroX ? position.x : pointZeroX;

  for (int32_t k = 0; k < kBoxPoolCount; ++k) {
    CollisionBoxPool* pool = boxPools_[k];
    if (pool == nullptr) continue;
    for (CollisionBox* box = pool->FirstActive(); box != nullptr; box = box->NextActive()) {
      auto* data = static_cast<ScriptBoxData*>(box->GetUserData());
      // Pools may be shared (effect objects of one player): each object shapes its own boxes.
      if (data == nullptr || data->owner != this) continue;
      const ScriptBoxRecord& r = data->record;
      int32_t a = r.pointA;
      int32_t b = r.pointB < 0 ? a : r.pointB;
      if (mirrored) {
        a = GetMirroredPartIndex(a);
        b = GetMirroredPartIndex(b);
      }
      Vec4 p = *GetPointPosition(a);
      Vec4 q = *GetPointPosition(b);
      Vec4 now;
      Vec4Sub(now, q, position);
      Vec4 before;
      Vec4Sub(before, *GetPreviousPointPosition(a), previousPosition);
      Vec4 motion;
      // Motion is measured against the object's position, so moving the whole body does not count;
      // it runs from point a's previous offset to point b's current one.
      Vec4Sub(motion, now, before);
      data->motionDirection = Normalised(motion);

      Vec4 axis;
      Vec4Sub(axis, q, p);
      axis.w = 0.0f;
      // Points that coincide give a zero axis, so the axis falls back to straight up.
      if (Vec3Dot(axis, axis) > kBoxEpsilon) axis = Normalised(axis);
      else axis = Vec4{0.0f, 1.0f, 0.0f, 0.0f};
      Vec4 side;
      Vec3Cross(side, axis, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
      // Boxes in pool 0 have both ends moved to the front edge in x.
      if (k == 0) p.x = q.x = frontX;

      Vec4 offset = {mirrored ? -r.offsetX : r.offsetX, r.offsetY, r.offsetZ, 0.0f};
      // Unless the world-axes flag is set, the offset is read in the box's own frame: x along the
      // side, y along the axis. Its x is negated when mirrored.
      if (!(r.flags & kBoxOffsetInWorldAxes)) {
        offset = Vec4{side.x * offset.x + axis.x * offset.y, side.y * offset.x + axis.y * offset.y,
                      side.z * offset.x + axis.z * offset.y, 0.0f};
      }
      Vec4AddInPlace(p, offset);
      Vec4AddInPlace(q, offset);
      Vec4Scale(side, BoxHalfSize(r.halfWidth));
      Vec4Scale(axis, BoxHalfSize(r.halfLength));
      Vec4 corners[4];
      // The corners form a rectangle around the p–q segment, halfWidth to each side and extended
      // halfLength past each end.
      corners[0] = Vec4{p.x + side.x - axis.x, p.y + side.y - axis.y, p.z + side.z - axis.z, p.w};
      corners[1] = Vec4{p.x - side.x - axis.x, p.y - side.y - axis.y, p.z - side.z - axis.z, p.w};
      corners[2] = Vec4{q.x - side.x + axis.x, q.y - side.y + axis.y, q.z - side.z + axis.z, q.w};
      corners[3] = Vec4{q.x + side.x + axis.x, q.y + side.y + axis.y, q.z + side.z + axis.z, q.w};
      box->SetShape(corners);
    }
  }
}

int32_t BattleObject::TestBaseCondition(const void* record) {
  ScriptConditionElement element;
  std::memcpy(&element, record, sizeof element);
  // Kind 1 tests bit 0, kind 2 bit 1 and kind 3 that neither is set. Kind 0 is always true and
  // kind 12 is true outside fighting; any other kind is false.
  switch (element.kind) {
    case 0:
      return 1;
    case 1:
      return (GetConditionFlags(element.argument) & 1) != 0;
    case 2:
      return (GetConditionFlags(element.argument) & 2) != 0;
    case 3:
      return (GetConditionFlags(element.argument) & 3) == 0;
    case 12:
      return BattleSystem::Instance().IsFighting() == 0;
    default:
      return 0;
  }
}

void BattleObject::ExecuteBaseScriptCommand(const void* record) {
  ScriptCommandRecord command;
  std::memcpy(&command, record, sizeof command);
  // The payload starts 4 bytes after the record's start.
  const void* data = static_cast<const uint8_t*>(record) + 4;
  switch (command.kind) {
    case kCommandVoice:
      // Voice and sound play only for an argument of at most 1, and their handles are dropped.
      if (command.argument <= 1) {
        uint32_t handle;
        PlayVoice(ReadS32(command.data), 0, nullptr, &handle);
      }
      break;
    case kCommandSound:
      if (command.argument <= 1 && ReadS32(command.data) >= 0) {
        uint32_t handle;
        PlaySound(nullptr, ReadS32(command.data), 0, &handle);
      }
      break;
    case kCommandNotifyCharacters:
      NotifyModule(kModuleCharacters, command.argument, data, this);
      break;
    case kCommandNotifyStage:
      NotifyModule(kModuleStage, command.argument, data, this);
      break;
    case kCommandNotifyHud:
      NotifyModule(kModuleHud, command.argument, data, this);
      break;
    case kCommandNotifyCamera:
      NotifyModule(kModuleCamera, command.argument, data, this);
      break;
    case kCommandNotifyEffectObjects:
      NotifyModule(kModuleEffectObjects, command.argument, data, this);
      break;
    case kCommandEventList: {
      auto* vfx = static_cast<VfxManager*>(BattleSystem::Instance().GetModule(kModuleVfx));
      if (vfx != nullptr) vfx->PlayEventList(command.argument, data, this);
      break;
    }
    default:
      break;
  }
}

void BattleObject::PlayVoice(int32_t cue, int32_t arg, const Vec4* position, uint32_t* out) {
  *out = kEmptySoundHandle;
  if (cue < 0) return;
  // The channel is the player index plus 2. Without a given position the object's own position is
  // used.
  PlayBattleSound(out, GetPlayerIndex() + 2, GetVoiceSheetSlot(), cue, arg,
                  position != nullptr ? position : &position_);
}

void BattleObject::PlaySound(const Vec4* position, int32_t cue, int32_t arg, uint32_t* out) {
  *out = kEmptySoundHandle;
  if (cue < 0) return;
  PlayBattleSound(out, GetPlayerIndex() + 2, kSystemSoundSheet, cue, arg,
                  position != nullptr ? position : &position_);
}

void PlayBattleSound(uint32_t* out, int32_t channel, int32_t sheet, int32_t cue, int32_t arg,
                     const Vec4* position) {
  auto* sound = static_cast<BattleSoundManager*>(BattleSystem::Instance().GetModule(kModuleSound));
  // Without a sound module the handle keeps whatever the caller put in it.
  if (sound == nullptr) return;
  sound->PlaySound(out, channel, sheet, cue, arg, position);
}
