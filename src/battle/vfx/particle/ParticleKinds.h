#pragma once
// What depends on a record's kind: setting up a group's head particle or a new particle, and the
// per-update step of a group (move, reshape, emit into its children at a rate) or of the
// particles of one emitter (age, move, size, colour, spin, UV animation). The engine reaches
// them through its create and update tables.
#include <cstdint>

#include "battle/vfx/particle/ParticleEngine.h"

struct ParticleKinds {
  static void CreatePointGroup(ParticleEngine& engine, ParticleSpawnContext& context);
  static void CreateConeGroup(ParticleEngine& engine, ParticleSpawnContext& context);
  static void CreateRectGroup(ParticleEngine& engine, ParticleSpawnContext& context);
  static void CreateRingGroup(ParticleEngine& engine, ParticleSpawnContext& context);
  static int32_t UpdatePointGroup(ParticleEngine& engine, ParticleEmitter* emitter);
  static int32_t UpdateConeGroup(ParticleEngine& engine, ParticleEmitter* emitter);
  static int32_t UpdateRectGroup(ParticleEngine& engine, ParticleEmitter* emitter);
  static int32_t UpdateRingGroup(ParticleEngine& engine, ParticleEmitter* emitter);

  static void CreateBillboard(ParticleEngine& engine, ParticleSpawnContext& context);
  static void CreateRotatingBillboard(ParticleEngine& engine, ParticleSpawnContext& context);
  static void CreateStreak(ParticleEngine& engine, ParticleSpawnContext& context);
  static void CreateOrientedQuad(ParticleEngine& engine, ParticleSpawnContext& context);
  static void CreateTimer(ParticleEngine& engine, ParticleSpawnContext& context);
  static int32_t UpdateBillboard(ParticleEngine& engine, ParticleEmitter* emitter);
  static int32_t UpdateRotatingBillboard(ParticleEngine& engine, ParticleEmitter* emitter);
  static int32_t UpdateStreak(ParticleEngine& engine, ParticleEmitter* emitter);
  static int32_t UpdateOrientedQuad(ParticleEngine& engine, ParticleEmitter* emitter);
  static int32_t UpdateTimer(ParticleEngine& engine, ParticleEmitter* emitter);
};

// Inheritance factor, life and start delay of a group or particle record.
struct ParticleTiming {
  float inheritance;
  float life;
  float delay;
};
ParticleTiming ParticleTimingOf(const ParticleRecord* record);
// The quaternion of a turn about an axis (normalised here) by an angle in radians.
Quat ParticleAxisAngle(const Vec4& axis, float angle);
