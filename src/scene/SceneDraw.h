#pragma once
// Where the scene manager's own pictures (transition covers, the interlude) are recorded: the
// render core whose current context records the frame. The game module points it at the
// renderer's core each frame; with no core nothing is recorded.
#include <cstdint>

class RenderCore;

struct SceneDrawTarget {
  RenderCore* core = nullptr;
};

void SetSceneDrawTarget(const SceneDrawTarget& target);
const SceneDrawTarget& GetSceneDrawTarget();

// Sort key of the covers: above everything the scenes draw (level 7, pass 12, depth 0).
constexpr uint32_t kSceneOverlayLevel = 7;
constexpr uint32_t kSceneOverlayPass = 12;

// Records one full-screen 2D pass under the overlay key: the colour-vertex program, its
// declaration and the 2D projection bound (whatever a 3D draw left behind), alpha blending on,
// and one quad over the 2D screen with the corner colours top-left, top-right, bottom-right,
// bottom-left. The blend state and the previous key are restored afterwards.
void DrawFullScreenOverlay(const uint32_t colours[4]);
