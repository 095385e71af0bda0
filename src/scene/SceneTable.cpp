/*
 * Holds the factory table that the scene manager creates scenes from, indexed by SceneId. It also
 * installs the standard transitions and the interlude into a manager. The installers hand each new
 * object to the manager and delete it when the manager refuses it, so every object has exactly one
 * owner.
 */
#include "scene/SceneTable.h"

#include "scene/SceneInterlude.h"
#include "scene/SceneManager.h"
#include "scene/ranking/LocalRankingEvent.h"
#include "scene/ranking/NesysRankingEvent.h"
#include "scene/SceneTransition.h"
#include "scene/closing/GameOver.h"
#include "scene/closing/ThanksPage.h"
#include "scene/ending/Ending.h"
#include "scene/flow/ArcadeBattle.h"
#include "scene/flow/ArcadeFlow.h"
#include "scene/flow/BattleScene.h"
#include "scene/flow/EventFlow.h"
#include "scene/flow/EventResult.h"
#include "scene/flow/FlowModes.h"
#include "scene/flow/LoadingScene.h"
#include "scene/flow/ModeSelectScene.h"
#include "scene/flow/SelectScene.h"
#include "scene/flow/TrialFlow.h"
#include "scene/flow/TrialResult.h"
#include "scene/flow/VersusFlow.h"
#include "scene/attract/BootTypeX.h"
#include "scene/attract/DemoBattleEvent.h"
#include "scene/attract/LogoScenes.h"
#include "scene/attract/NesysNews.h"
#include "scene/attract/NoticeScenes.h"
#include "scene/attract/Opening.h"
#include "scene/attract/Title.h"
#include "scene/endroll/EndRoll.h"

namespace {

// Each scene's factory takes its place here as the scene becomes part of the program.
constexpr SceneFactory kSceneTable[kSceneTableSize] = {
    &CreateScene<BootTypeX>,  // 0 BootTypeX
    &CreateScene<Warning>,  // 1 Warning
    &CreateScene<Copyright>,  // 2 Copyright
    &CreateScene<LogoMorbek>,  // 3 LogoMorbek
    &CreateScene<LogoCri>,  // 4 LogoCri
    &CreateScene<Opening>,  // 5 Opening
    &CreateScene<Title>,  // 6 Title
    &CreateScene<DemoBattleEvent>,  // 7 DemoBattleEvent
    CreateScene<LocalRankingEvent>,  // 8 LocalRankingEvent
    CreateScene<NesysRankingEvent>,  // 9 NesysRankingEvent
    &CreateScene<NesysNews>,  // 10 NesysNews
    &CreateScene<ModeSelectScene>,  // 11 ModeSelect
    &CreateScene<ArcadeFlow>,  // 12 ArcadeFlow
    &CreateRoadScene<SelectScene, kRoadArcade>,  // 13 ArcadeSelect
    &CreateRoadScene<LoadingScene, kRoadArcade>,  // 14 ArcadeLoading
    &CreateRoadScene<ArcadeBattle, kRoadArcade>,  // 15 ArcadeBattle
    CreateScene<TrialFlow>,  // 16 TrialFlow
    &CreateRoadScene<SelectScene, kRoadTrial>,  // 17 TrialSelect
    &CreateRoadScene<LoadingScene, kRoadTrial>,  // 18 TrialLoading
    &CreateRoadScene<BattleScene, kRoadTrial>,  // 19 TrialBattle
    CreateScene<TrialResult>,  // 20 Trial Result
    CreateScene<EventFlow>,  // 21 EventFlow
    &CreateRoadScene<SelectScene, kRoadEvent>,  // 22 EventSelect
    &CreateRoadScene<LoadingScene, kRoadEvent>,  // 23 EventLoading
    &CreateRoadScene<BattleScene, kRoadEvent>,  // 24 EventBattle
    CreateScene<EventResult>,  // 25 Event Result
    CreateScene<VersusFlow>,  // 26 VersusFlow
    &CreateRoadScene<SelectScene, kRoadVersus>,  // 27 VersusSelect
    &CreateRoadScene<LoadingScene, kRoadVersus>,  // 28 VersusLoading
    &CreateRoadScene<BattleScene, kRoadVersus>,  // 29 VersusBattle
    &CreateScene<ThanksPage>,  // 30 ThanksPage
    &CreateScene<Ending>,  // 31 Ending
    &CreateScene<EndRoll>,  // 32 EndRoll
    &CreateScene<GameOver>,  // 33 GameOver
    // 34 to 44: no scene.
};

// An object the manager refuses (or that could not be allocated) is not kept.
int32_t InstallTransition(SceneManager& manager, int32_t index, SceneTransition* transition) {
  // On success ownership passes to the manager. On refusal (index taken or outside 0..15) the
  // object is deleted here, and deleting a null pointer does nothing.
  if (manager.SetTransition(index, transition) != 0) return 1;
  delete transition;
  return 0;
}

// Same rule for interludes; the manager calls Attach only on an interlude it accepts.
int32_t InstallInterlude(SceneManager& manager, int32_t index, SceneInterlude* interlude) {
  if (manager.SetInterlude(index, interlude) != 0) return 1;
  delete interlude;
  return 0;
}

}  // namespace

// Entries 34 to 44 are not named in the initializer and so are value-initialized to null; Request
// ignores those ids.
const SceneFactory* GetSceneTable() { return kSceneTable; }

int32_t InstallSceneTransitions(SceneManager& manager) {
  // Counts accepted installations: five transitions at indices 0 to 4 and one interlude.
  int32_t installed = 0;
  installed += InstallTransition(manager, 0, new CutTransition);
  installed += InstallTransition(manager, 1, new FadeBlackTransition);
  installed += InstallTransition(manager, 2, new FadeWhiteTransition);
  installed += InstallTransition(manager, 3, new FadeBlackSoundTransition);
  installed += InstallTransition(manager, 4, new FadeWhiteSoundTransition);
  // The interlude goes to index 0, the index a manager selects from the start and again after
  // ClearInterludes.
  installed += InstallInterlude(manager, 0, new BlackInterlude);
  // 1 only when all six were accepted; if one index is already taken, e.g. a transition at 2, the
  // result is 0 while the others stay installed.
  return installed == 6 ? 1 : 0;
}
