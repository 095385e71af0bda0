#pragma once
// Where the scene manager's own pictures (transition covers, the interlude) are recorded: the
// command writer of the frame being recorded and the 2D screen size. The game module points it
// at the current render context's writer each frame; with no writer nothing is recorded.
#include <cstdint>

struct RenderCommandWriter;

struct SceneDrawTarget {
  RenderCommandWriter* writer = nullptr;
  float width = 1280.0f;
  float height = 720.0f;
};

void SetSceneDrawTarget(const SceneDrawTarget& target);
const SceneDrawTarget& GetSceneDrawTarget();

// Sort key of the covers: above everything the scenes draw (level 7, pass 12, depth 0).
constexpr uint32_t kSceneOverlayLevel = 7;
constexpr uint32_t kSceneOverlayPass = 12;

// Records one full-screen quad in the 2D colour-vertex format ({x, y, 0, ARGB}, a fan of two
// triangles) with the corner colours top-left, top-right, bottom-right, bottom-left, alpha
// blended under the overlay key. Blending is switched off again and the previous key restored.
void DrawFullScreenOverlay(const uint32_t colours[4]);
