/*
 * Celebrates a cleared event on top of CongratulationScene. Start requests the event flow's
 * closing step at once and sets the reward amount. A frame counter then drives timed cues and the
 * congratulation layout. Only for a player with a card, it also drives a darkening, the reward
 * frame, the plate and the amount. At the fade-out frame the screen fades, then the counter
 * restarts for a closing phase showing the game-over backdrop until a last fade-out. Without a
 * card, the counter jumps from the last congratulation frame straight to the fade-out.
 */
#include "scene/flow/EventResult.h"

#include <new>

#include "arcade/PlayerEntryState.h"
#include "core/PackedColor.h"
#include "core/TaskHandle.h"
#include "graphics/2d/Draw2D.h"
#include "graphics/2d/Layout.h"
#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/SpriteList.h"
#include "graphics/2d/SpritePackage.h"
#include "graphics/render/RenderContext.h"
#include "graphics/render/PackedBlendState.h"
#include "graphics/render/RenderCore.h"
#include "graphics/resource/TextureList.h"
#include "menu/ProfileTexture.h"
#include "scene/EventData.h"
#include "scene/GameContext.h"
#include "scene/SceneId.h"
#include "scene/SceneManager.h"
#include "scene/flow/EventFlow.h"

namespace {

constexpr uint32_t kResultGroup = 1024;
constexpr int32_t kEventFlowClosing = 2;
constexpr float kSlowFade = 1.0f / 60.0f;
// The title shown when there is no event record.
constexpr int32_t kDefaultRewardTitle = 1;
constexpr int32_t kRewardDigits = 7;

// Frames of the congratulation phase.
constexpr int32_t kDarkeningFrame = 300;
constexpr int32_t kRewardFrame = 330;
constexpr int32_t kPlateFrame = 350;
constexpr int32_t kAmountFrame = 530;
constexpr int32_t kLastCongratulationOnly = 329;  // without a card the reward is skipped
constexpr int32_t kFadeOutFrame = 710;
constexpr int32_t kClosingFrame = 770;
constexpr int32_t kClosingFrames = 241;
constexpr uint32_t kDarkened = 0xA8000000u;

struct TimedCue {
  int32_t frame;
  int32_t cue;
};
// Each cue plays on the frame the counter equals; cue 4 plays twice, at 380 and 560. The counter
// restarts in the closing phase, but ClosingUpdate has replaced this update by then, so no cue
// repeats.
constexpr TimedCue kCues[] = {{16, 2}, {60, 1}, {330, 3}, {380, 4}, {560, 4}};

EventResult* SceneOf(TaskHandle* handle) { return static_cast<EventResult*>(GetTaskScene(handle)); }

const uint8_t* EventRecord() { return EventFlow::EventSource().GetEntry(0); }

}  // namespace

EventResult::EventResult(const SceneFactoryRecord& record) : CongratulationScene(record) {
  const GameContext& context = GameContext::Instance();
  const int32_t local = context.localSide == 1 ? 1 : 0;
  // Read once at construction from the match result; any non-zero card flag counts.
  hasCard_ = context.matchResult.players[local].setup.cardFlag != 0 ? 1 : 0;
}

EventResult::~EventResult() { UnloadExtras(); }

void EventResult::LoadExtras() { frameList_ = SpriteList::Create(); }

void EventResult::BindExtras(Layout& layout) {
  LoadRewardTitle();
  rewardFrame_ = layout.FindNode("reward_frame");
  rewardPlate_ = layout.FindNode("reward_plate");
  rewardAmount_ = layout.FindNode("reward_pelu");
  // Only the reward frame is animated through the sprite list; the plate and amount nodes are
  // updated directly.
  if (frameList_ != nullptr && rewardFrame_ != nullptr) frameList_->Add(rewardFrame_, 1, 0, 0.0f);
}

// The title picture of the reward joins the layout's pictures after the character's two.
void EventResult::LoadRewardTitle() {
  // At most once per load; UnloadExtras clears the flag.
  if (titleLoaded_ != 0) return;
  titleLoaded_ = 1;
  const uint8_t* entry = EventRecord();
  const int32_t id =
      entry != nullptr ? EventEntryWord(entry, event_entry::kRewardTitle) : kDefaultRewardTitle;
  title_ = new (std::nothrow) ProfileTexture();
  if (title_ == nullptr) return;
  title_->LoadTitle(id);
  // An unusable title is dropped, and the layout is left without it.
  if (!title_->IsUsable()) {
    delete title_;
    title_ = nullptr;
    return;
  }
  // BindExtras runs once the layout exists, so the title picture is appended after the layout's
  // own pictures.
  if (TextureList* pictures = GetLayoutTextures()) pictures->AppendCounted(title_->GetPicture());
}

// The destructor runs this as well, so it nulls what it frees and may safely run a second time
// after Unload.
void EventResult::UnloadExtras() {
  rewardFrame_ = rewardPlate_ = rewardAmount_ = nullptr;
  if (frameList_ != nullptr) {
    frameList_->Release();
    frameList_ = nullptr;
  }
  delete title_;
  title_ = nullptr;
  titleLoaded_ = 0;
}

void EventResult::Start() {
  AddUpdateTask("EVENT RESULT", Update, kResultGroup, 0);
  AddRenderTask("EVENT RESULT", Render, kResultGroup, 0);
  counter_ = 0;
  closing_ = 0;
  const uint8_t* entry = EventRecord();
  reward_ = entry != nullptr ? EventEntryWord(entry, event_entry::kRewardAmount) : 0;
  // A negative reward shows as 0, over seven digits.
  LayoutSetNumber(rewardAmount_, static_cast<uint32_t>(reward_ < 0 ? 0 : reward_), 1,
                  kRewardDigits, true);
  // The flow's closing step is requested before any phase runs.
  owner_->Request(kSceneEventFlow, kEventFlowClosing, 0);
  ReportKind(kSceneKindGame);
  ClearContinueCountdowns();
  PlayerEntryState& entries = PlayerEntryState::Instance();
  const int32_t side = GameContext::Instance().startSide;
  // GameOverStart is called only when the entry state accepts the side's switch to game over.
  if (entries.HasBridge() && entries.SetState(side, kEntryGameOver) != 0) {
    entries.GetBridge()->GameOverStart(side);
  }
  PlayMusic();
  owner_->FadeIn(1, kSlowFade);
}

void EventResult::Update(TaskHandle* handle) {
  if (EventResult* scene = SceneOf(handle)) scene->UpdateCongratulationPhase();
}

void EventResult::UpdateCongratulationPhase() {
  for (const TimedCue& c : kCues) {
    if (counter_ == c.frame) PlayCue(c.cue);
  }
  UpdateCongratulation();
  if (hasCard_ != 0) UpdateReward();
  // The counter is post-incremented, so the checks below see the next frame's number, e.g. after
  // frame 709 it is 710 and the fade-out starts.
  const int32_t frame = counter_++;
  // Without a card, after frame 329 the counter jumps to 710, so the fade-out starts in the same
  // call and frames 330 to 709 are never shown.
  if (frame == kLastCongratulationOnly && hasCard_ == 0) counter_ = kFadeOutFrame;
  if (counter_ == kFadeOutFrame) owner_->FadeOut(1, kSlowFade, 0);
  // 60 frames after the fade-out starts (770 minus 710), the closing phase begins with the counter
  // back at 0.
  if (counter_ == kClosingFrame) {
    closing_ = 1;
    counter_ = 0;
    owner_->FadeIn(1, kSlowFade);
    SetTaskHandleCallback(&updateTask_, ClosingUpdate);
  }
}

void EventResult::UpdateReward() {
  if (counter_ >= kRewardFrame && frameList_ != nullptr) {
    PictureScreen screen;
    frameList_->Update(0, kMatchAll);
  }
  if (counter_ >= kPlateFrame && counter_ < kAmountFrame) UpdateNode(rewardPlate_);
  if (counter_ >= kAmountFrame) UpdateNode(rewardAmount_);
}

void EventResult::ClosingUpdate(TaskHandle* handle) {
  EventResult* scene = SceneOf(handle);
  if (scene == nullptr) return;
  // On the 241st closing frame the last fade starts and the update callback is cleared, so this
  // update runs no more.
  if (++scene->counter_ == kClosingFrames) {
    scene->owner_->FadeOut(3, kSlowFade, 1);
    SetTaskHandleCallback(&scene->updateTask_, nullptr);
  }
}

void EventResult::Render(TaskHandle* handle) {
  EventResult* scene = SceneOf(handle);
  RenderCore* core = FrameCore();
  if (scene == nullptr || core == nullptr) return;
  // The closing phase draws only the backdrop.
  if (scene->closing_ != 0) {
    scene->DrawBackdrop(*core);
    return;
  }
  scene->DrawCongratulation(*core);
  if (scene->hasCard_ != 0) scene->DrawReward(*core);
}

// Returns 0 before frame 300 and the full darkened colour from frame 330 on. In between,
// transparent black is blended toward opaque black by (frame minus 300) / 60, e.g. frame 315 gives
// a factor of 0.25.
uint32_t EventResult::DarkeningColour(int32_t frame) {
  if (frame < kDarkeningFrame) return 0;
  if (frame >= kRewardFrame) return kDarkened;
  PackedColor colour(0);
  colour.BlendToward(PackedColor(0xFF000000u), static_cast<float>(frame - kDarkeningFrame) / 60.0f);
  return colour.Argb();
}

void EventResult::DrawReward(RenderCore& core) {
  DrawDarkening(core);
  if (counter_ >= kRewardFrame && frameList_ != nullptr) {
    frameList_->ForEachSelected(0, kMatchAll, [&](LayoutNode* node) { DrawNode(core, node); });
  }
  if (counter_ >= kPlateFrame && counter_ < kAmountFrame) DrawNode(core, rewardPlate_);
  if (counter_ >= kAmountFrame) DrawNode(core, rewardAmount_);
}

void EventResult::DrawDarkening(RenderCore& core) const {
  if (counter_ < kDarkeningFrame) return;
  const uint32_t colour = DarkeningColour(counter_);
  const int32_t layout =
      GameContext::Instance().screenMode == kScreenMode640 ? kScreenLayoutStandard : kScreenLayoutWide;
  ScreenSize saved;
  // When the layout cannot be set, nothing is drawn and nothing needs restoring.
  if (!SetScreenLayout(layout, &saved, &core)) return;
  BeginResultLayer(core);
  core.GetCurrentContext().SetBlendState(kBlendAlpha);
  // The same colour at all four corners gives a flat tint over the whole screen.
  DrawFullScreenColorRect(core, CornerColors{colour, colour, colour, colour});
  EndResultLayer(core);
  RestoreScreenLayout(&saved, core);
}
