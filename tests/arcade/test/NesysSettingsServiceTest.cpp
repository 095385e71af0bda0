// NESYS SETTINGS over the real network-service adapter, talking to the simulated service.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "arcade/input/CabinetInput.h"
#include "arcade/test/NesysSettingsPage.h"
#include "arcade/test/TestMenuFixture.h"
#include "net/nesys/NesysAdapter.h"
#include "tests/net/nesys/NesysServiceFixture.h"

namespace {

// Runs the NESYS SETTINGS page against the simulated service through the real NesysAdapter. Frames
// are paced in real time because RunUntil sleeps between them.
class NesysSettingsServiceTest : public NesysServiceFixture {
 protected:
  // The adapter is started before any menu opens. Input is cleared so no buttons held over from
  // another test reach the first frame.
  void SetUp() override {
    NesysServiceFixture::SetUp();
    ASSERT_EQ(NesysAdapter::Instance().Start(), kOk);
    CabinetInput::Instance().Clear();
    services_.screen = &screen_;
    services_.sound = &sound_;
    services_.network = &NesysTestNetworkService();
  }
  void TearDown() override {
    // The menu is deleted before the adapter shuts down, so no page is still using the adapter
    // when it stops.
    delete menu_;
    menu_ = nullptr;
    CabinetInput::Instance().Clear();
    NesysAdapter::Instance().Shutdown();
    NesysServiceFixture::TearDown();
  }
  // Frames at the cabinet's pace until done holds (at most twelve seconds).
  bool RunUntil(const std::function<bool()>& done) {
    // done is checked after each frame, so it sees what that frame drew, and it can end the wait
    // early.
    for (int frame = 0; frame < 720; ++frame) {
      Frame();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    return false;
  }
  // The screen is cleared before each update, so screen_ holds only what this frame drew.
  int32_t Frame(uint32_t held = 0) {
    CabinetInput::Instance().Feed(held, 0);
    screen_.Clear();
    return menu_->Update();
  }
  // One frame with the mask held, then one with nothing held, so each call counts as a single
  // press.
  void Press(uint32_t mask) {
    Frame(mask);
    Frame(0);
  }
  // Opens the pages directly by id rather than through menu choices.
  void OpenNesysSettings() {
    TestMenu::Start(&menu_, services_, config_);
    menu_->OpenPage(kTestNetworkOptions);
    menu_->OpenPage(kTestNesysSettings);
  }
  int32_t State() const {
    return static_cast<const NesysSettingsPage*>(menu_->Page())->State();
  }

  BackupFolder folder_;
  RecordingScreen screen_;
  RecordingSound sound_;
  TestMenuServices services_;
  ConfigRecord config_;
  // Owned by the fixture and deleted in TearDown.
  TestMenu* menu_ = nullptr;
};

TEST_F(NesysSettingsServiceTest, ConnectsShowsTheLocationAndDisconnects) {
  ASSERT_TRUE(StartService());
  OpenNesysSettings();
  // Waits out the start and connecting states; the page must then be online.
  ASSERT_TRUE(RunUntil([this] { return State() != kNesysSettingsConnectPending &&
                                       State() != kNesysSettingsConnecting &&
                                       State() != kNesysSettingsStart; }));
  ASSERT_EQ(State(), kNesysSettingsOnline);
  EXPECT_EQ(screen_.At(176), "STATUS:|ONLINE");
  EXPECT_EQ(screen_.At(208), "LOCATION NAME:|[VORLAX ARCADE NORTH]");
  // The addresses arrive with the service's answers.
  EXPECT_TRUE(RunUntil([this] { return screen_.At(272) != "IP ADDRESS:"; })) << screen_.At(272);
  EXPECT_TRUE(RunUntil([this] { return screen_.At(384) == "SERVICE VERSION:|vxnesys 1.0"; }));
  EXPECT_NE(screen_.At(400), "LIBRARY VERSION:");
  // OFF disconnects.
  Press(kCabinetLeft);
  EXPECT_EQ(menu_->Working().networkService, 0);
  ASSERT_TRUE(RunUntil([this] { return State() == kNesysSettingsOffline; })) << State();
  EXPECT_EQ(NesysAdapter::Instance().GetState(), kNesysOffline);
  EXPECT_EQ(screen_.At(176), "STATUS:|OFFLINE");
}

TEST_F(NesysSettingsServiceTest, WithoutAServiceTheStatusShowsError) {
  OpenNesysSettings();
  // With no service started, the page must end in ERROR rather than TIMEOUT, and it is no longer
  // busy.
  ASSERT_TRUE(RunUntil([this] { return State() == kNesysSettingsError ||
                                       State() == kNesysSettingsTimeOut; }));
  EXPECT_EQ(State(), kNesysSettingsError);
  const DrawnText* status = screen_.Find("ERROR");
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->colour, kTestRed);
  EXPECT_FALSE(static_cast<const TestOptionPage*>(menu_->Page())->IsBusy());
}

}  // namespace
