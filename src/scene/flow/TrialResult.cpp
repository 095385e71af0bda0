/*
 * Runs the trial's closing scene on one frame counter. The congratulation update plays two voice
 * cues, starts a fade out at frame 300 and, at frame 360, swaps its own task callback for the
 * name-entry update. That update restarts the counter and waits until the name-entry side has left
 * the name-entry state and at least 240 frames have passed, then starts the last fade out. The
 * trial flow's game-over step is already requested in Start. Render draws the congratulation every
 * frame, and the backdrop from the start of the name entry on.
 */
#include "scene/flow/TrialResult.h"

#include "arcade/PlayerEntryState.h"
#include "core/TaskHandle.h"
#include "scene/GameContext.h"
#include "scene/SceneId.h"
#include "scene/SceneManager.h"

namespace {

constexpr uint32_t kResultGroup = 1024;
constexpr int32_t kTrialFlowGameOver = 2;
constexpr float kSlowFade = 1.0f / 60.0f;
// Frames of the congratulation: its voice cues, the fade out and the switch to the name entry.
constexpr int32_t kFirstVoiceFrame = 16;
constexpr int32_t kSecondVoiceFrame = 60;
constexpr int32_t kFadeOutFrame = 300;
constexpr int32_t kNameEntryFrame = 360;
constexpr int32_t kFirstVoiceCue = 2;
constexpr int32_t kSecondVoiceCue = 1;
// The name entry stays at least this long, even when the name is entered sooner.
constexpr int32_t kNameEntryMinimum = 240;

TrialResult* SceneOf(TaskHandle* handle) { return static_cast<TrialResult*>(GetTaskScene(handle)); }

}  // namespace

int32_t TrialResult::NameEntrySide() {
  const GameContext& context = GameContext::Instance();
  // In LAN play the name is always entered on side 0; otherwise it is entered on the local side,
  // with any value other than 1 counting as 0.
  if (context.lanPlay != 0) return 0;
  return context.localSide == 1 ? 1 : 0;
}

void TrialResult::Start() {
  AddUpdateTask("TRIAL RESULT", Update, kResultGroup, 0);
  AddRenderTask("TRIAL RESULT", Render, kResultGroup, 0);
  counter_ = 0;
  phase_ = -1;
  ReportKind(kSceneKindGame);
  ClearContinueCountdowns();
  // The next scene is requested at once, so it is the one that follows the final fade.
  owner_->Request(kSceneTrialFlow, kTrialFlowGameOver, 0);
  PlayMusic();
  owner_->FadeIn(1, kSlowFade);
}

void TrialResult::Update(TaskHandle* handle) {
  if (TrialResult* scene = SceneOf(handle)) scene->UpdateCongratulationPhase();
}

void TrialResult::NameEntryUpdate(TaskHandle* handle) {
  if (TrialResult* scene = SceneOf(handle)) scene->UpdateNameEntry();
}

void TrialResult::UpdateCongratulationPhase() {
  if (counter_ == kFirstVoiceFrame) PlayCue(kFirstVoiceCue);
  if (counter_ == kSecondVoiceFrame) PlayCue(kSecondVoiceCue);
  UpdateCongratulation();
  // The counter advances after the cues, so the first cue plays on the 17th update (counter 16),
  // and the fade out starts on the update that brings the counter to 300.
  ++counter_;
  if (counter_ == kFadeOutFrame) owner_->FadeOut(1, kSlowFade, 0);
  // StartNameEntry sets the counter back to 0, so frame 360 is reached only once.
  if (counter_ == kNameEntryFrame) StartNameEntry();
}

void TrialResult::StartNameEntry() {
  owner_->FadeIn(1, kSlowFade);
  counter_ = 0;
  phase_ = kNameEntryPhase;
  SetTaskHandleCallback(&updateTask_, NameEntryUpdate);
  PlayerEntryState& entries = PlayerEntryState::Instance();
  const int32_t side = NameEntrySide();
  // The bridge is told of the name entry only when the state change is accepted.
  if (entries.HasBridge() && entries.SetState(side, kEntryNameEntry) != 0) {
    entries.GetBridge()->NameEntryStart(side);
  }
  const EntrySide* entry = entries.Side(side);
  if (entry != nullptr && (entry->state == kEntryPlaying || entry->state == kEntryContinueOffer)) {
    entries.EndContinue(side);
  }
}

void TrialResult::UpdateNameEntry() {
  // The counter stops at 240, so it cannot overflow however long the entry takes.
  if (counter_ < kNameEntryMinimum) ++counter_;
  if (phase_ == kNameEntryPhase) {
    const EntrySide* entry = PlayerEntryState::Instance().Side(NameEntrySide());
    // A missing side or any state other than name entry counts as done, and once done the phase
    // never goes back.
    if (entry == nullptr || entry->state != kEntryNameEntry) phase_ = kNameEntryDone;
  }
  if (phase_ == kNameEntryDone && counter_ >= kNameEntryMinimum) {
    owner_->FadeOut(3, kSlowFade, 1);
    // With the callback cleared this update never runs again, so the final fade out starts only
    // once.
    SetTaskHandleCallback(&updateTask_, nullptr);
  }
}

void TrialResult::Render(TaskHandle* handle) {
  TrialResult* scene = SceneOf(handle);
  RenderCore* core = FrameCore();
  if (scene == nullptr || core == nullptr) return;
  scene->DrawCongratulation(*core);
  // The backdrop is drawn after the congratulation, so it lies over it.
  if (scene->phase_ >= 0) scene->DrawBackdrop(*core);
}
