// The engine's four tables of per-kind operations: creation and update of the four group kinds
// (entries 0-3) and five particle kinds (entries 4-8), drawing of the four drawn particle kinds,
// and the six modifiers.
#include "battle/vfx/particle/ParticleDraw.h"
#include "battle/vfx/particle/ParticleEngine.h"
#include "battle/vfx/particle/ParticleKinds.h"
#include "battle/vfx/particle/ParticleModifiers.h"

// createOps and updateOps get a null entry at index kKindOps as well, so they must hold kKindOps +
// 1 slots.
void ParticleEngine::FillDispatchTables() {
  const ParticleCreateOp creates[kKindOps] = {
      &ParticleKinds::CreatePointGroup, &ParticleKinds::CreateConeGroup, &ParticleKinds::CreateRectGroup,
      &ParticleKinds::CreateRingGroup,  &ParticleKinds::CreateBillboard, &ParticleKinds::CreateRotatingBillboard,
      &ParticleKinds::CreateStreak,     &ParticleKinds::CreateOrientedQuad, &ParticleKinds::CreateTimer};
  const ParticleUpdateOp updates[kKindOps] = {
      &ParticleKinds::UpdatePointGroup, &ParticleKinds::UpdateConeGroup, &ParticleKinds::UpdateRectGroup,
      &ParticleKinds::UpdateRingGroup,  &ParticleKinds::UpdateBillboard, &ParticleKinds::UpdateRotatingBillboard,
      &ParticleKinds::UpdateStreak,     &ParticleKinds::UpdateOrientedQuad, &ParticleKinds::UpdateTimer};
  // Draw slots start null, so group kinds 0-3 and the timer at 8 never draw; DrawEffect skips 8
  // and stops at any other null.
  for (int32_t i = 0; i < kKindOps; ++i) {
    createOps[i] = creates[i];
    updateOps[i] = updates[i];
    drawOps[i] = nullptr;
  }
  createOps[kKindOps] = nullptr;
  updateOps[kKindOps] = nullptr;
  // Draw entries 4-7 sit at the same indices as the matching create and update entries.
  drawOps[4] = &ParticleDraw::DrawBillboards;
  drawOps[5] = &ParticleDraw::DrawRotatingBillboards;
  drawOps[6] = &ParticleDraw::DrawStreaks;
  drawOps[7] = &ParticleDraw::DrawOrientedQuads;
  // The position in this list is the modifier's index in modifierOps.
  const ParticleModifierOp modifiers[kModifierOps] = {
      &ParticleModifiers::Accelerate, &ParticleModifiers::Drift,           &ParticleModifiers::PointForce,
      &ParticleModifiers::Vortex,     &ParticleModifiers::PointAccelerate, &ParticleModifiers::Jitter};
  for (int32_t i = 0; i < kModifierOps; ++i) modifierOps[i] = modifiers[i];
}
