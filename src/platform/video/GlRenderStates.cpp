/*
 * Caches the Direct3D 9 render state values the device supports and turns them into GL calls. Set
 * stores a value and marks the GL group it belongs to; Flush sends only marked groups and ApplyAll
 * sends every group. Each Apply function reads values_ alone, translating Direct3D's numbering
 * through small tables whose out-of-range values fall back to a neutral GL value. OpenWriteMasks
 * and RestoreWriteMasks bracket work that needs every write on, without touching the stored
 * values.
 */
#include "platform/video/GlRenderStates.h"

#include <epoxy/gl.h>

#include <bit>
#include <cstring>

namespace platform {

namespace {

// Direct3D's numbers for these defaults as the tables below index them: blend 2 is GL_ONE and 1 is
// GL_ZERO.
constexpr uint32_t kBlendOne = 2;
constexpr uint32_t kBlendZero = 1;
constexpr uint32_t kBlendOpAdd = 1;
constexpr uint32_t kFillSolid = 3;
constexpr uint32_t kMaxClipPlanes = 6;
// Direct3D's depth bias is in depth units; GL's polygon offset counts steps of the 24-bit buffer.
constexpr float kDepthBiasSteps = 16777216.0f;

GLenum CompareFunc(uint32_t cmp) {
  static constexpr GLenum kFuncs[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                      GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  // Direct3D numbers compare functions from 1, so cmp 4 gives kFuncs[3], GL_LEQUAL; 0 or values
  // above 8 give GL_ALWAYS.
  return cmp >= 1 && cmp <= 8 ? kFuncs[cmp - 1] : GL_ALWAYS;
}

GLenum StencilOp(uint32_t op) {
  static constexpr GLenum kOps[] = {GL_KEEP,   GL_ZERO,      GL_REPLACE, GL_INCR,
                                    GL_DECR,   GL_INVERT,    GL_INCR_WRAP, GL_DECR_WRAP};
  // Operations 1 to 8 map in order; anything else keeps the stencil value.
  return op >= 1 && op <= 8 ? kOps[op - 1] : GL_KEEP;
}

GLenum BlendFactor(uint32_t blend) {
  static constexpr GLenum kFactors[] = {
      GL_ZERO,           GL_ONE,                     GL_SRC_COLOR,  GL_ONE_MINUS_SRC_COLOR,
      GL_SRC_ALPHA,      GL_ONE_MINUS_SRC_ALPHA,     GL_DST_ALPHA,  GL_ONE_MINUS_DST_ALPHA,
      GL_DST_COLOR,      GL_ONE_MINUS_DST_COLOR,     GL_SRC_ALPHA_SATURATE,
      GL_SRC_ALPHA,      GL_ONE_MINUS_SRC_ALPHA,     // both-src-alpha, both-inv-src-alpha
      GL_CONSTANT_COLOR, GL_ONE_MINUS_CONSTANT_COLOR};
  // Factors 1 to 15 map in order, and 0 or larger values give GL_ONE; entries 12 and 13 hold only
  // the source side, which BlendFactors completes.
  return blend >= 1 && blend <= 15 ? kFactors[blend - 1] : GL_ONE;
}

GLenum BlendEquation(uint32_t op) {
  static constexpr GLenum kOps[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN,
                                    GL_MAX};
  // Operations 1 to 5 map in order; anything else adds.
  return op >= 1 && op <= 5 ? kOps[op - 1] : GL_FUNC_ADD;
}

// The "both" factors of Direct3D set the destination factor from the source one.
void BlendFactors(uint32_t src, uint32_t dest, GLenum* glSrc, GLenum* glDest) {
  *glSrc = BlendFactor(src);
  *glDest = BlendFactor(dest);
  // Source 12 overrides whatever destination was set: the pair becomes source alpha and one minus
  // source alpha.
  if (src == 12) *glDest = GL_ONE_MINUS_SRC_ALPHA;
  // Source 13 swaps the pair: one minus source alpha, then source alpha.
  if (src == 13) {
    *glSrc = GL_ONE_MINUS_SRC_ALPHA;
    *glDest = GL_SRC_ALPHA;
  }
}

void Enable(GLenum capability, bool on) {
  if (on) {
    glEnable(capability);
  } else {
    glDisable(capability);
  }
}

}  // namespace

GlRenderStates::GlRenderStates() { Reset(true); }

void GlRenderStates::Reset(bool zEnable) {
  // Every state starts at zero, which leaves alpha blending, stencil, depth bias and clip planes
  // off, before the non-zero defaults are written. Only values_ changes, so GL matches only after
  // ApplyAll.
  std::memset(values_, 0, sizeof(values_));
  values_[kRsZEnable] = zEnable ? 1 : 0;
  values_[kRsFillMode] = kFillSolid;
  values_[kRsZWriteEnable] = 1;
  values_[kRsSrcBlend] = kBlendOne;
  values_[kRsDestBlend] = kBlendZero;
  values_[kRsCullMode] = kCullCcw;
  values_[kRsZFunc] = kCmpLessEqual;
  values_[kRsAlphaFunc] = kCmpAlways;
  values_[kRsStencilFail] = kStencilOpKeep;
  values_[kRsStencilZFail] = kStencilOpKeep;
  values_[kRsStencilPass] = kStencilOpKeep;
  values_[kRsStencilFunc] = kCmpAlways;
  values_[kRsStencilMask] = 0xFFFFFFFFu;
  values_[kRsStencilWriteMask] = 0xFFFFFFFFu;
  // Lighting has no group in GroupOf, so it is stored without any GL effect.
  values_[kRsLighting] = 1;
  values_[kRsColorWriteEnable] = kColorWriteAll;
  values_[kRsColorWriteEnable1] = kColorWriteAll;
  values_[kRsColorWriteEnable2] = kColorWriteAll;
  values_[kRsColorWriteEnable3] = kColorWriteAll;
  values_[kRsBlendOp] = kBlendOpAdd;
  // 0xFFFFFFFF gives a blend colour of (1, 1, 1, 1) in ApplyBlend.
  values_[kRsBlendFactor] = 0xFFFFFFFFu;
  values_[kRsSrcBlendAlpha] = kBlendOne;
  values_[kRsDestBlendAlpha] = kBlendZero;
  values_[kRsBlendOpAlpha] = kBlendOpAdd;
}

void GlRenderStates::ApplyAll() {
  // Every group is sent whatever the dirty bits say, so GL matches values_ without relying on its
  // earlier state.
  dirtyGroups_ = 0;
  ApplyDepth();
  ApplyBlend();
  ApplyStencil();
  ApplyCull();
  ApplyColorWrite();
  ApplyFill();
  ApplyDepthBias();
  ApplyClipPlanes();
}

// A state that keeps its value sends nothing; a change marks its GL group, which the next draw
// or clear sends once however many of its states changed (a blend mode is several states).
bool GlRenderStates::Set(uint32_t state, uint32_t value) {
  // Unknown states are refused; the same value again returns true and marks nothing.
  if (state >= kCount) return false;
  if (values_[state] == value) return true;
  values_[state] = value;
  // A state that GroupOf maps to 0 is stored but never sent.
  dirtyGroups_ |= GroupOf(state);
  return true;
}

// targets holds one bit per colour target the current shader writes; ApplyColorWrite closes the
// mask of each target whose bit is clear.
void GlRenderStates::SetShaderOutputs(uint32_t targets) {
  if (shaderOutputs_ == targets) return;
  shaderOutputs_ = targets;
  dirtyGroups_ |= kGroupColorWrite;
}

void GlRenderStates::Flush() {
  const uint32_t dirty = dirtyGroups_;
  // The bits are cleared before applying, and groups go in the same order as in ApplyAll.
  dirtyGroups_ = 0;
  if ((dirty & kGroupDepth) != 0) ApplyDepth();
  if ((dirty & kGroupBlend) != 0) ApplyBlend();
  if ((dirty & kGroupStencil) != 0) ApplyStencil();
  if ((dirty & kGroupCull) != 0) ApplyCull();
  if ((dirty & kGroupColorWrite) != 0) ApplyColorWrite();
  if ((dirty & kGroupFill) != 0) ApplyFill();
  if ((dirty & kGroupDepthBias) != 0) ApplyDepthBias();
  if ((dirty & kGroupClipPlanes) != 0) ApplyClipPlanes();
}

uint32_t GlRenderStates::GroupOf(uint32_t state) {
  switch (state) {
    case kRsZEnable:
    case kRsZWriteEnable:
    case kRsZFunc:
      return kGroupDepth;
    case kRsAlphaBlendEnable:
    case kRsSrcBlend:
    case kRsDestBlend:
    case kRsBlendOp:
    case kRsSeparateAlphaBlendEnable:
    case kRsSrcBlendAlpha:
    case kRsDestBlendAlpha:
    case kRsBlendOpAlpha:
    case kRsBlendFactor:
      return kGroupBlend;
    case kRsStencilEnable:
    case kRsStencilFail:
    case kRsStencilZFail:
    case kRsStencilPass:
    case kRsStencilFunc:
    case kRsStencilRef:
    case kRsStencilMask:
    case kRsStencilWriteMask:
      return kGroupStencil;
    case kRsCullMode:
      return kGroupCull;
    case kRsColorWriteEnable:
    case kRsColorWriteEnable1:
    case kRsColorWriteEnable2:
    case kRsColorWriteEnable3:
      return kGroupColorWrite;
    case kRsFillMode:
      return kGroupFill;
    case kRsDepthBias:
    case kRsSlopeScaleDepthBias:
      return kGroupDepthBias;
    case kRsClipPlaneEnable:
      return kGroupClipPlanes;
    default:
      return 0;  // kept for the shader path or without a GL meaning
  }
}

void GlRenderStates::ApplyDepth() const {
  // Any non-zero value (Z or W buffering) turns the depth test on.
  Enable(GL_DEPTH_TEST, values_[kRsZEnable] != 0);
  glDepthMask(values_[kRsZWriteEnable] != 0 ? GL_TRUE : GL_FALSE);
  glDepthFunc(CompareFunc(values_[kRsZFunc]));
}

void GlRenderStates::ApplyBlend() const {
  Enable(GL_BLEND, values_[kRsAlphaBlendEnable] != 0);
  GLenum src;
  GLenum dest;
  BlendFactors(values_[kRsSrcBlend], values_[kRsDestBlend], &src, &dest);
  const GLenum equation = BlendEquation(values_[kRsBlendOp]);
  // Without render state 206 Direct3D blends alpha with the colour factors and operation; the
  // alpha factors stored meanwhile wait until 206 is turned on.
  if (values_[kRsSeparateAlphaBlendEnable] != 0) {
    GLenum srcAlpha;
    GLenum destAlpha;
    BlendFactors(values_[kRsSrcBlendAlpha], values_[kRsDestBlendAlpha], &srcAlpha, &destAlpha);
    glBlendFuncSeparate(src, dest, srcAlpha, destAlpha);
    glBlendEquationSeparate(equation, BlendEquation(values_[kRsBlendOpAlpha]));
  } else {
    glBlendFuncSeparate(src, dest, src, dest);
    glBlendEquationSeparate(equation, equation);
  }
  const uint32_t factor = values_[kRsBlendFactor];
  // The blend factor is packed as ARGB: 0x80FF0000 gives red 1, green 0, blue 0 and alpha 128/255,
  // about 0.502.
  glBlendColor(static_cast<float>(factor >> 16 & 0xFF) / 255.0f,
               static_cast<float>(factor >> 8 & 0xFF) / 255.0f,
               static_cast<float>(factor & 0xFF) / 255.0f,
               static_cast<float>(factor >> 24) / 255.0f);
}

void GlRenderStates::ApplyStencil() const {
  Enable(GL_STENCIL_TEST, values_[kRsStencilEnable] != 0);
  glStencilFunc(CompareFunc(values_[kRsStencilFunc]), static_cast<GLint>(values_[kRsStencilRef]),
                values_[kRsStencilMask]);
  glStencilOp(StencilOp(values_[kRsStencilFail]), StencilOp(values_[kRsStencilZFail]),
              StencilOp(values_[kRsStencilPass]));
  glStencilMask(values_[kRsStencilWriteMask]);
}

void GlRenderStates::ApplyCull() const {
  // Everything is drawn upside down into the framebuffers (see GlFixedStages), which makes GL's
  // window coordinates the same as Direct3D's screen coordinates: a triangle that Direct3D sees
  // clockwise on screen has a positive area in GL, which GL calls counter-clockwise. Culling
  // Direct3D's clockwise faces is therefore culling GL's counter-clockwise ones.
  const uint32_t mode = values_[kRsCullMode];
  Enable(GL_CULL_FACE, mode == kCullCw || mode == kCullCcw);
  // GL_BACK stays culled and only the front winding changes: kCullCw makes clockwise GL faces
  // front, so counter-clockwise ones, Direct3D's clockwise, are culled; any other mode but
  // kCullCcw turns culling off.
  glCullFace(GL_BACK);
  glFrontFace(mode == kCullCw ? GL_CW : GL_CCW);
}

void GlRenderStates::ApplyColorWrite() const {
  static constexpr uint32_t kStates[] = {kRsColorWriteEnable, kRsColorWriteEnable1,
                                         kRsColorWriteEnable2, kRsColorWriteEnable3};
  for (GLuint i = 0; i < 4; ++i) {
    // A target the shader does not write gets mask 0: with shaderOutputs_ 0b0001 and colour write
    // 1 at 0xF, target 1 still writes nothing. Bits 1, 2, 4 and 8 open red, green, blue and alpha.
    const uint32_t mask = (shaderOutputs_ >> i & 1) != 0 ? values_[kStates[i]] : 0;
    glColorMaski(i, mask & 1 ? GL_TRUE : GL_FALSE, mask & 2 ? GL_TRUE : GL_FALSE,
                 mask & 4 ? GL_TRUE : GL_FALSE, mask & 8 ? GL_TRUE : GL_FALSE);
  }
}

void GlRenderStates::ApplyFill() const {
  const uint32_t mode = values_[kRsFillMode];
  // 1 draws points, 2 lines, and anything else fills.
  glPolygonMode(GL_FRONT_AND_BACK, mode == 1 ? GL_POINT : mode == 2 ? GL_LINE : GL_FILL);
}

void GlRenderStates::ApplyDepthBias() const {
  // Both states hold float bits, so bit_cast reads them as floats.
  const float bias = std::bit_cast<float>(values_[kRsDepthBias]);
  const float slope = std::bit_cast<float>(values_[kRsSlopeScaleDepthBias]);
  const bool on = bias != 0.0f || slope != 0.0f;
  // All three offset modes follow together, since the fill mode may draw points or lines.
  Enable(GL_POLYGON_OFFSET_FILL, on);
  Enable(GL_POLYGON_OFFSET_LINE, on);
  Enable(GL_POLYGON_OFFSET_POINT, on);
  // The slope goes straight to the factor and the bias is scaled to buffer steps: 0.0001 becomes
  // about 1678 units.
  glPolygonOffset(slope, bias * kDepthBiasSteps);
}

void GlRenderStates::ApplyClipPlanes() const {
  for (uint32_t i = 0; i < kMaxClipPlanes; ++i) {
    // Bit i enables GL_CLIP_DISTANCE0 + i; bits above the sixth are ignored.
    Enable(GL_CLIP_DISTANCE0 + i, (values_[kRsClipPlaneEnable] >> i & 1) != 0);
  }
}

void GlRenderStates::OpenWriteMasks() {
  // glColorMask opens every draw buffer at once; values_ and the dirty bits stay as they are.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFFFFFFFFu);
}

void GlRenderStates::RestoreWriteMasks() const {
  // Puts back the masks values_ and shaderOutputs_ describe, touching no other state.
  ApplyColorWrite();
  glDepthMask(values_[kRsZWriteEnable] != 0 ? GL_TRUE : GL_FALSE);
  glStencilMask(values_[kRsStencilWriteMask]);
}

}  // namespace platform
