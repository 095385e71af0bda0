// The event battle on the built vorlax4, headless, played by the README's panel script, with the
// simulated network service serving the run's run folder and writing its files into the game's
// own content folder: a coin during the warning and START at the title lead to the mode select,
// whose fourth item is the event battle only when the service's event file was read; the
// event's character select, the versus screen and the event battle follow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/runs/HeadlessGameRun.h"
#include "net/nesys/NesysWire.h"
#include "platform/system/LaunchSettings.h"
#include "support/GameProcess.h"
#include "tools/sim/SimNesysService.h"

namespace {

const char kEventScript[] = "tools/play/event-battle.txt";

}  // namespace

TEST(EventRun, TheModeSelectOffersTheServicesEventAndItsBattleIsPlayed) {
  HeadlessGameRun run(kEventScript, "event");
  ASSERT_TRUE(run.HasScript()) << run.ScriptPath();
  ConfigRecord config;
  config.peerType = kPeerNoLan;  // the boot does not search the LAN for a master
  run.StoreSettings(config);
  const std::string savedRunDir = platform::Settings().runDir;
  platform::Settings().runDir = run.RunFolder();
  std::filesystem::create_directories(GameContentFolder());
  SimNesysService service;
  ASSERT_TRUE(service.Start(nesys::kPipeName, GameContentFolder()));
  ASSERT_TRUE(service.ContentWritten());
  const std::vector<std::string> end = {"24 EventBattle 0"};
  const int status = run.Run(end, 2, 9000, 100, 1800.0);
  service.Stop();
  platform::Settings().runDir = savedRunDir;
  ASSERT_EQ(status, 0) << run.Log();
  const std::string log = run.Log();
  ExpectCleanLog(log);
  EXPECT_NE(log.find("network service: online"), std::string::npos) << log;

  // Three presses down from the first item reach the fourth: with only three modes offered
  // they would wrap to the arcade game (12 ArcadeFlow).
  const std::vector<std::string> expected = {"6 Title 1",         "11 ModeSelect 0",  "21 EventFlow 0",
                                             "22 EventSelect 0",  "23 EventLoading 0", "24 EventBattle 0"};
  // The coin during the warning brings the title with its credit already in (parameter 1).
  const std::vector<std::string> starts = run.SceneStarts();
  const auto title = std::find(starts.begin(), starts.end(), expected[0]);
  ASSERT_NE(title, starts.end()) << log;
  const auto last = starts.end() - title > static_cast<ptrdiff_t>(expected.size()) ? title + expected.size() : starts.end();
  EXPECT_EQ(std::vector<std::string>(title, last), expected) << log;
}
