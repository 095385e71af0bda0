#pragma once
// The pad source of the JVS bus: up to two switch nodes (a node whose features are switch input
// and coin input), read from the switch bytes that the JVS manager latched at its last poll.
// With one node its players are the players; with two, each node is one player.
#include "input/PadSource.h"

class JvsPadSource final : public PadSource {
 public:
  // With ownPlayerCount a single node reports its own number of players; without, it counts as
  // one player.
  explicit JvsPadSource(bool ownPlayerCount = true) : ownPlayerCount_(ownPlayerCount) {}

  void GetLayout(uint16_t* players, uint16_t* bytesPerPlayer) override;
  void Read(uint8_t* systemByte, uint32_t words[4]) override;

  int GetMode() const { return mode_; }

 private:
  void Scan();
  // The raw word of one player from a node's switch bytes.
  uint32_t PlayerWord(const uint8_t* bytes, int player, int slot) const;

  int mode_ = -1;        // -1 no node, 0 one node, 1 two nodes
  int nodes_[2] = {};
  int players_[2] = {};
  int bytes_[2] = {};    // switch bytes that hold a player's switches
  int stride_[2] = {};   // switch bytes a player takes in the node's reply
  bool ownPlayerCount_;
  int playerCount_ = 0;
  int bytesPerPlayer_ = 0;
};
