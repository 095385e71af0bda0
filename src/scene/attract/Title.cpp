/*
 * The title screen. It binds a layout package once it has loaded, and at Start builds the 640 or
 * wide layout node into a sprite list. Start shows the overlay and picks a handler: free play, no
 * credit or credit. The first two preload the demo battle; the credit handler preloads the game.
 * It then fades in from white or black. The update task updates the sprites and runs the current
 * handler each frame. A handler either counts down to the demo or starts a game, then sets
 * kNoHandler so nothing repeats. StartGame records the starting side and switches the sounds.
 */
#include "scene/attract/Title.h"

#include "arcade/ArcadeSystem.h"
#include "arcade/PlayerEntryState.h"
#include "arcade/credit/CreditManager.h"
#include "arcade/overlay/ArcadeOverlay.h"
#include "battle/BattleSystem.h"
#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/LayoutScreenScope.h"
#include "graphics/2d/SpriteList.h"
#include "graphics/2d/SpriteManager.h"
#include "graphics/render/RenderContext.h"
#include "graphics/render/RenderCore.h"
#include "input/InputManager.h"
#include "net/lan/MatchRole.h"
#include "net/lan/MatchSession.h"
#include "platform/video/RenderStates.h"
#include "scene/GameContext.h"
#include "scene/SceneDraw.h"
#include "scene/SceneHelpers.h"
#include "scene/SceneId.h"
#include "scene/SceneManager.h"
#include "sound/SoundMixer.h"

namespace {

constexpr float kSceneFadeSpeed = 0.05f;
constexpr int32_t kBlackFade = 1;
constexpr int32_t kWhiteFade = 2;
constexpr uint32_t kTitleGroup = 1024;
constexpr uint32_t kAllMasks = 0xFFFFFFFFu;
constexpr int32_t kSystemSheet = 4;
constexpr int32_t kTitleCallCue = 19;
constexpr int32_t kStartCue = 1;
constexpr int32_t kCueVoice = 12;
constexpr int32_t kStartVoice = 31;
constexpr int32_t kRoleRejoin = 3;
constexpr int32_t kCoinStatusFadeFrames = 20;

// The 640 x 480 layout is placed and drawn on the 640 x 480 screen.
bool StandardScreen() { return GameContext::Instance().screenMode == kScreenMode640; }

bool StartPressed(int32_t side) {
  return (InputManager::Instance().GetPressed(side) & InputManager::kStart) != 0;
}

}  // namespace

Title::Title(const SceneFactoryRecord& record)
    : Scene(record.owner), whiteEntry_(record.param == 1 ? 1 : 0) {}

Title::~Title() { Unload(); }

void Title::Load() {
  file_.Acquire(kPath, 0, kPackageFileFlags);
  // The sprite list is created only if none exists, so it is reused across loads.
  if (list_ == nullptr) list_ = SpriteList::Create();
}

int32_t Title::IsReady() {
  if (bound_) return 1;
  // Not ready while the file is loading or after a reported failure.
  if (failure_.CheckFile(GetName(), file_, kPath) || !file_.IsLoaded()) return 0;
  package_.Bind(file_.GetData(), static_cast<uint32_t>(file_.GetSize()), "title");
  bound_ = true;
  return 1;
}

void Title::Start() {
  AddUpdateTask("TITLE", &Title::UpdateTask, kTitleGroup, 0);
  AddRenderTask("TITLE", &Title::RenderTask, kTitleGroup, 0);
  // words[0] is the count the handlers receive by reference and run down.
  if (SceneTaskData* data = GetSceneTaskData(&updateTask_)) data->words[0] = kCountdownFrames;
  // Without layout data no node is built and the list stays empty.
  if (package_.GetLayoutData() != nullptr) {
    node_ = CreateLayoutNodeByName(package_.GetLayoutData(), StandardScreen() ? "title_640" : "title",
                                   package_.GetTextureList());
  }
  if (node_ != nullptr && list_ != nullptr) list_->Add(node_, kAllMasks, 0, 0.0f);
  ReportKind(kSceneKindAttract);
  if (ArcadeOverlay* overlay = ArcadeOverlay::Current()) {
    overlay->Ticker().Start();
    overlay->CoinStatus().state = kCoinStatusShown;
    overlay->CoinStatus().counter = 0;
  }
  // Free play is checked before credit, so it wins when both apply.
  if (ArcadeSystem::Instance().Config().freePlay != 0) {
    if (owner_ != nullptr) owner_->Request(kSceneDemoBattleEvent, 0, 0);
    handler_ = kFreePlay;
  } else if (IsCreditEmpty() != 0) {
    if (owner_ != nullptr) owner_->Request(kSceneDemoBattleEvent, 0, 0);
    handler_ = kNoCredit;
  } else {
    // With credit the game scene is requested at once so it loads during the title.
    RequestGame();
    handler_ = kCredit;
  }
  MatchRole* role = MatchSession::Instance().GetRole();
  // A match role in the rejoin state is told to reconnect.
  if (role != nullptr && role->GetState() == kRoleRejoin) role->Reconnect();
  if (owner_ != nullptr) owner_->FadeIn(whiteEntry_ != 0 ? kWhiteFade : kBlackFade, kSceneFadeSpeed);
  SoundMixer::PlayCueChecked(kTitleCallCue, kSystemSheet, kCueVoice);
}

void Title::Stop() {
  StopTasks();
  // Removes every node from the list; the list itself lives until Unload.
  if (list_ != nullptr) list_->Remove(kAllMasks, kMatchAny);
}

void Title::Unload() {
  file_.Release(true);
  if (list_ != nullptr) list_->Release();
  list_ = nullptr;
  if (node_ != nullptr) node_->Release();
  node_ = nullptr;
  package_.Release();
  bound_ = false;
}

void Title::RequestGame() {
  if (owner_ == nullptr) return;
  const bool modeSelect = ArcadeSystem::Instance().Config().modeSelect != 0;
  owner_->Request(modeSelect ? kSceneModeSelect : kSceneArcadeFlow, 0, 0);
}

void Title::UpdateTask(TaskHandle* handle) {
  SceneTaskData* data = GetSceneTaskData(handle);
  if (data == nullptr || data->scene == nullptr) return;
  auto& title = static_cast<Title&>(*data->scene);
  if (title.list_ != nullptr) {
    // The scope sets a 640 x 480 sprite screen only in the 640 x 480 mode, matching Draw.
    const LayoutScreenScope screen(640.0f, 480.0f, StandardScreen());
    title.list_->Update(kAllMasks, kMatchAny);
  }
  // kNoHandler and any other value do nothing, which leaves the title idle while its fade-out
  // runs.
  switch (title.handler_) {
    case kFreePlay: title.FreePlayHandler(data->words[0]); break;
    case kNoCredit: title.NoCreditHandler(data->words[0]); break;
    case kCredit: title.CreditHandler(); break;
    default: break;
  }
}

void Title::CountToDemo(int32_t& countdown) {
  --countdown;
  // With a countdown of N, the N+1th call brings it to -1. From then on it keeps falling each
  // frame until the battle system's LoadStep reports 1, and only then does the fade begin.
  if (countdown >= 0 || BattleSystem::Instance().LoadStep() != 1) return;
  if (owner_ != nullptr) owner_->FadeOut(kBlackFade, kSceneFadeSpeed, 1);
  // Cleared so the fade is started once.
  handler_ = kNoHandler;
}

// With free play a start needs no credit and spends none; the lower side wins a tie.
void Title::FreePlayHandler(int32_t& countdown) {
  const int32_t sides = GameContext::Instance().deviceCount;
  // At most two sides are checked, and no more than deviceCount.
  for (int32_t side = 0; side < sides && side < 2; ++side) {
    if (!StartPressed(side)) continue;
    // The preloaded demo battle is dropped before the game scene is requested.
    if (owner_ != nullptr) owner_->CancelNext();
    RequestGame();
    StartGame(side);
    if (owner_ != nullptr) owner_->FadeOut(kBlackFade, kSceneFadeSpeed, 1);
    handler_ = kNoHandler;
    return;
  }
  CountToDemo(countdown);
}

// A credit that arrives during the count-down drops the demo battle and waits for a start.
void Title::NoCreditHandler(int32_t& countdown) {
  // While there is still no credit, the countdown to the demo goes on.
  if (IsCreditEmpty() != 0) {
    CountToDemo(countdown);
    return;
  }
  // The credit drops the demo request, requests the game, and hands over to CreditHandler. From
  // then on the countdown is no longer run.
  if (owner_ != nullptr) owner_->CancelNext();
  RequestGame();
  handler_ = kCredit;
}

void Title::CreditHandler() {
  int32_t* requests = ArcadeSystem::Instance().CoinFlags();
  // Same flag clearing as the rights notice: every flag but -1 is reset once either side shows 1.
  if (requests[0] == 1 || requests[1] == 1) {
    for (int32_t side = 0; side < 2; ++side) {
      if (requests[side] != -1) requests[side] = 0;
    }
  }
  const int32_t sides = GameContext::Instance().deviceCount;
  for (int32_t side = 0; side < sides && side < 2; ++side) {
    // A side needs credit and a start press, and the credit must actually be spent. If SpendCredit
    // returns 0, the next side is tried.
    if (PlayerHasCredit(side) == 0 || !StartPressed(side)) continue;
    if (CreditManager::Instance().SpendCredit(side) == 0) continue;
    StartGame(side);
    if (owner_ != nullptr) owner_->FadeOut(kBlackFade, kSceneFadeSpeed, 1);
    handler_ = kNoHandler;
    return;
  }
}

void Title::StartGame(int32_t side) {
  PlayerEntryState& entry = PlayerEntryState::Instance();
  // With a shared entry state the play always starts on side 0.
  if (entry.HasBridge() && (side == 0 || side == 1)) {
    entry.StartPlay(entry.IsShared() != 0 ? 0 : side);
  }
  GameContext& context = GameContext::Instance();
  context.localSide = side;
  context.startSide = side;
  // Side 1 resets players[1]; every other value resets players[0].
  context.players[side == 1 ? 1 : 0].Reset();
  context.gameMode = kGameModeArcade;
  // The title call cue's voice is stopped before the start cue plays on its own voice.
  SoundMixer::StopVoice(kCueVoice);
  SoundMixer::PlayCueChecked(kStartCue, kSystemSheet, kStartVoice);
  if (ArcadeOverlay* overlay = ArcadeOverlay::Current()) {
    overlay->Ticker().End();
    overlay->CoinStatus().state = kCoinStatusFadeOut;
    // The coin status fades out over 20 frames, counted by its counter.
    overlay->CoinStatus().counter = kCoinStatusFadeFrames;
  }
}

void Title::RenderTask(TaskHandle* handle) {
  SceneTaskData* data = GetSceneTaskData(handle);
  if (data != nullptr && data->scene != nullptr) static_cast<Title&>(*data->scene).Draw();
}

// The layout at the lowest sort level; in the 640 x 480 mode the sprite screen is that size for
// the draw, as it was for the update that placed the layout.
void Title::Draw() const {
  RenderCore* core = GetSceneDrawTarget().core;
  if (core == nullptr || list_ == nullptr) return;
  RenderContext& context = core->GetCurrentContext();
  // The sort key is pushed and popped around the draw, so the caller's key is restored afterwards.
  context.PushSortKey();
  context.SetSortKey(0, 0, 12, 0);
  context.CommitSortKey();
  context.SetSamplerFilter(0, platform::kTexFilterLinear, platform::kTexFilterLinear, 0, 0);
  context.SetBlendState(kBlendAlpha);
  {
    const LayoutScreenScope screen(640.0f, 480.0f, StandardScreen());
    // Sprites are drawn in descending depth order.
    list_->Draw(*core, kAllMasks, kMatchAny, kSortDepthDescending);
  }
  context.SetSamplerFilter(0, platform::kTexFilterPoint, platform::kTexFilterPoint, 0, 0);
  context.PopSortKey();
  context.CommitSortKey();
}
