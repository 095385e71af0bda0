/*
 * Keeps one group of effect objects per player, up to kEffectGroupsMax groups, and runs them
 * through two tasks in list 0. "EFC PRECOLI" steps every live object before collision. "EFC EXEC"
 * moves the objects, steps their states and models, refreshes their boxes and then frees those
 * that are ending. Load builds the groups, Start frees all objects and adds the tasks, Stop
 * releases the tasks, and Unload deletes the groups. Spawn and query calls find a player's group
 * by index.
 */
#include "battle/modules/BattleEffectObjects.h"

#include <new>

#include "battle/BattleSetup.h"
#include "battle/BattleSystem.h"
#include "core/TaskHandle.h"
#include "core/TaskList.h"

BattleModule* BattleEffectObjects::Create() { return new (std::nothrow) BattleEffectObjects(); }

void BattleEffectObjects::Load(const BattleSetup* setup) {
  // Unloading first means a repeated Load replaces the groups rather than keeping the old ones.
  Unload();
  if (setup == nullptr) return;
  const int32_t players = setup->playerCount < kEffectGroupsMax ? setup->playerCount : kEffectGroupsMax;
  for (int32_t p = 0; p < players; ++p) {
    EffectObjectGroup* group = new (std::nothrow) EffectObjectGroup();
    // If allocation fails, later players get no group, and every call for them returns null or
    // zero.
    if (group == nullptr) break;
    group->Build(p);
    groups_[count_++] = group;
  }
}

void BattleEffectObjects::Start(const RoundStartInfo*) {
  // Each round starts with no live objects.
  for (int32_t i = 0; i < count_; ++i) groups_[i]->FreeAll();
  TaskList* list = BattleSystem::Instance().GetTaskList(0);
  if (list == nullptr) return;
  const struct {
    uint32_t key;
    const char* name;
    TaskCallback callback;
  } tasks[2] = {{kKeyEffectPreCollision, "EFC PRECOLI", &PreTask}, {kKeyEffectExec, "EFC EXEC", &ExecTask}};
  for (const auto& t : tasks) {
    TaskHandle task = nullptr;
    // A task that cannot be added is skipped, so the other one may still run.
    if (!list->AddTask(&task, t.key, kEffectTaskGroup, kEffectTaskAttributes)) continue;
    list->SetTaskName(&task, t.name);
    list->SetTaskCallback(&task, t.callback);
    if (void** slot = static_cast<void**>(list->GetTaskData(&task))) *slot = this;
  }
}

void BattleEffectObjects::Stop() {
  // The release covers tasks with the 0x1000 bit in both lists 0 and 1.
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
  // Groups are filled in player order from 0, so the index equals the player.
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
    // An object that fails to spawn goes back to the group at once.
    group->Free(object);
    return nullptr;
  }
  return object;
}

CollisionBoxPool* BattleEffectObjects::GetBoxPool(int32_t player, int32_t k) {
  EffectObjectGroup* group = GetGroup(player);
  return group != nullptr ? group->GetPool(k) : nullptr;
}

int32_t BattleEffectObjects::CountLive(int32_t player) {
  EffectObjectGroup* group = GetGroup(player);
  return group != nullptr ? group->GetTakenCount() : 0;
}

BattleObject* BattleEffectObjects::SpawnFromScript(int32_t player, const EffectSpawnRecord& record, Fixed scale,
                                                   int32_t index) {
  EffectObject* object = SpawnObject(player, record);
  if (object == nullptr) return nullptr;
  object->SetScriptScale(scale);
  object->SetScriptIndex(index);
  return object;
}

// Every live object of the player ends with its attached effect; their boxes go back to the pools.
void BattleEffectObjects::EndPlayerObjects(int32_t player) {
  EffectObjectGroup* group = GetGroup(player);
  if (group == nullptr) return;
  // The loop repeats until the group has no live object left.
  while (EffectObject* object = group->First()) {
    object->SetEndReason(kEndScriptOrStage);
    group->Free(object);
  }
}

// Only objects of this module's groups are effect objects (kind 1); anything else is left alone.
void BattleEffectObjects::EndObject(BattleObject* object, int32_t mode) {
  EffectObject* own = OwnObject(object);
  if (own != nullptr) own->End(mode);
}

int32_t BattleEffectObjects::GetModelEffectHandle(BattleEntity* object) {
  // Objects of other kinds give -1 without searching.
  if (object == nullptr || object->GetKind() != 1) return -1;
  EffectObject* own = OwnObject(static_cast<BattleObject*>(object));
  return own != nullptr ? own->GetEffectInstance() : -1;
}

// The object is matched by address against every slot of every group, so only this module's
// objects are found.
EffectObject* BattleEffectObjects::OwnObject(BattleObject* object) const {
  if (object == nullptr) return nullptr;
  for (int32_t i = 0; i < count_; ++i) {
    for (int32_t k = 0; k < kEffectObjectsPerPlayer; ++k) {
      EffectObject* candidate = groups_[i]->GetObject(k);
      if (static_cast<BattleObject*>(candidate) == object) return candidate;
    }
  }
  return nullptr;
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
    // Each pass finishes over all objects before the next one starts, so every object has moved
    // before any object's state step sees it.
    for (EffectObject* o = group->First(); o != nullptr; o = o->GetNext()) o->StepMovement(step, base);
    for (EffectObject* o = group->First(); o != nullptr; o = o->GetNext()) o->StepState();
    for (EffectObject* o = group->First(); o != nullptr; o = o->GetNext()) o->StepModel(step);
    for (EffectObject* o = group->First(); o != nullptr; o = o->GetNext()) o->UpdateBoxShapes();
    EffectObject* o = group->First();
    while (o != nullptr) {
      // The next link is read before Free, so freeing an ending object does not break the walk.
      EffectObject* next = o->GetNext();
      if (o->GetState() == kEffectEnding) group->Free(o);
      o = next;
    }
  }
}

void BattleEffectObjects::PreTask(TaskHandle* handle) {
  void** data = static_cast<void**>(GetTaskHandleData(handle));
  if (data != nullptr && *data != nullptr) static_cast<BattleEffectObjects*>(*data)->RunPreCollision();
}

void BattleEffectObjects::ExecTask(TaskHandle* handle) {
  void** data = static_cast<void**>(GetTaskHandleData(handle));
  if (data != nullptr && *data != nullptr) static_cast<BattleEffectObjects*>(*data)->RunExec();
}
