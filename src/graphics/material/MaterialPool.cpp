/*
 * Implements the handle pools for objects. ObjectHandlePool pairs a ResourceHandlePool with an
 * array of object pointers indexed by handle slot. MaterialPool and MaterialLibraryPool each build
 * one static instance on first use and cast what Find returns. If the array or the handle setup
 * fails, objects_ stays null, and from then on Take gives an invalid handle, Find gives null and
 * Free does nothing.
 */
#include "graphics/material/MaterialPool.h"

#include "platform/system/ProgramEnding.h"

ObjectHandlePool::ObjectHandlePool(uint32_t capacity, uint8_t tag) {
  objects_ = new void*[capacity];
  // When the handles cannot be set up, the array is dropped, and the null objects_ disables the
  // pool for good.
  if (objects_ != nullptr && !handles_.Init(capacity, tag)) {
    delete[] objects_;
    objects_ = nullptr;
  }
}

ObjectHandlePool::~ObjectHandlePool() {
  if (platform::EndingMidRun()) return;  // see ProgramEnding.h
  delete[] objects_;
}

uint32_t ObjectHandlePool::Take(void* object) {
  if (objects_ == nullptr) return kInvalidResourceHandle;
  const uint32_t handle = handles_.Allocate();
  // The pointer is stored only when a handle was given. Free leaves the old pointer in its slot,
  // but Find rejects it because IsValid fails for the freed handle.
  if (handle != kInvalidResourceHandle) objects_[ResourceHandlePool::SlotOf(handle)] = object;
  return handle;
}

void ObjectHandlePool::Free(uint32_t handle) {
  if (objects_ != nullptr) handles_.Free(handle);
}

void* ObjectHandlePool::Find(uint32_t handle) const {
  if (objects_ == nullptr || !handles_.IsValid(handle)) return nullptr;
  return objects_[ResourceHandlePool::SlotOf(handle)];
}

ObjectHandlePool& MaterialPool::Instance() {
  // Built on the first call, with 4096 slots and tag 246; MaterialLibraryPool does the same below
  // with 512 slots and tag 247.
  static ObjectHandlePool pool(4096, 246);
  return pool;
}

Material* MaterialPool::Find(uint32_t handle) {
  return static_cast<Material*>(Instance().Find(handle));
}

ObjectHandlePool& MaterialLibraryPool::Instance() {
  static ObjectHandlePool pool(512, 247);
  return pool;
}

MaterialLibrary* MaterialLibraryPool::Find(uint32_t handle) {
  return static_cast<MaterialLibrary*>(Instance().Find(handle));
}
