#include "platform/video/GlShaderPath.h"

#include <cstring>

#include "platform/video/GlVertexFormats.h"
#include "platform/video/ShaderBlob.h"

namespace platform {

namespace {

constexpr uint32_t kRegisterBytes = 16;

void* OffsetPointer(uintptr_t offset) { return reinterpret_cast<void*>(offset); }

}  // namespace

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
  glGenBuffers(1, &vertexRegisters_);
  glGenBuffers(1, &pixelRegisters_);
  glGenBuffers(1, &streamVertices_);
  glGenBuffers(1, &streamIndices_);
  registersDirty_ = true;
  enabledInputs_ = 0;
}

void GlShaderPath::Destroy() {
  if (pipeline_ != 0) glDeleteProgramPipelines(1, &pipeline_);
  const GLuint buffers[] = {vertexRegisters_, pixelRegisters_, streamVertices_, streamIndices_};
  glDeleteBuffers(4, buffers);
  pipeline_ = vertexRegisters_ = pixelRegisters_ = streamVertices_ = streamIndices_ = 0;
}

bool GlShaderPath::BindShaders(const GlShader* vertexShader, const GlShader* pixelShader) {
  if (vertexShader == nullptr || pixelShader == nullptr) return false;
  // A program made current with glUseProgram would win over the pipeline.
  glUseProgram(0);
  glUseProgramStages(pipeline_, GL_VERTEX_SHADER_BIT, vertexShader->Program());
  glUseProgramStages(pipeline_, GL_FRAGMENT_SHADER_BIT, pixelShader->Program());
  glBindProgramPipeline(pipeline_);
  return true;
}

void GlShaderPath::BuildBlock(std::vector<uint8_t>& block, const float (*floats)[4],
                              uint32_t floatCount, const int32_t* bools) {
  block.assign((floatCount + kBoolRegisters) * kRegisterBytes, 0);
  std::memcpy(block.data(), floats, floatCount * kRegisterBytes);
  for (uint32_t i = 0; i < kBoolRegisters; ++i) {
    const int32_t value = bools[i] != 0 ? 1 : 0;
    std::memcpy(block.data() + (floatCount + i) * kRegisterBytes, &value, sizeof value);
  }
}

void GlShaderPath::UploadRegisters(const float (*vsFloat)[4], const int32_t* vsBool,
                                   const float (*psFloat)[4], const int32_t* psBool) {
  if (registersDirty_) {
    BuildBlock(vertexBlock_, vsFloat, kVsFloatRegisters, vsBool);
    BuildBlock(pixelBlock_, psFloat, kPsFloatRegisters, psBool);
    glBindBuffer(GL_UNIFORM_BUFFER, vertexRegisters_);
    glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(vertexBlock_.size()),
                 vertexBlock_.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, pixelRegisters_);
    glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(pixelBlock_.size()),
                 pixelBlock_.data(), GL_STREAM_DRAW);
    registersDirty_ = false;
  }
  glBindBufferBase(GL_UNIFORM_BUFFER, kVertexRegisterBinding, vertexRegisters_);
  glBindBufferBase(GL_UNIFORM_BUFFER, kPixelRegisterBinding, pixelRegisters_);
}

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
    if (buffer == nullptr) return false;
    const GlVertexFormat* format = GlVertexFormatOf(element.type);
    const auto location = static_cast<GLuint>(AttribLocation(element.usage, element.usageIndex));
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
  glBindBuffer(GL_ARRAY_BUFFER, streamVertices_);
  glBufferData(GL_ARRAY_BUFFER, bytes, vertices, GL_STREAM_DRAW);
  uint32_t mask = 0;
  for (const VertexElement& element : declaration.Elements()) {
    if (element.stream != 0) continue;
    const GlVertexFormat* format = GlVertexFormatOf(element.type);
    const auto location = static_cast<GLuint>(AttribLocation(element.usage, element.usageIndex));
    glVertexAttribPointer(location, format->size, format->type, format->normalized,
                          static_cast<GLsizei>(stride), OffsetPointer(element.offset));
    mask |= 1u << location;
  }
  EnableInputs(mask);
}

void GlShaderPath::SetUserIndices(const uint16_t* indices, uint32_t count) {
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, streamIndices_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(count) * 2, indices,
               GL_STREAM_DRAW);
}

void GlShaderPath::BindIndexBuffer(const GlBuffer* buffer) {
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer != nullptr ? buffer->Name() : 0);
}

}  // namespace platform
