#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/Heap.h"
#include "core/TaskHandle.h"
#include "core/TaskManager.h"
#include "platform/system/Clock.h"

namespace {

// What the callbacks of a test record, reached through the list's shared block.
struct Recorder {
  std::vector<std::string>* calls;
};

class TaskListTest : public ::testing::Test {
 public:
  void SetUp() override {
    list_ = TaskManager::Instance().CreateTaskList(&kDefaultTaskListDesc);
    ASSERT_NE(list_, nullptr);
    static_cast<Recorder*>(list_->GetSharedBlock())->calls = &calls_;
    self_ = this;
  }
  void TearDown() override {
    TaskManager::Instance().DestroyTaskList(list_);
    self_ = nullptr;
  }

  // Adds a task whose callback records its name.
  TaskHandle Add(TaskHandle* handle, uint32_t key, const char* name, TaskCallback callback = Record) {
    TaskHandle task = list_->AddTask(handle, key, 1, 0);
    list_->SetTaskName(handle, name);
    list_->SetTaskCallback(handle, callback);
    return task;
  }

  std::string RunOnce() {
    calls_.clear();
    list_->Run();
    std::string joined;
    for (const std::string& call : calls_) joined += call + " ";
    return joined;
  }

  static void Record(TaskHandle* handle) { self_->Note(handle, ""); }
  void Note(TaskHandle* handle, const char* suffix) {
    calls_.push_back(std::string(list_->GetTaskName(handle)) + suffix);
  }

  static TaskListTest* self_;
  TaskList* list_ = nullptr;
  // Handles of tasks that callbacks add, fresh for every test.
  TaskHandle behind_ = nullptr;
  TaskHandle before_ = nullptr;
  std::vector<std::string> calls_;
};

TaskListTest* TaskListTest::self_ = nullptr;

// The list under test, for callbacks that act on it.
TaskList* g_list = nullptr;

}  // namespace

TEST_F(TaskListTest, RunsInKeyOrderWithEqualKeysInRegistrationOrder) {
  TaskHandle a = nullptr;
  TaskHandle b = nullptr;
  TaskHandle c = nullptr;
  TaskHandle d = nullptr;
  Add(&a, 5, "first5");
  Add(&b, 5, "second5");
  Add(&c, 3, "three");
  Add(&d, 0x80000000u, "high");  // keys compare unsigned
  EXPECT_EQ(RunOnce(), "three first5 second5 high ");
  EXPECT_EQ(list_->GetTaskCount(), 4);
}

TEST_F(TaskListTest, SelfReleaseInsideTheRunIsDeferredToItsEnd) {
  TaskHandle a = nullptr;
  TaskHandle b = nullptr;
  TaskHandle c = nullptr;
  Add(&a, 1, "a");
  Add(&b, 2, "b", [](TaskHandle* handle) {
    TaskListTest::Record(handle);
    g_list->ReleaseTask(handle);
    EXPECT_EQ(*handle, nullptr);
  });
  Add(&c, 3, "c");
  g_list = list_;
  TaskHandle released = b;
  EXPECT_EQ(RunOnce(), "a b c ");
  EXPECT_EQ(list_->GetTaskCount(), 2);
  EXPECT_EQ(RunOnce(), "a c ");

  // The recycled slot is the next one handed out, with its task generation advanced.
  TaskHandle again = nullptr;
  EXPECT_EQ(list_->AddTask(&again, 9, 1, 0).task, released.task);
  EXPECT_EQ(again.task->id & 0xFFFu, 1u);
}

TEST_F(TaskListTest, TasksAddedBehindTheCurrentOneRunInTheSamePass) {
  TaskHandle a = nullptr;
  g_list = list_;
  Add(&a, 5, "adder", [](TaskHandle* handle) {
    TaskListTest::Record(handle);
    TaskHandle* behind = &TaskListTest::self_->behind_;
    TaskHandle* before = &TaskListTest::self_->before_;
    if (*behind != nullptr) return;
    g_list->AddTask(behind, 6, 1, 0);
    g_list->SetTaskName(behind, "behind");
    g_list->SetTaskCallback(behind, TaskListTest::Record);
    g_list->AddTask(before, 4, 1, 0);
    g_list->SetTaskName(before, "before");
    g_list->SetTaskCallback(before, TaskListTest::Record);
  });
  EXPECT_EQ(RunOnce(), "adder behind ");
  EXPECT_EQ(RunOnce(), "before adder behind ");
}

TEST_F(TaskListTest, DeferredPauseLetsThisPassFinishImmediatePauseDoesNot) {
  TaskHandle pauser = nullptr;
  TaskHandle later = nullptr;
  g_list = list_;
  Add(&pauser, 1, "pauser", [](TaskHandle* handle) {
    TaskListTest::Record(handle);
    g_list->PauseTasks(2, 0, TaskMatchMode::kGroupOnly, true);
    g_list->SetTaskCallback(handle, TaskListTest::Record);  // pause once only
  });
  list_->AddTask(&later, 2, 2, 0);
  list_->SetTaskName(&later, "later");
  list_->SetTaskCallback(&later, TaskListTest::Record);
  EXPECT_EQ(RunOnce(), "pauser later ");
  EXPECT_EQ(later.task->runState, TaskRunState::kPauseRequested);
  EXPECT_EQ(RunOnce(), "pauser ");
  EXPECT_EQ(later.task->runState, TaskRunState::kPaused);

  list_->ResumeTasks(2, 0, TaskMatchMode::kGroupOnly, true);
  EXPECT_EQ(RunOnce(), "pauser later ");  // the resume takes effect at the state step
  list_->PauseTasks(2, 0, TaskMatchMode::kGroupOnly, false);
  EXPECT_EQ(RunOnce(), "pauser ");
  list_->ResumeTasks(2, 0, TaskMatchMode::kGroupOnly, false);
  EXPECT_EQ(RunOnce(), "pauser later ");
}

TEST_F(TaskListTest, WaitsCountRunsAsImmediateOrDeferred) {
  TaskHandle task = nullptr;
  Add(&task, 1, "t");
  list_->SetTaskWait(&task, 3, false);
  EXPECT_EQ(RunOnce(), "");
  EXPECT_EQ(RunOnce(), "");
  EXPECT_EQ(RunOnce(), "t ");

  g_list = list_;
  list_->SetTaskCallback(&task, [](TaskHandle* handle) {
    TaskListTest::Record(handle);
    g_list->SetTaskWait(handle, 3, true);
  });
  EXPECT_EQ(RunOnce(), "t ");
  EXPECT_EQ(RunOnce(), "");
  EXPECT_EQ(RunOnce(), "");
  EXPECT_EQ(RunOnce(), "");
  EXPECT_EQ(RunOnce(), "t ");
}

TEST_F(TaskListTest, WaitOfMinusOneHoldsUntilAnotherWait) {
  TaskHandle task = nullptr;
  Add(&task, 1, "t");
  list_->SetTaskWait(&task, -1, false);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(RunOnce(), "");
  list_->SetTaskWait(&task, 0, false);
  EXPECT_EQ(RunOnce(), "t ");
}

// A paused task's wait does not count down: after an immediate wait of 3 and a pause of any
// length, the resumed task still sits out two runs and is called in the third.
TEST_F(TaskListTest, WaitsDoNotCountDownWhilePaused) {
  for (bool deferredPause : {false, true}) {
    SCOPED_TRACE(deferredPause);
    TaskHandle task = nullptr;
    Add(&task, 1, "t");
    list_->SetTaskWait(&task, 3, false);
    list_->PauseTasks(1, 0, TaskMatchMode::kGroupOnly, deferredPause);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(RunOnce(), "") << i;
    EXPECT_EQ(task.task->wait, 3);
    list_->ResumeTasks(1, 0, TaskMatchMode::kGroupOnly, false);
    EXPECT_EQ(RunOnce(), "");
    EXPECT_EQ(RunOnce(), "");
    EXPECT_EQ(RunOnce(), "t ");
    list_->ReleaseTask(&task);
    RunOnce();
  }
}

// A deferred wait of n set between runs adds one frame: the task sits out n runs and is called
// in the (n + 1)-th. Set by an earlier task on a later one, the later one still runs this pass.
TEST_F(TaskListTest, DeferredWaitsStartAtTheNextStateStep) {
  TaskHandle task = nullptr;
  Add(&task, 2, "t");
  list_->SetTaskWait(&task, 3, true);
  EXPECT_EQ(task.task->wait, 4);
  EXPECT_EQ(task.task->gate, 0);
  EXPECT_EQ(RunOnce(), "");
  EXPECT_EQ(RunOnce(), "");
  EXPECT_EQ(RunOnce(), "");
  EXPECT_EQ(RunOnce(), "t ");

  TaskHandle setter = nullptr;
  g_list = list_;
  Add(&setter, 1, "setter", [](TaskHandle* handle) {
    TaskListTest::Record(handle);
    g_list->SetWaitInKeyRange(2, 3, 1, 2, true);
    g_list->SetTaskCallback(handle, TaskListTest::Record);  // once only
  });
  EXPECT_EQ(RunOnce(), "setter t ");
  EXPECT_EQ(RunOnce(), "setter ");
  EXPECT_EQ(RunOnce(), "setter ");
  EXPECT_EQ(RunOnce(), "setter t ");
}

// A deferred resume leaves the task in "resume requested" until the next state step, and such a
// task is skipped: resumed from an earlier task's callback, a running or paused later task sits
// out the rest of this pass.
TEST_F(TaskListTest, ResumeRequestedTasksAreSkippedUntilTheNextRun) {
  for (bool pausedFirst : {false, true}) {
    SCOPED_TRACE(pausedFirst);
    TaskHandle resumer = nullptr;
    TaskHandle later = nullptr;
    g_list = list_;
    Add(&resumer, 1, "resumer", [](TaskHandle* handle) {
      TaskListTest::Record(handle);
      g_list->ResumeTasks(2, 0, TaskMatchMode::kGroupOnly, true);
      g_list->SetTaskCallback(handle, TaskListTest::Record);  // once only
    });
    list_->AddTask(&later, 2, 2, 0);
    list_->SetTaskName(&later, "later");
    list_->SetTaskCallback(&later, TaskListTest::Record);
    if (pausedFirst) list_->PauseTasks(2, 0, TaskMatchMode::kGroupOnly, false);
    EXPECT_EQ(RunOnce(), "resumer ");
    EXPECT_EQ(later.task->runState, TaskRunState::kResumeRequested);
    EXPECT_EQ(RunOnce(), "resumer later ");
    EXPECT_EQ(later.task->runState, TaskRunState::kRunning);
    list_->ReleaseTask(&resumer);
    list_->ReleaseTask(&later);
    RunOnce();
  }
}

TEST_F(TaskListTest, WaitsAndReleasesByKeyRangeAndMask) {
  TaskHandle tasks[5] = {};
  const uint32_t keys[5] = {10, 20, 30, 40, 50};
  for (int i = 0; i < 5; ++i) {
    list_->AddTask(&tasks[i], keys[i], i == 2 ? 2u : 1u, 0);
    list_->SetTaskName(&tasks[i], std::to_string(keys[i]).c_str());
    list_->SetTaskCallback(&tasks[i], Record);
  }
  list_->SetWaitInKeyRange(20, 40, 1, 2, false);  // 20 only: 30 is another group, 40 excluded
  EXPECT_EQ(RunOnce(), "10 30 40 50 ");
  EXPECT_EQ(RunOnce(), "10 20 30 40 50 ");
  // Releases by range or mask go through copies: the owners' handle variables keep pointing
  // at the released tasks until the owners drop them.
  list_->ReleaseTasksInKeyRange(20, 51, 1);
  EXPECT_EQ(tasks[1].task->life, TaskLife::kReleased);
  EXPECT_EQ(tasks[2].task->life, TaskLife::kLive);
  EXPECT_EQ(list_->GetTaskCount(), 5);
  EXPECT_EQ(RunOnce(), "10 30 ");
  EXPECT_EQ(list_->GetTaskCount(), 2);
  list_->SetWaitByMask(2, 0, TaskMatchMode::kGroupOnly, 2, false);
  EXPECT_EQ(RunOnce(), "10 ");
}

TEST_F(TaskListTest, MatchModesCompareAttributeBits) {
  struct Case {
    uint32_t taskAttributes;
    uint32_t group;
    uint32_t attributes;
    int mode;
    bool released;
  };
  const Case cases[] = {
      {0b0110, 1, 0b0010, 0, true},  {0b0110, 1, 0b1000, 0, false},
      {0b0110, 1, 0b0110, 1, true},  {0b0110, 1, 0b0111, 1, false},
      {0b0110, 1, 0b1001, 2, true},  {0b0110, 1, 0b0010, 2, false},
      {0b0110, 1, 0b0111, 3, true},  {0b0110, 1, 0b0110, 3, false},
      {0b0000, 1, 0b1111, 4, true},  {0b0110, 2, 0b0110, 4, false},  // no group bit in common
      {0b0110, 1, 0b0110, 5, false},  // unknown modes match nothing
  };
  for (const Case& c : cases) {
    TaskHandle task = nullptr;
    list_->AddTask(&task, 1, 1, c.taskAttributes);
    list_->ReleaseTasksByMask(c.group, c.attributes, static_cast<TaskMatchMode>(c.mode));
    EXPECT_EQ(task.task->life == TaskLife::kReleased, c.released)
        << "mode " << c.mode << " attributes " << c.attributes;
    list_->ReleaseTask(&task);
    list_->Run();
  }
  EXPECT_EQ(list_->GetTaskCount(), 0);
}

TEST_F(TaskListTest, ReleaseCallbackSeesTheTaskOnceAndReleasedTasksIgnoreRelease) {
  TaskHandle task = nullptr;
  Add(&task, 1, "t");
  *static_cast<int*>(list_->GetTaskData(&task)) = 42;
  g_list = list_;
  list_->SetTaskReleaseCallback(&task, [](TaskHandle* handle) {
    TaskListTest::self_->Note(handle, std::to_string(*static_cast<int*>(
                                             g_list->GetTaskData(handle))).c_str());
    g_list->ReleaseTask(handle);  // a release from inside its own release callback
  });
  TaskHandle copy = task;
  calls_.clear();
  list_->ReleaseTask(&task);
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0], "t42");
  EXPECT_EQ(task, nullptr);
  EXPECT_STREQ(copy.task->name, "");
  list_->ReleaseTask(&copy);  // already released: nothing happens
  EXPECT_NE(copy, nullptr);  // nothing happened: not even the handle was nulled
  EXPECT_EQ(calls_.size(), 1u);
  list_->Run();
  EXPECT_EQ(list_->GetTaskCount(), 0);
}

TEST_F(TaskListTest, FullListGivesNullAndNullsTheHandle) {
  std::vector<TaskHandle> handles(256, nullptr);
  for (TaskHandle& handle : handles) ASSERT_NE(list_->AddTask(&handle, 0, 1, 0), nullptr);
  TaskHandle extra(reinterpret_cast<Task*>(&extra), 7);
  EXPECT_EQ(list_->AddTask(&extra, 0, 1, 0), nullptr);
  EXPECT_EQ(extra, nullptr);
  EXPECT_EQ(list_->AddTask(nullptr, 0, 1, 0), nullptr);
}

TEST_F(TaskListTest, TypedDataMustFitTheDataBlock) {
  struct ShakeData {
    void* module;
    int32_t elapsed;
    int32_t duration;
    int32_t toggle;
    float amplitude[3];
  };
  struct TooBig {
    void* pointers[5];
  };
  static_assert(sizeof(ShakeData) == 32);
  TaskHandle task = nullptr;
  Add(&task, 1, "t");
  ShakeData* data = GetTaskDataAs<ShakeData>(list_, &task);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(static_cast<void*>(data), GetTaskHandleData(&task));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 8, 0u);
  EXPECT_EQ(GetTaskDataAs<TooBig>(list_, &task), nullptr);
}

TEST(TaskList, DescriptorRulesAndBlockLayout) {
  TaskManager manager;
  struct Case {
    TaskListDesc desc;
    int32_t capacity;
    int32_t dataSize;
    int32_t sharedSize;
    uintptr_t alignment;
  };
  const Case cases[] = {
      {{2000, 8, 0, 128, 0}, 1024, 8, 0, 128},
      {{0, -5, -1, 12, 0}, 256, 0, 0, 16},
      {{-3, 100, 24, 64, 0}, 256, 100, 24, 64},
      {{3, 1, 1, 8, 1}, 3, 1, 1, 8},
  };
  for (const Case& c : cases) {
    TaskList* list = manager.CreateTaskList(&c.desc);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCapacity(), c.capacity);
    EXPECT_EQ(list->GetTaskDataSize(), c.dataSize);
    EXPECT_EQ(list->GetSharedBlockSize(), c.sharedSize);
    EXPECT_EQ(list->GetSharedBlock() == nullptr, c.sharedSize == 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(list->GetSharedBlock()) % c.alignment, 0u);
    std::vector<TaskHandle> handles(static_cast<size_t>(c.capacity), nullptr);
    for (TaskHandle& handle : handles) {
      Task* task = list->AddTask(&handle, 0, 1, 0).task;
      ASSERT_NE(task, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(task) % c.alignment, 0u);
      EXPECT_EQ(task->guard, kTaskGuard);
      EXPECT_EQ(task->guardEnd, kTaskGuard);
      EXPECT_EQ(task->data == nullptr, c.dataSize == 0);
      // Data blocks are writable to their last byte (the sanitizer checks the block's bounds).
      if (task->data != nullptr) std::memset(task->data, 0xAB, static_cast<size_t>(c.dataSize));
    }
    if (list->GetSharedBlock() != nullptr) {
      std::memset(list->GetSharedBlock(), 0xCD, static_cast<size_t>(c.sharedSize));
    }
    manager.DestroyTaskList(list);
  }
}

TEST(TaskList, TimingRecordsRunAndCallbackTimes) {
  static platform::ManualClock clock;
  platform::SetClock(&clock);
  TaskManager manager;
  const TaskListDesc desc{4, 0, 0, 16, 1};
  TaskList* list = manager.CreateTaskList(&desc);
  list->Run();
  EXPECT_EQ(list->GetLastRunTicks(), 0u);
  TaskHandle slow = nullptr;
  TaskHandle held = nullptr;
  list->AddTask(&slow, 0, 1, 0);
  list->SetTaskCallback(&slow, [](TaskHandle*) { clock.Advance(500); });
  list->AddTask(&held, 1, 1, 0);
  list->SetTaskCallback(&held, [](TaskHandle*) { clock.Advance(7); });
  list->Run();
  EXPECT_EQ(slow.task->lastTicks, 500u);
  EXPECT_EQ(held.task->lastTicks, 7u);
  EXPECT_EQ(list->GetLastRunTicks(), 507u);
  list->SetTaskWait(&held, 5, false);
  list->SetTaskCallback(&slow, [](TaskHandle*) { clock.Advance(100); });
  list->Run();
  EXPECT_EQ(held.task->lastTicks, 0u);  // skipped tasks read 0
  EXPECT_EQ(held.task->maxTicks, 7u);
  EXPECT_EQ(list->GetLastRunTicks(), 100u);
  EXPECT_EQ(list->GetMaxRunTicks(), 507u);
  platform::SetClock(nullptr);
}

TEST(TaskManager, GenerationsSkipZeroAndListsRunOut) {
  TaskManager manager;
  TaskList* list = manager.CreateTaskList(nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetId(), 0u << 4 | 1u);
  for (int i = 0; i < 15; ++i) {
    manager.DestroyTaskList(list);
    list = manager.CreateTaskList(nullptr);
  }
  EXPECT_EQ(list->GetId() & 0xF, 1u);  // 1..15, then 1 again
  manager.DestroyTaskList(list);

  std::vector<TaskList*> lists;
  for (int i = 0; i < TaskManager::kListCount; ++i) lists.push_back(manager.CreateTaskList(nullptr));
  EXPECT_EQ(manager.CreateTaskList(nullptr), nullptr);
  EXPECT_EQ(manager.GetLiveCount(), 64);
  lists[10]->Release();
  EXPECT_EQ(manager.GetLiveCount(), 63);
  manager.DestroyTaskList(lists[10]);  // no longer live: nothing
  EXPECT_EQ(manager.GetLiveCount(), 63);
  EXPECT_NE(manager.CreateTaskList(nullptr), nullptr);
}

TEST(TaskManager, DestroyingAListRunsItsReleaseCallbacks) {
  static int released = 0;
  released = 0;
  TaskManager manager;
  TaskList* list = manager.CreateTaskList(nullptr);
  TaskHandle a = nullptr;
  TaskHandle b = nullptr;
  list->AddTask(&a, 1, 1, 0);
  list->AddTask(&b, 2, 1, 0);
  list->SetTaskReleaseCallback(&a, [](TaskHandle*) { ++released; });
  list->SetTaskReleaseCallback(&b, [](TaskHandle*) { ++released; });
  manager.DestroyTaskList(list);
  EXPECT_EQ(released, 2);
}

TEST(TaskHandle, StaleHandleOfARecreatedListIsIgnored) {
  TaskManager& manager = TaskManager::Instance();
  TaskList* list = manager.CreateTaskList(nullptr);
  TaskHandle handle = nullptr;
  list->AddTask(&handle, 1, 1, 0);
  SetTaskHandleName(&handle, "kept");
  EXPECT_STREQ(list->GetTaskName(&handle), "kept");
  EXPECT_NE(GetTaskHandleData(&handle), nullptr);
  const uint32_t oldId = list->GetId();

  TaskHandle stale = handle;
  manager.DestroyTaskList(list);
  TaskList* again = manager.CreateTaskList(nullptr);
  ASSERT_EQ(again, list);  // the same list object, one generation on (15 wraps to 1)
  const uint32_t oldGeneration = oldId & 0xF;
  EXPECT_EQ(again->GetId(), (oldId & ~0xFu) | (oldGeneration == 15 ? 1u : oldGeneration + 1));

  // Whether or not the new list's block lies where the old one did, the stale handle points at
  // no task in use and is ignored; it is never read outside a live list's block.
  EXPECT_EQ(GetTaskHandleData(&stale), nullptr);
  SetTaskHandleCallback(&stale, [](TaskHandle*) { FAIL() << "stale handle took effect"; });
  ReleaseTaskHandle(&stale);
  EXPECT_EQ(stale, nullptr);
  EXPECT_EQ(again->GetTaskCount(), 0);

  TaskHandle fresh = nullptr;
  again->AddTask(&fresh, 1, 1, 0);
  again->SetTaskCallback(&fresh, [](TaskHandle*) {});
  again->Run();
  EXPECT_EQ(again->GetTaskCount(), 1);
  ReleaseTaskHandle(&fresh);
  EXPECT_EQ(fresh, nullptr);
  again->Run();
  EXPECT_EQ(again->GetTaskCount(), 0);
  manager.DestroyTaskList(again);
}

TEST_F(TaskListTest, AHandleKeptAfterItsTaskWasRecycledLeavesTheNextOwnerAlone) {
  TaskHandle first = nullptr;
  Add(&first, 1, "first");
  const TaskHandle kept = first;
  ReleaseTaskHandle(&first);
  list_->Run();  // the slot is recycled and handed out next

  // While the slot lies free the kept handle matches nothing either: it reads no data and
  // names nothing.
  TaskHandle onFree = kept;
  EXPECT_EQ(list_->GetTaskData(&onFree), nullptr);
  EXPECT_EQ(GetTaskHandleData(&onFree), nullptr);
  list_->SetTaskName(&onFree, "stale");
  SetTaskHandleName(&onFree, "stale");
  EXPECT_EQ(list_->GetTaskName(&onFree), nullptr);
  EXPECT_STRNE(kept.task->name, "stale");

  TaskHandle next = nullptr;
  Add(&next, 2, "next");
  ASSERT_EQ(next.task, kept.task);

  // Through the list's own operations and through the validated functions alike.
  TaskHandle stale = kept;
  EXPECT_EQ(list_->GetTaskData(&stale), nullptr);
  EXPECT_EQ(list_->GetTaskName(&stale), nullptr);
  list_->SetTaskName(&stale, "stale");
  SetTaskHandleName(&stale, "stale");
  SetTaskHandleCallback(&stale, [](TaskHandle*) { FAIL() << "stale handle took effect"; });
  list_->SetTaskWait(&stale, 5, false);
  EXPECT_EQ(GetTaskHandleData(&stale), nullptr);
  list_->ReleaseTask(&stale);
  ReleaseTaskHandle(&stale);
  EXPECT_EQ(stale, nullptr);
  EXPECT_EQ(RunOnce(), "next ");
  EXPECT_EQ(list_->GetTaskCount(), 1);
}

namespace {

// In a child with the game heap serving: its first-fit blocks put a list made again right where
// the destroyed one lay. A handle kept from the first life must leave alone the task that takes
// its place in each of three lives after it. Returns a bit per kind of failure.
int StaleHandleOfAListRecreatedInPlace() {
  const HeapConfig config{16u << 20, 4096u, 0u, 0u, nullptr};
  if (Heap::Instance().Configure(&config) != kOk) return 100;
  TaskManager& manager = TaskManager::Instance();
  TaskList* list = manager.CreateTaskList(nullptr);
  TaskHandle stale = nullptr;
  list->AddTask(&stale, 1, 1, 0);
  int failures = 0;
  int inPlace = 0;
  for (int cycle = 0; cycle < 3; ++cycle) {
    manager.DestroyTaskList(list);
    list = manager.CreateTaskList(nullptr);
    TaskHandle fresh = nullptr;
    list->AddTask(&fresh, 1, 1, 0);
    list->SetTaskName(&fresh, "owner");
    if (fresh.task == stale.task) ++inPlace;
    TaskHandle copy = stale;
    if (GetTaskHandleData(&copy) != nullptr) failures |= 1;
    SetTaskHandleName(&copy, "stale");
    if (std::strcmp(list->GetTaskName(&fresh), "owner") != 0) failures |= 2;
    ReleaseTaskHandle(&copy);
    list->Run();
    if (list->GetTaskCount() != 1 || GetTaskHandleData(&fresh) == nullptr) failures |= 4;
    ReleaseTaskHandle(&fresh);
    list->Run();
  }
  manager.DestroyTaskList(list);
  // Every life after the first lay where the first did, or the test shows nothing.
  if (inPlace != 3) failures |= 8;
  return failures;
}

}  // namespace

TEST(TaskHandle, AStaleHandleLeavesAloneTheTasksOfAListRecreatedThreeTimesWhereTheOldOneLay) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(StaleHandleOfAListRecreatedInPlace()), ::testing::ExitedWithCode(0), "");
}
