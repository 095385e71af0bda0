// The shader path of the OpenGL device: vertex and index buffers, depth-stencil surfaces,
// shaders from our blobs, vertex declarations and the draws that use them.
#include "platform/video/GlDevice.h"
#include "platform/video/GlSurface.h"
#include "platform/system/DebugOutput.h"

namespace platform {

namespace {

// Looks the id up as a vertex buffer first, then as an index buffer, so lock, unlock and read
// accept either kind; any other object kind gives null.
GlBuffer* FindBuffer(const GlObjectTable& objects, ObjectId id) {
  GlObject* object = objects.Find(id, GlObjectKind::kVertexBuffer);
  if (object == nullptr) object = objects.Find(id, GlObjectKind::kIndexBuffer);
  return static_cast<GlBuffer*>(object);
}

// The table gives id 0 when it cannot add the object; the caller then sees out of memory, with *id
// left 0.
HResult AddObject(GlObjectTable& objects, std::unique_ptr<GlObject> object, ObjectId* id) {
  *id = objects.Add(std::move(object));
  return *id != 0 ? kD3dOk : kErrOutOfMemory;
}

}  // namespace

// The FVF and pool arguments are not used; a refusal from GlBuffer::Create is reported as an
// invalid call.
HResult GlDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t, uint32_t,
                                     ObjectId* buffer) {
  if (buffer == nullptr) return kD3dErrInvalidCall;
  *buffer = 0;
  std::unique_ptr<GlBuffer> made = GlBuffer::Create(GlObjectKind::kVertexBuffer, length, usage);
  if (made == nullptr) return kD3dErrInvalidCall;
  return AddObject(objects_, std::move(made), buffer);
}

HResult GlDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t,
                                    ObjectId* buffer) {
  if (buffer == nullptr) return kD3dErrInvalidCall;
  *buffer = 0;
  // Only 16-bit indices are taken, which the indexed draws rely on when they pass
  // GL_UNSIGNED_SHORT and count two bytes per index.
  if (format != kFmtIndex16) return kD3dErrInvalidCall;
  std::unique_ptr<GlBuffer> made = GlBuffer::Create(GlObjectKind::kIndexBuffer, length, usage);
  if (made == nullptr) return kD3dErrInvalidCall;
  return AddObject(objects_, std::move(made), buffer);
}

HResult GlDevice::LockBuffer(ObjectId buffer, uint32_t offset, uint32_t size, void** data,
                             uint32_t flags) {
  // Once data is known to be present, *data is nulled, so every later failure leaves the caller a
  // null pointer.
  if (data == nullptr) return kD3dErrInvalidCall;
  *data = nullptr;
  GlBuffer* found = FindBuffer(objects_, buffer);
  return found != nullptr && found->Lock(offset, size, data, flags) ? kD3dOk : kD3dErrInvalidCall;
}

HResult GlDevice::UnlockBuffer(ObjectId buffer) {
  GlBuffer* found = FindBuffer(objects_, buffer);
  return found != nullptr && found->Unlock() ? kD3dOk : kD3dErrInvalidCall;
}

HResult GlDevice::ReadBuffer(ObjectId buffer, void* out, uint32_t size) {
  const GlBuffer* found = FindBuffer(objects_, buffer);
  // The read may be shorter than the buffer but not longer; a size equal to Length copies the
  // whole buffer.
  if (found == nullptr || out == nullptr || size > found->Length()) return kD3dErrInvalidCall;
  found->ReadBack(out, size);
  return kD3dOk;
}

HResult GlDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format,
                                            uint32_t multiSample, uint32_t, int32_t,
                                            ObjectId* surface) {
  if (surface == nullptr) return kD3dErrInvalidCall;
  *surface = 0;
  const GlFormat* glFormat = GlFormatOf(format);
  // Only formats that GlFormatOf marks as depth are accepted, and only without multisampling; the
  // quality and discard arguments are not used.
  if (glFormat == nullptr || !glFormat->depth || multiSample != kMultisampleNone) {
    return kD3dErrInvalidCall;
  }
  std::unique_ptr<GlSurface> made = GlSurface::CreateRenderbuffer(width, height, format);
  if (made == nullptr) return kD3dErrInvalidCall;
  return AddObject(objects_, std::move(made), surface);
}

HResult GlDevice::CreateShader(ShaderStage stage, const void* code, uint32_t size,
                               ObjectId* shader) {
  if (shader == nullptr) return kD3dErrInvalidCall;
  *shader = 0;
  // Without separate shader programs no shader is made; ValidateShader refuses under the same
  // condition.
  if (!separateShaders_) return kD3dErrNotAvailable;
  std::string log;
  std::unique_ptr<GlShader> made = GlShader::Create(stage, code, size, &log);
  if (made == nullptr) {
    OutputDebugString(("gl device: shader refused: " + log + "\n").c_str());
    return kD3dErrInvalidCall;
  }
  return AddObject(objects_, std::move(made), shader);
}

HResult GlDevice::CreateVertexShader(const void* code, uint32_t size, ObjectId* shader) {
  return CreateShader(ShaderStage::kVertex, code, size, shader);
}

HResult GlDevice::CreatePixelShader(const void* code, uint32_t size, ObjectId* shader) {
  return CreateShader(ShaderStage::kPixel, code, size, shader);
}

bool GlDevice::ValidateShader(const ShaderBlobView& blob, std::string* log) {
  // The log gets a fixed message when separate programs are unavailable; otherwise
  // ValidateGlShader fills it.
  if (!separateShaders_) {
    *log = "error: separate shader programs are not available";
    return false;
  }
  return ValidateGlShader(blob, log);
}

HResult GlDevice::CreateVertexDeclaration(const VertexElement* elements,
                                          ObjectId* declaration) {
  if (declaration == nullptr) return kD3dErrInvalidCall;
  *declaration = 0;
  std::unique_ptr<GlVertexDeclaration> made = GlVertexDeclaration::Create(elements);
  if (made == nullptr) return kD3dErrInvalidCall;
  return AddObject(objects_, std::move(made), declaration);
}

// Snapshot of every stream slot for SetVertexInputs; a slot whose id the table does not find as a
// vertex buffer gets a null buffer, and its offset and stride are copied as set.
GlStreamSet GlDevice::Streams() const {
  GlStreamSet set{};
  for (uint32_t i = 0; i < kMaxStreams; ++i) {
    set.buffers[i] =
        static_cast<const GlBuffer*>(objects_.Find(streams_[i], GlObjectKind::kVertexBuffer));
    set.offsets[i] = streamOffsets_[i];
    set.strides[i] = streamStrides_[i];
  }
  return set;
}

// Without both shaders (a null shader would mean fixed function, which GL does not have) or a
// declaration there is nothing to run: the draw is accepted and draws nothing. So is a draw of a
// frame that is not drawn (DrawsThisFrame), once its shaders are bound.
bool GlDevice::PrepareShaderDraw() {
  const auto* vertexShader =
      static_cast<const GlShader*>(objects_.Find(vertexShader_, GlObjectKind::kVertexShader));
  const auto* pixelShader =
      static_cast<const GlShader*>(objects_.Find(pixelShader_, GlObjectKind::kPixelShader));
  // The declaration is checked first, so a draw without one changes no render state and binds
  // nothing.
  if (objects_.Find(declaration_, GlObjectKind::kVertexDeclaration) == nullptr) return false;
  // The pixel shader's colour outputs reach the render states ahead of PrepareDraw; without a
  // pixel shader, all channels are passed.
  states_.SetShaderOutputs(pixelShader != nullptr ? pixelShader->Outputs() : kColorWriteAll);
  if (!PrepareDraw()) return false;
  if (!shaderPath_.BindShaders(vertexShader, pixelShader)) return false;
  // Both stages' float, integer and bool registers are handed over at each draw that gets this
  // far, including draws in frames that are not drawn.
  shaderPath_.UploadRegisters({vsFloat_, vsInt_, vsBool_}, {psFloat_, psInt_, psBool_});
  return DrawsThisFrame();
}

HResult GlDevice::DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) {
  GLenum mode;
  uint32_t count;
  // The type is checked before the zero-count test, so an unknown type fails even with no
  // primitives, while a known type with zero primitives succeeds without drawing; count is the
  // number of vertices GL draws.
  if (!GlPrimitive(type, primitiveCount, &mode, &count)) return kD3dErrInvalidCall;
  if (primitiveCount == 0 || !PrepareShaderDraw()) return kD3dOk;
  // Not null here: PrepareShaderDraw returned false when no declaration was found.
  const auto* declaration = static_cast<const GlVertexDeclaration*>(
      objects_.Find(declaration_, GlObjectKind::kVertexDeclaration));
  // A failure to attach the streams to the declaration's elements is reported only after the
  // targets and shaders are already bound.
  if (!shaderPath_.SetVertexInputs(*declaration, Streams())) return kD3dErrInvalidCall;
  glDrawArrays(mode, static_cast<GLint>(startVertex), static_cast<GLsizei>(count));
  return kD3dOk;
}

// minVertexIndex and vertexCount are not used; GL adds baseVertexIndex to each fetched index.
HResult GlDevice::DrawIndexedPrimitive(uint32_t type, int32_t baseVertexIndex, uint32_t,
                                       uint32_t, uint32_t startIndex, uint32_t primitiveCount) {
  GLenum mode;
  uint32_t count;
  if (!GlPrimitive(type, primitiveCount, &mode, &count)) return kD3dErrInvalidCall;
  if (primitiveCount == 0 || !PrepareShaderDraw()) return kD3dOk;
  const auto* indices =
      static_cast<const GlBuffer*>(objects_.Find(indices_, GlObjectKind::kIndexBuffer));
  if (indices == nullptr) return kD3dErrInvalidCall;
  // Byte end of the indices read, at two bytes each: startIndex 6 with count 30 gives (6 + 30) × 2
  // = 72, which must not exceed the buffer's Length; the 64-bit sum cannot wrap.
  const uint64_t lastIndex = (static_cast<uint64_t>(startIndex) + count) * 2;
  if (lastIndex > indices->Length()) return kD3dErrInvalidCall;
  const auto* declaration = static_cast<const GlVertexDeclaration*>(
      objects_.Find(declaration_, GlObjectKind::kVertexDeclaration));
  if (!shaderPath_.SetVertexInputs(*declaration, Streams())) return kD3dErrInvalidCall;
  shaderPath_.BindIndexBuffer(indices);
  // With an element buffer bound, GL takes the last pointer argument as a byte offset, here
  // startIndex × 2.
  glDrawElementsBaseVertex(mode, static_cast<GLsizei>(count), GL_UNSIGNED_SHORT,
                           reinterpret_cast<void*>(static_cast<uintptr_t>(startIndex) * 2),
                           baseVertexIndex);
  return kD3dOk;
}

// Drawing from user memory leaves stream 0 unbound, as in Direct3D.
HResult GlDevice::DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices,
                                  uint32_t stride) {
  GLenum mode;
  uint32_t count;
  if (!GlPrimitive(type, primitiveCount, &mode, &count) || vertices == nullptr || stride == 0) {
    return kD3dErrInvalidCall;
  }
  // Stream 0 is unbound before the zero-count test, so even a draw of no primitives leaves it
  // unbound.
  SetStreamSource(0, 0, 0, 0);
  if (primitiveCount == 0 || !PrepareShaderDraw()) return kD3dOk;
  const auto* declaration = static_cast<const GlVertexDeclaration*>(
      objects_.Find(declaration_, GlObjectKind::kVertexDeclaration));
  // The user vertices are handed over as count × stride bytes, for example 6 vertices of stride 24
  // give 144, and the draw starts at vertex 0 of that data.
  shaderPath_.SetUserVertexInputs(*declaration, vertices, count * stride, stride);
  glDrawArrays(mode, 0, static_cast<GLsizei>(count));
  return kD3dOk;
}

// As DrawPrimitiveUP, and the index buffer is unbound too.
HResult GlDevice::DrawIndexedPrimitiveUP(uint32_t type, uint32_t minVertexIndex,
                                         uint32_t vertexCount, uint32_t primitiveCount,
                                         const uint16_t* indices, const void* vertices,
                                         uint32_t stride) {
  GLenum mode;
  uint32_t count;
  if (!GlPrimitive(type, primitiveCount, &mode, &count) || indices == nullptr ||
      vertices == nullptr || stride == 0) {
    return kD3dErrInvalidCall;
  }
  SetStreamSource(0, 0, 0, 0);
  // The index buffer is unbound together with stream 0, also ahead of the zero-count test.
  SetIndices(0);
  if (primitiveCount == 0 || !PrepareShaderDraw()) return kD3dOk;
  const auto* declaration = static_cast<const GlVertexDeclaration*>(
      objects_.Find(declaration_, GlObjectKind::kVertexDeclaration));
  // The vertex range covers every vertex up to minVertexIndex + vertexCount − 1: with 2 and 4 at
  // stride 16, that is 6 × 16 = 96 bytes from the start of vertices.
  shaderPath_.SetUserVertexInputs(*declaration, vertices, (minVertexIndex + vertexCount) * stride,
                                  stride);
  // SetUserIndices takes the count indices and returns a value that glDrawElements receives as its
  // offset argument.
  const uint32_t firstIndex = shaderPath_.SetUserIndices(indices, count);
  glDrawElements(mode, static_cast<GLsizei>(count), GL_UNSIGNED_SHORT,
                 reinterpret_cast<void*>(static_cast<uintptr_t>(firstIndex)));
  return kD3dOk;
}

}  // namespace platform
