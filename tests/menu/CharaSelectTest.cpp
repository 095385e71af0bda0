// The character select over the sample menu content, hosted as a menu scene hosts it: the
// grid's moves, colour buttons, the phases with their frame counts, the countdown and the
// choice forced at time-out, and the callbacks a hosting scene receives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "battle/BattleSetupBuilder.h"
#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/Sprite.h"
#include "graphics/2d/SpriteList.h"
#include "graphics/render/DeviceFixture.h"
#include "menu/CardDialog.h"
#include "menu/CharaSelectGrid.h"
#include "menu/CharaSelectScreen.h"
#include "menu/MenuSystem.h"
#include "net/lan/LanChannelTable.h"
#include "scene/GameContext.h"
#include "platform/system/DebugOutput.h"
#include "scene/PlayerSetup.h"
#include "tests/menu/MenuDataFixture.h"
#include "tests/menu/TestPads.h"
#include "tests/support/DrawnQuads.h"

namespace {

TEST(CharaSelectGridTest, MovesFollowTheCellRules) {
  struct Case {
    int32_t row, column;
    uint32_t pressed;
    int32_t endRow, endColumn;
    const char* what;
  };
  const Case cases[] = {
      {1, 3, 8, 1, 4, "right from column 3 reaches character 18's tall cell"},
      {1, 4, 1, 1, 4, "up does nothing in column 4"},
      {1, 4, 2, 1, 4, "down does nothing in column 4"},
      {1, 4, 8, 1, 0, "right wraps to column 0"},
      {4, 2, 2, 6, 2, "down skips the hidden row 5 and reaches character 17"},
      {6, 2, 2, 1, 2, "down from row 6 skips the hidden row 0"},
      {6, 1, 8, 6, 1, "left and right do nothing in row 6"},
      {1, 0, 1, 6, 0, "up from row 1 skips row 0 and wraps to row 6"},
      {3, 3, 8, 3, 0, "right skips the locked character 16"},
      {2, 2, 0, 2, 2, "no button keeps the cell"},
      {6, 4, 0, 1, 3, "the empty corner starts from character 0's cell"},
      {2, 1, 4, 2, 0, "left"},
      {2, 0, 4, 2, 4, "left wraps into column 4"},
  };
  for (const Case& c : cases) {
    const GridCell end = MoveGridCursor({c.row, c.column}, c.pressed, 0, kGridAlways);
    EXPECT_EQ(end.row, c.endRow) << c.what;
    EXPECT_EQ(end.column, c.endColumn) << c.what;
  }
  // With rows 0 and 5 and character 16 available the same moves stop earlier.
  const uint32_t all = kGridAlways | 0x38;
  GridCell end = MoveGridCursor({4, 2}, 2, 0, all);
  EXPECT_EQ(end.row, 5);
  end = MoveGridCursor({3, 3}, 8, 0, all);
  EXPECT_EQ(end.column, 4);
  // A held direction repeats only toward a selectable cell.
  end = MoveGridCursor({2, 2}, 0, 8, kGridAlways);
  EXPECT_EQ(end.column, 3);
}

TEST(CharaSelectGridTest, CellsFramesAndCharacters) {
  EXPECT_EQ(GridCharacterAt(1, 3), 0);
  EXPECT_EQ(GridCharacterAt(6, 4), -1);
  EXPECT_EQ(FindGridCell(18).row, 0);
  EXPECT_EQ(FindGridCell(18).column, 4);
  EXPECT_EQ(FindGridCell(17).row, 6);
  EXPECT_EQ(FindGridCell(17).column, 0);
  EXPECT_EQ(FindGridCell(27).row, 6);
  EXPECT_EQ(FindGridCell(27).column, 4);
  EXPECT_EQ(FindGridCell(-1).column, 4);
  EXPECT_EQ(GridCursorFrame(1, 3), 7);
  EXPECT_EQ(GridCursorFrame(5, 0), 20);
  EXPECT_EQ(GridCursorFrame(1, 4), 24);
  EXPECT_EQ(GridCursorFrame(0, 4), 24) << "one frame for the whole tall cell of character 18";
  EXPECT_EQ(GridCursorFrame(5, 4), 25) << "the tall cell of character 16 has its own";
  EXPECT_EQ(GridCursorFrame(6, 0), 26) << "and so has the wide cell";
  EXPECT_EQ(GridCursorFrame(6, 3), 26);
  EXPECT_EQ(GridCursorFrame(6, 4), 27) << "and the empty corner";
  EXPECT_FALSE(GridSelectable(0, 0, kGridAlways));
  EXPECT_TRUE(GridSelectable(0, 4, kGridAlways));
  EXPECT_FALSE(GridSelectable(3, 4, kGridAlways));
}

TEST(CharaSelectGridTest, ColourButtons) {
  struct Case {
    uint32_t pressed, flags;
    int32_t colour;
  };
  const Case cases[] = {
      {0x10, kSelectColour, 0},  {0x400, kSelectColour, 0}, {0x80, kSelectColour, 1},
      {0x200, kSelectColour, 1}, {0x90, kSelectColour, 0},  {0x10, 0, -1},
      {0x1, kSelectColour, -1},
      {0x10, kSelectColour | kSelectColourChords, 0},  {0x400, kSelectColour | kSelectColourChords, 6},
      {0x90, kSelectColour | kSelectColourChords, 7},  {0x240, kSelectColour | kSelectColourChords, 9},
      {0x70, kSelectColour | kSelectColourChords, 10}, {0x380, kSelectColour | kSelectColourChords, 11},
      {0x3F0, kSelectColour | kSelectColourChords, 11}, {0x8, kSelectColour | kSelectColourChords, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlayerSlot::ColourOf(c.pressed, c.flags), c.colour) << std::hex << c.pressed << " " << c.flags;
  }
}

struct Report {
  int32_t event, side, character;
};
std::vector<Report> gReports;
void RecordReport(int32_t event, int32_t side, const PlayerSetup* profile) {
  gReports.push_back({event, side, profile->character});
}

class CharaSelectTest : public DeviceTest {
 protected:
  void SetUp() override { gReports.clear(); }
  void TearDown() override { Unhost(); }
  // Ends the screen as a hosting scene does (nothing without one).
  void Unhost() {
    if (screen == nullptr) return;
    screen->DestroyTasks();
    MenuSystem::Instance()->ReleaseSystemTasks();
    screen->Release();
    MenuSystem::Instance()->DestroyTaskGroups();
    screen = nullptr;
  }
  SelectSetupBlock Setup(uint32_t flags, int32_t otherKind) {
    SelectSetupBlock setup;
    setup.flags = flags;
    setup.localSide = 0;
    for (int side = 0; side < 2; ++side) {
      players[side].Reset();
      players[side].character = static_cast<int8_t>(side == 0 ? 0 : 3);
      setup.sides[side].padIndex = side;
      setup.sides[side].player = &players[side];
    }
    setup.sides[1].playerKind = otherKind;
    setup.callback = &RecordReport;
    return setup;
  }
  // Loads, starts and runs the screen as a hosting scene does.
  void Host(const SelectSetupBlock& setup) {
    MenuSystem::Instance()->CreateTaskGroups(0);
    screen = new CharaSelectScreen(setup);
    ASSERT_TRUE(MenuData::WaitFor([&] {
      if (screen->IsReady() && !screen->IsStarted()) screen->Start();
      return screen->IsMenuActive();
    })) << debug.Texts().size();
    MenuSystem::Instance()->AddSystemTasks();
    screen->CreateTasks();
    for (int side = 0; side < 2; ++side) screen->GetSlot(side).SetInput(&pads[side]);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) MenuSystem::Instance()->RunUpdate();
  }
  // Presses for one frame.
  void Press(int side, uint32_t bits) {
    pads[side].pressed = bits;
    Frames(1);
    pads[side].pressed = 0;
  }
  // Opens each side's card dialog over the screen's list as the side's card session binds it,
  // and shows the registration offer (title 0, text 0: "Register this card?") on both at once.
  void ShowBothCardDialogs(CardDialog (&dialogs)[2]) {
    for (int32_t side = 0; side < 2; ++side) {
      CardDialog& dialog = dialogs[side];
      dialog.Open(side);
      ASSERT_TRUE(MenuData::WaitFor([&] { return dialog.IsLoaded(); }));
      ASSERT_TRUE(dialog.Bind(screen->GetList(), (static_cast<uint32_t>(side) << 16) + 128));
      dialog.shown = 1;
      dialog.Show(0, 0, false);
    }
  }

  platform::DebugCapture debug;
  MenuData data;
  PlayerSetup players[2];
  ScriptedPad pads[2];
  CharaSelectScreen* screen = nullptr;
};

TEST_F(CharaSelectTest, IntroMainAndExitAgainstTheComputer) {
  Host(Setup(kSelectColour | kSelectCountdown, kSideComputer));
  EXPECT_EQ(screen->GetPhase(), 0);
  EXPECT_EQ(screen->GetCountdown().GetShownSeconds(), 30);
  Frames(40);
  EXPECT_FALSE(screen->GetSlot(0).IsOpen()) << "the slots open on intro frame 40";
  Frames(1);
  EXPECT_TRUE(screen->GetSlot(0).IsOpen());
  EXPECT_FALSE(screen->GetSlot(1).IsOpen()) << "the computer's slot stays closed";
  ASSERT_FALSE(gReports.empty());
  EXPECT_EQ(gReports.back().event, kSelectEventCursor);
  EXPECT_EQ(gReports.back().character, 0);
  EXPECT_EQ(screen->GetSlot(0).inputEnabled, 0);
  Frames(13);
  EXPECT_EQ(screen->GetPhase(), 0);
  Frames(1);
  EXPECT_EQ(screen->GetPhase(), 1) << "main after 55 intro frames";
  EXPECT_EQ(screen->GetSlot(0).inputEnabled, 1);
  EXPECT_EQ(screen->GetCountdown().GetRemaining(), 1859) << "the countdown starts with the main phase";

  Press(0, 4);  // left from character 0 (row 1, column 3)
  EXPECT_EQ(screen->GetSlot(0).GetProfile().character, 2);
  EXPECT_EQ(gReports.back().character, 2);
  EXPECT_EQ(screen->GetSlot(0).GetPortrait(2).state, kPortraitEntered);
  EXPECT_EQ(screen->GetSlot(0).GetPortrait(0).state, kPortraitLeft);
  Press(0, 0x80);  // a button of the second colour decides
  EXPECT_TRUE(screen->IsSideReady(0));
  EXPECT_EQ(screen->GetSlot(0).GetProfile().colour, 1);
  EXPECT_EQ(screen->GetSlot(0).GetProfile().alternativeColour, 0);
  EXPECT_EQ(gReports.back().event, kSelectEventDecided);
  EXPECT_EQ(screen->GetSlot(0).GetPortrait(2).state, kPortraitDecided);
  EXPECT_FALSE(screen->IsStageDecided());
  Frames(1);
  EXPECT_TRUE(screen->IsStageDecided()) << "the next frame's exchange sees both sides ready";
  EXPECT_EQ(screen->GetPhase(), 1);
  Frames(1);
  EXPECT_EQ(screen->GetPhase(), 4) << "exit once both sides are ready and the stage is decided";
  EXPECT_TRUE(screen->IsSelectionDone());
  EXPECT_EQ(screen->GetCountdown().GetDisplay(), 1);
  Frames(19);
  EXPECT_FALSE(screen->IsFinished());
  Frames(1);
  EXPECT_TRUE(screen->IsFinished()) << "after 20 exit frames";
  EXPECT_EQ(screen->GetPhase(), -1);
  Frames(5);
  EXPECT_TRUE(screen->AreTasksCreated()) << "the tasks stay until the host destroys them";
}

TEST_F(CharaSelectTest, TheCountdownForcesTheChoice) {
  SelectSetupBlock setup = Setup(kSelectColour | kSelectCountdown | kSelectVersus, kSideHuman);
  setup.countdownFrames = 125;
  players[1].character = 16;  // locked: forced to character 0
  Host(setup);
  Frames(55);
  EXPECT_TRUE(screen->GetSlot(1).IsOpen()) << "versus play opens both slots";
  EXPECT_EQ(screen->GetCountdown().GetShownSeconds(), 2);
  Frames(5);
  EXPECT_EQ(screen->GetCountdown().GetRemaining(), 120);
  EXPECT_EQ(screen->GetCountdown().GetShownSeconds(), 2);
  Frames(1);
  EXPECT_EQ(screen->GetCountdown().GetShownSeconds(), 1) << "119 frames show 1";
  Frames(119);
  EXPECT_EQ(screen->GetCountdown().GetRemaining(), 0);
  EXPECT_EQ(screen->GetPhase(), 1);
  Frames(1);
  EXPECT_EQ(screen->GetPhase(), 3) << "time-out on the frame after the count reached 0";
  EXPECT_TRUE(screen->IsSideReady(0)) << "both sides are forced in the same frame";
  EXPECT_TRUE(screen->IsSideReady(1));
  EXPECT_EQ(screen->GetSlot(1).GetProfile().character, 0) << "a locked cell gives character 0";
  EXPECT_EQ(screen->GetSlot(0).GetProfile().character, 0);
  Frames(1);
  EXPECT_TRUE(screen->IsStageDecided());
  EXPECT_EQ(screen->GetPhase(), 3);
  Frames(1);
  EXPECT_EQ(screen->GetPhase(), 4);
}

TEST_F(CharaSelectTest, ARequestedSideIsDecidedAtOnce) {
  SelectSetupBlock setup = Setup(kSelectColour, kSideComputer);
  setup.sides[0].requested = 1;
  Host(setup);
  Frames(41);
  ASSERT_GE(gReports.size(), 2u);
  EXPECT_EQ(gReports[0].event, kSelectEventCursor);
  EXPECT_EQ(gReports[1].event, kSelectEventDecided);
  EXPECT_TRUE(screen->IsSideReady(0));
  EXPECT_EQ(screen->GetSlot(0).SoundRow(), 2) << "against the computer the slot uses row 2";
}

TEST_F(CharaSelectTest, MarksShowTheSidesAndFollowTheCursor) {
  Host(Setup(kSelectColour | kSelectVersus, kSideHuman));
  Frames(56);
  int32_t frame = -1, style = -1;
  screen->GetSlot(0).IndicatorOf(&frame, &style);
  EXPECT_EQ(frame, 0);
  EXPECT_EQ(style, 1);
  screen->GetSlot(1).IndicatorOf(&frame, &style);
  EXPECT_EQ(frame, 1);
  EXPECT_EQ(style, 0);
  Press(1, 2);  // down from character 3 (row 2, column 0) to 11
  EXPECT_EQ(screen->GetSlot(1).GetProfile().character, 11);
  LayoutNode* face = screen->GetSlot(1).GetFaceOn();
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->GetSprite()->GetTrack(0).frame >> 16, GridCursorFrame(3, 0));
}

// The screen box of a node's quad as its last update left it (1280 x 720 screen).
struct QuadBox {
  QuadBox(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
  explicit QuadBox(const LayoutNode* node) {
    const SpriteVertex* quad = node->GetSprite()->GetQuad();
    left = right = quad[0].x;
    top = bottom = quad[0].y;
    for (int i = 1; i < 4; ++i) {
      left = std::min(left, quad[i].x);
      right = std::max(right, quad[i].x);
      top = std::min(top, quad[i].y);
      bottom = std::max(bottom, quad[i].y);
    }
  }
  bool Inside(const QuadBox& outer) const {
    const float slack = 0.5f;
    return left >= outer.left - slack && right <= outer.right + slack && top >= outer.top - slack &&
           bottom <= outer.bottom + slack;
  }
  float left, top, right, bottom;
};

// Each side's tag ("1P", "2P", ...) rides on its cursor mark; the portraits of the grid lie 8
// pixels apart, so a tag that leaves its cursor's cell (the highlight box) covers a neighbour.
TEST_F(CharaSelectTest, EachSidesTagStaysInsideItsCursorsCell) {
  Host(Setup(kSelectColour | kSelectVersus, kSideHuman));
  Frames(56);
  // Side 0 walks the grid's rows 1 to 4 and the tall cells (right, then down at the row's end);
  // side 1 walks down its column and back; the bob runs over 30 frames, so a few frames pass
  // between moves.
  for (int step = 0; step < 24; ++step) {
    Press(0, step % 5 == 4 ? 2 : 8);
    Press(1, step % 12 < 6 ? 2 : 1);
    for (int wait = 0; wait < 7; ++wait) {
      Frames(1);
      for (int side = 0; side < 2; ++side) {
        PlayerSlot& slot = screen->GetSlot(side);
        int32_t indicator = -1, style = -1;
        slot.IndicatorOf(&indicator, &style);
        const LayoutNode* used = slot.GetSelectMark()->GetChild(style == 1 ? 0 : 1);
        ASSERT_NE(used, nullptr);
        const LayoutNode* tag = used->GetChild(0)->GetChild(0);
        ASSERT_NE(tag, nullptr);
        const QuadBox cell(slot.GetFaceOn());
        const QuadBox box(tag);
        EXPECT_TRUE(box.Inside(cell)) << "side " << side << " cell " << slot.GetCursor().row << ","
                                      << slot.GetCursor().column << ": tag " << box.left << " " << box.top << " "
                                      << box.right << " " << box.bottom << ", cell " << cell.left << " " << cell.top
                                      << " " << cell.right << " " << cell.bottom;
      }
    }
  }
}

// The cursor frames the cell it stands on: the highlight covers that cell's picture on the
// sample grid, and the side's mark with its tag stays on it, for both mark styles (1P points at
// the top-left corner, 2P at the bottom-right one). The sample grid's design: its top-left
// corner at (424, 150), 80-pixel cells on an 88-pixel pitch; rows 1-4 of columns 0-3 are drawn
// (rows 0 and 5 are never offered by this cabinet and have no picture), column 4 holds the tall
// cells of characters 18 (rows 0-2) and 16 (rows 3-5), row 6 the wide cell of character 17 and
// the empty corner.
TEST_F(CharaSelectTest, TheCursorFramesTheCellItStandsOn) {
  struct Case {
    int32_t row, column;
    QuadBox cell;
  };
  std::vector<Case> cases;
  for (int32_t row = 1; row <= 4; ++row) {
    for (int32_t column = 0; column < 4; ++column) {
      const float left = 424.0f + 88.0f * column, top = 150.0f + 88.0f * (row - 1);
      cases.push_back({row, column, {left, top, left + 80, top + 80}});
    }
  }
  for (int32_t row = 0; row <= 5; ++row) {
    const float top = row <= 2 ? 150.0f : 326.0f;
    cases.push_back({row, 4, {776, top, 856, top + 168}});
  }
  for (int32_t column = 0; column < 4; ++column) cases.push_back({6, column, {424, 502, 768, 582}});
  cases.push_back({6, 4, {776, 502, 856, 582}});

  Host(Setup(kSelectColour | kSelectVersus, kSideHuman));
  Frames(56);
  // Without input the slots leave their cursors where they are put, also on the cells that are
  // not offered (character 16's and the corner).
  for (int side = 0; side < 2; ++side) screen->GetSlot(side).inputEnabled = 0;
  for (const Case& c : cases) {
    for (int side = 0; side < 2; ++side) screen->GetSlot(side).SetCursor(c.row, c.column);
    // Over half the bob's 30 frames, from its rest to its far end.
    for (int frame = 0; frame < 16; ++frame) {
      Frames(1);
      for (int side = 0; side < 2; ++side) {
        PlayerSlot& slot = screen->GetSlot(side);
        const std::string where = "side " + std::to_string(side) + " on row " + std::to_string(c.row) +
                                  ", column " + std::to_string(c.column);
        const QuadBox highlight(slot.GetFaceOn());
        EXPECT_TRUE(highlight.Inside(c.cell) && c.cell.Inside(highlight))
            << where << ": highlight " << highlight.left << " " << highlight.top << " " << highlight.right << " "
            << highlight.bottom;
        int32_t indicator = -1, style = -1;
        slot.IndicatorOf(&indicator, &style);
        ASSERT_EQ(style, side == 0 ? 1 : 0) << "each side shows one of the two styles";
        // The mark's dot sits on the cell's corner, its tag inside the cell.
        const LayoutNode* body = slot.GetSelectMark()->GetChild(style == 1 ? 0 : 1)->GetChild(0);
        ASSERT_NE(body, nullptr);
        ASSERT_NE(body->GetChild(0), nullptr);
        const QuadBox dot(body);
        const float x = (dot.left + dot.right) / 2, y = (dot.top + dot.bottom) / 2;
        EXPECT_TRUE(QuadBox(x, y, x, y).Inside(c.cell)) << where << ": the mark at " << x << " " << y;
        const QuadBox tag(body->GetChild(0));
        EXPECT_TRUE(tag.Inside(c.cell)) << where << ": tag " << tag.left << " " << tag.top << " " << tag.right << " "
                                        << tag.bottom;
      }
    }
  }
}

// The sprites a node's subtree shows (hidden nodes and invisible sprites left out).
void ShownSpritesOf(const LayoutNode* node, std::vector<const Sprite*>* out) {
  if (node == nullptr || (node->GetFlags() & kNodeHidden) != 0) return;
  if (node->GetSprite() != nullptr && node->GetSprite()->IsVisible()) out->push_back(node->GetSprite());
  for (const LayoutNode* child = node->GetChild(0); child != nullptr; child = child->GetNextSibling()) {
    ShownSpritesOf(child, out);
  }
}

// The place in the drawing order of the quad drawn for a sprite (-1 when none was).
int DrawIndexOf(const Sprite& sprite, const std::vector<DrawnQuad>& quads) {
  const ScreenBox box = SpriteQuadBox(sprite);
  for (size_t i = 0; i < quads.size(); ++i) {
    const ScreenBox& given = quads[i].given;
    if (std::abs(given.left - box.left) < 0.01f && std::abs(given.right - box.right) < 0.01f &&
        std::abs(given.top - box.top) < 0.01f && std::abs(given.bottom - box.bottom) < 0.01f) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// A side's card dialog opens over the grid, where the side's cursor may stand: the screen draws
// the dialog after the cursor's highlight and mark, so the panel and what it shows cover them.
// Each side's cursor is put on a cell under its panel (the panel 440 x 230 centred at (400, 330),
// or (880, 330) for 2P; the cells (424, 238)-(504, 318) and (688, 238)-(768, 318)).
TEST_F(CharaSelectTest, TheCardDialogIsDrawnOverTheCursor) {
  Host(Setup(kSelectColour | kSelectVersus, kSideHuman));
  Frames(56);
  const int32_t columns[2] = {0, 3};
  for (int32_t side = 0; side < 2; ++side) {
    PlayerSlot& slot = screen->GetSlot(side);
    slot.inputEnabled = 0;
    slot.SetCursor(2, columns[side]);
  }
  CardDialog dialogs[2];
  ASSERT_NO_FATAL_FAILURE(ShowBothCardDialogs(dialogs));
  Frames(30);  // the dialogs have popped in
  screen->Render(core);
  const std::vector<DrawnQuad> quads = DrawnQuads(PlayRecorded());
  for (int32_t side = 0; side < 2; ++side) {
    SCOPED_TRACE("side " + std::to_string(side));
    PlayerSlot& slot = screen->GetSlot(side);
    std::vector<const Sprite*> cursor, dialog;
    ShownSpritesOf(slot.GetFaceOn(), &cursor);
    ShownSpritesOf(slot.GetSelectMark(), &cursor);
    // What Show (0, 0) listed: the panel, the first title and text, the buttons, the name.
    const CardDialog& shown = dialogs[side];
    for (const LayoutNode* part : {shown.GetNode(kCardFrame), shown.GetNode(kCardTitle)->GetChild(0),
                                   shown.GetNode(kCardText)->GetChild(0), shown.GetNode(kCardYesNo),
                                   shown.GetNode(kCardPlayer)}) {
      ShownSpritesOf(part, &dialog);
    }
    const int panel = DrawIndexOf(*dialogs[side].GetNode(kCardFrame)->GetSprite(), quads);
    ASSERT_GE(panel, 0) << "the panel is drawn";
    int covered = 0;
    for (const Sprite* mark : cursor) {
      const int at = DrawIndexOf(*mark, quads);
      ASSERT_GE(at, 0) << "the cursor is drawn";
      for (const Sprite* part : dialog) {
        if (!SpriteQuadBox(*mark).Overlaps(SpriteQuadBox(*part))) continue;
        ++covered;
        const int over = DrawIndexOf(*part, quads);
        ASSERT_GE(over, 0) << "the dialog's " << SpriteQuadBox(*part).Describe() << " is drawn";
        EXPECT_LT(at, over) << "the cursor's " << SpriteQuadBox(*mark).Describe()
                                                 << " drawn after the dialog's " << SpriteQuadBox(*part).Describe();
      }
    }
    EXPECT_GT(covered, 0) << "the cursor lies under the panel";
  }
}

// A cabinet with a card reader for each side may ask both sides at once. Each side's dialog
// stands over its own half of the grid, with everything it shows on its panel, clear of the other
// side's and inside the picture, on either display. The 440 x 230 panels are centred 240 pixels
// left and right of the design's middle, at y 330 (y 215-445). On the 16:9 display the picture is
// the 1280 x 720 design: x 180-620 and 660-1100. On the 4:3 display the design space is 960 x 720
// (its middle at 480) shown at two thirds on the 640 x 480 picture: x 20-460 and 500-940 there,
// x 13.3-306.7 and 333.3-626.7, y 143.3-296.7 on the picture.
struct CardDialogDisplay {
  uint32_t width, height;
  ScreenBox panels[2];  // on the picture
};
void PrintTo(const CardDialogDisplay& display, std::ostream* out) { *out << display.width << " x " << display.height; }
constexpr float kThird = 1.0f / 3.0f;
const CardDialogDisplay kCardDialogDisplays[] = {
    {1280, 720, {{180.0f, 215.0f, 620.0f, 445.0f}, {660.0f, 215.0f, 1100.0f, 445.0f}}},
    {640, 480, {{40 * kThird, 430 * kThird, 920 * kThird, 890 * kThird}, {1000 * kThird, 430 * kThird, 1880 * kThird, 890 * kThird}}},
};

class CharaSelectCardDisplayTest : public CharaSelectTest, public testing::WithParamInterface<CardDialogDisplay> {
 protected:
  void TearDown() override {
    CharaSelectTest::TearDown();
    SpriteManager::Instance().SetScreenRect(nullptr);
  }
};

TEST_P(CharaSelectCardDisplayTest, BothSidesCardDialogsStandApartInsideThePicture) {
  const CardDialogDisplay& display = GetParam();
  const float width = static_cast<float>(display.width), height = static_cast<float>(display.height);
  SpriteManager::Instance().SetScreenForDisplay(display.width, display.height);
  Host(Setup(kSelectColour | kSelectVersus, kSideHuman));
  Frames(56);
  CardDialog dialogs[2];
  ASSERT_NO_FATAL_FAILURE(ShowBothCardDialogs(dialogs));
  Frames(30);  // the dialogs have popped in
  screen->Render(core);
  const std::vector<DrawnQuad> quads = DrawnQuads(PlayRecorded());
  ScreenBox panels[2];
  for (int32_t side = 0; side < 2; ++side) {
    SCOPED_TRACE("side " + std::to_string(side));
    const CardDialog& dialog = dialogs[side];
    const int panel = DrawIndexOf(*dialog.GetNode(kCardFrame)->GetSprite(), quads);
    ASSERT_GE(panel, 0) << "the panel is drawn";
    panels[side] = quads[panel].OnPicture(width, height);
    const ScreenBox& expected = display.panels[side];
    EXPECT_NEAR(panels[side].left, expected.left, 1.0f) << panels[side].Describe();
    EXPECT_NEAR(panels[side].right, expected.right, 1.0f) << panels[side].Describe();
    EXPECT_NEAR(panels[side].top, expected.top, 1.0f) << panels[side].Describe();
    EXPECT_NEAR(panels[side].bottom, expected.bottom, 1.0f) << panels[side].Describe();
    EXPECT_TRUE(panels[side].Inside(ScreenBox{0.0f, 0.0f, width, height})) << panels[side].Describe();
    // The question, the buttons and the name stand on the side's own panel.
    std::vector<const Sprite*> parts;
    for (const LayoutNode* part : {dialog.GetNode(kCardTitle)->GetChild(0), dialog.GetNode(kCardText)->GetChild(0),
                                   dialog.GetNode(kCardYesNo), dialog.GetNode(kCardPlayer)}) {
      ShownSpritesOf(part, &parts);
    }
    ASSERT_EQ(parts.size(), 4u);
    for (const Sprite* part : parts) {
      const int at = DrawIndexOf(*part, quads);
      ASSERT_GE(at, 0) << SpriteQuadBox(*part).Describe() << " is drawn";
      const ScreenBox drawn = quads[at].OnPicture(width, height);
      EXPECT_TRUE(drawn.Inside(panels[side])) << drawn.Describe() << " off its panel " << panels[side].Describe();
    }
  }
  EXPECT_FALSE(panels[0].Overlaps(panels[1])) << panels[0].Describe() << " and " << panels[1].Describe();
}

INSTANTIATE_TEST_SUITE_P(Displays, CharaSelectCardDisplayTest, testing::ValuesIn(kCardDialogDisplays),
                         [](const testing::TestParamInfo<CardDialogDisplay>& info) {
                           return info.param.width * 3 == info.param.height * 4 ? "FourThree" : "Wide";
                         });

// A cursor move plays the outgoing character's name out and the incoming one's in on the same
// name plate: never two names on it at once.
TEST_F(CharaSelectTest, TheNamePlateShowsOneNameAtATime) {
  Host(Setup(kSelectColour | kSelectCountdown, kSideComputer));
  Frames(80);
  for (const uint32_t move : {8u, 8u, 2u}) {
    Press(0, move);
    for (int frame = 0; frame < 30; ++frame) {
      PlayerSlot& slot = screen->GetSlot(0);
      std::string shown;
      for (int32_t i = 0; i < kSlotPortraits; ++i) {
        const LayoutNode* name = slot.GetPortrait(i).GetName();
        if (name == nullptr || name->GetSprite() == nullptr || (name->GetFlags() & kNodeHidden) != 0) continue;
        if ((name->GetSprite()->GetQuad()[0].color >> 24) != 0) shown += " " + std::to_string(i);
      }
      EXPECT_LE(std::count(shown.begin(), shown.end(), ' '), 1) << "frame " << frame << ":" << shown;
      Frames(1);
    }
  }
}

TEST_F(CharaSelectTest, AChallengerWaitsWhileEitherSidesCardIsBeingHandled) {
  Host(Setup(kSelectArcade, kSideComputer));
  EXPECT_FALSE(screen->AcceptsChallenger()) << "not during the first intro frames";
  Frames(kSelectIntroFrames);
  ASSERT_TRUE(screen->AcceptsChallenger()) << "an arcade select takes challengers";
  for (int side = 0; side < 2; ++side) {
    SCOPED_TRACE(side);
    screen->GetSlot(side).GetCardSession().busy = 1;
    EXPECT_FALSE(screen->AcceptsChallenger());
    screen->GetSlot(side).GetCardSession().busy = 0;
    EXPECT_TRUE(screen->AcceptsChallenger());
  }
}

// The side's card session leads the slot: a read card moves the cursor to its character, a new
// card's character is chosen on the grid, an accepted card decides the side; the count-down
// does not force a choice while the card is being handled.
TEST_F(CharaSelectTest, TheSlotFollowsItsCardSession) {
  Host(Setup(kSelectColour, kSideComputer));
  Frames(kSelectIntroFrames);
  PlayerSlot& slot = screen->GetSlot(0);
  CardSession& card = slot.GetCardSession();
  ASSERT_EQ(slot.GetState(), kSlotSelecting);

  card.result = kCardResultHandling;
  card.profileLoaded = 1;
  card.profile.character = 2;
  Frames(2);
  EXPECT_EQ(slot.GetState(), kSlotFollowingCard);
  EXPECT_EQ(slot.GetProfile().character, 2) << "the read card's character";

  card.result = kCardResultChooseCharacter;
  Press(0, 4);  // left from character 2
  EXPECT_EQ(card.profile.character, slot.GetProfile().character);
  EXPECT_NE(card.profile.character, 2);
  EXPECT_EQ(card.characterChosen, 0);
  Press(0, 0x10);
  EXPECT_EQ(card.characterChosen, 1) << "decide chooses the new card's character";
  EXPECT_FALSE(slot.IsDecided()) << "the side waits for the card to be accepted";

  card.busy = 1;
  slot.timeOutRequest = 1;
  Frames(1);
  EXPECT_FALSE(slot.IsDecided()) << "no forced choice while the card is being handled";
  card.busy = 0;
  card.result = kCardResultAccepted;
  card.profile.character = 3;
  card.profile.colour = 1;
  Frames(1);
  EXPECT_TRUE(slot.IsDecided());
  EXPECT_EQ(slot.GetProfile().character, 3) << "the accepted card's profile";
  EXPECT_EQ(slot.GetProfile().colour, 1);
  Frames(1);
  EXPECT_TRUE(screen->IsSideReady(0));
}

TEST(CharaSelectComputerTest, BothComputersExitOnceTheStageIsDecided) {
  gReports.clear();
  MenuData data;
  PlayerSetup players[2];
  SelectSetupBlock setup;
  setup.flags = kSelectColour;
  for (int side = 0; side < 2; ++side) {
    setup.sides[side].playerKind = kSideComputer;
    setup.sides[side].player = &players[side];
  }
  MenuSystem::Instance()->CreateTaskGroups(0);
  CharaSelectScreen* screen = new CharaSelectScreen(setup);
  ASSERT_TRUE(MenuData::WaitFor([&] {
    if (screen->IsReady() && !screen->IsStarted()) screen->Start();
    return screen->IsMenuActive();
  }));
  MenuSystem::Instance()->AddSystemTasks();
  screen->CreateTasks();
  for (int i = 0; i < 55; ++i) MenuSystem::Instance()->RunUpdate();
  EXPECT_TRUE(screen->IsStageDecided());
  MenuSystem::Instance()->RunUpdate();
  EXPECT_EQ(screen->GetPhase(), 4);
  screen->DestroyTasks();
  MenuSystem::Instance()->ReleaseSystemTasks();
  screen->Release();
  MenuSystem::Instance()->DestroyTaskGroups();
}

}  // namespace

// ---- against a peer cabinet: blocks pushed into channel 2 stand for what the peer sent ----

class CharaSelectLanTest : public CharaSelectTest {
 protected:
  void SetUp() override {
    CharaSelectTest::SetUp();
    GameContext::Instance().lanPlay = 1;
    LanChannelTable::Instance().Create();
  }
  void TearDown() override {
    CharaSelectTest::TearDown();
    screen = nullptr;
    LanChannelTable::Instance().Destroy();
    GameContext::Instance().lanPlay = 0;
  }
  // Both sides open from the intro; side 1 is played on the peer cabinet.
  void HostLan(int32_t decidingSide) {
    SelectSetupBlock setup = Setup(kSelectColour | kSelectCountdown | kSelectVersus, kSidePeer);
    setup.decidingSide = decidingSide;
    setup.builder = &builder;
    Host(setup);
    Frames(kSelectIntroFrames);
  }
  static CharaSelectBlock PeerBlock(int32_t character, int32_t countdown) {
    CharaSelectBlock block;
    block.Init();
    block.countdown = countdown;
    block.character = character;
    return block;
  }
  void Deliver(const CharaSelectBlock& block, int32_t size = kCharaSelectBlockSize) {
    LanChannel* channel = LanChannelTable::Instance().GetChannel(kLanChannelSelect);
    ASSERT_NE(channel, nullptr) << "the screen opens channel 2";
    const LanChannelMessage message{0, size, reinterpret_cast<const uint8_t*>(&block), kLanTcp};
    ASSERT_EQ(channel->Push(message, 0x0A000002u), 1);
  }

  BattleSetupBuilder builder;
};

TEST_F(CharaSelectLanTest, PeerBlockDrivesTheRemoteSideAndTheLocalBlockDescribesOurs) {
  HostLan(0);
  ASSERT_TRUE(screen->GetLink().IsStarted());
  EXPECT_EQ(screen->GetLink().GetOutgoing().transport, kLanTcp);
  EXPECT_EQ(screen->GetPhase(), 1);
  CharaSelectBlock block = PeerBlock(5, 600);
  block.colour = 1;
  block.score = 7;
  block.winCount = 3;
  block.thirdCounter = 2;
  const char16_t name[] = u"RIVAL";
  std::copy(std::begin(name), std::end(name), block.player.playerName);
  block.player.battlePoints = 1234;
  Deliver(block);
  Frames(1);
  const PlayerSlot& remote = screen->GetSlot(1);
  EXPECT_EQ(remote.GetProfile().character, 5);
  EXPECT_EQ(remote.GetCursor().row, FindGridCell(5).row);
  EXPECT_EQ(remote.GetCursor().column, FindGridCell(5).column);
  EXPECT_EQ(remote.GetProfile().colour, 1);
  EXPECT_EQ(remote.GetProfile().alternativeColour, 0);
  EXPECT_EQ(std::u16string(remote.GetProfile().playerName), u"RIVAL");
  EXPECT_EQ(remote.GetProfile().battlePoints, 1234);
  EXPECT_FALSE(remote.ready);
  EXPECT_EQ(builder.GetCarriedScore(1), 7);
  EXPECT_EQ(builder.GetWinStreak(1), 3);
  EXPECT_EQ(builder.GetContinues(1), 2);
  // 600 from the peer, then this frame's own count: 599.
  EXPECT_EQ(screen->GetCountdown().GetRemaining(), 599);

  const CharaSelectBlock& sent = screen->GetLink().GetLocalBlock();
  EXPECT_EQ(sent.countdown, 600) << "filled before this frame's own count";
  EXPECT_EQ(sent.character, 0) << "side 0 starts on character 0";
  EXPECT_EQ(sent.unused12, 0);
  EXPECT_EQ(sent.ready, 0);
  Press(0, 4);  // left: character 2
  EXPECT_EQ(screen->GetLink().GetLocalBlock().character, 2);
  Press(0, 0x80);  // the second colour decides
  EXPECT_EQ(screen->GetLink().GetLocalBlock().colour, 1);
  EXPECT_EQ(screen->GetLink().GetLocalBlock().ready, 1);
  EXPECT_EQ(screen->GetLink().GetLocalBlock().player.character, 2);
}

TEST_F(CharaSelectLanTest, EdgeValuesOfThePeerBlock) {
  HostLan(0);
  Deliver(PeerBlock(5, 1800));
  Frames(1);
  ASSERT_EQ(screen->GetSlot(1).GetProfile().character, 5);
  const int32_t before = screen->GetCountdown().GetRemaining();
  EXPECT_LT(before, 1859);

  struct Case {
    int32_t character, countdown, size;
    int32_t endCharacter, endRemaining;
    const char* what;
  };
  const Case cases[] = {
      {-1, 5000, kCharaSelectBlockSize, 5, before - 1, "no character and a larger count change nothing"},
      {40, 5000, kCharaSelectBlockSize, 5, before - 2, "a character off the grid leaves the cursor"},
      {7, 3, kCharaSelectBlockSize - 1, 5, before - 3, "a shorter message is dropped"},
      {7, -20, kCharaSelectBlockSize, 7, 0, "a negative count stops the countdown"},
  };
  for (const Case& c : cases) {
    Deliver(PeerBlock(c.character, c.countdown), c.size);
    Frames(1);
    EXPECT_EQ(screen->GetSlot(1).GetProfile().character, c.endCharacter) << c.what;
    EXPECT_EQ(screen->GetCountdown().GetRemaining(), c.endRemaining) << c.what;
  }
}

TEST_F(CharaSelectLanTest, TheOtherCabinetAdoptsTheDecidingCabinetsStage) {
  HostLan(1);  // the peer decides
  builder.SetStage(2);
  builder.SetMusicId(4);
  Press(0, 0x10);
  EXPECT_TRUE(screen->IsSideReady(0));
  EXPECT_FALSE(builder.IsStageRequested()) << "only the deciding cabinet asks first";
  CharaSelectBlock block = PeerBlock(5, 1800);
  block.ready = 1;
  Deliver(block);
  Frames(1);
  EXPECT_TRUE(screen->IsSideReady(1));
  EXPECT_FALSE(screen->IsStageDecided());
  block.stage = 9;
  block.music = 11;
  block.stageRequested = 1;
  Deliver(block);
  Frames(1);
  EXPECT_TRUE(builder.IsStageRequested());
  EXPECT_EQ(builder.GetStage(), 9);
  EXPECT_EQ(builder.GetMusicId(), 11);
  EXPECT_TRUE(screen->IsStageDecided());
  EXPECT_EQ(screen->GetLink().GetLocalBlock().stageRequested, 1);
  Frames(kSelectExitFrames + 2);
  EXPECT_TRUE(screen->IsFinished());
}

TEST_F(CharaSelectLanTest, TheDecidingCabinetKeepsItsStage) {
  HostLan(0);
  builder.SetStage(2);
  builder.SetMusicId(4);
  CharaSelectBlock block = PeerBlock(5, 1800);
  block.ready = 1;
  Deliver(block);
  Press(0, 0x10);
  Frames(1);
  EXPECT_TRUE(builder.IsStageRequested()) << "both ready: the deciding cabinet asks for its stage";
  EXPECT_EQ(screen->GetLink().GetLocalBlock().stage, 2);
  EXPECT_EQ(screen->GetLink().GetLocalBlock().music, 4);
  EXPECT_EQ(screen->GetLink().GetLocalBlock().stageRequested, 1);
  EXPECT_FALSE(screen->IsStageDecided()) << "decided once the peer's request comes back";
  block.stage = 9;
  block.music = 11;
  block.stageRequested = 1;
  Deliver(block);
  Frames(1);
  EXPECT_TRUE(screen->IsStageDecided());
  EXPECT_EQ(builder.GetStage(), 2);
  EXPECT_EQ(builder.GetMusicId(), 4);
}

TEST_F(CharaSelectLanTest, ClosingTheScreenClosesChannelTwo) {
  HostLan(0);
  ASSERT_NE(LanChannelTable::Instance().GetChannel(kLanChannelSelect), nullptr);
  screen->DestroyTasks();
  screen->Stop();
  EXPECT_EQ(LanChannelTable::Instance().GetChannel(kLanChannelSelect), nullptr);
  EXPECT_FALSE(screen->GetLink().IsStarted());
}

TEST(CharaSelectBlockTest, OnlyWholeBlocksAreReadAndTheirTextsEnd) {
  CharaSelectBlock sent;
  sent.Init();
  sent.character = 4;
  for (char16_t& unit : sent.player.playerName) unit = u'A';
  for (char16_t& unit : sent.player.title) unit = u'B';
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&sent);
  CharaSelectBlock read;
  read.Init();
  EXPECT_EQ(ReadCharaSelectBlock(bytes, kCharaSelectBlockSize - 1, &read), 0);
  EXPECT_EQ(read.character, 0) << "a rejected message leaves the block";
  EXPECT_EQ(ReadCharaSelectBlock(bytes, kCharaSelectBlockSize + 1, &read), 0);
  EXPECT_EQ(ReadCharaSelectBlock(nullptr, kCharaSelectBlockSize, &read), 0);
  ASSERT_EQ(ReadCharaSelectBlock(bytes, kCharaSelectBlockSize, &read), 1);
  EXPECT_EQ(read.character, 4);
  EXPECT_EQ(std::u16string(read.player.playerName).size(), 20u);
  EXPECT_EQ(std::u16string(read.player.title).size(), 40u);
  // A hand-made head: countdown 300, character 6 and stage 12 at their offsets.
  uint8_t raw[kCharaSelectBlockSize] = {};
  raw[0] = 0x2C;
  raw[1] = 0x01;
  raw[4] = 6;
  raw[32] = 12;
  raw[40] = 1;
  ASSERT_EQ(ReadCharaSelectBlock(raw, kCharaSelectBlockSize, &read), 1);
  EXPECT_EQ(read.countdown, 300);
  EXPECT_EQ(read.character, 6);
  EXPECT_EQ(read.stage, 12);
  EXPECT_EQ(read.stageRequested, 1);
}
