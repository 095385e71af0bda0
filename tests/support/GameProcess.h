#pragma once
// The built game program as a process of its own: started with its output going into a log
// file, waited for with a time limit, its log read back.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "arcade/bookkeeping/ConfigRecord.h"
#include "platform/system/ExecutableDirectory.h"
#include "platform/system/LaunchSettings.h"

// Writes `config` as the saved settings of a cabinet whose backup folder is `backup` (made when
// missing), so the game started on that folder boots with them.
inline void StoreCabinetSettings(const std::string& backup, const ConfigRecord& config) {
  std::filesystem::create_directories(backup);
  platform::LaunchSettings& settings = platform::Settings();
  const std::string kept = settings.backupDir;
  settings.backupDir = backup;
  ConfigRecord stored;
  stored.CopyFrom(config);
  stored.Save(ConfigRecord::kBaseName, ConfigRecord::kExtension, true);
  settings.backupDir = kept;
}

inline std::string GameProgram() { return platform::ExecutableDirectory() + "/game/vorlax4"; }

// Where a started program's standard output and error go: into a log file, onto a descriptor
// of the test's, or nowhere (both closed, as a careless supervisor may start it).
struct ProgramOutput {
  std::string log;       // when not empty: this file, made anew
  int descriptor = -1;   // else, when not -1: this descriptor
};

// Starts `program` with `arguments`, its standard output and error going to `output`, in the
// current folder or in `folder` when one is given; the process id, or -1 when it cannot be
// started. `environment` holds NAME=VALUE entries that are added to this process's own
// environment or replace its entries of the same name, and bare NAMEs that leave that entry out.
inline pid_t SpawnProgram(std::string program, const std::vector<std::string>& arguments,
                          const ProgramOutput& output, const std::string& folder = std::string(),
                          const std::vector<std::string>& environment = {}) {
  std::vector<char*> envp;
  for (const std::string& entry : environment) {
    if (entry.find('=') != std::string::npos) envp.push_back(const_cast<char*>(entry.c_str()));
  }
  for (char** inherited = environ; *inherited != nullptr; ++inherited) {
    const std::string entry = *inherited;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& own : environment) {
      replaced = replaced || own == name || own.rfind(name + "=", 0) == 0;
    }
    if (!replaced) envp.push_back(*inherited);
  }
  envp.push_back(nullptr);
  std::vector<char*> argv;
  argv.push_back(program.data());
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  if (!output.log.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  } else if (output.descriptor >= 0) {
    posix_spawn_file_actions_adddup2(&actions, output.descriptor, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output.descriptor, STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, STDERR_FILENO);
  }
  pid_t child = -1;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? child : -1;
}

inline pid_t SpawnProgram(std::string program, const std::vector<std::string>& arguments,
                          const std::string& log, const std::string& folder = std::string(),
                          const std::vector<std::string>& environment = {}) {
  return SpawnProgram(std::move(program), arguments, ProgramOutput{log}, folder, environment);
}

// Starts the game with `arguments`, its standard output and error into `log` (in `folder` when
// one is given); the process id, or -1 when it cannot be started. The program is started anew
// (not a forked copy of the test), so nothing of the test's threads can hold it up.
inline pid_t SpawnGame(const std::vector<std::string>& arguments, const std::string& log,
                       const std::string& folder = std::string()) {
  return SpawnProgram(GameProgram(), arguments, log, folder);
}

// The process's exit status once it ended; -1 when it did not end by itself (killed by a signal,
// or killed here because `seconds` passed first).
inline int WaitForExit(pid_t process, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    int status = 0;
    if (waitpid(process, &status, WNOHANG) == process) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(process, SIGKILL);
      waitpid(process, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// True once the process has ended; it is left to be waited for (WaitForExit still gives its
// status).
inline bool HasEnded(pid_t process) {
  siginfo_t ended{};
  return waitid(P_PID, process, &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == process;
}

// Polls `condition` until it holds; false when `seconds` passed first. A wall-clock limit is only
// a safety net for a process that hangs: what a test checks is counted in the program's frames.
template <typename Condition>
bool WaitUntil(Condition condition, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A LAN port of this test program's own, so that the boot's master search of a spawned cabinet
// does not meet another cabinet of a test running beside it.
inline std::string OwnLanPort() { return std::to_string(40000 + ::getpid() % 20000); }

inline std::string ReadTextFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}
