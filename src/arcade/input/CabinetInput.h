#pragma once
// The cabinet's switches as one 32-bit mask per player, read from the JVS switch boards once per
// frame independently of the game's pad mapping. The credit manager counts SERVICE presses from
// it, the test menu and the ranking name entry read it.
#include <cstdint>

enum CabinetInputMask : uint32_t {
  kCabinetTest = 1u << 0,
  kCabinetStart = 1u << 8,
  kCabinetService = 1u << 9,
  kCabinetUp = 1u << 10,
  kCabinetDown = 1u << 11,
  kCabinetLeft = 1u << 12,
  kCabinetRight = 1u << 13,
  kCabinetButton1 = 1u << 14,
  kCabinetButton2 = 1u << 15,
  kCabinetButton3 = 1u << 16,
  kCabinetButton4 = 1u << 17,
  kCabinetButton5 = 1u << 18,
  kCabinetButton6 = 1u << 19,
  kCabinetButtons = 0xFC000u,  // BUTTON1-BUTTON6
};

class CabinetInput {
 public:
  static CabinetInput& Instance();

  // The raw mask of one switch board: TEST in bit 0, the first player's bytes in bits 8-19, the
  // second player's in bits 20-31 (bytesPerPlayer tells where the second player's bytes start).
  static uint32_t RawMask(const uint8_t* switchBytes, int bytesPerPlayer);
  // Per-player masks from the raw masks of the boards found: one board feeds both players.
  static void SplitMasks(const uint32_t* raw, int boards, uint32_t masks[2]);

  // Once per frame: the previous masks are kept and the boards read.
  void ReadInputs();
  // Sets both players' masks as if read (the previous ones are kept), for tests and tools.
  void Feed(uint32_t player0, uint32_t player1);
  void Clear();

  uint32_t Current(int32_t player) const;
  // Bits set now and not in the previous frame.
  uint32_t Rising(int32_t player) const;

  // The test menu's keys: SERVICE or BUTTON1 of 1P rising; TEST of 1P rising, or START and
  // BUTTON1 of 1P rising together.
  int32_t TestKeySelect() const;
  int32_t TestKeyExit() const;

 private:
  uint32_t current_[2] = {};
  uint32_t previous_[2] = {};
};
