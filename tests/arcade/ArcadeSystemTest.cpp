// The arcade system's own rules: error screen texts, the cards' closing time, the coin listener,
// and the modes as the scenes' kinds drive them, with the test menu plugged in.
#include <gtest/gtest.h>

#include <string>

#include "arcade/ArcadeErrorTable.h"
#include "arcade/ArcadeSystem.h"
#include "arcade/PlayerEntryState.h"
#include "arcade/backup/BackupStore.h"
#include "arcade/bookkeeping/Bookkeeping.h"
#include "arcade/bookkeeping/BookkeepingPeriod.h"
#include "arcade/credit/CoinSlot.h"
#include "arcade/credit/CreditManager.h"
#include "arcade/input/CabinetInput.h"
#include "platform/system/DebugOutput.h"
#include "scene/attract/BootTypeX.h"
#include "scene/SessionConfig.h"
#include "support/BackupFolder.h"
#include "support/DamagedBackupFile.h"
#include "support/FailingDrive.h"

namespace {

TEST(ArcadeErrorScreen, HeadingAndLineByStatusCode) {
  const struct {
    uint32_t code;
    const char* heading;
    const char* detail;
  } cases[] = {
      {0x80020101u, "COIN ERROR", "0100: COIN JAM"},
      {0x80020102u, "COIN ERROR", "0101: OPEN CIRCUIT"},
      {0x80020103u, "COIN ERROR", "0102: BUSY"},
      {0x80020006u, "JVS ERROR", "0005: CONNECTION OUT OF SPEC"},
      {0x80020001u, "JVS ERROR", "0000: LIBRARY ERROR"},
      {0x80020003u, "JVS ERROR", "0002: CONNECT ERROR"},
      {0x80021000u, "CABNET ERROR", "1000: GAME DATA UNREADABLE"},
      {0x80000001u, "UNKNOWN ERROR (0x80000001)", ""},
      {0x00000007u, "UNKNOWN ERROR (0x       7)", ""},
  };
  for (const auto& c : cases) {
    const ArcadeErrorLines lines = FormatArcadeError(c.code);
    EXPECT_STREQ(lines.heading, c.heading) << std::hex << c.code;
    EXPECT_STREQ(lines.detail, c.detail) << std::hex << c.code;
  }
  EXPECT_STREQ(ArcadeErrorHeading(1000), "CABNET ERROR");
  EXPECT_STREQ(ArcadeErrorHeading(2001), "NETWORK ERROR");
  EXPECT_EQ(ArcadeErrorHeading(300), nullptr);
}

// Unreadable game data names the file on a line of its own; no other fault has such a line.
TEST(ArcadeErrorScreen, UnreadableGameDataNamesTheFileUnderItsCode) {
  const char* file = "Game\\Warning\\warning_1280x720.emb";
  EXPECT_STREQ(FormatArcadeError(0x80021000u, file).file, "Game\\Warning\\warning_1280x720.emb");
  EXPECT_STREQ(FormatArcadeError(0x80021000u).file, "");
  EXPECT_STREQ(FormatArcadeError(0x80020101u, file).file, "") << "a coin jam names no file";
  EXPECT_STREQ(FormatArcadeError(0x80000001u, file).file, "");
}

// CARD OFF at 22:30 with a count-down of 15 minutes, the local clock set by hand.
class ClosingTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ConfigRecord& config = system_.Config();
    saved_.CopyFrom(config);
    config.cardOff = 1;
    config.cardOffHour = 22;
    config.cardOffMinute = 30;
    config.countdownMinutes = 15;
  }
  void TearDown() override { system_.Config().CopyFrom(saved_); }
  int32_t MinutesAt(int hour, int minute) {
    folder_.SetTime(2025, 3, 14, hour, minute, 0);
    system_.UpdateClosingTime();
    return system_.GetMinutesUntilClosing();
  }

  BackupFolder folder_;
  ArcadeSystem& system_ = ArcadeSystem::Instance();
  ConfigRecord saved_;
};

TEST_F(ClosingTimeTest, MinutesUntilClosingWrapAtMidnight) {
  EXPECT_EQ(MinutesAt(22, 10), 20);
  EXPECT_EQ(MinutesAt(22, 15), 15);
  EXPECT_EQ(MinutesAt(22, 30), 0);  // the same minute: closed, not a day away
  EXPECT_EQ(MinutesAt(22, 31), 1439);
  EXPECT_EQ(MinutesAt(0, 0), 22 * 60 + 30);
}

TEST_F(ClosingTimeTest, StatesAtTenFifteenAndThirtyPastTen) {
  const ConfigRecord& config = system_.Config();
  int32_t state = kClosingNone;
  const auto step = [&](int hour, int minute, bool online) {
    state = ArcadeSystem::NextClosingState(state, online, config.cardOff, MinutesAt(hour, minute),
                                           config.countdownMinutes);
    return state;
  };
  EXPECT_EQ(step(22, 10, true), kClosingNone);
  EXPECT_EQ(step(22, 15, true), kClosingCountdown);
  EXPECT_EQ(step(22, 29, true), kClosingCountdown);
  EXPECT_EQ(step(22, 30, true), kClosingClosed);
  EXPECT_EQ(step(22, 31, true), kClosingClosed);  // stays closed a day away from closing
  EXPECT_EQ(step(22, 32, false), kClosingNone);   // until the service goes offline
  // Offline the whole evening: nothing is ever shown.
  for (int minute : {10, 15, 30}) EXPECT_EQ(step(22, minute, false), kClosingNone);
  // CARD OFF switched off.
  state = kClosingClosed;
  EXPECT_EQ(ArcadeSystem::NextClosingState(state, true, 0, 0, 15), kClosingNone);
}

// Two coin boards that each show the coins until asked to take them.
class CoinOnEachBoard : public CoinSlotSource {
 public:
  class Board : public CoinSlot {
   public:
    uint16_t GetCoinWord() override { return coins; }
    int16_t GetCoinDecrementRequest() override { return 0; }
    int32_t RequestCoinDecrement(int16_t count) override {
      coins = static_cast<uint16_t>(coins - count);
      return 1;
    }
    uint16_t coins = 0;
  } boards[2];
  CoinSlot* GetSlot(int32_t player) override { return &boards[player == 1 ? 1 : 0]; }
};

// A test menu that remembers what it was given and ends when told to.
class FakeTestMenu : public TestMenuHolder {
 public:
  void Start(ConfigRecord& config) override {
    started = 1;
    menu = 1;
    record = &config;
  }
  int32_t Update() override {
    ++updates;
    return leave;
  }
  void Delete() override { menu = 0; }
  int32_t HasMenu() const override { return menu; }

  int32_t started = 0;
  int32_t menu = 0;
  int32_t updates = 0;
  int32_t leave = 0;
  ConfigRecord* record = nullptr;
};

// The captured debug lines that name `record` ("config.dat").
std::vector<std::string> LinesNaming(const platform::DebugCapture& capture, const char* record) {
  std::vector<std::string> lines;
  for (const std::string& text : capture.Texts()) {
    if (text.find(record) != std::string::npos) lines.push_back(text);
  }
  return lines;
}

class ArcadeModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedSession_ = CurrentSessionConfig();
    saved_.CopyFrom(system_.Config());
    system_.Config().CopyFrom(ConfigRecord());
    Bookkeeping::Instance().ResetState();
    CreditManager::Instance().SetCoinSlots(&slots_);
    CreditManager::Instance().ApplySettings(CoinSettings{}, system_.GetListener());
    CabinetInput::Instance().Clear();
    system_.SetTestMenuHolder(&menu_);
    entry_.SetSceneKind(kSceneKindNone);
    entry_.Install(new ArcadeBridge, 0);
    system_.CoinFlags()[0] = system_.CoinFlags()[1] = 0;
  }
  void TearDown() override {
    entry_.Release();
    entry_.SetSceneKind(kSceneKindNone);
    system_.SetTestMenuHolder(nullptr);
    system_.ChangeMode(kArcadeBoot);
    CreditManager::Instance().SetCoinSlots(nullptr);
    CreditManager::Instance().ApplySettings(CoinSettings{}, nullptr);
    system_.Config().CopyFrom(saved_);
    SetSessionConfig(savedSession_);
  }
  // A NO LAN cabinet of 2 coins a credit, whose settings were saved a second after older MASTER
  // ones and loaded, with the operator in the test menu.
  void NoLanCabinetInTheTestMenu() {
    ConfigRecord master;
    ASSERT_EQ(master.Save(ConfigRecord::kBaseName, ConfigRecord::kExtension, true), 1);
    folder_.SetTime(2025, 3, 14, 12, 0, 1);
    ConfigRecord noLan;
    noLan.peerType = kPeerNoLan;
    noLan.coinsPerCredit = 2;
    ASSERT_EQ(noLan.Save(ConfigRecord::kBaseName, ConfigRecord::kExtension, true), 1);
    ASSERT_EQ(system_.LoadConfig(), 1);
    ASSERT_EQ(system_.Config().peerType, kPeerNoLan);
    entry_.MoveToSceneKind(kSceneKindAttract);
    entry_.MoveToSceneKind(kSceneKindTest);
  }

  void Coin(int player) {
    slots_.boards[player].coins = 1;
    for (int frame = 0; frame < 3; ++frame) CreditManager::Instance().Update();
  }

  BackupFolder folder_;
  CoinOnEachBoard slots_;
  FakeTestMenu menu_;
  SessionConfig savedSession_;
  ConfigRecord saved_;
  ArcadeSystem& system_ = ArcadeSystem::Instance();
  PlayerEntryState& entry_ = PlayerEntryState::Instance();
};

TEST_F(ArcadeModeTest, SceneKindsDriveTheModeAndThePriceStates) {
  entry_.MoveToSceneKind(kSceneKindBoot);
  EXPECT_EQ(system_.GetMode(), kArcadeBoot);
  EXPECT_EQ(CreditManager::Instance().GetBlock(0).priceState, kPriceNone);
  EXPECT_EQ(system_.GetDisplayState(0), -1);

  entry_.MoveToSceneKind(kSceneKindAttract);
  EXPECT_EQ(system_.GetMode(), kArcadeAttract);
  EXPECT_EQ(CreditManager::Instance().GetBlock(0).priceState, kPriceStart);
  EXPECT_EQ(CreditManager::Instance().GetBlock(1).priceState, kPriceStart);
  EXPECT_EQ(system_.GetDisplayState(1), 0);
  EXPECT_EQ(entry_.Side(0)->state, kEntryIdle);
  EXPECT_EQ(entry_.Side(0)->open, 1);

  entry_.MoveToSceneKind(kSceneKindNotice);
  EXPECT_EQ(system_.GetMode(), kArcadeNotice);
  EXPECT_EQ(entry_.Side(1)->open, 0);

  entry_.MoveToSceneKind(kSceneKindGame);
  EXPECT_EQ(system_.GetMode(), kArcadeGame);

  entry_.MoveToSceneKind(kSceneKindError);
  EXPECT_EQ(system_.GetMode(), kArcadeError);
  EXPECT_EQ(CreditManager::Instance().GetBlock(0).priceState, kPriceNone);
  EXPECT_EQ(entry_.Side(0)->state, kEntryClosed);
}

TEST_F(ArcadeModeTest, CoinsDroppedDuringBootAreDiscardedWhenItEnds) {
  entry_.MoveToSceneKind(kSceneKindBoot);
  system_.CoinFlags()[0] = 1;
  slots_.boards[0].coins = 2;  // shown by the board, not taken while no price is set
  entry_.MoveToSceneKind(kSceneKindAttract);
  EXPECT_EQ(slots_.boards[0].coins, 0);
  EXPECT_EQ(system_.CoinFlags()[0], 0);
  EXPECT_EQ(CreditManager::Instance().HasCredit(0), 0);
}

TEST_F(ArcadeModeTest, TheTestMenuRunsUntilTheOperatorLeavesAndTheSettingsAreReloaded) {
  entry_.MoveToSceneKind(kSceneKindAttract);
  Coin(0);
  ASSERT_EQ(CreditManager::Instance().HasCredit(0), 1);

  entry_.MoveToSceneKind(kSceneKindTest);
  EXPECT_EQ(system_.GetMode(), kArcadeTest);
  EXPECT_EQ(menu_.started, 1);
  EXPECT_EQ(menu_.record, &system_.Config());
  EXPECT_EQ(CreditManager::Instance().HasCredit(0), 0);  // test mode clears the credits
  EXPECT_EQ(system_.GetClosingState(), kClosingNone);

  EXPECT_EQ(system_.Update(kOk), 0);
  EXPECT_EQ(menu_.updates, 1);

  // The operator changed COIN to 3 and the menu saved it.
  ConfigRecord stored;
  stored.coinsPerCredit = 3;
  ASSERT_EQ(stored.Save(ConfigRecord::kBaseName, ConfigRecord::kExtension, true), 1);
  menu_.leave = 1;
  EXPECT_EQ(system_.Update(kOk), 1);
  EXPECT_EQ(menu_.menu, 0);
  EXPECT_EQ(system_.GetMode(), kArcadeBoot);
  EXPECT_EQ(system_.Config().coinsPerCredit, 3);
  EXPECT_EQ(CreditManager::Instance().GetSettings().coinsPerCredit, 3);
  EXPECT_EQ(system_.Update(kOk), 0);  // only the frame it ended answers 1
}

// Settings the menu could not save (the drive takes no files) stay in play when the operator
// leaves the menu, rather than the older stored ones, and are tried again every 30 seconds of
// frames until the drive takes them.
TEST_F(ArcadeModeTest, SettingsTheDriveCannotTakeStayInPlayAndAreSavedLater) {
  const auto storedCoinsPerCredit = [] {
    ConfigRecord stored;
    return stored.Load(ConfigRecord::kBaseName, ConfigRecord::kExtension) == 1
               ? stored.coinsPerCredit
               : -1;
  };
  ConfigRecord older;  // the settings stored before: COIN 1
  ASSERT_EQ(older.Save(ConfigRecord::kBaseName, ConfigRecord::kExtension, true), 1);
  entry_.MoveToSceneKind(kSceneKindAttract);
  entry_.MoveToSceneKind(kSceneKindTest);
  FailingDrive drive;
  drive.createError = EROFS;
  ConfigRecord& config = system_.Config();  // as the menu changes and saves it
  config.coinsPerCredit = 3;
  EXPECT_EQ(config.Save(ConfigRecord::kBaseName, ConfigRecord::kExtension, true), 0);
  menu_.leave = 1;
  EXPECT_EQ(system_.Update(kOk), 1);
  EXPECT_EQ(system_.GetMode(), kArcadeBoot);
  EXPECT_EQ(system_.Config().coinsPerCredit, 3);
  EXPECT_EQ(CreditManager::Instance().GetSettings().coinsPerCredit, 3);

  drive.Mend();
  entry_.MoveToSceneKind(kSceneKindAttract);
  // The frames move the credit lines' prompts on; the other tests expect them as they were.
  const CreditLine lines[2] = {system_.GetCreditLine(0), system_.GetCreditLine(1)};
  for (int frame = 1; frame < 1800; ++frame) system_.Update(kOk);
  EXPECT_EQ(storedCoinsPerCredit(), 1);
  system_.Update(kOk);
  system_.GetCreditLine(0) = lines[0];
  system_.GetCreditLine(1) = lines[1];
  EXPECT_EQ(storedCoinsPerCredit(), 3);
  EXPECT_FALSE(system_.Config().IsHeld());
}

// A NO LAN cabinet whose newest settings file cannot be read when the operator leaves the menu
// (another user's file, a failing medium) plays on with the NO LAN settings it runs with: the
// older MASTER file is not read in their place, so the boot's board check still finds the two
// boards of a NO LAN cabinet in order, and the line says the settings in use are kept.
TEST_F(ArcadeModeTest, SettingsWhoseFileCannotBeReadAgainStayInPlay) {
  NoLanCabinetInTheTestMenu();
  if (HasFatalFailure()) return;

  FailingDrive drive;
  drive.unreadable = "config_20250314120001";
  platform::DebugCapture capture;
  menu_.leave = 1;
  EXPECT_EQ(system_.Update(kOk), 1);
  EXPECT_EQ(system_.GetMode(), kArcadeBoot);
  EXPECT_EQ(system_.Config().peerType, kPeerNoLan);
  EXPECT_EQ(system_.Config().coinsPerCredit, 2);
  EXPECT_EQ(CreditManager::Instance().GetSettings().coinsPerCredit, 2);
  EXPECT_EQ(CurrentSessionConfig().peerType, kPeerNoLan);
  EXPECT_TRUE(BootTypeX::IsIoConfigurationValid(2, 2, system_.Config().peerType))
      << "two boards and two card readers, as a NO LAN cabinet has them";
  const std::string expected = "backup: config.dat: " +
                               folder_.Path("config_20250314120001.dat") +
                               " cannot be read: Permission denied; the record in use is kept\n";
  EXPECT_EQ(LinesNaming(capture, "config.dat"), std::vector<std::string>{expected});
  EXPECT_EQ(BackupStore::Count(ConfigRecord::kExtension, ConfigRecord::kBaseName), 2)
      << "the file that could not be read is kept for a later read";
}

// The same cabinet whose newest settings file was damaged during the run (garbage written over 14
// of its bytes) plays on with its NO LAN settings when the operator leaves the menu, rather than
// boot as MASTER on the older file, and the line says so. The damaged file is deleted and the
// settings in use are saved again at once, so that the next start reads NO LAN.
TEST_F(ArcadeModeTest, SettingsWhoseNewestFileIsDamagedStayInPlayAndAreSavedAgain) {
  NoLanCabinetInTheTestMenu();
  if (HasFatalFailure()) return;

  const BackupFileDamage& garbage = kBackupFileDamages[1];
  ASSERT_EQ(std::string(garbage.name), "14 bytes of garbage at offset 100");
  garbage.apply(folder_.Path("config_20250314120001.dat"));
  folder_.SetTime(2025, 3, 14, 12, 0, 5);
  platform::DebugCapture capture;
  menu_.leave = 1;
  EXPECT_EQ(system_.Update(kOk), 1);
  EXPECT_EQ(system_.GetMode(), kArcadeBoot);
  EXPECT_EQ(system_.Config().peerType, kPeerNoLan);
  EXPECT_EQ(CreditManager::Instance().GetSettings().coinsPerCredit, 2);
  EXPECT_TRUE(BootTypeX::IsIoConfigurationValid(2, 2, system_.Config().peerType));
  const std::string expected = "backup: config.dat: " +
                               folder_.Path("config_20250314120001.dat") +
                               " is damaged (check value); the record in use is kept\n";
  EXPECT_EQ(LinesNaming(capture, "config.dat"), std::vector<std::string>{expected});
  ConfigRecord stored;
  ASSERT_EQ(stored.Load(ConfigRecord::kBaseName, ConfigRecord::kExtension), 1);
  EXPECT_EQ(stored.peerType, kPeerNoLan);
  EXPECT_EQ(stored.coinsPerCredit, 2);
}

// The bookkeeping the cabinet counts with stays when the boot after the test menu cannot read its
// newest file (another user's file, a failing medium): the older file behind it lacks the last
// coin and the play, which the next save would otherwise lose for good. The line says the record
// in use is kept, the live play state starts over as at every boot, and the next save stores the
// figures in use.
TEST_F(ArcadeModeTest, BookkeepingWhoseNewestFileCannotBeReadAfterTheMenuKeepsItsFigures) {
  Bookkeeping& book = Bookkeeping::Instance();
  ASSERT_EQ(book.Restart(), 0);  // the start-up's load: nothing stored, the cleared record saved
  for (int second = 1; second <= 2; ++second) {
    folder_.SetTime(2025, 3, 14, 12, 0, second);
    book.AddCoins(0, 1);
    ASSERT_EQ(book.UpdateClock(), 1);
  }
  folder_.SetTime(2025, 3, 14, 12, 0, 3);
  book.AddCoins(0, 1);
  book.PlayStart(0);
  ASSERT_EQ(book.UpdateClock(), 1);  // bookkeeping_20250314120003: three coins, one play
  entry_.MoveToSceneKind(kSceneKindAttract);
  entry_.MoveToSceneKind(kSceneKindTest);  // a play runs: the record is loaded again
  ASSERT_EQ(book.Record().totals.counters[kCoins1P], 3u);

  FailingDrive drive;
  drive.unreadable = "bookkeeping_20250314120003";
  platform::DebugCapture capture;
  menu_.leave = 1;
  EXPECT_EQ(system_.Update(kOk), 1);
  EXPECT_EQ(system_.GetMode(), kArcadeBoot);
  EXPECT_EQ(book.Record().totals.counters[kCoins1P], 3u);
  EXPECT_EQ(book.Record().totals.counters[kPlaysStarted], 1u);
  EXPECT_EQ(book.Record().daily[0].counters[kCoins1P], 3u);
  EXPECT_FALSE(book.IsPlayActive()) << "the boot starts the live state over";
  const std::string expected = "backup: bookkeeping.bkd: " +
                               folder_.Path("bookkeeping_20250314120003.bkd") +
                               " cannot be read: Permission denied; the record in use is kept\n";
  EXPECT_EQ(LinesNaming(capture, "bookkeeping.bkd"), std::vector<std::string>{expected});

  // 30 idle seconds later the figures in use are saved as the newest file.
  folder_.SetTime(2025, 3, 14, 12, 0, 40);
  EXPECT_EQ(book.UpdateClock(), 1);
  drive.Mend();
  BookkeepingRecord stored;
  ASSERT_EQ(stored.Load(BookkeepingRecord::kBaseName, BookkeepingRecord::kExtension), 1);
  EXPECT_EQ(stored.totals.counters[kCoins1P], 3u);
  EXPECT_EQ(stored.totals.counters[kPlaysStarted], 1u);
}

TEST_F(ArcadeModeTest, SharedChuteCoinFlagsBothSidesBooksAndFlashes) {
  entry_.MoveToSceneKind(kSceneKindAttract);
  Coin(1);
  EXPECT_EQ(system_.CoinFlags()[0], 1);
  EXPECT_EQ(system_.CoinFlags()[1], 1);
  EXPECT_EQ(Bookkeeping::Instance().Record().totals.counters[kCoins2P], 1u);
  EXPECT_EQ(Bookkeeping::Instance().Record().totals.counters[kCoinCredits], 1u);
  EXPECT_EQ(system_.GetCreditLine(1).flashFrames, kCreditFlashFrames);
}

TEST_F(ArcadeModeTest, OwnChutesFlagOnlyTheirSide) {
  system_.Config().chuteMode = 1;
  entry_.MoveToSceneKind(kSceneKindBoot);
  ConfigRecord own;
  own.chuteMode = 1;
  ASSERT_EQ(own.Save(ConfigRecord::kBaseName, ConfigRecord::kExtension, true), 1);
  system_.LoadConfig();
  CoinSettings settings = CreditManager::Instance().GetSettings();
  settings.chuteMode = 1;
  CreditManager::Instance().ApplySettings(settings, system_.GetListener());
  entry_.MoveToSceneKind(kSceneKindAttract);
  Coin(0);
  EXPECT_EQ(system_.CoinFlags()[0], 1);
  EXPECT_EQ(system_.CoinFlags()[1], 0);
}

TEST_F(ArcadeModeTest, SettingsReachTheGameSession) {
  ConfigRecord stored;
  stored.difficulty = 6;
  ASSERT_EQ(stored.Save(ConfigRecord::kBaseName, ConfigRecord::kExtension, true), 1);
  EXPECT_EQ(system_.LoadConfig(), 1);
  EXPECT_EQ(CurrentSessionConfig().difficulty, 6);
}

TEST_F(ArcadeModeTest, ThePromptAlphaIsThePlayersFade) {
  entry_.MoveToSceneKind(kSceneKindAttract);
  EXPECT_FLOAT_EQ(system_.GetPlayerFade(0), 0.0f);
  system_.UpdateCreditLines();
  system_.UpdateCreditLines();
  EXPECT_FLOAT_EQ(system_.GetPlayerFade(0), 0.24f);
  EXPECT_FLOAT_EQ(system_.GetPlayerFade(1), 0.0f);  // a LAN cabinet shows no 2P prompt
}

}  // namespace
