// Loading a battle while the previous scene keeps drawing: wait for the prefetched resources,
// create the two task lists, build and load the modules on the battle loader thread, load the HUD
// on the main thread, wait until every module is ready, then create the queued GPU resources a
// slice per frame.
#include "battle/BattleEnvironment.h"
#include "battle/BattleSystem.h"
#include "battle/vfx/ColorFade.h"
#include "battle/HudManager.h"
#include "core/TaskList.h"
#include "core/TaskManager.h"
#include "graphics/post/PostEffectRenderer.h"
#include "graphics/render/Renderer.h"

namespace {

constexpr uint32_t kSceneModeBattle = 3;

// Drains one creation queue a slice per frame; true once it is empty and back to immediate mode.
bool DrainQueue(DeferredCreationQueue* queue) {
  if (queue == nullptr) return true;
  queue->Drain();
  if (queue->GetCount() != 0) return false;
  queue->SetDeferred(0);
  return true;
}

}  // namespace

int32_t BattleSystem::LoadStep() {
  if (state_ == kBattleRefused) return kErrBadData;
  if (state_ == kBattleWaitingResources) {
    // A resource that failed (a missing or unreadable data file) ends the loading with its code.
    const int32_t resources = CheckResources();
    if (resources < 0) return resources;
    if (resources == 0) return 0;
    state_ = kBattleLoading;
    CreateTaskLists();
  }
  if (state_ == kBattleLoading) {
    // A module that failed to load (a negative readiness) ends the loading with its code.
    const int32_t loading = UpdateLoading();
    if (loading < 0) return loading;
    if (loading == 0) return 0;
    state_ = kBattleLoaded;
    return 1;
  }
  return state_ == kBattleLoaded ? 1 : 0;
}

void BattleSystem::CreateTaskLists() {
  TaskManager& manager = TaskManager::Instance();
  static const char* const kNames[2] = {"BATTLE UPDATE", "BATTLE RENDER"};
  for (int32_t i = 0; i < 2; ++i) {
    taskLists_[i] = manager.CreateTaskList(&kDefaultTaskListDesc);
    if (taskLists_[i] != nullptr) taskLists_[i]->SetName(kNames[i]);
  }
  for (DeferredCreationQueue* queue : queues_) {
    if (queue != nullptr) queue->SetDeferred(1);
  }
  loadStep_ = 0;
  loaderSubState_ = -1;
}

int32_t BattleSystem::UpdateLoading() {
  switch (loadStep_) {
    case 0:
      if (loaderSubState_ == -1) {
        StartLoader();
      } else if (loaderSubState_ == 0) {
        if (loaderThread_ != nullptr && loaderThread_->GetExitCode() == platform::kStillActive) {
          return 0;
        }
        loaderSubState_ = 1;
        delete loaderThread_;
        loaderThread_ = nullptr;
        if (modules_[kModuleHud] != nullptr) modules_[kModuleHud]->Load(activeSetup_);
      } else {
        if (fadeOverlay_ == nullptr) fadeOverlay_ = Env()->CreateFadeOverlay();
        fadeState_ = 0;
        fadeLevel_ = 0;
        fadeSpeed_ = 0;
        if (GetBattleMode() == 5) {
          if (HudManager* hud = Hud()) hud->SetVisibleParts(kHudPartsAll, 0);
        }
        for (BattleModule* module : modules_) {
          const int32_t ready = module != nullptr ? module->IsReady() : 1;
          if (ready <= 0) return ready;
        }
        loadStep_ = 1;
      }
      return 0;
    case 1:
      if (DrainQueue(queues_[0])) loadStep_ = 2;
      return 0;
    case 2:
      if (DrainQueue(queues_[1])) loadStep_ = 3;
      return 0;
    case 3:
      if (!DrainQueue(queues_[2])) return 0;
      loadStep_ = 4;
      return 1;
    case 4:
      return 1;
    default:
      return 0;
  }
}

void BattleSystem::StartLoader() {
  if (activeSetup_ != nullptr) {
    PostEffectRenderer::Instance().CreateTargets(
        ResolutionFlag(static_cast<uint32_t>(activeSetup_->postEffectQuality)) | kFeatureBattle);
  }
  Renderer::Instance().sceneMode = kSceneModeBattle;
  loaderAbort_.store(0);
  loaderThread_ = new platform::Thread;
  if (loaderThread_ == nullptr || !loaderThread_->Start(&BattleSystem::LoaderThread, &loaderAbort_)) {
    // Without a thread the modules are built here, on the main thread.
    delete loaderThread_;
    loaderThread_ = nullptr;
    LoaderThread(&loaderAbort_);
  }
  loaderSubState_ = 0;
}

uint32_t BattleSystem::LoaderThread(void* abortFlag) {
  std::atomic<int32_t>* abort = static_cast<std::atomic<int32_t>*>(abortFlag);
  BattleSystem& system = Instance();
  for (int32_t i = 0; i < kBattleModuleCount; ++i) {
    BattleModuleFactory factory = system.factories_[i];
    system.modules_[i] = factory != nullptr ? factory() : nullptr;
  }
  for (int32_t i = 0; i < kBattleModuleCount; ++i) {
    if (abort->load() == 1) break;
    BattleModule* module = system.modules_[i];
    if (module != nullptr && i != kModuleHud) module->Load(system.activeSetup_);
  }
  // The visual-effect module loads the colour fades with itself; without one the battle does.
  if (system.modules_[kModuleVfx] == nullptr && abort->load() != 1) {
    ColorFade::Instance().Load(system.activeSetup_);
  }
  return 0;
}

void BattleSystem::AbortLoading() {
  if (loaderThread_ != nullptr) {
    loaderAbort_.store(1);
    while (loaderThread_->GetExitCode() == platform::kStillActive) platform::Sleep(0);
    delete loaderThread_;
    loaderThread_ = nullptr;
  }
  for (DeferredCreationQueue* queue : queues_) {
    if (queue == nullptr) continue;
    queue->SetDeferred(0);
    queue->Clear();
  }
  loadStep_ = -1;
}
