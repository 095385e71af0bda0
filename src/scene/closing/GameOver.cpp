/*
 * Runs the game-over screen. Load requests the cue sheet and the backdrop, and IsReady waits for
 * both and reports a backdrop that failed. Start adds the update and render tasks, requests the
 * mode's flow scene at once and fades in. The update task counts its 240 frames while any side is
 * in the name entry, then counts the rest and starts the fade out. The render task draws the
 * backdrop under its own sort key.
 */
#include "scene/closing/GameOver.h"

#include "arcade/PlayerEntryState.h"
#include "core/TaskHandle.h"
#include "graphics/2d/Draw2D.h"
#include "graphics/render/PackedBlendState.h"
#include "graphics/render/RenderContext.h"
#include "graphics/render/RenderCore.h"
#include "scene/SceneDraw.h"
#include "scene/GameContext.h"
#include "scene/SceneCuePlayer.h"
#include "scene/SceneId.h"
#include "scene/SceneManager.h"

namespace {

constexpr uint32_t kSceneGroups = 1024;
constexpr int32_t kFadeBlack = 1;
constexpr int32_t kFadeBlackWithSound = 3;
constexpr float kFadeSpeed = 1.0f / 60.0f;
// The picture sits in the 2D pass under the scene manager's covers.
constexpr uint32_t kDrawLevel = 7;
constexpr uint32_t kDrawPass = 11;

struct FlowStep {
  int32_t scene;
  int32_t param;
};

FlowStep FlowOfMode(int32_t mode) {
  switch (mode) {
    case kGameModeArcade: return {kSceneArcadeFlow, 4};
    case kGameModeTrial: return {kSceneTrialFlow, 2};
    case kGameModeEvent: return {kSceneEventFlow, 2};
    case kGameModeVersus: return {kSceneVersusFlow, 2};
    default: return {kSceneLogoMorbek, 0};
  }
}

}  // namespace

GameOver::GameOver(const SceneFactoryRecord& record)
    : ClosingScene(record.owner), flags_(record.param) {}

GameOver::~GameOver() { delete backdrop_; }

void GameOver::Load() {
  RequestCueSheet();
  backdrop_ = new GameOverBackdrop;
  if (backdrop_ != nullptr) backdrop_->Load();
}

int32_t GameOver::IsReady() {
  if (PollCueSheet() == 0) return 0;
  if (backdrop_ == nullptr || backdrop_->IsLoaded() != 0) return 1;
  if (backdrop_->HasFailed()) failure_.Fail(GetName(), GameOverBackdrop::kPackPath, kErrOpenFailure);
  return 0;
}

void GameOver::Start() {
  // The counter is set only when the task was added, since Counter reads that task's data.
  if (AddUpdateTask("Game Over", &UpdateTask, kSceneGroups, 0) != nullptr) *Counter() = kFrames;
  AddRenderTask("Game Over", &RenderTask, kSceneGroups, 0);
  ReportKind(kSceneKindGame);
  LeaveToFlow();
  phase_ = kWaiting;
  MoveSidesOutOfPlay((flags_ & kNameEntryFlag) != 0);
  // Gains come first, so the jingle below starts at full volume.
  RestoreRowGains();
  if ((flags_ & kJingleFlag) != 0) PlayCue(SceneCuePlayer::kMusicRow, kJingleCue);
  owner_->FadeIn(kFadeBlack, kFadeSpeed);
}

void GameOver::Unload() {
  if (backdrop_ != nullptr) backdrop_->Release();
  delete backdrop_;
  backdrop_ = nullptr;
  UnloadCueSheet();
}

void GameOver::LeaveToFlow() {
  const FlowStep next = FlowOfMode(GameContext::Instance().gameMode);
  owner_->Request(next.scene, next.param, 0);
}

bool GameOver::AnySideInNameEntry() {
  const PlayerEntryState& entries = PlayerEntryState::Instance();
  const int32_t devices = GameContext::Instance().deviceCount;
  for (int32_t side = 0; side < devices && side < 2; ++side) {
    const EntrySide* entry = entries.Side(side);
    if (entry != nullptr && entry->state == kEntryNameEntry) return true;
  }
  return false;
}

void GameOver::Update(TaskHandle* handle) {
  int32_t* counter = Counter();
  if (counter == nullptr) return;
  if (phase_ == kWaiting) {
    // While waiting, the counter never goes below 0, however long a name entry lasts.
    if (*counter > 0) --*counter;
    if (!AnySideInNameEntry()) phase_ = kFinishing;
    return;
  }
  // Example: with no name entry, the first update leaves 239 and sets kFinishing, the next updates
  // reach 0 on the 240th, and the fade out starts. If a name entry outlasts the 240 frames, the
  // counter already rests at 0 and the fade starts on the first finishing update.
  if (--*counter <= 0) {
    owner_->FadeOut(kFadeBlackWithSound, kFadeSpeed, 1);
    // The callback is cleared so the fade out is requested only once.
    SetTaskHandleCallback(handle, nullptr);
  }
}

void GameOver::UpdateTask(TaskHandle* handle) {
  if (auto* scene = static_cast<GameOver*>(GetTaskScene(handle))) scene->Update(handle);
}

void GameOver::RenderTask(TaskHandle* handle) {
  auto* scene = static_cast<GameOver*>(GetTaskScene(handle));
  if (scene == nullptr || scene->backdrop_ == nullptr || scene->backdrop_->GetTextures() == nullptr) {
    return;
  }
  if (GetSceneDrawTarget().core == nullptr) return;
  RenderCore& core = *GetSceneDrawTarget().core;
  RenderContext& context = core.GetCurrentContext();
  // The earlier sort key is pushed here and popped after the draw, so tasks after this one keep
  // theirs.
  context.PushSortKey();
  context.SetSortKey(kDrawLevel, 0, kDrawPass, 0);
  context.CommitSortKey();
  context.SetBlendState(kBlendAlpha);
  scene->backdrop_->Draw(core, GameContext::Instance().screenMode);
  context.PopSortKey();
  context.CommitSortKey();
}
