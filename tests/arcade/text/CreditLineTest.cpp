// The credit and prompt lines by mode and credit state, the system text's anchors and the
// network icon's cells, worked out from the cabinet's rules by hand.
#include <gtest/gtest.h>

#include <string>

#include "arcade/ArcadeMode.h"
#include "arcade/bookkeeping/ConfigRecord.h"
#include "arcade/text/ArcadeDrawContext.h"
#include "arcade/text/CreditLine.h"
#include "arcade/text/NetworkIcon.h"
#include "arcade/text/SystemText.h"

namespace {

// Every case starts with displayState 0. hasCredit follows credits > 0 unless a test sets it
// itself.
CreditLineInput Input(int32_t mode, int32_t credits, int32_t coins, int32_t needed) {
  CreditLineInput input;
  input.mode = mode;
  input.displayState = 0;
  input.status = CreditStatus{static_cast<int16_t>(credits), static_cast<int16_t>(coins),
                              static_cast<int16_t>(needed)};
  input.hasCredit = credits > 0 ? 1 : 0;
  return input;
}

TEST(CreditLine, TextsByCreditState) {
  const struct {
    const char* what;
    CreditLineInput input;
    const char* line;
    const char* prompt;
  } cases[] = {
      {"COIN 3, one coin", Input(kArcadeAttract, 0, 1, 3), "CREDIT(S) 0 1/3", "INSERT MORE COIN(S)"},
      {"no coin", Input(kArcadeAttract, 0, 0, 1), "CREDIT(S) 0", "INSERT COIN(S)"},
      {"12 credits show 9", Input(kArcadeAttract, 12, 0, 1), "CREDIT(S) 9", "PRESS START"},
      {"a credit and a part", Input(kArcadeAttract, 1, 4, 3), "CREDIT(S) 1 1/3", "PRESS START"},
      {"notice", Input(kArcadeNotice, 1, 0, 1), "CREDIT(S) 1", "PLEASE WAIT"},
      {"boot", Input(kArcadeBoot, 1, 0, 1), "", ""},
      {"test", Input(kArcadeTest, 1, 0, 1), "", ""},
  };
  for (const auto& c : cases) {
    CreditLine line;
    line.Update(c.input);
    EXPECT_EQ(std::string(line.lineText), c.line) << c.what;
    EXPECT_EQ(std::string(line.promptText), c.prompt) << c.what;
  }
}

// Free play replaces the count with "FREE PLAY". With noLan set, the prompt names the side: player
// 0 gets 1P and player 1 gets 2P.
TEST(CreditLine, FreePlayAndStartPromptsOfACabinetAlone) {
  CreditLine line;
  CreditLineInput input = Input(kArcadeAttract, 0, 0, 1);
  input.freePlay = 1;
  input.hasCredit = 1;
  line.Update(input);
  EXPECT_EQ(std::string(line.lineText), "FREE PLAY");
  EXPECT_EQ(std::string(line.promptText), "PRESS START");

  input.noLan = 1;
  line.Update(input);
  EXPECT_EQ(std::string(line.promptText), "PRESS 1P START");
  input.player = 1;
  line.Update(input);
  EXPECT_EQ(std::string(line.promptText), "PRESS 2P START");
}

TEST(CreditLine, AClosedSideAsksToWait) {
  CreditLine line;
  line.sideClosed = 1;
  // A closed side shows the wait prompt even with 2 credits to start.
  line.Update(Input(kArcadeAttract, 2, 0, 1));
  EXPECT_EQ(line.promptKind, kPromptPleaseWait);
  CreditLineInput over = Input(kArcadeGame, 0, 0, 1);
  over.displayState = 4;
  line.Update(over);
  EXPECT_EQ(std::string(line.promptText), "GAME OVER");  // kept on a closed side
}

TEST(CreditLine, GamePromptsByDisplayState) {
  CreditLine line;
  CreditLineInput input = Input(kArcadeGame, 1, 0, 1);
  input.displayState = 1;
  line.Update(input);
  EXPECT_EQ(line.promptKind, kPromptNone);
  EXPECT_EQ(line.lineKind, kCreditLineNone);  // no flash: no credit line while playing
  // A credit line shows during play only while flashFrames is non-zero, and each Update takes one
  // off it.
  line.flashFrames = kCreditFlashFrames;
  line.Update(input);
  EXPECT_EQ(std::string(line.lineText), "CREDIT(S) 1");
  EXPECT_EQ(line.flashFrames, kCreditFlashFrames - 1);

  input.displayState = 2;
  // On the continue state the prompt includes continueNumber. On name entry it shows nameEntryLine
  // as given.
  input.continueNumber = 7;
  line.Update(input);
  EXPECT_EQ(std::string(line.promptText), "CONTINUE? 7");
  EXPECT_EQ(line.blinkPhase, 4);  // held at 0 before the step: always visible

  input.displayState = 3;
  input.nameEntryLine = "6TH ___";
  line.Update(input);
  EXPECT_EQ(std::string(line.promptText), "6TH ___");

  input.displayState = 0;  // a side that does not play: its start prompt
  line.Update(input);
  EXPECT_EQ(std::string(line.promptText), "PRESS START");
}

TEST(CreditLine, FadesByTwelveHundredthsAndBlinksFortyOfSixtyFourFrames) {
  CreditLine line;
  const CreditLineInput input = Input(kArcadeAttract, 0, 0, 1);
  // Both alphas rise 0.12 each frame: after ten updates 1.2 is held at 1.0, and one hidden frame
  // brings the line back down to 0.88.
  line.Update(input);
  EXPECT_FLOAT_EQ(line.lineAlpha, 0.12f);
  EXPECT_FLOAT_EQ(line.promptAlpha, 0.12f);
  for (int i = 0; i < 9; ++i) line.Update(input);
  EXPECT_FLOAT_EQ(line.lineAlpha, 1.0f);
  int visible = 0;
  line.blinkPhase = 0;
  // The phase steps 4 each frame, so 64 frames make a full cycle of 256. The line is visible while
  // the phase is below 160, which is 160 / 4 = 40 frames.
  for (int frame = 0; frame < 64; ++frame) {
    line.Update(input);
    if (line.blinkPhase < 160) ++visible;
  }
  EXPECT_EQ(visible, 40);
  line.lineHidden = 1;
  line.Update(input);
  EXPECT_FLOAT_EQ(line.lineAlpha, 0.88f);
}

TEST(CreditLine, SecondPlayerBlinksWithTheFirstOutsideAGame) {
  CreditLine second;
  CreditLineInput input = Input(kArcadeAttract, 0, 0, 1);
  input.player = 1;
  input.firstPlayerBlink = 100;
  // Outside a game the second player takes the first player's phase plus one step: 100 + 4 = 104.
  second.Update(input);
  EXPECT_EQ(second.blinkPhase, 104);
}

TEST(SystemText, AnchorsAndAlignment) {
  const struct {
    int32_t flags, x, y, length, wantX, wantY;
  } cases[] = {
      {0x22A, 0, 0, 2, 628, 352},    // centred on the screen centre
      {0, 10, 20, 3, 10, 20},        // from the top-left
      {0x1, 100, 0, 1, 1180, 0},     // from the right edge
      {0x11, 0, 0, 4, 1232, 0},      // right-aligned at the right edge
      {294, -320, 12, 10, 260, 692}, // a 1P credit line
      {34, 320, 12, 11, 894, 12},    // a 2P prompt
      {0x4, 0, 100, 1, 0, 620},      // from the bottom
  };
  for (const auto& c : cases) {
    int32_t x = c.x, y = c.y;
    SystemText::ApplyAnchor(c.flags, 1280, 720, c.length, &x, &y);
    EXPECT_EQ(x, c.wantX) << std::hex << c.flags;
    EXPECT_EQ(y, c.wantY) << std::hex << c.flags;
  }
}

TEST(SystemText, DrawsOneQuadPerCharacterIntoTheOwnList) {
  ArcadeDrawContext context;
  ASSERT_EQ(context.Create(), kOk);
  SystemText text;
  // Initialize fails without a device, but drawing still records into the context.
  EXPECT_EQ(text.Initialize(nullptr, &context), -1);  // no device: no glyph texture
  context.BeginFrame(0, 0, 1280, 720);
  const uint32_t before = context.List().WordCount();
  // An empty string or a null pointer adds nothing to the list.
  DrawSystemText(0, 0, 0, "", 0xFFFFFFFFu);
  DrawSystemText(0, 0, 0, nullptr, 0xFFFFFFFFu);
  EXPECT_EQ(context.List().WordCount(), before);  // nothing for empty texts
  DrawSystemText(0, 0, 0, "AB", 0xFFFFFFFFu);
  const uint32_t two = context.List().WordCount() - before;
  // Two characters make at least twelve vertices of 24 bytes. WordCount counts 4-byte words, so
  // the difference is multiplied by 4 to give bytes.
  EXPECT_GE(two * 4, 12u * 24u);  // twelve vertices of 24 bytes at least
  context.EndFrame();
  EXPECT_GT(context.List().EntryCount(), 0u);
  // The drawing's run sorts after everything the game records.
  const uint32_t last = context.List().EntryCount() - 1;
  EXPECT_EQ(context.List().Entries()[last].key, ArcadeDrawContext::kArcadeSortKey);
  text.Release();
  // After Release no system text is active.
  EXPECT_EQ(SystemText::Active(), nullptr);
}

TEST(NetworkIcon, CellsByServiceAndLink) {
  const struct {
    int32_t service, peer, group, link;
    NetworkIconCell serviceCell, lanCell;
  } cases[] = {
      {1, kPeerMaster, 0, 1, {0, 0}, {0, 1}},
      {3, kPeerSlave, 5, 2, {2, 0}, {5, 3}},
      {0, kPeerMaster, 7, 0, {1, 0}, {7, 2}},
      {2, kPeerNoLan, 4, 1, {1, 0}, {3, 0}},
  };
  for (const auto& c : cases) {
    // The service cell and the LAN cell are chosen together from the service state, the peer kind,
    // the group and the link.
    const NetworkIconCells cells = NetworkIcon::ChooseCells(c.service, c.peer, c.group, c.link);
    EXPECT_EQ(cells.service.column, c.serviceCell.column);
    EXPECT_EQ(cells.service.row, c.serviceCell.row);
    EXPECT_EQ(cells.lan.column, c.lanCell.column);
    EXPECT_EQ(cells.lan.row, c.lanCell.row);
  }
}

}  // namespace
