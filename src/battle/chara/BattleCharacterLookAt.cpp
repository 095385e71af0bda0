// The look-at: once per frame after the skeleton is evaluated, the head chain (neck and head)
// and the eyes turn toward the opponent's head within fixed joint limits, with weights that ramp
// up and down by the action state. Node frames follow the model's convention: y up and the face
// looking down -z, so a turn is measured from (0, 0, -1).
#include <cmath>

#include "battle/BattleSystem.h"
#include "battle/chara/BattleCharacter.h"
#include "core/Quat.h"
#include "graphics/model/ModelData.h"
#include "graphics/model/ModelInstance.h"

namespace {

constexpr int32_t kNeckPoint = 24;
constexpr int32_t kHeadPoint = 3;
constexpr int32_t kEyePoints[2] = {26, 27};
const Vec4 kForward = {0.0f, 0.0f, -1.0f, 0.0f};

float Clamp(float v, float low, float high) { return v < low ? low : (v > high ? high : v); }

// Character ids whose head looks lower at close range.
bool LooksLowerUpClose(int32_t id) {
  switch (id) {
    case 0: case 4: case 5: case 6: case 8: case 10: case 12: case 14: case 17:
      return true;
    default:
      return false;
  }
}

Quat ClampedRotation(const Quat& q, float scale, const Vec4& low, const Vec4& high) {
  float x, y, z;
  QuatToEulerXYZ(q, x, y, z);
  Quat out;
  QuatRotationXYZ(out, Clamp(x * scale, low.x, high.x), Clamp(y * scale, low.y, high.y),
                  Clamp(z * scale, low.z, high.z));
  return out;
}

Quat Identity() { return Quat{0.0f, 0.0f, 0.0f, 1.0f}; }

bool ValidNode(const ModelInstance& model, int32_t node) { return node >= 0 && node < model.NodeCount(); }

// Multiplies node a, its following siblings and all their descendants by the delta.
void PropagateToSubtree(ModelInstance& model, int32_t node, const Mat44& delta) {
  const Skeleton& skeleton = model.Model().skeleton;
  for (int32_t n = node; ValidNode(model, n); n = skeleton.Node(n).nextSibling) {
    Mat44 moved;
    Mat44MultiplySafe(moved, model.WorldMatrices()[n], delta);
    model.WorldMatrices()[n] = moved;
    PropagateToSubtree(model, skeleton.Node(n).firstChild, delta);
  }
}

// Turns a node about its own origin by a rotation in its own frame and carries its children.
void TurnNode(ModelInstance& model, int32_t node, const Quat& rotation) {
  Mat44 turn;
  Mat44FromQuat(turn, rotation);
  Mat44& world = model.WorldMatrices()[node];
  const Mat44 before = world;
  Mat44 after;
  Mat44MultiplySafe(after, turn, before);
  world = after;
  Mat44 inverse;
  Mat44Inverse(inverse, before);
  Mat44 delta;
  Mat44MultiplySafe(delta, inverse, after);
  PropagateToSubtree(model, model.Model().skeleton.Node(node).firstChild, delta);
}

Vec4 ToFrame(const Mat44& frame, const Vec4& point) {
  Mat44 inverse;
  Mat44Inverse(inverse, frame);
  Vec4 local;
  Vec4Transform(local, Vec4{point.x, point.y, point.z, 1.0f}, inverse);
  return local;
}

void LookAtHeadChain(ModelInstance& model, const int32_t* bones, const Vec4* limits, float weight,
                     const Vec4& target) {
  const int32_t neck = bones[kNeckPoint];
  const int32_t head = bones[kHeadPoint];
  if (!ValidNode(model, neck) || !ValidNode(model, head)) return;
  Vec4 direction = ToFrame(model.WorldMatrices()[neck], target);
  direction.x = 0.0f;
  direction.w = 0.0f;
  const float d = SqrtF(direction.y * direction.y + direction.z * direction.z);
  if (d <= 0.0f) return;
  Vec4Scale(direction, 1.0f / d);
  const float facing = Vec3Dot(direction, kForward);
  if (facing < 0.0f) {
    // Bent toward the front before the turn is formed, so a target behind never twists round.
    const float t = -0.5f * facing;
    direction = Vec4{direction.x + (kForward.x - direction.x) * t, direction.y + (kForward.y - direction.y) * t,
                     direction.z + (kForward.z - direction.z) * t, 0.0f};
    Vec4Normalize(direction, direction);
  }
  Quat full;
  QuatRotationArc(full, kForward, direction);
  const float g = Clamp((d - 0.25f > 0.0f ? d - 0.25f : 0.0f) * 2.5f, 0.0f, 1.0f) * weight;

  Quat neckTurn;
  QuatSlerp(neckTurn, ClampedRotation(full, 0.25f, limits[0], limits[1]), Identity(),
            1.0f - (g < 0.5f ? g : 0.5f) * 2.0f);
  model.AdvancePose(kAdvanceNodeEdit);
  TurnNode(model, neck, neckTurn);

  Quat headTurn;
  QuatSlerp(headTurn, ClampedRotation(full, 0.625f, limits[2], limits[3]), Identity(),
            1.0f - (g - 0.25f > 0.0f ? g - 0.25f : 0.0f) * 1.3333334f);
  TurnNode(model, head, headTurn);
}

void LookAtEyes(ModelInstance& model, const int32_t* bones, const Vec4* limits, float weight,
                const Vec4& target) {
  const int32_t head = bones[kHeadPoint];
  if (!ValidNode(model, head)) return;
  for (int32_t e = 0; e < 2; ++e) {
    const int32_t eye = bones[kEyePoints[e]];
    if (!ValidNode(model, eye) || eye == head) return;
    const Mat44& eyeWorld = model.WorldMatrices()[eye];
    Vec4 local = ToFrame(eyeWorld, target);
    local.w = 0.0f;
    if (Vec4Normalize(local, local) <= 0.0f) return;
    // More than 60 degrees off the eye's axis: both eyes stay as they are.
    if (Vec3Dot(local, kForward) < 0.5f) return;
    Quat arc;
    QuatRotationArc(arc, kForward, local);
    Quat turn;
    QuatSlerp(turn, ClampedRotation(arc, 1.0f, limits[4 + 2 * e], limits[5 + 2 * e]), Identity(),
              1.0f - weight);
    model.AdvancePose(kAdvanceNodeEdit);
    TurnNode(model, eye, turn);
  }
}

}  // namespace

uint32_t BattleCharacter::GetLookAtMask() const {
  uint32_t mask;
  if (stateKind_ >= 0 && stateKind_ <= 15) {
    mask = 3;
  } else if (stateKind_ == 16 || stateKind_ == 22) {
    mask = 2;
  } else if (stateKind_ == 20) {
    mask = IsInRevenge() ? 0 : 2;
  } else if (stateKind_ == 21 || stateKind_ == 23) {
    mask = 12;
  } else {
    mask = ((stateFlags_ & 0x8000) ? 1 : 0) | ((stateFlags_ & 0x2000) ? 2 : 0);
  }
  if (stateFlags_ & 0x4000) mask &= ~1u;
  if (stateFlags_ & 0x1000) mask &= ~2u;
  if (dynamicsDriveState_ == 0) mask |= 0xC;
  return mask;
}

Fixed BattleCharacter::GetLookAtStep() const {
  const BattleSystem& battle = BattleSystem::Instance();
  Fixed own;
  battle.GetPlayerFrameStep(&own, playerIndex_);
  if (own > 0) return own;
  Fixed other = 0;
  if (opponent_ != nullptr) battle.GetPlayerFrameStep(&other, opponent_->playerIndex_);
  return FixedMul(other, FixedFromFloat(0.1f));
}

void BattleCharacter::LookAt() {
  if (opponent_ == nullptr) return;
  const float f = FixedToFloat(GetLookAtStep());
  const BattleSystem& battle = BattleSystem::Instance();
  const bool held = !IsFrozenBySlowMotion() &&
                    (stopTimer_.running ||
                     (battle.IsAnySlowMotion() && !battle.IsPlayerSlowMotion(playerIndex_)));
  if (!held) {
    const uint32_t mask = GetLookAtMask();
    // The opponent's head of the previous frame: this runs in the character's own attachment
    // job while the opponent's job moves its current points.
    const Vec4 eyes = opponent_->previousPoints_[kHeadPoint];
    Vec4 head = eyes;
    if (LooksLowerUpClose(characterId_)) {
      const float c = Clamp(std::fabs(eyes.x - points_[kHeadPoint].x), 0.5f, 1.5f);
      head.y = eyes.y - (c - 0.4f) * 0.4f;
    }
    if ((mask & 0xC) == 0xC) {
      headTarget_ = Vec4{head.x, head.y, head.z, 1.0f};
      eyeTarget_ = Vec4{eyes.x, eyes.y, eyes.z, 1.0f};
    } else {
      headTarget_ = Vec4{head.x, headTarget_.y + (head.y - headTarget_.y) * f * 0.1f, head.z, 1.0f};
      eyeTarget_ = Vec4{eyes.x, eyeTarget_.y + (eyes.y - eyeTarget_.y) * f * 0.1f, eyes.z, 1.0f};
    }
    if (mask & 0x4) headWeight_ = (mask & 0x1) ? 1.0f : 0.0f;
    else headWeight_ = Clamp(headWeight_ + ((mask & 0x1) ? f * 0.025f : -f * 0.1f), 0.0f, 1.0f);
    if (mask & 0x8) eyeWeight_ = (mask & 0x2) ? 1.0f : 0.0f;
    else eyeWeight_ = Clamp(eyeWeight_ + ((mask & 0x2) ? f * 0.025f : -f * 0.1f), 0.0f, 1.0f);
  }
  if (mainModel_ == nullptr || lookAtBones_ == nullptr) return;
  Mat44 inverseRoot;
  Mat44Inverse(inverseRoot, mainModel_->Root());
  Vec4 head;
  Vec4 eyes;
  Vec4Transform(head, headTarget_, inverseRoot);
  Vec4Transform(eyes, eyeTarget_, inverseRoot);
  LookAtHeadChain(*mainModel_, lookAtBones_, lookAtLimits_, headWeight_, head);
  LookAtEyes(*mainModel_, lookAtBones_, lookAtLimits_, headWeight_ > eyeWeight_ ? headWeight_ : eyeWeight_, eyes);
}
