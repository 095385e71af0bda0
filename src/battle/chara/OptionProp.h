#pragma once
// A removable prop of a character: held (the character's own model shows it), flying off on a
// ballistic arc with a spin after it was knocked away, or lying in a fixed resting pose until the
// character takes it back. Its own model is drawn only while it is off the character. The three
// kinds of prop (a claw, a mask, a mask with cloth bands) differ in the node they place and in
// what else moves with it.
#include <cstdint>

#include "core/Mat44.h"
#include "core/Quat.h"
#include "core/Vec4.h"

class ModelInstance;
class RenderCore;

// Kinds of prop: 0 mask with bands, 1 claw, 2 mask, 3 claw.
constexpr int32_t kPropMaskWithBands = 0;
constexpr int32_t kPropClaw = 1;
constexpr int32_t kPropMask = 2;
constexpr int32_t kPropClawPlain = 3;
constexpr int32_t kPropKindCount = 4;

// Prop states and requests.
constexpr int32_t kPropHeld = 0;
constexpr int32_t kPropFlying = 1;
constexpr int32_t kPropLying = 2;
constexpr int32_t kPropRequestNone = 0;
constexpr int32_t kPropRequestKnockAway = 1;
constexpr int32_t kPropRequestTakeBack = 2;

// Events of GetState: what changed this frame, else what the prop is doing.
constexpr int32_t kPropEventHeld = 0;
constexpr int32_t kPropEventKnockedAway = 1;
constexpr int32_t kPropEventFlying = 2;
constexpr int32_t kPropEventLanded = 3;
constexpr int32_t kPropEventLying = 4;
constexpr int32_t kPropEventTakenBack = 5;

// One entry of a character's prop descriptor: the kind and the prop's model.
struct OptionPropEntry {
  int32_t kind;
  ModelInstance* model;
};

class OptionProp {
 public:
  OptionProp(const OptionPropEntry& entry, ModelInstance* mainModel);
  virtual ~OptionProp() = default;

  // The name of its kind, null for another kind.
  const char* GetName() const;
  int32_t GetKind() const { return entry_.kind; }
  ModelInstance* GetModel() const { return entry_.model; }
  // One frame of dt seconds: the request of the frame, then the kind's motion.
  void Update(float dt);
  void Reset();
  // Drawn only while off the character.
  void Draw(RenderCore& core);
  void DrawShadow(RenderCore& core);
  virtual void Fly(float dt) = 0;

  // The event code of the frame (kPropEvent...).
  int32_t GetState() const;
  int32_t GetRawState() const { return state_; }
  int32_t GetRequest() const { return request_; }
  void SetRequest(int32_t request) { request_ = request; }
  // Leaves the hand at the given world matrix (a claw turned to lie along the hand's direction).
  void Release(const Mat44& matrix);
  // Where and how it flies when knocked away; written before the knock-away request.
  void SetFlight(const Vec4& landing, float riseHeight, float spinTurns, float gravity);
  // The matrix of the last flight frame; its translation row is the prop's position.
  const Mat44& GetWorldMatrix() const { return world_; }
  Vec4 GetPosition() const { return Vec4{world_.m[3][0], world_.m[3][1], world_.m[3][2], 1.0f}; }
  float GetFlightTime() const { return flightTime_; }
  float GetElapsed() const { return elapsed_; }
  // How far a lying prop is lowered to follow a tilted floor.
  float GroundOffset() const;

  // The fixed pose a prop of this kind lies in.
  static void RestingPose(int32_t kind, Mat44& out);
  static bool IsMaskKind(int32_t kind) { return kind == kPropMaskWithBands || kind == kPropMask; }

 protected:
  // The node the kind places: "HEoption" for masks, "RHoption" for claws; -1 without one.
  int32_t PlacedNode() const;
  // The flight frame of a flying prop: places the node and advances the clock; true when this
  // frame landed it (the state is then lying).
  bool FlightFrame(int32_t node, float dt);
  // The matrix of a lying prop: its resting pose at its position, lowered by the floor's tilt.
  void LyingMatrix(Mat44& out) const;
  virtual void FollowHead(const Mat44&) {}
  // What else moves with the prop in a flight frame, after the node was placed.
  virtual void OnFlightFrame(float) {}

  OptionPropEntry entry_;
  ModelInstance* mainModel_;
  float elapsed_ = 0.0f;
  Mat44 startMatrix_;
  Vec4 landingPoint_ = {0, 0, 0, 1};
  float riseHeight_ = 0.0f;
  float spinTurns_ = 0.0f;
  float gravity_ = 0.0f;
  Vec4 start_ = {0, 0, 0, 1};
  Vec4 landing_ = {0, 0, 0, 1};
  float vy0_ = 0.0f;
  float vx_ = 0.0f;
  float vz_ = 0.0f;
  float g_ = 0.0f;
  Mat44 world_;
  Quat startRotation_ = {0, 0, 0, 1};
  Quat landingRotation_ = {0, 0, 0, 1};
  float flightTime_ = 0.0f;
  int32_t state_ = kPropHeld;
  int32_t previousState_ = kPropHeld;
  int32_t request_ = kPropRequestNone;

 private:
  void PlanFlight();
};
