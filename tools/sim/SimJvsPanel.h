#pragma once
// The control panel of the simulated cabinet: the keyboard and game controllers become the JVS
// switches and coins of a simulated board. Update once per frame on the main thread.
#include <cstdint>

#include "platform/input/Keyboard.h"

class PanelScript;
class SimJvsBoard;

class SimJvsPanel {
 public:
  // Switch bits of a player word, as a JVS board reports them (bit 31 the first switch).
  static constexpr uint32_t kStart = 1u << 31;
  static constexpr uint32_t kService = 1u << 30;
  static constexpr uint32_t kUp = 1u << 29;
  static constexpr uint32_t kDown = 1u << 28;
  static constexpr uint32_t kLeft = 1u << 27;
  static constexpr uint32_t kRight = 1u << 26;
  static constexpr uint32_t kButton1 = 1u << 25;  // buttons 2-6 follow downwards
  static constexpr uint8_t kTest = 0x80;          // in the system byte

  // Drives the board's switch nodes: with one node per player, player p sits on the node the
  // game takes as its p-th board (counted from the highest address, which the node added last
  // gets) with its coins in slot 1; with a single node both players share it, player p's coins
  // in slot p + 1. The TEST switch is on player 1's node.
  explicit SimJvsPanel(SimJvsBoard& board);
  ~SimJvsPanel();
  SimJvsPanel(const SimJvsPanel&) = delete;
  SimJvsPanel& operator=(const SimJvsPanel&) = delete;

  void Update();
  // A script whose held switches, coins and cards join the keyboard's from the next update on
  // (null: none). Player p's card goes to the reader the game takes as its p-th, counted like
  // the switch boards from the highest address; a lone reader is 1P's.
  void SetScript(PanelScript* script) { script_ = script; }

 private:
  struct Seat {
    int node;    // index among the board's nodes
    int player;  // player on that node, also its coin slot
  };
  Seat SeatOf(int player) const;
  // The node index of player p's card reader, -1 when the player has none.
  int ReaderOf(int player) const;
  uint32_t ReadKeys(const uint8_t* keys, int player) const;
  void PlayCards(int player, bool inserted, const char* id);

  SimJvsBoard& board_;
  platform::Keyboard* keyboard_ = nullptr;
  bool coinHeld_[2] = {};
  PanelScript* script_ = nullptr;
};
