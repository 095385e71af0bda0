/*
 * Handles a strand of particles that follows first-child links down from a root node. Measure
 * counts the particles, and Build fills caller storage and links each particle to its parent. Each
 * step, UpdateRoot records the root's displacement and its twist about the root's X axis.
 * ApplyRootMotion then spreads both into the non-root particles, while FollowRoot only translates
 * them. WriteBack turns each node's X axis along the strand and writes the particle positions into
 * the pose. ApplyRootMotion uses the values from the latest UpdateRoot, so UpdateRoot must run
 * first.
 */
#include "battle/chara/ScdStrand.h"

#include "battle/chara/ScdFormat.h"
#include "battle/chara/ScdMath.h"
#include "battle/chara/ScdParticle.h"
#include "graphics/model/ModelData.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/model/Skeleton.h"

namespace {

constexpr float kRootJumpLimit = 2.0f;  // a root moving this far in one step adds no velocity

// A linear search that returns the first particle on the node, so later particles on the same node
// are never collected.
ScdParticle* FirstParticleOnNode(ScdParticle* particles, int32_t count, int32_t node) {
  for (int32_t i = 0; i < count; ++i) {
    if (particles[i].node == node) return &particles[i];
  }
  return nullptr;
}

}  // namespace

int32_t ScdStrand::Measure(int32_t node, const ModelInstance* instance, ScdParticle* chainParticles,
                           int32_t chainCount) {
  if (instance == nullptr) return 0;
  const Skeleton& skeleton = instance->Model().skeleton;
  int32_t length = 0;
  // Children have higher indices than their parents, so the walk ends.
  while (node >= 0 && length < chainCount && FirstParticleOnNode(chainParticles, chainCount, node) != nullptr) {
    ++length;
    node = skeleton.Node(node).firstChild;
  }
  return length;
}

void ScdStrand::Build(int32_t node, ModelInstance* instance, ScdParticle* chainParticles, int32_t chainCount,
                      ScdParticle** storage) {
  particles = storage;
  count = 0;
  model = instance;
  // The twist quaternion starts all zero. The first UpdateRoot recomputes it.
  root = displacement = xAxis = twistReference = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  twist = Quat{0.0f, 0.0f, 0.0f, 0.0f};
  if (node < 0 || instance == nullptr) return;
  const Skeleton& skeleton = instance->Model().skeleton;
  // Build runs the same walk as Measure, so it fills exactly as many slots as Measure reports for
  // the storage.
  const int32_t length = Measure(node, instance, chainParticles, chainCount);
  while (count < length) {
    ScdParticle* particle = FirstParticleOnNode(chainParticles, chainCount, node);
    if (particle == nullptr) break;
    // The root gets no parent, and each later particle is linked to the one collected just before
    // it.
    particle->parent = count > 0 ? particles[count - 1] : nullptr;
    particles[count++] = particle;
    node = skeleton.Node(node).firstChild;
  }
  // The root starts at its node, so the first UpdateRoot measures motion from there.
  if (count > 0) root = particles[0]->NodePosition();
}

void ScdStrand::UpdateRoot() {
  if (count == 0) return;
  Mat44 m;
  particles[0]->NodeMatrix(m);
  const Vec4 translation = scd::Translation(m);
  // Displacement is the root's motion since the last update. Moving from (0,1,0) to (0,1.5,0)
  // gives (0,0.5,0).
  displacement = scd::Sub(translation, root);
  root = translation;
  // The root particle is placed exactly on its node, which overrides any simulation result for it.
  particles[0]->position = root;
  // The twist of the root about its X axis since the last update.
  const Vec4 oldX = xAxis;
  // Removes the stored reference's component along the old X axis, leaving its part in the plane
  // perpendicular to that axis.
  twistReference = scd::Sub(twistReference, scd::Scale(oldX, scd::Dot(oldX, twistReference)));
  const Vec4 row2 = scd::Row(m, 2);
  // The node's third row is projected onto the same plane, so the arc between the two projections
  // measures only the turn about X.
  const Vec4 z = scd::Sub(row2, scd::Scale(oldX, scd::Dot(oldX, row2)));
  // The twist is the rotation carrying last step's projected reference onto this step's
  // projection.
  QuatRotationArc(twist, twistReference, z);
  twistReference = z;
  // The X axis is saved only now, so the next update projects against the axis of this step.
  xAxis = scd::Row(m, 0);
}

void ScdStrand::ApplyRootMotion() {
  Mat44 turn;
  Mat44FromQuat(turn, twist);
  // A root that moves 2 or more in one step counts as a jump. Particles still shift with it but
  // gain no velocity: a displacement of length 2.5 adds none.
  const bool carryVelocity = scd::Length(displacement) < kRootJumpLimit;
  // Index 0 is the root, which UpdateRoot already placed.
  for (int32_t i = 1; i < count; ++i) {
    ScdParticle* p = particles[i];
    const ScdParticleRecord& record = *p->record;
    // Pushes each particle straight away from the root by the record's outward amount.
    p->force = scd::Add(p->force, scd::Scale(scd::Normalized(scd::Sub(p->position, root)), record.outward));
    if (carryVelocity) p->velocity = scd::Add(p->velocity, scd::Scale(displacement, record.velocityShare));
    // Only the positionShare fraction of the root's motion is applied. With share 0.5 and
    // displacement (0,0.4,0), the particle moves 0.2.
    p->position = scd::Add(p->position, scd::Scale(displacement, record.positionShare));
    const Vec4 offset = scd::Sub(p->position, root);
    const float distance = scd::Length(offset);
    const Vec4 u = scd::Normalized(offset);
    float t = record.twistFollow;
    // The twist share is clamped to 0..1.
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    Vec4 turned;
    Vec4Transform(turned, u, turn);
    // Blends between the untwisted and the fully twisted direction and renormalises. Rescaling by
    // the old distance keeps the particle's distance to the root: t=0 ignores the twist, t=1 takes
    // all of it, and 0.5 goes about halfway.
    const Vec4 v = scd::Normalized(scd::Add(scd::Scale(u, 1.0f - t), scd::Scale(turned, t)));
    p->position = scd::Add(root, scd::Scale(v, distance));
  }
}

void ScdStrand::FollowRoot() {
  UpdateRoot();
  // The root particle already sits on the root; the others move with it.
  for (int32_t i = 1; i < count; ++i) {
    // Every non-root particle takes the full displacement, with no twist and no velocity change.
    particles[i]->position = scd::Add(particles[i]->position, displacement);
  }
}

void ScdStrand::Reset() {
  if (count == 0) return;
  root = particles[0]->NodePosition();
  // Clearing these means the next UpdateRoot sees no motion or twist from before the reset.
  displacement = xAxis = twistReference = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
}

void ScdStrand::WriteBack() {
  // A strand of one particle has no direction to write.
  if (count < 2 || particles[1]->ChannelWord() != 0) return;
  for (int32_t i = 0; i < count; ++i) {
    const ScdParticle* p = particles[i];
    // Each particle points toward the next one. The last particle has no next one and reuses the
    // direction from its predecessor.
    const Vec4 along = i + 1 < count ? scd::Sub(particles[i + 1]->position, p->position)
                                     : scd::Sub(p->position, particles[i - 1]->position);
    const Vec4 s = scd::Normalized(along);
    Mat44 m;
    p->NodeMatrix(m);
    const Vec4 a = scd::Row(m, 0);
    // h is the half-vector between the node's X axis and the strand direction. For a unit a, the
    // quaternion (a×h, a·h) turns a by twice the angle to h, which carries it onto s.
    const Vec4 h = scd::Normalized(scd::Add(a, s));
    const Vec4 axis = scd::Cross(a, h);
    Mat44 turn;
    Mat44FromQuat(turn, Quat{axis.x, axis.y, axis.z, scd::Dot(a, h)});
    Mat44 written;
    // The turn is applied after the node matrix. The translation row is then replaced by the
    // particle's position.
    Mat44Multiply(written, m, turn);
    written.m[3][0] = p->position.x;
    written.m[3][1] = p->position.y;
    written.m[3][2] = p->position.z;
    written.m[3][3] = 1.0f;
    model->SetNodeWorldMatrix(p->node, written);
  }
}
