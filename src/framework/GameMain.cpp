#include "framework/GameMain.h"

#include <cstdio>
#include <new>

#include "arcade/backup/BackupNotices.h"
#include "arcade/backup/HeldRecord.h"
#include "arcade/bookkeeping/Bookkeeping.h"
#include "core/AlignedAlloc.h"
#include "framework/Application.h"
#include "framework/GameLayer.h"
#include "framework/PlatformLayer.h"
#include "framework/RunFolderLimit.h"
#include "framework/ServiceLayer.h"
#include "framework/StartUpFailure.h"
#include "platform/system/ProgramEnding.h"
#include "platform/system/ProgramStop.h"
#include "platform/system/RunEndHook.h"

namespace {

// Each layer is a 64-aligned system block: the layers outlive the game's heap.
template <typename Layer, typename... Args>
Layer* NewLayer(Args... args) {
  void* block = AllocAligned64(sizeof(Layer));
  return block != nullptr ? new (block) Layer(args...) : nullptr;
}

template <typename Layer>
void DeleteLayer(Layer* layer) {
  if (layer == nullptr) return;
  layer->~Layer();
  FreeAligned64(layer);
}

}  // namespace

// The end of every run, before anything is shut down. Power-on and play time count on between
// the bookkeeping's saves: what changed since its last one is saved first, as the run ends, so a
// failure holds it with no promise of a later save. Then a record whose save failed is saved
// once more; one that still cannot be dies with the process (the store names it, the folder, the
// reason and what goes with it), and the process then ends with its own status, over any other.
int SaveRecordsAtRunEnd() {
  BackupNotices::SetRunEnding(true);
  Bookkeeping::Instance().SaveIfChanged();
  BackupNotices::SetRunEnding(false);
  if (HeldRecord::SaveHeldRecords() == 0) return 0;
  std::fprintf(stderr, "vorlax4: records could not be saved; the game ends (status %d)\n",
               kRecordsLostStatus);
  return kRecordsLostStatus;
}

AppParams MakeGameParams(AppCallback* callback) {
  AppParams params;
  params.callback = callback;
  params.frameCommandWords = 4096;
  params.frameSortEntries = 4096;
  params.aspectMode = 0;
  params.verticalSync = 1;
  params.exitDelay = -1;  // a suspended game waits for permission to resume
  params.cursorVisible = 0;
  params.windowTitle = u"Vorlax 4";
  params.windowClassName = kGameWindowClass;
  params.wideWidth = 1280;
  params.wideHeight = 720;
  return params;
}

int GameMain(const LaunchHooks& hooks) {
  // An exit() from here until the shut-down is done leaves the static objects' destructors
  // nothing to take down (see ProgramEnding.h). Once the program is ending, whenever and
  // however, no loop reads a stop request any more: a stop signal then ends it at once, so an
  // exit that waits for ever does not keep the cabinet's process (and its run folder) alive.
  platform::MarkRunStarted();
  platform::EndOnStopSignalsOnceEnding();
  platform::SetRunEndHook(SaveRecordsAtRunEnd);
  Application& app = Application::Instance();
  // The Application calls the platform layer, which forwards to the service layer, which
  // forwards to the game layer.
  GameLayer* gameLayer = NewLayer<GameLayer>();
  ServiceLayer* serviceLayer = NewLayer<ServiceLayer>(static_cast<AppCallback*>(gameLayer));
  PlatformLayer* platformLayer = NewLayer<PlatformLayer>(static_cast<AppCallback*>(serviceLayer));
  int status = 1;
  if (gameLayer != nullptr && serviceLayer != nullptr && platformLayer != nullptr) {
    platformLayer->SetBeforePoll(hooks.beforeJvsPoll);
    const AppParams params = MakeGameParams(platformLayer);
    const Result result = app.Initialize(&params);
    status = result == kOk ? 0 : 1;
    if (result != kOk) {
      // Said in words, unless its reason was said where it happened.
      std::fputs(StartUpFailureLine(result).c_str(), stderr);
      app.RequestExit(result);
    }
    int64_t frames = 0;
    if (hooks.frameLimit == 0) app.RequestExit(kOk);
    while (!app.PumpMessages()) {
      app.Frame();
      if (hooks.frameLimit > 0 && ++frames >= hooks.frameLimit) app.RequestExit(kOk);
    }
    status = platform::FinishRun(status);
    app.Finalize();
  }
  platform::MarkRunEnded();
  DeleteLayer(platformLayer);
  DeleteLayer(serviceLayer);
  DeleteLayer(gameLayer);
  return status;
}
