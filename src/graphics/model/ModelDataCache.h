#pragma once
// The model data built so far, one per distinct "#EMO" buffer, in a doubly linked list with a
// count and a reference count per entry. The list has no lock: acquisitions on the loader thread
// and on the main thread must not overlap.
#include <cstdint>

class ModelData;

class ModelDataCache {
 public:
  // The global default cache.
  static ModelDataCache& DefaultInstance();

  ModelDataCache() = default;
  ModelDataCache(const ModelDataCache&) = delete;
  ModelDataCache& operator=(const ModelDataCache&) = delete;

  // The entry built from the same buffer (pointer and size), with one more reference; otherwise
  // a new entry built from it and appended. Null when the file fails its check or memory runs
  // out.
  ModelData* Acquire(const void* data, uint32_t size);
  // Drops one reference; at zero the entry leaves the list, releases its buffers and is freed.
  // Model data of another cache is ignored.
  void Release(ModelData* model);

  int32_t Count() const { return count_; }
  ModelData* First() const { return first_; }

 private:
  bool Holds(const ModelData* model) const;

  ModelData* first_ = nullptr;
  ModelData* last_ = nullptr;
  int32_t count_ = 0;
};
