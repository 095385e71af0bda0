/*
 * Builds each player's 32-bit switch mask from the JVS switch boards once a frame and keeps the
 * previous frame's masks for edge detection. ReadInputs turns each present board's switch bytes
 * into a raw mask with RawMask, SplitMasks gives the raw masks to the players, and Feed moves
 * current into previous. Rising therefore compares the last two reads or feeds.
 */
#include "arcade/input/CabinetInput.h"

#include "arcade/jvs/JvsManager.h"
#include "arcade/jvs/JvsSwitchCoinDevice.h"

namespace {

// TEST in bit 0 plus one player's switches in bits 8-19.
constexpr uint32_t kPlayerMask = 0xFFFFF;

// A player's first byte maps bit 7 to the lowest bit of its group (START first), so the bit
// order is reversed; the second byte's high nibble does the same for BUTTON3-6.
uint32_t ReverseByte(uint8_t byte) {
  uint32_t out = 0;
  for (int bit = 0; bit < 8; ++bit) {
    if ((byte & (0x80 >> bit)) != 0) out |= 1u << bit;
  }
  return out;
}

uint32_t PlayerBits(const uint8_t* bytes) {
  // With both bytes 0x80 this gives 0x101, which RawMask shifts to START (bit 8) and BUTTON3 (bit
  // 16).
  return ReverseByte(bytes[0]) | ((ReverseByte(bytes[1]) & 0x0F) << 8);
}

}  // namespace

CabinetInput& CabinetInput::Instance() {
  static CabinetInput input;
  return input;
}

uint32_t CabinetInput::RawMask(const uint8_t* switchBytes, int bytesPerPlayer) {
  // At least two bytes per player are assumed, so the second player's bytes start after the first
  // player's.
  if (bytesPerPlayer < 2) bytesPerPlayer = 2;
  uint32_t raw = (switchBytes[0] & JvsSwitchCoinDevice::kTestSwitch) != 0 ? static_cast<uint32_t>(kCabinetTest) : 0u;
  raw |= PlayerBits(switchBytes + 1) << 8;
  raw |= PlayerBits(switchBytes + 1 + bytesPerPlayer) << 20;
  return raw;
}

void CabinetInput::SplitMasks(const uint32_t* raw, int boards, uint32_t masks[2]) {
  if (boards <= 0) {
    masks[0] = masks[1] = 0;
  } else if (boards == 1) {
    masks[0] = raw[0] & kPlayerMask;
    // With one board, 2P gets that board's TEST bit and its second player's bits 20-31 moved down
    // to 8-19.
    masks[1] = (raw[0] & 0xFF) | ((raw[0] >> 12) & 0xFFF00);
  } else {
    // With two boards, each player takes the first-player bits of their own board, and the
    // second-player bits are dropped.
    masks[0] = raw[0] & kPlayerMask;
    masks[1] = raw[1] & kPlayerMask;
  }
}

void CabinetInput::ReadInputs() {
  uint32_t raw[2] = {};
  int boards = 0;
  // Boards are packed in the order found, so if only the second device exists, it serves as the
  // single board for both players.
  for (int j = 0; j < 2; ++j) {
    const JvsSwitchCoinDevice* device = JvsManager::GetSwitchCoinDevice(j);
    if (device == nullptr) continue;
    raw[boards++] = RawMask(device->GetSwitchBytes(), device->GetBytesPerPlayer());
  }
  uint32_t masks[2];
  SplitMasks(raw, boards, masks);
  Feed(masks[0], masks[1]);
}

void CabinetInput::Feed(uint32_t player0, uint32_t player1) {
  previous_[0] = current_[0];
  previous_[1] = current_[1];
  current_[0] = player0;
  current_[1] = player1;
}

void CabinetInput::Clear() {
  current_[0] = current_[1] = 0;
  previous_[0] = previous_[1] = 0;
}

uint32_t CabinetInput::Current(int32_t player) const {
  return player == 0 || player == 1 ? current_[player] : 0;
}

uint32_t CabinetInput::Rising(int32_t player) const {
  return player == 0 || player == 1 ? current_[player] & ~previous_[player] : 0;
}

int32_t CabinetInput::TestKeySelect() const {
  return (Rising(0) & (kCabinetService | kCabinetButton1)) != 0 ? 1 : 0;
}

int32_t CabinetInput::TestKeyExit() const {
  const uint32_t rising = Rising(0);
  if ((rising & kCabinetTest) != 0) return 1;
  const uint32_t both = kCabinetStart | kCabinetButton1;
  // START and BUTTON1 must both rise in the same frame.
  return (rising & both) == both ? 1 : 0;
}
