#pragma once
// One node of the simulated JVS bus: what it reports about itself and the state of its inputs,
// coin slots, outputs and, for a card reader, the card.
#include <cstdint>
#include <string>
#include <vector>

struct SimJvsCardBlock {
  uint32_t header = 0;   // the key the game sends to select the block
  uint8_t text[16] = {};
};

struct SimJvsNode {
  enum class Kind { kSwitchCoin, kCardReader, kPlain };

  Kind kind = Kind::kSwitchCoin;
  std::string identification = "VORLAX;Simulated I/O Board;Ver1.00;2P 13SW 2COIN";
  uint8_t commandRevision = 0x13;
  uint8_t jvsRevision = 0x30;
  uint8_t commVersion = 0x10;
  int players = 2;
  int switchesPerPlayer = 13;
  int coinSlots = 2;
  int outputs = 8;
  bool generalInput = false;  // also report general-purpose input (feature 7)

  // Live state, changed by the host's commands and by the board's inputs.
  uint8_t address = 0;                // 0 until the host assigns one
  uint8_t systemSwitches = 0;         // bit 7 TEST
  uint32_t playerSwitches[4] = {};    // bit 31 the first switch of the player's first byte
  uint16_t coinCounts[4] = {};        // 14-bit counts
  uint8_t coinConditions[4] = {};     // 0 normal, 1 jam, 2 counter disconnected, 3 busy
  uint8_t outputBytes[8] = {};
  int outputLength = 0;

  // Card reader: the card in the slot, the reader's answers.
  bool cardInserted = false;
  uint8_t readerStatus = 0;           // answered to 0x6D
  std::vector<SimJvsCardBlock> blocks;
  int selectedBlock = -1;

  static SimJvsNode SwitchCoinBoard();
  // One player's board: 13 switches, one coin slot.
  static SimJvsNode PlayerBoard();
  static SimJvsNode CardReader();
  static SimJvsNode Plain();
};
