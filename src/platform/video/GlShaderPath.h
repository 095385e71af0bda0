#pragma once
// What every draw of the OpenGL device sets up besides targets and render states: the program
// pipeline of the bound vertex and pixel shader, the two register files as uniform blocks (sent
// when a register changed), and the vertex inputs of the bound declaration from the stream
// buffers or, for draws from user memory, from a streaming buffer.
#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

#include "platform/video/GlBuffer.h"
#include "platform/video/GlShader.h"
#include "platform/video/GlVertexDeclaration.h"

namespace platform {

// Where the vertices of a draw come from, per stream.
struct GlStreamSet {
  const GlBuffer* buffers[16];
  uint32_t offsets[16];
  uint32_t strides[16];
};

class GlShaderPath {
 public:
  static constexpr uint32_t kVsFloatRegisters = 256;
  static constexpr uint32_t kPsFloatRegisters = 224;
  static constexpr uint32_t kBoolRegisters = 16;

  void Create();
  void Destroy();

  // Uses both shaders' programs; false when either is missing (nothing can be drawn).
  bool BindShaders(const GlShader* vertexShader, const GlShader* pixelShader);
  // Sends the register files when MarkRegistersDirty was called since the last upload.
  void UploadRegisters(const float (*vsFloat)[4], const int32_t* vsBool,
                       const float (*psFloat)[4], const int32_t* psBool);
  void MarkRegistersDirty() { registersDirty_ = true; }

  // Points the declaration's inputs at the stream buffers; false when an element's stream has no
  // buffer.
  bool SetVertexInputs(const GlVertexDeclaration& declaration, const GlStreamSet& streams);
  // Points the inputs at vertices in memory (stream 0 of the declaration), copied to the
  // streaming buffer.
  void SetUserVertexInputs(const GlVertexDeclaration& declaration, const void* vertices,
                           uint32_t bytes, uint32_t stride);
  // Copies 16-bit indices from memory into the streaming index buffer and binds it.
  void SetUserIndices(const uint16_t* indices, uint32_t count);
  void BindIndexBuffer(const GlBuffer* buffer);

 private:
  // One register block: float4 registers, then the booleans in 16-byte slots (std140).
  void BuildBlock(std::vector<uint8_t>& block, const float (*floats)[4], uint32_t floatCount,
                  const int32_t* bools);
  void EnableInputs(uint32_t mask);

  GLuint pipeline_ = 0;
  GLuint vertexRegisters_ = 0;
  GLuint pixelRegisters_ = 0;
  GLuint streamVertices_ = 0;
  GLuint streamIndices_ = 0;
  std::vector<uint8_t> vertexBlock_;
  std::vector<uint8_t> pixelBlock_;
  bool registersDirty_ = true;
  uint32_t enabledInputs_ = 0;
};

// The GL primitive mode of a Direct3D primitive type and the vertices a count of primitives
// uses; false for an unknown type.
bool GlPrimitive(uint32_t type, uint32_t primitiveCount, GLenum* mode, uint32_t* vertexCount);

}  // namespace platform
