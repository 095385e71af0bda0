#pragma once
// The lights of a scene: a fixed pool of 32 LightSource records, the ones in use kept in
// allocation order. Before an object is drawn its owner has the manager write the lights that
// reach the object's bounding sphere into the light block of the shader parameters: the four
// strongest (SelectLights) or one directional light blended from all of them (MergeLights).
// No lock: an owner that allocates lights on another thread guards every call itself.
#include <cstdint>

#include "core/Vec4.h"
#include "graphics/view/LightSource.h"

class GlobalShaderParams;

constexpr uint32_t kLightCapacity = 32;
constexpr uint32_t kMaxChosenLights = 4;

class LightManager {
 public:
  // Every record at its defaults, all of them free. Without memory for the pool the manager
  // hands out no light.
  LightManager();
  virtual ~LightManager();
  // Releases the pool and the manager itself.
  virtual void Delete();

  // The next free record appended to the active list, or null when all 32 are taken. The record
  // keeps what its previous user left in it.
  LightSource* AllocLight();
  // Back to the free records; null, foreign and already free records are ignored.
  void FreeLight(LightSource* light);

  // Up to four lights that reach the sphere (centre in x, y, z, radius in w) and the mask:
  // primary lights first in the order met, then the strongest others. Their directions and
  // attenuated colours go into light slots 0 to 3 of the renderer's shader parameters (or of
  // `block`); the colours of the slots left over become black.
  void SelectLights(const Vec4& sphere, uint32_t mask);
  void SelectLights(const Vec4& sphere, uint32_t mask, GlobalShaderParams& block);
  // One directional light blended from every light of the stage group that reaches the sphere,
  // into slot 0 (looking straight down when none does); slots 1 to 3 go black.
  void MergeLights(const Vec4& sphere);
  void MergeLights(const Vec4& sphere, GlobalShaderParams& block);

  LightSource* First() const { return activeHead_; }
  LightSource* Last() const { return activeTail_; }
  uint32_t TakenCount() const { return takenCount_; }
  uint32_t ChosenCount() const { return chosenCount_; }
  LightSource* Chosen(uint32_t index) const {
    return block_ != nullptr && index < chosenCount_ ? block_->chosen[index] : nullptr;
  }

 private:
  struct Block {
    LightSource records[kLightCapacity];
    LightSource* freeStack[kLightCapacity];
    LightSource* chosen[kMaxChosenLights];
    LightSource* candidates[kMaxChosenLights];
  };

  bool Owns(const LightSource* light) const;
  bool IsActive(const LightSource* light) const;
  void ChoosePrimary(LightSource* light);
  void AddCandidate(LightSource* light, uint32_t& candidateCount);
  void WriteChosen(const Vec4& sphere, GlobalShaderParams& block) const;

  Block* block_;
  uint32_t takenCount_ = 0;
  LightSource* activeHead_ = nullptr;
  LightSource* activeTail_ = nullptr;
  uint32_t chosenCount_ = 0;
};
