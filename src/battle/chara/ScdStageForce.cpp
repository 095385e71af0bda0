// The stage's force fields reach the dynamics chains through this callback.
#include "battle/BattleSystem.h"
#include "battle/chara/ScdChains.h"
#include "battle/chara/ScdParticle.h"
#include "battle/stage/StageForce.h"
#include "battle/stage/StageManager.h"

// Adds the stage force field's push, taken at the particle's position for the character force
// group, onto the particle's accumulated force. It does nothing while no stage module or force set
// exists.
void ScdStageForceCallback(ScdParticle* particle) {
  const auto* stage = static_cast<const StageManager*>(BattleSystem::Instance().GetModule(kModuleStage));
  if (stage == nullptr || stage->GetForces() == nullptr) return;
  Vec4 push;
  stage->ComputeForce(&particle->position, &push, kForceGroupChara);
  // Only x, y and z are added, so force.w keeps its value.
  particle->force.x += push.x;
  particle->force.y += push.y;
  particle->force.z += push.z;
}
