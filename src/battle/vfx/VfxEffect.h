#pragma once
// What every running effect shares: its spawn parameters and parameter record, how it follows a
// character, a model-effect node or the camera, how its time advances, the timed events it
// fires, the post-effect parameters it may animate, the battle light it may carry, and how it
// ends. Model, emitter and trail effects derive from it.
#include <cstdint>

#include "battle/vfx/VfxBvsFormat.h"
#include "battle/vfx/VfxEffectId.h"
#include "battle/vfx/VfxSpawnParams.h"
#include "core/Fixed.h"
#include "core/Mat44.h"

class BattleEntity;
class Camera;
class GlobalShaderParams;
class VfxBattleLight;

// Flags of a parameter record shared by every kind of effect.
constexpr uint32_t kVfxFollow = 0x00000002;
constexpr uint32_t kVfxRecomputeTransform = 0x00000004;
constexpr uint32_t kVfxBoundToCharacter = 0x00000008;
constexpr uint32_t kVfxBoundToOpponent = 0x00000010;
constexpr uint32_t kVfxBoundToInstance = 0x00000020;
constexpr uint32_t kVfxInFrontOfCamera = 0x00000040;
constexpr uint32_t kVfxLightReleasedAtOnce = 0x00000100;
constexpr uint32_t kVfxUnscaledTime = 0x00000200;
constexpr uint32_t kVfxOnGround = 0x00000400;
constexpr uint32_t kVfxHold = 0x00008000;
constexpr uint32_t kVfxNoTotalTime = 0x00010000;
constexpr uint32_t kVfxCarriesLight = 0x00020000;
constexpr uint32_t kVfxClearsFadeOnSoftEnd = 0x00040000;
constexpr uint32_t kVfxScreenAligned = 0x00200000;  // also: no draw reference
constexpr uint32_t kVfxEndsAtOnce = 0x00400000;
constexpr uint32_t kVfxSoftStop = 0x00800000;
constexpr uint32_t kVfxSoftStopFollowing = 0x01000000;
constexpr uint32_t kVfxUnique = 0x02000000;
constexpr uint32_t kVfxStopsWithCharacter = 0x04000000;
constexpr uint32_t kVfxBindingRepeats = 0x20000000;
constexpr uint32_t kVfxExtraPass = 0x40000000;
constexpr uint32_t kVfxEnded = 0x80000000;

// The frame parameters one effect draw sets for itself: the draw reference (the fixed projection
// about the effect's anchor, by the effect level) and the material animation value that the
// Elapsed binders send to c95. They are put back after the draw, so the later draws of the frame
// (other effects, the HUD's 2D projection) are not pulled toward this effect's anchor.
struct VfxDrawValues {
  int32_t fixedProjection;
  Vec4 reference;
  Vec4 animation;

  static VfxDrawValues Save(const GlobalShaderParams& params);
  void Restore(GlobalShaderParams& params) const;
};

// Post-effect binding kinds.
enum VfxBindingKind : int32_t {
  kVfxBindNone = 0, kVfxBindRadialBlur, kVfxBindPlayerBlur, kVfxBindVfxBlur, kVfxBindFocus,
  kVfxBindSelfShadow,
};

class VfxEffect {
 public:
  VfxEffect() { params_.Init(); }
  virtual ~VfxEffect() = default;

  virtual void SetTransform(const Mat44& matrix);
  virtual void SetVisible(int32_t value) { visible_ = value; }
  VfxEffectId GetId() const { return id_; }
  uint32_t GetFlags() const { return flags_; }
  const Mat44& GetWorldMatrix() const { return world_; }
  const VfxSpawnParams& GetParams() const { return params_; }
  const VfxParamRecord* GetRecord() const { return record_; }
  int32_t IsVisible() const { return visible_; }
  int32_t GetBindingKind() const { return bindingKind_; }
  bool IsIdle() const { return id_ == 0 && record_ == nullptr; }

  // Takes the parameters and the record; lightBank is the source's ".light.emb" data.
  void Begin(VfxEffectId id, const VfxSpawnParams& params, const VfxParamRecord* record,
             const uint8_t* lightBank, uint32_t lightBankSize);
  virtual void End(int32_t mode);
  // The soft end: the instance keeps running until its own animation ends.
  virtual void FadeOut();

  // Fires every timed event whose time lies in (previous time, t]; the previous time is -0.1 on
  // the first frame, else t - step.
  void FireTimedEvents(float time);
  // Fires the events of time -1 (when the instance ends).
  void FireEndEvents();
  virtual void FireTimedEvent(const VfxTimedEvent& event);

  bool MatchesInstance(VfxEffectId id, int32_t player, int32_t node) const;
  bool MatchesBound(const void* object, int32_t node) const;
  bool MatchesPlayer(int32_t player, int32_t node) const;

  // The step of this frame (0 stops the instance this frame).
  int32_t UpdateTime();
  // Follows the anchor; 0 when it is lost.
  int32_t UpdatePosition(Camera* camera);
  void UpdateLight();
  int32_t CullNearCamera(Camera* camera);
  void UpdateBinding(float time);
  void EndBinding();
  // Moves the position sideways so that the effect keeps its place on screen at the effect level.
  void ScreenAlign(Camera* camera);
  // The point the effect is seen from: the bound character's point 0, else its own position.
  Vec4 Anchor() const;
  // Before a draw: the draw reference (off for screen-aligned effects, else the anchor with the
  // effect level as its amount) and the material animation value (x; y, z and w 0). Returns
  // what was there, for VfxDrawValues::Restore.
  VfxDrawValues SetDrawValues(GlobalShaderParams& params, float animation) const;

  // The kind's own update (0 when it finished) and draw.
  virtual int32_t Update(Camera* camera) = 0;
  virtual void Draw(Camera* camera) = 0;

  // Live-list links and the pool slot.
  VfxEffect* next = nullptr;
  VfxEffect* previous = nullptr;
  int32_t live = 0;

 protected:
  BattleEntity* BoundEntity() const { return static_cast<BattleEntity*>(params_.boundObject); }
  void AttachLight(const uint8_t* motion, uint32_t size);
  void ReleaseLight(int32_t releaseType);
  // The kind's step of a soft end (emitters stop emitting, trails detach).
  virtual void SoftEndKind() {}

  VfxEffectId id_ = 0;
  uint32_t flags_ = 0;
  int32_t bindingKind_ = 0;
  VfxSpawnParams params_;
  const VfxParamRecord* record_ = nullptr;
  Mat44 world_ = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  Mat44 previousWorld_ = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  VfxBattleLight* light_ = nullptr;
  int32_t firstFrame_ = 1;
  Fixed step_ = 0;
  int32_t visible_ = 1;
};

// The live instance of a model effect behind a bound object of kind 2, or null.
class VfxModelEffect;
VfxModelEffect* VfxAsModelEffect(void* object);
