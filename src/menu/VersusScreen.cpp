/*
 * Runs the versus screen as a menu task. The constructor opens both sides' portraits and plates
 * and starts the layout, event data and music loads, and IsReady polls all of them. Start binds
 * each side and looks up the layout nodes, then OpeningActions adds the nodes to the shared sprite
 * list under draw-group bits. The four phase callbacks call CommonUpdate each frame, and Render
 * draws the list group by group. The group bits are 1 for the background, 2 for stroke, glare and
 * spray, 4 in the portraits' bind mask, 8 for the stage or trial panel, 16 in the plates' bind
 * mask and 32 for the event panel.
 */
#include "menu/VersusScreen.h"

#include <initializer_list>

#include "battle/BattleSetupBuilder.h"
#include "core/TaskHandle.h"
#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/Sprite.h"
#include "graphics/2d/SpriteList.h"
#include "graphics/2d/SpriteManager.h"
#include "graphics/2d/SpritePackage.h"
#include "graphics/render/RenderContext.h"
#include "graphics/render/RenderCore.h"
#include "graphics/resource/TextureList.h"
#include "graphics/shader/ShaderLibrary.h"
#include "menu/MenuLayout.h"
#include "menu/MenuResourceTable.h"
#include "menu/MenuSound.h"
#include "menu/MenuSystem.h"
#include "menu/MenuWidget.h"
#include "menu/UserAssetBank.h"
#include "scene/ArcadeRoute.h"
#include "scene/EventData.h"
#include "scene/PlayerSetup.h"
#include "sound/SoundMixer.h"

namespace {

// The order matches VersusScreen::Node, so kNodeNames[i] names nodes_[i].
constexpr const char* kNodeNames[VersusScreen::kNodeCount] = {
    "vs_back", "vs_stroke", "vs_glare", "vs_spray", "stage_map", "stagepoint", "stage_frame_enter", "stage_info", "trial_info"};
// With one intro frame and one turn frame, the phases run 1 + 380 + 1 + 80 = 462 frames, which is
// kVersusFrames.
constexpr int32_t kShowFrames = 380;
constexpr int32_t kHoldFrames = 80;
constexpr uint32_t kVfxLayer = 20;
constexpr uint32_t kPackFlags = 3;

// Sets a sprite's filter flags and second texture; a node without a sprite is skipped.
void SetExtraTexture(LayoutNode* node, uint32_t flags, int32_t texture) {
  if (node == nullptr || node->GetSprite() == nullptr) return;
  SpriteFilterParams& params = node->GetSprite()->GetFilterParams();
  params.flags = flags;
  params.secondTexture = texture;
}

}  // namespace

VersusScreen::VersusScreen(const VersusSetupBlock& setup) {
  setup_ = setup;
  for (int32_t side = 0; side < 2; ++side) {
    VersusSide& v = sides_[side];
    v.active = 1;
    v.side = side;
    v.character = setup.builder != nullptr ? setup.builder->GetCharacterId(side) : 0;
    v.playerKind = setup.builder != nullptr ? setup.builder->GetPlayerKind(side) : 0;
    // The extra portrait is used only with kVersusExtraPortrait and a player kind of 2; otherwise
    // the value is 0.
    const int32_t extra = (setup.flags & kVersusExtraPortrait) != 0 && v.playerKind == 2 ? 1 : 0;
    v.portrait.Open(extra, side, v.character);
    v.plate.Open(side, kPlateVersus);
  }
  if (setup_.flags & kVersusEventPanel) {
    // If the event data does not load, the flag is cleared so IsReady, Start and OpeningActions
    // all skip the event panel.
    if (EventData::Instance().Load() == 1) eventLayout_ = new MenuLayout(kMenuSlotEvent);
    else setup_.flags &= ~kVersusEventPanel;
  }
  layout_ = new MenuLayout(kMenuSlotCharaSelect);
  list_ = SpriteList::Create();
  music_ = new MenuSoundHandle(kMenuBankSelectMusic);
}

VersusScreen::~VersusScreen() {
  // Tasks go first so sound stops and the sides are hidden while the nodes are still bound.
  DestroyTasks();
  Stop();
  for (VersusSide& side : sides_) {
    side.portrait.Release();
    side.plate.Release();
  }
  if (eventLayout_ != nullptr) eventLayout_->Release();
  if (layout_ != nullptr) layout_->Release();
  if (list_ != nullptr) list_->Release();
  delete music_;
}

bool VersusScreen::IsReady() {
  if (music_ == nullptr || !music_->IsLoaded() || layout_ == nullptr || !layout_->IsLoaded()) return false;
  for (const VersusSide& side : sides_) {
    if (!side.active || !side.portrait.IsLoaded() || !side.plate.IsReadyToBind()) return false;
  }
  if (!UserAssetBank::Instance()->AllLoaded()) return false;
  if (setup_.flags & kVersusEventPanel) {
    // The event data must report 1 from Update before the screen counts as ready.
    if (eventLayout_ == nullptr || !eventLayout_->IsLoaded() || EventData::Instance().Update() != 1) return false;
  }
  return true;
}

bool VersusScreen::IsMenuActive() const {
  return MenuScreen::IsMenuActive() && sides_[0].plate.IsBound() && sides_[1].plate.IsBound();
}

// Missing nodes are left out: those parts are simply not drawn.
bool VersusScreen::Start() {
  // A second call returns true without binding again; without a layout it returns false.
  if (started_ || layout_ == nullptr) return started_ != 0;
  started_ = 1;
  layout_->Acquire();
  for (VersusSide& side : sides_) {
    const uint32_t s = static_cast<uint32_t>(side.side);
    // The portrait mask carries the character from bit 24 up, the side in bits 16 to 23 and group
    // 4 at the bottom. For example, character 5 on side 1 gives ((5 << 8 | 1) << 16) + 4 =
    // 0x05010004, while the plate's mask for side 1 is 0x00010010.
    if (!side.portrait.IsBound()) side.portrait.Bind(list_, ((static_cast<uint32_t>(side.character) << 8 | s) << 16) + 4);
    if (!side.plate.IsBound()) side.plate.Bind(list_, (s << 16) + 16);
  }
  for (int32_t i = kBack; i <= kStagePoint; ++i) nodes_[i] = layout_->GetNodeByName(kNodeNames[i]);
  if (setup_.flags & kVersusTrialPanel) {
    nodes_[kTrialInfo] = layout_->GetNodeByName(kNodeNames[kTrialInfo]);
  } else {
    const int32_t stage = setup_.builder != nullptr ? setup_.builder->GetStage() : 0;
    // The stage number picks the n-th node of that name.
    nodes_[kStageFrame] = layout_->GetNthNodeNamed(kNodeNames[kStageFrame], stage);
    nodes_[kStageInfo] = layout_->GetNodeByName(kNodeNames[kStageInfo]);
  }
  for (int32_t i = 0; i < kNodeCount; ++i) {
    // Only the nodes the current panel kind needs are reported as missing: the trial info with the
    // trial flag, the stage frame and stage info without it, and the rest always.
    const bool wanted = i == kTrialInfo ? (setup_.flags & kVersusTrialPanel) != 0
                        : i == kStageFrame || i == kStageInfo ? (setup_.flags & kVersusTrialPanel) == 0 : true;
    if (wanted && nodes_[i] == nullptr) ReportMissingMenuNode(layout_, kNodeNames[i]);
  }
  if (setup_.flags & kVersusEventPanel) BindEventPanel();
  strokeAlpha_ = layout_->FindTextureIndex("vs_stroke_alpha");
  sprayAlpha_ = layout_->FindTextureIndex("vs_spray_alpha");
  return true;
}

bool VersusScreen::BindEventPanel() {
  if (eventLayout_ == nullptr || !eventLayout_->IsLoaded() || EventData::Instance().Update() == 0) return false;
  eventLayout_->Acquire();
  // event_info comes from the main layout and the other three from the event layout. All four
  // nodes and the texture pack must succeed, or everything bound here is undone.
  eventNodes_[0] = BindPlainMenuNode(layout_, "event_info");
  eventNodes_[1] = BindPlainMenuNode(eventLayout_, "vs_title");
  eventNodes_[2] = BindPlainMenuNode(eventLayout_, "vs_cond");
  eventNodes_[3] = BindPlainMenuNode(eventLayout_, "vs_pay");
  const EventData& data = EventData::Instance();
  eventTextures_ = TextureList::Create();
  bool complete = eventTextures_ != nullptr && data.GetResource(0) != nullptr &&
                  eventTextures_->LoadPack(data.GetResource(0), data.GetResourceSize(0), kPackFlags) == 0;
  for (LayoutNode* node : eventNodes_) complete = complete && node != nullptr;
  if (!complete) {
    for (LayoutNode*& node : eventNodes_) ReleaseMenuNode(node);
    delete eventTextures_;
    eventTextures_ = nullptr;
    eventLayout_->Unacquire();
    return false;
  }
  // Only the event-layout nodes take the pack's textures.
  for (int32_t i = 1; i < 4; ++i) eventNodes_[i]->SetTextureList(eventTextures_);
  eventBound_ = 1;
  return true;
}

void VersusScreen::Stop() {
  for (VersusSide& side : sides_) {
    side.portrait.Unbind();
    side.plate.Unbind();
    side.bound = 0;
  }
  for (LayoutNode*& node : nodes_) {
    if (node != nullptr && list_ != nullptr) list_->RemoveObject(node);
    ReleaseMenuNode(node);
  }
  if (eventBound_) {
    HideMenuNodes(list_, 32);
    for (LayoutNode*& node : eventNodes_) ReleaseMenuNode(node);
    delete eventTextures_;
    eventTextures_ = nullptr;
    eventLayout_->Unacquire();
    eventBound_ = 0;
  }
  if (layout_ != nullptr) layout_->Unacquire();
  started_ = 0;
}

void VersusScreen::DestroyTasks() {
  // This runs only once tasks exist; MenuScreen::DestroyTasks is reached only then.
  if (!tasksCreated_) return;
  if (music_ != nullptr) music_->Stop(1);
  SoundMixer::StopVoice(kMenuEffectVoice);
  SoundMixer::StopVoice(kMenuVoiceVoice);
  for (VersusSide& side : sides_) HideSide(side);
  HideMenuNodes(list_, 32);
  if (list_ != nullptr) list_->Remove(0, kMatchAll);
  MenuScreen::DestroyTasks();
}

void VersusScreen::SetDrawGroups(uint32_t bits, bool on) {
  if (on) drawGroups_ |= bits;
  else drawGroups_ &= ~bits;
}

// The route entry of the local side decides the stage panel's kind of battle: the first battle
// of a route (a normal battle numbered 0), the final-boss battle, the bonus battle, or any other
// (a battle between two humans, later route battles, the rival and the event battles).
int32_t VersusScreen::StageType() const {
  // With a builder and neither player of kind 2, it is a battle between two humans and shows type
  // 0.
  const bool humans = setup_.builder != nullptr && setup_.builder->GetPlayerKind(0) != 2 && setup_.builder->GetPlayerKind(1) != 2;
  if (humans) return 0;
  // localSide & 1 keeps the index in 0..1.
  const PlayerSetup* local = setup_.players[setup_.localSide & 1];
  const RouteBattle* battle = local != nullptr ? local->route.CurrentBattle() : nullptr;
  if (battle == nullptr) return 0;
  // For example, kind 1 number 0 gives 1, kind 3 gives 2, kind 4 gives 3, and kind 1 number 2
  // gives 0.
  if (battle->kind == 1 && battle->number == 0) return 1;
  if (battle->kind == 3) return 2;
  if (battle->kind == 4) return 3;
  return 0;
}

void VersusScreen::OpeningActions() {
  AddMenuNode(list_, nodes_[kBack], 1);
  AddMenuNode(list_, nodes_[kStroke], 2);
  AddMenuNode(list_, nodes_[kGlare], 2);
  AddMenuNode(list_, nodes_[kSpray], 2);
  AddMenuNode(list_, nodes_[kStageMap], 8);
  AddMenuNode(list_, nodes_[kStagePoint], 8);
  const int32_t stage = setup_.builder != nullptr ? setup_.builder->GetStage() : 0;
  if (setup_.flags & kVersusTrialPanel) {
    AddMenuNode(list_, nodes_[kTrialInfo], 8);
    if (LayoutNode* info = nodes_[kTrialInfo]) {
      if (LayoutNode* number = info->FindDescendant("trial_stage_num")) number->SetFrameInt(setup_.trialBattle);
      // This turns 16.16 seconds into hundredths: 10.5 s is 688128, times 100 is 68812800, and
      // shifted right 16 gives 1050. Negative times show as 0.
      const int64_t hundredths = (static_cast<int64_t>(setup_.trialTimeLeft) * 100) >> 16;
      LayoutSetNumber(info->FindChild("trial_timeleft"), static_cast<uint32_t>(hundredths < 0 ? 0 : hundredths), 5, 5, false);
    }
  } else {
    AddMenuNode(list_, nodes_[kStageFrame], 8);
    AddMenuNode(list_, nodes_[kStageInfo], 8);
    if (LayoutNode* info = nodes_[kStageInfo]) {
      if (LayoutNode* frame = info->FindChild("stage_frame")) frame->SetFrameInt(stage);
      if (LayoutNode* type = info->FindChild("stage_type")) type->SetFrameInt(StageType());
    }
  }
  // Stroke and glare share the stroke alpha texture and differ only in their flags.
  SetExtraTexture(nodes_[kStroke], 1, strokeAlpha_);
  SetExtraTexture(nodes_[kGlare], 3, strokeAlpha_);
  SetExtraTexture(nodes_[kSpray], 1, sprayAlpha_);
  if (setup_.flags & kVersusEventPanel) ShowEventPanel();
  if (nodes_[kStagePoint] != nullptr) nodes_[kStagePoint]->SetFrameInt(stage);
  for (VersusSide& side : sides_) ShowSide(side);
}

void VersusScreen::ShowEventPanel() {
  if (!eventBound_) return;
  for (LayoutNode* node : eventNodes_) AddMenuNode(list_, node, 32);
}

void VersusScreen::HideSide(VersusSide& side) {
  side.portrait.StopAnimation();
  side.plate.SetState(-1);
  side.bound = 0;
}

void VersusScreen::ShowSide(VersusSide& side) {
  // Hiding first lets a repeated ShowSide start from a hidden plate, so SetState(0) is not skipped
  // as the same state.
  HideSide(side);
  side.bound = 1;
  if (side.portrait.state != kPortraitVersus) side.portrait.PlayAnimation("VS", "vs_name", kPortraitVersus);
  // Kind 2 players get no plate; their plate stays hidden.
  if (side.playerKind != 2) {
    side.plate.profile = setup_.players[side.side];
    side.plate.SetState(0);
  }
}

void VersusScreen::PlayIntroSound() {
  if (music_ != nullptr) {
    music_->Stop(0);
    // The cue is 3 with kVersusJingle3 and 2 otherwise; the voice makes the same choice with
    // kVersusVoiceKind3.
    music_->PlayCue(1, (setup_.flags & kVersusJingle3) ? 3 : 2);
  }
  PlayMenuVoice((setup_.flags & kVersusVoiceKind3) ? 3 : 2);
}

void VersusScreen::CommonUpdate() {
  for (VersusSide& side : sides_) side.plate.Update();
  // -2 means not looked up yet; any other negative result skips setting the technique.
  if (mrtTechnique_ == -2) mrtTechnique_ = ShaderLibrary::Instance().FindProgram("MrtSprite");
  if (mrtTechnique_ >= 0) list_->SetTechnique(mrtTechnique_, 0, 1, kMatchAny);
  list_->Update(internalMask_, kMatchAny);
}

// ---- phases: intro 1, show 380, turn 1, hold 80 ----

VersusScreen* VersusScreen::ScreenOf(TaskHandle* handle) {
  ScreenTaskData* data = DataOf(handle);
  return data != nullptr ? static_cast<VersusScreen*>(data->screen) : nullptr;
}

void VersusScreen::IntroPhase(TaskHandle* handle) {
  VersusScreen* screen = ScreenOf(handle);
  if (screen == nullptr) return;
  screen->CommonUpdate();
  // The intro lasts one frame: it plays the jingle and the voice and moves on.
  screen->PlayIntroSound();
  NextPhase(handle, &VersusScreen::ShowPhase);
}

void VersusScreen::ShowPhase(TaskHandle* handle) {
  VersusScreen* screen = ScreenOf(handle);
  if (screen == nullptr) return;
  screen->CommonUpdate();
  // counter + 1 >= 380 ends the phase after counters 0 to 379, which is 380 frames.
  if (DataOf(handle)->counter + 1 >= kShowFrames) NextPhase(handle, &VersusScreen::TurnPhase);
  else CountFrame(handle);
}

void VersusScreen::TurnPhase(TaskHandle* handle) {
  VersusScreen* screen = ScreenOf(handle);
  if (screen == nullptr) return;
  screen->CommonUpdate();
  NextPhase(handle, &VersusScreen::HoldPhase);
}

void VersusScreen::HoldPhase(TaskHandle* handle) {
  VersusScreen* screen = ScreenOf(handle);
  if (screen == nullptr) return;
  screen->CommonUpdate();
  if (DataOf(handle)->counter + 1 >= kHoldFrames) {
    // IsFinished turns true here, at the end of the hold.
    screen->finished_ = 1;
    EndPhases(handle);
  } else {
    CountFrame(handle);
  }
}

// ---- render ----

void VersusScreen::DrawNode(RenderCore& core, LayoutNode* node) {
  // Nodes not in the list, such as before OpeningActions, are not drawn.
  if (node != nullptr && list_->Contains(node)) node->Draw(core);
}

void VersusScreen::Render(RenderCore& core) {
  if (list_ == nullptr) return;
  // A group draws only when both drawGroups_ and internalMask_ have its bit.
  const uint32_t groups = drawGroups_ & internalMask_;
  RenderContext& context = core.GetCurrentContext();
  context.PushSortKey();
  context.SetSortKey(0, kVfxLayer, 0, 0);
  context.CommitSortKey();
  // Draw order at layer kVfxLayer is background (1), spray, portraits (4), then stroke and glare.
  // Group 2 is drawn node by node rather than through the list.
  list_->Draw(core, groups & 1, kMatchAny, kSortDepthDescending);
  if (groups & 2) DrawNode(core, nodes_[kSpray]);
  list_->Draw(core, groups & 4, kMatchAny, kSortDepthDescending);
  if (groups & 2) {
    DrawNode(core, nodes_[kStroke]);
    DrawNode(core, nodes_[kGlare]);
  }
  // The stage or trial panel (8), the plates (16) and the event panel (32) draw at the final role
  // layer, in that order.
  context.SetSortKey(7, context.roleLayers[kRoleFinal], 12, 0);
  context.CommitSortKey();
  for (uint32_t mask : {8u, 16u, 32u}) list_->Draw(core, groups & mask, kMatchAny, kSortDepthDescending);
  // Popping restores the caller's sort key, and the commit applies it.
  context.PopSortKey();
  context.CommitSortKey();
}
