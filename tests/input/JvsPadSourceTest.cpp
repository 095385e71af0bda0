/*
 * Checks JvsPadSource against a simulated JVS bus. A test builds a cabinet of nodes, sets switch
 * bits on the simulated board, initializes JvsManager and runs Settle so the switches are latched.
 * It then compares the layout, mode and words the source reports. InputWorld puts the input
 * singletons back after each test, and every test that initializes JvsManager shuts it down at its
 * end.
 */
#include <gtest/gtest.h>

#include "arcade/jvs/JvsManager.h"
#include "arcade/jvs/JvsTestSupport.h"
#include "input/InputTestSupport.h"
#include "input/JvsPadSource.h"

namespace {

// Nodes are added in the order given; the two-board test relies on this order to know which board
// sits at address 2.
std::unique_ptr<SimJvsBoard> Cabinet(std::vector<SimJvsNode> nodes) {
  std::unique_ptr<SimJvsBoard> board(new SimJvsBoard());
  for (const SimJvsNode& node : nodes) board->AddNode(node);
  return board;
}

// Only players and switches per player change from the stock switch-and-coin node.
SimJvsNode BoardWith(int players, int switches) {
  SimJvsNode node = SimJvsNode::SwitchCoinBoard();
  node.players = players;
  node.switchesPerPlayer = switches;
  return node;
}

// Two passes of the loop: the exchange after the first poll reads the switches, the second
// latches them.
void Settle() {
  for (int i = 0; i < 2; ++i) {
    WaitLinkSettled();
    JvsManager::Poll();
  }
}

struct Layout {
  uint16_t players = 0;
  uint16_t bytes = 0;
};

Layout LayoutOf(JvsPadSource& source) {
  Layout layout;
  source.GetLayout(&layout.players, &layout.bytes);
  return layout;
}

}  // namespace

// With JvsManager never initialized there is no node, so the mode is -1 and Read zeroes the system
// byte and all four words, which start nonzero to show the overwrite.
TEST(JvsPadSource, NoNodesGiveNoPlayers) {
  InputWorld world;
  JvsPadSource source;
  Layout layout = LayoutOf(source);
  EXPECT_EQ(layout.players, 0);
  EXPECT_EQ(source.GetMode(), -1);
  uint8_t system = 1;
  uint32_t words[4] = {1, 1, 1, 1};
  source.Read(&system, words);
  EXPECT_EQ(system, 0);
  EXPECT_EQ(words[0] | words[1] | words[2] | words[3], 0u);
}

TEST(JvsPadSource, OneBoardGivesItsPlayers) {
  // Thirteen or sixteen switches need two bytes per player; eight fit in one.
  const struct {
    int switches;
    uint16_t bytes;
  } cases[] = {{13, 2}, {16, 2}, {8, 1}};
  for (const auto& c : cases) {
    InputWorld world;
    SimulatedBus bus(Cabinet({BoardWith(2, c.switches)}));
    bus.Board().SetSystemSwitches(0, 0x80);
    bus.Board().SetPlayerSwitches(0, 0, 0x80000000u);                 // 1P start
    // 0x01000000 is the lowest bit of the top byte, while 0x00800000, used for the two-byte
    // boards, lies in the second byte.
    bus.Board().SetPlayerSwitches(0, 1, c.switches > 8 ? 0x00800000u : 0x01000000u);  // 2P: last switch
    ASSERT_EQ(JvsManager::Initialize(), kOk);
    Settle();
    JvsPadSource source;
    Layout layout = LayoutOf(source);
    EXPECT_EQ(source.GetMode(), 0);
    EXPECT_EQ(layout.players, 2);
    EXPECT_EQ(layout.bytes, c.bytes);
    uint8_t system = 0;
    uint32_t words[4] = {};
    source.Read(&system, words);
    EXPECT_EQ(system, 0x80);
    EXPECT_EQ(words[0], 0x80000000u) << c.switches;
    EXPECT_EQ(words[1], c.switches > 8 ? 0x00800000u : 0x01000000u) << c.switches;

    // Built with false, the same two-player board reports one player.
    JvsPadSource onePlayer(false);
    EXPECT_EQ(LayoutOf(onePlayer).players, 1);
    JvsManager::Shutdown();
  }
}

TEST(JvsPadSource, TwoBoardsAreOnePlayerEach) {
  InputWorld world;
  SimulatedBus bus(Cabinet({BoardWith(1, 13), BoardWith(1, 13)}));
  bus.Board().SetPlayerSwitches(0, 0, 1u << 29);
  bus.Board().SetPlayerSwitches(1, 0, 1u << 28);
  bus.Board().SetSystemSwitches(1, 0x80);
  ASSERT_EQ(JvsManager::Initialize(), kOk);
  Settle();
  JvsPadSource source;
  Layout layout = LayoutOf(source);
  // Mode 1 for two one-player boards, against mode 0 for one two-player board.
  EXPECT_EQ(source.GetMode(), 1);
  EXPECT_EQ(layout.players, 2);
  uint8_t system = 0;
  uint32_t words[4] = {};
  source.Read(&system, words);
  EXPECT_EQ(system, 0x80);
  // The highest node comes first: the second board (address 2) is player 0.
  EXPECT_EQ(words[0], 1u << 28);
  EXPECT_EQ(words[1], 1u << 29);
  JvsManager::Shutdown();
}

// Bit 25 set for player 2 reads back as 0x10000 from the pad device and as 0x10 from the manager,
// both held and pressed on this first update.
TEST(JvsPadSource, FeedsThePadDevice) {
  InputWorld world;
  SimulatedBus bus(Cabinet({BoardWith(2, 13)}));
  bus.Board().SetPlayerSwitches(0, 1, 1u << 25);  // 2P button 1
  ASSERT_EQ(JvsManager::Initialize(), kOk);
  Settle();
  JvsPadSource source;
  SetPadSource(&source);
  ASSERT_EQ(InitializeInputDevices(0), kOk);
  InputManager::Instance().Initialize();
  UpdateInputDevices();
  InputManager::Instance().Update();
  EXPECT_EQ(PadDevice::Instance().GetHeld(1), 0x10000u);
  EXPECT_EQ(InputManager::Instance().GetHeld(1), 0x10u);
  EXPECT_EQ(InputManager::Instance().GetPressed(1), 0x10u);
  JvsManager::Shutdown();
}
