/*
 * Runs one computer-challenger screen at a time from module-level state. LoadComIntrusion starts
 * reading a variant's package and makes the sprite list, and ComIntrusionReady is polled until the
 * package is bound or given up on. ShowComIntrusion then installs the variant's update and render
 * tasks and binds the layout. The update task counts the frames, advancing counter and fading,
 * while the render task reads them to choose the fade; the update task removes itself when done.
 * StopComIntrusion ends the tasks and the sound, and ReleaseComIntrusion also frees the loaded
 * data.
 */
#include "scene/challenger/ComIntrusion.h"

#include <cstdio>

#include "core/TaskHandle.h"
#include "core/TaskList.h"
#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/SpritePackage.h"
#include "graphics/render/RenderCore.h"
#include "scene/SceneDraw.h"
#include "io/FileRef.h"
#include "platform/system/DebugOutput.h"
#include "scene/GameContext.h"
#include "scene/challenger/IntrusionLayout.h"
#include "sound/SoundMixer.h"

namespace {

// Indexed by the variant, so only 0 and 1 may index it; IsVariant guards each use.
constexpr const char* kPackagePaths[2] = {"Game\\Intrusion\\rival.emz",
                                          "Game\\Intrusion\\secret.emz"};
constexpr const char* kPackageNames[2] = {"rival", "secret"};

// counter counts down the frames of the current phase, fading becomes 1 once the rival screen
// enters its fade, and ready latches the outcome of ComIntrusionReady.
struct ComIntrusionState {
  FileRef file;
  SpritePackage package;
  IntrusionLayout layout;
  int32_t variant = kComIntrusionNone;
  int32_t counter = 0;
  int32_t fading = 0;
  int32_t ready = 0;
  TaskHandle updateTask = nullptr;
  TaskHandle renderTask = nullptr;
};

ComIntrusionState& State() {
  static ComIntrusionState state;
  return state;
}

bool IsVariant(int32_t variant) {
  return variant == kComIntrusionRival || variant == kComIntrusionSecret;
}

void ReportUnusable(const char* path) {
  char text[160];
  std::snprintf(text, sizeof text, "COM INTRUSION: \"%s\" cannot be used; the screen stays empty\n",
                path);
  platform::OutputDebugString(text);
}

// The rival screen: the layout for 181 frames, then 21 frames of fade; the render task keeps
// drawing the black until the battle scene stops everything.
void RivalUpdate(TaskHandle* handle) {
  ComIntrusionState& state = State();
  // Traced from the 180 set by ShowComIntrusion, the counter reaches -1 on the 181st call, so the
  // layout updates 181 times before the fade starts at kFadeFrames.
  const int32_t c = state.counter--;
  if (state.fading == 0) {
    state.layout.Update();
    if (state.counter < 0) {
      state.fading = 1;
      state.counter = IntrusionLayout::kFadeFrames;
    }
  } else if (c - 1 <= 0) {
    ReleaseTaskHandle(handle);
    // Cleared so that IsComIntrusionRunning reports the screen as over.
    state.updateTask = nullptr;
  }
}

void RivalRender(TaskHandle*) {
  const ComIntrusionState& state = State();
  RenderCore* core = GetSceneDrawTarget().core;
  if (core == nullptr) return;
  // -1 means no fade fill; during the fade, the remaining count picks the fill's colour.
  state.layout.Draw(*core, IntrusionLayout::kShade, state.fading != 0 ? state.counter : -1);
}

// The secret screen: the layout alone for 181 frames.
void SecretUpdate(TaskHandle* handle) {
  ComIntrusionState& state = State();
  state.layout.Update();
  // Counting 180 down to 0 takes 181 calls; the task ends on the call that sees 0, after that
  // frame's layout update.
  const int32_t c = state.counter--;
  if (c - 1 < 0) {
    ReleaseTaskHandle(handle);
    state.updateTask = nullptr;
  }
}

void SecretRender(TaskHandle*) {
  if (RenderCore* core = GetSceneDrawTarget().core) State().layout.Draw(*core, 0, -1);
}

void StopSound() { SoundMixer::StopVoice(-1); }

// Everything the screen holds, without touching the sound (a load happens while the versus
// screen still plays its music).
void FreeScreen() {
  ComIntrusionState& state = State();
  ReleaseTaskHandle(&state.updateTask);
  ReleaseTaskHandle(&state.renderTask);
  state.file.Release(true);
  state.layout.Release();
  state.package.Release();
  state.ready = 0;
  // With the variant back at none, ComIntrusionReady gives 0 until the next load.
  state.variant = kComIntrusionNone;
}

}  // namespace

int32_t LoadComIntrusion(int32_t variant, int32_t synchronous) {
  // Rejected before FreeScreen, so a bad variant leaves any loaded screen as it is.
  if (!IsVariant(variant)) return 1;
  FreeScreen();
  ComIntrusionState& state = State();
  state.updateTask = nullptr;
  state.renderTask = nullptr;
  state.counter = 0;
  state.fading = 0;
  state.ready = 0;
  state.variant = variant;
  // Unless synchronous, this only starts the read; ComIntrusionReady finishes the work.
  state.file.Acquire(kPackagePaths[variant], synchronous, kPackageFileFlags);
  state.layout.CreateList();
  return 0;
}

int32_t ComIntrusionReady() {
  ComIntrusionState& state = State();
  // Latched, so later polls give 1 without binding again.
  if (state.ready != 0) return 1;
  // With no load since the last free, the caller keeps getting 0.
  if (!IsVariant(state.variant)) return 0;
  const char* path = kPackagePaths[state.variant];
  if (state.file.IsLoaded()) {
    if (!state.package.Bind(state.file.GetData(), static_cast<uint32_t>(state.file.GetSize()),
                            kPackageNames[state.variant])) {
      state.package.Release();
      ReportUnusable(path);
    }
    // Set even after a failed bind, so the battle goes on with an empty screen.
    state.ready = 1;
    return 1;
  }
  // A file that never arrives must not hold the battle back: the screen shows nothing instead.
  if (state.file.GetFile() == nullptr || state.file.HasFailed()) {
    ReportUnusable(path);
    state.ready = 1;
    return 1;
  }
  return 0;
}

void ShowComIntrusion(TaskList* updateGroup, TaskList* renderGroup) {
  ComIntrusionState& state = State();
  // Any variant but the secret one, none included, gets the rival callbacks.
  const bool secret = state.variant == kComIntrusionSecret;
  // AddIntrusionTask skips a handle that is already set, so a second show keeps the running tasks
  // but still rebinds the layout and restarts the counter.
  AddIntrusionTask(updateGroup, &state.updateTask, "COM INTRUSION UPDATE",
                   secret ? &SecretUpdate : &RivalUpdate);
  AddIntrusionTask(renderGroup, &state.renderTask, "COM INTRUSION RENDER",
                   secret ? &SecretRender : &RivalRender);
  state.layout.Bind(state.package.GetLayoutData(), state.package.GetTextureList(),
                    GameContext::Instance().screenMode);
  StopSound();
  state.counter = kComIntrusionFrames;
  state.fading = 0;
}

void StopComIntrusion() {
  ComIntrusionState& state = State();
  ReleaseTaskHandle(&state.updateTask);
  ReleaseTaskHandle(&state.renderTask);
  StopSound();
  // Takes every sprite off the list; the node stays bound until FreeScreen releases the layout.
  state.layout.Stop();
}

void ReleaseComIntrusion() {
  StopComIntrusion();
  FreeScreen();
}

int32_t IsComIntrusionRunning() { return State().updateTask != nullptr ? 1 : 0; }
TaskHandle GetComIntrusionUpdateTask() { return State().updateTask; }
TaskHandle GetComIntrusionRenderTask() { return State().renderTask; }
int32_t GetComIntrusionVariant() { return State().variant; }
int32_t IsComIntrusionLayoutBound() { return State().layout.IsBound() ? 1 : 0; }

const char* GetComIntrusionLayoutName() {
  const LayoutNode* node = State().layout.GetNode();
  return node != nullptr ? node->GetName() : nullptr;
}
