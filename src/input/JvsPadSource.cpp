/*
 * Turns JVS switch replies into raw pad words. Scan picks the switch nodes from the link's node
 * records, and Read copies bytes from each chosen node's latched reply into words, first byte at
 * the top. GetLayout rescans on every call, so the node choice follows the link as it stands when
 * the pad device asks. Read then uses whatever that scan chose.
 */
#include "input/JvsPadSource.h"

#include "arcade/jvs/JvsLink.h"
#include "arcade/jvs/JvsManager.h"
#include "arcade/jvs/JvsSwitchCoinDevice.h"

namespace {

constexpr int kMaxSwitchBytes = 16;

// The switch bytes of the node's last switch reply; null when there are none.
const uint8_t* SwitchBytesOf(int node) {
  const JvsSwitchCoinDevice* board = dynamic_cast<const JvsSwitchCoinDevice*>(JvsManager::GetNodeDevice(node));
  return board != nullptr ? board->GetSwitchBytes() : nullptr;
}

}  // namespace

void JvsPadSource::Scan() {
  int found = 0;
  // Nodes are taken from the highest number downward, at most two of them. With three qualifying
  // nodes, nodes 3 and 2 are used and node 1 is ignored.
  for (int node = JvsLink::GetNodeCount(); node >= 1 && found < 2; --node) {
    const JvsNodeInfo* record = JvsLink::GetNodeInfo(node);
    if (record == nullptr || !record->HasFeature(kJvsFeatureSwitchInput) || !record->HasFeature(kJvsFeatureCoinInput)) {
      continue;
    }
    const int switches = record->features[kJvsFeatureSwitchInput].parameter2;
    nodes_[found] = node;
    players_[found] = record->features[kJvsFeatureSwitchInput].parameter1;
    // For example, 13 switches need 2 bytes with a stride of 2, while 16 switches need 2 bytes but
    // take a stride of 3.
    bytes_[found] = (switches + 7) / 8;
    // The manager asks for switches / 8 + 1 bytes per player, so that is where each player's
    // bytes begin in the reply, also when the switches fill their bytes exactly.
    stride_[found] = switches / 8 + 1;
    ++found;
  }
  mode_ = found - 1;
  if (found == 2) {
    playerCount_ = 2;
    // With two nodes, the wider node sets the byte count reported for both players.
    bytesPerPlayer_ = bytes_[0] > bytes_[1] ? bytes_[0] : bytes_[1];
  } else if (found == 1) {
    playerCount_ = ownPlayerCount_ ? players_[0] : 1;
    bytesPerPlayer_ = bytes_[0];
  } else {
    playerCount_ = 0;
    bytesPerPlayer_ = 0;
  }
}

void JvsPadSource::GetLayout(uint16_t* players, uint16_t* bytesPerPlayer) {
  Scan();
  *players = static_cast<uint16_t>(playerCount_);
  *bytesPerPlayer = static_cast<uint16_t>(bytesPerPlayer_);
}

uint32_t JvsPadSource::PlayerWord(const uint8_t* bytes, int player, int slot) const {
  // At most four bytes fit in a 32-bit word, with the first at bits 24-31. For example, a player's
  // bytes 0x81 0x40 give 0x81400000.
  const int count = bytes_[slot] < 4 ? bytes_[slot] : 4;
  // Byte 0 of the reply is the system byte, so player p starts at 1 + p x stride; a stride of 2
  // puts player 1 at byte 3.
  const int first = 1 + player * stride_[slot];
  uint32_t word = 0;
  for (int k = 0; k < count; ++k) {
    const int at = first + k;
    // Bytes from index 16 onward are never read, even when a player's bytes would reach them.
    if (at >= kMaxSwitchBytes) break;
    word |= static_cast<uint32_t>(bytes[at]) << (24 - 8 * k);
  }
  return word;
}

void JvsPadSource::Read(uint8_t* systemByte, uint32_t words[4]) {
  *systemByte = 0;
  for (int i = 0; i < 4; ++i) words[i] = 0;
  if (mode_ == 0) {
    const uint8_t* bytes = SwitchBytesOf(nodes_[0]);
    if (bytes == nullptr) return;
    *systemByte = bytes[0];
    // At most four players are filled, one per output word.
    for (int player = 0; player < playerCount_ && player < 4; ++player) words[player] = PlayerWord(bytes, player, 0);
  } else if (mode_ == 1) {
    for (int slot = 0; slot < 2; ++slot) {
      const uint8_t* bytes = SwitchBytesOf(nodes_[slot]);
      if (bytes == nullptr) continue;
      *systemByte = static_cast<uint8_t>(*systemByte | bytes[0]);
      words[slot] = PlayerWord(bytes, 0, slot);
    }
  }
}
