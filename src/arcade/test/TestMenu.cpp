/*
 * Runs the test menu one page at a time over a working copy of the settings. Start creates the
 * single menu into *holder and opens the main menu. Update runs the current page each frame and
 * acts on the id it returns. Before moving to a lower id, it saves the working copy into the
 * stored record. OpenPage deletes the shown page before MakePage builds the next one, and passes
 * along the id of the page left.
 */
#include "arcade/test/TestMenu.h"

#include "arcade/test/BackupClearPages.h"
#include "arcade/test/BookkeepingPages.h"
#include "arcade/test/CoinOptionsPage.h"
#include "arcade/test/TestFieldOptionPage.h"
#include "arcade/test/InputTestPage.h"
#include "arcade/test/JvsStatusPage.h"
#include "arcade/test/NesysSettingsPage.h"
#include "arcade/test/ScreenTestPage.h"
#include "arcade/test/SoundTestPage.h"
#include "arcade/test/TestOptionPage.h"
#include "arcade/test/TestScreen.h"

void TestMenu::Start(TestMenu** holder, const TestMenuServices& services, ConfigRecord& config) {
  // The screen is prepared on every call, even when a menu already exists and nothing else
  // happens.
  if (services.screen != nullptr) services.screen->Prepare();
  if (*holder != nullptr) return;
  if (services.screen == nullptr || services.sound == nullptr || services.network == nullptr) return;
  *holder = new TestMenu(services, config);
  if (*holder != nullptr) (*holder)->OpenPage(kTestMainMenu);
}

TestMenu::TestMenu(const TestMenuServices& services, ConfigRecord& stored)
    : services_(services), stored_(stored) {
  // The pages edit working_; stored_ changes only in SaveSettings.
  working_.CopyFrom(stored);
}

TestMenu::~TestMenu() {
  delete page_;
  // The working copy is not saved here.
  services_.screen->Restore();
}

int32_t TestMenu::Update() {
  // Without a page (none could be made) the operator can still leave: nothing else to do here.
  if (page_ == nullptr) return 1;
  const int32_t next = page_->Update();
  if (next == kTestStay) return 0;
  // A negative id ends the menu, and the page's own id keeps the page shown.
  if (next < 0) return 1;
  const int32_t current = page_->Id();
  if (next == current) return 0;
  // When stepping back to a lower id, the settings are saved before the page is deleted.
  if (next < current) SaveSettings();
  OpenPage(next);
  return 0;
}

void TestMenu::SaveSettings() {
  stored_.CopyFrom(working_);
  // A save that fails leaves the settings held in the arcade system's record (the store has said
  // why), which plays with them and saves them again later rather than reload older ones.
  stored_.Save(ConfigRecord::kBaseName, ConfigRecord::kExtension, true);
}

void TestMenu::OpenPage(int32_t id) {
  // 0 is passed as the origin when no page is shown.
  const int32_t from = page_ != nullptr ? page_->Id() : 0;
  delete page_;
  // page_ is cleared before the new page is made, so Page() gives null while the new page is
  // built. This means it never points at a deleted page.
  page_ = nullptr;
  page_ = MakePage(id, from);
}

TestPage* TestMenu::MakePage(int32_t id, int32_t from) {
  switch (id) {
    case kTestMainMenu: return new TestMainMenuPage(*this, from);
    case kTestScreen: return new ScreenTestPage(*this);
    case kTestInput: return new InputTestPage(*this);
    case kTestSound: return new SoundTestPage(*this);
    case kTestJvsStatus: return new JvsStatusPage(*this);
    case kTestCoinOptions: return new CoinOptionsPage(*this);
    case kTestSystemOptions: return new SystemOptionsPage(*this);
    case kTestNetworkOptions: return MakeNetworkOptionsPage(*this, from);
    case kTestGameOptions: return new GameOptionsPage(*this);
    case kTestBookkeeping: return MakeBookkeepingMenuPage(*this, from);
    case kTestBackupClear: return new BackupDataClearPage(*this, from);
    case kTestExit: return new TestExitPage(*this);
    case kTestNesysSettings: return new NesysSettingsPage(*this);
    case kTestCloseSettings: return new CloseSettingsPage(*this);
    case kTestClearRanking: return new ClearConfirmPage(*this, kTestClearRanking);
    case kTestClearBookkeeping: return new ClearConfirmPage(*this, kTestClearBookkeeping);
    case kTestSummary: return new BookkeepingSummaryPage(*this);
    case kTestDailyHistogram: return new HistogramPage(*this, kTestDailyHistogram);
    case kTestMonthlyHistogram: return new HistogramPage(*this, kTestMonthlyHistogram);
    case kTestCharacterUsage: return new CharacterUsagePage(*this);
    case kTestVsDiagram: return new VsDiagramPage(*this);
    case kTestDailyDetail: return new PeriodDetailPage(*this, kTestDailyDetail);
    case kTestMonthlyDetail: return new PeriodDetailPage(*this, kTestMonthlyDetail);
    // An unknown id gives no page, so the next Update returns 1 and the menu ends.
    default: return nullptr;
  }
}
