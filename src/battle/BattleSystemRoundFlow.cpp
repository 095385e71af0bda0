// The round flow: the sixteen phases of a match (entrances, round call, fight, finish, poses,
// results, continue and game over). Each phase has an init handler run on entry and an update
// handler run by "SYS MAIN"; within a phase a step number and a step timer sequence the work.
#include <cstring>

#include "battle/BattleArithmetic.h"
#include "battle/BattleEnvironment.h"
#include "battle/BattleSoundManager.h"
#include "battle/BattleSystem.h"
#include "battle/HudManager.h"
#include "battle/InputReplay.h"
#include "battle/NetSyncManager.h"
#include "battle/RoundJudge.h"
#include "battle/chara/Character.h"
#include "battle/chara/CharacterManager.h"
#include "battle/vfx/VfxManager.h"
#include "battle/vfx/VfxSpawnParams.h"
#include "core/TaskList.h"

namespace {

// Sound cues of the flow: winner's freeze, perfect, continue and game over.
constexpr int32_t kCueWinnerFreeze = 173;
// Played on flow channel 1 in the match winner's step 1, together with the judge's event 4, once
// the announcement that follows event 3 is done.
constexpr int32_t kCueMatchResult = 220;
// Started with kSoundFlagStopFirst when the continue count-down opens. InitGameOver starts it
// again when a side still waits on a continue and the game over did not come from the continue
// phase.
constexpr int32_t kCueContinue = 221;
// Played once no side waits on a continue any more, either straight from InitGameOver or from step
// 0 of UpdateGameOver.
constexpr int32_t kCueGameOver = 222;
// Played when the continuing side accepts, as the continue phase moves to its closing step.
constexpr int32_t kCueContinueAccepted = 223;

// Time factor for the slow motion after a knock-out. Step 0 of the round end sets the factor to 0
// after 4 frames, step 1 sets this value once the announcement is done, and step 2 restores
// kFixedOne after 120 frames. A time-over skips the first two.
constexpr Fixed kQuarterSpeed = 0x4000;
// The longest the flow waits for the fighters to reach the stance or the state it needs after a
// round (standing, lying down, a pose played out). A fighter can be left where it never gets
// there (knocked out by a blow that landed after the clock ran out, held in a pose), and the
// battle must go on all the same.
constexpr int32_t kFighterWaitFrames = 600;
// Length passed to FadeBgm at round end step 2.
constexpr float kMusicFadeFrames = 180.0f;
// Attribute of the render-list tasks that InitRoundEnd pauses after a special finish. Step 2 of
// UpdateRoundEnd resumes tasks with this attribute whether or not they were paused.
constexpr uint32_t kStageDrawAttribute = 0x2;

}  // namespace

// Indexed by phase number, so the order must follow the phase constants: 0 entrance, 1 round
// start, 2 fight, 3 round end, 4 round result, 5 match winner, 6 draw or loss, 7 continue, 8 game
// over, 9 match start, 10 match end, 11 restart, 12 match decided, 13 round pass, 14 round
// decided, and nothing for 15.
const BattleSystem::PhaseHandler BattleSystem::kPhaseInit[kPhaseCount] = {
    &BattleSystem::InitEntrance,        &BattleSystem::InitRoundStart,
    &BattleSystem::InitFight,           &BattleSystem::InitRoundEnd,
    &BattleSystem::InitRoundResult,     &BattleSystem::InitMatchWinner,
    &BattleSystem::InitMatchDrawOrLoss, &BattleSystem::InitContinue,
    &BattleSystem::InitGameOver,        &BattleSystem::InitMatchStart,
    &BattleSystem::InitMatchEnd,        &BattleSystem::InitMatchRestart,
    &BattleSystem::InitMatchDecided,    &BattleSystem::InitRoundPass,
    &BattleSystem::InitRoundDecided,    nullptr,
};

// Phases 9 and 11 to 14 have no update handler because their init handlers always call SetPhase
// again. They are passed through inside the SetPhase call that entered them, so UpdatePhase never
// runs for them.
const BattleSystem::PhaseHandler BattleSystem::kPhaseUpdate[kPhaseCount] = {
    &BattleSystem::UpdateEntrance,        &BattleSystem::UpdateRoundStart,
    &BattleSystem::UpdateFight,           &BattleSystem::UpdateRoundEnd,
    &BattleSystem::UpdateRoundResult,     &BattleSystem::UpdateMatchWinner,
    &BattleSystem::UpdateMatchDrawOrLoss, &BattleSystem::UpdateContinue,
    &BattleSystem::UpdateGameOver,        nullptr,
    &BattleSystem::UpdateMatchEnd,        nullptr,
    nullptr,                              nullptr,
    nullptr,                              nullptr,
};

// Saves the phase and step being left, so an init handler can tell where it came from;
// InitRoundPass and InitGameOver both test previousPhase_.
void BattleSystem::SetPhase(int32_t phase) {
  previousPhase_ = phase_;
  previousStep_ = step_;
  phase_ = phase;
  // Both timers restart at zero, so Crossed and HasWaitedForFighters in the new phase count from
  // its entry.
  phaseTimer_ = previousPhaseTimer_ = stepTimer_ = previousStepTimer_ = 0;
  step_ = 0;
  skipFlag_ = 0;
  // The observer is told before the init handler runs, so a pass-through phase is reported first,
  // followed by the phase its init moves on to.
  if (phaseObserver_ != nullptr) phaseObserver_(phase);
  // Phases 1 to 4 and the draw or loss phase turn both enable flags on, and the match winner turns
  // on only the first. An idle phase leaves the flags as they were; every other phase turns both
  // off.
  if (phase >= kPhaseRoundStart && phase <= kPhaseRoundResult) {
    enableFlag1_ = enableFlag2_ = 1;
  } else if (phase == kPhaseMatchWinner) {
    enableFlag1_ = 1;
    enableFlag2_ = 0;
  } else if (phase == kPhaseMatchDrawOrLoss) {
    enableFlag1_ = enableFlag2_ = 1;
  } else if (phase != kPhaseIdle) {
    enableFlag1_ = enableFlag2_ = 0;
  }
  // An init handler may call SetPhase itself, so one call can chain several phases. For example,
  // entering phase 12 runs InitMatchDecided, which enters phase 5 or 6 before returning.
  if (phase < 0 || phase >= kPhaseCount) return;
  const PhaseHandler init = kPhaseInit[phase];
  if (init != nullptr) (this->*init)();
}

// The timers advance by frameStep_ before the handler runs, so the handler compares this frame's
// time with the previous frame's. The timers advance even when the phase has no update handler.
void BattleSystem::UpdatePhase() {
  previousPhaseTimer_ = phaseTimer_;
  previousStepTimer_ = stepTimer_;
  phaseTimer_ = WrapAdd(phaseTimer_, frameStep_);
  stepTimer_ = WrapAdd(stepTimer_, frameStep_);
  if (phase_ < 0 || phase_ >= kPhaseCount) return;
  const PhaseHandler update = kPhaseUpdate[phase_];
  if (update != nullptr) (this->*update)();
}

// True on exactly the frame the step timer's whole frames reach n since the last step change.
bool BattleSystem::Crossed(int32_t frames) const {
  // Compares whole frames before and after the last advance, so each threshold fires once even
  // when frameStep_ is fractional or larger than one frame. Example: 14.5 then 15.0 gives 14 < 15
  // and 15 >= 15, so Crossed(15) is true; on the next frame 15 < 15 fails.
  return FixedToInt(previousStepTimer_) < frames && FixedToInt(stepTimer_) >= frames;
}

// Only the step timers restart; the phase timer keeps running.
void BattleSystem::SetStep(int32_t step) {
  previousStep_ = step_;
  step_ = step;
  stepTimer_ = previousStepTimer_ = 0;
}

// Ends the battle without going through SetPhase, so no init handler runs and the enable flags and
// skipFlag_ are left untouched. The observer still learns of the idle phase.
void BattleSystem::FinishBattle(int32_t outcome) {
  state_ = kBattleFinished;
  outcome_ = outcome;
  previousPhase_ = phase_;
  previousStep_ = step_;
  phase_ = kPhaseIdle;
  step_ = 0;
  phaseTimer_ = previousPhaseTimer_ = stepTimer_ = previousStepTimer_ = 0;
  if (phaseObserver_ != nullptr) phaseObserver_(kPhaseIdle);
}

void BattleSystem::SendCharacterEvent(int32_t event, int32_t argument) {
  // The argument is passed as the address of this call's own copy, so it is valid only during
  // HandleEvent. Without a character manager the event is dropped.
  if (CharacterManager* characters = Characters()) characters->HandleEvent(event, &argument);
}

// Without a character (or without the character module) a wait on it passes.
bool BattleSystem::IsSequenceOver(int32_t player) const {
  Character* character = GetCharacter(player);
  return character == nullptr || character->IsSequenceOver();
}

// After a time-over every fighter stands; after a knock-out every loser lies down and a round
// winner that has won the match stands.
bool BattleSystem::AreRoundEndStatesReached(bool timeOver) const {
  // A negative winner makes every fighter count as a loser, so after a knock-out with no winner
  // each fighter must lie down. Missing characters are skipped.
  const int32_t winner = judge_->GetRoundWinner();
  for (int32_t p = 0; p < playerCount_; ++p) {
    Character* character = GetCharacter(p);
    if (character == nullptr) continue;
    const int32_t kind = character->GetStateKind();
    if (timeOver) {
      if (kind != kStateNeutral) return false;
    } else if (p != winner) {
      if (kind != kStateDown) return false;
    } else if (judge_->IsMatchWinner(p) && kind != kStateNeutral) {
      return false;
    }
  }
  return true;
}

// Counts from the last SetStep or SetPhase, so the 600-frame limit starts again with every step.
bool BattleSystem::HasWaitedForFighters() const { return FixedToInt(stepTimer_) >= kFighterWaitFrames; }

// The poses of the round winner, or of every player when there is none.
bool BattleSystem::ArePosesOver() const {
  // Example: with winner 1, only player 1's sequence is waited on; with winner -1, every player
  // must finish.
  const int32_t winner = judge_->GetRoundWinner();
  if (winner >= 0) return IsSequenceOver(winner);
  for (int32_t p = 0; p < playerCount_; ++p) {
    if (!IsSequenceOver(p)) return false;
  }
  return true;
}

// Every flow cue shares the flowSound_ handle. Nothing plays when there is no sound module.
void BattleSystem::PlayFlowSound(int32_t channel, int32_t cue, int32_t flags) {
  if (BattleSoundManager* sound = Sound()) {
    sound->PlaySound(&flowSound_, channel, kSystemSoundSheet, cue, flags, nullptr);
  }
}

void BattleSystem::ShowSkipPrompt() {
  // Called on each frame that a skippable wait is not skipped, so the icon stays up for as long as
  // skipping is allowed.
  if (IsIntroSkippable()) judge_->ControlIcons(1, 0, 0);
}

// ---- phase 9: match start, phase 0: entrances ----

void BattleSystem::InitMatchStart() {
  // Counts every player with a non-zero entranceKind and points entrancePlayer_ at the first of
  // them. Example: kinds {0, 2} give entrancePlayer_ 1 and entranceCount_ 1.
  entrancePlayer_ = -1;
  entranceCount_ = 0;
  entrancesDone_ = 0;
  for (int32_t p = 0; p < playerCount_; ++p) {
    if (activeSetup_->players[p].entranceKind == 0) continue;
    if (entranceCount_++ == 0) entrancePlayer_ = p;
  }
  phaseTimer_ = previousPhaseTimer_ = 0;
  // Battle mode 5 goes straight into the fight. This leaves out the entrances, the round call, its
  // replay setup and its music.
  SetPhase(GetBattleMode() == 5 ? kPhaseFight : kPhaseEntrance);
}

void BattleSystem::InitEntrance() {
  // With no entrants (0 == 0), the phase passes straight on to the round pass.
  if (entrancesDone_ == entranceCount_) {
    SetPhase(kPhaseRoundPass);
    return;
  }
  ApplyFocus(GetCameraDistance());
  SendCharacterEvent(kCharaEventEntrance, entrancePlayer_);
  if (HudManager* hud = Hud()) hud->SetVisibleParts(kHudPartsRound, 0);
  // A final entrance leaves the music to the entrance itself.
  if (activeSetup_->players[entrancePlayer_].entranceKind != 2) StartMusic();
}

void BattleSystem::UpdateEntrance() {
  ApplyFocus(GetCameraDistance());
  // Step 0 waits 15 frames before showing the icons. Step 1 plays the entrances one player index
  // after another, and step 2 waits for the fade.
  if (step_ == 0) {
    if (Crossed(15)) {
      judge_->ControlIcons(1, 0, 0);
      SetStep(1);
    }
  } else if (step_ == 1) {
    bool finish = false;
    // When one entrance ends, the next player index gets its entrance event. After the last one,
    // the flow moves on to the fade.
    if (IsSequenceOver(entrancePlayer_)) {
      ++entrancesDone_;
      ++entrancePlayer_;
      if (entrancesDone_ >= entranceCount_) {
        finish = true;
      } else {
        SendCharacterEvent(kCharaEventEntrance, entrancePlayer_);
      }
    }
    // A skip ends all remaining entrances at once.
    if (IsSkipRequested()) {
      finish = true;
    } else if (IsIntroSkippable()) {
      judge_->ControlIcons(1, 0, 0);
    }
    if (finish) {
      BeginFreeze(0);
      fadeState_ = 2;
      fadeSpeed_ = kFadeSpeed;
      judge_->ControlIconsHide(1, 0);
      SetStep(2);
    }
  } else if (step_ == 2) {
    // Waits until fadeState_ is moved off 2 by code outside this handler.
    if (fadeState_ != 2) {
      ResetFocus();
      EndFreeze();
      if (BattleSoundManager* sound = Sound()) sound->StopAllSounds();
      SetPhase(kPhaseRoundPass);
    }
  }
}

// ---- phase 13: round pass-through, phase 1: round call, phase 2: fight ----

void BattleSystem::InitRoundPass() {
  // previousPhase_ here is the phase that SetPhase just left. Icons mode 0 is shown only when the
  // round pass comes from the entrances and every player had an entrance; a match restart shows
  // nothing here.
  if (previousPhase_ == kPhaseEntrance && entranceCount_ == playerCount_) {
    judge_->ControlIcons(0, 0, 0);
  }
  SetPhase(kPhaseRoundStart);
}

void BattleSystem::InitRoundStart() {
  InputReplay& replay = InputReplay::Instance();
  // Replay mode 1 records the round by its index and mode 2 plays it back; any other value does
  // neither. Round end step 2 stops the replay.
  if (activeSetup_->replayMode == 1) {
    replay.StartRecording(judge_->GetRoundIndex());
  } else if (activeSetup_->replayMode == 2) {
    replay.StartPlayback(judge_->GetRoundIndex());
  }
  judge_->Event(0);
  SendCharacterEvent(kCharaEventRoundStart, 0);
  if (HudManager* hud = Hud()) hud->SetVisibleParts(kHudPartsAll, 1);
  StartMusic();
}

void BattleSystem::UpdateRoundStart() {
  // Judge event 1 comes 90 frames after the round call, and the fight begins 60 frames after that:
  // 150 updates in all at one frame per update.
  if (step_ == 0) {
    if (Crossed(90)) {
      judge_->Event(1);
      SetStep(1);
    }
  } else if (step_ == 1) {
    if (Crossed(60)) {
      judge_->ControlIconsHide(0, 0);
      SetPhase(kPhaseFight);
    }
  }
}

// Gives the characters control. It is taken back at once on a time-over (in InitRoundEnd), and
// otherwise at round end step 2.
void BattleSystem::InitFight() { SendCharacterEvent(kCharaEventControl, 1); }

void BattleSystem::UpdateFight() {
  // While a halt flag in the clock mask is raised, the judge is not updated, so its clock and the
  // round-over check both stand still.
  if (TestHaltFlags(kHaltClockMask)) return;
  judge_->Update();
  if (judge_->IsRoundOver()) SetPhase(kPhaseRoundEnd);
}

// ---- phase 3: round end ----

void BattleSystem::InitRoundEnd() {
  // A round that decides the match writes results around result state 1 here. InitMatchDecided,
  // reached through the round decided phase, writes them again.
  if (judge_->IsMatchDecided()) {
    judge_->WriteResults(&record_);
    judge_->SetResultState(1);
    judge_->WriteResults(&record_);
  }
  const uint32_t flags = judge_->GetRoundFlags();
  // Any of these three flags mutes the music, and only the final first loss also stops it. A
  // special finish also spawns the finish effect for the round winner and pauses the stage tasks
  // until round end step 2.
  if (flags & (kRoundFlagSpecialFinish | kRoundFlagFinalFirstLoss | kRoundFlagFinalLost)) {
    if (BattleSoundManager* sound = Sound()) {
      sound->SetBgmVolume(0.0f);
      if (flags & kRoundFlagFinalFirstLoss) sound->StopBgm();
    }
    if (flags & kRoundFlagSpecialFinish) {
      if (VfxManager* vfx = Vfx()) {
        VfxSpawnParams params;
        params.Init();
        params.player = judge_->GetRoundWinner();
        vfx->SpawnEffect(kVfxEffectRoundFinish, &params);
      }
      if (taskLists_[1] != nullptr) {
        taskLists_[1]->PauseTasks(kBattleTaskGroups, kStageDrawAttribute,
                                  TaskMatchMode::kAnyAttribute, true);
      }
    }
  }
  judge_->Event(2);
  NetSyncManager* net = NetSync();
  // Only for a decided match with a net module. A ready LAN match has its intrusion disarmed, and
  // outside a LAN session the side of each player not of kind 0 is closed.
  if (net != nullptr && judge_->IsMatchDecided()) {
    if (net->IsLanMatchReady()) net->DisarmIntrusion();
    if (!Env()->IsLanSession()) {
      for (int32_t p = 0; p < playerCount_; ++p) {
        if (!IsKind0Player(p)) Env()->SetSideOpen(Env()->GetPlayerSide(p), 0);
      }
    }
  }
  // After a knock-out, the characters keep control through the slow motion.
  if (judge_->GetFinishKind() == kFinishTimeOver) SendCharacterEvent(kCharaEventControl, 0);
}

void BattleSystem::UpdateRoundEnd() {
  const bool timeOver = judge_->GetFinishKind() == kFinishTimeOver;
  switch (step_) {
    case 0:
      if (Crossed(4)) {
        if (!timeOver) roundEndTimeFactor_ = 0;
        SetStep(1);
      }
      break;
    case 1:
      if (judge_->IsAnnouncementDone()) {
        if (!timeOver) roundEndTimeFactor_ = kQuarterSpeed;
        // The winner17 super and revenge flags keep the characters from ending their round here.
        if (!(judge_->GetRoundFlags() & (kRoundFlagWinner17Super | kRoundFlagWinner17Revenge))) {
          for (int32_t p = 0; p < playerCount_; ++p) {
            if (Character* character = GetCharacter(p)) character->EndRound();
          }
        }
        // The card update started here is awaited by the last step of the match winner and draw or
        // loss phases.
        if (judge_->IsMatchDecided()) {
          if (NetSyncManager* net = NetSync()) net->StartCardUpdate();
        }
        SetStep(2);
      }
      break;
    case 2:
      if (Crossed(120)) {
        roundEndTimeFactor_ = kFixedOne;
        if (VfxManager* vfx = Vfx()) {
          VfxSpawnParams params;
          params.Init();
          vfx->SpawnEffect(kVfxEffectFinishEnd, &params);
        }
        if (taskLists_[1] != nullptr) {
          taskLists_[1]->ResumeTasks(kBattleTaskGroups, kStageDrawAttribute,
                                     TaskMatchMode::kAnyAttribute, true);
        }
        InputReplay::Instance().Stop();
        SendCharacterEvent(kCharaEventControl, 0);
        if (BattleSoundManager* sound = Sound()) {
          // Fades from the current volume to 0 when the match is decided or the final first loss
          // flag is set, and back to 1 otherwise.
          const bool silence = judge_->IsMatchDecided() ||
                               (judge_->GetRoundFlags() & kRoundFlagFinalFirstLoss);
          sound->FadeBgm(sound->GetBgmVolume(), silence ? 0.0f : 1.0f, 0.0f, kMusicFadeFrames,
                         silence ? 1 : 0);
        }
        SetStep(3);
      }
      break;
    case 3:
      // Waits for the end states or for 600 frames since step 3 began. A time-over then moves on
      // at once; a knock-out waits 60 more frames in step 4.
      if (!AreRoundEndStatesReached(timeOver) && !HasWaitedForFighters()) return;
      if (timeOver) {
        SetPhase(kPhaseRoundDecided);
        return;
      }
      SetStep(4);
      break;
    case 4:
      if (Crossed(60)) SetPhase(kPhaseRoundDecided);
      break;
    default: break;
  }
}

// ---- phase 14: round decided, phase 4: round result ----

void BattleSystem::InitRoundDecided() {
  judge_->ShowRoundWins();
  SetPhase(judge_->IsMatchDecided() ? kPhaseMatchDecided : kPhaseRoundResult);
}

void BattleSystem::InitRoundResult() {
  judge_->ControlIcons(1, 0, 0);
  const int32_t winner = judge_->GetRoundWinner();
  for (int32_t p = 0; p < playerCount_; ++p) {
    // With music variant 1, only the losers get the loss variant event and the winner gets none.
    // Otherwise the winner gets the win event (or its time-over form) and every other player the
    // loss event. With no winner, every player gets a loss event.
    if (judge_->GetMusicVariant() == 1) {
      if (p != winner) SendCharacterEvent(kCharaEventRoundLossVariant, p);
    } else if (p == winner) {
      SendCharacterEvent(judge_->GetFinishKind() == kFinishTimeOver ? kCharaEventRoundWinTimeOver
                                                                    : kCharaEventRoundWin,
                         p);
    } else {
      SendCharacterEvent(kCharaEventRoundLoss, p);
    }
  }
}

void BattleSystem::UpdateRoundResult() {
  // In steps 0 to 2, a skip jumps to step 2 and passes over the freeze and judge events 3 and 4.
  // It also sets skipFlag_, which step 2 honours at once; SetPhase clears the flag.
  if (step_ < 3) {
    if (IsSkipRequested()) {
      if (step_ != 2) SetStep(2);
      skipFlag_ = 1;
    } else {
      ShowSkipPrompt();
    }
  }
  switch (step_) {
    case 0: {
      // A double knock-out does not wait. With music variant 1 only players whose characterId is
      // 16 are waited on, otherwise the poses are; each wait lasts at most 600 frames from the
      // phase entry.
      if (judge_->GetFinishKind() != kFinishDoubleKo) {
        if (judge_->GetMusicVariant() == 1) {
          for (int32_t p = 0; p < playerCount_; ++p) {
            const bool sequenced = activeSetup_->players[p].characterId == 16;
            if (sequenced && !IsSequenceOver(p) && !HasWaitedForFighters()) return;
          }
        } else if (!ArePosesOver() && !HasWaitedForFighters()) {
          return;
        }
      }
      BeginFreeze(0);
      judge_->Event(3);
      SetStep(1);
      break;
    }
    case 1:
      if (judge_->IsAnnouncementDone()) {
        judge_->Event(4);
        SetStep(2);
      }
      break;
    case 2: {
      bool done;
      // A perfect finish waits for the announcement; any other finish waits 30 frames.
      if (judge_->GetFinishKind() == kFinishPerfect) {
        done = judge_->IsAnnouncementDone();
      } else {
        done = Crossed(30);
      }
      if (done || skipFlag_) {
        judge_->ControlIconsHide(1, 0);
        SetStep(3);
      }
      break;
    }
    case 3:
      if (Crossed(10)) ScheduleRestart(kRestartNextRound);
      break;
    default: break;
  }
}

// ---- phase 12: match decided, 5: match winner, 6: draw or loss ----

void BattleSystem::InitMatchDecided() {
  judge_->WriteResults(&record_);
  judge_->SetResultState(1);
  judge_->WriteResults(&record_);
  for (int32_t p = 0; p < playerCount_; ++p) {
    // Each player's icons get mode 2 with that player's resultBonus from the record just written.
    judge_->ControlIcons(2, p, record_.players[p].resultBonus);
  }
  if (IsHumanVersus()) {
    Env()->NotifyVersusResult(judge_->GetMatchWinner(), activeSetup_->players[0].characterId,
                              activeSetup_->players[1].characterId);
  }
  if (NetSyncManager* net = NetSync()) net->FinishLanMatch();
  // No match winner, or battle mode 2, leads to the draw or loss phase. Otherwise the winner phase
  // follows, with the focus blur set to 1.
  if (judge_->GetMatchWinner() < 0 || GetBattleMode() == 2) {
    SetPhase(kPhaseMatchDrawOrLoss);
  } else {
    focus_.blur = 1.0f;
    SetPhase(kPhaseMatchWinner);
  }
}

void BattleSystem::InitMatchWinner() { SendCharacterEvent(kCharaEventMatchWin, judge_->GetMatchWinner()); }

void BattleSystem::UpdateMatchWinner() {
  // Checked on every update, whatever step the sequence below is in. The freeze and its cue start
  // on the first update where frozen_ is false and the winner's sequence is over.
  if (!frozen_ && IsSequenceOver(judge_->GetMatchWinner())) {
    BeginFreeze(1);
    PlayFlowSound(0, kCueWinnerFreeze, 0);
  }
  NetSyncManager* net = NetSync();
  // Skipping needs a net module whose card update is done, and is open only in steps 3 to 5. A
  // skip jumps to step 5, where skipFlag_ ends the wait; without a net module the result always
  // plays out in full.
  if (net != nullptr && net->IsCardUpdateDone() && step_ >= 3 && step_ <= 5) {
    if (IsSkipRequested()) {
      if (step_ != 5) SetStep(5);
      skipFlag_ = 1;
    } else {
      ShowSkipPrompt();
    }
  }
  // At one frame per update: event 3 comes at once, then event 4 with its cue after the
  // announcement. Result parts 0, 1 and 2 follow after 30, 30 and 120 frames, and the icons hide
  // after up to 300 frames more.
  switch (step_) {
    case 0:
      judge_->Event(3);
      SetStep(1);
      break;
    case 1:
      if (judge_->IsAnnouncementDone()) {
        judge_->Event(4);
        PlayFlowSound(1, kCueMatchResult, 0);
        SetStep(2);
      }
      break;
    case 2:
      if (Crossed(30)) {
        judge_->ControlResult(0);
        SetStep(3);
      }
      break;
    case 3:
      if (Crossed(30)) {
        judge_->ControlResult(1);
        SetStep(4);
      }
      break;
    case 4:
      if (Crossed(120)) {
        judge_->ControlResult(2);
        SetStep(5);
      }
      break;
    case 5:
      if (Crossed(300) || skipFlag_) {
        judge_->ControlIconsHide(1, 0);
        SetStep(6);
      }
      break;
    case 6:
      // Moves on only when the card update is done, or when there is no net module.
      if (net != nullptr && !net->IsCardUpdateDone()) break;
      SetPhase(kPhaseMatchEnd);
      break;
    default: break;
  }
}

void BattleSystem::InitMatchDrawOrLoss() {
  // Uses the round winner, so in battle mode 2 the player who won the last round still gets the
  // win event.
  const int32_t winner = judge_->GetRoundWinner();
  for (int32_t p = 0; p < playerCount_; ++p) {
    if (p == winner) {
      SendCharacterEvent(judge_->GetFinishKind() == kFinishTimeOver ? kCharaEventRoundWinTimeOver
                                                                    : kCharaEventRoundWin,
                         p);
    } else {
      SendCharacterEvent(kCharaEventRoundLoss, p);
    }
  }
}

void BattleSystem::UpdateMatchDrawOrLoss() {
  NetSyncManager* net = NetSync();
  // A skip is honoured only in step 2, and only with a net module whose card update is done.
  if (net != nullptr && net->IsCardUpdateDone() && step_ == 2) {
    if (IsSkipRequested()) {
      skipFlag_ = 1;
    } else {
      ShowSkipPrompt();
    }
  }
  switch (step_) {
    case 0:
      // The wait is dropped on a double knock-out and lasts at most 600 frames from the phase
      // entry.
      if (judge_->GetFinishKind() != kFinishDoubleKo && !ArePosesOver() && !HasWaitedForFighters()) break;
      judge_->Event(3);
      SetStep(1);
      break;
    case 1:
      if (judge_->IsAnnouncementDone()) {
        judge_->ControlResult(0);
        SetStep(2);
      }
      break;
    case 2:
      if (Crossed(30) || skipFlag_) {
        judge_->ControlIconsHide(1, 0);
        SetStep(3);
      }
      break;
    case 3:
      if (net != nullptr && !net->IsCardUpdateDone()) break;
      SetPhase(kPhaseMatchEnd);
      break;
    default: break;
  }
}

// ---- phase 10: match end ----

void BattleSystem::InitMatchEnd() {
  BattleEnvironment* env = Env();
  const bool lan = env->IsLanSession() != 0;
  const int32_t winner = judge_->GetMatchWinner();
  const bool local = winner >= 0 && IsKind0Player(winner);
  const bool limit = IsWinLimitReached() != 0;
  // Entry is possible only in battle mode 0. With a local winner it stays open only while the win
  // limit is not reached; otherwise only outside a LAN session. Example: mode 0, a local winner
  // and the limit reached give false, so both sides close outside LAN.
  const bool entry = GetBattleMode() == 0 && (local ? !limit : !lan);
  if (!lan) {
    env->SetSideOpen(0, entry);
    env->SetSideOpen(1, entry);
  }
  NetSyncManager* net = NetSync();
  if (entry && net != nullptr) {
    if (local) {
      // Kind-0 players other than the winner are offered a continue only when continueOffer is 1
      // and the battle is not a human versus on LAN. Otherwise their continue ends at once.
      const bool offer = !(IsHumanVersus() && lan) && activeSetup_->continueOffer == 1;
      for (int32_t i = 0; i < kind0_.count; ++i) {
        const int32_t player = kind0_.members[i];
        if (player == winner) continue;
        const int32_t side = env->GetPlayerSide(player);
        if (offer) {
          env->OfferContinue(side);
        } else {
          env->SetEntryState(side, kEntryContinueEnded);
          env->NotifyContinueEnded(side);
        }
      }
    }
    net->ArmIntrusion();
    net->CloseLanMatch();
  }

  const int32_t mode = GetBattleMode();
  // In modes 0 to 3, a local winner ends the battle here. Any other result starts the fade that
  // UpdateMatchEnd waits on.
  if (mode >= 0 && mode <= 3) {
    if (local) {
      FinishBattle(kOutcomeKind0Won);
    } else {
      fadeState_ = 2;
      fadeSpeed_ = kFadeSpeed;
    }
  } else if (mode == 4) {
    FinishBattle(kOutcomeMode4Over);
  } else if (mode == 6 || mode == 7) {
    // Modes 6 and 7 carry each player's win streak from the record into setupB_ before the match
    // restarts.
    for (int32_t p = 0; p < kBattleMaxPlayers; ++p) {
      setupB_.players[p].winStreak = record_.players[p].setup.winStreak;
    }
    RefreshRoundSetup();
    ScheduleRestart(kRestartMatch);
  } else {
    FinishBattle(kOutcomeMatchOver);
  }
}

void BattleSystem::UpdateMatchEnd() {
  // Runs once the fade leaves state 2. The phase change at the end keeps it from running a second
  // time.
  if (step_ != 0 || fadeState_ == 2) return;
  EndFreeze();
  judge_->ClearAnnouncement();
  judge_->ControlResult(3);
  if (BattleSoundManager* sound = Sound()) sound->StopBgm();
  BattleEnvironment* env = Env();
  // With no continue, each side still playing has its continue ended and the game over follows.
  // Otherwise each such side is offered a continue.
  const bool noContinue =
      (env->IsLanSession() && IsHumanVersus()) || activeSetup_->continueOffer != 1;
  for (int32_t side = 0; side < kBattleMaxPlayers; ++side) {
    if (env->GetEntryState(side) != kEntryPlaying) continue;
    if (noContinue) {
      env->SetEntryState(side, kEntryContinueEnded);
      env->NotifyContinueEnded(side);
    } else {
      env->OfferContinue(side);
    }
  }
  SetPhase(noContinue ? kPhaseGameOver : kPhaseContinue);
}

// ---- phase 7: continue ----

void BattleSystem::InitContinue() {
  BattleEnvironment* env = Env();
  // On LAN the count-down always follows side 0; otherwise it follows the local side.
  continueSide_ = env->IsLanSession() ? 0 : env->GetLocalSide();
  // Both timers start on the frames left, so the first update sees no change of second.
  stepTimer_ = previousStepTimer_ = FixedFromInt(env->GetContinueFrames(continueSide_));
  judge_->ControlContinue(0, continueSide_);
  SendCharacterEvent(kCharaEventContinueCount, continueSide_);
  PlayFlowSound(1, kCueContinue, kSoundFlagStopFirst);
}

void BattleSystem::UpdateContinue() {
  BattleEnvironment* env = Env();
  const int32_t side = continueSide_;
  if (step_ == 0) {
    // The step timer follows the arcade's count-down instead of counting up.
    stepTimer_ = FixedFromInt(env->GetContinueFrames(side));
    // Example: 600 frames left gives 10 seconds. At 599 the count drops to 9 and
    // ControlContinue(0, side) runs as at the start; at 539 it drops to 8 and mode 1 shows 8.
    const int32_t seconds = FixedToInt(stepTimer_) / 60;
    if (FixedToInt(previousStepTimer_) / 60 != seconds) {
      if (seconds == 9) {
        judge_->ControlContinue(0, side);
      } else {
        judge_->ControlContinue(1, seconds);
      }
    }
    const int32_t state = env->GetContinueState(side);
    // An accepted continue plays on for that side and, outside LAN, closes the other side. A
    // declined one leads to game over, and any other state keeps counting.
    if (state == kContinueAccepted) {
      env->ContinuePlay(side);
      if (!env->IsLanSession()) env->SetSideOpen(1 - side, 0);
      judge_->ControlContinue(2, 0);
      SendCharacterEvent(kCharaEventContinueAccepted, side);
      PlayFlowSound(1, kCueContinueAccepted, kSoundFlagStopFirst);
      SetStep(1);
    } else if (state == kContinueDeclined) {
      SetPhase(kPhaseGameOver);
    }
  } else if (step_ == 1) {
    // After acceptance the timer counts up from 0. The step ends after 240 frames, or on a skip
    // once more than 90 frames have passed.
    const bool skipped = FixedToInt(stepTimer_) > 90 && IsSkipRequested();
    if (!Crossed(240) && !skipped) return;
    judge_->SetResultState(3);
    judge_->WriteResults(&record_);
    judge_->CountContinue(side);
    judge_->WriteResults(&record_);
    if (!env->IsLanSession()) env->SetSideOpen(side, 1);
    judge_->ControlIconsHide(1, 0);
    FinishBattle(kOutcomeContinued);
  }
}

// ---- phase 8: game over ----

int32_t BattleSystem::IsEntrySideWaiting() const {
  // Checks every side and returns 1 if any side is in the continue offered or continue ended entry
  // state.
  BattleEnvironment* env = Env();
  int32_t waiting = 0;
  for (int32_t side = 0; side < kBattleMaxPlayers; ++side) {
    const int32_t state = env->GetEntryState(side);
    if (state == kEntryContinueOffered || state == kEntryContinueEnded) waiting = 1;
  }
  return waiting;
}

void BattleSystem::InitGameOver() {
  BattleEnvironment* env = Env();
  const bool lan = env->IsLanSession() != 0;
  judge_->SetResultState(2);
  judge_->WriteResults(&record_);
  // The local side, as the continue offer takes it (not a side left from an earlier offer).
  SendCharacterEvent(kCharaEventGameOver, env->IsLanSession() ? 0 : env->GetLocalSide());
  for (int32_t side = 0; side < kBattleMaxPlayers; ++side) {
    if (env->GetEntryState(side) == kEntryContinueOffered && !lan) env->SetSideOpen(side, 1);
  }
  // While a side still waits, step 0 waits on it. Otherwise the game over shows at once in step 1.
  if (IsEntrySideWaiting()) {
    judge_->ControlContinue(4, 0);
    if (previousPhase_ != kPhaseContinue) PlayFlowSound(1, kCueContinue, kSoundFlagStopFirst);
    SetStep(0);
  } else {
    judge_->ControlContinue(3, 0);
    if (NetSyncManager* net = NetSync()) net->DisarmIntrusion();
    PlayFlowSound(1, kCueGameOver, kSoundFlagStopFirst);
    SetStep(1);
  }
}

void BattleSystem::UpdateGameOver() {
  BattleEnvironment* env = Env();
  const bool lan = env->IsLanSession() != 0;
  switch (step_) {
    case 0:
      // Each offered side whose continue was declined has its continue ended and, outside LAN, is
      // closed. The step waits while any side still waits.
      for (int32_t side = 0; side < kBattleMaxPlayers; ++side) {
        if (env->GetEntryState(side) == kEntryContinueOffered &&
            env->GetContinueState(side) == kContinueDeclined) {
          env->EndContinue(side);
          if (!lan) env->SetSideOpen(side, 0);
        }
      }
      if (IsEntrySideWaiting()) return;
      if (!lan) {
        env->SetSideOpen(0, 0);
        env->SetSideOpen(1, 0);
      }
      judge_->ControlContinue(3, 0);
      if (NetSyncManager* net = NetSync()) net->DisarmIntrusion();
      PlayFlowSound(1, kCueGameOver, kSoundFlagStopFirst);
      SetStep(1);
      break;
    case 1:
      if (Crossed(150)) {
        for (int32_t i = 0; i < kind0_.count; ++i) {
          const int32_t side = env->GetPlayerSide(kind0_.members[i]);
          // Only a side whose entry state change succeeds is notified.
          if (env->SetEntryState(side, kEntryGameOver)) env->NotifyGameOver(side);
        }
        judge_->ControlIcons(1, 0, 0);
        SetStep(2);
      }
      break;
    case 2:
      // The game over lasts 210 frames or until a skip, then the battle finishes with the game
      // over outcome.
      if (Crossed(210) || IsSkipRequested()) {
        judge_->ControlIconsHide(1, 0);
        FinishBattle(kOutcomeGameOver);
      }
      break;
    default: break;
  }
}

// ---- phase 11: match restart ----

void BattleSystem::InitMatchRestart() {
  if (IsHumanVersus()) Env()->NotifyRestart();
  // A restart goes through the round pass to the round call, without entrances.
  SetPhase(kPhaseRoundPass);
}
