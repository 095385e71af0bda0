/*
 * Runs one stage particle effect through the particle engine. SetResources swaps the particle
 * data, material set and texture list whenever a block's data pointer changes. Place decides where
 * the effect sits: on a held node, in stage space through the base matrix, or in the world. Update
 * and Draw both rebuild the placement and write it into the renderer's world matrix before they
 * call the engine. CheckEnded restarts a looping effect, or drops the pointer so that the pool
 * frees the record.
 */
#include "battle/stage/StageEffect.h"

#include "battle/stage/StageEffectPool.h"
#include "battle/stage/StageForce.h"
#include "battle/stage/StageManager.h"
#include "battle/stage/StageObject.h"
#include "battle/stage/StageTexturePool.h"
#include "battle/vfx/particle/ParticleEngine.h"
#include "core/Quat.h"
#include "graphics/material/Material.h"
#include "graphics/material/MaterialLibrary.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/render/RenderCore.h"
#include "graphics/render/Renderer.h"
#include "graphics/resource/TextureList.h"

namespace {

constexpr float kSecondsPerFrame = 0.016666668f;
constexpr uint32_t kAnyTextureKey = 0xFFFFFFFFu;
constexpr uint32_t kLayerLowRez = 23;
constexpr uint32_t kLayerLowRezSmoke = 24;

// Yields null when there is no pool or no stage, and resource calls are then skipped.
StageTexturePool* TexturesOf(const StageEffectPool* pool) {
  StageManager* stage = pool != nullptr ? pool->Stage() : nullptr;
  return stage != nullptr ? stage->TexturePool() : nullptr;
}

}  // namespace

void StageEffect::Start() {
  // Null particle data leaves effect null, which the pool later reads as no running effect.
  const auto* header = static_cast<const ParticleEffectHeader*>(particleData.data);
  effect = header != nullptr ? ParticleEngine::Instance().SpawnEffect(header) : nullptr;
}

void StageEffect::SetResources(const StagePackBlock& particles, const StagePackBlock& materialBlock,
                               const StagePackBlock& textureBlock) {
  // Blocks compare by data pointer alone, so the same data with another size is not reloaded.
  // Clearing startPending stops a held start of the old data from firing.
  if (!(particles == particleData)) {
    if (effect != nullptr) effect->state = -1;  // the engine's sweep frees it
    effect = nullptr;
    startPending = false;
    particleData = particles;
    if (particleData.data != nullptr) {
      if (pool != nullptr && pool->StartsHeld()) startPending = true;
      else Start();
    }
  }
  if (!(materialBlock == materialData)) {
    // The old set goes back to the cache before the new one is acquired, so replacing a set never
    // holds two.
    if (pool != nullptr) pool->Materials().Release(materials);
    materials = nullptr;
    materialData = materialBlock;
    if (materialData.data != nullptr && pool != nullptr) {
      materials = pool->Materials().Acquire(materialData.data, materialData.size);
    }
  }
  if (!(textureBlock == textureData)) {
    StageTexturePool* texturePool = TexturesOf(pool);
    if (texturePool != nullptr) texturePool->Release(textures);
    textures = nullptr;
    textureData = textureBlock;
    if (textureData.data != nullptr && texturePool != nullptr) {
      textures = texturePool->Acquire(textureData.data, textureData.size, kAnyTextureKey);
    }
  }
}

// Every block becomes empty, so each resource held is let go and nothing new is taken. With effect
// null and no pending start, the pool frees the record in its next Update.
void StageEffect::ReleaseResources() { SetResources(StagePackBlock{}, StagePackBlock{}, StagePackBlock{}); }

// Clearing flags also drops the loop bit, so CheckEnded does not restart the effect when it runs
// out.
void StageEffect::Kill() {
  flags = 0;
  // A start still held back has nothing to stop: it never starts.
  startPending = false;
  ParticleEngine::Instance().StopEmission(effect);
}

// Returns false when there is no hold object or the object has no model, and Place then falls back
// to stage or world space.
bool StageEffect::NodeMatrix(Mat44* out) const {
  ModelInstance* model = holdObject != nullptr ? holdObject->GetModel() : nullptr;
  if (model == nullptr) return false;
  model->GetNodeWorldMatrix(holdNode, *out);
  return true;
}

void StageEffect::Place(Mat44* m, Mat44* n, Mat44* draw, Vec4* position, Vec4* angles, bool* fromNode) const {
  *fromNode = false;
  *position = translate;
  *angles = rotation;
  if (NodeMatrix(m)) {
    // With move all, the draw matrix is the node itself, so translate and rotation act in the
    // node's local space and the particles follow it.
    if (flags & kStageEffectMoveAll) {
      Mat44Inverse(*n, *m);
      *draw = *m;
      return;
    }
    // Placed at the node; its particles stay in the world.
    Mat44Identity(*n);
    Mat44Identity(*draw);
    *fromNode = true;
    *position = Vec4{m->m[3][0], m->m[3][1], m->m[3][2], 1.0f};
    return;
  }
  StageManager* stage = pool != nullptr ? pool->Stage() : nullptr;
  // Base type 0, or no stage, places the effect in world space through identities.
  if (baseType == 0 || stage == nullptr) {
    Mat44Identity(*m);
    Mat44Identity(*n);
  } else {
    stage->CopyBaseMatrix(m);
    stage->CopyInverseBaseMatrix(n);
  }
  *draw = *m;
}

// Only the draw matrix is kept; the rest of the placement is discarded.
void StageEffect::DrawMatrix(Mat44* out) const {
  Mat44 m, n;
  Vec4 position, angles;
  bool fromNode = false;
  Place(&m, &n, out, &position, &angles, &fromNode);
}

// The stage's forces at the effect's world point, scaled by the influence and the frame step,
// become the wind the engine's modifiers add, in the space the particles are drawn in.
void StageEffect::PushForce(const Mat44& m, const Mat44& n, float step) {
  if (forceInfluence == 0.0f) return;
  StageManager* stage = pool != nullptr ? pool->Stage() : nullptr;
  Vec4 force{0, 0, 0, 0};
  if (stage != nullptr) {
    // For example, translate (1,0,0) under a base matrix translated by (5,0,0) samples the forces
    // at the world point (6,0,0).
    const Vec4 local{translate.x, translate.y, translate.z, 1.0f};
    Vec4 world;
    Vec4Transform(world, local, m);
    stage->ComputeForce(&world, &force, kForceGroupVfx);
  }
  // An influence of 0.5 and a step of 2 give k = 1, so the stage force passes through unscaled.
  const float k = forceInfluence * step;
  const Vec4 scaled{force.x * k, force.y * k, force.z * k, 0.0f};
  // N turns the world-space force into the space the particles are drawn in.
  effect->lagVelocity = ParticleTurn(scaled, n);
  effect->lagVelocity.w = 0.0f;
}

void StageEffect::CheckEnded() {
  // A state above 0 means the effect is still running. At 0 or below it has ended, and -1 hands it
  // to the engine's sweep.
  if (effect == nullptr || effect->state > 0) return;
  effect->state = -1;
  effect = nullptr;
  if ((flags & kStageEffectLoop) && particleData.data != nullptr) Start();
}

void StageEffect::Update() {
  // The held start runs here, on the frame's threads, before the running effect is touched.
  if (startPending) {
    startPending = false;
    Start();
  }
  if (effect == nullptr) return;
  // An effect that ended in an earlier update was already restarted or dropped there, so the
  // pointer never outlives the engine's sweep; this covers an effect ended from outside.
  if (effect->state < 0) {
    CheckEnded();
    if (effect == nullptr) return;
  }
  ParticleEngine& engine = ParticleEngine::Instance();
  RenderCore& core = Renderer::Instance().Core();
  // The engine draws on the renderer core, so it is pointed at the core before any call that might
  // use it.
  engine.renderCore = &core;
  Mat44 m, n, draw;
  Vec4 position, angles;
  bool fromNode = false;
  Place(&m, &n, &draw, &position, &angles, &fromNode);
  Quat turn;
  // A node placement without move all takes its rotation from the node matrix; every other
  // placement takes it from the effect's XYZ angles.
  if (fromNode) QuatFromMat44(turn, m);
  else QuatRotationXYZ(turn, angles.x, angles.y, angles.z);
  position.w = 1.0f;
  engine.SetEffectRotation(effect, &turn);
  engine.SetEffectPosition(effect, &position);
  core.shaderParams.world = draw;
  core.shaderParams.matrixDirty |= kDirtyAllMatrices;

  StageManager* stage = pool != nullptr ? pool->Stage() : nullptr;
  // Without a stage the step is 1. The engine receives it both in frames and in seconds.
  const float step = stage != nullptr ? stage->FrameStep() : 1.0f;
  engine.SetFrameTime(step, step * kSecondsPerFrame);
  // The force is pushed before UpdateEffect so that it acts in this frame's update.
  PushForce(m, n, step);
  engine.UpdateEffect(effect);
  // The engine's sweep frees an ended effect before the next update: its end is taken here.
  CheckEnded();
}

void StageEffect::Draw() {
  if (effect == nullptr) return;
  RenderCore& core = Renderer::Instance().Core();
  RenderContext& context = core.GetCurrentContext();
  ParticleEngine& engine = ParticleEngine::Instance();
  engine.renderCore = &core;
  MaterialLibrary* drawn = materials;
  bool pushed = false;
  if (drawn != nullptr) {
    const Material* first = drawn->MaterialAt(0);
    // Only the first material's flags choose the sort layer. The default material set never pushes
    // a sort key.
    if (first != nullptr && first->renderFlags.Has(kFlagLowRez)) {
      context.PushSortKey();
      context.SetSortLayer(kLayerLowRez);
      context.CommitSortKey();
      pushed = true;
    } else if (first != nullptr && first->renderFlags.Has(kFlagLowRezSmoke)) {
      context.PushSortKey();
      context.SetSortLayer(kLayerLowRezSmoke);
      context.CommitSortKey();
      pushed = true;
    }
  } else if (pool != nullptr) {
    drawn = pool->DefaultMaterials();
  }
  // Only the three fields changed below are restored from the saved copy.
  DrawParams saved = core.drawParams;
  core.drawParams.materialLibrary = drawn;
  core.drawParams.textureList = textures;
  if (drawn != nullptr) core.drawParams.flags |= kDrawUseMaterials;
  else core.drawParams.flags &= ~kDrawUseMaterials;
  if (textures != nullptr) core.drawParams.flags |= kDrawBindTextures;
  else core.drawParams.flags &= ~kDrawBindTextures;
  Mat44 draw;
  // The placement is computed again, so the draw uses the current hold and base type even if they
  // changed after Update.
  DrawMatrix(&draw);
  core.shaderParams.world = draw;
  core.shaderParams.matrixDirty |= kDirtyAllMatrices;
  engine.DrawEffect(effect);
  core.drawParams.flags = saved.flags;
  core.drawParams.materialLibrary = saved.materialLibrary;
  core.drawParams.textureList = saved.textureList;
  if (pushed) {
    context.PopSortKey();
    context.CommitSortKey();
  }
}
