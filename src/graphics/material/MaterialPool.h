#pragma once
// Generation-checked handles of every bound material (4096, tag 246) and of every bound material
// library (512, tag 247), with the object in each slot. When a pool is full no handle is taken;
// the material or library still works, it only cannot be found by handle.
#include <cstdint>

#include "graphics/resource/ResourceHandlePool.h"

class Material;
class MaterialLibrary;

class ObjectHandlePool {
 public:
  ObjectHandlePool(uint32_t capacity, uint8_t tag);
  ~ObjectHandlePool();
  ObjectHandlePool(const ObjectHandlePool&) = delete;
  ObjectHandlePool& operator=(const ObjectHandlePool&) = delete;

  // A handle for the object, or kInvalidResourceHandle when the pool is full.
  uint32_t Take(void* object);
  void Free(uint32_t handle);
  // The object of a valid handle, else null.
  void* Find(uint32_t handle) const;
  uint32_t Used() const { return handles_.Used(); }

 private:
  ResourceHandlePool handles_;
  void** objects_ = nullptr;
};

class MaterialPool {
 public:
  static ObjectHandlePool& Instance();
  static Material* Find(uint32_t handle);
};

class MaterialLibraryPool {
 public:
  static ObjectHandlePool& Instance();
  static MaterialLibrary* Find(uint32_t handle);
};
