#pragma once
// The interface of a script host (ScriptHost.h has the meaning of each operation).
#include <cstddef>
#include <cstdint>

struct luaL_Reg;

class ScriptHostBase {
 public:
  // Deletes the host; a pooled host goes back to its pool instead.
  virtual void Release() { delete this; }
  virtual ~ScriptHostBase() = default;

  virtual void Update() = 0;
  virtual void SetLibraryMask(uint32_t mask) = 0;
  virtual void QueueRunFile(const char* path) = 0;
  virtual void QueueRunBuffer(const void* data, size_t size) = 0;
  virtual void QueueRegisterLibrary(const luaL_Reg* functions, const char* name) = 0;
  virtual uint32_t* Spawn(uint32_t* handle, const char* name, uint32_t mask1, uint32_t mask2) = 0;
  virtual void Kill(uint32_t handle) = 0;
  virtual void KillByMask(uint32_t mask1, uint32_t mask2, int32_t mode) = 0;
  virtual void PauseTask(uint32_t handle) = 0;
  virtual void PauseByMask(uint32_t mask1, uint32_t mask2, int32_t mode) = 0;
  virtual void ResumeTask(uint32_t handle) = 0;
  virtual void ResumeByMask(uint32_t mask1, uint32_t mask2, int32_t mode) = 0;
  virtual uint32_t* FindByName(uint32_t* handle, const char* name) = 0;
  virtual const char* GetName() const = 0;
  virtual void SetName(const char* text) = 0;
};
