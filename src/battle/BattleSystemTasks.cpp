// Starting, restarting, stopping and ending a battle: the one-shot "SYS START", the system tasks
// of the two battle lists, the screen fade of "SYS TRANS" and the pausing of the battle's tasks
// while halt flags are raised.
#include "battle/BattleEnvironment.h"
#include "battle/BattleSoundManager.h"
#include "battle/BattleSystem.h"
#include "battle/vfx/ColorFade.h"
#include "battle/HudManager.h"
#include "battle/InputReplay.h"
#include "battle/RoundJudge.h"
#include "core/TaskHandle.h"
#include "core/TaskList.h"
#include "graphics/post/PostEffectRenderer.h"
#include "graphics/render/Renderer.h"

namespace {

// The data block of every system task.
struct SystemTaskData {
  BattleSystem* system;
  int32_t kind;  // restart kind of "SYS START"
};

constexpr uint32_t kSystemGroup = 4;
constexpr uint32_t kSysStartAttributes = 0x101;
constexpr uint32_t kSystemAttributes = 0x100;
// Tasks whose attribute has bit 0 stop while the battle is halted.
constexpr uint32_t kPausableAttribute = 0x1;
// Every module and system task carries an attribute bit of 0xff00.
constexpr uint32_t kBattleTaskAttributes = 0xff00;

SystemTaskData* DataOf(TaskHandle* handle) { return static_cast<SystemTaskData*>(GetTaskHandleData(handle)); }

float ToFloat(Fixed v) { return static_cast<float>(v & 0xFFFF) * (1.0f / 65536.0f) + static_cast<float>(v >> 16); }

}  // namespace

void BattleSystem::RunUpdate() {
  if (taskLists_[0] != nullptr) taskLists_[0]->Run();
}

void BattleSystem::RunRender() {
  if (taskLists_[1] != nullptr) taskLists_[1]->Run();
}

// ---- start and restart ----

void BattleSystem::Start() { ScheduleRestart(kRestartNewMatch); }

// The restart runs from "SYS START" once the fade has covered the screen; later restarts (next
// round, match restart) fade out first.
void BattleSystem::ScheduleRestart(int32_t kind) {
  TaskList* list = taskLists_[0];
  if (list != nullptr) {
    TaskHandle handle = nullptr;
    if (list->AddTask(&handle, kKeySysStart, kSystemGroup, kSysStartAttributes) != nullptr) {
      list->SetTaskName(&handle, "SYS START");
      list->SetTaskCallback(&handle, &BattleSystem::SysStartTask);
      if (SystemTaskData* data = static_cast<SystemTaskData*>(list->GetTaskData(&handle))) {
        *data = {this, kind};
      }
    }
  }
  previousPhase_ = phase_;
  previousStep_ = step_;
  phase_ = kPhaseIdle;
  step_ = 0;
  phaseTimer_ = previousPhaseTimer_ = stepTimer_ = previousStepTimer_ = 0;
  if (phaseObserver_ != nullptr) phaseObserver_(kPhaseIdle);
  if (kind != kRestartNewMatch) {
    fadeState_ = 2;
    fadeSpeed_ = kFadeSpeed;
  }
}

void BattleSystem::SysStartTask(TaskHandle* handle) {
  SystemTaskData* data = DataOf(handle);
  if (data == nullptr || data->system->fadeState_ == 2) return;
  const int32_t kind = data->kind;
  BattleSystem* system = data->system;
  ReleaseTaskHandle(handle);
  system->Restart(kind);
}

void BattleSystem::Restart(int32_t kind) {
  int32_t next = -1;
  if (judge_ != nullptr) {
    if (kind == kRestartNewMatch) {
      judge_->Reset();
      judge_->StartMatch();
      judge_->StartRound();
      next = kPhaseMatchStart;
    } else if (kind == kRestartMatch) {
      judge_->StartMatch();
      judge_->StartRound();
      next = kPhaseMatchRestart;
    } else if (kind == kRestartNextRound) {
      judge_->StartRound();
      next = kPhaseRoundPass;
    }
    judge_->FillStartInfo(&startInfo_);
  }
  ResetState(false);
  state_ = kBattleStarted;
  if (kind == kRestartNewMatch) {
    // A second new-match restart (Start called twice) replaces the tasks of the first instead of
    // running every system and module task twice per frame.
    if (systemTasksRegistered_) ReleaseBattleTasks();
    RegisterSystemTasks();
    for (BattleModule* module : modules_) {
      if (module != nullptr) module->Start(&startInfo_);
    }
    if (Vfx() == nullptr) ColorFade::Instance().Start(&startInfo_);
  } else {
    for (BattleModule* module : modules_) {
      if (module != nullptr) module->Restart(&startInfo_);
    }
    if (Vfx() == nullptr) {
      ColorFade::Instance().Stop();
      ColorFade::Instance().Start(&startInfo_);
    }
  }
  SetPhase(next);
}

void BattleSystem::AddSystemTask(TaskList* list, uint32_t key, const char* name,
                                 void (*callback)(TaskHandle*)) {
  if (list == nullptr) return;
  TaskHandle handle = nullptr;
  if (list->AddTask(&handle, key, kSystemGroup, kSystemAttributes) == nullptr) return;
  list->SetTaskName(&handle, name);
  list->SetTaskCallback(&handle, callback);
  if (SystemTaskData* data = static_cast<SystemTaskData*>(list->GetTaskData(&handle))) {
    *data = {this, 0};
  }
}

void BattleSystem::RegisterSystemTasks() {
  systemTasksRegistered_ = 1;
  AddSystemTask(taskLists_[0], kKeySysMain, "SYS MAIN", &BattleSystem::SysMainTask);
  AddSystemTask(taskLists_[0], kKeySysTrans, "SYS TRANS", &BattleSystem::SysTransUpdateTask);
  AddSystemTask(taskLists_[1], kKeySysPredraw, "SYS PREDRAW", &BattleSystem::SysPredrawTask);
  AddSystemTask(taskLists_[1], kKeySysPostdraw, "SYS POSTDRAW", &BattleSystem::SysPostdrawTask);
  AddSystemTask(taskLists_[1], kKeySysTrans, "SYS TRANS", &BattleSystem::SysTransRenderTask);
  // The post-effect passes run as tasks of the render list, between the keys above.
  PostEffectRenderer& post = PostEffectRenderer::Instance();
  post.ClearHooks();
  const uint32_t quality = activeSetup_ != nullptr
                               ? static_cast<uint32_t>(activeSetup_->postEffectQuality)
                               : 0;
  const uint32_t features = ResolutionFlag(quality) | kFeatureBattle;
  post.ClearPassCount();
  post.BuildBackgroundPasses(features);
  post.BuildScenePasses(features);
  post.BuildPostPasses(features);
  if (taskLists_[1] != nullptr) post.RegisterPassTasks(*taskLists_[1]);
}

void BattleSystem::SysMainTask(TaskHandle* handle) {
  if (SystemTaskData* data = DataOf(handle)) data->system->RunSysMain();
}

void BattleSystem::SysPredrawTask(TaskHandle* handle) {
  if (SystemTaskData* data = DataOf(handle)) data->system->RunSysPredraw();
}

void BattleSystem::SysPostdrawTask(TaskHandle*) {}

void BattleSystem::SysTransUpdateTask(TaskHandle* handle) {
  if (SystemTaskData* data = DataOf(handle)) data->system->UpdateFade();
}

void BattleSystem::SysTransRenderTask(TaskHandle* handle) {
  if (SystemTaskData* data = DataOf(handle)) data->system->DrawFade();
}

// ---- screen fade ----

// A frame that waits for the other cabinet of a LAN battle does not move the fade either: the
// restarts wait for it, and both cabinets must restart after the same played frame.
void BattleSystem::UpdateFade() {
  if (fadeState_ == 0 || TestHaltFlags(kHaltNetWait)) return;
  fadeLevel_ += fadeSpeed_;
  if (fadeLevel_ < 0) fadeLevel_ = 0;
  if (fadeLevel_ > kFixedOne) fadeLevel_ = kFixedOne;
  if (fadeOverlay_ != nullptr) fadeOverlay_->Update(ToFloat(fadeLevel_));
  if (fadeSpeed_ > 0 && fadeLevel_ >= kFixedOne) {
    fadeSpeed_ = -fadeSpeed_;
    fadeState_ = 1;
  } else if (fadeSpeed_ < 0 && fadeLevel_ <= 0) {
    fadeSpeed_ = 0;
    fadeState_ = 0;
  }
}

void BattleSystem::DrawFade() {
  if (fadeOverlay_ != nullptr && fadeLevel_ > 0) fadeOverlay_->Draw(ToFloat(fadeLevel_));
}

// ---- halting ----

void BattleSystem::RaiseHaltFlags(uint32_t mask) {
  haltFlags_ |= mask;
  FollowHaltFlags();
}

void BattleSystem::ClearHaltFlags(uint32_t mask) {
  haltFlags_ &= ~mask;
  FollowHaltFlags();
}

void BattleSystem::PauseHaltedTasks() {
  FollowHaltFlags();
  if (BattleSoundManager* sound = Sound()) sound->SetPauseState(haltFlags_);
}

// Pausing only at the end of "SYS MAIN" let "SYS START", which lies between "NET MAIN" and it,
// run in the first frame that waited for the other cabinet and skip the first frame that played
// after a wait: a restart between rounds then came a frame early or late on one cabinet.
void BattleSystem::FollowHaltFlags() {
  const uint32_t halt = TestHaltFlags(kHaltClockMask);
  if (halt != lastHaltState_ && taskLists_[0] != nullptr) {
    if (halt != 0) {
      taskLists_[0]->PauseTasks(kBattleTaskGroups, kPausableAttribute,
                                TaskMatchMode::kAnyAttribute, false);
    } else {
      taskLists_[0]->ResumeTasks(kBattleTaskGroups, kPausableAttribute,
                                 TaskMatchMode::kAnyAttribute, false);
    }
    lastHaltState_ = halt;
  }
}

// ---- stop and end ----

void BattleSystem::Stop() {
  if (state_ == kBattleNotSetUp) return;
  state_ = kBattleStopped;
  AbortLoading();
  ReleaseBattleTasks();
  if (BattleSoundManager* sound = Sound()) sound->StopBgm();
}

// Every module stops, then both lists release the module and system tasks.
void BattleSystem::ReleaseBattleTasks() {
  for (BattleModule* module : modules_) {
    if (module != nullptr) module->Stop();
  }
  if (Vfx() == nullptr) ColorFade::Instance().Stop();
  for (TaskList* list : taskLists_) {
    if (list != nullptr) {
      list->ReleaseTasksByMask(kBattleTaskGroups, kBattleTaskAttributes,
                               TaskMatchMode::kAnyAttribute);
    }
  }
  systemTasksRegistered_ = 0;
}

void BattleSystem::End() {
  if (state_ == kBattleNotSetUp) return;
  AbortLoading();
  delete fadeOverlay_;
  fadeOverlay_ = nullptr;
  for (BattleModule*& module : modules_) {
    if (module == nullptr) continue;
    module->Unload();
    BattleModule::Release(module);
    module = nullptr;
  }
  // The visual-effect module owns the colour fades; without one the battle keeps them itself.
  ColorFade::Instance().Unload();
  for (TaskList*& list : taskLists_) {
    if (list != nullptr) list->Release();
    list = nullptr;
  }
  PostEffectRenderer::Instance().internalResolution = 0;
  PostEffectRenderer::Instance().secondMode = 0;
  Renderer::Instance().sceneMode = 0;
  InputReplay::Instance().Flush();
  if (judge_ != nullptr) judge_->Release();
  judge_ = nullptr;
  ResetState(true);
}
