// "STAGE MAIN" of the battle update list: four keyed jobs (scripts and ambience; the base
// object beside the object jobs; stage effects; shadows, clocks and the clearing of the battle
// signals), run group by group on the workers and the main thread. The pool job also ages the
// force fields, after every reader of the frame has run.
#include "battle/BattleSystem.h"
#include "battle/RoundJudge.h"
#include "battle/stage/StageColiPool.h"
#include "battle/stage/StageEffectPool.h"
#include "battle/stage/StageForcePool.h"
#include "battle/stage/StageSoundController.h"
#include "battle/stage/StageManager.h"
#include "battle/stage/StageObjectManager.h"
#include "battle/stage/StageSignalList.h"
#include "core/JobScheduler.h"
#include "script/ScriptHost.h"
#include "sound/CueSheet.h"
#include "sound/SoundManager.h"
#include "sound/SoundMixer.h"

namespace {

constexpr int32_t kAmbienceVoice = 4;

struct StageJobData {
  StageManager* stage;
};

StageManager* StageOf(Job* job) { return static_cast<const StageJobData*>(job->data)->stage; }

void ScriptJob(Job* job) { StageOf(job)->RunScriptJob(); }
void BaseObjectJob(Job* job) {
  if (StageObject* base = StageOf(job)->GetBaseObject()) base->Update();
}
void EffectJob(Job* job) { StageOf(job)->RunEffectJob(); }
void PoolJob(Job* job) { StageOf(job)->RunPoolJob(); }

}  // namespace

void StageManager::Update() {
  JobScheduler& scheduler = JobScheduler::Instance();
  const StageJobData data{this};
  const struct {
    int32_t key;
    JobCallback callback;
  } jobs[4] = {{kStageJobScripts, &ScriptJob}, {kStageJobBase, &BaseObjectJob},
               {kStageJobEffects, &EffectJob}, {kStageJobPools, &PoolJob}};
  Job* queued[4] = {};
  for (int32_t i = 0; i < 4; ++i) queued[i] = scheduler.AddJob(jobs[i].key, jobs[i].callback, &data, sizeof data);
  if (objects_ != nullptr) objects_->QueueUpdateJobs();
  scheduler.RunQueued();
  // A job the pool could not take runs here, in key order, after the others.
  for (int32_t i = 0; i < 4; ++i) {
    if (queued[i] != nullptr) continue;
    Job fallback{};
    fallback.data = fallback.bytes;
    *reinterpret_cast<StageJobData*>(fallback.bytes) = data;
    jobs[i].callback(&fallback);
  }
}

void StageManager::RunScriptJob() {
  if (scriptHost_ != nullptr) scriptHost_->Update();
  if (sound_ != nullptr) sound_->Update();
  UpdateAmbience();
}

// Alone in its key group, after the scripts that steer the effects: the particle engine is
// never used by two threads at once.
void StageManager::RunEffectJob() {
  if (effects_ != nullptr) effects_->Update();
}

void StageManager::RunPoolJob() {
  if (coli_ != nullptr) coli_->Update(baseMatrix_);
  if (forces_ != nullptr) forces_->Update();
  ComputeShadowProjections();
  const float step = FrameStep();
  stageClock_ += step;
  roundClock_ += step;
  if (signals_ != nullptr) signals_->Clear();
}

// The entrance ambience swells in and fades when the round call starts; the round-end
// ambience swells after a decided round and fades with the results.
void StageManager::UpdateAmbience() {
  BattleSystem& battle = BattleSystem::Instance();
  RoundJudge* judge = battle.GetRoundJudge();
  StageAmbienceInputs in;
  in.phase = battle.GetPhase();
  in.finish = judge != nullptr ? judge->GetFinishKind() : 0;
  in.flags = judge != nullptr ? judge->GetRoundFlags() : 0;
  in.decided = judge != nullptr && (judge->GetRoundWinner() >= 0 || judge->GetMatchWinner() >= 0);
  in.step = FrameStep();
  StepAmbience(in);
}

// The entrance (10) and round-end (11) ambience of the stage's ambience sheet, on voice 4.
void StageManager::PlayAmbienceCue(int32_t cue) {
  if (sound_ == nullptr || sound_->IsLoaded() == 0) return;
  CueSheet* sheet = SoundManager::GetCueSheet(kStageAmbienceSheet);
  if (sheet != nullptr && static_cast<int32_t>(sheet->GetNumCues()) > cue) {
    SoundManager::PlayCue(kAmbienceVoice, kStageAmbienceSheet, cue);
  }
}

// A faded ambience is stopped, not left looping at level 0: its voice would otherwise still use
// the stage's ambience sheet when the stage unloads it.
void StageManager::StopAmbienceVoice() { SoundMixer::StopVoice(kAmbienceVoice); }

void StageManager::StepAmbience(const StageAmbienceInputs& in) {
  const int32_t phase = in.phase;
  const int32_t finish = in.finish;
  const uint32_t flags = in.flags;
  const float s = in.step;
  if (stageClock_ == 0) {
    ambienceLevel = 0;
    ambienceState = -1;
    ambienceStep = 0;
  }
  switch (ambienceState) {
    case -1:
      if (phase == 0) {
        PlayAmbienceCue(10);
        ambienceLevel = 0;
        ambienceState = 0;
        ambienceStep = 0;
      } else if (phase == 3 && (flags & 0xC) == 0 && (finish == 2 || in.decided)) {
        PlayAmbienceCue(11);
        ambienceLevel = 0;
        ambienceState = 1;
        ambienceStep = 0;
      }
      break;
    case 0:
      if (ambienceStep == 0) {
        ambienceLevel += 1.0f / 30.0f;
        if (ambienceLevel >= 1) {
          ambienceLevel = 1;
          ambienceStep = 1;
        }
      }
      if (ambienceStep <= 1 && phase != 0) ambienceStep = 2;
      if (ambienceStep == 2) {
        ambienceLevel -= 0.0076923077f;
        if (ambienceLevel <= 0) {
          ambienceLevel = 0;
          ambienceState = -1;
          StopAmbienceVoice();
        }
      }
      break;
    case 1:
      switch (ambienceStep) {
        case 0:
          if (finish == 7) ambienceStep = 2;
          else if (s == 0) ambienceStep = 1;
          break;
        case 1:
          if (s > 0) ambienceStep = 2;
          break;
        case 2:
          ambienceLevel += 1.0f / 30.0f;
          if (ambienceLevel >= 1) {
            ambienceLevel = 1;
            ambienceStep = 3;
          }
          break;
        case 3:
          if (finish == 0) ambienceStep = 4;
          else if (s == 0) ambienceStep = 5;
          else if (phase == 5) ambienceStep = 6;
          break;
        case 4:
        case 5:
          ambienceLevel -= ambienceStep == 4 ? 0.15f : 1.0f / 60.0f;
          if (ambienceLevel < 0) ambienceLevel = 0;
          if (ambienceLevel == 0 && finish == 0) {
            ambienceState = -1;
            StopAmbienceVoice();
          }
          break;
        case 6:
          ambienceLevel -= 0.006666667f;
          if (ambienceLevel <= 0) {
            ambienceLevel = 0;
            ambienceState = -1;
            StopAmbienceVoice();
          }
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
  if (ambienceLevel < 0) ambienceLevel = 0;
  if (ambienceLevel > 1) ambienceLevel = 1;
  SoundMixer::SetGain(kAmbienceVoice, ambienceLevel);
  SoundMixer::ApplyVoiceVolume(kAmbienceVoice);
}
