#pragma once
// The Renderer's body: the frame-wide shader parameters, the two render contexts that take turns
// by frame, and the default view and model-draw parameters.
#include <cstdint>

#include "core/Result.h"
#include "graphics/render/DrawParams.h"
#include "graphics/render/GlobalShaderParams.h"
#include "graphics/render/RenderContext.h"

class RenderCore {
 public:
  RenderCore();

  // Both contexts' buffers and writer state blocks; the current writer becomes context 0's and
  // the shader parameters are uploaded into it.
  Result CreateCommandBuffers();
  void ReleaseCommandBuffers();

  RenderContext& GetCurrentContext() { return contexts[contextIndex_]; }
  RenderContext& GetContext(uint32_t index) { return contexts[index & 1]; }
  uint32_t ContextIndex() const { return contextIndex_; }

  // The frame prologue after the frame begin and the upload: Z test and write on, blending off,
  // counter-clockwise culling, texture binding and materials on, the viewport over the drawn
  // area and the layer field set to the Main role (no run is opened for it).
  void WriteFramePrologue(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
  // Closes and sorts the current context's list, moves recording to the other context and
  // returns the closed list (null when the context has no buffer).
  RenderCommandList* EndFrame();

  GlobalShaderParams shaderParams;
  RenderContext contexts[2];
  DrawParams drawParams;
  // Chooses which material parameters take the animated override vectors; each material's
  // set-up makes its own current (bits 0-3 MatCol0-3, bits 16-19 TexScrl0-3).
  int32_t animationChannel = 0;
  // While not -1, model drawing uses this program (with its binders) instead of each material's:
  // the velocity and shadow passes force theirs around their draw hooks.
  int32_t forcedProgram = -1;

 private:
  uint32_t contextIndex_ = 0;
};
