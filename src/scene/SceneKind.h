#pragma once
// What kind of screen is showing, as the scenes report it to the player entry state: the arcade
// system changes its mode from these reports.
#include <cstdint>

enum SceneKind : int32_t {
  kSceneKindNone = -1,  // nothing reported yet
  kSceneKindBoot = 0,
  kSceneKindNotice = 1,
  kSceneKindAttract = 2,
  kSceneKindGame = 3,
  kSceneKindTest = 4,
  kSceneKindError = 5,
};

constexpr int32_t kSceneKindCount = 6;
