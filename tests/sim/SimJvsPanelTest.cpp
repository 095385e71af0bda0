/*
 * Drives the simulated panel with virtual keys and a virtual gamepad, then checks what reaches the
 * simulated board's nodes and, with the simulated cabinet installed, the JVS manager. Every test
 * creates an InputWorld first so that the input system exists while the panel reads it. Each
 * change is followed by an Update, or by whole frames, before anything is read. Player 1's
 * switches and coins land on node 1 and player 2's on node 0.
 */
#include <gtest/gtest.h>

#include "arcade/jvs/JvsLink.h"
#include "arcade/jvs/JvsManager.h"
#include "arcade/jvs/JvsSwitchCoinDevice.h"
#include "platform/input/Gamepad.h"
#include "platform/input/Keyboard.h"
#include "tools/sim/SimCabinet.h"
#include "tools/sim/SimJvsPanel.h"

namespace {

// Scoped input setup. Its destructor lifts every virtual key, disconnects each virtual gamepad and
// releases the input system, so a test that ends early leaves nothing held for the next one.
struct InputWorld {
  InputWorld() { platform::CreateInputSystem(); }
  ~InputWorld() {
    platform::ReleaseVirtualKeys();
    for (int i = 0; i < platform::kMaxGamepads; ++i) platform::SetVirtualGamepad(i, nullptr);
    platform::ReleaseInputSystem();
  }
};

// Sets one key on virtual keyboard 0 down or up. The panel sees it at its next Update.
void Press(uint8_t dik, bool down) { platform::SetVirtualKey(0, dik, down); }

}  // namespace

TEST(SimJvsPanel, KeysBecomeSwitchesAndCoins) {
  InputWorld world;
  std::unique_ptr<SimJvsBoard> board = SimJvsBoard::CreateCabinet();
  SimJvsPanel panel(*board);

  struct Case {
    uint8_t dik;
    int player;
    uint32_t bit;
  };
  const Case cases[] = {
      {0x39, 0, SimJvsPanel::kStart},       {0x02, 0, SimJvsPanel::kStart},
      {0x0A, 0, SimJvsPanel::kService},     {0x11, 0, SimJvsPanel::kUp},
      {0x1F, 0, SimJvsPanel::kRight},       {0x21, 0, SimJvsPanel::kButton1},
      {0x31, 0, SimJvsPanel::kButton1 >> 5}, {0x4E, 1, SimJvsPanel::kStart},
      {0xCB, 1, SimJvsPanel::kLeft},        {0x51, 1, SimJvsPanel::kButton1 >> 5},
  };
  // Each case presses, updates, checks the bit, then releases and checks that the node is back to
  // 0. This way each key is seen alone.
  for (const Case& c : cases) {
    Press(c.dik, true);
    panel.Update();
    // Player 1 is on the board with the highest address, the one added last.
    EXPECT_EQ(board->GetNode(1 - c.player).playerSwitches[0], c.bit) << int(c.dik);
    Press(c.dik, false);
    panel.Update();
    EXPECT_EQ(board->GetNode(1 - c.player).playerSwitches[0], 0u);
  }

  Press(0x3C, true);  // F2
  panel.Update();
  EXPECT_EQ(board->GetNode(1).systemSwitches, SimJvsPanel::kTest);
  Press(0x3C, false);

  // One coin for each press, held or not.
  Press(0x06, true);
  panel.Update();
  panel.Update();
  Press(0x06, false);
  panel.Update();
  Press(0x06, true);
  panel.Update();
  // There were two key-downs: one held over two updates, then a second press. Player 1's slot 0
  // counts 2, and player 2's node counts none.
  EXPECT_EQ(board->GetCoinCount(1, 0), 2);
  EXPECT_EQ(board->GetCoinCount(0, 0), 0);
}

TEST(SimJvsPanel, ControllersDriveThePlayers) {
  InputWorld world;
  std::unique_ptr<SimJvsBoard> board = SimJvsBoard::CreateCabinet();
  SimJvsPanel panel(*board);
  platform::GamepadState pad;
  pad.connected = true;
  pad.buttons = platform::kPadStart | platform::kPadX | platform::kPadBack;
  pad.axes[platform::kAxisLeftX] = -30000;
  pad.axes[platform::kAxisRightTrigger] = 30000;
  // Gamepad 1 drives the second player, node 0. This mix of buttons, left stick and trigger gives
  // four switch bits and one coin.
  platform::SetVirtualGamepad(1, &pad);
  panel.Update();
  EXPECT_EQ(board->GetNode(0).playerSwitches[0],
            SimJvsPanel::kStart | SimJvsPanel::kLeft | SimJvsPanel::kButton1 | (SimJvsPanel::kButton1 >> 5));
  EXPECT_EQ(board->GetCoinCount(0, 0), 1);
  // The test switch shows on node 1's system switches even though gamepad 1 pressed it.
  pad.buttons = platform::kPadGuide;
  platform::SetVirtualGamepad(1, &pad);
  panel.Update();
  EXPECT_EQ(board->GetNode(1).systemSwitches, SimJvsPanel::kTest);
}

// Player i's coins are the coins of the game's i-th switch-and-coin board, slot 1.
TEST(SimCabinet, EachPlayersCoinsAndSwitchesReachThatPlayersBoard) {
  InputWorld world;
  // This link timing holds only for this test; it is set back to 1000, 1000 at the end.
  JvsLink::SetTiming(5, 1);
  SimCabinet::Install(false, true);
  ASSERT_EQ(JvsManager::Initialize(), kOk);
  ASSERT_EQ(JvsManager::GetSwitchCoinDeviceCount(), 2);
  // One game frame: the panel reads input, the simulated exchange finishes, then the manager
  // polls. Results are read only after such frames.
  auto frame = [] {
    SimCabinet::UpdatePanel();
    SimCabinet::FinishExchange();
    EXPECT_EQ(JvsManager::Poll(), kOk);
  };
  Press(0x07, true);  // 2P coin
  frame();
  Press(0x07, false);
  Press(0x06, true);  // 1P coin
  frame();
  Press(0x06, false);
  for (int i = 0; i < 3; ++i) frame();
  // Switch-and-coin device i is player i's board, so each side holds exactly its own coin.
  EXPECT_EQ(JvsManager::GetSwitchCoinDevice(0)->GetCoinWord(), 1);
  EXPECT_EQ(JvsManager::GetSwitchCoinDevice(1)->GetCoinWord(), 1);
  Press(0x4E, true);  // 2P start
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(JvsManager::GetSwitchCoinDevice(1)->GetSwitchBytes()[1] & 0x80, 0x80);
  EXPECT_EQ(JvsManager::GetSwitchCoinDevice(0)->GetSwitchBytes()[1] & 0x80, 0);
  Press(0x4E, false);
  JvsManager::Shutdown();
  SimCabinet::Uninstall();
  JvsLink::SetTiming(1000, 1000);
}

TEST(SimCabinet, TestKeyIsSeenByTheJvsManager) {
  InputWorld world;
  JvsLink::SetTiming(5, 1);
  SimCabinet::Install();
  ASSERT_EQ(JvsManager::Initialize(), kOk);
  EXPECT_EQ(JvsManager::GetConfigurationByte() & 1, 1);  // the wide display
  EXPECT_EQ(JvsManager::IsTestSwitchOn(), 0);
  Press(0x3C, true);
  bool seen = false;
  // Stops at the first frame where the manager reports the test switch on, or after 20 frames.
  for (int frame = 0; frame < 20 && !seen; ++frame) {
    SimCabinet::UpdatePanel();
    SimCabinet::FinishExchange();
    EXPECT_EQ(JvsManager::Poll(), kOk);
    seen = JvsManager::IsTestSwitchOn() == 1;
  }
  EXPECT_TRUE(seen);
  JvsManager::Shutdown();
  SimCabinet::Uninstall();
  JvsLink::SetTiming(1000, 1000);
}
