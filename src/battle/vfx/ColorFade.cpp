/*
 * Keeps one singleton that owns, per player, a kind-0 and a kind-1 heap-allocated fade entry,
 * created by Load and freed by Unload or at program exit. Start resets every entry and adds
 * MainTask to task list 0, and that task updates all entries through UpdateAll. Stop resets the
 * entries again and releases the tasks of group 256 from lists 0 and 1. Play, GetFade, ResetAll
 * and UpdateAll all skip slots that hold no entry.
 */
#include "battle/vfx/ColorFade.h"

#include <cstring>
#include <new>

#include "battle/BattleModule.h"
#include "battle/BattleSystem.h"
#include "core/TaskHandle.h"
#include "core/TaskList.h"
#include "platform/system/ProgramEnding.h"

// A function-local static is built on the first call and destroyed at program exit, so the
// destructor below can run then.
ColorFade& ColorFade::Instance() {
  static ColorFade fade;
  return fade;
}

ColorFade::~ColorFade() {
  if (platform::EndingMidRun()) return;  // see ProgramEnding.h
  for (int32_t p = 0; p < kColorFadePlayers; ++p) DestroyFades(p);
}

void ColorFade::CreateFades(int32_t player) {
  if (player < 0 || player >= kColorFadePlayers) return;
  for (ColorFadeEntry*& fade : fades_[player]) {
    // Only empty slots are filled, so a second call keeps the existing entries. With nothrow, a
    // failed allocation leaves the slot null, and every other method skips null slots.
    if (fade == nullptr) fade = new (std::nothrow) ColorFadeEntry(player);
  }
}

void ColorFade::Load(const BattleSetup* setup) {
  if (setup == nullptr) return;
  setup_ = *setup;
  // The player count is clamped: a count of 1 creates fades for player 0 only, 5 creates them for
  // players 0 and 1, and 0 or less creates none.
  const int32_t count = setup_.playerCount < kColorFadePlayers ? setup_.playerCount : kColorFadePlayers;
  for (int32_t p = 0; p < count; ++p) CreateFades(p);
}

void ColorFade::Start(const RoundStartInfo*) {
  // Resetting before the task is added means a round always begins with idle fades, even if the
  // last round stopped while fades were playing.
  ResetAll();
  TaskList* list = BattleSystem::Instance().GetTaskList(0);
  if (list == nullptr) return;
  // The name and callback are set only when AddTask succeeds; otherwise no task advances the fades
  // this round.
  if (list->AddTask(&mainTask_, kKeyColorFadeMain, kColorFadeTaskGroup, kColorFadeTaskAttributes)) {
    list->SetTaskName(&mainTask_, "COLOR FADE MAIN");
    list->SetTaskCallback(&mainTask_, &MainTask);
  }
}

void ColorFade::Stop() {
  ResetAll();
  // Both task lists 0 and 1 are swept, although Start adds to list 0 only.
  for (int32_t k = 0; k < 2; ++k) {
    if (TaskList* list = BattleSystem::Instance().GetTaskList(k)) {
      list->ReleaseTasksByMask(kColorFadeTaskGroup, 256, TaskMatchMode::kAnyAttribute);
    }
  }
  mainTask_ = nullptr;
}

void ColorFade::DestroyFades(int32_t player) {
  if (player < 0 || player >= kColorFadePlayers) return;
  for (ColorFadeEntry*& fade : fades_[player]) {
    // Deleting a null slot does nothing, and nulling each slot lets CreateFades build it again
    // later.
    delete fade;
    fade = nullptr;
  }
}

void ColorFade::Unload() {
  for (int32_t p = 0; p < kColorFadePlayers; ++p) DestroyFades(p);
}

void ColorFade::ResetAll() {
  for (auto& pair : fades_) {
    for (ColorFadeEntry* fade : pair) {
      if (fade != nullptr) fade->Reset();
    }
  }
}

ColorFadeEntry* ColorFade::GetFade(int32_t kind, int32_t player) const {
  if (kind < 0 || kind > 1 || player < 0 || player >= kColorFadePlayers) return nullptr;
  // The array is indexed player first and kind second.
  return fades_[player][kind];
}

void ColorFade::Play(const ColorFadeRecord* record, int32_t kind, int32_t player) {
  if (record == nullptr) return;
  if (ColorFadeEntry* fade = GetFade(kind, player)) fade->Play(record);
}

void ColorFade::UpdateAll() {
  for (auto& pair : fades_) {
    for (ColorFadeEntry* fade : pair) {
      if (fade != nullptr) fade->Update();
    }
  }
}

void ColorFade::MainTask(TaskHandle*) { Instance().UpdateAll(); }

bool IsEmaData(const void* block, size_t size) {
  // The size check comes before memcmp, so a block shorter than four bytes is never read past its
  // end.
  return block != nullptr && size >= 4 && std::memcmp(block, "#EMA", 4) == 0;
}
