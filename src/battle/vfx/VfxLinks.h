#pragma once
// Everything the effects read of the rest of the battle, in one table of functions: the battle
// system's random numbers, frame steps, camera, effect level and modules, and the characters'
// extra queries. The defaults bind to the battle system, the character module, the effect-object
// module, the stage, the colour fades and the battle lights; tests install their own.
#include <cstdint>

#include "core/Fixed.h"
#include "core/Vec4.h"

class BattleEntity;
class Camera;
class LightManager;
class Random;
class VfxManager;
class LightSource;

// A battle light as the effects drive it (a `kModuleLights` light with its light motion).
class VfxBattleLight {
 public:
  virtual ~VfxBattleLight() = default;
  virtual LightSource* GetLightSource() = 0;
  virtual void SetMotionData(const void* ema, uint32_t size) = 0;
  virtual void SetLoop(int32_t loop) = 0;
  virtual void SetMotionSpeed(float speed) = 0;
  virtual void SetTranslation(const Vec4& position) = 0;
  virtual void SetMotion(int32_t index) = 0;
  virtual void SetMotionFrame(float frame) = 0;
  virtual void SetRelease(int32_t type, int32_t time) = 0;
  virtual int32_t GetMotionIndex() = 0;
  virtual float GetMotionFrame() = 0;
  // Frame count - 1 of the current animation, and the number of animations of the motion.
  virtual float GetLastFrame() = 0;
  virtual int32_t GetAnimationCount() = 0;
};

struct VfxBattleLinks {
  Random* (*random)();
  Camera* (*camera)();
  // 16.16 steps: the unscaled frame step, and a player's (-1: the common player step).
  Fixed (*frameStep)();
  Fixed (*playerFrameStep)(int32_t player);
  float (*effectLevel)();
  int32_t (*stageId)();
  int32_t (*characterIdOf)(int32_t player);
  VfxManager* (*manager)();
  LightManager* (*lightManager)();
  // The character of a player as a battle entity, or null.
  BattleEntity* (*character)(int32_t player);
  // Character queries (the entity is of kind 0).
  int32_t (*stateKind)(BattleEntity* character);
  int32_t (*isStopped)(BattleEntity* character);
  int32_t (*opponentIndex)(BattleEntity* character);
  int32_t (*stateFacing)(BattleEntity* character);
  Fixed (*scaledScriptSpeed)(BattleEntity* character);
  Fixed (*motionFrame)(BattleEntity* character);
  int32_t (*scriptLoopCount)(BattleEntity* character);
  int32_t (*specialFlag)(BattleEntity* character, int32_t index);
  // The model-effect handle of an effect object (kind 1), -1 without one.
  int32_t (*modelEffectHandle)(BattleEntity* object);
  // Stage: the area id at a position, and the hemisphere light set into the frame parameters.
  int32_t (*stageAreaAt)(const Vec4& position);
  void (*applyHemisphereLight)(int32_t set);
  // Colour fades of the players.
  void (*startColorFade)(const void* data, int32_t kind, int32_t player);
  void (*clearColorFadeFlags)(int32_t player, uint32_t bits);
  void (*resetColorFades)();
  int32_t (*queryColorFade)(void* out, int32_t player);
  // A new battle light of base type 0, or null.
  VfxBattleLight* (*createLight)();
  // The stage's force fields of a group at a position (zero without a stage or a field).
  void (*stageForce)(const Vec4& position, Vec4* out, uint32_t group);
};

VfxBattleLinks& VfxLinks();
// Puts the bindings to the battle system and the character module back.
void VfxRestoreDefaultLinks();
