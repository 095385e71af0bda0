#include "tools/sim/SimJvsPanel.h"

#include <cstring>

#include "platform/input/Gamepad.h"
#include "tools/sim/PanelScript.h"
#include "tools/sim/SimJvsBoard.h"

namespace {

// The key under which a scripted card's one data block (its id) is read.
constexpr uint32_t kScriptCardKey = 0x0C0A0D01u;

// DirectInput scan codes of the panel keys. The players' sticks and buttons are the keys the
// game's own keyboard input uses, so both paths agree.
struct PlayerKeys {
  uint8_t start[2];
  uint8_t service;
  uint8_t coin;
  uint8_t up, down, left, right;
  uint8_t buttons[6];
};

constexpr PlayerKeys kPlayerKeys[2] = {
    // 1P: space or 1 start, 9 service, 5 coin, W Z A S, F G H V B N.
    {{0x39, 0x02}, 0x0A, 0x06, 0x11, 0x2C, 0x1E, 0x1F, {0x21, 0x22, 0x23, 0x2F, 0x30, 0x31}},
    // 2P: keypad + or 2 start, 0 service, 6 coin, arrows, keypad 4 5 6 1 2 3.
    {{0x4E, 0x03}, 0x0B, 0x07, 0xC8, 0xD0, 0xCB, 0xCD, {0x4B, 0x4C, 0x4D, 0x4F, 0x50, 0x51}},
};
constexpr uint8_t kTestKey = 0x3C;  // F2

constexpr int16_t kStickThreshold = 16384;

uint32_t ReadPad(const platform::GamepadState& pad, bool& coin, bool& test) {
  if (!pad.connected) return 0;
  uint32_t bits = 0;
  const uint32_t b = pad.buttons;
  if (b & platform::kPadStart) bits |= SimJvsPanel::kStart;
  if (b & platform::kPadLeftShoulder) bits |= SimJvsPanel::kService;
  if ((b & platform::kPadUp) || pad.axes[platform::kAxisLeftY] < -kStickThreshold) bits |= SimJvsPanel::kUp;
  if ((b & platform::kPadDown) || pad.axes[platform::kAxisLeftY] > kStickThreshold) bits |= SimJvsPanel::kDown;
  if ((b & platform::kPadLeft) || pad.axes[platform::kAxisLeftX] < -kStickThreshold) bits |= SimJvsPanel::kLeft;
  if ((b & platform::kPadRight) || pad.axes[platform::kAxisLeftX] > kStickThreshold) bits |= SimJvsPanel::kRight;
  // Fighting layout: X Y RB on the top row are buttons 1-3, A B RT below them 4-6.
  const bool buttons[6] = {(b & platform::kPadX) != 0, (b & platform::kPadY) != 0,
                           (b & platform::kPadRightShoulder) != 0, (b & platform::kPadA) != 0,
                           (b & platform::kPadB) != 0, pad.axes[platform::kAxisRightTrigger] > kStickThreshold};
  for (int i = 0; i < 6; ++i) {
    if (buttons[i]) bits |= SimJvsPanel::kButton1 >> i;
  }
  coin = coin || (b & platform::kPadBack) != 0;
  test = test || (b & platform::kPadGuide) != 0;
  return bits;
}

}  // namespace

SimJvsPanel::SimJvsPanel(SimJvsBoard& board) : board_(board) {}

// Only switch boards seat players; card readers among them are passed over.
SimJvsPanel::Seat SimJvsPanel::SeatOf(int player) const {
  int boards[8];
  int count = 0;
  const int nodes = board_.GetNodeCount();
  for (int node = 0; node < nodes && count < 8; ++node) {
    if (board_.GetNode(node).kind != SimJvsNode::Kind::kCardReader) boards[count++] = node;
  }
  if (count >= 2) return Seat{boards[count - 1 - player], 0};
  return Seat{count == 1 ? boards[0] : 0, player};
}

SimJvsPanel::~SimJvsPanel() { platform::ReleaseKeyboard(keyboard_); }

uint32_t SimJvsPanel::ReadKeys(const uint8_t* keys, int player) const {
  const PlayerKeys& map = kPlayerKeys[player];
  uint32_t bits = 0;
  if (keys[map.start[0]] || keys[map.start[1]]) bits |= kStart;
  if (keys[map.service]) bits |= kService;
  if (keys[map.up]) bits |= kUp;
  if (keys[map.down]) bits |= kDown;
  if (keys[map.left]) bits |= kLeft;
  if (keys[map.right]) bits |= kRight;
  for (int i = 0; i < 6; ++i) {
    if (keys[map.buttons[i]]) bits |= kButton1 >> i;
  }
  return bits;
}

void SimJvsPanel::Update() {
  uint8_t keys[platform::kKeyboardStateSize] = {};
  if (keyboard_ == nullptr && platform::IsInputSystemCreated()) {
    keyboard_ = platform::CreateKeyboard(platform::kSystemKeyboardId);
  }
  if (keyboard_ == nullptr || !keyboard_->Acquire() || !keyboard_->GetDeviceState(keys)) {
    std::memset(keys, 0, sizeof keys);
  }
  platform::GamepadState pads[platform::kMaxGamepads];
  platform::ReadGamepads(pads);

  const PanelScriptState* script = script_ != nullptr ? &script_->Step() : nullptr;
  bool test = keys[kTestKey] != 0 || (script != nullptr && script->test);
  for (int player = 0; player < 2; ++player) {
    bool coin = keys[kPlayerKeys[player].coin] != 0;
    uint32_t bits = ReadKeys(keys, player) | ReadPad(pads[player], coin, test);
    const Seat seat = SeatOf(player);
    if (script != nullptr) {
      bits |= script->switches[player];
      if (script->coins[player] > 0) board_.InsertCoins(seat.node, seat.player, script->coins[player]);
      if (script->cardChanged[player]) {
        PlayCards(player, script->cardInserted[player], script->card[player]);
      }
    }
    board_.SetPlayerSwitches(seat.node, seat.player, bits);
    // One coin for each press of the coin key.
    if (coin && !coinHeld_[player]) board_.InsertCoins(seat.node, seat.player, 1);
    coinHeld_[player] = coin;
  }
  board_.SetSystemSwitches(SeatOf(0).node, test ? kTest : 0);
}

// The game takes its card readers from the highest address down, as it takes its switch
// boards, and the node added last has the highest address.
int SimJvsPanel::ReaderOf(int player) const {
  int readers[8];
  int count = 0;
  const int nodes = board_.GetNodeCount();
  for (int node = 0; node < nodes && count < 8; ++node) {
    if (board_.GetNode(node).kind == SimJvsNode::Kind::kCardReader) readers[count++] = node;
  }
  return player < count ? readers[count - 1 - player] : -1;
}

void SimJvsPanel::PlayCards(int player, bool inserted, const char* id) {
  const int node = ReaderOf(player);
  if (node < 0) return;
  std::vector<SimJvsCardBlock> blocks;
  if (inserted) {
    SimJvsCardBlock block;
    block.header = kScriptCardKey;
    std::memcpy(block.text, id, sizeof block.text);
    blocks.push_back(block);
  }
  board_.SetCard(node, inserted, blocks);
}
