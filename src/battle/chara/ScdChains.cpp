/*
 * Binds the costume block, builds one ScdChain per chain record and forwards reset, step,
 * write-back and follow calls to every chain in array order. Step turns the 16.16 frame step into
 * seconds, and the external force gathered by AddExternalForce is cleared after each positive
 * step. A failed bind or a failed allocation leaves zero chains, so every loop here runs zero
 * times.
 */
#include "battle/chara/ScdChains.h"

#include <new>

#include "battle/chara/ScdChain.h"

namespace {

constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr float kFractionSeconds = 1.0f / 3932160.0f;  // 1 / (65536 x 60)

}  // namespace

float ScdStepSeconds(Fixed frameStep) {
  // The whole frames and the 1/65536 fractions are converted separately. For example, 0x18000 (1.5
  // frames) gives 1 x 1/60 + 32768 / 3932160 = 1/60 + 1/120 = 0.025 s.
  return static_cast<float>(frameStep >> 16) * kFrameSeconds + static_cast<float>(frameStep & 0xFFFF) * kFractionSeconds;
}

ScdChains::ScdChains(const void* block, uint32_t size, ModelInstance* model) : model_(model) {
  blockResult_ = block_.Bind(block, size);
  // Chains are built only when the block passes its check; otherwise chains_ stays null with a
  // count of 0.
  if (blockResult_ == kOk) BuildChains();
}

ScdChains::~ScdChains() { FreeChains(); }

void ScdChains::BuildChains() {
  // Freeing first means a second build replaces the earlier array.
  FreeChains();
  const uint32_t count = block_.ChainCount();
  if (count == 0) return;
  // With nothrow, a failed allocation returns null instead of throwing. The count is set only
  // after this succeeds, so no loop can index a null array.
  chains_ = new (std::nothrow) ScdChain[count];
  if (chains_ == nullptr) return;
  chainCount_ = static_cast<int32_t>(count);
  for (int32_t i = 0; i < chainCount_; ++i) {
    chains_[i].Build(block_, block_.Chain(static_cast<uint32_t>(i)), this, model_);
  }
}

void ScdChains::FreeChains() {
  delete[] chains_;
  chains_ = nullptr;
  chainCount_ = 0;
}

ScdChain* ScdChains::GetChain(int32_t i) const { return i >= 0 && i < chainCount_ ? &chains_[i] : nullptr; }

void ScdChains::Reset() {
  for (int32_t i = 0; i < chainCount_; ++i) chains_[i].Reset();
}

void ScdChains::Step(Fixed frameStep) {
  // No simulation happens here, and the external force is not cleared, so it carries over to the
  // next positive step.
  if (frameStep <= 0) {
    FollowBones();
    ApplyToBones(1);
    return;
  }
  const float dt = ScdStepSeconds(frameStep);
  for (int32_t i = 0; i < chainCount_; ++i) chains_[i].Step(dt);
  // Cleared after every chain has stepped, so a force added between two steps acts in exactly one
  // step.
  externalForce_ = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
}

void ScdChains::ApplyToBones(int32_t updateRoots) {
  for (int32_t i = 0; i < chainCount_; ++i) chains_[i].ApplyToBones(updateRoots);
}

void ScdChains::AddExternalForce(const Vec4& force) {
  // Only x, y and z accumulate; w keeps its initial 0.
  externalForce_.x += force.x;
  externalForce_.y += force.y;
  externalForce_.z += force.z;
}

void ScdChains::FollowBones() {
  for (int32_t i = 0; i < chainCount_; ++i) chains_[i].FollowBones();
}
