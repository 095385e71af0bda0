// The arcade system inside the running game: settings, bookkeeping and rankings come from and
// go to the backup folder, and a coin dropped on the simulated cabinet becomes a credit.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "arcade/ArcadeSystem.h"
#include "arcade/backup/BackupStore.h"
#include "arcade/bookkeeping/Bookkeeping.h"
#include "arcade/credit/CreditManager.h"
#include "framework/GameChain.h"
#include "platform/system/DebugOutput.h"
#include "platform/system/ExecutableDirectory.h"
#include "platform/system/HostPath.h"
#include "platform/system/LaunchSettings.h"

namespace {

using chain::Check;

int CoinBecomesCredit() {
  static std::string folder =
      std::filesystem::temp_directory_path().string() + "/vorlax-arcade-" + std::to_string(::getpid());
  std::filesystem::create_directories(folder);
  platform::Paths().backupRoot = folder;
  platform::Settings().lanPort = static_cast<int64_t>(40000 + ::getpid() % 20000);
  // The notice screens show the sample data's pictures.
  platform::Paths().dataRoot = platform::ExecutableDirectory() + "/game";
  static SimJvsBoard* board = [] {
    SimJvsBoard* made = SimJvsBoard::CreateLanCabinet(false).release();
    made->SetConfigurationByte(0x01);
    return made;
  }();
  static chain::Run run(board);
  Check(run.Start() == kOk, "start-up succeeds");
  Check(BackupStore::Count(u"dat", u"config") == 1, "the default settings are written");
  Check(BackupStore::Count(u"bkd", u"bookkeeping") == 1, "the cleared bookkeeping is written");
  Check(BackupStore::Count(u"rnk", u"localscore") == 1, "the default score ranking is written");
  Check(ArcadeSystem::Instance().Config().coinsPerCredit == 1, "COIN 1 by default");

  // Coins count from the notice screens on: the boot (a master's search of its group, on a
  // port of this test's own) hands over to the warning screen first.
  run.Pass();
  Check(run.PassUntil([] { return ArcadeSystem::Instance().GetMode() == kArcadeNotice; }, 6000),
        "the boot leads to the warning screen");
  board->InsertCoins(0, 0, 1);  // the one board, 1P's slot
  Check(run.PassUntil([] { return CreditManager::Instance().HasCredit(0) == 1; }, 3000),
        "a coin on the panel becomes a credit");
  run.Pass();
  Check(std::string(ArcadeSystem::Instance().GetCreditLine(0).lineText) == "CREDIT(S) 1",
        "the credit line shows the credit");
  // The notice screens take no start yet: the prompt asks to wait.
  Check(ArcadeSystem::Instance().GetCreditLine(0).promptKind == kPromptPleaseWait,
        "the prompt asks to wait for the attract loop");
  Check(Bookkeeping::Instance().Record().totals.counters[kCoins1P] == 1,
        "the coin is in the bookkeeping");
  Check(ArcadeSystem::Instance().CoinFlags()[0] == 1, "the coin asks the attract loop for the title");
  run.Finish();

  // The next start reads what this one kept.
  Bookkeeping::Instance().ResetState();
  Check(Bookkeeping::Instance().LoadRecord() == 0 &&
            Bookkeeping::Instance().Record().totals.counters[kCoins1P] == 1,
        "the coin count survives the restart");
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  run.Exit();
}

TEST(ArcadeSystemChain, CoinOnThePanelBecomesACreditAndTheRecordsAreKept) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(CoinBecomesCredit(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
