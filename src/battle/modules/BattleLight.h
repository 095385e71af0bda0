#pragma once
// One named light of the battle: a light record of the battle's LightManager, optionally animated
// by a light motion, placed by its own offset and rotation and, for kind 1, by the light module's
// transform. Lights live in the module's list; a light that is no longer alive is removed by the
// next "LIGHT MAIN".
#include <cstdint>

#include "battle/vfx/VfxLinks.h"
#include "core/Vec4.h"

class Motion;
class BattleLights;
struct LightSource;
struct Mat44;

// Playback modes.
enum BattleLightMode : int32_t {
  kLightModePlay = 0,      // loop or hold
  kLightModeOnce = 1,      // play once, then die
  kLightModeSequence = 2,  // play the following animations in turn, then die
  kLightModeTimed = 3,     // live for a number of frames
};

constexpr uint32_t kLightAlive = 0x80000000u;
constexpr uint32_t kLightSkipAdvance = 0x100;
constexpr uint32_t kLightHasMotion = 0x1;
constexpr uint32_t kLightLoop = 0x2;
constexpr uint32_t kLightQueuedLoop = 0x4;
// Kept for the drawing of screen reflections; the light module itself does not read it.
constexpr uint32_t kLightReflectScreen = 0x8;
constexpr int32_t kLightNameCapacity = 32;

// The visual effects drive a light through VfxBattleLight (light motions of their effects).
class BattleLight : public VfxBattleLight {
 public:
  BattleLight(BattleLights* owner, LightSource* record, int32_t kind);
  ~BattleLight() override;
  BattleLight(const BattleLight&) = delete;
  BattleLight& operator=(const BattleLight&) = delete;

  // Removes the light through its module.
  void Release();
  // Binds light motion data (null unbinds): has-motion set and animation 0 selected. False when
  // the data is not a usable motion.
  bool SetMotion(const void* ema, uint32_t size);
  // Time 0 and the animation's length, when bound and the index exists.
  bool SelectAnimation(int32_t index);
  bool SelectAnimationByName(const char* name);
  void SetTime(float time) { time_ = time; }
  void SetSpeed(float speed) { speed_ = speed; }
  void QueueAnimation(int32_t index, int32_t loop);
  float GetTime() const { return time_; }
  float GetSpeed() const { return speed_; }
  // The motion's animation index, -1 without data.
  int32_t GetAnimation() const;
  float GetLength() const;
  // The mode, with the remaining life for mode 3 (else 0).
  int32_t GetMode(float* life) const;
  Vec4* Position() { return &position_; }
  Vec4* Direction() { return &direction_; }
  Vec4* Offset() { return &offset_; }
  const Vec4* RecordPosition() const;
  const Vec4* RecordDirection() const;
  const char* GetName() const { return name_; }
  void SetName(const char* name);
  void SetMode(int32_t mode, float life);
  void SetPosition(const Vec4& v) { position_ = v; }
  void SetDirection(const Vec4& v) { direction_ = v; }
  void SetOffset(const Vec4& v) { offset_ = v; }
  void SetRotation(float x, float y, float z);
  const float* GetRotation() const { return rotation_; }
  void SetKind(int32_t kind) { kind_ = kind; }
  void SetReflectScreen(int32_t on) { flags_ = on != 0 ? (flags_ | kLightReflectScreen) : (flags_ & ~kLightReflectScreen); }

  // ---- VfxBattleLight ----
  LightSource* GetLightSource() override { return record_; }
  void SetMotionData(const void* ema, uint32_t size) override { SetMotion(ema, size); }
  void SetLoop(int32_t loop) override;
  void SetMotionSpeed(float speed) override { speed_ = speed; }
  void SetTranslation(const Vec4& position) override { offset_ = position; }
  void SetMotion(int32_t index) override { SelectAnimation(index); }
  void SetMotionFrame(float frame) override { time_ = frame; }
  void SetRelease(int32_t type, int32_t time) override { SetMode(type, static_cast<float>(time)); }
  int32_t GetMotionIndex() override { return GetAnimation(); }
  float GetMotionFrame() override { return time_; }
  float GetLastFrame() override { return GetLength(); }
  int32_t GetAnimationCount() override;

  // One frame of "LIGHT MAIN": time, mode, motion, placement.
  void Update(float step, const Mat44& moduleTransform);

  bool IsAlive() const { return (flags_ & kLightAlive) != 0; }
  void Kill() { flags_ &= ~kLightAlive; }
  int32_t GetKind() const { return kind_; }
  int32_t GetOwner() const { return owner_; }
  void SetOwner(int32_t owner) { owner_ = owner; }
  uint32_t GetFlags() const { return flags_; }
  LightSource* GetRecord() const { return record_; }
  int32_t GetQueuedAnimation() const { return queued_; }

  BattleLight* previous = nullptr;
  BattleLight* next = nullptr;

 private:
  bool AtEnd() const;
  void Advance(float step);
  void Wrap();
  void ClampTime();
  void StartQueued();
  void UpdateOnce(float step);
  void UpdateSequence(float step);
  void UpdatePlay(float step);
  void Place(const Mat44& moduleTransform);
  float FrameCount() const;

  char name_[kLightNameCapacity] = {};
  BattleLights* module_;
  LightSource* record_;
  Motion* motion_ = nullptr;
  int32_t kind_;
  int32_t mode_ = kLightModePlay;
  int32_t owner_ = 1;
  Vec4 position_;
  Vec4 direction_;
  Vec4 offset_ = {0, 0, 0, 0};
  float rotation_[3] = {0, 0, 0};
  int32_t animation_ = 0;
  float speed_ = 1.0f;
  float time_ = 0.0f;
  float length_ = 0.0f;
  uint32_t flags_ = kLightAlive | kLightSkipAdvance;
  int32_t queued_ = -1;
  float life_ = 0.0f;
};
