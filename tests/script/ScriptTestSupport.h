#pragma once
// Script tests make their Lua states in a private heap of their own (the game's heap behind
// operator new stays unconfigured in this process), and check after each test that every host
// was destroyed and every block of the states went back to that heap.
#include <gtest/gtest.h>
#include <lua.h>

#include <cstring>
#include <string>

#include "core/Heap.h"
#include "script/ScriptAllocator.h"
#include "script/ScriptChunk.h"
#include "script/ScriptHost.h"
#include "script/ScriptHostPool.h"

inline Heap& ScriptTestHeap() {
  // Lives to the end of the process, so that states closed at exit still find it.
  static Heap* heap = [] {
    auto* made = new Heap;
    const HeapConfig config{64u << 20, 1u << 17, 0, 1, nullptr};
    if (made->Configure(&config) != kOk) std::abort();
    return made;
  }();
  return *heap;
}

class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetScriptHeap(&ScriptTestHeap());
    liveBlocks_ = ScriptTestHeap().GetLiveCount();
  }
  void TearDown() override {
    EXPECT_EQ(ScriptHost::GetLiveHostCount(), 0) << "a test left a host alive";
    ScriptHostPool::Instance().DestroyAll();  // so that the next test starts clean
    EXPECT_EQ(ScriptTestHeap().GetLiveCount(), liveBlocks_) << "blocks of a state were not freed";
    EXPECT_EQ(ScriptTestHeap().CheckIntegrity(), kOk);
    SetScriptHeap(nullptr);
  }

 private:
  uint32_t liveBlocks_ = 0;
};

// Loads code given as text.
inline int32_t LoadText(ScriptObject& script, const char* code) {
  return script.LoadBuffer(code, std::strlen(code), nullptr);
}
inline int32_t RunText(ScriptObject& script, const char* code) {
  return script.RunBuffer(code, std::strlen(code));
}
inline int32_t LoadScriptText(uint32_t handle, const char* code) {
  return ScriptHost::LoadScript(handle, code, std::strlen(code));
}

inline lua_State* ThreadOf(const ScriptObject& script) {
  lua_State* thread = nullptr;
  script.GetThread(&thread);
  return thread;
}

// A global of the script's state as a number (0 when it is not one).
inline float GlobalNumber(const ScriptObject& script, const char* name) {
  lua_State* thread = ThreadOf(script);
  lua_getfield(thread, LUA_GLOBALSINDEX, name);
  const float value = static_cast<float>(lua_tonumber(thread, -1));
  lua_pop(thread, 1);
  return value;
}

// The Lua type of a global (LUA_TNIL when absent).
inline int GlobalType(const ScriptObject& script, const char* name) {
  lua_State* thread = ThreadOf(script);
  lua_getfield(thread, LUA_GLOBALSINDEX, name);
  const int type = lua_type(thread, -1);
  lua_pop(thread, 1);
  return type;
}
