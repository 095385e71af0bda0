/*
 * Runs the scene ring once per frame. A slot pass loads, polls and unloads scenes, oldest request
 * first. An activation pass starts the first ready, activated slot after the current one. Then the
 * scenes' update tasks run, the cover advances and the interlude steps. Render runs the render
 * tasks and draws the active transition at fadeAlpha_. While a newer request waits behind a
 * finished current slot, it also draws the selected interlude. current_ and lastRequested_ index
 * the same ring, and the slots after current_ up to lastRequested_ are the requests still pending.
 */
#include "scene/SceneManager.h"

#include <cmath>
#include <cstdio>

#include "core/TaskManager.h"
#include "platform/system/DebugOutput.h"
#include "scene/SceneInterlude.h"
#include "scene/SceneTransition.h"

namespace {

// Within this distance of an end the cover counts as complete, so that a speed of 1/k covers or
// uncovers in exactly k frames although k float steps of 1/k need not add up to 1.
constexpr float kFadeSnap = 1.0f / 4096.0f;

// The task manager can run out of lists; the null is kept and checked by every caller each frame.
TaskList* CreateNamedList(const char* name) {
  TaskList* list = TaskManager::Instance().CreateTaskList(&kDefaultTaskListDesc);
  if (list != nullptr) list->SetName(name);
  return list;
}

SceneManager::StartObserver startObserver = nullptr;

// The debug output follows the game from screen to screen.
void NoteSceneStart(const SceneSlot& slot) {
  char line[128];
  std::snprintf(line, sizeof line, "scene %d %s starts (parameter %d)\n", slot.id,
                slot.scene->GetName(), slot.param);
  platform::OutputDebugString(line);
  if (startObserver != nullptr) startObserver(slot.id);
}

// id -1 marks each slot empty; since the current slot 0 starts empty, a first request with the
// waiting flag loads at once.
constexpr SceneSlot kEmptySlot{nullptr, -1, 0, kSceneStateNone, kSceneModePreload};

}  // namespace

SceneManager::SceneManager(const SceneFactory* table, int32_t count)
    : table_(table), tableCount_(table != nullptr && count > 0 ? count : 0) {
  updateList_ = CreateNamedList("EVENT UPDATE");
  renderList_ = CreateNamedList("EVENT RENDER");
  for (SceneSlot& slot : slots_) slot = kEmptySlot;
}

SceneManager::~SceneManager() {
  for (SceneSlot& slot : slots_) {
    if (slot.scene == nullptr) continue;
    slot.scene->Unload();
    slot.scene->Release();
    slot.scene = nullptr;
  }
  if (updateList_ != nullptr) updateList_->Release();
  if (renderList_ != nullptr) renderList_->Release();
  updateList_ = renderList_ = nullptr;
  ClearTransitions();
  ClearInterludes();
}

void SceneManager::SetStartObserver(StartObserver observer) { startObserver = observer; }

// ---- per frame ----

void SceneManager::Update() {
  RunSlotPass();
  RunActivationPass();
  if (updateList_ != nullptr) updateList_->Run();
  AdvanceFade();
  StepInterlude();
}

void SceneManager::Render() {
  if (renderList_ != nullptr) renderList_->Run();
  if (SceneTransition* transition = ActiveTransition()) transition->Draw(fadeAlpha_);
  // Drawn only in the gap where the current scene has been unloaded and the newer one has not
  // started yet.
  if (HasNewerRequest() && slots_[current_].state == kSceneStateFinished) {
    if (SceneInterlude* interlude = SelectedInterlude()) interlude->Render();
  }
}

// Oldest request first, the most recent last.
void SceneManager::RunSlotPass() {
  // Starting one past lastRequested_ and wrapping visits the oldest slot first; e.g. with
  // lastRequested_ 3, k=1 gives slot 4 and k=16 gives slot 3.
  for (int32_t k = 1; k <= kSlotCount; ++k) {
    SceneSlot& slot = SlotAfter(lastRequested_, k);
    if (slot.IsLive()) StepSlot(slot);
  }
}

void SceneManager::StepSlot(SceneSlot& slot) {
  // A cancelled slot is stopped at any loading stage; its new state StopRequested makes the switch
  // below unload it in this same pass.
  if (slot.mode == kSceneModeCancel && slot.state >= kSceneStateWaiting &&
      slot.state <= kSceneStateReady) {
    StopSlot(slot);
  }
  switch (slot.state) {
    case kSceneStateWaiting:
      // Waits until the current slot holds no live scene (UnloadSlot set its id to -1), then falls
      // through and loads in the same frame.
      if (GetCurrentState() != kSceneStateNone) break;
      slot.state = kSceneStateLoadRequested;
      [[fallthrough]];
    case kSceneStateLoadRequested:
      if (slot.scene != nullptr) slot.scene->Load();
      slot.state = kSceneStateLoading;
      break;
    case kSceneStateLoading:
      // A slot whose factory gave no scene counts as ready at once, so the ring still moves past
      // it.
      if (slot.scene == nullptr || slot.scene->IsReady() != 0) slot.state = kSceneStateReady;
      break;
    case kSceneStateStopRequested:
      UnloadSlot(slot);
      break;
    default:
      break;
  }
}

void SceneManager::RunActivationPass() {
  if (current_ < 0) return;
  // k stops at 15 so the current slot is never its own successor; the first match wins and the
  // loop returns.
  for (int32_t k = 1; k < kSlotCount; ++k) {
    SceneSlot& slot = SlotAfter(current_, k);
    if (!slot.IsLive() || slot.mode != kSceneModeActivate || slot.state != kSceneStateReady) {
      continue;
    }
    SceneSlot& old = slots_[current_];
    // The old scene is stopped in the frame the new one starts; it is unloaded in the next slot
    // pass.
    if (old.state != kSceneStateNone && old.state != kSceneStateFinished) StopSlot(old);
    if (slot.scene != nullptr) {
      NoteSceneStart(slot);
      slot.scene->Start();
    }
    slot.state = kSceneStateRunning;
    slot.mode = kSceneModePreload;
    current_ = (current_ + k) % kSlotCount;
    return;
  }
}

void SceneManager::AdvanceFade() {
  if (fadeState_ == kFadeIdle || fadeState_ == kFadeHeld) return;
  float alpha = fadeAlpha_ + fadeSpeed_;
  // e.g. at 1/4 per frame alpha goes 0.25, 0.5, 0.75, 1, and the fourth step completes the cover.
  if (fadeSpeed_ > 0.0f && alpha >= 1.0f - kFadeSnap) alpha = 1.0f;
  if (fadeSpeed_ < 0.0f && alpha <= kFadeSnap) alpha = 0.0f;
  fadeAlpha_ = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
  if (SceneTransition* transition = ActiveTransition()) transition->Update(fadeAlpha_);
  if (fadeSpeed_ > 0.0f && fadeAlpha_ >= 1.0f) {
    // Only when FadeOut asked for it. The current scene is stopped and the next preloaded slot is
    // marked. The activation pass of a later frame starts it once it is ready.
    if (activateWhenCovered_ != 0) {
      StopCurrent();
      ActivateNext();
    }
    fadeAlpha_ = 1.0f;
    fadeState_ = kFadeIdle;
    fadeSpeed_ = 0.0f;
  } else if (fadeSpeed_ < 0.0f && fadeAlpha_ <= 0.0f) {
    fadeAlpha_ = 0.0f;
    // The transition is dropped only after uncovering; after covering it stays selected and Render
    // keeps drawing it at alpha 1.
    transitionIndex_ = -1;
    fadeState_ = kFadeIdle;
    fadeSpeed_ = 0.0f;
  }
}

// Only while a newer request waits behind the current slot: the interlude begins the frame the
// current scene is gone and ends the frame its slot holds a scene again.
void SceneManager::StepInterlude() {
  if (!HasNewerRequest()) return;
  const int32_t state = slots_[current_].state;
  SceneInterlude* interlude = SelectedInterlude();
  if (state == kSceneStateFinished) {
    if (interlude != nullptr) {
      // observedState_ holds the previous frame's state, so Begin fires once on entering Finished
      // and End once on leaving it.
      if (observedState_ != kSceneStateFinished) interlude->Begin();
      interlude->Update();
    }
    observedState_ = kSceneStateFinished;
  } else {
    if (observedState_ == kSceneStateFinished && interlude != nullptr) interlude->End();
    observedState_ = state;
  }
}

// ---- slots ----

TaskList* SceneManager::GetTaskGroup(int32_t index) {
  if (index == 0) return updateList_;
  if (index == 1) return renderList_;
  return nullptr;
}

int32_t SceneManager::GetCurrentState() {
  if (current_ < 0 || !slots_[current_].IsLive()) return kSceneStateNone;
  return slots_[current_].state;
}

SceneSlot* SceneManager::GetSlot(int32_t index) {
  if (index < 0 || index >= kSlotCount) return nullptr;
  return &slots_[index];
}

void SceneManager::Request(int32_t id, int32_t param, int32_t flags) {
  if (id < 0 || id >= tableCount_ || table_[id] == nullptr) return;
  const int32_t index = (lastRequested_ + 1) % kSlotCount;
  SceneSlot& slot = slots_[index];
  // Seventeen live scenes would overwrite one that still holds its files and tasks.
  if (slot.IsLive()) return;
  lastRequested_ = index;
  slot.param = param;
  slot.id = id;
  slot.mode = kSceneModePreload;
  slot.scene = table_[id](nullptr, -1, SceneFactoryRecord{this, param});
  slot.state = (flags & 1) != 0 ? kSceneStateWaiting : kSceneStateLoadRequested;
}

void SceneManager::ActivateNext() {
  const int32_t base = current_ < 0 ? 0 : current_;
  for (int32_t k = 1; k < kSlotCount; ++k) {
    SceneSlot& slot = SlotAfter(base, k);
    if (slot.IsLive() && slot.mode == kSceneModePreload) {
      slot.mode = kSceneModeActivate;
      return;
    }
  }
}

void SceneManager::StopCurrent() {
  if (current_ < 0) return;
  SceneSlot& slot = slots_[current_];
  if (slot.state != kSceneStateNone && slot.state != kSceneStateFinished) StopSlot(slot);
}

void SceneManager::StopAll() {
  const int32_t base = current_ < 0 ? 0 : current_;
  for (int32_t k = 0; k < kSlotCount; ++k) {
    SceneSlot& slot = SlotAfter(base, k);
    if (slot.state != kSceneStateNone && slot.state != kSceneStateFinished) StopSlot(slot);
  }
  // Every stopped slot is unloaded in the next slot pass. With current_ on the newest request, no
  // request is pending, so Render and StepInterlude leave the interlude alone.
  current_ = lastRequested_;
}

void SceneManager::CancelNext() {
  const int32_t base = current_ < 0 ? 0 : current_;
  for (int32_t k = 1; k < kSlotCount; ++k) {
    SceneSlot& slot = SlotAfter(base, k);
    if (slot.IsLive() && (slot.mode == kSceneModePreload || slot.mode == kSceneModeActivate)) {
      slot.mode = kSceneModeCancel;
      return;
    }
  }
}

void SceneManager::StopSlot(SceneSlot& slot) {
  // Even an empty slot moves to StopRequested, so the next slot pass runs UnloadSlot on it and
  // marks it Finished.
  if (slot.IsLive() && slot.scene != nullptr) slot.scene->Stop();
  slot.state = kSceneStateStopRequested;
  slot.mode = kSceneModePreload;
}

void SceneManager::UnloadSlot(SceneSlot& slot) {
  if (slot.scene != nullptr) {
    slot.scene->Unload();
    slot.scene->Release();
    slot.scene = nullptr;
  }
  slot.id = -1;
  // With id -1 the slot is no longer live and can take the next Request.
  slot.state = kSceneStateFinished;
}

// ---- transitions ----

int32_t SceneManager::SetTransition(int32_t index, SceneTransition* transition) {
  if (transition == nullptr || static_cast<uint32_t>(index) >= kTransitionCount ||
      transitions_[index] != nullptr) {
    return 0;
  }
  transitions_[index] = transition;
  return 1;
}

void SceneManager::ClearTransitions() {
  for (SceneTransition*& transition : transitions_) {
    delete transition;
    transition = nullptr;
  }
  transitionIndex_ = -1;
}

void SceneManager::FadeOut(int32_t index, float speed, int32_t activateWhenCovered) {
  // A fade out always starts from an uncovered screen and a fade in from a full cover, whatever
  // alpha was before.
  fadeAlpha_ = 0.0f;
  transitionIndex_ = index;
  fadeState_ = kFadeOut;
  // The sign of speed is ignored here; AdvanceFade takes the direction from the sign of
  // fadeSpeed_.
  fadeSpeed_ = std::fabs(speed);
  activateWhenCovered_ = activateWhenCovered;
  if (SceneTransition* transition = ActiveTransition()) transition->Begin();
}

void SceneManager::FadeIn(int32_t index, float speed) {
  transitionIndex_ = index;
  fadeState_ = kFadeIn;
  fadeAlpha_ = 1.0f;
  fadeSpeed_ = -std::fabs(speed);
  if (SceneTransition* transition = ActiveTransition()) transition->Begin();
}

void SceneManager::HoldFade() {
  // Alpha freezes and the transition keeps drawing at it; in this file only FadeOut or FadeIn
  // leave the held state.
  if (fadeState_ != kFadeIdle) fadeState_ = kFadeHeld;
}

SceneTransition* SceneManager::ActiveTransition() const {
  if (static_cast<uint32_t>(transitionIndex_) >= kTransitionCount) return nullptr;
  return transitions_[transitionIndex_];
}

// ---- interludes ----

int32_t SceneManager::SetInterlude(int32_t index, SceneInterlude* interlude) {
  if (interlude == nullptr || static_cast<uint32_t>(index) >= kInterludeCount ||
      interludes_[index] != nullptr) {
    return 0;
  }
  interludes_[index] = interlude;
  interlude->Attach();
  return 1;
}

int32_t SceneManager::SelectInterlude(int32_t index) {
  if (index >= kInterludeCount) return 0;
  interludeIndex_ = index;
  return 1;
}

void SceneManager::ClearInterludes() {
  for (SceneInterlude*& interlude : interludes_) {
    delete interlude;
    interlude = nullptr;
  }
  // Index 0 is selected again, so an interlude installed at 0 afterwards is used at once.
  interludeIndex_ = 0;
}

SceneInterlude* SceneManager::SelectedInterlude() const {
  if (static_cast<uint32_t>(interludeIndex_) >= kInterludeCount) return nullptr;
  return interludes_[interludeIndex_];
}
