/*
 * The warning and the rights notice share one flow. Start adds tasks in group 1024, seeds 220
 * frames, requests the successor and fades in from black: the rights notice after the warning,
 * then the maker logo after the rights notice. CountDown starts the fade-out on the last frame.
 * The warning then clears its update callback. The rights notice keeps counting and watches coin
 * start flags so it can redirect its successor to the title.
 */
#include "scene/attract/NoticeScenes.h"

#include "arcade/ArcadeSystem.h"
#include "core/TaskHandle.h"
#include "scene/SceneId.h"
#include "scene/SceneManager.h"

namespace {

constexpr float kSceneFadeSpeed = 0.05f;
constexpr int32_t kBlackFade = 1;
constexpr uint32_t kNoticeGroup = 1024;
constexpr uint32_t kTopLevel = 7;
constexpr uint32_t kBottomLevel = 0;

template <typename SceneType>
SceneType* SceneOf(TaskHandle* handle) {
  // The cast is unchecked, so each task given to SceneOf<T> must belong to a scene of type T.
  return static_cast<SceneType*>(GetTaskScene(handle));
}

// Counts the task's frames down; at the frame where the count goes from 1 to 0 the screen fades
// out and the successor takes over once covered. True on that frame.
bool CountDown(TaskHandle* handle, SceneManager* owner) {
  SceneTaskData* data = GetSceneTaskData(handle);
  if (data == nullptr) return false;
  // Post-decrement: starting at 220, before is 1 on the 220th call, and only that call fades.
  const int32_t before = data->words[0]--;
  if (before != 1) return false;
  if (owner != nullptr) owner->FadeOut(kBlackFade, kSceneFadeSpeed, 1);
  return true;
}

}  // namespace

Warning::Warning(const SceneFactoryRecord& record)
    : PictureScene(record, "Game\\Warning\\warning_640x480.emb",
                   "Game\\Warning\\warning_1280x720.emb") {}

void Warning::Start() {
  ReportKind(kSceneKindNotice);
  AddUpdateTask("WARNING", &Warning::UpdateTask, kNoticeGroup, 0);
  AddRenderTask("WARNING", &Warning::RenderTask, kNoticeGroup, 0);
  if (SceneTaskData* data = GetSceneTaskData(&updateTask_)) data->words[0] = kShownFrames;
  if (owner_ != nullptr) {
    owner_->Request(kSceneCopyright, 0, 0);
    owner_->FadeIn(kBlackFade, kSceneFadeSpeed);
  }
}

void Warning::UpdateTask(TaskHandle* handle) {
  Warning* scene = SceneOf<Warning>(handle);
  if (scene == nullptr) return;
  // The warning stops updating once its fade has begun.
  if (CountDown(handle, scene->owner_)) SetTaskHandleCallback(&scene->updateTask_, nullptr);
}

void Warning::RenderTask(TaskHandle* handle) {
  if (Warning* scene = SceneOf<Warning>(handle)) scene->DrawPicture(kTopLevel);
}

Copyright::Copyright(const SceneFactoryRecord& record)
    : PictureScene(record, "Game\\Copyright\\copyright_640x480.emb",
                   "Game\\Copyright\\copyright_1280x720.emb") {}

void Copyright::Start() {
  ReportKind(kSceneKindNotice);
  AddUpdateTask("COPYRIGHT", &Copyright::UpdateTask, kNoticeGroup, 0);
  AddRenderTask("COPYRIGHT", &Copyright::RenderTask, kNoticeGroup, 0);
  if (SceneTaskData* data = GetSceneTaskData(&updateTask_)) data->words[0] = kShownFrames;
  if (owner_ != nullptr) {
    owner_->Request(kSceneLogoMorbek, 0, 0);
    owner_->FadeIn(kBlackFade, kSceneFadeSpeed);
  }
}

// A coin's start request changes the successor to the title (once); the notice keeps its time.
void Copyright::UpdateTask(TaskHandle* handle) {
  Copyright* scene = SceneOf<Copyright>(handle);
  if (scene == nullptr) return;
  int32_t* requests = ArcadeSystem::Instance().CoinFlags();
  // A flag of 1 on either side triggers this. Both flags are then set to 0, except a flag holding
  // -1, which is left as it is.
  if (requests[0] == 1 || requests[1] == 1) {
    for (int32_t side = 0; side < 2; ++side) {
      if (requests[side] != -1) requests[side] = 0;
    }
    // redirected_ makes the switch happen once. Param 1 gives the title its white entry.
    if (scene->redirected_ == 0 && scene->owner_ != nullptr) {
      scene->owner_->CancelNext();
      scene->owner_->Request(kSceneTitle, 1, 0);
      scene->redirected_ = 1;
    }
  }
  CountDown(handle, scene->owner_);
}

void Copyright::RenderTask(TaskHandle* handle) {
  // Drawn at sort level 0, where the warning uses level 7.
  if (Copyright* scene = SceneOf<Copyright>(handle)) scene->DrawPicture(kBottomLevel);
}
