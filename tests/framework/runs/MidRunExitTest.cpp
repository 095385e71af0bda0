// A library may end the program with exit() in the middle of a run: the X library does on a lost
// display when no handler is installed, a library out of memory may too. The game main runs here
// in a child as the launcher runs it, headless on the simulated cabinet and the sample data, and
// the panel's hook calls exit() from inside the main loop a few frames after a given screen
// started: in the attract loop, while a battle against the computer loads, and in that battle.
// The game's static objects then go down without the run's shut-down. The child must end with
// the status given to exit(), and in the sanitizer build without a report (a report aborts it or
// changes its status).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>

#include "arcade/bookkeeping/ConfigRecord.h"
#include "arcade/jvs/JvsLink.h"
#include "framework/GameMain.h"
#include "platform/system/ExecutableDirectory.h"
#include "platform/system/HostPath.h"
#include "platform/system/LaunchSettings.h"
#include "scene/SceneManager.h"
#include "support/GameProcess.h"
#include "tools/sim/PanelScript.h"
#include "tools/sim/SimCabinet.h"

// A named namespace: the folder's sources may be compiled together in one file.
namespace mid_run_exit {

constexpr int kExitStatus = 7;
// Only a safety net: an exit that waits for ever (a thread nobody stopped) is ended by the alarm
// after this long, which fails the test instead of holding it up.
constexpr unsigned kExitSafetySeconds = 120;
// Also a safety net: a run that never reaches its screen ends normally after this many frames,
// which the death test reports as a run that did not exit.
constexpr int64_t kFrameLimit = 20000;
// As the launcher gives the simulated board, which answers from a thread of this process.
constexpr uint32_t kReplyTimeoutMs = 250;

struct ExitCase {
  const char* name;    // the test's name
  const char* script;  // played on the panel; empty: nobody plays
  int32_t scene;       // exit() comes `frames` frames after this scene started
  int32_t frames;
};

// The test's listings name a case, not its bytes.
void PrintTo(const ExitCase& exitCase, std::ostream* out) { *out << exitCase.name; }

// One player's game against the computer: a coin and START on the title, arcade on the mode
// select, the character and colour under the cursor.
const char kArcadeScript[] =
    "scene 6\n"
    "30 1P_COIN press\n40 1P_COIN release\n80 1P_START press\n95 1P_START release\n"
    "scene 11\n"
    "120 1P_BUTTON1 press\n135 1P_BUTTON1 release\n"
    "scene 13\n"
    "120 1P_BUTTON1 press\n135 1P_BUTTON1 release\n220 1P_BUTTON1 press\n235 1P_BUTTON1 release\n";

// Nobody plays: the notices, logos and opening movie have come and gone, and the title (6)
// shows. The versus screen (14) shows while the battle loads behind it; the battle (15) runs.
const ExitCase kCases[] = {
    {"OnTheTitleOfTheAttractLoop", "", 6, 60},
    {"WhileABattleLoads", kArcadeScript, 14, 5},
    {"InABattle", kArcadeScript, 15, 120},
};

// The child's state: static, as nothing of a run may be on a stack that exit() leaves.
const ExitCase* current = nullptr;
PanelScript script;
int64_t framesLeft = -1;  // counts down once the case's screen started; -1 before

void NoteSceneStart(int32_t id) {
  script.NoteSceneStart(id);
  if (id == current->scene && framesLeft < 0) framesLeft = current->frames;
}

// Once per pass of the main loop, inside the idle step. As in the launcher, the panel waits for
// the exchange the last poll asked for, so that every frame exchanges once however busy the
// machine is; then the exit, when its frame has come, as a library's exit() comes from inside
// the loop.
void BeforePoll() {
  SimCabinet::FinishExchangeThenUpdatePanel();
  if (framesLeft == 0) {
    std::fprintf(stderr, "exit() %s\n", current->name);
    ::alarm(kExitSafetySeconds);
    std::exit(kExitStatus);
  }
  if (framesLeft > 0) --framesLeft;
}

std::string Folder() {
  return std::filesystem::temp_directory_path().string() + "/vorlax-exit-" +
         std::to_string(::getpid());
}

// Registered before the game starts, so it runs after the game's static objects went down.
void RemoveFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(Folder(), ignored);
}

// Runs the game main until the hook ends the program; returns only when it did not.
void RunUntilExit(const ExitCase& exitCase) {
  current = &exitCase;
  std::atexit(RemoveFolder);
  platform::LaunchSettings& settings = platform::Settings();
  settings.headless = true;
  settings.pacing = false;
  settings.runDir = Folder() + "/run";
  std::filesystem::create_directories(settings.runDir);
  // A cabinet that plays alone, served by a board for each side: its boot does not look for
  // other cabinets on the LAN, where tests running beside this one may be.
  ConfigRecord alone;
  alone.peerType = kPeerNoLan;
  StoreCabinetSettings(Folder() + "/backup", alone);
  settings.backupDir = Folder() + "/backup";
  platform::Paths().dataRoot = platform::ExecutableDirectory() + "/game";
  int32_t badLine = 0;
  if (script.Parse(exitCase.script, std::strlen(exitCase.script), &badLine) != kOk) {
    std::fprintf(stderr, "the panel script's line %d is bad\n", badLine);
    return;
  }
  const bool scripted = exitCase.script[0] != '\0';
  SimCabinet::Install(scripted, true);
  if (scripted) SimCabinet::SetScript(&script);
  SceneManager::SetStartObserver(NoteSceneStart);
  JvsLink::SetReplyTimeout(kReplyTimeoutMs);
  LaunchHooks hooks;
  hooks.frameLimit = kFrameLimit;
  hooks.beforeJvsPoll = BeforePoll;
  GameMain(hooks);
  std::fprintf(stderr, "the run ended without reaching scene %d\n", exitCase.scene);
}

class MidRunExit : public testing::TestWithParam<ExitCase> {};

TEST_P(MidRunExit, EndsWithTheStatusGivenToExitAndNoSanitizerReport) {
  if (!std::filesystem::exists(platform::ExecutableDirectory() + "/game/Game")) {
    GTEST_SKIP() << "no sample data beside the test";
  }
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunUntilExit(GetParam()), testing::ExitedWithCode(kExitStatus),
              testing::AllOf(testing::HasSubstr(std::string("exit() ") + GetParam().name),
                             testing::Not(testing::HasSubstr("Sanitizer")),
                             testing::Not(testing::HasSubstr("runtime error"))));
}

INSTANTIATE_TEST_SUITE_P(GameMain, MidRunExit, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ExitCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace mid_run_exit
