/*
 * Implements a device that draws nothing. While logCalls is set, each call appends a DeviceCall
 * (name, argument words, copied memory and display text) to calls_, and calls that bind state also
 * update bindings_, which ResetBindings restores on construction and on a successful Reset.
 * references_ counts Get and Release pairs per object id, and an object whose count reaches zero
 * leaves textures_ and resources_. ResultScript queues let each call's result be scripted, and a
 * scripted device-lost from Present makes later Present and TestCooperativeLevel calls act lost
 * until a Reset succeeds. Most calls record before checking their arguments, so rejected calls
 * also appear in the log.
 */
#include "platform/video/RecordingDevice.h"

#include <bit>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

std::string FormatWord(uint32_t value) {
  char text[16];
  // Values below 0x10000 print in decimal and larger ones as eight hex digits: 300 gives "300" and
  // 0x12345 gives "0x00012345". The longest text fits the 16-byte buffer.
  std::snprintf(text, sizeof text, value >= 0x10000 ? "0x%08X" : "%u", value);
  return text;
}

std::string FormatFloat(float value) {
  char text[32];
  // %g keeps short values short: 0.5 gives "0.5" and 1000000 gives "1e+06".
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

std::vector<uint8_t> CopyBytes(const void* data, size_t bytes) {
  // Null memory gives no bytes, which FormatBytes shows as "<0 bytes>" and FormatFloats as "[]".
  if (data == nullptr) return {};
  const auto* p = static_cast<const uint8_t*>(data);
  return std::vector<uint8_t>(p, p + bytes);
}

// "[1, 2, 3]" for the floats or integers of a memory argument.
std::string FormatFloats(const std::vector<uint8_t>& data) {
  std::string text = "[";
  // Only whole 4-byte words are read, so a trailing 1 to 3 bytes are dropped: 66 bytes give 16
  // values. memcpy avoids reading a float through a misaligned or differently typed pointer.
  for (size_t i = 0; i + 4 <= data.size(); i += 4) {
    float value;
    std::memcpy(&value, data.data() + i, 4);
    if (i != 0) text += ", ";
    text += FormatFloat(value);
  }
  return text + "]";
}

std::string FormatInts(const std::vector<uint8_t>& data) {
  std::string text = "[";
  for (size_t i = 0; i + 4 <= data.size(); i += 4) {
    int32_t value;
    std::memcpy(&value, data.data() + i, 4);
    if (i != 0) text += ", ";
    text += std::to_string(value);
  }
  return text + "]";
}

// Only the size is shown for blobs such as lights and vertex data; the bytes themselves stay in
// the DeviceCall's data.
std::string FormatBytes(const std::vector<uint8_t>& data) {
  std::string text = "<";
  text += std::to_string(data.size());
  text += " bytes>";
  return text;
}

}  // namespace

// Returns otherwise for a state not set since the last ResetBindings.
uint32_t DeviceBindings::RenderState(uint32_t state, uint32_t otherwise) const {
  const auto found = renderStates.find(state);
  return found != renderStates.end() ? found->second : otherwise;
}

uint32_t DeviceBindings::SamplerState(uint32_t sampler, uint32_t type, uint32_t otherwise) const {
  // An out-of-range sampler also answers otherwise rather than indexing past samplerStates.
  if (sampler >= kRecordingSamplers) return otherwise;
  const auto found = samplerStates[sampler].find(type);
  return found != samplerStates[sampler].end() ? found->second : otherwise;
}

HResult ResultScript::Next(HResult fallback) {
  // Queued results are consumed one per call in FIFO order. Once the queue is empty, every call
  // gets its own fallback.
  if (queue_.empty()) return fallback;
  const HResult result = queue_.front();
  queue_.pop_front();
  return result;
}

HResult RecordingEffect::SetTechnique(uint32_t technique) {
  // Effect calls are logged through the device under an "Effect::" prefix and always succeed.
  device_.Log("Effect::SetTechnique", {technique},
              "Effect::SetTechnique(" + FormatWord(technique) + ")");
  return kD3dOk;
}

// Reports the pass count stored on this effect; the flags only go to the log.
HResult RecordingEffect::Begin(uint32_t* passes, uint32_t flags) {
  device_.Log("Effect::Begin", {flags}, "Effect::Begin(" + FormatWord(flags) + ")");
  *passes = passes_;
  return kD3dOk;
}

HResult RecordingEffect::BeginPass(uint32_t pass) {
  device_.Log("Effect::BeginPass", {pass}, "Effect::BeginPass(" + FormatWord(pass) + ")");
  return kD3dOk;
}

HResult RecordingEffect::EndPass() {
  device_.Log("Effect::EndPass", {}, "Effect::EndPass()");
  return kD3dOk;
}

HResult RecordingEffect::End() {
  device_.Log("Effect::End", {}, "Effect::End()");
  return kD3dOk;
}

RecordingDevice::RecordingDevice() {
  // The target, stream and vertex-constant limits come from the same kRecording constants that
  // bound the checks on bindings_.
  caps.devCaps = kDevCapsHwTransformAndLight;
  caps.vertexShaderVersion = 0xFFFE0200;
  caps.pixelShaderVersion = 0xFFFF0200;
  caps.numSimultaneousRTs = kRecordingMaxTargets;
  caps.maxSimultaneousTextures = 8;
  caps.maxStreams = kRecordingStreams;
  caps.maxVertexShaderConst = kRecordingVertexConstants;
  // The back buffer and the auto depth-stencil surface start with one reference each, so a Get
  // followed by ReleaseObject leaves them at 1.
  references_[kBackBuffer] = 1;
  references_[kAutoDepthStencil] = 1;
  ResetBindings();
}

void RecordingDevice::ResetBindings() {
  // Assigning a fresh DeviceBindings drops every render, sampler and constant value before target
  // 0 and depth point back at the device's own surfaces.
  bindings_ = DeviceBindings{};
  bindings_.renderTargets[0] = kBackBuffer;
  bindings_.depthStencil = kAutoDepthStencil;
}

std::vector<std::string> RecordingDevice::CallTexts() const {
  std::vector<std::string> texts;
  for (const DeviceCall& call : calls_) texts.push_back(call.text);
  return texts;
}

std::vector<std::string> RecordingDevice::CallNames() const {
  std::vector<std::string> names;
  for (const DeviceCall& call : calls_) names.push_back(call.name);
  return names;
}

size_t RecordingDevice::CountCalls(std::string_view name) const {
  size_t count = 0;
  for (const DeviceCall& call : calls_) count += call.name == name ? 1 : 0;
  return count;
}

void RecordingDevice::Log(std::string_view name, std::vector<uint32_t> args, std::string text,
                          std::vector<uint8_t> data) {
  // With logCalls off nothing is kept. Callers that build copies check logCalls first, so they
  // skip that work too.
  if (!logCalls) return;
  calls_.push_back({std::string(name), std::move(args), std::move(data), std::move(text)});
}

RecordingDevice::Arg RecordingDevice::F(float value) {
  // The float's bit pattern goes into the argument word unchanged, so arguments compare exactly
  // and Record can turn the word back into a float for the text.
  return {std::bit_cast<uint32_t>(value), Arg::Kind::kFloat};
}

void RecordingDevice::Record(std::string_view name, std::initializer_list<Arg> args,
                             std::vector<uint8_t> data) {
  if (!logCalls) return;
  std::vector<uint32_t> words;
  std::string text = std::string(name) + "(";
  for (const Arg& arg : args) {
    // The separator is decided before the push, so it only goes between arguments:
    // "SetRenderState(7, 1)".
    if (!words.empty()) text += ", ";
    words.push_back(arg.bits);
    switch (arg.kind) {
      case Arg::Kind::kUnsigned:
        text += FormatWord(arg.bits);
        break;
      case Arg::Kind::kSigned:
        // Signed arguments print through int32_t, so bits 0xFFFFFFFF show as "-1", where an
        // unsigned argument shows "0xFFFFFFFF".
        text += std::to_string(static_cast<int32_t>(arg.bits));
        break;
      case Arg::Kind::kFloat:
        text += FormatFloat(std::bit_cast<float>(arg.bits));
        break;
    }
  }
  Log(name, std::move(words), text + ")", std::move(data));
}

ObjectId RecordingDevice::NewObject() {
  // Ids are taken in increasing order from nextObject_, so released ids are not handed out again
  // here. Each new id starts with the one reference its creator holds.
  const ObjectId id = nextObject_++;
  references_[id] = 1;
  return id;
}

int32_t RecordingDevice::ReferenceCount(ObjectId object) const {
  const auto found = references_.find(object);
  // Unknown ids count as 0, the same as fully released ones.
  return found != references_.end() ? found->second : 0;
}

// Frame and presentation.

HResult RecordingDevice::BeginScene() {
  Record("BeginScene", {});
  // Without a scripted result, BeginScene succeeds.
  return beginSceneResults.Next(kD3dOk);
}

HResult RecordingDevice::EndScene() {
  Record("EndScene", {});
  return kD3dOk;
}

HResult RecordingDevice::Present() {
  Record("Present", {});
  // Once lost, Present keeps failing without consuming its script. A scripted device-lost result
  // is what makes the device lost.
  if (lost_) return kD3dErrDeviceLost;
  const HResult result = presentResults.Next(kD3dOk);
  if (result == kD3dErrDeviceLost) lost_ = true;
  return result;
}

HResult RecordingDevice::TestCooperativeLevel() {
  Record("TestCooperativeLevel", {});
  // The unscripted answer follows the lost state: device-not-reset while lost, OK otherwise.
  return testCooperativeLevelResults.Next(lost_ ? kD3dErrDeviceNotReset : kD3dOk);
}

HResult RecordingDevice::Reset(const PresentParameters& params) {
  Record("Reset", {U(params.backBufferWidth), U(params.backBufferHeight)});
  const HResult result = resetResults.Next(kD3dOk);
  // A scripted failure returns before any state changes, so a lost device stays lost.
  if (result != kD3dOk) return result;
  // With checkResetResources set, live default-pool resources also make Reset fail while leaving
  // the device lost and bindings untouched.
  if (checkResetResources && LiveDefaultPoolResources() > 0) return kD3dErrInvalidCall;
  lost_ = false;
  ++resetCount;
  lastResetParameters = params;
  // A successful Reset puts the bindings back to their defaults, dropping targets, textures and
  // states set before it.
  ResetBindings();
  return kD3dOk;
}

HResult RecordingDevice::GetDeviceCaps(DeviceCaps* out) {
  Record("GetDeviceCaps", {});
  *out = caps;
  return kD3dOk;
}

HResult RecordingDevice::ShowCursor(int32_t show) {
  Record("ShowCursor", {I(show)});
  return kD3dOk;
}

// Targets.

HResult RecordingDevice::GetRenderTarget(uint32_t index, ObjectId* surface) {
  Record("GetRenderTarget", {U(index)});
  // An unbound or out-of-range slot gives 0 and no reference. A bound one gains a reference that
  // the caller must drop with ReleaseObject.
  if (index >= kRecordingMaxTargets || bindings_.renderTargets[index] == 0) {
    *surface = 0;
    return kD3dErrNotAvailable;
  }
  *surface = bindings_.renderTargets[index];
  ++references_[*surface];
  return kD3dOk;
}

HResult RecordingDevice::GetDepthStencilSurface(ObjectId* surface) {
  Record("GetDepthStencilSurface", {});
  *surface = bindings_.depthStencil;
  if (*surface == 0) return kD3dErrNotAvailable;
  ++references_[*surface];
  return kD3dOk;
}

HResult RecordingDevice::SetRenderTarget(uint32_t index, ObjectId surface) {
  Record("SetRenderTarget", {U(index), U(surface)});
  // Target 0 can never be unbound on a Direct3D 9 device.
  if (index >= kRecordingMaxTargets || (index == 0 && surface == 0)) return kD3dErrInvalidCall;
  // Binding takes no reference; only the Get calls add one.
  bindings_.renderTargets[index] = surface;
  return kD3dOk;
}

HResult RecordingDevice::SetDepthStencilSurface(ObjectId surface) {
  Record("SetDepthStencilSurface", {U(surface)});
  // Unlike target 0, the depth-stencil binding may be set to 0.
  bindings_.depthStencil = surface;
  return kD3dOk;
}

void RecordingDevice::ReleaseObject(ObjectId object) {
  Record("ReleaseObject", {U(object)});
  const auto found = references_.find(object);
  // The count never goes below 0, so an extra release is absorbed. At 0 the object leaves the
  // texture and resource tables, and for an unknown id the erases find nothing.
  if (found != references_.end() && found->second > 0) --found->second;
  if (ReferenceCount(object) == 0) {
    textures_.erase(object);
    resources_.erase(object);
  }
}

// State.

HResult RecordingDevice::Clear(uint32_t rectCount, const Rect* rects, uint32_t flags,
                               uint32_t color, float z, uint32_t stencil) {
  Record("Clear", {U(rectCount), U(flags), U(color), F(z), U(stencil)},
         logCalls ? CopyBytes(rects, rectCount * sizeof(Rect)) : std::vector<uint8_t>{});
  return kD3dOk;
}

HResult RecordingDevice::SetViewport(const Viewport& viewport) {
  Record("SetViewport", {U(viewport.x), U(viewport.y), U(viewport.width), U(viewport.height),
                         F(viewport.minZ), F(viewport.maxZ)});
  bindings_.viewport = viewport;
  return kD3dOk;
}

HResult RecordingDevice::SetRenderState(uint32_t state, uint32_t value) {
  Record("SetRenderState", {U(state), U(value)});
  bindings_.renderStates[state] = value;
  return kD3dOk;
}

HResult RecordingDevice::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
  // Texture stage states are only logged; bindings_ keeps none of them.
  Record("SetTextureStageState", {U(stage), U(type), U(value)});
  return kD3dOk;
}

HResult RecordingDevice::SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) {
  Record("SetSamplerState", {U(sampler), U(type), U(value)});
  // An out-of-range sampler is still logged before the call fails.
  if (sampler >= kRecordingSamplers) return kD3dErrInvalidCall;
  bindings_.samplerStates[sampler][type] = value;
  return kD3dOk;
}

HResult RecordingDevice::SetClipPlane(uint32_t index, const float* plane) {
  Record("SetClipPlane", {U(index), F(plane[0]), F(plane[1]), F(plane[2]), F(plane[3])});
  return kD3dOk;
}

HResult RecordingDevice::SetTransform(uint32_t state, const float* matrix) {
  // Calls that copy memory check logCalls themselves and return at once, since they keep no state
  // in bindings_.
  if (!logCalls) return kD3dOk;
  // 64 bytes are 16 floats, a 4 x 4 matrix, shown in the text as a list of floats.
  std::vector<uint8_t> data = CopyBytes(matrix, 64);
  Log("SetTransform", {state},
      "SetTransform(" + FormatWord(state) + ", " + FormatFloats(data) + ")", data);
  return kD3dOk;
}

HResult RecordingDevice::SetMaterial(const void* material) {
  if (!logCalls) return kD3dOk;
  // 68 bytes give 17 floats in the text.
  std::vector<uint8_t> data = CopyBytes(material, 68);
  Log("SetMaterial", {}, "SetMaterial(" + FormatFloats(data) + ")", data);
  return kD3dOk;
}

HResult RecordingDevice::SetLight(uint32_t index, const void* light) {
  if (!logCalls) return kD3dOk;
  // The 104 bytes are kept whole but shown only by size.
  std::vector<uint8_t> data = CopyBytes(light, 104);
  Log("SetLight", {index}, "SetLight(" + FormatWord(index) + ", " + FormatBytes(data) + ")", data);
  return kD3dOk;
}

HResult RecordingDevice::LightEnable(uint32_t index, int32_t enable) {
  Record("LightEnable", {U(index), I(enable)});
  return kD3dOk;
}

// Inputs of a draw.

HResult RecordingDevice::SetStreamSource(uint32_t stream, ObjectId buffer, uint32_t offset,
                                         uint32_t stride) {
  Record("SetStreamSource", {U(stream), U(buffer), U(offset), U(stride)});
  // The stream slot is checked after logging, and an out-of-range stream leaves bindings_
  // unchanged.
  if (stream >= kRecordingStreams) return kD3dErrInvalidCall;
  bindings_.streams[stream] = {buffer, offset, stride};
  return kD3dOk;
}

HResult RecordingDevice::SetIndices(ObjectId buffer) {
  Record("SetIndices", {U(buffer)});
  bindings_.indices = buffer;
  return kD3dOk;
}

HResult RecordingDevice::SetFVF(uint32_t fvf) {
  Record("SetFVF", {U(fvf)});
  bindings_.fvf = fvf;
  // FVF and declaration replace each other, so after either call at most one of them is nonzero.
  bindings_.declaration = 0;
  return kD3dOk;
}

HResult RecordingDevice::SetVertexDeclaration(ObjectId declaration) {
  Record("SetVertexDeclaration", {U(declaration)});
  bindings_.declaration = declaration;
  bindings_.fvf = 0;
  return kD3dOk;
}

HResult RecordingDevice::SetVertexShader(ObjectId shader) {
  Record("SetVertexShader", {U(shader)});
  bindings_.vertexShader = shader;
  return kD3dOk;
}

HResult RecordingDevice::SetPixelShader(ObjectId shader) {
  Record("SetPixelShader", {U(shader)});
  bindings_.pixelShader = shader;
  return kD3dOk;
}

HResult RecordingDevice::SetConstants(const char* name, uint32_t start, const void* data,
                                      uint32_t count, const ConstantFile& file) {
  if (logCalls) {
    // Each register is width 4-byte words, 4 for float and int vectors and 1 for bools, so 3 float
    // registers copy 48 bytes.
    std::vector<uint8_t> bytes = CopyBytes(data, static_cast<size_t>(count) * file.width * 4);
    std::string text = std::string(name) + "(" + FormatWord(start) + ", " +
                       (file.floats ? FormatFloats(bytes) : FormatInts(bytes)) + ", " +
                       FormatWord(count) + ")";
    Log(name, {start, count}, std::move(text), std::move(bytes));
  }
  // The count is compared with the room left after start rather than adding start + count, which
  // cannot overflow: with size 256, start 250 and count 10 the call fails, since 10 > 6. A
  // rejected call is already in the log with its data.
  if (data == nullptr || start > file.size || count > file.size - start) return kD3dErrInvalidCall;
  // Register start sits start * width * 4 bytes into the file, so float register 2 begins at byte
  // 32.
  std::memcpy(static_cast<uint8_t*>(file.registers) + static_cast<size_t>(start) * file.width * 4,
              data, static_cast<size_t>(count) * file.width * 4);
  return kD3dOk;
}

HResult RecordingDevice::SetVertexShaderConstantF(uint32_t start, const float* data,
                                                  uint32_t count) {
  // Each constant file passes its registers, its register count, the words per register and
  // whether the log shows floats or integers.
  return SetConstants("SetVertexShaderConstantF", start, data, count,
                      {bindings_.vertexConstantsF, kRecordingVertexConstants, 4, true});
}

HResult RecordingDevice::SetVertexShaderConstantI(uint32_t start, const int32_t* data,
                                                  uint32_t count) {
  return SetConstants("SetVertexShaderConstantI", start, data, count,
                      {bindings_.vertexConstantsI, kRecordingIntConstants, 4, false});
}

HResult RecordingDevice::SetVertexShaderConstantB(uint32_t start, const int32_t* data,
                                                  uint32_t count) {
  return SetConstants("SetVertexShaderConstantB", start, data, count,
                      {bindings_.vertexConstantsB, kRecordingBoolConstants, 1, false});
}

HResult RecordingDevice::SetPixelShaderConstantF(uint32_t start, const float* data,
                                                 uint32_t count) {
  return SetConstants("SetPixelShaderConstantF", start, data, count,
                      {bindings_.pixelConstantsF, kRecordingPixelConstants, 4, true});
}

HResult RecordingDevice::SetPixelShaderConstantI(uint32_t start, const int32_t* data,
                                                 uint32_t count) {
  return SetConstants("SetPixelShaderConstantI", start, data, count,
                      {bindings_.pixelConstantsI, kRecordingIntConstants, 4, false});
}

HResult RecordingDevice::SetPixelShaderConstantB(uint32_t start, const int32_t* data,
                                                 uint32_t count) {
  return SetConstants("SetPixelShaderConstantB", start, data, count,
                      {bindings_.pixelConstantsB, kRecordingBoolConstants, 1, false});
}

HResult RecordingDevice::SetTexture(uint32_t stage, ObjectId texture) {
  Record("SetTexture", {U(stage), U(texture)});
  if (stage >= kRecordingSamplers) return kD3dErrInvalidCall;
  bindings_.textures[stage] = texture;
  return kD3dOk;
}

// Draws.

HResult RecordingDevice::DrawPrimitive(uint32_t type, uint32_t startVertex,
                                       uint32_t primitiveCount) {
  // Draws from bound buffers only log their arguments; nothing is checked against bindings_.
  Record("DrawPrimitive", {U(type), U(startVertex), U(primitiveCount)});
  return kD3dOk;
}

HResult RecordingDevice::DrawIndexedPrimitive(uint32_t type, int32_t baseVertexIndex,
                                              uint32_t minVertexIndex, uint32_t vertexCount,
                                              uint32_t startIndex, uint32_t primitiveCount) {
  Record("DrawIndexedPrimitive", {U(type), I(baseVertexIndex), U(minVertexIndex), U(vertexCount),
                                  U(startIndex), U(primitiveCount)});
  return kD3dOk;
}

namespace {

// Vertices a primitive count covers for the three primitive types in use.
uint32_t VertexCount(uint32_t type, uint32_t primitiveCount) {
  // Zero primitives cover no vertices, not the 2 the count + 2 formula would give.
  if (primitiveCount == 0) return 0;
  // Triangle lists take 3 vertices per primitive and any other type takes count + 2: 4 primitives
  // need 12 vertices as a list and 6 otherwise.
  return type == kPrimTriangleList ? primitiveCount * 3 : primitiveCount + 2;
}

}  // namespace

HResult RecordingDevice::DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount,
                                         const void* vertices, uint32_t stride) {
  if (!logCalls) return kD3dOk;
  // The copy covers exactly the vertices the draw reads from its start, so a list of 2 triangles
  // with stride 24 keeps 144 bytes.
  std::vector<uint8_t> data = CopyBytes(vertices, VertexCount(type, primitiveCount) * stride);
  Log("DrawPrimitiveUP", {type, primitiveCount, stride},
      "DrawPrimitiveUP(" + FormatWord(type) + ", " + FormatWord(primitiveCount) + ", " +
          FormatBytes(data) + ", " + FormatWord(stride) + ")",
      data);
  return kD3dOk;
}

HResult RecordingDevice::DrawIndexedPrimitiveUP(uint32_t type, uint32_t minVertexIndex,
                                                uint32_t vertexCount, uint32_t primitiveCount,
                                                const uint16_t* indices, const void* vertices,
                                                uint32_t stride) {
  if (!logCalls) return kD3dOk;
  // The data kept is the index data followed by the vertex data.
  std::vector<uint8_t> data = CopyBytes(indices, VertexCount(type, primitiveCount) * 2);
  std::vector<uint8_t> vertexData =
      CopyBytes(vertices, static_cast<size_t>(minVertexIndex + vertexCount) * stride);
  data.insert(data.end(), vertexData.begin(), vertexData.end());
  Log("DrawIndexedPrimitiveUP", {type, minVertexIndex, vertexCount, primitiveCount, stride},
      "DrawIndexedPrimitiveUP(" + FormatWord(type) + ", " + FormatWord(minVertexIndex) + ", " +
          FormatWord(vertexCount) + ", " + FormatWord(primitiveCount) + ", " + FormatBytes(data) +
          ", " + FormatWord(stride) + ")",
      data);
  return kD3dOk;
}

Effect* RecordingDevice::LookupEffect(ObjectId effect) {
  // The lookup is logged like a device call, and an id without an effect gives null.
  Record("LookupEffect", {U(effect)});
  const auto found = effects_.find(effect);
  return found != effects_.end() ? found->second : nullptr;
}

}  // namespace platform
