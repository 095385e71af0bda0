// The pause menu of a battle. A player who fights the computer alone may stop the fight with
// START: the battle raises its pause halt flag (the clocks, the pausable tasks, the music and
// the players' input stop; "SYS MAIN" and the menu's own tasks keep running) and opens the HUD's
// pause menu on that player's pad. When the menu closes, its choice is carried out: continue
// resumes the fight, restart begins the match again behind a fade, select ends the battle as a
// continue (back to the character select) and exit ends it as a game over.
// A battle between two humans, a LAN battle and a battle without a human never pause: stopping
// the fight would stop an opponent who did not ask for it, or there is nobody to ask.
#include "battle/BattleSystem.h"
#include "battle/BattleEnvironment.h"
#include "battle/HudManager.h"
#include "input/InputReader.h"
#include "input/InputManager.h"

int32_t BattleSystem::CanPause() const {
  if (state_ != kBattleStarted || phase_ != kPhaseFight || haltFlags_ != 0) return 0;
  if (IsLinkBattle() != 0 || Env()->IsLanSession() != 0) return 0;
  return GetHumanCount() == 1 && GetCpuCount() >= 1 ? 1 : 0;
}

void BattleSystem::UpdatePause() {
  HudManager* hud = Hud();
  if (hud == nullptr) return;
  if (pauseOpen_ != 0) {
    if (hud->IsPauseOpen() != 0) return;
    pauseOpen_ = 0;
    ClearHaltFlags(kHaltPause);
    TakePauseChoice(hud->GetPauseChoice());
    return;
  }
  if (CanPause() == 0) return;
  const int32_t player = GetHuman(0);
  const InputReader* reader = GetPlayerInputReader(player);
  if (reader == nullptr || (reader->Press() & InputManager::kStart) == 0) return;
  if (hud->OpenPause(player) == 0) return;
  pauseOpen_ = 1;
  RaiseHaltFlags(kHaltPause);
}

void BattleSystem::TakePauseChoice(int32_t choice) {
  switch (choice) {
    case kPauseChoiceRestart:
      ScheduleRestart(kRestartMatch);
      break;
    case kPauseChoiceSelect:
      FinishBattle(kOutcomeContinued);
      break;
    case kPauseChoiceExit:
      FinishBattle(kOutcomeGameOver);
      break;
    default:  // continue, or the menu closed by the battle's stop
      break;
  }
}
