/*
 * Runs the character select as a chain of per-frame phase callbacks on one screen task. The
 * constructor loads the layout, sprite list and music. IsReady polls until these and both slots
 * are ready, and Start binds the layout nodes, challenger sprites, countdown and slots, undoing
 * everything through Stop on any failure. OpeningActions shows the intro nodes with the countdown
 * paused, then creates the link tasks. Every phase calls ExchangeState, which runs the slots
 * (mirroring a peer cabinet when there is one), asks for the stage, ticks the countdown and
 * updates the sprite groups. Render then draws those groups in two sort layers.
 */
#include "menu/CharaSelectScreen.h"

#include "arcade/ArcadeBridge.h"
#include "arcade/ArcadeEventHandler.h"
#include "arcade/PlayerEntryState.h"
#include "battle/BattleSetupBuilder.h"
#include "core/TaskHandle.h"
#include <initializer_list>

#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/Sprite.h"
#include "graphics/2d/SpriteList.h"
#include "graphics/2d/SpriteManager.h"
#include "graphics/render/RenderContext.h"
#include "graphics/render/RenderCore.h"
#include "menu/MenuLayout.h"
#include "menu/MenuResourceTable.h"
#include "menu/MenuSound.h"
#include "menu/MenuSystem.h"
#include "menu/MenuWidget.h"
#include "scene/GameContext.h"
#include "sound/SoundMixer.h"

namespace {

// On this intro frame the local slot opens, and in versus play the other slot opens too.
constexpr int32_t kOpenSlotsFrame = 40;
// On this intro frame acceptsChallenger_ is set, and only for arcade setups.
constexpr int32_t kAcceptChallengerFrame = 50;
// The countdown nodes go into sprite group 8. That group moves with the challenger frame in
// UpdateSceneNodes and is drawn in the second, final-layer pass of Render.
constexpr uint32_t kCountdownMask = 8;
constexpr int32_t kMusicCue = 0;
constexpr int32_t kVoiceSelect = 1;
constexpr int32_t kSelectChannel = 2;
constexpr uint32_t kHudLayer = 18;
constexpr uint32_t kFinalLayer = 29;

}  // namespace

CharaSelectScreen::CharaSelectScreen(const SelectSetupBlock& setup) {
  setup_ = setup;
  // The link gets the context's LAN play flag, and only with that flag set does link_.Start open a
  // channel.
  link_.Init(GameContext::Instance().lanPlay);
  for (int32_t side = 0; side < 2; ++side) slots_[side].Init(setup_, side);
  layout_ = new MenuLayout(kMenuSlotCharaSelect);
  list_ = SpriteList::Create();
  music_ = new MenuSoundHandle(kMenuBankSelectMusic);
}

CharaSelectScreen::~CharaSelectScreen() {
  // The tasks are torn down before Stop unbinds the nodes and slots they use, and only then are
  // the layout, list and music released.
  DestroyTasks();
  Stop();
  for (PlayerSlot& slot : slots_) slot.Release();
  if (layout_ != nullptr) layout_->Release();
  if (list_ != nullptr) list_->Release();
  delete music_;
}

bool CharaSelectScreen::IsReady() {
  // IsReady starts the music cue at full volume as soon as it has loaded, so the music can begin
  // before the layout is ready.
  if (music_ == nullptr || !music_->IsLoaded()) return false;
  if (!music_->IsPlaying(0)) {
    music_->PlayCue(0, kMusicCue);
    music_->SetVolume(0, 1.0f);
  }
  return layout_ != nullptr && layout_->IsLoaded() && slots_[0].IsReadyToBind() && slots_[1].IsReadyToBind();
}

bool CharaSelectScreen::Start() {
  // A repeated Start returns true without rebinding anything, and a missing layout or list returns
  // false.
  if (started_ || layout_ == nullptr || list_ == nullptr) return started_ != 0;
  started_ = 1;
  link_.Start();
  layout_->Acquire();
  fadein_ = BindPlainMenuNode(layout_, "fadein");
  playerSelect_ = BindPlainMenuNode(layout_, "playerselect");
  faceIn_ = BindPlainMenuNode(layout_, "face_VS_in");
  faceOut_ = BindPlainMenuNode(layout_, "face_out");
  faceOut2_ = BindPlainMenuNode(layout_, "face_out2");
  // The five layout nodes are always bound, and complete records whether every one of them was
  // found.
  bool complete = fadein_ != nullptr && playerSelect_ != nullptr && faceIn_ != nullptr &&
                  faceOut_ != nullptr && faceOut2_ != nullptr;
  // Outside versus play, the two challenger sprites are made for the side chosen by localSide, and
  // each missing one is reported.
  if ((setup_.flags & kSelectVersus) == 0) {
    const bool left = setup_.localSide == 0;
    const char* frame = left ? "intrude_left_frame" : "intrude_right_frame";
    const char* chara = left ? "intrude_left_chara" : "intrude_right_chara";
    challengerFrame_ = layout_->CreateSpriteByName(frame);
    challengerChara_ = layout_->CreateSpriteByName(chara);
    if (challengerFrame_ == nullptr) ReportMissingMenuNode(layout_, frame);
    if (challengerChara_ == nullptr) ReportMissingMenuNode(layout_, chara);
    complete = complete && challengerFrame_ != nullptr && challengerChara_ != nullptr;
  }
  // The countdown starts only when the setup asks for it and everything so far is bound. The slots
  // then bind in order, and the first failure stops the later binds.
  if (complete && (setup_.flags & kSelectCountdown)) {
    complete = countdown_.Start(layout_, list_, setup_.countdownFrames, kCountdownMask);
  }
  for (int32_t side = 0; complete && side < 2; ++side) complete = slots_[side].Bind(list_, layout_);
  if (!complete) {
    // Stop unwinds a partial start, so every step in it must tolerate parts that were never bound.
    Stop();
    return false;
  }
  return true;
}

void CharaSelectScreen::ReleaseNodes() {
  // Each node is taken out of the sprite list before it is released.
  for (LayoutNode** node : {&fadein_, &playerSelect_, &faceIn_, &faceOut_, &faceOut2_}) {
    if (*node != nullptr && list_ != nullptr) list_->RemoveObject(*node);
    ReleaseMenuNode(*node);
  }
  // The sprites are nulled after release, so a later Stop (for example from the destructor) does
  // not release them again.
  for (Sprite** sprite : {&challengerFrame_, &challengerChara_}) {
    if (*sprite != nullptr) (*sprite)->Release();
    *sprite = nullptr;
  }
}

void CharaSelectScreen::Stop() {
  countdown_.Stop();
  for (PlayerSlot& slot : slots_) slot.Unbind();
  ReleaseNodes();
  if (layout_ != nullptr) layout_->Unacquire();
  // The link channel closes last, after the screen's nodes are gone.
  link_.Stop();
  started_ = 0;
}

void CharaSelectScreen::DestroyTasks() {
  // Only a screen whose tasks were created stops the voice, hides the countdown, drops the base
  // and link tasks, closes the slots and clears the list.
  if (!tasksCreated_) return;
  SoundMixer::StopVoice(kMenuVoiceVoice);
  countdown_.SetDisplay(-1);
  MenuScreen::DestroyTasks();
  link_.ReleaseTasks();
  for (PlayerSlot& slot : slots_) slot.Close();
  if (list_ != nullptr) list_->Remove(0, kMatchAll);
}

void CharaSelectScreen::SetDrawGroups(uint32_t bits, bool on) {
  if (on) drawGroups_ |= bits;
  else drawGroups_ &= ~bits;
}

// A challenger must not cut into a card being read, registered or renewed: the card and the
// service's answer would be lost with the screen.
bool CharaSelectScreen::AcceptsChallenger() const {
  // After one challenger has been shown, no further challenger is accepted.
  if (challengerShown_) return false;
  if (slots_[0].IsCardBusy() || slots_[1].IsCardBusy()) return false;
  return acceptsChallenger_ != 0;
}

void CharaSelectScreen::OpeningActions() {
  // The countdown is shown at its start value but held paused until EnableInput at the end of the
  // intro.
  countdown_.SetDisplay(0);
  countdown_.Restart();
  countdown_.SetPaused(true);
  // The masks place the nodes in update and draw groups: 1 and 4 are updated untransformed, and 16
  // follows the challenger frame.
  AddMenuNode(list_, fadein_, 1);
  AddMenuNode(list_, playerSelect_, 4);
  AddMenuNode(list_, faceIn_, 16);
  if (music_ != nullptr && !music_->IsPlaying(0)) {
    music_->PlayCue(0, kMusicCue);
    music_->SetVolume(0, 1.0f);
  }
  PlayMenuVoice(kVoiceSelect);
  // Human sides take no input during the intro.
  DisableInput();
  // The link tasks are created here, after Start has run link_.Start, because CreateTasks does
  // nothing for an unstarted link.
  link_.CreateTasks();
}

// ---- phases ----

CharaSelectScreen* CharaSelectScreen::ScreenOf(TaskHandle* handle) {
  ScreenTaskData* data = DataOf(handle);
  return data != nullptr ? static_cast<CharaSelectScreen*>(data->screen) : nullptr;
}

void CharaSelectScreen::IntroPhase(TaskHandle* handle) {
  CharaSelectScreen* screen = ScreenOf(handle);
  if (screen == nullptr) return;
  // counter counts frames within the phase. With 55 intro frames, the check at counter 54 gives
  // 54+1 >= 55 and the main phase begins, so slots open at 40 and challengers are accepted from
  // 50.
  const int32_t counter = DataOf(handle)->counter;
  if (counter == kOpenSlotsFrame) screen->OpenSlots();
  if (counter == kAcceptChallengerFrame) screen->acceptsChallenger_ = (screen->setup_.flags & kSelectArcade) != 0;
  screen->ExchangeState();
  if (counter + 1 >= kSelectIntroFrames) {
    screen->EnableInput();
    NextPhase(handle, &CharaSelectScreen::MainPhase);
  } else {
    CountFrame(handle);
  }
}

void CharaSelectScreen::MainPhase(TaskHandle* handle) {
  CharaSelectScreen* screen = ScreenOf(handle);
  if (screen == nullptr) return;
  TaskCallback next = nullptr;
  // The checks run in a fixed order: challenger first, then exit, then time-out, so at most one
  // transition happens per frame.
  if (!screen->challengerShown_ && screen->acceptsChallenger_ && screen->challengerEntry_) {
    screen->ShowChallenger();
    next = &CharaSelectScreen::ChallengerPhase;
  } else if (screen->stageDecided_ && screen->BothReady()) {
    screen->BeginExit();
    next = &CharaSelectScreen::ExitPhase;
  } else if (screen->countdown_.IsActive() && screen->countdown_.GetRemaining() < 1) {
    screen->TimeOut();
    next = &CharaSelectScreen::TimeOutPhase;
  }
  // State is exchanged after the transition's action, so this frame's block and scene already show
  // it.
  screen->ExchangeState();
  if (next != nullptr) NextPhase(handle, next);
  else CountFrame(handle);
}

void CharaSelectScreen::ChallengerPhase(TaskHandle* handle) {
  CharaSelectScreen* screen = ScreenOf(handle);
  if (screen == nullptr) return;
  screen->ExchangeState();
  // After 30 frames the main phase resumes with input back on, and challengerShown_ stays set so
  // the challenger is not shown again.
  if (DataOf(handle)->counter + 1 >= kSelectChallengerFrames) {
    screen->EnableInput();
    NextPhase(handle, &CharaSelectScreen::MainPhase);
  } else {
    CountFrame(handle);
  }
}

void CharaSelectScreen::TimeOutPhase(TaskHandle* handle) {
  CharaSelectScreen* screen = ScreenOf(handle);
  if (screen == nullptr) return;
  // After a time-out the screen waits for the stage to be decided and both sides to be ready, then
  // leaves the same way the main phase does.
  const bool leave = screen->stageDecided_ && screen->BothReady();
  if (leave) screen->BeginExit();
  screen->ExchangeState();
  if (leave) NextPhase(handle, &CharaSelectScreen::ExitPhase);
  else CountFrame(handle);
}

void CharaSelectScreen::ExitPhase(TaskHandle* handle) {
  CharaSelectScreen* screen = ScreenOf(handle);
  if (screen == nullptr) return;
  screen->ExchangeState();
  // After 20 exit frames finished_ is set and the phase chain ends.
  if (DataOf(handle)->counter + 1 >= kSelectExitFrames) {
    screen->finished_ = 1;
    EndPhases(handle);
  } else {
    CountFrame(handle);
  }
}

int32_t CharaSelectScreen::GetPhase() const {
  TaskHandle handle = updateTask_;
  if (handle == nullptr) return -1;
  // The phase is found by comparing the running callback with each phase function.
  const TaskCallback callback = handle.task->callback;
  if (callback == &IntroPhase) return 0;
  if (callback == &MainPhase) return 1;
  if (callback == &ChallengerPhase) return 2;
  if (callback == &TimeOutPhase) return 3;
  if (callback == &ExitPhase) return 4;
  return -1;
}

// ---- actions ----

void CharaSelectScreen::OpenSlots() {
  // The & 1 keeps the side index within 0..1.
  PlayerSlot& local = slots_[setup_.localSide & 1];
  if (!local.IsOpen()) local.Open();
  // In versus play both slots open on the intro frame. Otherwise the other slot opens only when a
  // challenger is shown.
  if (setup_.flags & kSelectVersus) {
    PlayerSlot& other = slots_[(setup_.localSide & 1) ^ 1];
    if (!other.IsOpen()) other.Open();
  }
}

void CharaSelectScreen::DisableInput() {
  for (int32_t side = 0; side < 2; ++side) {
    // Only human sides are gated, and computer and peer slots keep their input state.
    if (setup_.sides[side].playerKind == kSideHuman) slots_[side].inputEnabled = 0;
  }
}

void CharaSelectScreen::EnableInput() {
  countdown_.SetPaused(false);
  // challengerEntry_ is set only when the setup carries the challenger entry flag, which lets the
  // next main frame show the challenger at once if one is accepted.
  if (setup_.flags & kSelectChallengerEntry) challengerEntry_ = 1;
  for (int32_t side = 0; side < 2; ++side) {
    if (setup_.sides[side].playerKind == kSideHuman) slots_[side].inputEnabled = 1;
  }
}

void CharaSelectScreen::ShowChallenger() {
  countdown_.SetPaused(true);
  PlayerSlot& other = slots_[(setup_.localSide & 1) ^ 1];
  if (!other.IsOpen()) other.Open();
  DisableInput();
  challengerShown_ = 1;
}

void CharaSelectScreen::TimeOut() {
  for (int32_t side = 0; side < 2; ++side) {
    // A time-out request goes only to human sides that are not yet ready.
    if (setup_.sides[side].playerKind == kSideHuman && !slots_[side].ready) slots_[side].timeOutRequest = 1;
  }
  DisableInput();
}

void CharaSelectScreen::BeginExit() {
  selectionDone_ = 1;
  // Each human side's character, and whether it has a card ID, are reported once, and only when a
  // bridge exists.
  if (ArcadeBridge* bridge = PlayerEntryState::Instance().GetBridge()) {
    for (int32_t side = 0; side < 2; ++side) {
      if (setup_.sides[side].playerKind != kSideHuman) continue;
      const PlayerSetup& profile = slots_[side].GetProfile();
      bridge->CharacterUsed(CharacterUse{profile.character, profile.HasCardId()});
    }
  }
  // The countdown switches to "timer_out" and freezes.
  countdown_.SetDisplay(1);
  countdown_.SetPaused(true);
  // Both sides' faces and marks go (their masks carry the side in the high half).
  list_->Remove(16 | 32, kMatchAny);
  AddMenuNode(list_, faceOut_, 16);
  AddMenuNode(list_, faceOut2_, 16);
  SoundMixer::StopVoice(kMenuVoiceVoice);
  DisableInput();
}

bool CharaSelectScreen::BothReady() const {
  for (int32_t side = 0; side < 2; ++side) {
    // Computer sides always pass, while human and peer sides must be ready.
    if (setup_.sides[side].playerKind != kSideComputer && !slots_[side].ready) return false;
  }
  return true;
}

// Without a peer cabinet both slots are run here; the stage is asked for once both sides are
// ready. Against a peer cabinet its last block drives the remote side first, then the deciding
// cabinet asks for the stage, and the local side's block is filled for the send task.
void CharaSelectScreen::ExchangeState() {
  // With a peer, its block is applied before the remote slot updates. Only the deciding cabinet
  // asks for the stage. The local slot updates last, so FillLocalBlock carries this frame's state.
  // stageDecided_ is set only from a peer block: the non-deciding cabinet adopts the stage, its
  // block then reports stageRequested, and the deciding cabinet sees that one round trip later.
  if (PlaysPeer()) {
    if (link_.HasReceived()) ApplyPeerBlock();
    PlayerSlot& remote = slots_[(setup_.localSide & 1) ^ 1];
    if (remote.IsOpen()) remote.Update();
    BattleSetupBuilder* builder = setup_.builder;
    if (setup_.localSide == setup_.decidingSide && BothReady() && builder != nullptr && !builder->IsStageRequested()) {
      builder->RequestStage();
    }
    PlayerSlot& local = slots_[setup_.localSide & 1];
    if (local.IsOpen()) local.Update();
    FillLocalBlock();
  } else {
    // Without a peer the stage is asked for once, and stageDecided_ is set even when there is no
    // builder.
    if (BothReady() && !stageDecided_) {
      if (setup_.builder != nullptr && !setup_.builder->IsStageRequested()) setup_.builder->RequestStage();
      stageDecided_ = 1;
    }
    for (PlayerSlot& slot : slots_) {
      if (slot.IsOpen()) slot.Update();
    }
  }
  // The countdown and scene nodes update every frame in every phase.
  countdown_.Update();
  UpdateSceneNodes();
}

// The peer's block, in its order: countdown, the remote slot, the remote side's counters, then
// the stage the deciding cabinet chose.
void CharaSelectScreen::ApplyPeerBlock() {
  const CharaSelectBlock& block = link_.GetRemoteBlock();
  const int32_t remoteSide = (setup_.localSide & 1) ^ 1;
  // Lower only ever lowers the value, so both cabinets settle on the smaller count. With 300 left
  // here, a peer value of 298 gives 298, while a peer value of 305 leaves 300.
  countdown_.Lower(block.countdown);
  slots_[remoteSide].ApplyPeer(block.character, block.colour, block.ready, block.player);
  BattleSetupBuilder* builder = setup_.builder;
  if (builder != nullptr) {
    builder->SetCarriedScore(remoteSide, block.score);
    builder->SetWinStreak(remoteSide, block.winCount);
    builder->SetContinues(remoteSide, block.thirdCounter);
  }
  // The stage fields are read only once the peer has requested a stage. They are adopted only when
  // this builder has not requested one yet, so the deciding cabinet's choice wins.
  if (block.stageRequested == 0) return;
  if (builder != nullptr && !builder->IsStageRequested()) {
    builder->SetStage(block.stage);
    builder->SetMusicId(block.music);
    builder->RequestStage();
  }
  stageDecided_ = 1;
}

void CharaSelectScreen::FillLocalBlock() {
  CharaSelectBlock& block = link_.GetLocalBlock();
  const int32_t side = setup_.localSide & 1;
  const PlayerSlot& slot = slots_[side];
  const PlayerSetup& profile = slot.GetProfile();
  // These fields follow the order in which ApplyPeerBlock reads them, and without a builder the
  // counters and the stage are sent as 0.
  block.countdown = countdown_.GetRemaining();
  block.character = profile.character;
  block.colour = profile.colour;
  block.ready = slot.ready;
  BattleSetupBuilder* builder = setup_.builder;
  block.score = builder != nullptr ? builder->GetCarriedScore(side) : 0;
  block.winCount = builder != nullptr ? builder->GetWinStreak(side) : 0;
  block.thirdCounter = builder != nullptr ? builder->GetContinues(side) : 0;
  block.stage = builder != nullptr ? builder->GetStage() : 0;
  block.music = builder != nullptr ? builder->GetMusicId() : 0;
  // The peer sets its stageDecided_ from this flag.
  block.stageRequested = builder != nullptr ? builder->IsStageRequested() : 0;
  PlayerSetup::CopyProfile(block.player, profile);
}

void CharaSelectScreen::UpdatePass(uint32_t mask, Sprite* carrier) {
  SpriteManager& manager = SpriteManager::Instance();
  // A transform is pushed and combined with the carrier's, so the masked groups move with that
  // challenger sprite. internalMask_ filters the mask further.
  SpriteTransform& top = manager.PushTransform();
  if (carrier != nullptr) top.Combine(carrier->GetTransform());
  list_->Update(mask & internalMask_, kMatchAny);
  manager.PopTransform();
}

void CharaSelectScreen::UpdateSceneNodes() {
  if (list_ == nullptr) return;
  if (challengerShown_) {
    SpriteManager& manager = SpriteManager::Instance();
    for (Sprite* sprite : {challengerFrame_, challengerChara_}) {
      if (sprite == nullptr) continue;
      // Each challenger sprite updates under a reset transform so that it does not inherit another
      // transform.
      manager.PushTransform().Reset();
      sprite->Update();
      manager.PopTransform();
    }
  }
  // Groups 8, 16 and 32 (countdown, faces and marks) follow the challenger frame. Groups 2, 64,
  // 128 and 256 follow the challenger character, and groups 1, 4 and 512 are left untransformed.
  UpdatePass(8 | 16 | 32, challengerFrame_);
  UpdatePass(2 | 64 | 128 | 256, challengerChara_);
  UpdatePass(1 | 4 | 512, nullptr);
}

void CharaSelectScreen::Render(RenderCore& core) {
  if (list_ == nullptr) return;
  RenderContext& context = core.GetCurrentContext();
  // The caller's sort key is pushed here and restored at the end.
  context.PushSortKey();
  context.SetSortKey(0, kHudLayer, 0, 0);
  context.CommitSortKey();
  // Groups 1 and 2 draw in the HUD layer, and mask 0x3FC (groups 4 to 512, so the countdown's 8 as
  // well) draws in the final layer.
  list_->Draw(core, drawGroups_ & internalMask_ & 3, kMatchAny, kSortDepthDescending);
  context.SetSortKey(7, kFinalLayer, 12, 0);
  context.CommitSortKey();
  list_->Draw(core, drawGroups_ & internalMask_ & 0x3FC, kMatchAny, kSortDepthDescending);
  context.PopSortKey();
  context.CommitSortKey();
}
