#include "scene/SceneDraw.h"

#include <cstring>

#include "graphics/render/RenderCommandWriter.h"
#include "platform/video/RenderStates.h"

namespace {

SceneDrawTarget g_target;

struct ColourVertex {
  float x, y, z;
  uint32_t colour;
};
static_assert(sizeof(ColourVertex) == 16);

}  // namespace

void SetSceneDrawTarget(const SceneDrawTarget& target) { g_target = target; }

const SceneDrawTarget& GetSceneDrawTarget() { return g_target; }

void DrawFullScreenOverlay(const uint32_t colours[4]) {
  RenderCommandWriter* writer = g_target.writer;
  if (writer == nullptr) return;
  const DrawSortKey saved = writer->CurrentKey();
  writer->SetCurrentKey(PackDrawSortKey(kSceneOverlayLevel, 0, kSceneOverlayPass, 0));
  writer->BeginRun();
  writer->SetBlendState(kBlendAlpha);
  const float w = g_target.width;
  const float h = g_target.height;
  const ColourVertex quad[4] = {{0.0f, 0.0f, 0.0f, colours[0]},
                                {w, 0.0f, 0.0f, colours[1]},
                                {w, h, 0.0f, colours[2]},
                                {0.0f, h, 0.0f, colours[3]}};
  if (void* vertices = writer->AllocInlineData(16, sizeof(quad))) {
    std::memcpy(vertices, quad, sizeof(quad));
    writer->DrawPrimitiveUP(platform::kPrimTriangleFan, 2, sizeof(ColourVertex), vertices);
  }
  writer->SetBlendState(kBlendOff);
  writer->SetCurrentKey(saved);
  writer->BeginRun();
}
