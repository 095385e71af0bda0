// The built program as the operator starts it: vorlax4 headless on the simulated cabinet and the
// sample data, through the whole chain for 600 frames and down again. In the sanitizer build its
// exit runs the leak check, whose report would show in the output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/ExecutableDirectory.h"
#include "support/ScratchDirectory.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Runs the program with `arguments`, its output into `log`; the exit status, or -1 when it did not
// end by itself within `seconds`.
int RunProgram(const std::vector<std::string>& arguments, const std::string& log, double seconds) {
  const std::string program = platform::ExecutableDirectory() + "/game/vorlax4";
  const pid_t child = fork();
  if (child == 0) {
    const int output = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(output, 1);
    dup2(output, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

TEST(GameRun, SixHundredHeadlessFramesOnTheSimulatedCabinetEndCleanly) {
  ScratchDirectory scratch;
  const std::string log = scratch.File("vorlax4.log");
  const int status = RunProgram({"--headless", "--frames", "600", "--run-dir", scratch.File("run")},
                                log, 300.0);
  const std::string output = ReadAll(log);
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output.find("start-up failed"), std::string::npos) << output;
  // The sound layer ran with the common sound effects in their slot.
  EXPECT_NE(output.find("Game\\Sound\\GAME_SE.csb: cue-sheet slot 4, 8 cues"), std::string::npos)
      << output;
  EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
  EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
}

}  // namespace
