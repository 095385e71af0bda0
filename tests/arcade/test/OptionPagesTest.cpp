/*
 * Checks the coin, system, game, close and NESYS option pages of the operator test menu through
 * TestMenuFixture. Each test sets config_ before Start, opens a page by menu captions and presses
 * cabinet buttons. It then reads back the menu's working ConfigRecord, each row's enabled flag and
 * range, and the drawn text. Edits stay in the working record until EXIT stores them, which
 * StoredConfig shows. NesysSettingsTest adds frame counting against the fixture's fake network_,
 * whose counters, answer flags and state let each test steer and observe the connection.
 */
#include <gtest/gtest.h>

#include "arcade/test/NesysSettingsPage.h"
#include "arcade/test/TestMenuFixture.h"

namespace {

class OptionPagesTest : public TestMenuFixture {
 protected:
  void Open(const char* caption) {
    Start();
    Choose(caption);
    Frame();
  }
  // Finds a row by caption on the current option page. If none matches, it records a failure and
  // returns row 0, so the test carries on instead of crashing.
  const TestOptionRow& RowNamed(const std::string& caption) const {
    const TestOptionPage* page = OptionPage();
    for (int32_t i = 0; i < page->RowCount(); ++i) {
      if (caption == page->Row(i).caption) return page->Row(i);
    }
    ADD_FAILURE() << "no row " << caption;
    return page->Row(0);
  }
  // The menu's working copy, as opposed to StoredConfig, which changes only when EXIT stores the
  // page.
  ConfigRecord& Working() { return menu_->Working(); }
};

// ---- COIN OPTIONS ----

TEST_F(OptionPagesTest, ContinuePriceFollowsTheCoinAndCreditRows) {
  Open("COIN OPTIONS");
  // COIN 1: CONTINUE fixed at 1.
  EXPECT_EQ(RowNamed("CONTINUE").enabled, 0);
  EXPECT_EQ(RowNamed("CREDIT").enabled, 1);
  Press(kCabinetRight);
  Press(kCabinetRight);  // COIN 3
  const TestOptionRow& cont = RowNamed("CONTINUE");
  EXPECT_EQ(cont.enabled, 1);
  EXPECT_EQ(cont.minimum, 1);
  // The continue range runs from 1 up to the coin count, which is 3 here.
  EXPECT_EQ(cont.maximum, 3);
  MoveTo("CONTINUE");
  Press(kCabinetLeft);  // wraps to 3
  EXPECT_EQ(Working().continuePrice, 3);
  MoveTo("CREDIT");
  Press(kCabinetRight);  // CREDIT 2: a continue costs exactly the coins of a credit
  EXPECT_EQ(RowNamed("CONTINUE").enabled, 0);
  // The greyed row keeps 3, the coin count, as its value.
  EXPECT_EQ(RowNamed("CONTINUE").value, 3);
  EXPECT_EQ(Working().creditsPerCoinUnit, 2);
  EXPECT_EQ(Working().continuePrice, 3);
  MoveTo("COIN");
  Press(kCabinetLeft);  // COIN 2 with CREDIT 2: CONTINUE fixed at 2
  // Lowering the coins to 2 pulls the fixed continue price from 3 down to 2.
  EXPECT_EQ(Working().continuePrice, 2);
  EXPECT_EQ(Working().coinsPerCredit, 2);
}

TEST_F(OptionPagesTest, FreePlayGreysThePricesAndKeepsThem) {
  config_.coinsPerCredit = 4;
  config_.continuePrice = 2;
  Open("COIN OPTIONS");
  // Free play greys the three price rows but leaves their values in the working record untouched.
  MoveTo("FREE PLAY");
  Press(kCabinetRight);
  EXPECT_EQ(Working().freePlay, 1);
  for (const char* row : {"COIN", "CREDIT", "CONTINUE"}) EXPECT_EQ(RowNamed(row).enabled, 0) << row;
  Frame();
  EXPECT_NE(screen_.Find("4 COIN(S)"), nullptr);
  EXPECT_EQ(screen_.Find("4 COIN(S)")->colour, kTestGrey);
  EXPECT_EQ(Working().coinsPerCredit, 4);
  EXPECT_EQ(Working().continuePrice, 2);
  // Grey rows take no keys.
  MoveTo("COIN");
  Press(kCabinetRight);
  EXPECT_EQ(Working().coinsPerCredit, 4);
}

// On entry, 12 coins are brought down to 9 and 0 credits up to 1, while a continue price of 7 is
// left as is. EXIT then stores the corrected coin count.
TEST_F(OptionPagesTest, DamagedPricesAreBroughtIntoRangeBeforeTheyAreStored) {
  config_.coinsPerCredit = 12;
  config_.creditsPerCoinUnit = 0;
  config_.continuePrice = 7;
  Open("COIN OPTIONS");
  EXPECT_EQ(Working().coinsPerCredit, 9);
  EXPECT_EQ(Working().creditsPerCoinUnit, 1);
  EXPECT_EQ(Working().continuePrice, 7);
  Choose("EXIT");
  EXPECT_EQ(StoredConfig().coinsPerCredit, 9);
}

TEST_F(OptionPagesTest, FactorySettingRestoresThePrices) {
  config_.coinsPerCredit = 5;
  config_.creditsPerCoinUnit = 3;
  config_.continuePrice = 5;
  config_.freePlay = 1;
  Open("COIN OPTIONS");
  // FACTORY SETTING stays on the page, sets every price to 1, clears free play and enables the
  // COIN row again.
  Choose("FACTORY SETTING");
  EXPECT_EQ(PageId(), kTestCoinOptions);
  EXPECT_EQ(Working().coinsPerCredit, 1);
  EXPECT_EQ(Working().creditsPerCoinUnit, 1);
  EXPECT_EQ(Working().continuePrice, 1);
  EXPECT_EQ(Working().freePlay, 0);
  EXPECT_EQ(RowNamed("COIN").enabled, 1);
}

// ---- SYSTEM, GAME and CLOSE ----

TEST_F(OptionPagesTest, NoLanCabinetGreysTheLanRowsAndTurnsModeSelectOff) {
  Open("SYSTEM OPTIONS");
  // The peer type row comes first and cycles MASTER, SLAVE, NO LAN, then back to MASTER.
  Press(kCabinetRight);  // SLAVE
  EXPECT_EQ(Working().peerType, kPeerSlave);
  EXPECT_EQ(RowNamed("GROUP ID").enabled, 1);
  Press(kCabinetRight);  // NO LAN
  EXPECT_EQ(Working().peerType, kPeerNoLan);
  // NO LAN forces mode select off as well as greying the three LAN rows.
  EXPECT_EQ(Working().modeSelect, 0);
  for (const char* row : {"MATCH TYPE", "GROUP ID", "MODE SELECT"}) {
    EXPECT_EQ(RowNamed(row).enabled, 0) << row;
  }
  Press(kCabinetRight);  // wraps to MASTER
  EXPECT_EQ(Working().peerType, kPeerMaster);
  EXPECT_EQ(RowNamed("MODE SELECT").enabled, 1);
  MoveTo("GROUP ID");
  // LEFT on GROUP ID from its starting value gives 7.
  Press(kCabinetLeft);
  EXPECT_EQ(Working().groupId, 7);
  Frame();
  EXPECT_NE(screen_.Find("H"), nullptr);
}

TEST_F(OptionPagesTest, GameOptionsStoreTheTableValues) {
  config_.cpuRounds = 4;  // not offered: shown as the first entry
  Open("GAME OPTIONS");
  EXPECT_NE(screen_.Find("4/MEDIUM"), nullptr);
  EXPECT_NE(screen_.Find("NONE"), nullptr);
  EXPECT_EQ(RowNamed("CPU ROUND").value, 0);
  EXPECT_EQ(Working().cpuRounds, 1) << "what the row shows is what is stored";
  MoveTo("CPU ROUND");
  // RIGHT then LEFT comes back to the first entry, so the stored value stays 1.
  Press(kCabinetRight);
  Press(kCabinetLeft);
  EXPECT_EQ(Working().cpuRounds, 1);
  MoveTo("WIN LIMIT");
  Press(kCabinetLeft);  // wraps to 30
  EXPECT_EQ(Working().winLimit, 30);
  Press(kCabinetLeft);
  EXPECT_EQ(Working().winLimit, 25);
  MoveTo("ADVERTISE SOUND");
  Press(kCabinetRight);
  EXPECT_EQ(Working().advertiseSound, 2);
  Frame();
  EXPECT_NE(screen_.Find("HALF"), nullptr);
  // FACTORY SETTING also resets difficulty, which this test never changed.
  Choose("FACTORY SETTING");
  EXPECT_EQ(Working().winLimit, 0);
  EXPECT_EQ(Working().cpuRounds, 3);
  EXPECT_EQ(Working().advertiseSound, 1);
  EXPECT_EQ(Working().difficulty, 3);
}

TEST_F(OptionPagesTest, SettingsOutOfRangeAreCorrectedOnEntry) {
  // An hour of 40 and a minute of 7 are reset to 0 when the page opens, while a countdown of 15 is
  // kept. EXIT stores the corrected hour.
  config_.cardOffHour = 40;
  config_.cardOffMinute = 7;
  config_.countdownMinutes = 15;
  Start();
  Choose("NETWORK OPTIONS");
  Choose("CLOSE SETTINGS");
  EXPECT_EQ(Working().cardOffHour, 0);
  EXPECT_EQ(Working().cardOffMinute, 0);
  EXPECT_EQ(Working().countdownMinutes, 15);
  Choose("EXIT");
  EXPECT_EQ(StoredConfig().cardOffHour, 0);
}

TEST_F(OptionPagesTest, CloseTimesAreEditableOnlyWithCardOff) {
  Start();
  Choose("NETWORK OPTIONS");
  Choose("CLOSE SETTINGS");
  Frame();
  // CARD OFF TIME is grey until CARD OFF is switched on. After that, DOWN steps through hour,
  // minute and countdown, and LEFT wraps the hour to 23 and the minute to 55.
  EXPECT_EQ(RowNamed("CARD OFF TIME").enabled, 0);
  Press(kCabinetRight);  // CARD OFF ON
  EXPECT_EQ(RowNamed("CARD OFF TIME").enabled, 1);
  Press(kCabinetDown);
  Press(kCabinetLeft);  // 23 H
  Press(kCabinetDown);
  Press(kCabinetLeft);  // 55 M
  Press(kCabinetDown);
  Press(kCabinetRight);  // 20 MINUTES BEFORE
  EXPECT_EQ(Working().cardOff, 1);
  EXPECT_EQ(Working().cardOffHour, 23);
  EXPECT_EQ(Working().cardOffMinute, 55);
  EXPECT_EQ(Working().countdownMinutes, 20);
  Frame();
  EXPECT_NE(screen_.Find("23 H"), nullptr);
  EXPECT_NE(screen_.Find("55 M"), nullptr);
  EXPECT_NE(screen_.Find("20 MINUTES BEFORE"), nullptr);
  // EXIT returns to NETWORK OPTIONS and stores the edited times.
  Choose("EXIT");
  EXPECT_EQ(PageId(), kTestNetworkOptions);
  const ConfigRecord stored = StoredConfig();
  EXPECT_EQ(stored.cardOffHour, 23);
  EXPECT_EQ(stored.cardOffMinute, 55);
}

// ---- NESYS SETTINGS ----

class NesysSettingsTest : public OptionPagesTest {
 protected:
  // Opens NESYS SETTINGS through the menu, which starts the fake LAN once.
  void OpenNesys() {
    Start();
    Choose("NETWORK OPTIONS");
    Choose("NESYS SETTINGS");
  }
  int32_t State() const {
    return static_cast<const NesysSettingsPage*>(menu_->Page())->State();
  }
  // Each Frame is one cabinet frame, so the frame counts in these tests stand for time.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
};

// No connect after 30 frames but one after 70. The page is still connecting 580 frames later and
// has timed out within 20 more. On timeout it disconnects once and stops being busy.
TEST_F(NesysSettingsTest, ServiceThatNeverAnswersTimesOutAfterTenSeconds) {
  OpenNesys();
  EXPECT_EQ(network_.lanStarts, 1);
  Frames(30);
  EXPECT_EQ(network_.connects, 0) << "a second passes before connecting";
  EXPECT_EQ(screen_.At(176), "STATUS:|CONNECTING");
  EXPECT_TRUE(OptionPage()->IsBusy());
  Frames(40);
  EXPECT_EQ(network_.connects, 1);
  EXPECT_EQ(State(), kNesysSettingsConnecting);
  Frames(580);  // 590 frames after connecting
  EXPECT_EQ(State(), kNesysSettingsConnecting);
  Frames(20);
  EXPECT_EQ(State(), kNesysSettingsTimeOut);
  EXPECT_EQ(network_.disconnects, 1);
  const DrawnText* status = screen_.Find("TIMEOUT");
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->colour, kTestRed);
  EXPECT_FALSE(OptionPage()->IsBusy());
}

TEST_F(NesysSettingsTest, OnlineShowsTheServicesAddressesAndLocation) {
  network_.answerConnect = true;
  network_.texts.locationName = "ARCADE NORTH";
  network_.texts.locationAddress = "1-2-3 HARBOUR ST";
  network_.texts.globalAddress = "203.0.113.7";
  network_.texts.ipAddress = "192.168.1.20";
  // The 12-character MAC is expected in pairs joined by colons, and the location texts in square
  // brackets.
  network_.texts.mac = "0011AABBCCDD";
  network_.texts.serviceVersion = "2.10";
  network_.texts.clientVersion = "1.00";
  OpenNesys();
  Frames(70);
  EXPECT_EQ(State(), kNesysSettingsOnline);
  EXPECT_EQ(network_.addressRequests, 1);
  EXPECT_FALSE(OptionPage()->IsBusy());
  EXPECT_EQ(screen_.At(176), "STATUS:|ONLINE");
  EXPECT_EQ(screen_.At(208), "LOCATION NAME:|[ARCADE NORTH]");
  EXPECT_EQ(screen_.At(224), "LOCATION ADDRESS:|[1-2-3 HARBOUR ST]");
  EXPECT_EQ(screen_.At(240), "GLOBAL IP ADDRESS:|203.0.113.7");
  EXPECT_EQ(screen_.At(272), "IP ADDRESS:|192.168.1.20");
  EXPECT_EQ(screen_.At(304), "MAC ADDRESS:|00:11:AA:BB:CC:DD");
  EXPECT_EQ(screen_.At(384), "SERVICE VERSION:|2.10");
  EXPECT_EQ(screen_.At(400), "LIBRARY VERSION:|1.00");
  const DrawnText* caption = screen_.Find("STATUS:");
  EXPECT_EQ(caption->flags, 18);
  EXPECT_EQ(caption->x, -12);
  // More than 60 service updates over 70 frames, so the page keeps updating the service on nearly
  // every frame.
  EXPECT_GT(network_.updates, 60);
}

TEST_F(NesysSettingsTest, ExitWhileOnlineWaitsForTheDisconnection) {
  network_.answerConnect = true;
  network_.answerDisconnect = false;
  OpenNesys();
  Frames(70);
  // EXIT while online does not leave at once. The page disconnects, shows TERMINATING and waits
  // until the fake service reports stopped. Only then does it stop the LAN, store the config once
  // and return.
  Choose("EXIT");
  EXPECT_EQ(PageId(), kTestNesysSettings);
  Frames(3);
  EXPECT_EQ(network_.disconnects, 1);
  EXPECT_EQ(screen_.At(176), "STATUS:|TERMINATING");
  EXPECT_EQ(PageId(), kTestNesysSettings);
  network_.state = kTestServiceStopped;
  Frames(3);
  EXPECT_EQ(PageId(), kTestNetworkOptions);
  EXPECT_EQ(network_.lanStops, 1);
  EXPECT_EQ(ConfigGenerations(), 1);
}

TEST_F(NesysSettingsTest, SwitchingOffDisconnectsAndFactorySettingConnectsAgain) {
  network_.answerConnect = true;
  OpenNesys();
  Frames(70);
  // OFF takes the page offline within three frames. FACTORY SETTING turns the service back on and
  // goes straight to the pending state, which leads to a second connect.
  Press(kCabinetLeft);  // OFF
  EXPECT_EQ(Working().networkService, 0);
  Frames(3);
  EXPECT_EQ(State(), kNesysSettingsOffline);
  EXPECT_EQ(screen_.At(176), "STATUS:|OFFLINE");
  Choose("FACTORY SETTING");
  EXPECT_EQ(Working().networkService, 1);
  EXPECT_EQ(State(), kNesysSettingsConnectPending);
  Frames(70);
  EXPECT_EQ(State(), kNesysSettingsOnline);
  EXPECT_EQ(network_.connects, 2);
}

TEST_F(NesysSettingsTest, FailedServiceShowsError) {
  OpenNesys();
  Frames(62);
  // A failed service state reported during connection turns the status to ERROR within two frames.
  network_.state = kTestServiceFailed;
  Frames(2);
  EXPECT_EQ(State(), kNesysSettingsError);
  EXPECT_EQ(screen_.Find("ERROR")->colour, kTestRed);
}

}  // namespace
