/*
 * Each test checks one test-menu page through the fixture: screen test bars and cross hatch, input
 * test with and without a simulated JVS card reader, sound test against the recording sound layer,
 * and JVS STATUS node texts. Some tests need no fixture and check pure helpers: the bar colour
 * table and the sound play list's binary reader and writer. Open starts the menu, chooses a
 * main-menu row and then runs one more frame. That frame's recorded draws come entirely from the
 * opened page.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "arcade/card/CardReaders.h"
#include "arcade/jvs/JvsManager.h"
#include "arcade/jvs/JvsTestSupport.h"
#include "arcade/test/ScreenTestPage.h"
#include "arcade/test/SoundPlayList.h"
#include "arcade/test/TestMenuFixture.h"

namespace {

class TestPagesTest : public TestMenuFixture {
 protected:
  void Open(const char* caption) {
    Start();
    Choose(caption);
    Frame();
  }
};

// ---- SCREEN TEST ----

TEST(ScreenTestColours, BarsFollowTheRampsAndCrossings) {
  struct Case {
    int32_t row, column;
    uint32_t colour;
  };
  // Each case pairs a bar row (0 to 6) and column (0 to 15), from the 7 by 16 grid the page draws,
  // with the colour expected there.
  const Case cases[] = {
      {0, 0, 0xFFFF0000u},  {0, 15, 0xFF000000u}, {1, 1, 0xFF00EE00u},  {2, 8, 0xFF000077u},
      {3, 3, 0xFFCCCCCCu},  {4, 0, 0xFFFF0000u},  {4, 7, 0xFFFFEE00u},  {4, 8, 0xFFEEFF00u},
      {4, 15, 0xFF00FF00u}, {5, 3, 0xFF00FF66u},  {5, 12, 0xFF0066FFu}, {6, 3, 0xFF6600FFu},
      {6, 9, 0xFFFF00CCu},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScreenTestPage::BarColour(c.row, c.column), c.colour) << c.row << "," << c.column;
  }
}

TEST_F(TestPagesTest, ScreenTestShowsBarsThenCrossHatchThenLeaves) {
  Open("SCREEN TEST");
  EXPECT_EQ(screen_.rects.size(), 7u * 16u);
  // The 16 cells of 32 are centred on the 640-wide screen: x0 = (640 - 512) / 2 = 64. For
  // rectangles, x1 holds the cell width, 32.
  EXPECT_FLOAT_EQ(screen_.rects[0].x0, (640.0f - 16 * 32) / 2);
  EXPECT_FLOAT_EQ(screen_.rects[0].y0, 64.0f);
  EXPECT_FLOAT_EQ(screen_.rects[0].x1, 32.0f);
  EXPECT_NE(screen_.Find("COLOR BAR"), nullptr);
  EXPECT_NE(screen_.Find("CROSS HATCH: 1P BUTTON1 (SERVICE)"), nullptr);
  // BUTTON1 switches to the cross hatch. The next frame draws lines and no rectangles, because
  // each Frame clears the recording first.
  Press(kCabinetButton1);
  Frame();
  EXPECT_TRUE(screen_.rects.empty());
  // 640 / 32 + 1 verticals, 480 / 32 + 1 horizontals, two frames of four sides.
  EXPECT_EQ(screen_.lines.size(), 21u + 16u + 8u);
  EXPECT_NE(screen_.Find("CROSS HATCH"), nullptr);
  EXPECT_NE(screen_.Find("EXIT: 1P BUTTON1 (SERVICE)"), nullptr);
  int red = 0, yellow = 0;
  for (const DrawnShape& line : screen_.lines) {
    red += line.colour == kTestRed;
    yellow += line.colour == kTestYellow;
  }
  // Four red and four yellow lines make up the two four-sided frames, one in each colour.
  EXPECT_EQ(red, 4);
  EXPECT_EQ(yellow, 4);
  Press(kCabinetService);
  EXPECT_EQ(PageId(), kTestMainMenu);
}

// A wide screen doubles the cell to 64, so x0 = (1280 - 1024) / 2 = 128. The hatch pitch becomes
// 40: 1280 / 40 + 1 = 33 verticals and 720 / 40 + 1 = 19 horizontals, with the second vertical at
// x 40.
TEST_F(TestPagesTest, WideScreenUsesLargerCellsAndPitch) {
  config_.wideScreen = 1;
  screen_.width = 1280;
  screen_.height = 720;
  Open("SCREEN TEST");
  EXPECT_FLOAT_EQ(screen_.rects[0].x1, 64.0f);
  EXPECT_FLOAT_EQ(screen_.rects[0].x0, (1280.0f - 16 * 64) / 2);
  Press(kCabinetButton1);
  Frame();
  EXPECT_EQ(screen_.lines.size(), 33u + 19u + 8u);
  EXPECT_FLOAT_EQ(screen_.lines[1].x0, 40.0f);
}

// ---- INPUT TEST ----

TEST_F(TestPagesTest, InputTestShowsTheHeldSwitchesAndNoCardWithoutAReader) {
  Open("INPUT TEST");
  // The switch rows start at y 64 and are 16 apart: START at 64, SERVICE at 80, LEFT at 128,
  // BUTTON3 at 192, BUTTON6 at 240, then CARD0 and CARD1 at 256 and 272. Each name is padded so
  // the state always sits in the same column.
  Frame(kCabinetStart | kCabinetButton3 | kCabinetLeft);
  EXPECT_EQ(screen_.At(64), "START    1");
  EXPECT_EQ(screen_.At(80), "SERVICE  0");
  EXPECT_EQ(screen_.At(128), "LEFT     1");
  EXPECT_EQ(screen_.At(192), "BUTTON3  1");
  EXPECT_EQ(screen_.At(240), "BUTTON6  0");
  EXPECT_EQ(screen_.At(256), "CARD0    0");
  EXPECT_EQ(screen_.At(272), "CARD1    0");
  EXPECT_EQ(screen_.At(336), "CARD ID");
  // With no reader on the bus, the card number is all dashes and the line below it is empty.
  EXPECT_EQ(screen_.At(352), "---- ---- ---- ----");
  EXPECT_EQ(screen_.At(368), "");
  EXPECT_EQ(screen_.Find("START    1")->x, -60);
  // START then BUTTON1 together leave; TEST leaves too.
  Frame(0);
  EXPECT_EQ(Press(kCabinetStart | kCabinetButton1), 0);
  EXPECT_EQ(PageId(), kTestMainMenu);
  Choose("INPUT TEST");
  Press(kCabinetTest);
  EXPECT_EQ(PageId(), kTestMainMenu);
}

// The simulated board carries a switch and coin node and a card reader node, and is built before
// JvsManager starts in SetUp. TearDown resets the readers and shuts the manager down, so the next
// test starts without a reader or an open bus.
class InputTestWithCardReader : public TestPagesTest {
 protected:
  InputTestWithCardReader() : bus_(MakeBoard()) {}
  static std::unique_ptr<SimJvsBoard> MakeBoard() {
    std::unique_ptr<SimJvsBoard> board(new SimJvsBoard());
    board->AddNode(SimJvsNode::SwitchCoinBoard());
    board->AddNode(SimJvsNode::CardReader());
    return board;
  }
  void SetUp() override { ASSERT_EQ(JvsManager::Initialize(), kOk); }
  void TearDown() override {
    CardReaders::Instance().ResetAll();
    JvsManager::Shutdown();
  }
  // A frame as the arcade system runs it: the bus, the card readers, then the menu.
  void CabinetFrame(uint32_t held = 0) {
    WaitLinkSettled();
    JvsManager::Poll();
    CardReaders::Instance().Update();
    Frame(held);
  }

  SimulatedBus bus_;
};

TEST_F(InputTestWithCardReader, ShowsTheCardInsertedAndGivesItBack) {
  SimJvsCardBlock block;
  block.header = 0x01020304u;
  std::memcpy(block.text, "2021000000000042", 16);
  Open("INPUT TEST");
  bus_.Board().SetCard(1, true, {block});
  // Reading the card takes several bus frames. The loop runs up to 200 of them and stops once the
  // dashes give way to the 16 digits, grouped four by four.
  for (int i = 0; i < 200 && screen_.At(352) == "---- ---- ---- ----"; ++i) CabinetFrame();
  EXPECT_EQ(screen_.At(352), "2021 0000 0000 0042");
  EXPECT_EQ(screen_.At(368), "(GAME)");
  EXPECT_EQ(screen_.At(256), "CARD0    1");
  // While the page shows the card it keeps the reader in read-and-hold. SERVICE gives the card
  // back, and leaving the page sets the request to stop.
  EXPECT_EQ(CardReaders::Instance().State(0).request, kCardReadAndHold);
  CabinetFrame(kCabinetService);
  EXPECT_EQ(CardReaders::Instance().State(0).mode, CardReaderState::kGivenBack);
  CabinetFrame();
  Press(kCabinetTest);
  EXPECT_EQ(PageId(), kTestMainMenu);
  EXPECT_EQ(CardReaders::Instance().State(0).request, kCardStop);
}

// ---- SOUND TEST ----

TEST_F(TestPagesTest, MusicSelectedTwiceStartsAndStops) {
  Open("SOUND TEST");
  // The first log entry shows the page opens the sound layer before anything else.
  EXPECT_EQ(sound_.log.front(), "open");
  SoundPlayEntry first;
  ASSERT_TRUE(SoundPlayList::Music().Entry(0, &first));
  Press(kCabinetButton1);
  // The first BUTTON1 on the music row loads entry 0's sheet into slot 0 and plays its cue. The
  // second stops slot 0. The music volume is set when the page opens, since the recorder starts at
  // -1.
  Press(kCabinetButton1);
  const std::vector<std::string> expected = {"open", std::string("load 0 ") + first.path,
                                             "play 0 " + std::to_string(first.cue), "stop 0"};
  EXPECT_EQ(sound_.log, expected);
  EXPECT_FLOAT_EQ(sound_.music, 0.75f);
  // Another entry loads its sheet first.
  Press(kCabinetRight);
  // RIGHT selects music entry 1. Its different sheet is loaded into slot 0 just before its cue
  // plays, so these are the log's last two lines.
  Press(kCabinetButton1);
  SoundPlayEntry second;
  ASSERT_TRUE(SoundPlayList::Music().Entry(1, &second));
  EXPECT_EQ(sound_.log[sound_.log.size() - 2], std::string("load 0 ") + second.path);
  EXPECT_EQ(sound_.log.back(), "play 0 " + std::to_string(second.cue));
}

TEST_F(TestPagesTest, EffectsRestartAndVolumesFollowTheRows) {
  Open("SOUND TEST");
  MoveTo("SE");
  Press(kCabinetButton1);
  // A second press on an effect that is already playing logs a stop and then a new play on slot 1,
  // so the effect restarts. The sheet is loaded only once.
  Press(kCabinetButton1);
  const size_t n = sound_.log.size();
  EXPECT_EQ(sound_.log[n - 2], "stop 1");
  EXPECT_EQ(sound_.log[n - 1].rfind("play 1 ", 0), 0u);
  EXPECT_EQ(std::count_if(sound_.log.begin(), sound_.log.end(),
                          [](const std::string& s) { return s.rfind("load 1", 0) == 0; }),
            1);
  MoveTo("BGM VOLUME");
  // Each step is 5 percent and the layer gets percent / 100: 75 becomes 70 and the music volume
  // 0.70.
  Press(kCabinetLeft);
  EXPECT_FLOAT_EQ(sound_.music, 0.70f);
  EXPECT_EQ(menu_->Working().bgmVolume, 70);
  MoveTo("SE VOLUME");
  // SE VOLUME goes from 75 through 80, 85, 90 and 95 to 100. The sixth press wraps to 0, which the
  // effects volume follows at once.
  Press(kCabinetRight);
  Press(kCabinetRight);
  Press(kCabinetRight);
  Press(kCabinetRight);
  Press(kCabinetRight);
  Press(kCabinetRight);  // 100 wraps to 0
  EXPECT_EQ(menu_->Working().seVolume, 0);
  EXPECT_FLOAT_EQ(sound_.effects, 0.0f);
  Frame();
  EXPECT_NE(screen_.Find("0 %"), nullptr);
  // FACTORY SETTING puts both volumes back to 75 and passes them on to the sound layer straight
  // away.
  Choose("FACTORY SETTING");
  EXPECT_EQ(menu_->Working().bgmVolume, 75);
  EXPECT_EQ(menu_->Working().seVolume, 75);
  EXPECT_FLOAT_EQ(sound_.effects, 0.75f);
  Choose("EXIT");
  // EXIT closes the sound layer and saves the page's values, as the reloaded seVolume of 75 shows.
  EXPECT_EQ(sound_.log.back(), "close");
  EXPECT_EQ(StoredConfig().seVolume, 75);
}

TEST(SoundPlayListTest, BuiltInListsNameSheetsOfTheGame) {
  EXPECT_GT(SoundPlayList::Music().Count(), 0);
  EXPECT_GT(SoundPlayList::Effects().Count(), 0);
  SoundPlayEntry entry;
  ASSERT_TRUE(SoundPlayList::Effects().Entry(0, &entry));
  EXPECT_STREQ(entry.caption, "0");
  EXPECT_STREQ(entry.path, "Game\\Sound\\GAME_SE.csb");
  EXPECT_EQ(entry.cue, 0u);
  // Entry rejects an index equal to Count and a negative index, returning false for both.
  EXPECT_FALSE(SoundPlayList::Effects().Entry(SoundPlayList::Effects().Count(), &entry));
  EXPECT_FALSE(SoundPlayList::Effects().Entry(-1, &entry));
}

TEST(SoundPlayListTest, ReadsAHandMadeListAndRejectsDamage) {
  // Header, one entry offset (20), the entry {caption 32, path 34, cue 5}, "7", "a.csb".
  const uint8_t list[] = {'#', 'S', 'P', 'L', 16, 0, 0, 0,  0,   0,   0,   0,   1,  0,
                          0,   0,   20,  0,   0, 0, 32, 0,  0,   0,   34,  0,   0,  0,
                          5,   0,   0,   0,   '7', 0, 'a', '.', 'c', 's', 'b', 0};
  SoundPlayList reader;
  ASSERT_TRUE(reader.Bind(list, sizeof list));
  SoundPlayEntry entry;
  ASSERT_TRUE(reader.Entry(0, &entry));
  EXPECT_STREQ(entry.caption, "7");
  EXPECT_STREQ(entry.path, "a.csb");
  EXPECT_EQ(entry.cue, 5u);
  // The path's text runs off the end.
  EXPECT_FALSE(reader.Bind(list, sizeof list - 1));
  // A failed Bind leaves the reader with no entries, not the list bound before it.
  EXPECT_EQ(reader.Count(), 0);
  uint8_t bad[sizeof list];
  std::memcpy(bad, list, sizeof list);
  bad[12] = 200;  // more entries than the list holds
  EXPECT_FALSE(reader.Bind(bad, sizeof bad));
  std::memcpy(bad, list, sizeof list);
  bad[16] = 250;  // an entry beyond the list
  EXPECT_FALSE(reader.Bind(bad, sizeof bad));
  std::memcpy(bad, list, sizeof list);
  bad[3] = 'X';
  EXPECT_FALSE(reader.Bind(bad, sizeof bad));
  // Written by the writer, read back the same.
  const SoundPlayEntry entries[2] = {{"0", "x.csb", 3}, {"1", "y\\z.csb", 9}};
  uint8_t written[256];
  const uint32_t size = WriteSoundPlayList(entries, 2, written, sizeof written);
  ASSERT_GT(size, 0u);
  ASSERT_TRUE(reader.Bind(written, size));
  ASSERT_TRUE(reader.Entry(1, &entry));
  EXPECT_STREQ(entry.path, "y\\z.csb");
  EXPECT_EQ(entry.cue, 9u);
  // A 20-byte buffer cannot hold the two entries, so the writer returns 0 and not a partial size.
  EXPECT_EQ(WriteSoundPlayList(entries, 2, written, 20), 0u);
}

// ---- JVS STATUS ----

TEST_F(TestPagesTest, JvsStatusListsEachNodeFound) {
  JvsNodeInfo board = {};
  std::snprintf(board.identification, sizeof board.identification, "%s",
                "VORLAX IO BOARD;SWITCH AND COIN;REV 1.2;SERIAL 000123456789");
  board.features[kJvsFeatureSwitchInput] = {kJvsFeatureSwitchInput, 2, 13, 0};
  board.features[kJvsFeatureCoinInput] = {kJvsFeatureCoinInput, 2, 0, 0};
  JvsNodeInfo reader = {};
  std::snprintf(reader.identification, sizeof reader.identification, "%s", "CARD READER");
  JvsManager::SetNodeRecord(1, &board);
  JvsManager::SetNodeRecord(2, &reader);
  Open("JVS STATUS");
  EXPECT_EQ(screen_.At(80), "Node 1:");
  EXPECT_EQ(screen_.At(96), "VORLAX IO BOARD;SWITCH AND COIN;REV 1.2;SERIAL 0");
  EXPECT_EQ(screen_.At(112), "00123456789");
  // This line is built from the switch feature's 2 players and 13 switches and the coin feature's
  // 2 slots. The next node starts 32 further down, at 160.
  EXPECT_EQ(screen_.At(128), "Player:2 Sw:13 Coin:2");
  EXPECT_EQ(screen_.At(160), "Node 2:");
  EXPECT_EQ(screen_.At(176), "CARD READER");
  // The reader record has no features, so nothing is drawn under its name.
  EXPECT_EQ(screen_.At(192), "");
  EXPECT_EQ(screen_.Find("Node 1:")->x, -304);
  EXPECT_EQ(screen_.Find("Node 3:"), nullptr);
  // The records are cleared before leaving so that later tests do not see these nodes.
  JvsManager::SetNodeRecord(1, nullptr);
  JvsManager::SetNodeRecord(2, nullptr);
  Press(kCabinetService);
  EXPECT_EQ(PageId(), kTestMainMenu);
}

}  // namespace
