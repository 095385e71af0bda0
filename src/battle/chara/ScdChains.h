#pragma once
// The secondary dynamics of a character: the chains of its costume's "#BSR" block (hair, braids,
// cloth strips, belts) simulated on the nodes of its main model. Built once when the character
// is set up; the character's attachment job resets it after a round reset, steps it every frame
// and writes the chains back into the pose before the model is drawn. Stage force fields push
// the particles through the force callback.
#include <cstdint>

#include "battle/chara/CharacterAttachment.h"
#include "battle/chara/ScdFormat.h"
#include "core/Fixed.h"
#include "core/Result.h"
#include "core/Vec4.h"

class ModelInstance;
class ScdChain;
struct ScdParticle;

// Adds outside forces to a particle's force.
using ScdForceCallback = void (*)(ScdParticle* particle);

class ScdChains final : public CharacterAttachment {
 public:
  // A block that fails its check (or a null block) gives a set without chains, on which every
  // operation does nothing.
  ScdChains(const void* block, uint32_t size, ModelInstance* model);
  ~ScdChains() override;

  // Particles back on their nodes at rest, strands at their roots.
  void Reset();
  // One step of a frame step (16.16 frames); a step of 0 or less only makes the chains follow
  // their roots and writes them back.
  void Step(Fixed frameStep);
  // Writes every strand back into the pose, first updating the roots when asked.
  void ApplyToBones(int32_t updateRoots);
  // Added to every particle's force in the next step (then cleared).
  void AddExternalForce(const Vec4& force);
  // Every strand follows its root without simulating.
  void FollowBones();
  void SetFloorClamp(int32_t flag) { floorClamp_ = flag; }
  void SetForceCallback(ScdForceCallback callback) { callback_ = callback; }

  Result GetBlockResult() const { return blockResult_; }
  int32_t IsInvalid() const { return blockResult_ != kOk; }
  int32_t GetChainCount() const { return chainCount_; }
  // Null outside 0..count-1.
  ScdChain* GetChain(int32_t i) const;
  const Vec4& GetExternalForce() const { return externalForce_; }
  int32_t GetFloorClamp() const { return floorClamp_; }
  ScdForceCallback GetForceCallback() const { return callback_; }

 private:
  void BuildChains();
  void FreeChains();

  ScdBlock block_;
  Result blockResult_ = kErrInvalid;
  ScdChain* chains_ = nullptr;
  int32_t chainCount_ = 0;
  ScdForceCallback callback_ = nullptr;
  int32_t floorClamp_ = 1;
  Vec4 externalForce_ = {0.0f, 0.0f, 0.0f, 0.0f};
  ModelInstance* model_ = nullptr;
};

// The callback the character registers: the stage's force fields of the character group at the
// particle's position, added to its force. Reads the force pool only, so both characters' jobs
// may call it at once.
void ScdStageForceCallback(ScdParticle* particle);
// Seconds of a 16.16 frame step at 60 frames per second.
float ScdStepSeconds(Fixed frameStep);
