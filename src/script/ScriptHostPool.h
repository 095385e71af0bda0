#pragma once
// The process-wide pool behind ScriptHost::Create and ScriptHost::Destroy: 64 entries, each
// with a generation that advances when its host is destroyed, a free stack of entries and the
// list of live hosts in creation order.
#include <cstdint>

#include "platform/system/CriticalSection.h"
#include "script/ScriptHost.h"

struct ScriptHostEntry {
  uint16_t index;        // fixed, 0..63
  uint16_t generation;   // 1..255, advanced when the host is destroyed
  ScriptHost* host;
  ScriptHostEntry* previous;
  ScriptHostEntry* next;
};

class ScriptHostPool {
 public:
  // Built on first use; destroyed at exit together with the hosts still live.
  static ScriptHostPool& Instance();

  ScriptHostPool();
  ~ScriptHostPool();
  ScriptHostPool(const ScriptHostPool&) = delete;
  ScriptHostPool& operator=(const ScriptHostPool&) = delete;

  ScriptHost* Create();
  void Destroy(ScriptHost* host);
  // Destroys every live host, oldest first.
  void DestroyAll();
  ScriptHost* FindByHostId(uint32_t hostId) const;
  int32_t GetLiveCount() const { return usedCount_; }

 private:
  ScriptHostEntry* FindEntry(const ScriptHost* host) const;

  ScriptHostEntry entries_[kScriptHostCapacity];
  ScriptHostEntry* freeEntries_[kScriptHostCapacity];  // stack; usedCount_ is its index
  int32_t usedCount_ = 0;
  ScriptHostEntry* liveHead_ = nullptr;
  mutable platform::CriticalSection lock_;
  ScriptHostEntry* liveTail_ = nullptr;
};
