#pragma once
// The router of the versus game: the two sides of one cabinet, both human, fight one match of
// VS ROUND rounds, with no continue and no win limit, and the game-over screen follows.
// Requested with a step:
//   0 a new versus game, 1 after the battle (game over screen), 2 after the game-over screen,
//   3 back to the title fading from white; any other step back to the plain title.
#include <cstdint>

#include "scene/flow/RouterScene.h"

class VersusFlow final : public RouterScene {
 public:
  explicit VersusFlow(const SceneFactoryRecord& record) : RouterScene(record) {}

  const char* GetName() const override { return "VersusFlow"; }
  void Start() override;

 private:
  void StartNewVersus();
};

// Both player records and the builder reset, and the match result a fresh record.
void ResetVersusState();
