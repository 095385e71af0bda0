/*
 * Keeps up to kScriptHostCapacity script hosts in fixed entries. Create takes the entry on top of
 * the free stack, appends it to the doubly linked live list and stamps the host with an id built
 * from the entry's index and generation. Destroy unlinks the entry, advances its generation and
 * pushes it back onto the stack. The lock serializes these steps across threads, and the
 * ScriptHost statics reach the pool through its single instance.
 */
#include "script/ScriptHostPool.h"

#include <new>

#include "core/GlobalNew.h"
#include "platform/system/ProgramEnding.h"

ScriptHostPool& ScriptHostPool::Instance() {
  // A function-local static, so the pool is built on the first call to any ScriptHost static that
  // uses it.
  static ScriptHostPool pool;
  return pool;
}

ScriptHostPool::ScriptHostPool() {
  for (int32_t i = 0; i < kScriptHostCapacity; ++i) {
    entries_[i] = ScriptHostEntry{static_cast<uint16_t>(i), 1, nullptr, nullptr, nullptr};
    freeEntries_[i] = &entries_[i];
  }
}

ScriptHostPool::~ScriptHostPool() {
  // When the platform reports the program ending mid-run, live hosts are left undeleted.
  if (platform::EndingMidRun()) return;  // see ProgramEnding.h
  DestroyAll();
}

void ScriptHostPool::DestroyAll() {
  while (liveHead_ != nullptr) Destroy(liveHead_->host);
}

ScriptHost* ScriptHostPool::Create() {
  // Hosts are made on the battle loader thread while the main thread runs others.
  platform::ScopedLock lock(lock_);
  // Checked before allocating, so a full pool costs no allocation.
  if (usedCount_ >= kScriptHostCapacity) return nullptr;
  void* memory = NewTagged(sizeof(ScriptHost), "ScriptHost", __LINE__);
  if (memory == nullptr) return nullptr;
  auto* host = new (memory) ScriptHost();
  // A host that failed to set up is deleted before any entry is taken, so the pool is left as it
  // was.
  if (!host->IsReady()) {
    delete host;
    return nullptr;
  }
  // Destroy pushes freed entries back onto this stack, so the entry freed last is the first to be
  // reused.
  ScriptHostEntry* entry = freeEntries_[usedCount_++];
  entry->host = host;
  entry->next = nullptr;
  entry->previous = liveTail_;
  if (liveTail_ != nullptr) {
    liveTail_->next = entry;
  } else {
    liveHead_ = entry;
  }
  liveTail_ = entry;
  // The index fills bits 26 to 31, the generation bits 18 to 25, and the low 18 bits stay zero:
  // index 3 at generation 1 gives (3*256+1)<<18 = 201588736.
  host->SetHostId((static_cast<uint32_t>(entry->index) * 256 + entry->generation) << 18);
  return host;
}

// Linear walk of the live list; callers hold the lock.
ScriptHostEntry* ScriptHostPool::FindEntry(const ScriptHost* host) const {
  if (host == nullptr) return nullptr;
  for (ScriptHostEntry* entry = liveHead_; entry != nullptr; entry = entry->next) {
    if (entry->host == host) return entry;
  }
  return nullptr;
}

void ScriptHostPool::Destroy(ScriptHost* host) {
  platform::ScopedLock lock(lock_);
  ScriptHostEntry* entry = FindEntry(host);
  // A null host, or one not in the live list (already destroyed, for example), is ignored.
  if (entry == nullptr) return;
  delete host;
  if (entry->previous != nullptr) {
    entry->previous->next = entry->next;
  } else {
    liveHead_ = entry->next;
  }
  if (entry->next != nullptr) {
    entry->next->previous = entry->previous;
  } else {
    liveTail_ = entry->previous;
  }
  entry->host = nullptr;
  entry->previous = nullptr;
  entry->next = nullptr;
  // Wrapping to 1 keeps the generation nonzero, so an old id for this entry no longer matches its
  // next host.
  entry->generation = entry->generation >= kScriptHostGenerationLimit
                          ? 1
                          : static_cast<uint16_t>(entry->generation + 1);
  freeEntries_[--usedCount_] = entry;
}

ScriptHost* ScriptHostPool::FindByHostId(uint32_t hostId) const {
  platform::ScopedLock lock(lock_);
  for (const ScriptHostEntry* entry = liveHead_; entry != nullptr; entry = entry->next) {
    if (entry->host->GetHostId() == hostId) return entry->host;
  }
  return nullptr;
}

void ScriptHost::InitializePool() { ScriptHostPool::Instance(); }

ScriptHost* ScriptHost::Create() { return ScriptHostPool::Instance().Create(); }

void ScriptHost::Destroy(ScriptHost* host) { ScriptHostPool::Instance().Destroy(host); }

ScriptHost* ScriptHost::FindByHandle(uint32_t handle) {
  // The handle is masked down to its host-id bits, and the same full handle then picks the script
  // inside that host.
  return ScriptHostPool::Instance().FindByHostId(handle & kScriptHostIdMask);
}

int32_t ScriptHost::LoadScript(uint32_t handle, const void* data, size_t size) {
  const ScriptHost* host = FindByHandle(handle);
  if (host == nullptr) return 0;
  ScriptObject* script = host->FindScript(handle);
  if (script == nullptr) return 0;
  return script->LoadBuffer(data, size, nullptr);
}

int32_t ScriptHost::GetLiveHostCount() { return ScriptHostPool::Instance().GetLiveCount(); }
