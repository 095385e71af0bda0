// Script tasks of one host: handles, spawning and setup, the per-frame update, pausing, killing
// and finding.
#include <gtest/gtest.h>
#include <lauxlib.h>
#include <lua.h>

#include <string>
#include <vector>

#include "io/TempDataRoot.h"
#include "script/ScriptArguments.h"
#include "script/ScriptHost.h"
#include "script/ScriptTestSupport.h"

namespace {

// Native functions of the tests, registered as the library "Trace".
std::vector<int> g_marks;
// Globals because the Trace functions get only a Lua state. Tests set the handles and child code
// before calling Update.
ScriptHost* g_host = nullptr;
uint32_t g_selfHandle = 0;
uint32_t g_otherHandle = 0;
const char* g_childCode = "";

int Mark(lua_State* state) {
  g_marks.push_back(static_cast<int>(lua_tointeger(state, 1)));
  return 0;
}
int KillSelf(lua_State*) {
  g_host->Kill(g_selfHandle);
  return 0;
}
int KillOther(lua_State*) {
  g_host->Kill(g_otherHandle);
  return 0;
}
// Spawns a task named by the first argument, with mask1 1 and mask2 256, and loads g_childCode
// into it.
int SpawnChild(lua_State* state) {
  uint32_t handle = 0;
  g_host->Spawn(&handle, ScriptGetString(&state, 1), 1, 256);
  LoadScriptText(handle, g_childCode);
  return 0;
}
const luaL_Reg kTrace[] = {{"Mark", Mark},
                           {"KillSelf", KillSelf},
                           {"KillOther", KillOther},
                           {"SpawnChild", SpawnChild},
                           {nullptr, nullptr}};

class ScriptHostTest : public ScriptTest {
 protected:
  // Every task spawned on this host gets the base library and the queued Trace library. G_host
  // lets the Trace functions reach the host.
  void SetUp() override {
    ScriptTest::SetUp();
    g_marks.clear();
    host_ = ScriptHost::Create();
    ASSERT_NE(host_, nullptr);
    host_->SetLibraryMask(kScriptLibBase);
    host_->QueueRegisterLibrary(kTrace, "Trace");
    g_host = host_;
  }
  void TearDown() override {
    ScriptHost::Destroy(host_);
    g_host = nullptr;
    ScriptTest::TearDown();
  }

  // The handle starts nonzero, so a 0 result shows that Spawn wrote it. Spawn returns the pointer
  // it was given.
  uint32_t Spawn(const char* name, uint32_t mask1 = 1, uint32_t mask2 = 1) {
    uint32_t handle = 0xDEADBEEF;
    EXPECT_EQ(host_->Spawn(&handle, name, mask1, mask2), &handle);
    return handle;
  }
  uint32_t SpawnWith(const char* code, const char* name = "task", uint32_t mask1 = 1,
                     uint32_t mask2 = 1) {
    const uint32_t handle = Spawn(name, mask1, mask2);
    EXPECT_EQ(LoadScriptText(handle, code), 1);
    return handle;
  }
  // Returns 0 when the handle finds no task.
  int32_t StatusOf(uint32_t handle) const {
    const ScriptObject* script = host_->FindScript(handle);
    return script != nullptr ? script->GetStatus() : 0;
  }

  ScriptHost* host_ = nullptr;
};

TEST_F(ScriptHostTest, TaskHandlesCarryHostIdIndexAndGeneration) {
  const uint32_t first = Spawn("first");
  const uint32_t second = Spawn("second");
  // A handle is hostId | index << 10 | generation: index 0 and 1 here, both at generation 1.
  EXPECT_EQ(first, host_->GetHostId() | 0u << 10 | 1u);
  EXPECT_EQ(second, host_->GetHostId() | 1u << 10 | 1u);
  EXPECT_EQ(first & kScriptHostIdMask, host_->GetHostId());
  EXPECT_EQ(ScriptHost::FindByHandle(second), host_);
  ASSERT_NE(host_->FindScript(second), nullptr);
  EXPECT_STREQ(host_->FindScript(second)->GetName(), "second");
  EXPECT_EQ(host_->FindScript(0), nullptr);
  EXPECT_EQ(host_->GetTaskCount(), 2);
}

TEST_F(ScriptHostTest, SixtyFourTasksAtMost) {
  host_->SetLibraryMask(0);
  std::vector<uint32_t> handles;
  for (int i = 0; i < kScriptTaskCapacity; ++i) handles.push_back(Spawn("t"));
  for (size_t i = 0; i < handles.size(); ++i) {
    // The record index sits in bits 10 to 17 and follows spawn order while no task has been
    // killed.
    EXPECT_EQ((handles[i] >> 10) & 0xFF, i);
    EXPECT_NE(handles[i], 0u);
  }
  EXPECT_EQ(Spawn("one too many"), 0u);
  EXPECT_EQ(host_->GetTaskCount(), kScriptTaskCapacity);
  host_->Kill(handles[10]);
  const uint32_t again = Spawn("again");
  EXPECT_EQ((again >> 10) & 0xFF, 10u);
  // The record freed at index 10 is reused one generation on: 1 becomes 2.
  EXPECT_EQ(again & 0x3FF, 2u);
  // Spawning without a place for the handle still makes the task.
  host_->Kill(again);
  // Without a handle pointer Spawn returns null, yet the task fills the freed record; the count is
  // back at capacity.
  EXPECT_EQ(host_->Spawn(nullptr, "anonymous", 1, 1), nullptr);
  EXPECT_EQ(host_->GetTaskCount(), kScriptTaskCapacity);
}

TEST_F(ScriptHostTest, TaskGenerationsWrapFrom1023To1) {
  host_->SetLibraryMask(0);
  uint32_t handle = 0;
  // Each killed record is reused at the next generation. Generation 1023 is the last before the
  // wrap.
  for (uint32_t generation = 1; generation <= 1023; ++generation) {
    handle = Spawn("t");
    ASSERT_EQ(handle & 0x3FF, generation);
    host_->Kill(handle);
  }
  const uint32_t wrapped = Spawn("t");
  EXPECT_EQ(wrapped & 0x3FF, 1u);
  EXPECT_EQ(host_->FindScript(handle), nullptr);
}

TEST_F(ScriptHostTest, StaleAndZeroHandlesFindNothing) {
  const uint32_t old = Spawn("old");
  host_->Kill(old);
  const uint32_t fresh = Spawn("fresh");  // the same record, one generation on
  // Only the generation bits (0 to 9) differ between the old and the fresh handle.
  EXPECT_EQ(fresh & ~0x3FFu, old & ~0x3FFu);
  EXPECT_NE(fresh, old);
  for (uint32_t stale : {old, 0u}) {
    SCOPED_TRACE(stale);
    EXPECT_EQ(host_->FindScript(stale), nullptr);
    // Each operation with the stale or zero handle leaves the fresh task unpaused, ready and
    // counted.
    host_->PauseTask(stale);
    EXPECT_FALSE(host_->FindScript(fresh)->IsPaused());
    EXPECT_EQ(LoadScriptText(stale, "x = 1"), 0);
    EXPECT_EQ(StatusOf(fresh), kScriptReady);
    host_->Kill(stale);
    EXPECT_EQ(host_->GetTaskCount(), 1);
  }
  EXPECT_EQ(LoadScriptText(fresh, "x = 1"), 1);
  EXPECT_EQ(LoadScriptText(fresh, "x = 2"), 0);  // already loaded
}

TEST_F(ScriptHostTest, UpdateResumesEveryTaskOnceAndRemovesFinishedOnes) {
  const uint32_t a = SpawnWith("Trace.Mark(1) coroutine.yield() Trace.Mark(11) coroutine.yield() "
                               "Trace.Mark(21)");
  const uint32_t b = SpawnWith("Trace.Mark(2) coroutine.yield() Trace.Mark(12)");
  const uint32_t idle = Spawn("never loaded");
  const uint32_t failing = SpawnWith("Trace.Mark(4) error('broken')");

  // Tasks resume in spawn order a, b, failing, giving marks 1, 2, 4. Idle has no code and gives no
  // mark.
  host_->Update();
  EXPECT_EQ(g_marks, (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(StatusOf(a), kScriptYielded);
  EXPECT_EQ(StatusOf(failing), kScriptError);
  EXPECT_EQ(host_->FindScript(failing)->GetError(), LUA_ERRRUN);
  EXPECT_EQ(host_->GetTaskCount(), 4);

  // B finishes in this update and is removed; a yields again.
  host_->Update();
  EXPECT_EQ(g_marks, (std::vector<int>{1, 2, 4, 11, 12}));
  EXPECT_EQ(host_->FindScript(b), nullptr);
  EXPECT_EQ(host_->GetTaskCount(), 3);

  host_->Update();
  EXPECT_EQ(g_marks.back(), 21);
  EXPECT_EQ(host_->FindScript(a), nullptr);
  // The failed task and the one never loaded stay until killed.
  EXPECT_EQ(host_->GetTaskCount(), 2);
  EXPECT_EQ(StatusOf(idle), kScriptReady);
  EXPECT_EQ(StatusOf(failing), kScriptError);
  // Nothing is left to resume: the failed and the unloaded task add no mark.
  host_->Update();
  EXPECT_EQ(g_marks.size(), 6u);
}

TEST_F(ScriptHostTest, APausedTaskWaitsUntilResumed) {
  const uint32_t task = SpawnWith("Trace.Mark(1) coroutine.yield() Trace.Mark(2)");
  host_->Update();
  host_->PauseTask(task);
  EXPECT_EQ(StatusOf(task), kScriptPaused);
  host_->Update();
  host_->Update();
  EXPECT_EQ(g_marks, (std::vector<int>{1}));
  // Resuming restores the yielded status that the task had before the pause.
  host_->ResumeTask(task);
  EXPECT_EQ(StatusOf(task), kScriptYielded);
  host_->Update();
  EXPECT_EQ(g_marks, (std::vector<int>{1, 2}));
  EXPECT_EQ(host_->GetTaskCount(), 0);
}

TEST_F(ScriptHostTest, MaskModesChooseTheTasks) {
  struct Task {
    uint32_t mask1;
    uint32_t mask2;
  };
  // Task 3 (1, 0x1) has one of the two bits of 0x3. It matches Any and NotAll but not All. Task
  // 2's mask1 of 2 keeps it out of every mode.
  const Task tasks[] = {{1, 0x3}, {1, 0x4}, {2, 0x3}, {1, 0x1}};
  struct Case {
    int32_t mode;
    std::vector<int> matched;  // indices into tasks, for mask 1 = 1 and mask 2 = 0x3
  };
  const Case cases[] = {
      {kScriptMatchAny, {0, 3}}, {kScriptMatchAll, {0}},           {kScriptMatchNone, {1}},
      {kScriptMatchNotAll, {1, 3}}, {kScriptMatchMask1Only, {0, 1, 3}}, {5, {}},
      {-1, {}},
  };
  host_->SetLibraryMask(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    std::vector<uint32_t> handles;
    // A fresh set of four tasks for each mode, since the previous case killed them all.
    for (const Task& t : tasks) handles.push_back(Spawn("t", t.mask1, t.mask2));
    for (size_t i = 0; i < handles.size(); ++i) {
      const bool expected = std::find(c.matched.begin(), c.matched.end(), i) != c.matched.end();
      EXPECT_EQ(ScriptMasksMatch(tasks[i].mask1, tasks[i].mask2, 1, 0x3, c.mode), expected) << i;
    }

    host_->PauseByMask(1, 0x3, c.mode);
    for (size_t i = 0; i < handles.size(); ++i) {
      const bool expected = std::find(c.matched.begin(), c.matched.end(), i) != c.matched.end();
      EXPECT_EQ(host_->FindScript(handles[i])->IsPaused(), expected) << i;
    }
    host_->ResumeByMask(1, 0x3, c.mode);
    for (uint32_t handle : handles) EXPECT_FALSE(host_->FindScript(handle)->IsPaused());

    host_->KillByMask(1, 0x3, c.mode);
    for (size_t i = 0; i < handles.size(); ++i) {
      const bool expected = std::find(c.matched.begin(), c.matched.end(), i) != c.matched.end();
      EXPECT_EQ(host_->FindScript(handles[i]) == nullptr, expected) << i;
    }
    // Mask1 all ones in Mask1Only mode clears every remaining task before the next case.
    host_->KillByMask(0xFFFFFFFF, 0, kScriptMatchMask1Only);
    EXPECT_EQ(host_->GetTaskCount(), 0);
  }
}

TEST_F(ScriptHostTest, FindByNameIgnoresCaseAndTakesTheFirstInSpawnOrder) {
  host_->SetLibraryMask(0);
  const uint32_t alpha = Spawn("Alpha");
  const uint32_t beta = Spawn("beta");
  Spawn("ALPHA");
  uint32_t found = 0xDEADBEEF;
  // The match ignores case, and "Alpha", spawned first, wins over "ALPHA".
  EXPECT_EQ(host_->FindByName(&found, "alpha"), &found);
  EXPECT_EQ(found, alpha);
  host_->FindByName(&found, "BETA");
  EXPECT_EQ(found, beta);
  host_->FindByName(&found, "gamma");
  EXPECT_EQ(found, 0u);
  found = 0xDEADBEEF;
  // A null name also writes 0 into the result.
  host_->FindByName(&found, nullptr);
  EXPECT_EQ(found, 0u);
  host_->Kill(alpha);
  host_->FindByName(&found, "alpha");
  EXPECT_NE(found, alpha);
  EXPECT_EQ(host_->FindScript(found)->GetName(), std::string("ALPHA"));
}

TEST_F(ScriptHostTest, EveryNewTaskIsPreparedByTheSetupQueue) {
  TempDataRoot root;
  const std::string common = "common = 5\n";
  root.Write("Game\\Script\\Common.lua", datagen::Bytes(common.begin(), common.end()));
  const char* helper = "function Helper() Trace.Mark(100) end";
  host_->QueueRunBuffer(helper, std::strlen(helper));
  host_->QueueRunFile("Game\\Script\\Common.lua");
  // Ignored: nothing to run or register.
  host_->QueueRunFile(nullptr);
  host_->QueueRunFile("");
  host_->QueueRunBuffer(nullptr, 10);
  host_->QueueRegisterLibrary(nullptr, "Nothing");

  const uint32_t first = SpawnWith("Helper() Trace.Mark(common)");
  const uint32_t second = SpawnWith("Helper() shared = 1");
  host_->Update();
  // Setup runs in queue order for each new task before its code: 100 from Helper, 5 from common,
  // then 100 for the second task.
  EXPECT_EQ(g_marks, (std::vector<int>{100, 5, 100}));
  EXPECT_EQ(host_->GetTaskCount(), 0);
  (void)first;
  (void)second;

  // Each task has a state of its own: what one task sets, another does not see.
  const uint32_t third = SpawnWith("Trace.Mark(shared == nil and 1 or 0)");
  host_->Update();
  EXPECT_EQ(g_marks.back(), 1);
  (void)third;
}

TEST_F(ScriptHostTest, TheFirstFailingSetupStepEndsTheSetupButTheTaskIsKept) {
  ScriptHost* other = ScriptHost::Create();
  ASSERT_NE(other, nullptr);
  other->SetLibraryMask(kScriptLibBase);
  const char* failing = "error('setup fails')";
  other->QueueRunBuffer(failing, std::strlen(failing));
  other->QueueRegisterLibrary(kTrace, "Trace");
  uint32_t handle = 0;
  // The first queued step fails during Spawn. The Trace registration after it never runs, but the
  // task still gets a handle.
  other->Spawn(&handle, "kept", 1, 1);
  ASSERT_NE(handle, 0u);
  const ScriptObject* script = other->FindScript(handle);
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(script->GetStatus(), kScriptError);
  EXPECT_EQ(script->GetError(), LUA_ERRRUN);
  EXPECT_EQ(GlobalType(*script, "Trace"), LUA_TNIL);
  // A task left in error refuses any code to load.
  EXPECT_EQ(LoadScriptText(handle, "x = 1"), 0);
  ScriptHost::Destroy(other);
}

TEST_F(ScriptHostTest, TasksMayBeRemovedAndSpawnedFromInsideAnUpdate) {
  // A task that kills itself finishes its resume and is removed after it.
  g_selfHandle = SpawnWith("Trace.KillSelf() Trace.Mark(1) coroutine.yield() Trace.Mark(2)");
  // A task that kills one later in the list: that one is not resumed.
  const uint32_t killer = SpawnWith("Trace.KillOther() Trace.Mark(3)");
  g_otherHandle = SpawnWith("Trace.Mark(4)");
  // A task that spawns another: the new task joins the end of the list and runs in this update.
  g_childCode = "Trace.Mark(6)";
  SpawnWith("Trace.SpawnChild('child') Trace.Mark(5)");

  host_->Update();
  // Mark 2 and Mark 4 never appear. The self-killer is gone before its next resume, and the task
  // killed by the killer is never resumed. The child runs after the spawner, giving 5 then 6.
  EXPECT_EQ(g_marks, (std::vector<int>{1, 3, 5, 6}));
  EXPECT_EQ(host_->FindScript(g_selfHandle), nullptr);
  EXPECT_EQ(host_->FindScript(killer), nullptr);
  EXPECT_EQ(host_->GetTaskCount(), 0);
  uint32_t child = 0;
  host_->FindByName(&child, "child");
  EXPECT_EQ(child, 0u);
}

TEST_F(ScriptHostTest, HostNamesKeepAtMost31Characters) {
  host_->SetName("Stage");
  EXPECT_STREQ(host_->GetName(), "Stage");
  host_->SetName("A name that is longer than thirty-one characters");
  // A 48-character name is cut to 31 characters.
  EXPECT_EQ(std::string(host_->GetName()).size(), 31u);
  host_->SetName(nullptr);
  EXPECT_STREQ(host_->GetName(), "");
  EXPECT_EQ(host_->GetLibraryMask(), kScriptLibBase);
}

}  // namespace

// A self-kill removes only the task that asked for it: a later task that yields in the same
// update stays and is resumed by the next one.
TEST_F(ScriptHostTest, LaterTasksOfAnUpdateSurviveASelfKill) {
  g_selfHandle = SpawnWith("Trace.KillSelf() Trace.Mark(1) coroutine.yield() Trace.Mark(2)");
  const uint32_t later = SpawnWith("Trace.Mark(3) coroutine.yield() Trace.Mark(4)");
  host_->Update();
  // The later task runs in the same update after the self-kill and yields.
  EXPECT_EQ(g_marks, (std::vector<int>{1, 3}));
  EXPECT_EQ(host_->FindScript(g_selfHandle), nullptr);
  ASSERT_NE(host_->FindScript(later), nullptr);
  EXPECT_EQ(StatusOf(later), kScriptYielded);
  EXPECT_EQ(host_->GetTaskCount(), 1);
  host_->Update();
  EXPECT_EQ(g_marks, (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(host_->GetTaskCount(), 0);
}

namespace {

// The tasks of one host together hold at most four states' budgets.
TEST_F(ScriptTest, TheTasksOfAHostTogetherStayWithinFourBudgets) {
  // Each state's budget is 128 KiB, so the host's pool is 512 KiB.
  SetScriptMemoryBudget(128u << 10);
  ScriptHost* host = ScriptHost::Create();  // its pool: four budgets of this size
  ASSERT_NE(host, nullptr);
  host->SetLibraryMask(kScriptLibBase | kScriptLibString);
  uint32_t handles[8] = {};
  for (uint32_t& handle : handles) {
    host->Spawn(&handle, "filler", 1, 1);
    ASSERT_EQ(LoadScriptText(handle,
                             "t = {}\n"
                             "for i = 1, 100000 do t[i] = string.rep('z', 500) .. i end\n"),
              1);
  }
  host->Update();  // every task fills what it can and fails there, keeping what it holds
  size_t total = 0;
  int32_t refused = 0;
  for (uint32_t handle : handles) {
    ScriptObject* script = host->FindScript(handle);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->GetError(), LUA_ERRMEM);
    total += script->GetMemoryUsage();
    refused += script->RanOutOfMemory() ? 1 : 0;
  }
  // All eight tasks were refused a block and stopped with a memory error.
  EXPECT_EQ(refused, 8);
  // The states together hold at most 512 KiB and more than 384 KiB.
  EXPECT_LE(total, size_t{4} * (128u << 10));
  EXPECT_GT(total, size_t{3} * (128u << 10));
  host->Release();
  // A budget of 0 restores the default budget for later tests.
  SetScriptMemoryBudget(0);
}

}  // namespace
