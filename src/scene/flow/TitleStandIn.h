#pragma once
// Until the title screen is part of the program nothing leads from the attract mode into a
// game. This stands in for the title's start: while the cabinet is in its attract mode and the
// scene table has no title, a side with credit that presses START spends a credit and starts
// the game at the mode select (or the arcade flow when the operator switched the mode select
// off), as the title does. It does nothing once the title is in the scene table.
#include <cstdint>

class SceneManager;

class TitleStandIn {
 public:
  // Once per frame after the scenes. 1 on the frame a game starts.
  static int32_t Update(SceneManager* manager);
};
