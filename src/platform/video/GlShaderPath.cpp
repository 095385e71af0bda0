/*
 * Sets up the per-draw GL state outside render states and targets. The vertex and pixel programs
 * go into one program pipeline. Each stage's registers are kept as a CPU copy of its uniform
 * block, and only the slots that changed are sent. Vertex attributes point at stream buffers or at
 * data copied into the vertex and index rings. Register writes are recorded by the Mark calls as
 * one dirty slot range per stage, which UploadRegisters compares against the copy. Create needs a
 * current context and must run before the other calls.
 */
#include "platform/video/GlShaderPath.h"

#include <algorithm>
#include <cstring>

#include "platform/video/GlVertexFormats.h"
#include "platform/video/ShaderBlob.h"

namespace platform {

namespace {

// The std140 slot: each float register, integer vector and boolean takes 16 bytes.
constexpr uint32_t kRegisterBytes = 16;
// A battle frame draws a few hundred kilobytes of vertices from user memory: a ring of 4 MiB
// renews its storage every few frames.
constexpr uint32_t kVertexRingBytes = 4u << 20;
constexpr uint32_t kIndexRingBytes = 1u << 20;
constexpr uint32_t kVertexAlignment = 16;
// 16-bit indices need only 2-byte alignment; vertices are kept 16-byte aligned.
constexpr uint32_t kIndexAlignment = 4;

// With a buffer bound, GL takes attribute offsets in place of pointers.
void* OffsetPointer(uintptr_t offset) { return reinterpret_cast<void*>(offset); }

}  // namespace

// Vertices used per primitive count: a list of 10 triangles uses 30, a strip or fan of 10 uses 12,
// and a strip of 10 lines uses 11.
bool GlPrimitive(uint32_t type, uint32_t primitiveCount, GLenum* mode, uint32_t* vertexCount) {
  switch (type) {
    case 1:  // point list
      *mode = GL_POINTS;
      *vertexCount = primitiveCount;
      return true;
    case 2:  // line list
      *mode = GL_LINES;
      *vertexCount = primitiveCount * 2;
      return true;
    case 3:  // line strip
      *mode = GL_LINE_STRIP;
      *vertexCount = primitiveCount + 1;
      return true;
    case 4:  // triangle list
      *mode = GL_TRIANGLES;
      *vertexCount = primitiveCount * 3;
      return true;
    case 5:  // triangle strip
      *mode = GL_TRIANGLE_STRIP;
      *vertexCount = primitiveCount + 2;
      return true;
    case 6:  // triangle fan
      *mode = GL_TRIANGLE_FAN;
      *vertexCount = primitiveCount + 2;
      return true;
    default:
      return false;
  }
}

void GlShaderPath::Create() {
  glGenProgramPipelines(1, &pipeline_);
  glGenBuffers(1, &vertex_.buffer);
  glGenBuffers(1, &pixel_.buffer);
  vertexRing_.Create(GL_ARRAY_BUFFER, kVertexRingBytes);
  indexRing_.Create(GL_ELEMENT_ARRAY_BUFFER, kIndexRingBytes);
  vertex_.floatCount = kVsFloatRegisters;
  pixel_.floatCount = kPsFloatRegisters;
  for (Block* block : {&vertex_, &pixel_}) {
    // Vertex block: (256 + 16 + 16) slots × 16 = 4608 bytes; pixel block: (224 + 32) × 16 = 4096
    // bytes.
    block->bytes.assign((block->floatCount + kIntRegisters + kBoolRegisters) * kRegisterBytes, 0);
    block->allocated = false;
  }
  // The whole range is marked so the first upload fills and allocates each buffer.
  MarkRegistersDirty();
  // Real program names are non-zero, so zero forces the first BindShaders to set both stages.
  boundVertexProgram_ = boundPixelProgram_ = 0;
  blocksBound_ = false;
  enabledInputs_ = 0;
}

void GlShaderPath::Destroy() {
  if (pipeline_ != 0) glDeleteProgramPipelines(1, &pipeline_);
  const GLuint buffers[] = {vertex_.buffer, pixel_.buffer};
  glDeleteBuffers(2, buffers);
  vertexRing_.Destroy();
  indexRing_.Destroy();
  pipeline_ = vertex_.buffer = pixel_.buffer = 0;
}

// The pipeline keeps its stages: a draw with the same two programs as the last one binds
// nothing. A shader deleted since then may have left its program name to a new one, so the
// generation of deleted shaders is part of the comparison.
bool GlShaderPath::BindShaders(const GlShader* vertexShader, const GlShader* pixelShader) {
  if (vertexShader == nullptr || pixelShader == nullptr) return false;
  const uint64_t generation = GlShader::DeletedCount();
  if (vertexShader->Program() == boundVertexProgram_ &&
      pixelShader->Program() == boundPixelProgram_ && generation == boundGeneration_) {
    return true;
  }
  // A program made current with glUseProgram would win over the pipeline.
  glUseProgram(0);
  // Only a stage whose program changed is replaced; after any shader deletion both are, as an
  // equal name may now be a different program.
  if (vertexShader->Program() != boundVertexProgram_ || generation != boundGeneration_) {
    glUseProgramStages(pipeline_, GL_VERTEX_SHADER_BIT, vertexShader->Program());
  }
  if (pixelShader->Program() != boundPixelProgram_ || generation != boundGeneration_) {
    glUseProgramStages(pipeline_, GL_FRAGMENT_SHADER_BIT, pixelShader->Program());
  }
  glBindProgramPipeline(pipeline_);
  boundVertexProgram_ = vertexShader->Program();
  boundPixelProgram_ = pixelShader->Program();
  boundGeneration_ = generation;
  return true;
}

void GlShaderPath::MarkSlots(Block& block, uint32_t first, uint32_t count) {
  if (count == 0) return;
  // An empty range is replaced rather than merged; otherwise min with 0 would stretch it back to
  // slot 0. For example [10,14) plus a mark of slots 40–41 becomes [10,42).
  if (block.dirtyFirst == block.dirtyEnd) {
    block.dirtyFirst = first;
    block.dirtyEnd = first + count;
    return;
  }
  block.dirtyFirst = std::min(block.dirtyFirst, first);
  block.dirtyEnd = std::max(block.dirtyEnd, first + count);
}

void GlShaderPath::MarkFloatsDirty(ShaderStage stage, uint32_t start, uint32_t count) {
  MarkSlots(BlockOf(stage), start, count);
}

void GlShaderPath::MarkIntsDirty(ShaderStage stage, uint32_t start, uint32_t count) {
  Block& block = BlockOf(stage);
  // Integer register i sits in slot floatCount + i, so vertex integer 3 is slot 259; booleans
  // follow the 16 integer slots.
  MarkSlots(block, block.floatCount + start, count);
}

void GlShaderPath::MarkBoolsDirty(ShaderStage stage, uint32_t start, uint32_t count) {
  Block& block = BlockOf(stage);
  MarkSlots(block, block.floatCount + kIntRegisters + start, count);
}

void GlShaderPath::MarkRegistersDirty() {
  for (Block* block : {&vertex_, &pixel_}) {
    block->dirtyFirst = 0;
    block->dirtyEnd = block->floatCount + kIntRegisters + kBoolRegisters;
  }
}

// Copies the dirty slots from the register file into the block's bytes and sends the range
// of those whose values changed; the first upload gives the buffer its whole size.
void GlShaderPath::Upload(Block& block, const RegisterFile& file) {
  if (block.dirtyFirst == block.dirtyEnd) return;
  const uint32_t intsAt = block.floatCount;
  const uint32_t boolsAt = intsAt + kIntRegisters;
  // The range starts inverted, so if no slot changes then changedFirst >= changedEnd.
  uint32_t changedFirst = block.dirtyEnd;
  uint32_t changedEnd = block.dirtyFirst;
  for (uint32_t slot = block.dirtyFirst; slot < block.dirtyEnd; ++slot) {
    uint8_t value[kRegisterBytes] = {};
    if (slot < intsAt) {
      std::memcpy(value, file.floats[slot], kRegisterBytes);
    } else if (slot < boolsAt) {
      std::memcpy(value, file.ints[slot - intsAt], kRegisterBytes);
    } else {
      // A boolean goes to the shader as int 1 or 0 in the slot's first 4 bytes, with the rest
      // zero.
      const int32_t flag = file.bools[slot - boolsAt] != 0 ? 1 : 0;
      std::memcpy(value, &flag, sizeof flag);
    }
    uint8_t* target = block.bytes.data() + slot * kRegisterBytes;
    // Unchanged slots are skipped. Slots run in ascending order, so the last changed one sets the
    // end.
    if (std::memcmp(target, value, kRegisterBytes) == 0) continue;
    std::memcpy(target, value, kRegisterBytes);
    changedFirst = std::min(changedFirst, slot);
    changedEnd = slot + 1;
  }
  block.dirtyFirst = block.dirtyEnd = 0;
  // The first upload always sends the whole buffer through glBufferData, even when nothing
  // changed.
  if (block.allocated && changedFirst >= changedEnd) return;
  glBindBuffer(GL_UNIFORM_BUFFER, block.buffer);
  if (!block.allocated) {
    glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(block.bytes.size()),
                 block.bytes.data(), GL_DYNAMIC_DRAW);
    block.allocated = true;
  } else {
    const uint32_t offset = changedFirst * kRegisterBytes;
    // One contiguous range from the first to the last changed slot, including unchanged slots
    // between: changes at slots 5 and 9 send 80 bytes at offset 80.
    glBufferSubData(GL_UNIFORM_BUFFER, offset,
                    static_cast<GLsizeiptr>((changedEnd - changedFirst) * kRegisterBytes),
                    block.bytes.data() + offset);
  }
  ++registerUploads_;
}

void GlShaderPath::UploadRegisters(const RegisterFile& vertex, const RegisterFile& pixel) {
  Upload(vertex_, vertex);
  Upload(pixel_, pixel);
  // The binding points keep their buffers, so they are bound once after each Create.
  if (blocksBound_) return;
  glBindBufferBase(GL_UNIFORM_BUFFER, kVertexRegisterBinding, vertex_.buffer);
  glBindBufferBase(GL_UNIFORM_BUFFER, kPixelRegisterBinding, pixel_.buffer);
  blocksBound_ = true;
}

// Calls GL only for locations whose enable state differs from the last mask.
void GlShaderPath::EnableInputs(uint32_t mask) {
  for (uint32_t location = 0; location < kAttribCount; ++location) {
    const uint32_t bit = 1u << location;
    if ((mask & bit) != 0 && (enabledInputs_ & bit) == 0) glEnableVertexAttribArray(location);
    if ((mask & bit) == 0 && (enabledInputs_ & bit) != 0) glDisableVertexAttribArray(location);
  }
  enabledInputs_ = mask;
}

bool GlShaderPath::SetVertexInputs(const GlVertexDeclaration& declaration,
                                   const GlStreamSet& streams) {
  uint32_t mask = 0;
  for (const VertexElement& element : declaration.Elements()) {
    const GlBuffer* buffer = streams.buffers[element.stream];
    // Returns before any input is enabled or disabled, so the mask of the last draw stays in
    // force.
    if (buffer == nullptr) return false;
    const GlVertexFormat* format = GlVertexFormatOf(element.type);
    const auto location = static_cast<GLuint>(AttribLocation(element.usage, element.usageIndex));
    // glVertexAttribPointer takes the buffer bound to GL_ARRAY_BUFFER at call time, so each
    // element binds its own stream's buffer first.
    glBindBuffer(GL_ARRAY_BUFFER, buffer->Name());
    glVertexAttribPointer(location, format->size, format->type, format->normalized,
                          static_cast<GLsizei>(streams.strides[element.stream]),
                          OffsetPointer(streams.offsets[element.stream] + element.offset));
    mask |= 1u << location;
  }
  EnableInputs(mask);
  return true;
}

void GlShaderPath::SetUserVertexInputs(const GlVertexDeclaration& declaration,
                                       const void* vertices, uint32_t bytes, uint32_t stride) {
  // Write binds the ring's buffer to its target, so the pointers below read the ring; base is the
  // aligned offset of this copy.
  const uint32_t base = vertexRing_.Write(vertices, bytes, kVertexAlignment);
  uint32_t mask = 0;
  for (const VertexElement& element : declaration.Elements()) {
    // Only stream 0 comes from memory; elements of other streams get no input.
    if (element.stream != 0) continue;
    const GlVertexFormat* format = GlVertexFormatOf(element.type);
    const auto location = static_cast<GLuint>(AttribLocation(element.usage, element.usageIndex));
    glVertexAttribPointer(location, format->size, format->type, format->normalized,
                          static_cast<GLsizei>(stride), OffsetPointer(base + element.offset));
    mask |= 1u << location;
  }
  EnableInputs(mask);
}

uint32_t GlShaderPath::SetUserIndices(const uint16_t* indices, uint32_t count) {
  // Two bytes per index. Write leaves the ring bound as the element buffer, and its returned
  // offset is where this draw's indices start.
  return indexRing_.Write(indices, count * 2, kIndexAlignment);
}

void GlShaderPath::BindIndexBuffer(const GlBuffer* buffer) {
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer != nullptr ? buffer->Name() : 0);
}

}  // namespace platform
