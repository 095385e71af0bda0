#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/input/Keyboard.h"
#include "platform/system/DebugOutput.h"
#include "tools/sim/PanelScript.h"
#include "tools/sim/SimJvsBoard.h"
#include "tools/sim/SimJvsPanel.h"

namespace {

Result Parse(PanelScript& script, const std::string& text, int32_t* badLine) {
  return script.Parse(text.data(), text.size(), badLine);
}

TEST(PanelScript, ReadsEveryKindOfLine) {
  const std::string text =
      "# open the test menu\n"
      "\n"
      "10 TEST press\r\n"
      "  12 TEST release\n"
      "30 1P_DOWN press\n"
      "30 2P_BUTTON6 press\n"
      "31 1P_COIN press\n"
      "40 1P_CARD insert 2021000000000042\n"
      "90 1P_CARD remove\n";
  PanelScript script;
  int32_t badLine = -1;
  ASSERT_EQ(Parse(script, text, &badLine), kOk);
  EXPECT_EQ(badLine, 0);
  const std::vector<PanelScriptEvent>& events = script.Events();
  ASSERT_EQ(events.size(), 7u);
  EXPECT_TRUE(events[0].test);
  EXPECT_EQ(events[0].frame, 10);
  EXPECT_EQ(events[1].kind, PanelScriptEvent::kRelease);
  EXPECT_EQ(events[2].switches, SimJvsPanel::kDown);
  EXPECT_EQ(events[3].side, 1);
  EXPECT_EQ(events[3].switches, SimJvsPanel::kButton1 >> 5);
  EXPECT_TRUE(events[4].coin);
  EXPECT_EQ(events[5].kind, PanelScriptEvent::kCardInsert);
  EXPECT_EQ(std::string(events[5].card, 16), "2021000000000042");
  EXPECT_EQ(events[6].kind, PanelScriptEvent::kCardRemove);
}

TEST(PanelScript, RejectsBadLinesWithTheirNumber) {
  struct Case {
    const char* text;
    int32_t line;
  };
  const Case cases[] = {
      {"5 TEST push\n", 1},
      {"1 TEST press\nx TEST press\n", 2},
      {"1 3P_START press\n", 1},
      {"1 1P_JUMP press\n", 1},
      {"1 1P_START\n", 1},
      {"1 1P_START press now\n", 1},
      {"9 TEST press\n3 TEST release\n", 2},  // frames must not go back
      {"1 1P_CARD insert 12345\n", 1},        // an id is 16 characters
      {"1 1P_CARD remove 2021000000000042\n", 1},
      {"1 1P_CARD press\n", 1},
      {"-1 TEST press\n", 1},
      {"99999999999999 TEST press\n", 1},
      {"scene\n", 1},
      {"scene title\n", 1},
      {"scene 6 7\n", 1},
      {"scene 99999\n", 1},
      {"10 TEST press\nscene 6\n12 TEST release\nscene 7 TEST\n", 4},
      {"scene 6\n9 TEST press\n3 TEST release\n", 3},  // order starts over only at a wait
      {"nameentry\n", 1},
      {"nameentry 3P\n", 1},
      {"nameentry 1P 2P\n", 1},
      {"scene 6\nnameentry 1p\n", 2},
  };
  for (const Case& c : cases) {
    PanelScript script;
    int32_t badLine = 0;
    EXPECT_EQ(Parse(script, c.text, &badLine), kErrBadData) << c.text;
    EXPECT_EQ(badLine, c.line) << c.text;
    EXPECT_TRUE(script.Events().empty());
  }
  PanelScript script;
  EXPECT_EQ(script.Load("/nonexistent/panel.txt", nullptr), kErrOpenFailure);
}

TEST(PanelScript, StepsHoldSwitchesUntilReleased) {
  PanelScript script;
  ASSERT_EQ(Parse(script, "1 1P_START press\n1 1P_COIN press\n3 1P_START release\n3 TEST press\n",
                  nullptr),
            kOk);
  EXPECT_EQ(script.Step().switches[0], 0u);  // frame 0
  const PanelScriptState& one = script.Step();
  EXPECT_EQ(one.switches[0], SimJvsPanel::kStart);
  EXPECT_EQ(one.coins[0], 1);
  const PanelScriptState& two = script.Step();
  EXPECT_EQ(two.switches[0], SimJvsPanel::kStart);
  EXPECT_EQ(two.coins[0], 0) << "a coin drops once";
  const PanelScriptState& three = script.Step();
  EXPECT_EQ(three.switches[0], 0u);
  EXPECT_TRUE(three.test);
}

TEST(PanelScript, LinesAfterAWaitCountFromTheScenesStart) {
  PanelScript script;
  ASSERT_EQ(Parse(script,
                  "0 1P_COIN press\n"
                  "scene 6\n"
                  "2 1P_START press\n"
                  "3 1P_START release\n"
                  "scene 11\n"
                  "0 1P_BUTTON1 press\n"
                  "1 1P_BUTTON1 release\n",
                  nullptr),
            kOk);
  EXPECT_EQ(script.Step().coins[0], 1);  // frame 0: before any wait, frames are the panel's
  EXPECT_EQ(script.AwaitedScene(), 6);
  script.NoteSceneStart(4);
  for (int frame = 1; frame < 40; ++frame) EXPECT_EQ(script.Step().switches[0], 0u) << frame;
  script.NoteSceneStart(6);  // during frame 39: frame 40 is the block's frame 0
  EXPECT_EQ(script.Step().switches[0], 0u);
  EXPECT_EQ(script.AwaitedScene(), -1);
  EXPECT_EQ(script.Step().switches[0], 0u);
  EXPECT_EQ(script.Step().switches[0], SimJvsPanel::kStart);  // frame 42
  // The mode select starts while START is still held: the wait after it is passed as soon as
  // the script comes to it.
  script.NoteSceneStart(11);
  EXPECT_EQ(script.Step().switches[0], SimJvsPanel::kButton1);  // released, then the next block
  EXPECT_EQ(script.Step().switches[0], 0u);
  EXPECT_EQ(script.AwaitedScene(), -1);
}

// A run's reader learns from stderr which snapshots show an awaited screen: the line names the
// frame the screen started at, also when it started while the script was still playing the
// lines before its wait (here a coin held until frame 1000 while the title starts in frame 20).
TEST(PanelScript, AWaitReportsTheFrameItsSceneStartedAt) {
  PanelScript script;
  ASSERT_EQ(Parse(script,
                  "0 1P_COIN press\n"
                  "1000 1P_COIN release\n"
                  "scene 6\n"
                  "2 1P_START press\n"
                  "scene 11\n"
                  "0 1P_START release\n",
                  nullptr),
            kOk);
  platform::DebugCapture capture;
  for (int frame = 0; frame <= 20; ++frame) script.Step();
  script.NoteSceneStart(6);  // during frame 20: frame 21 is the first that sees it
  for (int frame = 21; frame < 1000; ++frame) EXPECT_EQ(script.Step().coins[0], 0) << frame;
  EXPECT_EQ(script.Step().switches[0], 0u);  // frame 1000: the release, then the wait is passed
  EXPECT_TRUE(capture.Contains("panel script: scene 6 started at frame 21\n"));
  EXPECT_FALSE(capture.Contains("started at frame 1000"));
  // The lines after it still count from the frame the script came to the wait.
  EXPECT_EQ(script.Step().switches[0], 0u);                   // 1001
  EXPECT_EQ(script.Step().switches[0], SimJvsPanel::kStart);  // 1002
  // A start while the script waits is reported at the frame that first sees it.
  for (int frame = 1003; frame < 1040; ++frame) script.Step();
  script.NoteSceneStart(11);  // during frame 1039
  EXPECT_EQ(script.Step().switches[0], 0u);
  EXPECT_TRUE(capture.Contains("panel script: scene 11 started at frame 1040\n"));
}

TEST(PanelScript, AWaitIsPassedOnlyByAStartAfterThePreviousWait) {
  PanelScript script;
  ASSERT_EQ(Parse(script, "scene 12\n0 1P_START press\nscene 12\n0 1P_START release\n", nullptr),
            kOk);
  script.NoteSceneStart(12);
  EXPECT_EQ(script.Step().switches[0], SimJvsPanel::kStart);
  // The start that passed the first wait does not pass the second.
  for (int frame = 0; frame < 5; ++frame) EXPECT_EQ(script.Step().switches[0], SimJvsPanel::kStart);
  EXPECT_EQ(script.AwaitedScene(), 12);
  script.NoteSceneStart(13);
  script.NoteSceneStart(12);
  EXPECT_EQ(script.Step().switches[0], 0u);
  EXPECT_EQ(script.AwaitedScene(), -1);
}

// The name entry starts when the game is over, after a fight of any length: the letters are
// entered from its start, which only that side's name entry gives.
TEST(PanelScript, ANameEntryWaitIsPassedOnlyByThatSidesNameEntry) {
  PanelScript script;
  ASSERT_EQ(Parse(script,
                  "scene 15\n"
                  "0 1P_RIGHT press\n"
                  "nameentry 1P\n"
                  "0 1P_RIGHT release\n"
                  "2 1P_BUTTON1 press\n",
                  nullptr),
            kOk);
  ASSERT_EQ(script.Events().size(), 5u);
  EXPECT_EQ(script.Events()[2].kind, PanelScriptEvent::kWaitNameEntry);
  EXPECT_EQ(script.Events()[2].side, 0);
  script.NoteSceneStart(15);
  EXPECT_EQ(script.Step().switches[0], SimJvsPanel::kRight);
  EXPECT_EQ(script.AwaitedScene(), -1);
  EXPECT_EQ(script.AwaitedNameEntry(), 0);
  // Neither a scene start nor the other side's name entry passes it.
  script.NoteSceneStart(0);
  script.NoteNameEntryStart(1);
  for (int frame = 0; frame < 30; ++frame) EXPECT_EQ(script.Step().switches[0], SimJvsPanel::kRight);
  EXPECT_EQ(script.AwaitedNameEntry(), 0);
  script.NoteNameEntryStart(0);
  EXPECT_EQ(script.Step().switches[0], 0u);  // the block's frame 0
  EXPECT_EQ(script.AwaitedNameEntry(), -1);
  EXPECT_EQ(script.Step().switches[0], 0u);
  EXPECT_EQ(script.Step().switches[0], SimJvsPanel::kButton1);  // frame 2
}

TEST(PanelScript, PlaysTheCabinetsSwitchesCoinsAndCards) {
  platform::CreateInputSystem();
  std::unique_ptr<SimJvsBoard> board = SimJvsBoard::CreateCabinetWithCardReaders();
  SimJvsPanel panel(*board);
  PanelScript script;
  ASSERT_EQ(Parse(script,
                  "0 TEST press\n0 1P_SERVICE press\n0 2P_COIN press\n"
                  "1 1P_CARD insert ABCD000000000001\n1 2P_CARD insert ABCD000000000002\n"
                  "2 1P_CARD remove\n",
                  nullptr),
            kOk);
  panel.SetScript(&script);
  panel.Update();
  // The card readers are nodes 0 and 1, the switch boards 2 and 3. The game counts each kind
  // from the highest address, which the node added last gets: 1P has board 3 and reader 1, 2P
  // board 2 and reader 0.
  EXPECT_EQ(board->GetNode(3).systemSwitches, SimJvsPanel::kTest);
  EXPECT_EQ(board->GetNode(3).playerSwitches[0], SimJvsPanel::kService);
  EXPECT_EQ(board->GetNode(2).coinCounts[0], 1);
  panel.Update();
  const char* const ids[2] = {"ABCD000000000002", "ABCD000000000001"};
  for (int node = 0; node < 2; ++node) {
    const SimJvsNode reader = board->GetNode(node);
    EXPECT_TRUE(reader.cardInserted) << node;
    ASSERT_EQ(reader.blocks.size(), 1u) << node;
    EXPECT_EQ(std::memcmp(reader.blocks[0].text, ids[node], 16), 0) << node;
  }
  panel.Update();
  EXPECT_FALSE(board->GetNode(1).cardInserted);
  EXPECT_TRUE(board->GetNode(0).cardInserted);
  platform::ReleaseInputSystem();
}

}  // namespace
