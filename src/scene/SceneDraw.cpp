/*
 * Keeps the one draw target scenes share and draws a full-screen colour overlay through it.
 */
#include "scene/SceneDraw.h"

#include "graphics/2d/Draw2D.h"
#include "graphics/render/RenderCore.h"

namespace {

SceneDrawTarget g_target;

}  // namespace

void SetSceneDrawTarget(const SceneDrawTarget& target) { g_target = target; }

const SceneDrawTarget& GetSceneDrawTarget() { return g_target; }

void DrawFullScreenOverlay(const uint32_t colours[4]) {
  RenderCore* core = g_target.core;
  if (core == nullptr) return;
  RenderContext& context = core->GetCurrentContext();
  RenderCommandWriter& writer = context.Writer();
  // The caller's sort key and the context's first blend state are put back afterwards, and a new
  // run begins so later commands use them.
  const DrawSortKey saved = writer.CurrentKey();
  writer.SetCurrentKey(PackDrawSortKey(kSceneOverlayLevel, 0, kSceneOverlayPass, 0));
  writer.BeginRun();
  writer.SetBlendState(kBlendAlpha);
  DrawFullScreenColorRect(*core, CornerColors{colours[0], colours[1], colours[2], colours[3]});
  writer.SetBlendState(context.state.blend[0]);
  writer.SetCurrentKey(saved);
  writer.BeginRun();
}
