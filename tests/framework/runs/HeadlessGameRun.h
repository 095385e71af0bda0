#pragma once
// Runs the built vorlax4 headless on the simulated cabinet, played by a panel script kept in the
// repository, and reads back what the run wrote: its log, in which the debug output names each
// scene as it starts, and its snapshots. The operator's settings of the run are stored in the
// run's own backup folder before it starts.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "arcade/bookkeeping/ConfigRecord.h"
#include "support/ScratchDirectory.h"

class HeadlessGameRun {
 public:
  // `script` is the panel script's path below the source tree. The snapshots go to a scratch
  // folder, or to $VORLAX_RUN_SHOTS/<shotsName> when that variable names a folder to keep them in.
  HeadlessGameRun(const char* script, const char* shotsName);

  // Launcher options the run adds to its own (such as "--display", "4:3").
  void AddOptions(const std::vector<std::string>& options) {
    options_.insert(options_.end(), options.begin(), options.end());
  }
  // Where the game reads them: the run's backup folder.
  void StoreSettings(const ConfigRecord& config);
  // The run's backup folder, where the game keeps its settings, bookkeeping and rankings.
  std::string BackupFolder() const { return scratch_.File("backup"); }
  // The run's run folder, where the game looks for the network service's pipe.
  std::string RunFolder() const { return scratch_.File("run"); }

  // Plays the script from power-on. The run ends when the scene starts `until` have come in a
  // row (see SceneStarts) and `shotsAfter` more snapshots were written since (the game is then
  // asked to quit, as a termination signal does), or at `frameLimit` frames; `timeoutSeconds` is
  // only a safety net, whose expiry kills the game and says what the run was waiting for. The
  // game's exit status: 0 for a clean end, -1 for a killed run.
  int Run(const std::vector<std::string>& until, int32_t shotsAfter, int64_t frameLimit,
          int32_t snapshotEvery, double timeoutSeconds);

  bool HasScript() const;
  const std::string& ScriptPath() const { return script_; }
  std::string Log() const;
  // "12 ArcadeFlow 4" for every "scene 12 ArcadeFlow starts (parameter 4)" line, in order.
  std::vector<std::string> SceneStarts() const;
  // The scene starts from the first start of the title on, at most `count` of them: the screens
  // before it are the boot's and the attract loop's, which the runs do not check.
  std::vector<std::string> StartsFromTitle(size_t count) const;
  // The snapshot files' names, in frame order.
  std::vector<std::string> Snapshots() const;
  const std::string& ShotsFolder() const { return shots_; }

 private:
  pid_t Spawn(int64_t frameLimit, int32_t snapshotEvery) const;
  bool Reached(const std::vector<std::string>& until) const;
  std::string Awaited(const std::vector<std::string>& until) const;

  ScratchDirectory scratch_;
  std::string script_;
  std::string shots_;
  std::vector<std::string> options_;
};

// The folder the game reads the network service's downloads from: "content" beside it.
std::string GameContentFolder();

// A cabinet that plays alone, so the boot does not search the LAN for a master, with one round
// against the hardest computer, the heaviest damage and the fastest clock: a scripted player's
// match is short and lost. `continuePlay` 0 ends the game at once; 1 offers the continue.
inline ConfigRecord ShortLostGameSettings(int32_t continuePlay) {
  ConfigRecord config;
  config.peerType = kPeerNoLan;
  config.difficulty = 7;
  config.damageLevel = 3;
  config.timeSpeed = 3;
  config.cpuRounds = 1;
  config.continuePlay = continuePlay;
  return config;
}

// A message of the audio kit: a line that begins with its code, "E" (error) or "W" (warning) and
// at least six digits, then a letter, a colon or the line's end.
inline bool IsAudioKitMessage(const std::string& line) {
  if (line.size() < 7 || (line[0] != 'E' && line[0] != 'W')) return false;
  size_t digits = 1;
  while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
  if (digits < 7) return false;
  if (digits < line.size() && line[digits] >= 'A' && line[digits] <= 'Z') ++digits;
  return digits == line.size() || line[digits] == ':';
}

// Fails the test on any sign of a fault in the program's log: a sanitizer report, a file that
// could not be loaded, a suspended game, a panel script still waiting for its screen or its name
// entry, or an error or warning of the audio kit.
inline void ExpectCleanLog(const std::string& log) {
  for (const char* sign :
       {"runtime error", "cannot load", "game suspended", "panel script still waits for"}) {
    EXPECT_EQ(log.find(sign), std::string::npos) << sign << "\n" << log;
  }
  for (size_t start = 0; start < log.size();) {
    size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(start, end - start);
    EXPECT_FALSE(IsAudioKitMessage(line)) << "audio kit: " << line << "\n" << log;
    start = end + 1;
  }
}
