#pragma once
// The challenger watcher: one task in the scene manager's update group that, while armed in an
// arcade game, lets a second player with credit enter by pressing START (locally) or notices a
// challenger matched from another cabinet (LAN). An entering challenger freezes the running scene
// (its update tasks, group mask 0x1C4B and attribute 1, are paused and its fade held), shows the
// challenger notice and, when it has ended, starts the arcade flow's challenger step. The same
// watcher lets a player who paid for his continue go on, and lets an idle side take over a game
// whose player is in the continue count-down.
#include <cstdint>

class LanMatch;
class SceneManagerBase;
#include "core/Task.h"

// The update tasks of the running scene, and the watcher's own attribute.
constexpr uint32_t kChallengerFreezeGroups = 0x1C4B;
constexpr uint32_t kSceneFreezeAttribute = 1;
constexpr uint32_t kWatcherAttribute = 2;
constexpr uint32_t kWatcherSortKey = 0x100000;

// Installs the watcher in the manager's update group, disarmed; once per program (ignored for a
// null manager or when installed).
void StartIntrusionDetect(SceneManagerBase* manager);
// Game module start-up: the watcher's callback and handle cleared (nothing installed), the
// notice loaded.
void ResetIntrusionDetect();
// Game module shutdown: the notice released, the watcher disarmed and its task released.
void ShutdownIntrusionDetect();

// Only in game mode 0, and in LAN play only while no LAN challenger is joining: the LAN or the
// local callback, the watcher resumed.
void ArmIntrusionDetect();
// The callback cleared and the watcher paused at once.
void DisarmIntrusionDetect();
// After a LAN opponent was lost for good: the challenger notice goes, the watcher disarms, and
// the cabinet goes on with a game of its own when its player is still in play (the arcade
// flow's new game, on the side of the panel that started the game), else with the attract loop
// (the title).
void GoOnWithoutLanOpponent();
// 1 when the side may enter now (for a newcomer this takes its credit); see the .cpp.
int32_t CheckChallenger(int32_t side);

int32_t IsIntrusionDetectArmed();
int32_t IsIntrusionDetectInstalled();
TaskHandle GetIntrusionDetectTask();

// The callbacks, named for tests that look at which one runs.
namespace ChallengerDetect {
void UpdateLocal(TaskHandle* handle);
void UpdateLan(TaskHandle* handle);
void WaitNotice(TaskHandle* handle);
}  // namespace ChallengerDetect
// The watcher's current callback (null while disarmed).
using ChallengerCallback = void (*)(TaskHandle* handle);
ChallengerCallback GetIntrusionDetectCallback();
// Where the LAN watcher finds the match of the session (the match session's by default; null
// restores it). Tests give their own match.
using ChallengerMatchSource = LanMatch* (*)();
void SetChallengerMatchSource(ChallengerMatchSource source);
