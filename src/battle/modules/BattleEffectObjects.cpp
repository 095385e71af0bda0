#include "battle/modules/BattleEffectObjects.h"

#include <new>

#include "battle/BattleSetup.h"
#include "battle/BattleSystem.h"
#include "core/TaskHandle.h"
#include "core/TaskList.h"

BattleModule* BattleEffectObjects::Create() { return new (std::nothrow) BattleEffectObjects(); }

void BattleEffectObjects::Load(const BattleSetup* setup) {
  Unload();
  if (setup == nullptr) return;
  const int32_t players = setup->playerCount < kEffectGroupsMax ? setup->playerCount : kEffectGroupsMax;
  for (int32_t p = 0; p < players; ++p) {
    EffectObjectGroup* group = new (std::nothrow) EffectObjectGroup();
    if (group == nullptr) break;
    group->Build(p);
    groups_[count_++] = group;
  }
}

void BattleEffectObjects::Start(const RoundStartInfo*) {
  for (int32_t i = 0; i < count_; ++i) groups_[i]->FreeAll();
  TaskList* list = BattleSystem::Instance().GetTaskList(0);
  if (list == nullptr) return;
  const struct {
    uint32_t key;
    const char* name;
    TaskCallback callback;
  } tasks[2] = {{kKeyEffectPreCollision, "EFC PRECOLI", &PreTask}, {kKeyEffectExec, "EFC EXEC", &ExecTask}};
  for (const auto& t : tasks) {
    Task* task = nullptr;
    if (!list->AddTask(&task, t.key, kEffectTaskGroup, kEffectTaskAttributes)) continue;
    list->SetTaskName(&task, t.name);
    list->SetTaskCallback(&task, t.callback);
    if (void** slot = static_cast<void**>(list->GetTaskData(&task))) *slot = this;
  }
}

void BattleEffectObjects::Stop() {
  for (int32_t k = 0; k < 2; ++k) {
    if (TaskList* list = BattleSystem::Instance().GetTaskList(k)) {
      list->ReleaseTasksByMask(kEffectTaskGroup, 0x1000, TaskMatchMode::kAnyAttribute);
    }
  }
}

void BattleEffectObjects::Unload() {
  for (int32_t i = 0; i < count_; ++i) {
    delete groups_[i];
    groups_[i] = nullptr;
  }
  count_ = 0;
}

EffectObjectGroup* BattleEffectObjects::GetGroup(int32_t player) const {
  return (player >= 0 && player < count_) ? groups_[player] : nullptr;
}

int32_t BattleEffectObjects::TestStateWord(int32_t player, uint32_t mask) {
  EffectObjectGroup* group = GetGroup(player);
  if (group == nullptr) return 0;
  for (EffectObject* o = group->First(); o != nullptr; o = o->GetNext()) {
    if (o->GetStateFlags() & mask) return 1;
  }
  return 0;
}

EffectObject* BattleEffectObjects::SpawnObject(int32_t player, const EffectSpawnRecord& record) {
  EffectObjectGroup* group = GetGroup(player);
  if (group == nullptr) return nullptr;
  EffectObject* object = group->Take();
  if (object == nullptr) return nullptr;
  if (!object->Spawn(record)) {
    group->Free(object);
    return nullptr;
  }
  return object;
}

void BattleEffectObjects::RunPreCollision() {
  Fixed step = 0;
  BattleSystem::Instance().GetPlayerFrameStep(&step, -1);
  for (int32_t i = 0; i < count_; ++i) {
    for (EffectObject* o = groups_[i]->First(); o != nullptr; o = o->GetNext()) o->StepBefore(step);
  }
}

void BattleEffectObjects::RunExec() {
  BattleSystem& battle = BattleSystem::Instance();
  Fixed step = 0;
  battle.GetPlayerFrameStep(&step, -1);
  const Vec4 base = *battle.GetBasePosition();
  for (int32_t i = 0; i < count_; ++i) {
    EffectObjectGroup* group = groups_[i];
    for (EffectObject* o = group->First(); o != nullptr; o = o->GetNext()) o->StepMovement(step, base);
    for (EffectObject* o = group->First(); o != nullptr; o = o->GetNext()) o->StepState();
    for (EffectObject* o = group->First(); o != nullptr; o = o->GetNext()) o->StepModel(step);
    for (EffectObject* o = group->First(); o != nullptr; o = o->GetNext()) o->UpdateBoxShapes();
    EffectObject* o = group->First();
    while (o != nullptr) {
      EffectObject* next = o->GetNext();
      if (o->GetState() == kEffectEnding) group->Free(o);
      o = next;
    }
  }
}

void BattleEffectObjects::PreTask(Task** handle) {
  void** data = static_cast<void**>(GetTaskHandleData(handle));
  if (data != nullptr && *data != nullptr) static_cast<BattleEffectObjects*>(*data)->RunPreCollision();
}

void BattleEffectObjects::ExecTask(Task** handle) {
  void** data = static_cast<void**>(GetTaskHandleData(handle));
  if (data != nullptr && *data != nullptr) static_cast<BattleEffectObjects*>(*data)->RunExec();
}
