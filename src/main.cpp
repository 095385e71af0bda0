// The program's entry point: reads the launcher's settings (the settings file beside the
// executable, then the options), makes the folders they name, puts the simulated cabinet behind
// the serial port unless a real JVS device is configured, and runs the game main. The exit code
// is 0 for a run that ended (its frames played, or asked to stop) or the usage asked for with
// --help, 1 when start-up failed, 2 for an option or a settings line that cannot be read, 3 when
// the display went away and 4, over any other, when records the game could not save were lost
// (GameMain.h); a failure says why on stderr.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "arcade/backup/BackupDriveCheck.h"
#include "arcade/backup/BackupFolderGuard.h"
#include "arcade/input/NameEntry.h"
#include "framework/GameBackupRecords.h"
#include "framework/GameMain.h"
#include "framework/RunFolderLimit.h"
#include "platform/system/ClosedOutput.h"
#include "platform/system/ExecutableDirectory.h"
#include "platform/system/FolderLock.h"
#include "platform/system/HostFolder.h"
#include "platform/system/HostPath.h"
#include "platform/system/InstanceMutex.h"
#include "platform/system/LaunchSettings.h"
#include "platform/system/MessageBox.h"
#include "platform/system/ProgramStop.h"
#include "platform/system/RunDirectory.h"
#include "platform/video/Window.h"
#include "scene/SceneManager.h"
#include "tools/sim/LauncherCabinet.h"
#include "tools/sim/PanelScript.h"
#include "tools/sim/SimCabinet.h"

namespace {

constexpr int kExitDone = 0;
constexpr int kExitStartFailed = 1;
constexpr int kExitBadOption = 2;

PanelScript* playedScript = nullptr;

constexpr char kUsage[] =
    "usage: vorlax4 [--help] [--headless] [--fullscreen] [--frames N] [--snapshot-dir DIR]\n"
    "               [--snapshot-every K] [--jvs-device PATH] [--jvs-sense FIFO]\n"
    "               [--display 16:9|4:3] [--run-dir DIR] [--backup-dir DIR]\n"
    "               [--panel-script FILE] [--lan-address A] [--lan-broadcast B] [--lan-port N]\n"
    "The same settings stand in vorlax4.cfg beside the executable as \"key = value\" lines\n"
    "(frames, run_dir, lan_address, ...); the options win over the file.\n";

enum class Launch { kRun, kUsageShown, kRefused };

// Reads the settings file beside the executable and the options. A value that cannot be read
// is refused, named with its option or line, rather than run with a setting it did not ask for.
Launch ReadSettings(int argc, char** argv) {
  platform::LaunchSettings& settings = platform::Settings();
  const std::string file = platform::ExecutableDirectory() + "/" + platform::kSettingsFileName;
  std::string error;
  switch (platform::ReadLaunchSettings(file, argc, argv, &settings, &error)) {
    case platform::LaunchStart::kUsage:
      std::fputs(kUsage, stdout);
      return Launch::kUsageShown;
    case platform::LaunchStart::kRefused:
      std::fprintf(stderr, "vorlax4: %s\n%s", error.c_str(), kUsage);
      return Launch::kRefused;
    case platform::LaunchStart::kFileRefused:
      // The line names the file, its line and the value: the usage's options would only hide it.
      std::fprintf(stderr, "vorlax4: %s; --help shows the usage\n", error.c_str());
      return Launch::kRefused;
    case platform::LaunchStart::kRun: break;
  }
  // A message box waits for the player only in a windowed run; headless runs go on.
  platform::SetInteractiveMessageBoxes(!settings.headless);
  return Launch::kRun;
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

// The backup folder is this game's for the whole run: two games on one folder would each save
// their own figures over the other's, and the coins of one would be lost without a word.
bool HoldBackupFolder(const std::string& backup) {
  std::string why;
  switch (platform::LockFolder(backup, kBackupFolderLockName, &why)) {
    case platform::FolderLock::kHeld:
      // Removed or replaced during the run, it is made and taken again at the next save.
      BackupFolderGuard::Watch(backup);
      return true;
    case platform::FolderLock::kTaken:
      // The same cabinet started a second time (its run folder is taken too): the instance
      // check of the start-up ends this game and brings the running one to the front.
      if (platform::MutexHeldElsewhere(kGameWindowClass)) return true;
      std::fprintf(stderr,
                   "vorlax4: the backup folder %s is used by another running game; give each "
                   "cabinet its own backup folder\n",
                   backup.c_str());
      return false;
    case platform::FolderLock::kFailed: break;
  }
  std::fprintf(stderr, "vorlax4: the backup folder %s cannot be used: %s\n", backup.c_str(),
               why.c_str());
  return false;
}

// The run folder, the backup folder and the snapshot folder are made with their parents before
// the game starts: one that cannot be made ends the start-up, named with the reason, and so does
// a run folder too long for its sockets.
bool MakeFolders() {
  std::string why;
  if (!RunFolderFits(platform::RunDirectoryPath(), &why)) {
    std::fprintf(stderr, "vorlax4: cannot use the run folder %s: %s\n",
                 platform::RunDirectoryPath().c_str(), why.c_str());
    return false;
  }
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
  if (!HoldBackupFolder(backup)) return false;
  // A folder the game cannot write in, whose stored files it cannot read or without room for
  // the generations of every record would lose the run's coins and settings while the game
  // played on as if all were well.
  if (!CheckGameBackupDrive(&why)) {
    std::fprintf(stderr, "vorlax4: the backup folder %s cannot be used: %s\n", backup.c_str(),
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
    // Wired as the operator's stored settings ask, with card readers for a script's cards.
    PanelScript* script = LoadPanelScript();
    InstallLauncherCabinet(script, platform::Settings().wideDisplay);
    playedScript = script;
    SceneManager::SetStartObserver(NoteSceneStart);
    NameEntry::SetStartObserver(NoteNameEntryStart);
    hooks.beforeJvsPoll = SimCabinet::FinishExchangeThenUpdatePanel;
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
  platform::OutliveClosedOutput();
  platform::SetInstanceHandle(static_cast<uintptr_t>(getpid()));
  const Launch launch = ReadSettings(argc, argv);
  if (launch == Launch::kUsageShown) return kExitDone;
  if (launch == Launch::kRefused) return kExitBadOption;
  if (!MakeFolders()) return kExitStartFailed;
  platform::EndOnHangUpAsOnTerminate();
  return RunGame();
}
