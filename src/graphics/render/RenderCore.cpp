/*
 * Holds two recording contexts that alternate by frame. CreateCommandBuffers allocates both and
 * points the shader parameters' writer at context 0; EndFrame closes the current list and moves
 * that writer to the other context.
 */
#include "graphics/render/RenderCore.h"

#include "platform/video/RenderStates.h"

RenderCore::RenderCore() {
  for (RenderContext& context : contexts) {
    context.ResetDefaults(shaderParams.renderWidth, shaderParams.renderHeight);
  }
  drawParams.InitDefault();
}

Result RenderCore::CreateCommandBuffers() {
  Result result = kOk;
  for (RenderContext& context : contexts) {
    const Result allocated = context.AllocCommandBuffer();
    // Allocation goes on for both contexts, and the last failure is the one returned.
    if (allocated != kOk) result = allocated;
  }
  contextIndex_ = 0;
  shaderParams.writer = &contexts[0].Writer();
  shaderParams.Upload();
  return result;
}

void RenderCore::ReleaseCommandBuffers() {
  for (RenderContext& context : contexts) context.ReleaseCommandBuffer();
}

void RenderCore::WriteFramePrologue(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  RenderContext& context = GetCurrentContext();
  context.SetDepthState(1, 1);
  context.SetBlendState(kBlendOff);
  context.SetCullMode(platform::kCullCcw);
  drawParams.flags |= kDrawBindTextures | kDrawUseMaterials;
  context.SetViewport(ContextViewport{x, y, width, height, 0.0f, 1.0f});
  context.SetSortLayer(context.roleLayers[kRoleMain]);
}

RenderCommandList* RenderCore::EndFrame() {
  RenderContext& closed = GetCurrentContext();
  RenderCommandList* list = nullptr;
  if (closed.HasCommandBuffer()) {
    closed.Writer().End();
    list = &closed.List();
  }
  // Flips between 0 and 1, so the next frame records into the list other than the one returned.
  contextIndex_ = 1 - contextIndex_;
  shaderParams.writer = &contexts[contextIndex_].Writer();
  return list;
}
