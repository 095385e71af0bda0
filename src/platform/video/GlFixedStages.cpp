/*
 * Keeps the Direct3D fixed-stage values in a CPU copy of the uniform block and supplies the GLSL
 * text that reads them. Create makes the buffer, the setters change block_ and raise dirty_, and
 * Upload, before each draw, binds the buffer and sends the block only when something changed.
 * BindProgram points every linked program's block at the same binding point.
 */
#include "platform/video/GlFixedStages.h"

#include <cstring>
#include <string>

namespace platform {

namespace {

// Code 8 falls to the default case of vxAlphaTest's switch, which passes every fragment.
constexpr uint32_t kCmpAlways = 8;

// Must match Block: one vec4, six vec4 planes and an ivec4 make 16 + 96 + 16 = 128 bytes in
// std140.
constexpr char kBlockText[] =
    "layout(std140) uniform VxFixedStages {\n"
    "  vec4 vxPosFixup;\n"
    "  vec4 vxClipPlanes[6];\n"
    "  ivec4 vxState;\n"
    "};\n";

// Clip distances use the position before the offset and flip, and a disabled plane writes 1.0,
// which never clips. Adding fixup times w moves x/w by fixup: at width 800 that is 1/800, half of
// the 2/800 one pixel spans. With the remap flag, z = 0 becomes -w and z = w stays w.
constexpr char kVertexFunctions[] =
    "out float gl_ClipDistance[6];\n"
    "void vxEmitPosition(vec4 p) {\n"
    "  for (int i = 0; i < 6; ++i) {\n"
    "    bool on = (vxState.w & (1 << i)) != 0;\n"
    "    gl_ClipDistance[i] = on ? dot(vxClipPlanes[i], p) : 1.0;\n"
    "  }\n"
    "  p.xy += vxPosFixup.xy * p.w;\n"
    "  p.y = -p.y;\n"
    "  if (vxPosFixup.z != 0.0) p.z = 2.0 * p.z - p.w;\n"
    "  gl_Position = p;\n"
    "}\n";

// Alpha is rounded to 0..255 first, so 0.5 gives 128; codes 1 to 7 pick the comparison with the
// reference, and 8 or any other code passes.
constexpr char kFragmentFunctions[] =
    "void vxAlphaTest(float alpha) {\n"
    "  if (vxState.x == 0) return;\n"
    "  int a = int(clamp(alpha, 0.0, 1.0) * 255.0 + 0.5);\n"
    "  int r = vxState.z;\n"
    "  bool pass = true;\n"
    "  switch (vxState.y) {\n"
    "    case 1: pass = false; break;\n"
    "    case 2: pass = a < r; break;\n"
    "    case 3: pass = a == r; break;\n"
    "    case 4: pass = a <= r; break;\n"
    "    case 5: pass = a > r; break;\n"
    "    case 6: pass = a != r; break;\n"
    "    case 7: pass = a >= r; break;\n"
    "    default: break;\n"
    "  }\n"
    "  if (!pass) discard;\n"
    "}\n";

}  // namespace

// Reset runs before the flag is set because it keeps whatever flag block_ already holds.
void GlFixedStages::Create(bool remapDepth) {
  glGenBuffers(1, &buffer_);
  Reset();
  block_.posFixup[2] = remapDepth ? 1.0f : 0.0f;
}

void GlFixedStages::Destroy() {
  if (buffer_ != 0) glDeleteBuffers(1, &buffer_);
  buffer_ = 0;
}

// The depth remap flag survives because it is fixed at Create; the alpha test, clip planes and
// half-pixel offset go back to zero.
void GlFixedStages::Reset() {
  const float remap = block_.posFixup[2];
  block_ = {};
  block_.posFixup[2] = remap;
  block_.state[1] = kCmpAlways;
  dirty_ = true;
}

void GlFixedStages::SetAlphaTest(bool enable, uint32_t func, uint32_t ref) {
  block_.state[0] = enable ? 1 : 0;
  block_.state[1] = static_cast<int32_t>(func);
  // Only the low byte of the reference is kept, so 0x1FF becomes 255.
  block_.state[2] = static_cast<int32_t>(ref & 0xFF);
  dirty_ = true;
}

void GlFixedStages::SetClipPlaneMask(uint32_t mask) {
  // Bits above the six planes are dropped: 0x41 becomes 0x01.
  block_.state[3] = static_cast<int32_t>(mask & ((1u << kMaxClipPlanes) - 1));
  dirty_ = true;
}

void GlFixedStages::SetClipPlane(uint32_t index, const float* plane) {
  // index must be below kMaxClipPlanes; four floats are copied.
  std::memcpy(block_.clipPlanes[index], plane, sizeof(block_.clipPlanes[index]));
  dirty_ = true;
}

void GlFixedStages::GetClipPlane(uint32_t index, float* plane) const {
  std::memcpy(plane, block_.clipPlanes[index], sizeof(block_.clipPlanes[index]));
}

void GlFixedStages::SetViewportSize(uint32_t width, uint32_t height) {
  // Half a pixel is 1/width of clip space in x; in y it is downwards on Direct3D's screen, which
  // is towards -y in clip space before the flip.
  block_.posFixup[0] = width > 0 ? 1.0f / static_cast<float>(width) : 0.0f;
  block_.posFixup[1] = height > 0 ? -1.0f / static_cast<float>(height) : 0.0f;
  dirty_ = true;
}

void GlFixedStages::Upload() {
  // Binding comes first on every call: glBindBufferBase also sets GL_UNIFORM_BUFFER, which
  // glBufferData writes to.
  glBindBufferBase(GL_UNIFORM_BUFFER, kBindingPoint, buffer_);
  if (!dirty_) return;
  glBufferData(GL_UNIFORM_BUFFER, sizeof(block_), &block_, GL_DYNAMIC_DRAW);
  dirty_ = false;
}

void GlFixedStages::BindProgram(GLuint program) {
  const GLuint index = glGetUniformBlockIndex(program, "VxFixedStages");
  // A program whose shaders lack the block gets GL_INVALID_INDEX and is left as it is.
  if (index != GL_INVALID_INDEX) glUniformBlockBinding(program, index, kBindingPoint);
}

const char* GlFixedStages::VertexPrelude() {
  // Built on the first call and kept for the rest of the program, so the returned pointer stays
  // valid.
  static const std::string text = std::string(kBlockText) + kVertexFunctions;
  return text.c_str();
}

const char* GlFixedStages::FragmentPrelude() {
  static const std::string text = std::string(kBlockText) + kFragmentFunctions;
  return text.c_str();
}

}  // namespace platform
