#pragma once
// The cabinet's operating mode; numbered as the scene kinds that bring the cabinet into it.
#include <cstdint>

enum ArcadeMode : int32_t {
  kArcadeBoot = 0,
  kArcadeNotice = 1,
  kArcadeAttract = 2,
  kArcadeGame = 3,
  kArcadeTest = 4,
  kArcadeError = 5,
};

// Whether the network cards may still be used today.
enum ClosingState : int32_t {
  kClosingNone = 0,
  kClosingCountdown = 1,  // the closing time is near: the notice counts the minutes down
  kClosingClosed = 2,
};
