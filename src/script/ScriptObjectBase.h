/*
 * Abstract interface of a script task, implemented by ScriptObject. Holders of a task use it
 * through these pure virtual calls and free it with Release, which deletes through the virtual
 * destructor so the derived destructor runs.
 */
#pragma once
// The interface of a script task's object (ScriptObject.h has the meaning of each operation).
#include <cstddef>
#include <cstdint>

struct lua_State;
struct luaL_Reg;

class ScriptObjectBase {
 public:
  // Deletes the object.
  virtual void Release() { delete this; }
  // Virtual, so deleting through a base pointer, as Release does, runs the derived destructor.
  virtual ~ScriptObjectBase() = default;

  virtual int32_t Resume() = 0;
  virtual int32_t OpenLibraries(uint32_t mask) = 0;
  virtual int32_t RunFile(const char* path) = 0;
  virtual int32_t RunBuffer(const void* data, size_t size) = 0;
  virtual int32_t RegisterLibrary(const luaL_Reg* functions, const char* name) = 0;
  virtual int32_t LoadFile(const char* path) = 0;
  virtual int32_t LoadBuffer(const void* data, size_t size, const char* name) = 0;
  virtual int32_t GetStatus() const = 0;
  virtual int32_t GetError() const = 0;
  virtual void GetThread(lua_State** thread) const = 0;
  virtual size_t GetMemoryUsage() const = 0;
  virtual const char* GetName() const = 0;
  virtual void SetName(const char* text) = 0;
  virtual void Pause() = 0;
  virtual void Unpause() = 0;
  virtual void Reset() = 0;
};
