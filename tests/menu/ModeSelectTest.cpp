// The mode select over the sample menu content, hosted as the mode-select scene hosts it: the
// items offered and their places, pressed and held moves, the opening frames that ignore
// buttons, and the countdown's decision.
#include <gtest/gtest.h>

#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/SpriteList.h"
#include "graphics/render/DeviceFixture.h"
#include "menu/MenuSystem.h"
#include "menu/ModeSelectScreen.h"
#include "platform/audio/CriAuPlayer.h"
#include "platform/system/DebugOutput.h"
#include "sound/SoundManager.h"
#include "tests/menu/MenuDataFixture.h"
#include "tests/menu/TestPads.h"

namespace {

// Hosts a ModeSelectScreen as the mode-select scene does and drives it one RunUpdate per frame
// with a ScriptedPad as its input; screen stays null until Host runs, so TearDown does nothing
// when Host never ran or when a test released the screen itself.
class ModeSelectTest : public DeviceTest {
 protected:
  // Undoes Host in reverse: the screen's tasks, then the system tasks, then the screen, then the
  // task groups.
  void TearDown() override {
    if (screen == nullptr) return;
    screen->DestroyTasks();
    MenuSystem::Instance()->ReleaseSystemTasks();
    screen->Release();
    MenuSystem::Instance()->DestroyTaskGroups();
  }
  // Polls until the menu is active, starting the screen once it reports ready, and only then adds
  // system and screen tasks and the pad; an ASSERT failure here returns from Host alone, so a
  // caller must check HasFatalFailure before using screen.
  void Host(uint32_t flags) {
    MenuSystem::Instance()->CreateTaskGroups(0);
    ModeSelectSetup setup;
    setup.flags = flags;
    screen = new ModeSelectScreen(setup);
    ASSERT_TRUE(MenuData::WaitFor([&] {
      if (screen->IsReady() && !screen->IsStarted()) screen->Start();
      return screen->IsMenuActive();
    }));
    MenuSystem::Instance()->AddSystemTasks();
    screen->CreateTasks();
    screen->SetInput(&pad);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) MenuSystem::Instance()->RunUpdate();
  }
  // The words last exactly one frame and are then cleared, so the screen sees each press once and
  // later Frames run with no input.
  void Press(uint32_t bits, uint32_t held = 0) {
    pad.pressed = bits;
    pad.repeated = held;
    Frames(1);
    pad.pressed = pad.repeated = 0;
  }
  // Reads the y of the child picked by the item's state, so it gives where the item stands in its
  // current state.
  float ItemY(int32_t j) const {
    const ModeMenuItem& item = screen->GetItem(j);
    return item.menu->GetChild(item.state)->GetTransform().y;
  }

  MenuData data;
  ScriptedPad pad;
  ModeSelectScreen* screen = nullptr;
};

// Items are spaced 75 apart from 215: item 0 at 215, item 1 at 290, item 2 at 365.
TEST_F(ModeSelectTest, ThreeItemsWithoutTheNetworkService) {
  Host(kModeCountdown | kModeTrial | kModeEvent);
  ASSERT_EQ(screen->GetItemCount(), 3) << "no event file: no event item";
  EXPECT_FALSE(screen->IsEventPanelBound());
  Frames(1);
  for (int32_t j = 0; j < 3; ++j) {
    EXPECT_EQ(screen->GetItem(j).kind, j);
    EXPECT_FLOAT_EQ(ItemY(j), 215.0f + 75.0f * j);
  }
  EXPECT_EQ(*screen->GetChoice(), 0);
}

// The 0x10 press lands in the opening; Press's frame plus 44 makes 45 frames without input. The
// highlighted item shows state 2 and the others 3; held words (repeat 1, 2) stop at the ends while
// pressed words wrap.
TEST_F(ModeSelectTest, PressesWrapAndHeldMovesStopAtTheEnds) {
  Host(kModeCountdown | kModeTrial);
  Press(0x10);
  Frames(44);
  EXPECT_FALSE(screen->IsDecided()) << "the opening ignores buttons";
  EXPECT_FALSE(screen->IsInputOn());
  Frames(1);
  EXPECT_TRUE(screen->IsInputOn()) << "on the 46th frame";
  EXPECT_EQ(screen->GetItem(0).state, 2);
  Press(0, 1);
  EXPECT_EQ(screen->GetCursor(), 0) << "held up stops at the first item";
  Press(1);
  EXPECT_EQ(screen->GetCursor(), 2) << "pressed up wraps to the last";
  EXPECT_EQ(screen->GetItem(2).state, 2);
  EXPECT_EQ(screen->GetItem(0).state, 3);
  Press(0, 2);
  EXPECT_EQ(screen->GetCursor(), 2) << "held down stops at the last item";
  // From 2, two presses down go 2 to 0 to 1, so the choice is 1.
  Press(2);
  EXPECT_EQ(screen->GetCursor(), 0);
  Press(2);
  EXPECT_EQ(*screen->GetChoice(), 1);
  // 0x20 decides; a frame later the chosen item shows state 2 and the rest state 1, and the screen
  // finishes on the 17th frame after the deciding one (1 + 15 not yet, then 1).
  Press(0x20);
  EXPECT_TRUE(screen->IsDecided());
  Frames(1);
  EXPECT_EQ(screen->GetItem(0).state, 1);
  EXPECT_EQ(screen->GetItem(2).state, 1);
  EXPECT_EQ(screen->GetItem(1).state, 2);
  Frames(15);
  EXPECT_FALSE(screen->IsFinished());
  Frames(1);
  EXPECT_TRUE(screen->IsFinished());
  EXPECT_EQ(*screen->GetChoice(), 1);
}

// The countdown waits through the 46-frame opening, runs 1858 frames to zero, decides one frame
// later on the unmoved highlight (item 0), shows display 1 the frame after, and finishes 16 frames
// later.
TEST_F(ModeSelectTest, TheCountdownDecidesTheHighlightedItem) {
  Host(kModeCountdown | kModeTrial);
  EXPECT_EQ(screen->GetCountdown().GetShownSeconds(), 30);
  Frames(46);
  EXPECT_EQ(screen->GetCountdown().GetRemaining(), 1858) << "counting starts on the 46th frame";
  Frames(1858);
  EXPECT_EQ(screen->GetCountdown().GetRemaining(), 0);
  EXPECT_FALSE(screen->IsDecided());
  Frames(1);
  EXPECT_TRUE(screen->IsDecided());
  Frames(1);
  EXPECT_EQ(screen->GetCountdown().GetDisplay(), 1) << "timer_out";
  Frames(16);
  EXPECT_TRUE(screen->IsFinished());
  EXPECT_EQ(*screen->GetChoice(), 0);
}

// With this flag only 0x80 decides and 0x100 cancels; 0x10, which decides nothing, is checked
// after the opening so it is not simply ignored.
TEST_F(ModeSelectTest, AlternativeButtonsDecideAndCancel) {
  Host(kModeAlternativeButtons);
  EXPECT_EQ(screen->GetItemCount(), 2);
  Frames(46);
  Press(0x10);
  EXPECT_FALSE(screen->IsDecided()) << "only button 0x80 decides";
  Press(0x100);
  EXPECT_TRUE(screen->IsCancelled());
  Press(0x80);
  EXPECT_TRUE(screen->IsDecided());
}

}  // namespace

// The mode-select music plays on voice 0 from the screen's bank; the screen stops it before it
// lets the bank go, so the cue sheet is not taken from under a playing voice (which the audio
// kit reports, cutting the music).
TEST_F(ModeSelectTest, TheMusicStopsBeforeItsBankGoes) {
  // Collects debug output so the check below can search it for the audio kit's report.
  platform::DebugCapture debug;
  Host(0);
  if (HasFatalFailure()) return;
  platform::CriAuPlayer* music = SoundManager::GetPlayer(0);
  ASSERT_NE(music, nullptr);
  int32_t error = 0;
  // The music must be playing before teardown, or the final stop check would prove nothing.
  ASSERT_NE(music->GetStatus(error), platform::CriAuPlayer::kStatusStop);
  // The fixture's TearDown steps by hand; nulling screen keeps TearDown from running them a second
  // time.
  screen->DestroyTasks();
  MenuSystem::Instance()->ReleaseSystemTasks();
  screen->Release();
  screen = nullptr;
  MenuSystem::Instance()->DestroyTaskGroups();
  EXPECT_FALSE(debug.Contains("detached though")) << debug.Texts().back();
  EXPECT_EQ(music->GetStatus(error), platform::CriAuPlayer::kStatusStop);
}
