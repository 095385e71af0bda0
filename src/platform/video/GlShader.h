#pragma once
// Vertex and pixel shaders of the OpenGL device. Each is a separable GL program made from a
// compiled shader blob (ShaderBlob.h): Direct3D mixes any vertex shader with any pixel shader
// and gives each stage its own register file, which separate programs in a pipeline reproduce.
// The device adds the fixed-stage preludes (GlFixedStages), runs the position fix-ups after a
// vertex shader's main and the alpha test after a pixel shader's, binds the register blocks and
// points the samplers s0-s15 at texture units 0-15.
#include <epoxy/gl.h>

#include <memory>
#include <string>

#include "platform/video/GlObjectTable.h"
#include "platform/video/ShaderBlob.h"

namespace platform {

class GlShader : public GlObject {
 public:
  static constexpr uint32_t kSamplers = 16;

  // Null for a blob of another stage or one that does not compile; the compiler's messages
  // then go to *log (when log is not null).
  static std::unique_ptr<GlShader> Create(ShaderStage stage, const void* code, uint32_t size,
                                          std::string* log);
  ~GlShader() override;

  GLuint Program() const { return program_; }
  // The render targets a pixel shader writes (PixelShaderOutputs); 0 for a vertex shader.
  uint32_t Outputs() const { return outputs_; }
  // How many shaders were deleted so far: a program name seen before a deletion may since
  // belong to another shader.
  static uint64_t DeletedCount();

 private:
  GlShader(GlObjectKind kind, GLuint program, uint32_t outputs);
  GLuint program_;
  uint32_t outputs_;
};

// Compiles a blob's source for its stage and reports the messages; used by the compiler
// stand-in while a GL device lives.
bool ValidateGlShader(const ShaderBlobView& blob, std::string* log);

}  // namespace platform
