#pragma once
// What every draw of the OpenGL device sets up besides targets and render states: the program
// pipeline of the bound vertex and pixel shader (changed only when a shader changed), the two
// register files as uniform blocks (only the range of registers whose values changed since the
// last draw is sent: the driver may have to wait for queued draws before it overwrites a block
// they read, so a draw whose registers were rewritten with the same values must not cost that),
// and the vertex inputs of the bound declaration from the stream buffers or, for draws
// from user memory, from the stream rings of vertices and indices.
#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

#include "platform/video/GlBuffer.h"
#include "platform/video/GlShader.h"
#include "platform/video/GlStreamRing.h"
#include "platform/video/GlVertexDeclaration.h"
#include "platform/video/ShaderBlob.h"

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
  static constexpr uint32_t kIntRegisters = 16;
  static constexpr uint32_t kBoolRegisters = 16;

  // One stage's register file as the device keeps it.
  struct RegisterFile {
    const float (*floats)[4];
    const int32_t (*ints)[4];
    const int32_t* bools;
  };

  void Create();
  void Destroy();

  // Uses both shaders' programs; false when either is missing (nothing can be drawn).
  bool BindShaders(const GlShader* vertexShader, const GlShader* pixelShader);
  // Sends the registers whose values changed since the last upload and binds both blocks.
  void UploadRegisters(const RegisterFile& vertex, const RegisterFile& pixel);
  // Registers written: float registers start..start+count-1 of a stage, and likewise the integer
  // and boolean ones.
  void MarkFloatsDirty(ShaderStage stage, uint32_t start, uint32_t count);
  void MarkIntsDirty(ShaderStage stage, uint32_t start, uint32_t count);
  void MarkBoolsDirty(ShaderStage stage, uint32_t start, uint32_t count);
  // Every register of both stages (after a reset).
  void MarkRegistersDirty();

  // Points the declaration's inputs at the stream buffers; false when an element's stream has no
  // buffer.
  bool SetVertexInputs(const GlVertexDeclaration& declaration, const GlStreamSet& streams);
  // Points the inputs at vertices in memory (stream 0 of the declaration), copied to the
  // vertex ring.
  void SetUserVertexInputs(const GlVertexDeclaration& declaration, const void* vertices,
                           uint32_t bytes, uint32_t stride);
  // Copies 16-bit indices from memory into the index ring and binds it; returns the byte offset
  // of the first index there, for the draw.
  uint32_t SetUserIndices(const uint16_t* indices, uint32_t count);
  void BindIndexBuffer(const GlBuffer* buffer);
  uint64_t StreamRenewals() const { return vertexRing_.Renewals() + indexRing_.Renewals(); }
  // Register ranges sent to the blocks since Create (for tests and benchmarks).
  uint64_t RegisterUploads() const { return registerUploads_; }

 private:
  // One stage's uniform block (std140): its float4 registers, the integer registers as ivec4,
  // then the booleans, each in a 16-byte slot. The slots written since the last upload are
  // [dirtyFirst, dirtyEnd).
  struct Block {
    GLuint buffer = 0;
    uint32_t floatCount = 0;
    std::vector<uint8_t> bytes;
    bool allocated = false;
    uint32_t dirtyFirst = 0;
    uint32_t dirtyEnd = 0;
  };

  Block& BlockOf(ShaderStage stage) { return stage == ShaderStage::kVertex ? vertex_ : pixel_; }
  static void MarkSlots(Block& block, uint32_t first, uint32_t count);
  void Upload(Block& block, const RegisterFile& file);
  void EnableInputs(uint32_t mask);

  GLuint pipeline_ = 0;
  Block vertex_;
  Block pixel_;
  GlStreamRing vertexRing_;
  GlStreamRing indexRing_;
  // The programs in the pipeline's stages, and the shader generation they were bound in.
  GLuint boundVertexProgram_ = 0;
  GLuint boundPixelProgram_ = 0;
  uint64_t boundGeneration_ = 0;
  bool blocksBound_ = false;
  uint64_t registerUploads_ = 0;
  uint32_t enabledInputs_ = 0;
};

// The GL primitive mode of a Direct3D primitive type and the vertices a count of primitives
// uses; false for an unknown type.
bool GlPrimitive(uint32_t type, uint32_t primitiveCount, GLenum* mode, uint32_t* vertexCount);

}  // namespace platform
