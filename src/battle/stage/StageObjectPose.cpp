// Procedural motion of stage figures on top of their motion data: the head and neck turn toward
// the fighters, the eyelids blink, bones under "SWG_" nodes swing like damped springs driven by
// noise, the object turns to face the camera or the battle's centre, and the "TRS" node scales.
#include <strings.h>

#include <cmath>
#include <initializer_list>

#include "battle/stage/StageObject.h"
#include "graphics/model/ModelData.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/model/Skeleton.h"

namespace {

// Radians per degree. The other angles below are given in radians.
constexpr float kPi = 3.14159265f;
constexpr float kDegree = 0.017453292f;
constexpr float kSwingLimit = 0.34906584f;  // 20 degrees
constexpr float kPitchMin = -0.17453292f;   // -10 degrees
constexpr float kPitchMax = 0.6981317f;     // 40 degrees
constexpr float kYawLimit = 1.2217305f;     // 70 degrees
// 3 degrees in radians, multiplied by the frame step in TurnTowardCentre. At step 1 the object
// turns at most about 0.052 radians per call.
constexpr float kTurnPerFrame = 0.05235988f;

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The clamp keeps rounding just outside [-1, 1] from turning acos or asin into NaN.
float AcosF(float x) { return static_cast<float>(std::acos(static_cast<double>(Clamp(x, -1.0f, 1.0f)))); }
float AsinF(float x) { return static_cast<float>(std::asin(static_cast<double>(Clamp(x, -1.0f, 1.0f)))); }

// Translation sits in row 3, matching the world = local × parent order used throughout.
Vec4 Translation(const Mat44& m) { return Vec4{m.m[3][0], m.m[3][1], m.m[3][2], 1.0f}; }

// Only row 3 is written, with w set to 1. The rotation rows are left as they are.
void SetTranslation(Mat44& m, const Vec4& t) {
  m.m[3][0] = t.x;
  m.m[3][1] = t.y;
  m.m[3][2] = t.z;
  m.m[3][3] = 1.0f;
}

// A * inverse(B).
void RelativeTo(Mat44& out, const Mat44& a, const Mat44& b) {
  // With world = local × parent, this gives a's local matrix in b's space.
  Mat44 inverse;
  Mat44Inverse(inverse, b);
  Mat44Multiply(out, a, inverse);
}

const Skeleton& SkeletonOf(ModelInstance& model) { return model.Model().skeleton; }

void WorldOf(ModelInstance& model, int32_t node, Mat44& out) { model.GetNodeWorldMatrix(node, out); }

}  // namespace

// y comes from asin(-m13). When m33 is negative, y is moved to the other branch, pi - y or -pi -
// y. For example, asin giving 0.5 becomes about 2.64, and the negative cosine then flips the signs
// in the divisions below.
Vec4 MatrixToEulerXYZ(const Mat44& m) {
  const float m11 = m.m[0][0], m12 = m.m[0][1], m13 = m.m[0][2];
  const float m23 = m.m[1][2], m31 = m.m[2][0], m32 = m.m[2][1], m33 = m.m[2][2];
  float y = AsinF(-m13);
  if (m33 < 0) y = y >= 0 ? kPi - y : -kPi - y;
  const float c = CosF(y);
  float x, z;
  // At gimbal lock z is fixed at 0, and x is taken from m31 with the sign of m32.
  if (c == 0) {
    z = 0;
    x = AcosF(m31);
    if (m32 < 0) x = -x;
  } else {
    x = AsinF(Clamp(m23 / c, -1, 1));
    z = AcosF(Clamp(m11 / c, -1, 1));
    if (m12 < 0) z = -z;
  }
  return Vec4{x, y, z, 0};
}

// Lerps rows 0, 1 and 3 by w, where 0 gives a and 1 gives b. It then rebuilds orthonormal axes:
// row 0 is normalised, row 2 = row0 × row1, and row 1 = row2 × row0. This way the blended rotation
// keeps no skew or shrink.
void Mat44BlendRigid(Mat44& out, const Mat44& a, const Mat44& b, float w) {
  Vec4 rows[4];
  // Row 2 of the inputs is not blended, because it is rebuilt from rows 0 and 1.
  for (int r : {0, 1, 3}) {
    rows[r] = Vec4{a.m[r][0] + (b.m[r][0] - a.m[r][0]) * w, a.m[r][1] + (b.m[r][1] - a.m[r][1]) * w,
                   a.m[r][2] + (b.m[r][2] - a.m[r][2]) * w, a.m[r][3] + (b.m[r][3] - a.m[r][3]) * w};
  }
  Vec4Normalize(rows[0], rows[0]);
  Vec3Cross(rows[2], rows[0], rows[1]);
  Vec4Normalize(rows[2], rows[2]);
  Vec3Cross(rows[1], rows[2], rows[0]);
  Vec4Normalize(rows[1], rows[1]);
  for (int r = 0; r < 4; ++r) {
    out.m[r][0] = rows[r].x;
    out.m[r][1] = rows[r].y;
    out.m[r][2] = rows[r].z;
    // Column 3 of the rotation rows is zeroed. Only the translation row keeps its blended w.
    out.m[r][3] = r == 3 ? rows[3].w : 0.0f;
  }
}

// Each child keeps its transform relative to its parent: new = node x old parent^-1 x new
// parent; grandchildren follow with the child's old and new matrices.
void PropagateNodeMatrices(ModelInstance& model, const Mat44& newParent, const Mat44& oldParent, int32_t first) {
  const Skeleton& skeleton = SkeletonOf(model);
  Mat44 oldInverse;
  Mat44Inverse(oldInverse, oldParent);
  // Walks the sibling chain from first, stopping at a negative or out-of-range index.
  for (int32_t node = first; node >= 0 && node < skeleton.NodeCount(); node = skeleton.Node(node).nextSibling) {
    Mat44 old;
    WorldOf(model, node, old);
    Mat44 moved;
    // moved = old × oldParent⁻¹ × newParent.
    Mat44Multiply(moved, old, oldInverse);
    Mat44MultiplySafe(moved, moved, newParent);
    PropagateNodeMatrices(model, moved, old, skeleton.Node(node).firstChild);
    model.SetNodeWorldMatrix(node, moved);
  }
}

// Scales the rotation rows of the "TRS" node, or node 0 when none was found, leaving its
// translation alone. Its children are then re-derived so they keep their relative placement and
// take on the scale. For example, with scale_ at 2, a child 1 unit along the node's x axis ends up
// 2 units away.
void StageObject::ApplyScale(ModelInstance* model) {
  const int32_t k = trsNode_ >= 0 ? trsNode_ : 0;
  if (k >= model->NodeCount()) return;
  Mat44 old;
  WorldOf(*model, k, old);
  Mat44 scaled = old;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) scaled.m[r][c] *= scale_;
  }
  PropagateNodeMatrices(*model, scaled, old, SkeletonOf(*model).Node(k).firstChild);
  model->SetNodeWorldMatrix(k, scaled);
}

// ---- swing bones ----

void StageObject::SetUpSwingBones() {
  // Any earlier set is released, so calling this again rebuilds from the current pose.
  delete[] swing_;
  swing_ = nullptr;
  swingCount_ = 0;
  const Skeleton& skeleton = SkeletonOf(*model_);
  const auto isSwing = [&](int32_t i) {
    const char* name = skeleton.NodeName(i);
    return name != nullptr && strncasecmp(name, "SWG_", 4) == 0;
  };
  // The first pass only counts, to size the array. The second visits the same nodes in the same
  // order. The children of each "SWG_" node become the swing bones, not the node itself.
  int32_t count = 0;
  for (int32_t i = 0; i < skeleton.NodeCount(); ++i) {
    if (!isSwing(i)) continue;
    for (int32_t c = skeleton.Node(i).firstChild; c >= 0; c = skeleton.Node(c).nextSibling) ++count;
  }
  if (count == 0) return;
  swing_ = new StageSwingBone[static_cast<size_t>(count)];
  if (swing_ == nullptr) return;
  for (int32_t i = 0; i < skeleton.NodeCount(); ++i) {
    if (!isSwing(i)) continue;
    const Mat44& parent = model_->WorldMatrices()[i];
    for (int32_t c = skeleton.Node(i).firstChild; c >= 0; c = skeleton.Node(c).nextSibling) {
      StageSwingBone& bone = swing_[swingCount_++];
      Mat44 local;
      RelativeTo(local, model_->WorldMatrices()[c], parent);
      // The rest angles are taken from the pose at set-up. From then on the bone's animated
      // rotation is replaced by rest plus swing.
      bone.rest = MatrixToEulerXYZ(local);
      bone.velocity = Vec4{0, 0, 0, 0};
      bone.node = c;
      // The start angle is offset by (NextFloat − 0.5) × 3 degrees. For example, a NextFloat of
      // 0.9 gives 1.2 degrees.
      bone.angleX = (random_.NextFloat() - 0.5f) * 3 * kDegree;
      bone.angleZ = (random_.NextFloat() - 0.5f) * 3 * kDegree;
    }
  }
}

void StageObject::UpdateSwingBones(float step) {
  if (swingCount_ == 0) return;
  const Skeleton& skeleton = SkeletonOf(*model_);
  // A step of 1 gives a dt of 1/60.
  const float dt = step * (1.0f / 60.0f);
  // -2 matches no node index, including -1, so the first bone always loads its parent. Bones of
  // one parent were stored together, so the inverse is computed once per group.
  int32_t lastParent = -2;
  Mat44 parent, parentInverse;
  for (int32_t i = 0; i < swingCount_; ++i) {
    StageSwingBone& bone = swing_[i];
    const int32_t p = skeleton.Node(bone.node).parent;
    if (p != lastParent) {
      WorldOf(*model_, p, parent);
      Mat44Inverse(parentInverse, parent);
      lastParent = p;
    }
    Mat44 world, local;
    WorldOf(*model_, bone.node, world);
    Mat44Multiply(local, world, parentInverse);
    // The bone's offset from its parent is kept, so the swing only rotates it.
    const Vec4 t = Translation(local);
    Vec4 n{2 * (random_.NextFloat() - 0.5f), 0, 2 * (random_.NextFloat() - 0.5f), 0};
    // Wind pushes the bone's tip along the force, carried into the parent's space (the drive
    // turns the tip against its sign, as the spring term shows).
    Vec4 wind = world_->StageForceAt(Translation(world));
    wind.w = 0;
    Vec4Transform(wind, wind, parentInverse);
    n.x -= wind.x;
    n.z -= wind.z;
    // Spring term: a positive angleZ raises velocity.x, which lowers angleZ, and angleX works the
    // same way with the opposite sign. At the 20-degree limit the pull is 50.
    n.x += bone.angleZ / kSwingLimit * 50;
    n.z -= bone.angleX / kSwingLimit * 50;
    // Damping removes a tenth of the velocity from the drive each step.
    n.x -= 0.1f * bone.velocity.x;
    n.z -= 0.1f * bone.velocity.z;
    n.w -= 0.1f * bone.velocity.w;
    n.y = 0;
    bone.velocity.x += dt * 0.05f * n.x;
    bone.velocity.z += dt * 0.05f * n.z;
    bone.velocity.w += dt * 0.05f * n.w;
    // The angles are held within ±20 degrees.
    bone.angleX = Clamp(bone.angleX + bone.velocity.z * dt, -kSwingLimit, kSwingLimit);
    bone.angleZ = Clamp(bone.angleZ - bone.velocity.x * dt, -kSwingLimit, kSwingLimit);
    Mat44 swing, rest;
    Mat44RotationXYZ(swing, bone.angleX, 0, bone.angleZ);
    Mat44RotationXYZ(rest, bone.rest.x, bone.rest.y, bone.rest.z);
    // The swing is applied in the bone's frame before its rest rotation.
    Mat44Multiply(local, swing, rest);
    SetTranslation(local, t);
    Mat44Multiply(world, local, parent);
    model_->SetNodeWorldMatrix(bone.node, world);
  }
}

// ---- look-at and blinking ----

void StageObject::CaptureLookAt() {
  // Saves the neck-in-chest and head-in-neck matrices, and sets the weight to 1 so UpdateLookAt
  // starts from this pose and fades into the live one.
  if (model_ == nullptr || look_.chest < 0 || look_.neck < 0 || look_.head < 0) return;
  Mat44 wc, wn, wh;
  WorldOf(*model_, look_.chest, wc);
  WorldOf(*model_, look_.neck, wn);
  WorldOf(*model_, look_.head, wh);
  RelativeTo(look_.savedNeck, wn, wc);
  RelativeTo(look_.savedHead, wh, wn);
  look_.weight = 1.0f;
}

void StageObject::UpdateLookAt(float step) {
  if (look_.chest < 0 || look_.neck < 0 || look_.head < 0) return;
  Mat44 wc, wn, wh, wcInverse, neckLocal, headLocal;
  WorldOf(*model_, look_.chest, wc);
  WorldOf(*model_, look_.neck, wn);
  WorldOf(*model_, look_.head, wh);
  Mat44Inverse(wcInverse, wc);
  Mat44Multiply(neckLocal, wn, wcInverse);
  RelativeTo(headLocal, wh, wn);
  // Without the look-at attribute, the animated local matrices pass through and only the blend
  // below applies.
  if (attributes_ & kObjLookAt) {
    Vec4 target{0, 0, 0, 0};
    world_->LookTarget(&target);
    Vec4 t;
    TransformPoint4(wcInverse, target, t);
    Mat44 headInChest;
    Mat44Multiply(headInChest, wh, wcInverse);
    const Vec4 h = Translation(headInChest);
    const Vec4 d{t.x - h.x, t.y - h.y, t.z - h.z, 0};
    Vec4 v{d.x, 0, d.z, 0};
    Vec4Normalize(v, v);
    // Yaw is 0 when the target lies along -z from the head, and is negative when it lies toward
    // +x. For example, v = (1,0,0) gives -pi/2.
    float yaw = AcosF(-v.z);
    if (v.x > 0) yaw = -yaw;
    // Pitch is the target's elevation seen from the head.
    Vec4 w{SqrtF(d.x * d.x + d.z * d.z), d.y, 0, 0};
    Vec4Normalize(w, w);
    float pitch = AsinF(w.y);
    // Only 80% of each angle is used, within -10..40 degrees of pitch and ±70 of yaw. For example,
    // a target 90 degrees to the side gives 72, clamped to 70.
    pitch = Clamp(pitch * 0.8f, kPitchMin, kPitchMax);
    yaw = Clamp(yaw * 0.8f, -kYawLimit, kYawLimit);
    // Each call keeps 95% of the previous angle, regardless of step. For example, going from 0
    // toward 0.5 gives 0.025 after one call.
    look_.angles.x = pitch + (look_.angles.x - pitch) * 0.95f;
    look_.angles.y = yaw + (look_.angles.y - yaw) * 0.95f;
    const Vec4 neckT = Translation(neckLocal);
    const Vec4 headT = Translation(headLocal);
    // The neck takes a third of the pitch and 80% of the yaw, and the head takes the rest.
    Mat44RotationXYZ(neckLocal, look_.angles.x / 3, look_.angles.y * 0.8f, look_.angles.z);
    Mat44RotationXYZ(headLocal, look_.angles.x * 2 / 3, look_.angles.y * 0.2f, look_.angles.z);
    SetTranslation(neckLocal, neckT);
    SetTranslation(headLocal, headT);
  }
  if (look_.weight > 0) {
    Mat44BlendRigid(neckLocal, neckLocal, look_.savedNeck, look_.weight);
    Mat44BlendRigid(headLocal, headLocal, look_.savedHead, look_.weight);
    // The weight falls by step/16 per call, so at step 1 the saved pose fades out over 16 calls.
    look_.weight -= step * 0.0625f;
    if (look_.weight < 0) look_.weight = 0;
  }
  Mat44 neckWorld, headWorld, oldHead;
  Mat44Multiply(neckWorld, neckLocal, wc);
  model_->SetNodeWorldMatrix(look_.neck, neckWorld);
  Mat44Multiply(headWorld, headLocal, neckWorld);
  oldHead = wh;
  // The head's children follow its new matrix, using its matrix from before this update.
  const int32_t child = SkeletonOf(*model_).Node(look_.head).firstChild;
  if (child >= 0) PropagateNodeMatrices(*model_, headWorld, oldHead, child);
  model_->SetNodeWorldMatrix(look_.head, headWorld);
}

void StageObject::UpdateBlink(float step) {
  if (look_.head < 0 || look_.eye < 0) return;
  // Blink state: -1 is unset, 0 is counting down a random wait of 30 plus up to 120 × NextFloat,
  // and 1 is blinking for 10 time units.
  if (look_.blinkState == -1) {
    look_.blinkTimer = random_.NextFloat() * 120 + 30;
    look_.blinkState = 0;
  } else if (look_.blinkState == 1) {
    look_.blinkTimer += step;
    if (look_.blinkTimer >= 10) {
      look_.blinkTimer = random_.NextFloat() * 120 + 30;
      look_.blinkState = 0;
    }
  } else {
    look_.blinkTimer -= step;
    if (look_.blinkTimer <= 0) {
      look_.blinkState = 1;
      look_.blinkTimer = 0;
    }
  }
  Mat44 head, eye, local;
  WorldOf(*model_, look_.head, head);
  WorldOf(*model_, look_.eye, eye);
  RelativeTo(local, eye, head);
  const Vec4 t = Translation(local);
  float degrees = 0;
  if (look_.blinkState == 1) {
    const float time = look_.blinkTimer;
    // The lid closes over 0..5 and opens over 5..10. For example, time 3 gives -15 degrees and
    // time 8 gives -10. Outside a blink the eye's rotation relative to the head is reset.
    degrees = time <= 5 ? -(5 * time) : -(5 * (10 - time));
  }
  Mat44RotationXYZ(local, degrees * kDegree, 0, 0);
  SetTranslation(local, t);
  Mat44Multiply(eye, local, head);
  model_->SetNodeWorldMatrix(look_.eye, eye);
}

// ---- turning ----

void StageObject::TurnTowardCentre(const Mat44& parent) {
  Mat44 inverse;
  Mat44Inverse(inverse, parent);
  Vec4 c;
  // The battle base is brought into the parent's space, and the yaw is taken from the
  // base-to-object direction on the ground plane.
  TransformPoint4(inverse, world_->BattleBasePosition(), c);
  Vec4 d{position_.x - c.x, 0, position_.z - c.z, 0};
  Vec4Normalize(d, d);
  float desired = AcosF(d.z);
  if (d.x < 0) desired = -desired;
  const float limit = world_->FrameStep() * kTurnPerFrame;
  float yaw = rotation_.y;
  const float delta = desired - yaw;
  // The turn is limited per call. For example, turning from 0 toward 0.2 at step 1 reaches about
  // 0.052.
  if (delta > limit) {
    yaw += limit;
  } else if (delta < -limit) {
    yaw -= limit;
  } else {
    yaw = desired;
  }
  rotation_ = Vec4{0, yaw, 0, 0};
}

void StageObject::TurnTowardCamera(const Mat44& parent) {
  Vec4 eye, interest;
  // Without a camera the default direction gives yaw 0.
  Vec4 d{0, 0, -1, 0};
  if (world_->CameraEyeInterest(&eye, &interest)) {
    Mat44 inverse;
    Mat44Inverse(inverse, parent);
    // Interest-to-eye direction, flattened to the ground plane below.
    const Vec4 dir{eye.x - interest.x, eye.y - interest.y, eye.z - interest.z, 0};
    Vec4Transform(d, dir, inverse);
  }
  d.y = 0;
  d.w = 0;
  // A camera straight above or below leaves no horizontal direction, so the rotation is zeroed.
  if (Vec3Length(d) == 0) {
    rotation_ = Vec4{0, 0, 0, 0};
    return;
  }
  Vec4Normalize(d, d);
  // Yaw is 0 when the camera lies along -z. For example, d = (1,0,0) gives -pi/2.
  float yaw = AcosF(-d.z);
  if (d.x > 0) yaw = -yaw;
  rotation_ = Vec4{0, yaw, 0, 0};
}
