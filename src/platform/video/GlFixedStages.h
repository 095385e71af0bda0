#pragma once
// What Direct3D 9 does around the shaders that OpenGL's core profile does not: the alpha test,
// the user clip planes, the half-pixel offset of pixel centres, clip-space z in [0, 1] and
// top-down render targets. The values live in one uniform block ("VxFixedStages", binding point
// kBindingPoint) that every program of the device declares through the two preludes below; the
// vertex shader ends with vxEmitPosition(position) instead of writing gl_Position, and the pixel
// shader calls vxAlphaTest(alpha of its colour output) last.
//
// Conventions (the device is built on them):
// - Top-down: everything is drawn upside down into the framebuffers, so that row 0 of every
//   surface is the top row as in Direct3D. Texture v = 0 then samples the top of a render-target
//   texture exactly as it does for a loaded texture, viewports and clear rectangles keep their
//   top-based y, and only the final blit to the window flips. The flip mirrors the winding, which
//   GlRenderStates accounts for in the cull mode.
// - Half pixel: Direct3D 9 puts pixel centres on integer coordinates, GL half a pixel further.
//   Positions move by half a pixel right and down (in Direct3D's screen) so that geometry authored
//   for Direct3D (quads at -0.5) covers the same pixels and samples the same texels.
// - Depth: glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE) when GL has it; otherwise the shader maps
//   z from [0, w] to [-w, w].
// - Clip planes are in clip space (the position the shader computed) as Direct3D applies them
//   with shaders; render state 152 enables gl_ClipDistance[i].
#include <epoxy/gl.h>

#include <cstdint>

namespace platform {

class GlFixedStages {
 public:
  static constexpr GLuint kBindingPoint = 0;
  static constexpr uint32_t kMaxClipPlanes = 6;

  // Makes the uniform buffer (the context is current).
  void Create(bool remapDepth);
  void Destroy();
  void Reset();

  void SetAlphaTest(bool enable, uint32_t func, uint32_t ref);
  // The shader writes only the clip distances of enabled planes (some drivers clip on every
  // distance written, enabled or not).
  void SetClipPlaneMask(uint32_t mask);
  void SetClipPlane(uint32_t index, const float* plane);
  void GetClipPlane(uint32_t index, float* plane) const;
  void SetViewportSize(uint32_t width, uint32_t height);
  // Sends changed values and binds the buffer to kBindingPoint; called before each draw.
  void Upload();

  // Points a linked program's "VxFixedStages" block at kBindingPoint (no-op without the block).
  static void BindProgram(GLuint program);
  static const char* VertexPrelude();
  static const char* FragmentPrelude();

 private:
  // std140 layout of the block.
  struct Block {
    float posFixup[4];  // x, y: half-pixel offset in clip units per w; z: depth remap flag
    float clipPlanes[kMaxClipPlanes][4];
    int32_t state[4];  // alpha test enable, its compare function, its reference 0..255; the
                       // mask of enabled clip planes
  };
  static_assert(sizeof(Block) == 128);

  Block block_ = {};
  GLuint buffer_ = 0;
  bool dirty_ = true;
};

}  // namespace platform
