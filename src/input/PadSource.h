#pragma once
// Where the pad device gets its raw state: the players' switch words from the cabinet's I/O.
#include <cstdint>

class PadSource {
 public:
  virtual ~PadSource() = default;
  // The number of players and of switch bytes per player.
  virtual void GetLayout(uint16_t* players, uint16_t* bytesPerPlayer) = 0;
  // The system byte and four raw player words (bit 31 the first switch of a player's first
  // byte); all zero when there is no data.
  virtual void Read(uint8_t* systemByte, uint32_t words[4]) = 0;
};

// The installed source (one for the program; null until the game module installs one).
PadSource* GetPadSource();
// Installs a source and gives back the previous one, which the caller releases.
PadSource* SetPadSource(PadSource* source);
