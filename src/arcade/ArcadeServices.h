#pragma once
// The cabinet services that run around the game module: the backup cipher, the operator's
// settings and the bookkeeping read from the backup files at start-up, and once per frame the
// cabinet switches, coins and credits, name entries, card readers and the bookkeeping clock.
// Coin events are counted in the bookkeeping and reported on the debugger output.
#include <cstdint>

#include "arcade/bookkeeping/ConfigRecord.h"
#include "arcade/input/NameEntry.h"

class ArcadeServices {
 public:
  // Loads the settings and the bookkeeping (writing defaults when there are none), hands the
  // settings to the game session and the credit manager and opens the coin slots for starts.
  static void Start();
  // Once per frame, after the game's own frame.
  static void Update();
  // Saves the bookkeeping and lets go of the cipher.
  static void Shutdown();

  static ConfigRecord& Config();
  // The per-side start-request words: set to 1 by a coin (both sides with a shared coin chute),
  // taken back by the attract scenes; -1 marks a side that does not take part.
  static int32_t* StartRequests();
  // The ranking name entry of a player (0 or 1), run every frame with the player's switches.
  static NameEntry& GetNameEntry(int32_t player);
  // Loads the settings record ("config"/"dat"), or writes the defaults when none is valid; the
  // wide-screen flag comes from the I/O board. 1 loaded, 0 failed.
  static int32_t LoadConfig();
  static void ApplyConfig();
};
