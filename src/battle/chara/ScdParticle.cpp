/*
 * Runs the point mass of one dynamics-chain particle. Build ties it to its records and to a
 * skeleton node, Reset snaps it onto that node, ApplyForces turns gravity, a speed-dependent drag
 * and a spring toward the node into an acceleration, and Integrate steps velocity and then
 * position. Integrate reads the acceleration ApplyForces leaves, so each step calls ApplyForces
 * first. Every step shifts the position history by one slot, keeping the two earlier positions. A
 * particle without a node is left alone by all updates, and a pinned one is never integrated.
 */
#include "battle/chara/ScdParticle.h"

#include <cstring>

#include "battle/chara/ScdFormat.h"
#include "battle/chara/ScdMath.h"
#include "graphics/model/ModelData.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/model/Skeleton.h"

namespace {

// Mat44RotationY (a) x Mat44RotationZ (b).
void PinOffset(Mat44& out, float angleY, float angleZ) {
  // The Y rotation writes sin terms at [0][2] and [2][0], and the Z rotation at [0][1] and [1][0].
  // Each starts from identity, so its fourth row and column stay untouched.
  Mat44 rotY;
  Mat44Identity(rotY);
  const float cy = CosF(angleY), sy = SinF(angleY);
  rotY.m[0][0] = cy;
  rotY.m[0][2] = -sy;
  rotY.m[2][0] = sy;
  rotY.m[2][2] = cy;
  Mat44 rotZ;
  Mat44Identity(rotZ);
  const float cz = CosF(angleZ), sz = SinF(angleZ);
  rotZ.m[0][0] = cz;
  rotZ.m[0][1] = sz;
  rotZ.m[1][0] = -sz;
  rotZ.m[1][1] = cz;
  Mat44Multiply(out, rotY, rotZ);
}

}  // namespace

void ScdParticle::Build(const ScdParticleRecord* particleRecord, const ScdChainRecord* chainRecord,
                        ModelInstance* instance, const char* name, const ScdPinnedRecord* pin) {
  // Every motion vector is cleared, so a rebuilt particle carries no motion or force from its
  // earlier use.
  force = acceleration = velocity = position = previous = beforePrevious = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  record = particleRecord;
  chain = chainRecord;
  model = instance;
  // Left null here; building a strand links each particle to the one before it.
  parent = nullptr;
  // A mass of zero or less would give an infinite inverse: such a particle does not accelerate.
  inverseMass = particleRecord->mass > 0.0f ? 1.0f / particleRecord->mass : 0.0f;
  // A pin record supplies the two angles of the rest frame. Without one, the frame is identity.
  pinned = pin != nullptr;
  if (pin != nullptr) PinOffset(offset, pin->angleY, pin->angleZ);
  else Mat44Identity(offset);
  node = -1;
  // Without an instance, a name or a bound skeleton, node stays -1. HasNode is then false and
  // Reset, ApplyForces and Integrate all return at once.
  if (instance == nullptr || name == nullptr || !instance->Model().skeleton.IsBound()) return;
  node = SkeletonFindNode(instance->Model().skeleton, name);
  // The braid root is pinned even with no pin record, but only when the model has that node. Its
  // offset then stays identity.
  if (node >= 0 && std::strcmp(name, kScdBraidRootName) == 0) pinned = 1;
}

// The node is not checked here, so callers test HasNode first, as Reset, ApplyForces and Integrate
// do.
void ScdParticle::NodeMatrix(Mat44& out) const { model->GetNodeWorldMatrix(node, out); }

Vec4 ScdParticle::NodePosition() const {
  Mat44 m;
  NodeMatrix(m);
  return scd::Translation(m);
}

uint32_t ScdParticle::ChannelWord() const { return model->GetNodeChannelWord(node); }

void ScdParticle::Reset() {
  if (!HasNode()) return;
  // All three history slots get the node position, so the next finite difference starts from zero
  // motion.
  position = previous = beforePrevious = NodePosition();
  velocity = force = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
}

void ScdParticle::ApplyForces() {
  if (!HasNode()) return;
  if (pinned) {
    // A pinned particle copies its node position and sums no force, which leaves acceleration as
    // it was.
    position = NodePosition();
    return;
  }
  // Only a channel word of exactly 1 skips the force sum. Acceleration then keeps its value from
  // the last summing call.
  if (ChannelWord() == 1) return;
  // Gravity is added to force as it stands, so pushes added beforehand, such as the stage
  // callback's, are kept. It is scaled by mass: mass 2 and gravity 9.8 give -19.6, and the inverse
  // mass brings that back to -9.8 of acceleration.
  force.y -= record->mass * chain->gravity;
  const float speed = scd::Length(velocity);
  // At zero speed the zero velocity stands in for the direction, which avoids dividing by zero.
  const Vec4 direction = speed > 0.0f ? scd::Scale(velocity, 1.0f / speed) : velocity;
  // Drag opposes motion with a linear and a quadratic term. At speed 2 with drag1 0.5 and drag2
  // 0.1, the magnitude is 1.0 + 0.4 = 1.4 against the direction of travel.
  force = scd::Sub(force, scd::Scale(direction, chain->drag1 * speed + chain->drag2 * speed * speed));
  // A spring pulls the particle toward its node, in proportion to the gap times the record's
  // stiffness.
  force = scd::Add(force, scd::Scale(scd::Sub(NodePosition(), position), record->stiffness));
  // For a mass of zero or less the inverse mass is 0, so the acceleration is zero whatever the
  // force.
  acceleration = scd::Scale(force, inverseMass);
}

void ScdParticle::Integrate(float dt) {
  if (!HasNode() || pinned) return;
  if (ChannelWord() != 0) {
    // The animation drives the node: the particle rides on it.
    beforePrevious = previous;
    previous = position;
    position = NodePosition();
    // Velocity is the finite difference over the step, so simulation started later continues with
    // the node's speed.
    velocity = scd::Scale(scd::Sub(position, previous), 1.0f / dt);
    return;
  }
  // Semi-implicit Euler updates velocity first and then moves the position with the new velocity.
  // With v=0, a=-10 and dt=0.1, v becomes -1 and the position moves by -0.1.
  velocity = scd::Add(velocity, scd::Scale(acceleration, dt));
  beforePrevious = previous;
  previous = position;
  position = scd::Add(position, scd::Scale(velocity, dt));
}
