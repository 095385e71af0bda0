#pragma once
// How a two-player start reaches the versus game: while one player chooses the mode, the other
// side of the same cabinet (both sides served, no LAN play) may put in credit and press START.
// The credit is spent, the side starts playing, the mode select is frozen and the versus flow
// starts a game between the two.
#include <cstdint>

class SceneManager;

class VersusEntry {
 public:
  // Once per frame after the scenes. 1 on the frame the versus game is requested.
  static int32_t Update(SceneManager* manager);
};
