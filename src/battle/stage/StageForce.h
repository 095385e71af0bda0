#pragma once
// An invisible force field of the stage (wind, a blast, a vortex). Other parts ask for the
// summed force at a point and move light-weight things with it: the characters' dynamics chains,
// visual effects and the stage's own effects, each through its group bit.
//
// A fluctuating force varies its strength from frame to frame. The variation is drawn once per
// frame in Update from the force's own generator, so evaluations (which run in parallel worker
// jobs of both characters and of the effects) only read and every caller of one frame sees the
// same strength, whatever the thread timing.
#include <cstdint>

#include "core/Random.h"
#include "core/Vec4.h"

enum StageForceType : int32_t {
  kForceDirectional = 0,
  kForceSpherical = 1,
  kForceCone = 2,
  kForceVortex = 3,
};

enum StageForceAttenuation : int32_t {
  kForceAttnNone = 0,
  kForceAttnLinear = 1,
  kForceAttnQuadratic = 2,
  kForceAttnClq = 3,
};

constexpr uint32_t kForceGroupChara = 0x1;
constexpr uint32_t kForceGroupVfx = 0x2;
constexpr uint32_t kForceGroupStage = 0x4;

constexpr uint32_t kForceFadeIn = 0x1;
constexpr uint32_t kForceFadeOut = 0x2;
constexpr uint32_t kForceSwirl = 0x100;
constexpr uint32_t kForceRandomDirection = 0x200;
constexpr uint32_t kForceReleased = 0x80000000u;

// Smallest meaningful value of the force's times and distances (2^-23).
constexpr float kForceEpsilon = 1.1920929e-7f;

struct StageForce {
  // The state Create gives: upward, unit magnitude, 10% fluctuation, every group, unlimited.
  void Reset();
  // One frame: lifetime, age by the frame step, a random direction (flag 0x200) and the
  // fluctuation of this frame.
  void Update(float frameStep);
  // Magnitude with this frame's fluctuation and the fades.
  float Strength() const;
  // The force at point p for the groups g; zero for other groups and released forces.
  Vec4 Evaluate(uint32_t g, const Vec4& p) const;
  // Attenuation factor at distance m.
  float Attenuation(float m) const;
  bool IsReleased() const { return (flags & kForceReleased) != 0; }

  Vec4 direction;
  Vec4 position;
  float coneCosine;
  int32_t type;
  int32_t attenuation;
  uint32_t groupMask;
  uint32_t flags;
  int32_t player;  // whose frame step ages the force; -1 the battle's
  float magnitude;
  float fluctuation;
  float age;
  float lifetime;  // negative: unlimited
  float fadeTime;
  // LINEAR and QUADRATIC: start, end. CLQ: quadratic, linear, constant.
  float attenuationValues[3];
  float swirl;
  StageForce* previous;
  StageForce* next;
  // The force's own generator (seeded by the pool) and this frame's draw: sin(r x 2 pi) when
  // negative, else 0.
  Random random;
  float wave;
  int32_t inUse;
};
