/*
 * Looks up, by road, which scene ids, debug names, task names and battle task group a mode uses.
 * Any road outside the four known ones gets the arcade row, so callers always receive a valid row.
 */
#include "scene/flow/FlowModes.h"

#include "scene/SceneId.h"

namespace {

// Each row must sit at the index of its own FlowRoad value, because the lookup indexes the table
// by road. The arcade battle is the only row whose group is not kFlowMenuGroup.
constexpr FlowModeScenes kModes[4] = {
    {kRoadArcade, kSceneArcadeFlow, kSceneArcadeSelect, kSceneArcadeLoading, kSceneArcadeBattle,
     "ArcadeSelect", "ArcadeLoading", "ArcadeBattle", "ARCADE SELECT", "VERSUS", "BATTLE", 2},
    {kRoadTrial, kSceneTrialFlow, kSceneTrialSelect, kSceneTrialLoading, kSceneTrialBattle,
     "TrialSelect", "TrialLoading", "TrialBattle", "TRIAL SELECT", "TRIAL LOADING",
     "TRIAL BATTLE", kFlowMenuGroup},
    {kRoadEvent, kSceneEventFlow, kSceneEventSelect, kSceneEventLoading, kSceneEventBattle,
     "EventSelect", "EventLoading", "EventBattle", "EVENT SELECT", "EVENT LOADING",
     "EVENT BATTLE", kFlowMenuGroup},
    {kRoadVersus, kSceneVersusFlow, kSceneVersusSelect, kSceneVersusLoading, kSceneVersusBattle,
     "VersusSelect", "VersusLoading", "VersusBattle", "VERSUS SELECT", "VERSUS LOADING",
     "VERSUS BATTLE", kFlowMenuGroup},
};

}  // namespace

const FlowModeScenes& GetFlowModeScenes(int32_t road) {
  // For example, a road of 5 or of -1 reads kModes[0], the arcade row.
  return kModes[road >= kRoadArcade && road <= kRoadVersus ? road : kRoadArcade];
}
