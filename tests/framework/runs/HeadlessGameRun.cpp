/*
 * Runs the game headless as a child process and reads back what it wrote. The constructor fixes
 * the script path and empties the snapshot folder. Run spawns the game with the fixed launcher
 * arguments plus any added options, then polls every 250 ms. On each pass it collects an exit,
 * watches the log's scene starts for `until`, sends SIGTERM once enough snapshots follow, and
 * gives up at the deadline. SceneStarts, Snapshots and Awaited re-read the log file or folder on
 * every call, so they show the run as it stands at that moment.
 */
#include "framework/runs/HeadlessGameRun.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "platform/system/LaunchSettings.h"
#include "support/GameProcess.h"
#include "support/SourceTree.h"

HeadlessGameRun::HeadlessGameRun(const char* script, const char* shotsName)
    : script_(SourceTreeFile(script).string()) {
  const char* keep = std::getenv("VORLAX_RUN_SHOTS");
  // An empty VORLAX_RUN_SHOTS counts as unset, so the snapshots then stay in the scratch folder.
  shots_ = keep != nullptr && *keep != '\0' ? std::string(keep) + "/" + shotsName
                                            : scratch_.File("shots");
  // Snapshots left in a kept folder by an earlier run are removed, so Run's count starts at zero.
  // A failed removal is ignored, but create_directories throws if the folder cannot be made.
  std::error_code ignored;
  std::filesystem::remove_all(shots_, ignored);
  std::filesystem::create_directories(shots_);
}

bool HeadlessGameRun::HasScript() const { return std::filesystem::exists(script_); }

void HeadlessGameRun::StoreSettings(const ConfigRecord& config) {
  StoreCabinetSettings(scratch_.File("backup"), config);
}

pid_t HeadlessGameRun::Spawn(int64_t frameLimit, int32_t snapshotEvery) const {
  std::vector<std::string> arguments = {
      "--headless",      "--frames",          std::to_string(frameLimit),
      "--snapshot-dir",  shots_,              "--snapshot-every",
      std::to_string(snapshotEvery),          "--run-dir",
      scratch_.File("run"),                   "--backup-dir",
      scratch_.File("backup"),                "--panel-script",
      script_};
  // Added options follow the run's own arguments, so AddOptions has to come before Run to take
  // effect.
  arguments.insert(arguments.end(), options_.begin(), options_.end());
  return SpawnGame(arguments, scratch_.File("log"));
}

bool HeadlessGameRun::Reached(const std::vector<std::string>& until) const {
  const std::vector<std::string> starts = SceneStarts();
  // The sequence has to appear as consecutive starts anywhere in the log. The empty check is
  // needed because std::search finds an empty sequence at the start, which would count as reached.
  return !until.empty() &&
         std::search(starts.begin(), starts.end(), until.begin(), until.end()) != starts.end();
}

int HeadlessGameRun::Run(const std::vector<std::string>& until, int32_t shotsAfter,
                         int64_t frameLimit, int32_t snapshotEvery, double timeoutSeconds) {
  const pid_t game = Spawn(frameLimit, snapshotEvery);
  // A failed spawn, a negative pid, ends the run at once with -1.
  if (game < 0) return -1;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  size_t shotsAtLastScene = 0;
  bool lastSceneSeen = false;
  bool quitAsked = false;
  for (;;) {
    int status = 0;
    // This is checked before the deadline, so a game that already ended reports its own status. A
    // child ended by a signal gives -1.
    if (waitpid(game, &status, WNOHANG) == game) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      // Out of time, a safety net only: the run is bounded by its frames.
      std::fprintf(stderr, "the game did not end within %.0f s; it was waiting for %s\n",
                   timeoutSeconds, lastSceneSeen ? "its last snapshots" : Awaited(until).c_str());
      return WaitForExit(game, 0.0);
    }
    // The snapshot count is taken only the first time the sequence shows. For example, with 37
    // files then and shotsAfter 4, the quit comes at 41 files.
    if (!lastSceneSeen && Reached(until)) {
      lastSceneSeen = true;
      shotsAtLastScene = Snapshots().size();
    }
    // The last screen is in the snapshots: the game shuts down as it does when the cabinet's
    // power is switched off.
    if (lastSceneSeen && !quitAsked &&
        Snapshots().size() >= shotsAtLastScene + static_cast<size_t>(shotsAfter)) {
      // quitAsked keeps this to a single SIGTERM. The loop then goes on until waitpid collects the
      // exit or the deadline passes.
      kill(game, SIGTERM);
      quitAsked = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
}

// The scene starts of `until` from the first the log has not shown in that order yet.
std::string HeadlessGameRun::Awaited(const std::vector<std::string>& until) const {
  const std::vector<std::string> starts = SceneStarts();
  size_t seen = 0;
  // This tries the longest prefix of `until` first and stops at the first one the log ends with.
  // For until {A, B, C} and a log ending in A, B, seen is 2 and only "C" is listed; with no match,
  // all three are listed.
  for (size_t length = until.size(); length > 0 && seen == 0; --length) {
    if (starts.size() >= length && std::equal(until.begin(), until.begin() + length, starts.end() - length)) {
      seen = length;
    }
  }
  std::string awaited = "the scene starts";
  for (size_t i = seen; i < until.size(); ++i) awaited += " \"" + until[i] + "\"";
  return awaited;
}

std::string HeadlessGameRun::Log() const { return ReadTextFile(scratch_.File("log")); }

std::vector<std::string> HeadlessGameRun::SceneStarts() const {
  // The pattern is static so it compiles once, though the whole log is read again on each call.
  // The lazy name stops at the first " starts (parameter".
  static const std::regex kLine(R"(scene (\d+) ([\w ]+?) starts \(parameter (-?\d+)\))");
  const std::string log = Log();
  std::vector<std::string> starts;
  for (std::sregex_iterator it(log.begin(), log.end(), kLine), end; it != end; ++it) {
    starts.push_back((*it)[1].str() + " " + (*it)[2].str() + " " + (*it)[3].str());
  }
  return starts;
}

std::vector<std::string> HeadlessGameRun::StartsFromTitle(size_t count) const {
  const std::vector<std::string> starts = SceneStarts();
  // With no title start the result is empty; otherwise it holds at most `count` starts from the
  // first title on.
  auto title = std::find(starts.begin(), starts.end(), std::string("6 Title 0"));
  std::vector<std::string> kept;
  for (; title != starts.end() && kept.size() < count; ++title) kept.push_back(*title);
  return kept;
}

std::vector<std::string> HeadlessGameRun::Snapshots() const {
  std::vector<std::string> names;
  std::error_code error;
  // The error_code overload makes an unreadable or missing folder yield no names instead of
  // throwing. The names are then sorted as plain strings.
  for (const auto& entry : std::filesystem::directory_iterator(shots_, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string GameContentFolder() {
  const std::string program = GameProgram();
  // This cuts the path at its last '/', so "/opt/game/main" gives "/opt/game/content".
  return program.substr(0, program.rfind('/')) + "/content";
}
