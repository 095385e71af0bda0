// The overlay's displays by hand-worked cases: ticker pieces, scroll and fades, the coin status
// plate's cells and states, the card notice's pieces and the message line's renders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arcade/ArcadeMode.h"
#include "arcade/overlay/ArcadeOverlay.h"
#include "arcade/text/CreditLine.h"
#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/LayoutScreenScope.h"
#include "graphics/2d/Sprite.h"
#include "graphics/2d/SpriteManager.h"
#include "graphics/2d/SpritePackage.h"
#include "graphics/render/DeviceFixture.h"
#include "graphics/render/RenderContext.h"
#include "graphics/render/RenderCore.h"
#include "scene/GameContext.h"
#include "tests/arcade/overlay/LoopingTicker.h"
#include "tests/io/TempDataRoot.h"
#include "tests/support/DrawnQuads.h"
#include "tools/datagen/ArcadeContent.h"
#include "tools/datagen/AttractContent.h"

namespace {

bool Online() { return true; }
bool Offline() { return false; }

std::u16string Letters(int count) {
  std::u16string text;
  for (int i = 0; i < count; ++i) text += static_cast<char16_t>(u'A' + i % 26);
  return text;
}

class TickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ticker_.SetOnlineQuery(&Online);
    ticker_.SetFixedCharacterWidth(10.0f);
  }
  // Frames until the ticker is in its loop.
  void IntoLoop() {
    ticker_.Start();
    for (int i = 0; i < NewsTicker::kFadeFrames; ++i) ticker_.Update();
  }
  NewsTicker ticker_;
};

TEST_F(TickerTest, TextIsCutIntoPiecesOfSixtyFour) {
  const struct {
    int length;
    int pieces;
    int lengths[4];
  } cases[] = {
      {100, 2, {64, 36, 0, 0}},
      {300, 4, {64, 64, 64, 64}},
      {64, 2, {64, 0, 0, 0}},  // exactly 64: a second, empty piece
      {130, 3, {64, 64, 2, 0}},
      {1, 1, {1, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    ticker_.SetText(Letters(c.length).c_str());
    EXPECT_EQ(ticker_.PieceCount(), c.pieces) << c.length;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ticker_.PieceLength(i), c.lengths[i]) << c.length;
  }
  ticker_.SetText(Letters(300).c_str());
  EXPECT_EQ(std::u16string(ticker_.GetText()).size(), 256u);
  EXPECT_FLOAT_EQ(ticker_.totalWidth, 256 * 10.0f + 320.0f);
}

TEST_F(TickerTest, ByteOrderMarkAndEmptyTexts) {
  ticker_.SetText(u"\xFEFFNEWS");
  EXPECT_EQ(std::u16string(ticker_.GetText()), u"NEWS");
  ticker_.SetText(u"\xFEFF");
  EXPECT_EQ(ticker_.PieceCount(), 0);
  EXPECT_EQ(std::u16string(ticker_.GetText()), u"");
  ticker_.SetText(u"KEEP");
  ticker_.SetText(nullptr);
  EXPECT_EQ(std::u16string(ticker_.GetText()), u"KEEP");
}

TEST_F(TickerTest, FadesInOverSixFramesAndOutOverSix) {
  ticker_.SetText(Letters(50).c_str());
  ticker_.Start();
  uint32_t alphas[6];
  for (uint32_t& alpha : alphas) {
    ticker_.Update();
    alpha = ticker_.Alpha();
  }
  EXPECT_EQ(std::vector<uint32_t>(alphas, alphas + 6),
            (std::vector<uint32_t>{0, 42, 84, 126, 168, 210}));
  EXPECT_EQ(ticker_.stateBits & kTickerShowing, kTickerLoop);
  ticker_.Update();
  EXPECT_EQ(ticker_.Alpha(), 210u);  // the loop keeps the last fade value

  ticker_.End();
  for (uint32_t& alpha : alphas) {
    ticker_.Update();
    alpha = ticker_.Alpha();
  }
  EXPECT_EQ(std::vector<uint32_t>(alphas, alphas + 6),
            (std::vector<uint32_t>{252, 210, 168, 126, 84, 42}));
  EXPECT_EQ(ticker_.stateBits & kTickerShowing, 0);
}

TEST_F(TickerTest, ScrollReturnsAfterPassingTheTotalWidth) {
  ticker_.SetText(Letters(50).c_str());  // one piece of 500 pixels
  EXPECT_FLOAT_EQ(ticker_.totalWidth, 820.0f);
  ticker_.Start();
  int updates = 0;
  do {
    ticker_.Update();
    ++updates;
  } while (ticker_.position != 0.0f && updates < 1000);
  EXPECT_EQ(updates, 411);
  ticker_.direction = 1;
  ticker_.Update();
  EXPECT_FLOAT_EQ(ticker_.position, 2.0f);
}

TEST_F(TickerTest, OfflineStopsItAndComingBackOnlineStartsItAgain) {
  ticker_.SetText(Letters(10).c_str());
  IntoLoop();
  EXPECT_NE(ticker_.stateBits & kTickerActive, 0);
  ticker_.SetOnlineQuery(&Offline);
  ticker_.Update();
  EXPECT_EQ(ticker_.stateBits & kTickerActive, 0);
  const float held = ticker_.position;
  ticker_.Update();
  EXPECT_FLOAT_EQ(ticker_.position, held);
  ticker_.SetOnlineQuery(&Online);
  ticker_.Update();  // active again: it was looping, so it starts from its frame-in
  EXPECT_NE(ticker_.stateBits & kTickerActive, 0);
  EXPECT_EQ(ticker_.stateBits & kTickerShowing, kTickerFrameIn);
  EXPECT_EQ(ticker_.Alpha(), 0u);
}

TEST_F(TickerTest, StartDoesNothingWhileShowingAndEnablingResets) {
  ticker_.SetText(Letters(10).c_str());
  IntoLoop();
  ticker_.Start();
  EXPECT_EQ(ticker_.stateBits & kTickerShowing, kTickerLoop);
  ticker_.SetEnabled(1);
  EXPECT_EQ(ticker_.stateBits, 0);
  EXPECT_EQ(ticker_.fadeCounter, 0);
}

// The ticker's frame from the sample package, on the sprite screen the game gives the display of
// each screen mode (on the 4:3 display not the 640 x 480 screen the small frame is laid out for):
// it stands across the whole screen, its middle where the text runs, 47 pixels above the bottom.
class TickerFrameTest : public DeviceTest {
 protected:
  void SetUp() override {
    datagen::DataTree tree = root.Tree();
    datagen::BuildArcadeContent(tree);
    SpriteManager::Instance().Start(nullptr);
  }
  void TearDown() override { SpriteManager::Instance().Stop(); }
  TempDataRoot root;
};

// The screen mode of each display and the display's size.
struct TickerDisplay {
  int32_t screenMode;
  uint32_t width, height;
};
constexpr TickerDisplay kTickerDisplays[] = {{0, 1280, 720}, {kScreenMode640, 640, 480}};

TEST_F(TickerFrameTest, TheFrameSpansTheScreenOfEachMode) {
  for (const TickerDisplay& mode : kTickerDisplays) {
    SCOPED_TRACE(mode.width);
    SpriteManager::Instance().SetScreenForDisplay(mode.width, mode.height);
    NewsTicker ticker;
    const Sprite* frame = StartLoopingTicker(ticker, mode.screenMode);
    ASSERT_NE(frame, nullptr);
    const SpriteVertex* quad = frame->GetQuad();
    EXPECT_NEAR(quad[0].x, 0.0f, 0.5f);
    EXPECT_NEAR(quad[3].x, static_cast<float>(mode.width), 0.5f);
    EXPECT_NEAR((quad[0].y + quad[3].y) / 2.0f, static_cast<float>(mode.height) - ticker.verticalOffset, 0.5f);
  }
}

// Drawn as the overlay draws it (on the 2D screen of the screen mode), the frame lands on the
// display's picture where it was placed: a band from edge to edge whose middle is the line the
// text runs on, 47 pixels above the bottom. On the 4:3 display the small frame is placed on the
// 640 x 480 screen; projected through the display's own 960 x 720 sprite screen, it would be a
// short bar at two thirds of its height and width (x 0-427, y about 283-298).
TEST_F(TickerFrameTest, TheBandIsDrawnAlongTheBottomOfEachDisplaysPicture) {
  for (const TickerDisplay& mode : kTickerDisplays) {
    SCOPED_TRACE(mode.width);
    SpriteManager::Instance().SetScreenForDisplay(mode.width, mode.height);
    NewsTicker ticker;
    ASSERT_NE(StartLoopingTicker(ticker, mode.screenMode), nullptr);
    const float width = static_cast<float>(mode.width), height = static_cast<float>(mode.height);
    ticker.Draw(core, width, height);
    const std::vector<DrawnQuad> quads = DrawnQuads(PlayRecorded());
    ASSERT_FALSE(quads.empty());
    const ScreenBox band = DrawnOnPicture(quads, width, height);
    EXPECT_NEAR(band.left, 0.0f, 1.0f) << band.Describe();
    EXPECT_NEAR(band.right, width, 1.0f) << band.Describe();
    EXPECT_NEAR(band.CentreY(), height - ticker.verticalOffset, 1.0f) << band.Describe();
  }
}

// The title's copyright line, placed as the title places its layout on each screen, stands above
// the ticker's band, which runs over the title while the network service is online.
TEST_F(TickerFrameTest, TheTitlesCopyrightLineStandsAboveTheBand) {
  const datagen::Bytes title = datagen::MakeTitlePackage();
  SpritePackage package;
  ASSERT_TRUE(package.Bind(title.data(), static_cast<uint32_t>(title.size()), "title"));
  for (const TickerDisplay& mode : kTickerDisplays) {
    SCOPED_TRACE(mode.width);
    const bool small = mode.screenMode == kScreenMode640;
    SpriteManager::Instance().SetScreenForDisplay(mode.width, mode.height);
    NewsTicker ticker;
    const Sprite* frame = StartLoopingTicker(ticker, mode.screenMode);
    ASSERT_NE(frame, nullptr);
    const float bandTop = frame->GetQuad()[0].y;
    LayoutNode* layout =
        CreateLayoutNodeByName(package.GetLayoutData(), small ? "title_640" : "title", package.GetTextureList());
    ASSERT_NE(layout, nullptr);
    {
      const LayoutScreenScope screen(640.0f, 480.0f, small);
      layout->Update();
    }
    const LayoutNode* line = layout->FindDescendant("copyright");
    ASSERT_NE(line, nullptr);
    EXPECT_LE(line->GetSprite()->GetQuad()[3].y, bandTop);
    layout->Release();
  }
}

TEST(CoinStatusPlate, CellsByPromptAndState) {
  const struct {
    int32_t state, prompt, cell;
  } cases[] = {
      {kCoinStatusShown, kPromptInsertCoin, 1},   {kCoinStatusShown, kPromptInsertMoreCoin, 2},
      {kCoinStatusShown, kPromptPressStart, 0},   {kCoinStatusShown, kPromptPress1PStart, 0},
      {kCoinStatusShown, kPromptPress2PStart, 0}, {kCoinStatusShown, kPromptPleaseWait, -1},
      {kCoinStatusShown, kPromptGameOver, -1},    {kCoinStatusFadeOut, kPromptPleaseWait, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CoinStatusPlate::ChooseCell(c.state, c.prompt), c.cell) << c.state << " " << c.prompt;
  }
}

TEST(CoinStatusPlate, FadeInCountdownAndFadeOut) {
  CoinStatusPlate plate;
  plate.state = kCoinStatusFadeIn;
  for (int i = 0; i < 20; ++i) plate.Update();
  EXPECT_EQ(plate.state, kCoinStatusFadeIn);
  plate.Update();  // the frame on which it was 20
  EXPECT_EQ(plate.state, kCoinStatusShown);
  EXPECT_EQ(plate.counter, 0);

  plate.state = kCoinStatusCountdown;  // as the ranking scenes end it
  plate.counter = 20;
  int shown = 0;
  while (plate.state != kCoinStatusHidden && shown < 100) {
    plate.Update();
    ++shown;
  }
  EXPECT_EQ(shown, 21);

  plate.state = kCoinStatusFadeOut;
  plate.counter = 10;
  EXPECT_FLOAT_EQ(plate.ComputeAlpha(0.9f), 0.0f);  // no alpha remembered yet
  plate.state = kCoinStatusShown;
  EXPECT_FLOAT_EQ(plate.ComputeAlpha(0.8f), 0.8f);
  plate.state = kCoinStatusFadeOut;
  EXPECT_FLOAT_EQ(plate.ComputeAlpha(0.1f), 10 * 0.8f * 0.05f);
}

TEST(NesysCardNotice, PiecesByClosingStateAndMinutes) {
  int32_t places[4];
  ASSERT_EQ(NesysCardNotice::Pieces(kClosingCountdown, 5, places), 3);
  EXPECT_EQ(places[0], NesysCardNotice::kEmptyPlace);
  EXPECT_EQ(places[1], 5);
  EXPECT_EQ(places[2], NesysCardNotice::kCountdownPlace);
  ASSERT_EQ(NesysCardNotice::Pieces(kClosingCountdown, 12, places), 4);
  EXPECT_EQ(places[1], 1);
  EXPECT_EQ(places[2], 2);
  ASSERT_EQ(NesysCardNotice::Pieces(kClosingCountdown, 10, places), 4);
  EXPECT_EQ(places[1], 1);
  EXPECT_EQ(places[2], 0);
  ASSERT_EQ(NesysCardNotice::Pieces(kClosingClosed, 0, places), 1);
  EXPECT_EQ(places[0], NesysCardNotice::kUnavailablePlace);
  EXPECT_EQ(NesysCardNotice::Pieces(kClosingNone, 5, places), 0);
}

TEST(OverlayMessageLine, RendersOnlyChangedTexts) {
  OverlayMessageLine line;
  line.SetText(nullptr);  // null on an empty line: nothing
  EXPECT_FALSE(line.IsChanged());
  line.SetText(u"LINK LOST");
  line.Update();
  line.SetText(u"LINK LOST");
  EXPECT_FALSE(line.IsChanged());
  line.Update();
  EXPECT_EQ(line.RenderCount(), 1);
  line.SetText(nullptr);
  EXPECT_TRUE(line.IsChanged());
  line.Update();
  EXPECT_EQ(std::u16string(line.GetText()), u"");
  EXPECT_EQ(line.RenderCount(), 1);  // an empty text is not rendered

  const std::u16string longText = Letters(200);
  line.SetText(longText.c_str());
  EXPECT_EQ(std::u16string(line.GetText()).size(), 127u);
  line.Update();
  line.SetText(longText.c_str());  // the same text cut the same way: unchanged
  EXPECT_FALSE(line.IsChanged());
}

TEST(ArcadeOverlay, TheMessageSinkReachesTheCurrentOverlay) {
  ArcadeOverlay overlay;
  SetOverlayMessage(u"NOBODY");  // no overlay yet: dropped
  ArcadeOverlay::SetCurrent(&overlay);
  SetOverlayMessage(u"COMMUNICATION ERROR");
  EXPECT_EQ(std::u16string(overlay.MessageLine().GetText()), u"COMMUNICATION ERROR");
  overlay.StopTicker();
  EXPECT_EQ(overlay.CoinStatus().state, kCoinStatusHidden);
  overlay.SetEnabled(0);
  EXPECT_EQ(overlay.CoinStatus().enabled, 0);
  EXPECT_EQ(overlay.Ticker().enabled, 0);
  ArcadeOverlay::SetCurrent(nullptr);
}

// The scenes draw their last parts (ranking boards, the versus screen, the battle HUD) at level 7
// in the layer the layer table flags Final (29), pass 12: the ticker, the coin status plate and
// the card notice must come after all of them.
TEST(ArcadeOverlay, ItsDisplaysComeAfterEverythingAScreenDrawsLast) {
  RenderCore core;
  ASSERT_EQ(core.CreateCommandBuffers(), kOk);
  RenderContext& context = core.GetCurrentContext();
  context.roleLayers[kRoleFinal] = 29;
  ASSERT_EQ(context.Writer().Begin(), kOk);
  const DrawSortKey sceneLast = PackDrawSortKey(7, 29, 12, kSortDepthMask);
  ArcadeOverlay overlay;
  DrawSortKey previous = sceneLast;
  for (uint32_t depth : {ArcadeOverlay::kTickerDepth, ArcadeOverlay::kCoinStatusDepth,
                         ArcadeOverlay::kCardNoticeDepth}) {
    overlay.BeginDisplay(core, depth);
    const DrawSortKey key = context.Writer().CurrentKey();
    EXPECT_GT(key, previous) << "depth " << depth;
    EXPECT_EQ(SortKeyLayer(key), 29u) << "depth " << depth;
    previous = key;
  }
  EXPECT_EQ(context.Writer().End(), kOk);
  core.ReleaseCommandBuffers();
}

}  // namespace
