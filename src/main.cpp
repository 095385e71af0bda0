// The program's entry point: reads the launcher's settings (the settings file beside the
// executable, then the options), makes the folders they name, puts the simulated cabinet behind
// the serial port unless a real JVS device is configured, and runs the game main. The exit code
// is 0 for a run that ended (its frames played, or asked to stop), 1 when start-up failed and 2
// for a bad option; a failure says why on stderr.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "arcade/backup/BackupStore.h"
#include "arcade/bookkeeping/ConfigRecord.h"
#include "arcade/input/NameEntry.h"
#include "arcade/jvs/JvsLink.h"
#include "framework/GameMain.h"
#include "platform/system/ExecutableDirectory.h"
#include "platform/system/HostFolder.h"
#include "platform/system/HostPath.h"
#include "platform/system/LaunchSettings.h"
#include "platform/system/MessageBox.h"
#include "platform/system/RunDirectory.h"
#include "platform/system/Thread.h"
#include "platform/video/Window.h"
#include "scene/SceneManager.h"
#include "tools/sim/PanelScript.h"
#include "tools/sim/SimCabinet.h"

namespace {

constexpr uint32_t kSimulatedReplyTimeoutMs = 250;
constexpr int kExitStartFailed = 1;
constexpr int kExitBadOption = 2;

PanelScript* playedScript = nullptr;

// False when an option is bad: the launcher then only explains its usage.
bool ReadSettings(int argc, char** argv) {
  platform::LaunchSettings& settings = platform::Settings();
  const std::string file = platform::ExecutableDirectory() + "/" + platform::kSettingsFileName;
  int32_t badLine = 0;
  if (platform::ReadSettingsFile(file, &settings, &badLine) == kErrBadData) {
    std::fprintf(stderr, "vorlax4: %s: line %d is not a setting and was skipped\n", file.c_str(),
                 badLine);
  }
  std::string error;
  if (platform::ApplyLaunchOptions(argc, argv, &settings, &error) != kOk) {
    std::fprintf(stderr,
                 "vorlax4: %s\nusage: vorlax4 [--headless] [--fullscreen] [--frames N] "
                 "[--snapshot-dir DIR] [--snapshot-every K] [--jvs-device PATH] [--run-dir DIR] "
                 "[--panel-script FILE] [--backup-dir DIR] [--lan-address A] [--lan-broadcast B] "
                 "[--lan-port N]\n",
                 error.c_str());
    return false;
  }
  // A message box waits for the player only in a windowed run; headless runs go on.
  platform::SetInteractiveMessageBoxes(!settings.headless);
  return true;
}

// The panel script of the settings, or null without one; a script that cannot be read or has a
// bad line is reported and not played.
PanelScript* LoadPanelScript() {
  const std::string& path = platform::Settings().panelScript;
  if (path.empty()) return nullptr;
  static PanelScript script;
  int32_t badLine = 0;
  const Result result = script.Load(path, &badLine);
  if (result == kOk) return &script;
  if (result == kErrBadData && badLine > 0) {
    std::fprintf(stderr, "vorlax4: %s: line %d is not a panel step; the script is not played\n",
                 path.c_str(), badLine);
  } else {
    std::fprintf(stderr, "vorlax4: %s: the panel script cannot be read\n", path.c_str());
  }
  return nullptr;
}

// The simulated cabinet is wired as the operator's stored settings ask: a cabinet that plays
// alone serves each side from its own board, whose coin slot is that player's; a LAN cabinet has
// one board for both sides (its coin slot the first player's).
// Nothing is written: without stored settings (the game stores its defaults) the cabinet is a
// LAN cabinet, as the defaults ask.
bool PlaysAlone() {
  if (BackupStore::Count(ConfigRecord::kExtension, ConfigRecord::kBaseName) <= 0) return false;
  ConfigRecord config;
  return config.Load(ConfigRecord::kBaseName, ConfigRecord::kExtension) == 1 &&
         config.peerType == kPeerNoLan;
}

// A real board answers an exchange in a few milliseconds, well inside a frame, so the game's
// poll of every frame finds the link idle and exchanges once. The simulated board answers from a
// thread of this process, and an unpaced headless frame can be shorter than its answer, which
// would leave frames without an exchange and make a scripted switch or card take as many frames
// as the machine's speed gives. The panel therefore waits for the exchange the last poll asked
// for before it plays the next frame's switches: every frame exchanges once on any machine. The
// wait is bounded by the link's own reply timeouts, after which it reports a failure.
void FinishExchangeThenUpdatePanel() {
  for (;;) {
    const int32_t status = JvsLink::GetStatus();
    if (status != kJvsLinkRequested && status != kJvsLinkExchanging) break;
    platform::Sleep(1);
  }
  SimCabinet::UpdatePanel();
}

// The script's waits for a scene are answered by the scene manager.
void NoteSceneStart(int32_t id) {
  if (playedScript != nullptr) playedScript->NoteSceneStart(id);
}

// The script's waits for a name entry are answered by the arcade's name entry.
void NoteNameEntryStart(int32_t player) {
  if (playedScript != nullptr) playedScript->NoteNameEntryStart(player);
}

// A run that ends with its script held at a wait did not see that scene or name entry start.
void ReportUnfinishedScript() {
  if (playedScript == nullptr) return;
  if (playedScript->AwaitedScene() >= 0) {
    std::fprintf(stderr, "vorlax4: the panel script still waits for scene %d\n",
                 playedScript->AwaitedScene());
  } else if (playedScript->AwaitedNameEntry() >= 0) {
    std::fprintf(stderr, "vorlax4: the panel script still waits for the name entry of %dP\n",
                 playedScript->AwaitedNameEntry() + 1);
  }
}

// The run folder, the backup folder and the snapshot folder are made with their parents before
// the game starts: one that cannot be made ends the start-up, named with the reason.
bool MakeFolders() {
  std::string why;
  if (platform::RunDirectory(&why).empty()) {
    std::fprintf(stderr, "vorlax4: cannot make the run folder %s: %s\n",
                 platform::RunDirectoryPath().c_str(), why.c_str());
    return false;
  }
  const std::string backup = platform::BackupRoot();
  if (!platform::MakeFolderWithParents(backup, 0755, &why)) {
    std::fprintf(stderr, "vorlax4: cannot make the backup folder %s: %s\n", backup.c_str(),
                 why.c_str());
    return false;
  }
  const std::string& shots = platform::Settings().snapshotDir;
  if (!shots.empty() && !platform::MakeFolderWithParents(shots, 0755, &why)) {
    std::fprintf(stderr, "vorlax4: cannot make the snapshot folder %s: %s\n", shots.c_str(),
                 why.c_str());
    return false;
  }
  return true;
}

int RunGame() {
  LaunchHooks hooks;
  hooks.frameLimit = platform::Settings().frames;
  const bool simulated = platform::Settings().jvsDevice.empty();
  if (simulated) {
    PanelScript* script = LoadPanelScript();
    // A scripted LAN cabinet has a card reader for the script's cards. The boot accepts card
    // readers only one for each board, and the two-board cabinet has none.
    const bool twoBoards = PlaysAlone();
    SimCabinet::Install(script != nullptr && !twoBoards, twoBoards);
    SimCabinet::SetScript(script);
    playedScript = script;
    SceneManager::SetStartObserver(NoteSceneStart);
    NameEntry::SetStartObserver(NoteNameEntryStart);
    hooks.beforeJvsPoll = FinishExchangeThenUpdatePanel;
    // The simulated board answers from a thread of this process, which a busy machine may not
    // schedule within a real board's 20 ms; a longer wait keeps the bus from being declared dead.
    JvsLink::SetReplyTimeout(kSimulatedReplyTimeoutMs);
  }
  const int status = GameMain(hooks);
  if (simulated) {
    ReportUnfinishedScript();
    SceneManager::SetStartObserver(nullptr);
    NameEntry::SetStartObserver(nullptr);
    playedScript = nullptr;
    SimCabinet::Uninstall();
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  platform::SetInstanceHandle(static_cast<uintptr_t>(getpid()));
  if (!ReadSettings(argc, argv)) return kExitBadOption;
  if (!MakeFolders()) return kExitStartFailed;
  return RunGame();
}
