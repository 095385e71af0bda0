/*
 * Keeps one shared ModelData per file buffer in a doubly linked list. Acquire matches entries by
 * both pointer and size, so the same pointer with a different size builds a new entry. Release
 * counts references down and unlinks and destroys an entry only when its count reaches zero.
 */
#include "graphics/model/ModelDataCache.h"

#include "graphics/model/ModelData.h"

ModelDataCache& ModelDataCache::DefaultInstance() {
  static ModelDataCache cache;
  return cache;
}

ModelData* ModelDataCache::Acquire(const void* data, uint32_t size) {
  for (ModelData* model = first_; model != nullptr; model = model->next) {
    if (model->data == data && model->dataSize == size) {
      ++model->referenceCount;
      return model;
    }
  }
  ModelData* model = ModelData::Build(data, size);
  if (model == nullptr) return nullptr;
  model->previous = last_;
  if (last_ != nullptr) {
    last_->next = model;
  } else {
    first_ = model;
  }
  last_ = model;
  ++count_;
  return model;
}

bool ModelDataCache::Holds(const ModelData* model) const {
  for (const ModelData* entry = first_; entry != nullptr; entry = entry->next) {
    if (entry == model) return true;
  }
  return false;
}

void ModelDataCache::Release(ModelData* model) {
  // Pointers not found in this list are ignored, so another cache's model is never unlinked from
  // here.
  if (model == nullptr || !Holds(model)) return;
  if (--model->referenceCount > 0) return;
  // Fixes both neighbours, or first_ and last_ when the entry is at an end, before Destroy frees
  // it.
  if (model->previous != nullptr) {
    model->previous->next = model->next;
  } else {
    first_ = model->next;
  }
  if (model->next != nullptr) {
    model->next->previous = model->previous;
  } else {
    last_ = model->previous;
  }
  --count_;
  model->Destroy();
}
