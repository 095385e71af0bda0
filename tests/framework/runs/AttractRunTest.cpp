// The attract loop on the built vorlax4, headless, with nobody playing: from power-on through the
// notices, logos, opening movie, title and demo battle to the local ranking pages, where the
// program is stopped while a page plays its music and jingle, as a stop signal or the end of a
// run's frames stops it. Its log, shut-down included, must be clean: the page's voices stop
// before its cue sheet goes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/runs/HeadlessGameRun.h"

namespace {

const char kAttractScript[] = "tests/framework/runs/scripts/attract-loop.txt";

// The cabinet plays alone, so the boot does not search the LAN for a master.
ConfigRecord AloneSettings() {
  ConfigRecord config;
  config.peerType = kPeerNoLan;
  return config;
}

}  // namespace

TEST(AttractRun, StoppedOnARankingPageTheProgramShutsDownCleanly) {
  // As on a new machine, the GL driver compiles every shader of the demo battle afresh, in this
  // process and through the game's heap; a warm shader cache would hide its share of the heap.
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
  HeadlessGameRun run(kAttractScript, "attract");
  ASSERT_TRUE(run.HasScript()) << run.ScriptPath();
  run.StoreSettings(AloneSettings());
  // Two snapshots (60 frames) into the first ranking page, with three more pages to come.
  const std::vector<std::string> end = {"7 DemoBattleEvent 0", "8 LocalRankingEvent 0"};
  ASSERT_EQ(run.Run(end, 2, 12000, 30, 3300.0), 0) << run.Log();
  const std::string log = run.Log();
  ExpectCleanLog(log);
  const std::vector<std::string> starts = run.StartsFromTitle(3);
  const std::vector<std::string> expected = {"6 Title 0", "7 DemoBattleEvent 0",
                                             "8 LocalRankingEvent 0"};
  EXPECT_EQ(starts, expected) << log;
  // The driver's compiler took its share of the heap's handles in the cold demo battle; its
  // share is not the same on every machine and driver (on some it ran a heap of 32768 handles
  // out), so the heap holds at least twice what this run needed at most.
  unsigned peak = 0, handles = 0;
  const size_t at = log.find("heap: at most ");
  ASSERT_NE(at, std::string::npos) << log;
  ASSERT_EQ(std::sscanf(log.c_str() + at, "heap: at most %u of %u handles", &peak, &handles), 2)
      << log;
  EXPECT_GE(handles, 2 * peak) << "a cold demo battle held " << peak << " of " << handles
                               << " heap handles at once";
}
