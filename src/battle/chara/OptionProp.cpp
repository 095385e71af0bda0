/*
 * Update consumes one request per frame: a knock-away switches to flying, plans the arc from the
 * matrix Release stored and the values SetFlight stored, and takes the start and resting rotations
 * as quaternions; a take-back returns to held. The kind's Fly then places the model node through
 * FlightFrame, which blends the rotation, adds a spin about z and moves along the parabola until
 * the flight time has passed, then switches to lying. GetState compares state_ with
 * previousState_, saved at the top of Update, to report the frame's change.
 */
#include "battle/chara/OptionProp.h"

#include <cstring>

#include "battle/BattleSystem.h"
#include "battle/stage/StageManager.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/render/Renderer.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
constexpr float kSixtyDegrees = 1.0471976f;
constexpr float kThirtyDegrees = 0.5235988f;
// The stage whose floor is tilted: props lying on it follow the tilt.
constexpr int32_t kTiltedStage = 5;

const char* const kPropNames[kPropKindCount] = {"F09_01_MASK", "F09_01_CLAW", "F09_02_MASK", "F09_02_CLAW"};

void SetTranslation(Mat44& m, const Vec4& p) {
  m.m[3][0] = p.x;
  m.m[3][1] = p.y;
  m.m[3][2] = p.z;
  m.m[3][3] = 1.0f;
}

// Negative arguments give 0 instead of a NaN, e.g. for a landing above the apex.
float Root(float value) { return value > 0.0f ? SqrtF(value) : 0.0f; }

}  // namespace

OptionProp::OptionProp(const OptionPropEntry& entry, ModelInstance* mainModel)
    : entry_(entry), mainModel_(mainModel) {
  Mat44Identity(startMatrix_);
  Mat44Identity(world_);
}

const char* OptionProp::GetName() const {
  return entry_.kind >= 0 && entry_.kind < kPropKindCount ? kPropNames[entry_.kind] : nullptr;
}

void OptionProp::RestingPose(int32_t kind, Mat44& out) {
  Mat44Identity(out);
  if (IsMaskKind(kind)) {
    MatrixRotateX(out, out, SinF(kSixtyDegrees), CosF(kSixtyDegrees));
    MatrixRotateY(out, out, SinF(kThirtyDegrees), CosF(kThirtyDegrees));
  } else {
    MatrixRotateX(out, out, SinF(-kSixtyDegrees), CosF(-kSixtyDegrees));
    MatrixRotateZ(out, out, SinF(kSixtyDegrees), CosF(kSixtyDegrees));
  }
}

void OptionProp::Update(float dt) {
  previousState_ = state_;
  // A knock-away while already flying or lying restarts the flight from startMatrix_.
  if (request_ == kPropRequestKnockAway) {
    state_ = kPropFlying;
    PlanFlight();
    elapsed_ = 0.0f;
    QuatFromMat44(startRotation_, startMatrix_);
    Mat44 rest;
    RestingPose(entry_.kind, rest);
    QuatFromMat44(landingRotation_, rest);
  }
  if (request_ == kPropRequestTakeBack) state_ = kPropHeld;
  Fly(dt);
  // Cleared after Fly, so a request acts in exactly one Update.
  request_ = kPropRequestNone;
}

void OptionProp::Reset() {
  elapsed_ = 0.0f;
  state_ = previousState_ = kPropHeld;
  request_ = kPropRequestNone;
}

void OptionProp::Draw(RenderCore& core) {
  if (state_ != kPropHeld && entry_.model != nullptr) entry_.model->Draw(core);
}

// The renderer keeps no object position for its shadow draws, so the shadow pass draws the
// model as it is.
void OptionProp::DrawShadow(RenderCore& core) {
  if (state_ == kPropHeld || entry_.model == nullptr) return;
  if (BattleSystem::Instance().IsMatchLimitForced() != 1) return;
  entry_.model->Draw(core);
}

int32_t OptionProp::GetState() const {
  // Changes come first; a take-back during flight reads as Held, since only lying to held counts
  // as taken back.
  if (previousState_ == kPropHeld && state_ == kPropFlying) return kPropEventKnockedAway;
  if (previousState_ == kPropFlying && state_ == kPropLying) return kPropEventLanded;
  if (previousState_ == kPropLying && state_ == kPropHeld) return kPropEventTakenBack;
  if (state_ == kPropFlying) return kPropEventFlying;
  if (state_ == kPropLying) return kPropEventLying;
  return kPropEventHeld;
}

void OptionProp::Release(const Mat44& matrix) {
  Mat44 m = matrix;
  if (!IsMaskKind(entry_.kind)) {
    // Claws leave turned half round about y and a quarter back about x, lying along the hand.
    Mat44 turn;
    Mat44Identity(turn);
    MatrixRotateY(turn, turn, SinF(kPi), CosF(kPi));
    MatrixRotateX(turn, turn, SinF(-kPi * 0.5f), CosF(-kPi * 0.5f));
    Mat44Multiply(m, turn, matrix);
  }
  startMatrix_ = m;
  world_ = m;
  // Only kind 0 forwards the release to FollowHead.
  if (entry_.kind == kPropMaskWithBands) FollowHead(m);
}

void OptionProp::SetFlight(const Vec4& landing, float riseHeight, float spinTurns, float gravity) {
  landingPoint_ = landing;
  riseHeight_ = riseHeight;
  spinTurns_ = spinTurns;
  gravity_ = gravity;
}

// Up to the apex h above the start, then down to the landing height; the horizontal speeds
// cover the distance in that time. A flight without gravity or time lands at once.
void OptionProp::PlanFlight() {
  start_ = Vec4{startMatrix_.m[3][0], startMatrix_.m[3][1], startMatrix_.m[3][2], 1.0f};
  landing_ = landingPoint_;
  g_ = gravity_;
  const float h = riseHeight_;
  // Written as !(g > 0) so a zero, negative or NaN gravity all take this path.
  if (!(g_ > 0.0f)) {
    vy0_ = vx_ = vz_ = 0.0f;
    flightTime_ = 0.0f;
    return;
  }
  // Example: g 10, h 5, start and landing both at y 0: vy0 = 10, time = (10 + 10) / 10 = 2, and a
  // landing 4 away in x gives vx = 2.
  vy0_ = Root(2.0f * g_ * h);
  flightTime_ = (Root(2.0f * g_ * (start_.y + h - landing_.y)) + vy0_) / g_;
  vx_ = flightTime_ > 0.0f ? (landing_.x - start_.x) / flightTime_ : 0.0f;
  vz_ = flightTime_ > 0.0f ? (landing_.z - start_.z) / flightTime_ : 0.0f;
}

int32_t OptionProp::PlacedNode() const {
  if (entry_.model == nullptr) return -1;
  return entry_.model->FindNode(IsMaskKind(entry_.kind) ? "HEoption" : "RHoption");
}

bool OptionProp::FlightFrame(int32_t node, float dt) {
  float t = elapsed_;
  // Landing is seen on the first frame that starts after the flight time; that frame is drawn
  // clamped to the end.
  const bool landing = elapsed_ > flightTime_;
  if (landing) t = flightTime_;
  const float share = flightTime_ > 0.0f ? t / flightTime_ : 1.0f;
  Quat q;
  QuatSlerp(q, startRotation_, landingRotation_, share);
  Mat44 m;
  Mat44FromQuat(m, q);
  // spinTurns full turns over the whole flight: 2 turns at half the flight time gives 2π.
  const float spin = flightTime_ > 0.0f ? t * kTwoPi / flightTime_ * spinTurns_ : 0.0f;
  MatrixRotateZ(m, m, SinF(spin), CosF(spin));
  if (landing) {
    // Exactly at the landing point, whatever rounding the arc leaves.
    SetTranslation(m, landing_);
  } else {
    SetTranslation(m, Vec4{start_.x + vx_ * t, start_.y + vy0_ * t - g_ * t * t * 0.5f, start_.z + vz_ * t, 1.0f});
  }
  world_ = m;
  entry_.model->SetNodeWorldMatrix(node, world_);
  OnFlightFrame(dt);
  // The clock advances after placement, so each frame shows the time at its start.
  elapsed_ += dt;
  if (landing) {
    state_ = kPropLying;
    elapsed_ = 0.0f;
  }
  return landing;
}

void OptionProp::LyingMatrix(Mat44& out) const {
  RestingPose(entry_.kind, out);
  // The position is that of the last flight frame, the landing point, lowered by GroundOffset.
  SetTranslation(out, Vec4{world_.m[3][0], world_.m[3][1] + GroundOffset(), world_.m[3][2], 1.0f});
}

float OptionProp::GroundOffset() const {
  if (state_ != kPropLying) return 0.0f;
  auto* stage = static_cast<StageManager*>(BattleSystem::Instance().GetModule(kModuleStage));
  if (stage == nullptr || stage->GetStageId() != kTiltedStage) return 0.0f;
  // Example: a ground rotation whose tangent is 0.1 and a landing z of 20 lowers the prop by 2.
  return -TanF(stage->GetGroundRotation()) * landingPoint_.z;
}
