/*
 * Owns the battle's LightManager and a doubly linked list of BattleLights built on its records.
 * CreateLight takes a record and appends a light, while RemoveLight unlinks a light, frees its
 * record and deletes it. Start registers the "LIGHT MAIN" task on task list 0 with this module
 * stored in the task's data slot, and MainTask reads that slot back to call Update with the global
 * frame step. Stop releases the module's tasks on both lists and kills lights of owner 1, and a
 * round-0 Start also kills owner 2's lights.
 */
#include "battle/modules/BattleLights.h"

#include <new>

#include "battle/BattleSystem.h"
#include "battle/modules/BattleLight.h"
#include "core/AsciiText.h"
#include "core/TaskHandle.h"
#include "core/TaskList.h"
#include "graphics/view/LightManager.h"

namespace {

constexpr int32_t kNameCompareLimit = 31;

}  // namespace

BattleModule* BattleLights::Create() { return new (std::nothrow) BattleLights(); }

BattleLights::BattleLights() {
  // Identity matrices leave transform-placed lights where they are until SetTransform is called.
  Mat44Identity(transform_);
  Mat44Identity(inverse_);
  lights_ = new (std::nothrow) LightManager();
}

BattleLights::~BattleLights() {
  RemoveAll();
  // The lights go first because RemoveLight hands their records back to this manager.
  if (lights_ != nullptr) lights_->Delete();
  lights_ = nullptr;
}

void BattleLights::Start(const RoundStartInfo* info) {
  // A new match drops the lights of the last one that their makers did not keep.
  if (info != nullptr && info->roundIndex == 0) {
    for (BattleLight* light = first_; light != nullptr; light = light->next) {
      // Lights with any other owner value survive into the new match.
      if (light->GetOwner() == 1 || light->GetOwner() == 2) light->Kill();
    }
  }
  TaskList* list = BattleSystem::Instance().GetTaskList(0);
  if (list == nullptr) return;
  // The name, callback and data slot are set only when the task was added; the slot carries this
  // module to MainTask.
  if (list->AddTask(&mainTask_, kKeyLightMain, kLightTaskGroup, kLightTaskAttributes)) {
    list->SetTaskName(&mainTask_, "LIGHT MAIN");
    list->SetTaskCallback(&mainTask_, &MainTask);
    if (void** slot = static_cast<void**>(list->GetTaskData(&mainTask_))) *slot = this;
  }
}

void BattleLights::Stop() {
  for (int32_t k = 0; k < 2; ++k) {
    if (TaskList* list = BattleSystem::Instance().GetTaskList(k)) {
      // The main task's attributes include bit 0x200, so this mask releases it on whichever list
      // holds it.
      list->ReleaseTasksByMask(kLightTaskGroup, 0x200, TaskMatchMode::kAnyAttribute);
    }
  }
  // The handle is cleared so the next Start registers a fresh task.
  mainTask_ = nullptr;
  for (BattleLight* light = first_; light != nullptr; light = light->next) {
    // Only owner 1 dies here; owner 2's lights last until a round-0 Start.
    if (light->GetOwner() == 1) light->Kill();
  }
}

BattleLight* BattleLights::CreateLight(int32_t kind) {
  if (lights_ == nullptr) return nullptr;
  LightSource* record = lights_->AllocLight();
  if (record == nullptr) return nullptr;
  BattleLight* light = new (std::nothrow) BattleLight(this, record, kind);
  if (light == nullptr) {
    // The record is returned so a failed construction does not leak one of the manager's slots.
    lights_->FreeLight(record);
    return nullptr;
  }
  // New lights go to the tail, so Update visits them in creation order.
  light->previous = last_;
  if (last_ != nullptr) {
    last_->next = light;
  } else {
    first_ = light;
  }
  last_ = light;
  ++count_;
  return light;
}

void BattleLights::RemoveLight(BattleLight* light) {
  if (light == nullptr) return;
  if (light->previous != nullptr) {
    light->previous->next = light->next;
  } else if (first_ == light) {
    first_ = light->next;
  }
  if (light->next != nullptr) {
    light->next->previous = light->previous;
  } else if (last_ == light) {
    last_ = light->previous;
  }
  // The count drops for any non-null light passed in.
  --count_;
  if (lights_ != nullptr) lights_->FreeLight(light->GetRecord());
  delete light;
}

void BattleLights::RemoveAll() {
  while (first_ != nullptr) RemoveLight(first_);
  count_ = 0;
}

BattleLight* BattleLights::FindLight(const char* name) {
  if (name == nullptr) return nullptr;
  size_t length = 0;
  while (name[length] != '\0' && length < kNameCompareLimit) ++length;
  for (BattleLight* light = first_; light != nullptr; light = light->next) {
    if (AsciiEqualNoCaseN(light->GetName(), name, length)) return light;
  }
  return nullptr;
}

int32_t BattleLights::HasLight(const BattleLight* light) {
  for (BattleLight* l = first_; l != nullptr; l = l->next) {
    if (l == light) return 1;
  }
  return 0;
}

void BattleLights::SetTransform(const Mat44* matrix) {
  if (matrix == nullptr) return;
  transform_ = *matrix;
  // The inverse is recomputed on every set so the two matrices always match; a null matrix keeps
  // the old pair.
  Mat44Inverse(inverse_, transform_);
}

void BattleLights::SetLockedWord(int32_t value) {
  // Only this word is guarded; the light list is not.
  platform::ScopedLock hold(lock_);
  lockedWord_ = value;
}

void BattleLights::Update(float step) {
  BattleLight* light = first_;
  while (light != nullptr) {
    // The successor is saved first because RemoveLight deletes the light.
    BattleLight* next = light->next;
    light->Update(step, transform_);
    if (!light->IsAlive()) RemoveLight(light);
    light = next;
  }
}

void BattleLights::MainTask(TaskHandle* handle) {
  void** data = static_cast<void**>(GetTaskHandleData(handle));
  if (data == nullptr || *data == nullptr) return;
  // The step is the battle system's global frame step, player -1.
  static_cast<BattleLights*>(*data)->Update(BattleSystem::Instance().GetPlayerFrameStepF(-1));
}
