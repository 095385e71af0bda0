/*
 * Shared start and per-frame tasks for the two logo screens; each subclass supplies its picture
 * paths, task name and successor scene. StartLogo adds an update and a render task in group 2,
 * seeds the frame count, requests the successor so it loads while the logo shows, and fades in
 * from black. The update task runs the count down and fades out on its last frame. On a start
 * request it instead cancels the successor and requests the title with param 1. The render task
 * draws the picture at the top sort level.
 */
#include "scene/attract/LogoScenes.h"

#include "arcade/overlay/ArcadeOverlay.h"
#include "core/TaskHandle.h"
#include "scene/SceneHelpers.h"
#include "scene/SceneId.h"
#include "scene/SceneManager.h"

namespace {

constexpr float kSceneFadeSpeed = 0.05f;
constexpr int32_t kBlackFade = 1;
constexpr uint32_t kLogoGroup = 2;
constexpr uint32_t kTopLevel = 7;

}  // namespace

LogoScene::LogoScene(const SceneFactoryRecord& record, const char* path640, const char* pathWide,
                     const char* taskName, int32_t successor)
    : PictureScene(record, path640, pathWide), taskName_(taskName), successor_(successor) {}

void LogoScene::StartLogo() {
  ReportKind(kSceneKindAttract);
  AddUpdateTask(taskName_, &LogoScene::UpdateTask, kLogoGroup, 0);
  AddRenderTask(taskName_, &LogoScene::RenderTask, kLogoGroup, 0);
  // words[0] is the frame count the update task runs down, starting at 140.
  if (SceneTaskData* data = GetSceneTaskData(&updateTask_)) data->words[0] = kShownFrames;
  if (owner_ != nullptr) {
    // Requesting the successor now lets it load while the logo is on screen.
    owner_->Request(successor_, 0, 0);
    owner_->FadeIn(kBlackFade, kSceneFadeSpeed);
  }
}

// A start with credit drops the preloaded successor and leaves for the title (white entry);
// otherwise the count runs down and the logo fades out towards its successor.
void LogoScene::UpdateTask(TaskHandle* handle) {
  SceneTaskData* data = GetSceneTaskData(handle);
  if (data == nullptr || data->scene == nullptr) return;
  auto& scene = static_cast<LogoScene&>(*data->scene);
  SceneManager* owner = scene.owner_;
  if (IsAttractSkipRequested() != 0) {
    if (owner != nullptr) {
      owner->CancelNext();
      owner->Request(kSceneTitle, 1, 0);
      // A fade-out already under way is not restarted.
      if (owner->GetFadeState() != kFadeOut) owner->FadeOut(kBlackFade, kSceneFadeSpeed, 1);
    }
    // Clearing the callback stops further updates, so the skip is handled once; the render task
    // keeps drawing until the scene stops.
    SetTaskHandleCallback(&scene.updateTask_, nullptr);
    return;
  }
  // Post-decrement: before is the count prior to this frame. Starting at 140, before is 1 on the
  // 140th update, and the fade starts on that frame only.
  const int32_t before = data->words[0]--;
  // At speed 0.05 the fade takes the 20 frames the header gives.
  if (before == 1 && owner != nullptr) owner->FadeOut(kBlackFade, kSceneFadeSpeed, 1);
}

void LogoScene::RenderTask(TaskHandle* handle) {
  SceneTaskData* data = GetSceneTaskData(handle);
  if (data == nullptr || data->scene == nullptr) return;
  static_cast<LogoScene&>(*data->scene).DrawPicture(kTopLevel);
}

LogoMorbek::LogoMorbek(const SceneFactoryRecord& record)
    : LogoScene(record, "Game\\Logo\\morbek_640x480.emb", "Game\\Logo\\morbek_1280x720.emb",
                "LOGO MORBEK", kSceneLogoCri) {}

void LogoMorbek::Start() {
  StartLogo();
  if (ArcadeOverlay* overlay = ArcadeOverlay::Current()) {
    // Shows the coin status from its first frame by resetting its counter.
    overlay->CoinStatus().state = kCoinStatusShown;
    overlay->CoinStatus().counter = 0;
  }
}

LogoCri::LogoCri(const SceneFactoryRecord& record)
    : LogoScene(record, "Game\\Logo\\cri_640x480.emb", "Game\\Logo\\cri_1280x720.emb",
                "LOGO CRI", kSceneOpening) {}
