// Plays the built vorlax4 headless through a panel script kept beside this test: a coin and a
// start lead through the mode select, the character select and the versus screen into a battle
// against the computer. The debug output names every scene as it starts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "arcade/bookkeeping/ConfigRecord.h"
#include "platform/system/ExecutableDirectory.h"
#include "platform/system/LaunchSettings.h"
#include "support/ScratchDirectory.h"

namespace {

const char kScript[] = "tests/framework/scripts/arcade-against-computer.txt";
// Up to the battle's first frames of fighting.
constexpr int kFrames = 1600;

std::filesystem::path SourceRoot() {
  std::filesystem::path here = std::filesystem::current_path();
  for (int i = 0; i < 4 && !std::filesystem::exists(here / kScript); ++i) here = here.parent_path();
  return here;
}

pid_t Spawn(const std::vector<std::string>& arguments, const std::string& log) {
  const pid_t child = fork();
  if (child != 0) return child;
  const int output = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(output, 1);
  dup2(output, 2);
  const std::string program = platform::ExecutableDirectory() + "/game/vorlax4";
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

int WaitFor(pid_t process, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    int status = 0;
    if (waitpid(process, &status, WNOHANG) == process) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(process, SIGKILL);
      waitpid(process, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::string ReadAll(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// "12 ArcadeFlow 4" for every "scene 12 ArcadeFlow starts (parameter 4)" line, in order.
std::vector<std::string> SceneStarts(const std::string& log) {
  static const std::regex kLine(R"(scene (\d+) (\w+) starts \(parameter (-?\d+)\))");
  std::vector<std::string> starts;
  for (std::sregex_iterator it(log.begin(), log.end(), kLine), end; it != end; ++it) {
    starts.push_back((*it)[1].str() + " " + (*it)[2].str() + " " + (*it)[3].str());
  }
  return starts;
}

// The operator's settings of the run, stored where the game reads them: one round against the
// hardest computer, heaviest damage and the fastest clock, so the match is short.
void StoreShortMatchSettings(const std::string& backup) {
  std::filesystem::create_directories(backup);
  platform::LaunchSettings& settings = platform::Settings();
  const std::string kept = settings.backupDir;
  settings.backupDir = backup;
  ConfigRecord config;
  config.difficulty = 7;
  config.damageLevel = 3;
  config.timeSpeed = 3;
  config.cpuRounds = 1;
  config.continuePlay = 1;
  EXPECT_EQ(config.Save(ConfigRecord::kBaseName, ConfigRecord::kExtension, true), 1);
  settings.backupDir = kept;
}

}  // namespace

TEST(GameFlowRun, ACoinAndAStartLeadThroughTheMenusIntoABattleAgainstTheComputer) {
  ScratchDirectory scratch;
  const std::string shots = scratch.File("shots");
  std::filesystem::create_directory(shots);
  StoreShortMatchSettings(scratch.File("backup"));
  const std::string script = (SourceRoot() / kScript).string();
  ASSERT_TRUE(std::filesystem::exists(script)) << script;

  const pid_t game = Spawn({"--headless", "--frames", std::to_string(kFrames), "--snapshot-dir",
                            shots, "--snapshot-every", "100", "--run-dir", scratch.File("run"),
                            "--backup-dir", scratch.File("backup"), "--panel-script", script},
                           scratch.File("log"));
  ASSERT_EQ(WaitFor(game, 3600.0), 0) << ReadAll(scratch.File("log"));
  const std::string log = ReadAll(scratch.File("log"));
  EXPECT_EQ(log.find("runtime error"), std::string::npos) << log;
  EXPECT_EQ(log.find("cannot load"), std::string::npos) << log;

  // The mode select, the arcade flow's new game, the select, the versus screen and the battle.
  const std::vector<std::string> expected = {"11 ModeSelect 0", "12 ArcadeFlow 0",
                                             "13 ArcadeSelect 0", "14 ArcadeLoading 0",
                                             "15 ArcadeBattle 0"};
  EXPECT_EQ(SceneStarts(log), expected) << log;
  EXPECT_TRUE(std::filesystem::exists(shots + "/frame-000200.png"));
  EXPECT_TRUE(std::filesystem::exists(shots + "/frame-001500.png"));
}
