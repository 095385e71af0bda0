/*
 * Draws the black interlude through the shared full-screen overlay pass.
 */
#include "scene/SceneInterlude.h"

#include "scene/SceneDraw.h"

void BlackInterlude::Render() { DrawBackground(); }

void BlackInterlude::DrawBackground() {
  const uint32_t black[4] = {0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u};
  DrawFullScreenOverlay(black);
}
