// The process-wide pool of hosts: capacity, host ids and their generations.
#include <gtest/gtest.h>

#include <vector>

#include "script/ScriptHost.h"
#include "script/ScriptTestSupport.h"

namespace {

using ScriptHostPoolTest = ScriptTest;

// The host's pool index sits in the top 6 bits. For example, (20 × 256 + 1) << 18 gives 5121 <<
// 18, and >> 26 yields 20.
uint32_t PoolIndex(uint32_t hostId) { return hostId >> 26; }
// The generation is bits 18 to 25. The same id (5121 << 18) gives 5121 & 0xFF = 1.
uint32_t Generation(uint32_t hostId) { return (hostId >> 18) & 0xFF; }

TEST_F(ScriptHostPoolTest, SixtyFourHostsAtMostAndAFreedEntryComesBackOneGenerationOn) {
  std::vector<ScriptHost*> hosts;
  for (int i = 0; i < kScriptHostCapacity; ++i) {
    ScriptHost* host = ScriptHost::Create();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->GetHostId(), (static_cast<uint32_t>(i) * 256 + 1) << 18);
    hosts.push_back(host);
  }
  // Every entry is taken, so one more Create returns null.
  EXPECT_EQ(ScriptHost::Create(), nullptr);
  EXPECT_EQ(ScriptHost::GetLiveHostCount(), kScriptHostCapacity);

  ScriptHost* old = hosts[20];
  uint32_t task = 0;
  old->Spawn(&task, "t", 1, 1);
  ASSERT_NE(task, 0u);
  EXPECT_EQ(ScriptHost::FindByHandle(task), old);
  const uint32_t oldId = old->GetHostId();
  ScriptHost::Destroy(old);

  // Entry 20 is the only free one, so the new host must land there.
  ScriptHost* fresh = ScriptHost::Create();
  ASSERT_NE(fresh, nullptr);
  hosts[20] = fresh;
  EXPECT_EQ(PoolIndex(fresh->GetHostId()), 20u);
  EXPECT_EQ(Generation(fresh->GetHostId()), Generation(oldId) + 1);
  // The old host's handles no longer resolve, not even to the host in its entry.
  EXPECT_EQ(ScriptHost::FindByHandle(task), nullptr);
  // A load through the stale task handle is refused, returning 0.
  EXPECT_EQ(LoadScriptText(task, "x = 1"), 0);
  EXPECT_EQ(ScriptHost::FindByHandle(0), nullptr);

  for (ScriptHost* host : hosts) host->Release();  // back to the pool
  EXPECT_EQ(ScriptHost::GetLiveHostCount(), 0);
}

TEST_F(ScriptHostPoolTest, HostGenerationsWrapFrom255To1) {
  ScriptHost* host = ScriptHost::Create();
  ASSERT_NE(host, nullptr);
  const uint32_t index = PoolIndex(host->GetHostId());
  uint32_t generation = Generation(host->GetHostId());
  // Destroying and creating again reuses the same entry, each time one generation on, until
  // generation 255.
  while (generation < 255) {
    ScriptHost::Destroy(host);
    host = ScriptHost::Create();
    ASSERT_EQ(PoolIndex(host->GetHostId()), index);
    ASSERT_EQ(Generation(host->GetHostId()), ++generation);
  }
  ScriptHost::Destroy(host);
  host = ScriptHost::Create();
  // After 255 the generation comes back as 1, not 0.
  EXPECT_EQ(Generation(host->GetHostId()), 1u);
  ScriptHost::Destroy(host);
}

TEST_F(ScriptHostPoolTest, DestroyingTakesOnlyLiveHostsAndFreesTheirTasks) {
  // A null host is accepted and nothing happens.
  ScriptHost::Destroy(nullptr);
  ScriptHost* host = ScriptHost::Create();
  ASSERT_NE(host, nullptr);
  host->SetLibraryMask(0xFF);
  const char* code = "x = 1";
  host->QueueRunBuffer(code, std::strlen(code));
  for (int i = 0; i < 8; ++i) {
    uint32_t task = 0;
    host->Spawn(&task, "t", 1, 1);
    LoadScriptText(task, "coroutine.yield()");
  }
  // One update leaves all eight tasks yielded, so Destroy must close live states.
  host->Update();
  EXPECT_EQ(host->GetTaskCount(), 8);
  ScriptHost::Destroy(host);  // every state is closed (checked after the test)
  EXPECT_EQ(ScriptHost::GetLiveHostCount(), 0);
  ScriptHost::InitializePool();  // built already: nothing changes
  EXPECT_EQ(ScriptHost::GetLiveHostCount(), 0);
}

}  // namespace
