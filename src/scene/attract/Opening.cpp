#include "scene/attract/Opening.h"

#include "arcade/ArcadeSystem.h"
#include "arcade/overlay/ArcadeOverlay.h"
#include "core/TaskHandle.h"
#include "graphics/2d/Draw2D.h"
#include "scene/GameContext.h"
#include "scene/SceneDraw.h"
#include "scene/SceneHelpers.h"
#include "scene/SceneId.h"
#include "scene/SceneManager.h"

namespace {

constexpr float kSceneFadeSpeed = 0.05f;
constexpr int32_t kBlackFade = 1;
constexpr uint32_t kOpeningGroup = 2048;
constexpr uint32_t kAttributeMask = 0;

}  // namespace

Opening::Opening(const SceneFactoryRecord& record) : Scene(record.owner) {}

// The movie runs on while the scene fades out; it stops with the scene.
Opening::~Opening() { graph_.Release(); }

const char* Opening::NextMovie() {
  GameContext& context = GameContext::Instance();
  if (context.openingMovieAlternation != 0) {
    context.openingMovieAlternation = 0;
    return kSecondMovie;
  }
  context.openingMovieAlternation = 1;
  return kFirstMovie;
}

float Opening::VolumeLevel(float bgmVolume, int32_t advertiseSound) {
  const float factor = advertiseSound == 1 ? 1.0f : advertiseSound == 2 ? 0.5f : 0.0f;
  return bgmVolume * factor;
}

void Opening::Start() {
  ReportKind(kSceneKindAttract);
  if (ArcadeOverlay* overlay = ArcadeOverlay::Current()) overlay->Ticker().Start();
  AddUpdateTask("OPENING", &Opening::FirstFrame, kOpeningGroup, kAttributeMask);
  AddRenderTask("OPENING", &Opening::RenderTask, kOpeningGroup, kAttributeMask);
  if (owner_ != nullptr) {
    owner_->Request(kSceneTitle, 0, 0);
    owner_->FadeIn(kBlackFade, kSceneFadeSpeed);
  }
}

Opening* Opening::From(TaskHandle* handle) { return static_cast<Opening*>(GetTaskScene(handle)); }

// A start on the first frame goes to the preloaded title without building the movie. Otherwise
// the movie of this turn is built and started.
void Opening::FirstFrame(TaskHandle* handle) {
  Opening* self = From(handle);
  if (self == nullptr) return;
  if (IsAttractSkipRequested() != 0) {
    if (self->owner_ != nullptr) self->owner_->FadeOut(kBlackFade, kSceneFadeSpeed, 1);
    SetTaskHandleCallback(&self->updateTask_, nullptr);
    return;
  }
  self->Play();
}

// A movie that cannot be played moves on to the preloaded title at once.
void Opening::Play() {
  movie_ = NextMovie();
  if (graph_.Build(movie_) == 0) {
    if (owner_ != nullptr) owner_->FadeOut(kBlackFade, kSceneFadeSpeed, 1);
    SetTaskHandleCallback(&updateTask_, nullptr);
    return;
  }
  const int32_t advertise = ArcadeSystem::Instance().Config().advertiseSound;
  graph_.SetVolumeLevel(VolumeLevel(GameContext::Instance().bgmVolume, advertise));
  graph_.GetPlayer()->Run();
  SetTaskHandleCallback(&updateTask_, &Opening::PlaybackWatcher);
}

void Opening::PlaybackWatcher(TaskHandle* handle) {
  Opening* self = From(handle);
  if (self == nullptr) return;
  if (IsAttractSkipRequested() != 0) {
    self->Leave(1);
    return;
  }
  double position = 0.0;
  if (self->graph_.GetPlayer()->GetCurrentPosition(&position) != kOk) return;
  if (self->graph_.HasReachedEnd(position) == 0) return;
  if (self->owner_ != nullptr) self->owner_->FadeOut(kBlackFade, kSceneFadeSpeed, 1);
  SetTaskHandleCallback(&self->updateTask_, nullptr);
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

void Opening::RenderTask(TaskHandle* handle) {
  Opening* self = From(handle);
  RenderCore* core = GetSceneDrawTarget().core;
  if (self == nullptr || core == nullptr) return;
  self->Draw(*core);
}

// The whole wide screen; on the 640 x 480 screen a letterbox band over black.
void Opening::Draw(RenderCore& core) {
  if (graph_.IsBuilt() == 0) return;
  const bool standard = GameContext::Instance().screenMode == kScreenMode640;
  ScreenSize saved;
  if (!SetScreenLayout(standard ? kScreenLayoutStandard : kScreenLayoutWide, &saved, &core)) return;
  if (standard) {
    graph_.Draw(core, Rect2D{0.0f, 60.0f, 640.0f, 420.0f}, true);
  } else {
    graph_.Draw(core, Rect2D{0.0f, 0.0f, 1280.0f, 720.0f}, false);
  }
  RestoreScreenLayout(&saved, core);
}
