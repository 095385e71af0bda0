/*
 * Runs the challenger notice as two tasks over one static NoticeState. Show starts the layout and
 * an update task that counts the shown frames down, then swaps itself for a fade countdown. The
 * render task draws the layout with the shade and, once fading is set, the fade taken from that
 * countdown. Load must run before Show, since it opens the package and makes the sprite list that
 * Bind plays on. Stop ends both tasks, and Release also frees what Load made.
 */
#include "scene/challenger/IntrusionNotice.h"

#include "core/TaskHandle.h"
#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/SpritePackage.h"
#include "graphics/render/RenderCore.h"
#include "scene/SceneDraw.h"
#include "platform/system/DebugOutput.h"
#include "scene/GameContext.h"
#include "scene/challenger/IntrusionLayout.h"
#include "sound/SoundMixer.h"

namespace {

constexpr char kFolder[] = "Game\\Intrusion";
constexpr char kPackageName[] = "intrusion";

struct NoticeState {
  SpritePackage package;
  IntrusionLayout layout;
  int32_t loaded = 0;
  int32_t counter = 0;
  int32_t showing = 0;
  int32_t fading = 0;
  TaskHandle updateTask = nullptr;
  TaskHandle renderTask = nullptr;
};

NoticeState& State() {
  static NoticeState state;
  return state;
}

void FadeUpdate(TaskHandle* handle) {
  NoticeState& state = State();
  // Post-decrement: started at kFadeFrames (21), the calls see 21 down to 1. The call that sees 1
  // leaves counter at 0 and ends the task, so the render keeps drawing full black from then on.
  const int32_t c = state.counter--;
  if (c < 2) {
    ReleaseTaskHandle(handle);
    state.updateTask = nullptr;
  }
}

void NoticeUpdate(TaskHandle* handle) {
  NoticeState& state = State();
  state.layout.Update();
  // Started at 200, the calls see 200 down to 0, so the notice holds for 201 updates. The call
  // that sees 0 switches to the fade, and the layout is no longer updated after that.
  const int32_t c = state.counter--;
  if (c - 1 < 0) {
    SetTaskHandleCallback(handle, &FadeUpdate);
    state.counter = IntrusionLayout::kFadeFrames;
    state.fading = 1;
  }
}

void NoticeRender(TaskHandle*) {
  const NoticeState& state = State();
  if (state.showing == 0) return;
  RenderCore* core = GetSceneDrawTarget().core;
  if (core == nullptr) return;
  state.layout.Draw(*core, IntrusionLayout::kShade, state.fading != 0 ? state.counter : -1);
}

}  // namespace

void LoadIntrusionNotify() {
  NoticeState& state = State();
  // Drops any earlier load first, so loading again does not keep a second package or list.
  ReleaseIntrusionNotify();
  state.counter = 0;
  state.showing = 0;
  state.fading = 0;
  state.loaded = state.package.Open(kFolder, kPackageName) ? 1 : 0;
  if (state.loaded == 0) {
    platform::OutputDebugString(
        "INTRUSION NOTIFY: \"Game\\Intrusion\\intrusion.emz\" cannot be used; the notice stays empty\n");
  }
  state.layout.CreateList();
}

void ShowIntrusionNotify(TaskList* updateGroup, TaskList* renderGroup) {
  NoticeState& state = State();
  AddIntrusionTask(updateGroup, &state.updateTask, "INTRUSION NOTIFY UPDATE", &NoticeUpdate);
  AddIntrusionTask(renderGroup, &state.renderTask, "INTRUSION NOTIFY RENDER", &NoticeRender);
  state.layout.Bind(state.package.GetLayoutData(), state.package.GetTextureList(),
                    GameContext::Instance().screenMode);
  SoundMixer::StopVoice(-1);
  state.counter = kIntrusionNoticeFrames;
  state.showing = 1;
  state.fading = 0;
  SoundMixer::SetCategoryVolume(SoundMixer::kCategories4To6, 1.0f);
}

void StopIntrusionNotify() {
  NoticeState& state = State();
  ReleaseTaskHandle(&state.updateTask);
  ReleaseTaskHandle(&state.renderTask);
  state.layout.Stop();
  state.layout.Unbind();
  state.showing = 0;
}

void ReleaseIntrusionNotify() {
  StopIntrusionNotify();
  NoticeState& state = State();
  state.layout.Release();
  state.package.Release();
  state.loaded = 0;
}

TaskHandle GetIntrusionNotifyUpdateTask() { return State().updateTask; }
TaskHandle GetIntrusionNotifyRenderTask() { return State().renderTask; }
int32_t IsIntrusionNotifyShowing() { return State().showing; }
int32_t IsIntrusionNotifyFading() { return State().fading; }
int32_t IsIntrusionNotifyLoaded() { return State().loaded; }

const char* GetIntrusionNotifyLayoutName() {
  const LayoutNode* node = State().layout.GetNode();
  return node != nullptr ? node->GetName() : nullptr;
}
