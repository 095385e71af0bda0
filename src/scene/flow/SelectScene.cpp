/*
 * Runs the character select of the four modes. MakeSetup builds the screen's block from the
 * session and the builder, and Load first gives default characters to sides that have none. The
 * screen reports cursor moves and decisions through the road's callback, which writes them into
 * the session's player records and the builder. Each frame Update runs the menu system and, in
 * arcade, keeps challenger detection in step with the screen. When the selection is done it
 * settles same-character colours (arcade and versus only) and requests the loading scene. The task
 * then passes through LeavingTask to MenuOnlyTask.
 */
#include "scene/flow/SelectScene.h"

#include "battle/BattleSetupBuilder.h"
#include "core/TaskHandle.h"
#include "menu/CharaSelectScreen.h"
#include "menu/MenuResourceTable.h"
#include "menu/MenuSound.h"
#include "menu/MenuSystem.h"
#include "menu/SameCharacterColours.h"
#include "scene/GameContext.h"
#include "scene/SceneManager.h"
#include "scene/flow/ChallengerLink.h"
#include "scene/flow/FlowModes.h"

namespace {

constexpr uint32_t kSelectAlways = kSelectCountdown | kSelectColour;  // 0x220
constexpr int32_t kPortraitCount = 19;
constexpr float kFadeInSpeed = 0.2f;
constexpr float kFadeOutSpeed = 0.1f;

// The cursor moved: the side's record and the builder follow the character under it.
void FollowCursor(GameContext& context, int32_t side, const PlayerSetup& profile) {
  context.players[side].character = profile.character;
  BattleSetupBuilder* builder = context.battleSetup;
  // The builder is written only when its character differs from the one under the cursor.
  if (builder != nullptr && builder->GetCharacterId(side) != profile.character) {
    builder->SetCharacterId(side, profile.character);
  }
}

// The side decided: its record takes the profile, and a side that begins its route against the
// computer gets the route of its character (in arcade play only a human side).
void TakeChoice(GameContext& context, int32_t side, const PlayerSetup& profile, bool arcade) {
  PlayerSetup& record = context.players[side];
  PlayerSetup::CopyProfile(record, profile);
  // Only a side's first decision sets routeGame. Later decisions only copy the profile. routeBuilt
  // keeps StartRoute to one call per record.
  if (record.routeGame != 0) return;
  record.routeGame = 1;
  if (record.routeBuilt != 0) return;
  const BattleSetupBuilder* builder = context.battleSetup;
  // In arcade, a side that is not human, or any side when there is no builder, gets routeGame set
  // but no route. routeBuilt stays 0 for it.
  if (arcade && (builder == nullptr || builder->GetPlayerKind(side) != kSideHuman)) return;
  record.routeBuilt = 1;
  record.StartRoute();
}

// Against the computer the side's own block, the computer opponent and the stage of the route.
void ApplyAgainstComputer(const PlayerSetup& record, int32_t side) {
  record.ApplyToBattle(side, 0);
  // The computer opponent is written into the other side, 1 - side.
  record.ApplyOpponent(1 - side, 0);
  record.ApplyStage(0);
}

bool ValidSide(int32_t side) { return side == 0 || side == 1; }

}  // namespace

SelectScene::SelectScene(const SceneFactoryRecord& record, int32_t road)
    : MenuScene(record, GetFlowModeScenes(road).selectScene, GetFlowModeScenes(road).selectName),
      mode_(GetFlowModeScenes(road)) {}

SelectSetupBlock SelectScene::MakeSetup(const GameContext& context, int32_t road) {
  SelectSetupBlock block;
  block.flags = kSelectAlways;
  // For example, an arcade game at flow step 2 with the network service gives 0x220 |
  // kSelectCardEntry | kSelectArcade | kSelectChallengerEntry.
  if (context.networkServiceEnabled != 0) block.flags |= kSelectCardEntry;
  if (road == kRoadArcade) {
    if (context.gameMode == kGameModeArcade) block.flags |= kSelectArcade;
    if (context.flowStep == 2) block.flags |= kSelectChallengerEntry;
  }
  if (road == kRoadVersus) block.flags |= kSelectVersus;
  block.countdownFrames = kSelectDefaultFrames;
  block.localSide = context.localSide;
  // In trial play side 1 is always the deciding side. Every other road uses the session's
  // challenger side.
  block.decidingSide = road == kRoadTrial ? 1 : context.challengerSide;
  block.builder = context.battleSetup;
  for (int32_t side = 0; side < 2; ++side) {
    SelectSide& entry = block.sides[side];
    const BattleSetupBuilder* builder = context.battleSetup;
    // Without a builder, each side uses its own index as its pad, counts as human and has no
    // character requested.
    entry.padIndex = builder != nullptr ? builder->GetPadIndex(side) : side;
    entry.playerKind = builder != nullptr ? builder->GetPlayerKind(side) : kSideHuman;
    entry.requested = builder != nullptr ? builder->IsCharacterRequested(side) : 0;
    // The screen receives a writable pointer to each session record, even though the context is
    // passed as const.
    entry.player = const_cast<PlayerSetup*>(&context.players[side]);
  }
  block.callback = CallbackOf(road);
  return block;
}

CharaSelectCallback SelectScene::CallbackOf(int32_t road) {
  switch (road) {
    case kRoadTrial: return &SelectScene::TrialChoice;
    case kRoadEvent: return &SelectScene::EventChoice;
    case kRoadVersus: return &SelectScene::VersusChoice;
    // The arcade road and any unknown road get ArcadeChoice.
    default: return &SelectScene::ArcadeChoice;
  }
}

void SelectScene::GiveDefaultCharacters(GameContext& context) {
  for (int32_t side = 0; side < 2; ++side) {
    PlayerSetup& record = context.players[side];
    // Only a side with character -1 gets the default, and the builder, when present, gets the same
    // character.
    if (record.character != -1) continue;
    record.character = static_cast<int8_t>(kSelectDefaultCharacter[side]);
    if (context.battleSetup != nullptr) {
      context.battleSetup->SetCharacterId(side, kSelectDefaultCharacter[side]);
    }
  }
}

void SelectScene::Load() {
  HoldMenuLists();
  GameContext& context = GameContext::Instance();
  GiveDefaultCharacters(context);
  screen_ = new CharaSelectScreen(MakeSetup(context, mode_.road));
  RequireSlot(kMenuSlotCharaSelect);
  // All nineteen portraits are required here, not only the two that the loading scene needs.
  for (int32_t character = 0; character < kPortraitCount; ++character) {
    RequireSlot(MenuResourceTable::PortraitSlot(character));
  }
  RequireBank(kMenuBankSelectMusic);
}

void SelectScene::Start() {
  ReportKind(kSceneKindGame);
  StartMenuTasks(mode_.selectTask, &SelectScene::UpdateTask, kFlowMenuGroup, kFlowMenuGroup);
  owner_->FadeIn(1, kFadeInSpeed);
}

CharaSelectScreen* SelectScene::GetSelectScreen() const {
  return static_cast<CharaSelectScreen*>(screen_);
}

SelectScene* SelectScene::SelectOf(TaskHandle* handle) {
  return static_cast<SelectScene*>(GetTaskScene(handle));
}

void SelectScene::UpdateTask(TaskHandle* handle) {
  if (SelectScene* scene = SelectOf(handle)) scene->Update();
}

void SelectScene::Update() {
  MenuSystem::Instance()->RunUpdate();
  CharaSelectScreen* screen = GetSelectScreen();
  if (screen == nullptr) return;
  // Challenger detection is managed only on the arcade road.
  if (mode_.road == kRoadArcade) KeepChallengerWatch();
  if (!screen->IsSelectionDone()) return;
  if (mode_.road == kRoadArcade || mode_.road == kRoadVersus) {
    GameContext& context = GameContext::Instance();
    // The flow step is passed by address, so the colour step can change it.
    ResolveSameCharacterColours(context, &context.flowStep);
  }
  // The loading scene is requested with step 0. LeavingTask then waits for the screen to finish
  // before fading.
  owner_->Request(mode_.loadingScene, 0, 0);
  SetTaskHandleCallback(&updateTask_, &SelectScene::LeavingTask);
}

// A second player may step in while the screen allows it.
void SelectScene::KeepChallengerWatch() {
  // Detection is armed or disarmed only when the screen's answer differs from the current state.
  const bool accepts = GetSelectScreen()->AcceptsChallenger();
  const bool armed = ChallengerLink::IsDetectArmed() != 0;
  if (accepts && !armed) ChallengerLink::ArmDetect();
  if (!accepts && armed) ChallengerLink::DisarmDetect();
}

void SelectScene::LeavingTask(TaskHandle* handle) {
  MenuSystem::Instance()->RunUpdate();
  SelectScene* scene = SelectOf(handle);
  if (scene == nullptr || scene->GetSelectScreen() == nullptr) return;
  if (!scene->GetSelectScreen()->IsFinished()) return;
  scene->owner_->FadeOut(3, kFadeOutSpeed, 1);
  // MenuOnlyTask keeps the menu system updating during the fade until the scene switches.
  SetTaskHandleCallback(handle, &SelectScene::MenuOnlyTask);
}

void SelectScene::MenuOnlyTask(TaskHandle* handle) {
  (void)handle;
  MenuSystem::Instance()->RunUpdate();
}

// ---- selection callbacks ----

void SelectScene::ArcadeChoice(int32_t event, int32_t side, const PlayerSetup* profile) {
  if (!ValidSide(side) || profile == nullptr) return;
  GameContext& context = GameContext::Instance();
  if (event == kSelectEventCursor) {
    FollowCursor(context, side, *profile);
    return;
  }
  if (event != kSelectEventDecided) return;
  TakeChoice(context, side, *profile, true);
  const PlayerSetup& record = context.players[side];
  const BattleSetupBuilder* builder = context.battleSetup;
  // When the other side is the computer, the battle is set against the computer and no challenger
  // stage is applied.
  if (builder != nullptr && builder->GetPlayerKind(1 - side) == kSideComputer) {
    ApplyAgainstComputer(record, side);
    return;
  }
  // Otherwise the side is applied without its route. Only a human challenger's side also sets the
  // stage.
  record.ApplyToBattle(side, kApplyNoRoute);
  if (record.playerKind == kSideHuman && side == context.challengerSide) {
    record.ApplyStage(kApplyNoRoute);
  }
}

void SelectScene::TrialChoice(int32_t event, int32_t side, const PlayerSetup* profile) {
  if (!ValidSide(side) || profile == nullptr) return;
  GameContext& context = GameContext::Instance();
  if (event == kSelectEventCursor) {
    // Once a side's route game has started, its cursor moves no longer change the record or the
    // builder.
    if (context.players[side].routeGame == 0) FollowCursor(context, side, *profile);
    return;
  }
  if (event != kSelectEventDecided) return;
  TakeChoice(context, side, *profile, false);
  // A trial decision always sets the battle against the computer.
  ApplyAgainstComputer(context.players[side], side);
}

// The event mode's choices are handled as the trial's.
void SelectScene::EventChoice(int32_t event, int32_t side, const PlayerSetup* profile) {
  TrialChoice(event, side, profile);
}

void SelectScene::VersusChoice(int32_t event, int32_t side, const PlayerSetup* profile) {
  if (!ValidSide(side) || profile == nullptr) return;
  GameContext& context = GameContext::Instance();
  if (event == kSelectEventCursor) {
    FollowCursor(context, side, *profile);
    return;
  }
  if (event != kSelectEventDecided) return;
  TakeChoice(context, side, *profile, false);
  const PlayerSetup& record = context.players[side];
  record.ApplyToBattle(side, kApplyNoRoute);
  // Only side 0's decision sets the stage and flag word 1 in the builder.
  if (side != 0) return;
  record.ApplyStage(kApplyNoRoute);
  if (context.battleSetup != nullptr) context.battleSetup->SetFlagWord(1);
}
