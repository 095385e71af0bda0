/*
 * Hands out light records from a fixed pool and, for each drawn object, picks or blends the active
 * ones into the light slots of a shader-parameter block. The pool lives in one Block: freeStack
 * holds the free records from index takenCount_ up, and taken records form a doubly linked active
 * list in allocation order. Both selection paths walk that list and call each light's
 * ComputeWeight for the object's sphere, which also refreshes the attenuation the colour getters
 * use, then write a direction and attenuated colours per slot.
 */
#include "graphics/view/LightManager.h"

#include "graphics/render/GlobalShaderParams.h"
#include "graphics/render/Renderer.h"

namespace {

const Vec4 kBlack{0.0f, 0.0f, 0.0f, 0.0f};

float ClampAtZero(float value) { return value > 0.0f ? value : 0.0f; }

// Mixes a colour into an accumulator by the share its intensity (w) has of the two intensities,
// so the result leans towards the stronger colours; no lane goes below 0.
void BlendColor(Vec4& accumulator, const Vec4& color) {
  if (!(color.w > 0.0f)) return;
  // The first colour into a black accumulator (w 0) gets t = 1 and is taken whole; intensities 2
  // then 1 give t = 1/3 and w = 2/3 x 2 + 1/3 x 1 = 5/3.
  const float t = color.w / (accumulator.w + color.w);
  if (t == 0.0f) return;
  const float keep = 1.0f - t;
  accumulator.x = ClampAtZero(keep * accumulator.x + t * color.x);
  accumulator.y = ClampAtZero(keep * accumulator.y + t * color.y);
  accumulator.z = ClampAtZero(keep * accumulator.z + t * color.z);
  accumulator.w = ClampAtZero(keep * accumulator.w + t * color.w);
}

void BlackenFrom(uint32_t slot, GlobalShaderParams& block) {
  for (; slot < kMaxChosenLights; ++slot) {
    block.lightColor0[slot] = kBlack;
    block.lightColor1[slot] = kBlack;
  }
}

GlobalShaderParams& RendererBlock() { return Renderer::Instance().Core().shaderParams; }

}  // namespace

LightManager::LightManager() : block_(new Block) {
  if (block_ == nullptr) return;
  // The stack starts as records 0 to 31 in order, so the first AllocLight returns records[0].
  for (uint32_t i = 0; i < kLightCapacity; ++i) block_->freeStack[i] = &block_->records[i];
  for (uint32_t i = 0; i < kMaxChosenLights; ++i) {
    block_->chosen[i] = nullptr;
    block_->candidates[i] = nullptr;
  }
}

LightManager::~LightManager() { delete block_; }

void LightManager::Delete() { delete this; }

LightSource* LightManager::AllocLight() {
  if (block_ == nullptr || takenCount_ >= kLightCapacity) return nullptr;
  // freeStack[takenCount_] is the next free record; slots below takenCount_ are null while their
  // records are out.
  LightSource* light = block_->freeStack[takenCount_];
  block_->freeStack[takenCount_] = nullptr;
  ++takenCount_;
  light->previous = activeTail_;
  light->next = nullptr;
  if (activeTail_ != nullptr) {
    activeTail_->next = light;
  } else {
    activeHead_ = light;
  }
  activeTail_ = light;
  return light;
}

bool LightManager::Owns(const LightSource* light) const {
  if (block_ == nullptr || light == nullptr) return false;
  const LightSource* first = &block_->records[0];
  return light >= first && light < first + kLightCapacity;
}

// Only a light in the active list has a predecessor or is the head; a freed one has neither.
bool LightManager::IsActive(const LightSource* light) const {
  return light == activeHead_ || light->previous != nullptr;
}

void LightManager::FreeLight(LightSource* light) {
  // A pointer outside the pool or a record already freed is rejected, so freeing the same record
  // twice changes nothing.
  if (!Owns(light) || !IsActive(light) || takenCount_ == 0) return;
  if (light->previous != nullptr) {
    light->previous->next = light->next;
  } else {
    activeHead_ = light->next;
  }
  if (light->next != nullptr) {
    light->next->previous = light->previous;
  } else {
    activeTail_ = light->previous;
  }
  light->previous = nullptr;
  light->next = nullptr;
  --takenCount_;
  // Pushed where the next AllocLight takes from, so the most recently freed record is reused
  // first.
  block_->freeStack[takenCount_] = light;
}

// Primary lights keep the order they were met in; once four are held a heavier one pushes in
// before the first that is not heavier than itself, and the last drops out.
void LightManager::ChoosePrimary(LightSource* light) {
  LightSource** chosen = block_->chosen;
  if (chosenCount_ < kMaxChosenLights) {
    chosen[chosenCount_++] = light;
    return;
  }
  for (uint32_t i = 0; i < kMaxChosenLights; ++i) {
    // Held weights 5, 3, 3, 1 and a new primary of 3: index 1 is the first not heavier, giving 5,
    // new, 3, 3, and the light of weight 1 drops; a light lighter than all four is not taken.
    if (chosen[i]->weight > light->weight) continue;
    for (uint32_t j = kMaxChosenLights - 1; j > i; --j) chosen[j] = chosen[j - 1];
    chosen[i] = light;
    return;
  }
}

// The other lights are kept strongest first; among equal weights the later light comes first.
void LightManager::AddCandidate(LightSource* light, uint32_t& candidateCount) {
  LightSource** candidates = block_->candidates;
  for (uint32_t i = 0; i < kMaxChosenLights; ++i) {
    // A light weaker than all four held candidates falls through the loop and is dropped.
    if (candidates[i] != nullptr && candidates[i]->weight > light->weight) continue;
    for (uint32_t j = kMaxChosenLights - 1; j > i; --j) candidates[j] = candidates[j - 1];
    candidates[i] = light;
    if (candidateCount < kMaxChosenLights) ++candidateCount;
    return;
  }
}

void LightManager::SelectLights(const Vec4& sphere, uint32_t mask) {
  SelectLights(sphere, mask, RendererBlock());
}

void LightManager::SelectLights(const Vec4& sphere, uint32_t mask, GlobalShaderParams& block) {
  chosenCount_ = 0;
  if (block_ == nullptr) {
    BlackenFrom(0, block);
    return;
  }
  for (uint32_t i = 0; i < kMaxChosenLights; ++i) {
    block_->chosen[i] = nullptr;
    block_->candidates[i] = nullptr;
  }
  uint32_t candidateCount = 0;
  for (LightSource* light = activeHead_; light != nullptr; light = light->next) {
    // ComputeWeight must come first: it sets the weight the ordering compares and the attenuation
    // the colours are written with.
    if (!light->Reaches(mask) || light->ComputeWeight(sphere) == 0) continue;
    if (light->attenuationMode & kLightPrimary) {
      ChoosePrimary(light);
    } else {
      AddCandidate(light, candidateCount);
    }
  }
  // Candidates only fill the slots primaries left: two primaries and candidates weighing 5, 4, 3
  // and 1 yield the primaries, then 5 and 4.
  for (uint32_t i = 0; i < candidateCount && chosenCount_ < kMaxChosenLights; ++i) {
    block_->chosen[chosenCount_++] = block_->candidates[i];
  }
  WriteChosen(sphere, block);
}

// A chosen slot's direction is left as it was when the slot stays empty.
void LightManager::WriteChosen(const Vec4& sphere, GlobalShaderParams& block) const {
  for (uint32_t j = 0; j < chosenCount_; ++j) {
    const LightSource* light = block_->chosen[j];
    block.lightDirection[j] = light->DirectionTo(sphere);
    block.lightColor0[j] = light->AttenuatedColor0();
    block.lightColor1[j] = light->AttenuatedColor1();
  }
  BlackenFrom(chosenCount_, block);
}

void LightManager::MergeLights(const Vec4& sphere) { MergeLights(sphere, RendererBlock()); }

void LightManager::MergeLights(const Vec4& sphere, GlobalShaderParams& block) {
  Vec4 direction = kBlack;
  Vec4 color0 = kBlack;
  Vec4 color1 = kBlack;
  for (LightSource* light = activeHead_; light != nullptr; light = light->next) {
    if (!light->Reaches(kLightGroupStage) || light->ComputeWeight(sphere) == 0) continue;
    Vec4 weighted = light->DirectionTo(sphere);
    // Two equal lights pointing along -y and +x sum to a vector that normalises to about (0.707,
    // -0.707, 0).
    Vec4Scale(weighted, light->weight);
    Vec4AddInPlace(direction, weighted);
    BlendColor(color0, light->AttenuatedColor0());
    BlendColor(color1, light->AttenuatedColor1());
  }
  direction.w = 0.0f;
  if (direction.x == 0.0f && direction.y == 0.0f && direction.z == 0.0f) {
    direction = Vec4{0.0f, -1.0f, 0.0f, 0.0f};
  } else {
    Vec4Normalize(direction, direction);
  }
  block.lightDirection[0] = direction;
  block.lightColor0[0] = color0;
  block.lightColor1[0] = color1;
  BlackenFrom(1, block);
}
