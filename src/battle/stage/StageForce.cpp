/*
 * Models one stage force field and gives its push at a point. Update ages the force, marks it
 * released once its lifetime has passed, and redraws the random direction and the fluctuation
 * wave. Strength combines magnitude, wave and fades. Evaluate takes the push direction from the
 * force type, scales it by a distance falloff from Attenuation and by Strength, and can add a
 * swirl around the axis. A released force, or one outside the asked groups, gives zero.
 */
#include "battle/stage/StageForce.h"

#include <cmath>

namespace {

constexpr float kTwoPi = 6.283185f;

Vec4 Scaled(const Vec4& v, float s) { return Vec4{v.x * s, v.y * s, v.z * s, v.w * s}; }

Vec4 Normalized(const Vec4& v) {
  Vec4 out;
  Vec4Normalize(out, v);
  return out;
}

}  // namespace

void StageForce::Reset() {
  // A lifetime of -1 never expires, and the full group mask answers every group.
  direction = Vec4{0, 1, 0, 0};
  position = Vec4{0, 0, 0, 0};
  coneCosine = 1.0f;
  type = kForceDirectional;
  attenuation = kForceAttnNone;
  groupMask = 0xFFFFFFFFu;
  flags = 0;
  player = -1;
  magnitude = 1.0f;
  fluctuation = 0.1f;
  age = 0;
  lifetime = -1.0f;
  fadeTime = 0;
  attenuationValues[0] = 0;
  attenuationValues[1] = 0;
  attenuationValues[2] = 1.0f;
  swirl = 0;
  previous = nullptr;
  next = nullptr;
  wave = 0;
}

void StageForce::Update(float frameStep) {
  // The lifetime is checked before aging, so the force is released in the update after its age
  // passes the lifetime. A zero step still adds the epsilon, so the age keeps rising.
  if (lifetime >= 0 && age > lifetime) flags |= kForceReleased;
  if (IsReleased()) return;
  age += frameStep < kForceEpsilon ? kForceEpsilon : frameStep;
  if ((flags & kForceRandomDirection) != 0) {
    const float r1 = random.NextFloat();
    const float r2 = random.NextFloat();
    const float r3 = random.NextFloat();
    direction = Normalized(Vec4{r1 - 0.5f, r2 - 0.5f, r3 - 0.5f, 0});
  }
  if (fluctuation != 0) {
    const float s = std::sin(random.NextFloat() * kTwoPi);
    // Only the negative half of the sine is kept, so with a positive fluctuation the wave can only
    // raise the strength.
    wave = s < 0 ? s : 0;
  } else {
    wave = 0;
  }
}

float StageForce::Strength() const {
  // For example, fluctuation 0.1 and wave -0.5 give 1.05 times the magnitude.
  float s = fluctuation == 0 ? magnitude : magnitude * (1 - fluctuation * wave);
  // A fade time of 10 at age 4 scales by 0.4. Fading out, a lifetime of 30 at age 25 with a fade
  // time of 10 scales by 0.5.
  if ((flags & kForceFadeIn) != 0 && fadeTime > age) s *= age / fadeTime;
  if ((flags & kForceFadeOut) != 0 && lifetime > kForceEpsilon && fadeTime > lifetime - age) {
    s *= (lifetime - age) / fadeTime;
  }
  return s;
}

float StageForce::Attenuation(float m) const {
  switch (attenuation) {
    case kForceAttnLinear:
    case kForceAttnQuadratic: {
      const float start = attenuationValues[0];
      const float end = attenuationValues[1];
      // With start 2 and end 6, m = 4 gives v = 0.5, which is 0.5 linear and 0.75 quadratic.
      // Distances up to start keep 1, and end or beyond gives 0.
      if (m >= end) return 0;
      if (end - start > kForceEpsilon && m > start) {
        const float v = (m - start) / (end - start);
        return attenuation == kForceAttnLinear ? 1 - v : 1 - v * v;
      }
      return 1;
    }
    case kForceAttnClq: {
      const float q = m * m * attenuationValues[0] + m * attenuationValues[1] + attenuationValues[2];
      // The defaults (0,0,1) give 1. A sum near zero also gives 1 instead of dividing.
      return std::fabs(q) > kForceEpsilon ? 1 / q : 1;
    }
    default:
      return 1;
  }
}

Vec4 StageForce::Evaluate(uint32_t g, const Vec4& p) const {
  if ((groupMask & g) == 0 || IsReleased()) return Vec4{0, 0, 0, 0};
  const float s = Strength();
  // Directional forces ignore the point entirely.
  if (type != kForceSpherical && type != kForceCone && type != kForceVortex) return Scaled(direction, s);
  const Vec4 d{p.x - position.x, p.y - position.y, p.z - position.z, 0};
  Vec4 u;
  Vec4 c{0, 0, 0, 0};
  float m = 0;
  if (type == kForceVortex) {
    // Around the axis through the position: the distance from the axis line, pushing outward.
    Vec3Cross(c, direction, d);
    c.w = 0;
    // With a unit direction, this length is the point's distance from the axis.
    m = Vec3Length(c);
    Vec4 out;
    Vec3Cross(out, c, direction);
    out.w = 0;
    u = Normalized(out);
  } else {
    m = Vec3Length(d);
    u = Normalized(d);
    // The default cone cosine of 1 passes only points lying exactly along the direction.
    if (type == kForceCone && coneCosine > Vec3Dot(direction, u)) return Vec4{0, 0, 0, 0};
  }
  const float k = Attenuation(m);
  Vec4 f = u;
  if ((flags & kForceSwirl) != 0) {
    Vec4 tangent;
    if (type == kForceVortex) {
      tangent = Normalized(c);
    } else {
      Vec3Cross(tangent, direction, u);
      tangent.w = 0;
    }
    // The swirl is added before the falloff and strength scale the sum.
    Vec4AddInPlace(f, Scaled(tangent, swirl));
  }
  return Scaled(f, k * s);
}
