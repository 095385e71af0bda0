#include "scene/attract/Opening.h"

#include "arcade/overlay/ArcadeOverlay.h"
#include "core/TaskHandle.h"
#include "scene/GameContext.h"
#include "scene/SceneHelpers.h"
#include "scene/SceneId.h"
#include "scene/SceneManager.h"

namespace {

constexpr float kSceneFadeSpeed = 0.05f;
constexpr int32_t kBlackFade = 1;
constexpr uint32_t kOpeningGroup = 2048;

}  // namespace

Opening::Opening(const SceneFactoryRecord& record) : Scene(record.owner) {}

const char* Opening::NextMovie() {
  GameContext& context = GameContext::Instance();
  if (context.openingMovieAlternation != 0) {
    context.openingMovieAlternation = 0;
    return kSecondMovie;
  }
  context.openingMovieAlternation = 1;
  return kFirstMovie;
}

void Opening::Start() {
  ReportKind(kSceneKindAttract);
  if (ArcadeOverlay* overlay = ArcadeOverlay::Current()) overlay->Ticker().Start();
  AddUpdateTask("OPENING", &Opening::FirstFrame, kOpeningGroup, 0);
  if (owner_ != nullptr) {
    owner_->Request(kSceneTitle, 0, 0);
    owner_->FadeIn(kBlackFade, kSceneFadeSpeed);
  }
}

// A start on the first frame goes to the preloaded title without building the movie. Otherwise
// the movie of this turn is chosen; without a movie player the opening is skipped (a missing
// movie moves on to the title).
void Opening::FirstFrame(Task** handle) {
  SceneTaskData* data = GetSceneTaskData(handle);
  if (data == nullptr || data->scene == nullptr) return;
  auto& opening = static_cast<Opening&>(*data->scene);
  if (IsAttractSkipRequested() != 0) {
    if (opening.owner_ != nullptr) opening.owner_->FadeOut(kBlackFade, kSceneFadeSpeed, 1);
    SetTaskHandleCallback(&opening.updateTask_, nullptr);
    return;
  }
  opening.movie_ = NextMovie();
  SetTaskHandleCallback(&opening.updateTask_, &Opening::PlaybackWatcher);
}

void Opening::PlaybackWatcher(Task** handle) {
  SceneTaskData* data = GetSceneTaskData(handle);
  if (data == nullptr || data->scene == nullptr) return;
  auto& opening = static_cast<Opening&>(*data->scene);
  if (IsAttractSkipRequested() != 0) {
    opening.Leave(1);
    return;
  }
  // The movie has ended (none plays yet: it ends at once).
  if (opening.owner_ != nullptr) opening.owner_->FadeOut(kBlackFade, kSceneFadeSpeed, 1);
  SetTaskHandleCallback(&opening.updateTask_, nullptr);
}

// A start during the movie: the preloaded title is dropped for the one that enters from white.
void Opening::Leave(int32_t titleParam) {
  if (owner_ != nullptr) {
    owner_->CancelNext();
    owner_->Request(kSceneTitle, titleParam, 0);
    if (owner_->GetFadeState() != kFadeOut) owner_->FadeOut(kBlackFade, kSceneFadeSpeed, 1);
  }
  SetTaskHandleCallback(&updateTask_, nullptr);
}
