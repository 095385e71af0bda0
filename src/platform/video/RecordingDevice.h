#pragma once
// A device for tests: it draws nothing, logs every call with its arguments and keeps the current
// bindings, so a test can assert on what reached the device and on what is bound afterwards.
// Device loss is scripted: ForceLost makes Present fail until a Reset succeeds, and the results
// of TestCooperativeLevel, Reset, BeginScene and Present can be queued call by call.
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/video/Device.h"
#include "platform/video/RenderStates.h"
#include "platform/video/ShaderBlob.h"

namespace platform {

struct DeviceCall {
  std::string name;            // the device operation, e.g. "SetRenderState"
  std::vector<uint32_t> args;  // integer arguments; floats as their bits; ids as ids
  std::vector<uint8_t> data;   // bytes behind a memory argument (constants, vertices, matrix)
  std::string text;  // "SetRenderState(27, 0)": floats as numbers, words >= 0x10000 in hex
};

struct StreamBinding {
  ObjectId buffer = 0;
  uint32_t offset = 0;
  uint32_t stride = 0;
};

constexpr uint32_t kRecordingMaxTargets = 4;
constexpr uint32_t kRecordingSamplers = 16;
constexpr uint32_t kRecordingStreams = 16;
constexpr uint32_t kRecordingVertexConstants = 256;
constexpr uint32_t kRecordingPixelConstants = 224;
constexpr uint32_t kRecordingBoolConstants = 16;
constexpr uint32_t kRecordingIntConstants = 16;

struct DeviceBindings {
  ObjectId renderTargets[kRecordingMaxTargets] = {};
  ObjectId depthStencil = 0;
  ObjectId textures[kRecordingSamplers] = {};
  StreamBinding streams[kRecordingStreams] = {};
  ObjectId indices = 0;
  ObjectId vertexShader = 0;
  ObjectId pixelShader = 0;
  ObjectId declaration = 0;
  uint32_t fvf = 0;
  Viewport viewport = {};
  std::map<uint32_t, uint32_t> renderStates;  // only the states set since creation or reset
  std::map<uint32_t, uint32_t> samplerStates[kRecordingSamplers];
  float vertexConstantsF[kRecordingVertexConstants][4] = {};
  float pixelConstantsF[kRecordingPixelConstants][4] = {};
  int32_t vertexConstantsB[kRecordingBoolConstants] = {};
  int32_t pixelConstantsB[kRecordingBoolConstants] = {};
  int32_t vertexConstantsI[kRecordingIntConstants][4] = {};
  int32_t pixelConstantsI[kRecordingIntConstants][4] = {};

  // The value of a render state, or `otherwise` when it was never set.
  uint32_t RenderState(uint32_t state, uint32_t otherwise = 0) const;
  uint32_t SamplerState(uint32_t sampler, uint32_t type, uint32_t otherwise = 0) const;
};

// A queue of results for one device operation; the fallback is used once it runs dry.
class ResultScript {
 public:
  void Push(HResult result) { queue_.push_back(result); }
  void Push(std::initializer_list<HResult> results) { queue_.insert(queue_.end(), results); }
  bool Empty() const { return queue_.empty(); }
  HResult Next(HResult fallback);

 private:
  std::deque<HResult> queue_;
};

// A texture the recording device holds: its description and the bytes each level was given.
struct RecordedTexture {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t levels = 0;
  uint32_t usage = 0;
  uint32_t format = 0;
  uint32_t pool = 0;
  bool cube = false;
  std::map<std::pair<uint32_t, uint32_t>, std::vector<uint8_t>> levelData;  // (face, level)

  // The bytes of a level, or null when it was never filled.
  const std::vector<uint8_t>* Level(uint32_t face, uint32_t level) const;
};

// ---- Buffers, surfaces, shaders and declarations ----
enum class RecordedKind {
  kVertexBuffer,
  kIndexBuffer,
  kSurface,       // a level of a texture
  kDepthSurface,  // made by CreateDepthStencilSurface
  kVertexShader,
  kPixelShader,
  kDeclaration,
};

// What the recording device keeps of such a resource, so tests can read it back.
struct RecordedResource {
  RecordedResource() = default;
  explicit RecordedResource(RecordedKind created) : kind(created) {}
  RecordedKind kind = RecordedKind::kVertexBuffer;
  uint32_t usage = 0;
  uint32_t format = 0;
  uint32_t pool = 0;
  uint32_t width = 0;  // surfaces; buffers: their length
  uint32_t height = 0;
  std::vector<uint8_t> bytes;           // buffers
  bool locked = false;
  ObjectId texture = 0;                 // surfaces of a texture: the texture and level
  uint32_t level = 0;
  std::string shaderText;               // shaders: the GLSL text of the blob
  std::vector<VertexElement> elements;  // declarations, without the end marker
};

class RecordingDevice;

// An effect whose calls go into the device's log; Begin reports `passes` passes.
class RecordingEffect : public Effect {
 public:
  RecordingEffect(RecordingDevice& device, uint32_t passes) : device_(device), passes_(passes) {}
  HResult SetTechnique(uint32_t technique) override;
  HResult Begin(uint32_t* passes, uint32_t flags) override;
  HResult BeginPass(uint32_t pass) override;
  HResult EndPass() override;
  HResult End() override;

 private:
  RecordingDevice& device_;
  uint32_t passes_;
};

class RecordingDevice : public Device {
 public:
  // Back buffer and depth surface ids of a new device.
  static constexpr ObjectId kBackBuffer = 1;
  static constexpr ObjectId kAutoDepthStencil = 2;

  RecordingDevice();

  // The log.
  const std::vector<DeviceCall>& Calls() const { return calls_; }
  std::vector<std::string> CallTexts() const;
  std::vector<std::string> CallNames() const;
  size_t CountCalls(std::string_view name) const;
  void ClearLog() { calls_.clear(); }
  // With logging off the device only keeps its bindings (for benchmarks and long runs).
  bool logCalls = true;
  // Adds an entry, for the objects that report into this device's log.
  void Log(std::string_view name, std::vector<uint32_t> args, std::string text,
           std::vector<uint8_t> data = {});

  const DeviceBindings& Bindings() const { return bindings_; }

  // Objects: new ids for tests, reference counts, effects resolved by LookupEffect.
  ObjectId NewObject();
  int32_t ReferenceCount(ObjectId object) const;
  void RegisterEffect(ObjectId id, Effect* effect) { effects_[id] = effect; }

  // Textures alive on the device (a texture goes when its last reference is released), and the
  // results CreateTexture and CreateCubeTexture give, call by call (kD3dOk once it runs dry).
  const RecordedTexture* FindTexture(ObjectId texture) const;
  size_t TextureCount() const { return textures_.size(); }
  ResultScript createTextureResults;

  // Capabilities GetDeviceCaps reports.
  DeviceCaps caps;

  // Device loss. While lost, Present fails with kD3dErrDeviceLost and TestCooperativeLevel
  // reports kD3dErrDeviceNotReset (unless scripted); a successful Reset ends the loss.
  void ForceLost() { lost_ = true; }
  bool IsLost() const { return lost_; }
  ResultScript testCooperativeLevelResults;
  ResultScript resetResults;
  ResultScript beginSceneResults;
  ResultScript presentResults;
  uint32_t resetCount = 0;
  PresentParameters lastResetParameters = {};

  // Device.
  HResult BeginScene() override;
  HResult EndScene() override;
  HResult Present() override;
  HResult TestCooperativeLevel() override;
  HResult Reset(const PresentParameters& params) override;
  HResult GetDeviceCaps(DeviceCaps* out) override;
  HResult ShowCursor(int32_t show) override;
  HResult GetRenderTarget(uint32_t index, ObjectId* surface) override;
  HResult GetDepthStencilSurface(ObjectId* surface) override;
  HResult SetRenderTarget(uint32_t index, ObjectId surface) override;
  HResult SetDepthStencilSurface(ObjectId surface) override;
  void ReleaseObject(ObjectId object) override;
  HResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                        uint32_t format, uint32_t pool, ObjectId* texture) override;
  HResult CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format,
                            uint32_t pool, ObjectId* texture) override;
  HResult UpdateTextureLevel(ObjectId texture, uint32_t face, uint32_t level, const void* data,
                             uint32_t size) override;
  HResult GetLevelDesc(ObjectId texture, uint32_t level, SurfaceDesc* desc) override;
  void AddRefObject(ObjectId object) override;
  HResult Clear(uint32_t rectCount, const Rect* rects, uint32_t flags, uint32_t color, float z,
                uint32_t stencil) override;
  HResult SetViewport(const Viewport& viewport) override;
  HResult SetRenderState(uint32_t state, uint32_t value) override;
  HResult SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
  HResult SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) override;
  HResult SetClipPlane(uint32_t index, const float* plane) override;
  HResult SetTransform(uint32_t state, const float* matrix) override;
  HResult SetMaterial(const void* material) override;
  HResult SetLight(uint32_t index, const void* light) override;
  HResult LightEnable(uint32_t index, int32_t enable) override;
  HResult SetStreamSource(uint32_t stream, ObjectId buffer, uint32_t offset,
                          uint32_t stride) override;
  HResult SetIndices(ObjectId buffer) override;
  HResult SetFVF(uint32_t fvf) override;
  HResult SetVertexDeclaration(ObjectId declaration) override;
  HResult SetVertexShader(ObjectId shader) override;
  HResult SetPixelShader(ObjectId shader) override;
  HResult SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) override;
  HResult SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) override;
  HResult SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) override;
  HResult SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) override;
  HResult SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) override;
  HResult SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) override;
  HResult SetTexture(uint32_t stage, ObjectId texture) override;
  HResult DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) override;
  HResult DrawIndexedPrimitive(uint32_t type, int32_t baseVertexIndex, uint32_t minVertexIndex,
                               uint32_t vertexCount, uint32_t startIndex,
                               uint32_t primitiveCount) override;
  HResult DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices,
                          uint32_t stride) override;
  HResult DrawIndexedPrimitiveUP(uint32_t type, uint32_t minVertexIndex, uint32_t vertexCount,
                                 uint32_t primitiveCount, const uint16_t* indices,
                                 const void* vertices, uint32_t stride) override;
  Effect* LookupEffect(ObjectId effect) override;

  // ---- Buffers, surfaces, locking, shaders and declarations ----
  HResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                             ObjectId* buffer) override;
  HResult CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                            ObjectId* buffer) override;
  HResult LockBuffer(ObjectId buffer, uint32_t offset, uint32_t size, void** data,
                     uint32_t flags) override;
  HResult UnlockBuffer(ObjectId buffer) override;
  uint32_t GetLevelCount(ObjectId texture) override;
  HResult GetSurfaceLevel(ObjectId texture, uint32_t level, ObjectId* surface) override;
  HResult LockRect(ObjectId texture, uint32_t level, LockedRect* locked, uint32_t flags) override;
  HResult UnlockRect(ObjectId texture, uint32_t level) override;
  HResult CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format,
                                    uint32_t multiSample, uint32_t multiSampleQuality,
                                    int32_t discard, ObjectId* surface) override;
  HResult CreateVertexShader(const void* code, uint32_t size, ObjectId* shader) override;
  HResult CreatePixelShader(const void* code, uint32_t size, ObjectId* shader) override;
  HResult CreateVertexDeclaration(const VertexElement* elements, ObjectId* declaration) override;

  // Scripted failures (kD3dOk once a queue runs dry).
  ResultScript createVertexBufferResults;
  ResultScript createIndexBufferResults;
  ResultScript lockBufferResults;
  ResultScript getSurfaceLevelResults;
  ResultScript lockRectResults;
  ResultScript createDepthStencilSurfaceResults;
  ResultScript createVertexShaderResults;
  ResultScript createPixelShaderResults;
  ResultScript createVertexDeclarationResults;
  // As Direct3D, Reset fails while resources of the default pool live; tests of other matters
  // can turn the check off.
  bool checkResetResources = true;

  // Read-back: null for an id that names no live resource of these kinds.
  const RecordedResource* Resource(ObjectId object) const;
  const std::vector<uint8_t>* BufferBytes(ObjectId buffer) const;
  // Resources that a reset would lose and that still have references (textures included).
  size_t LiveDefaultPoolResources() const;
  size_t LiveResources(RecordedKind kind) const;

 private:
  // One logged argument and how to show it.
  struct Arg {
    enum class Kind { kUnsigned, kSigned, kFloat };
    uint32_t bits;
    Kind kind;
  };
  static Arg U(uint32_t value) { return {value, Arg::Kind::kUnsigned}; }
  static Arg I(int32_t value) { return {static_cast<uint32_t>(value), Arg::Kind::kSigned}; }
  static Arg F(float value);
  void Record(std::string_view name, std::initializer_list<Arg> args,
              std::vector<uint8_t> data = {});
  void ResetBindings();
  // A shader-constant register file: `size` registers of `width` 32-bit values.
  struct ConstantFile {
    void* registers;
    uint32_t size;
    uint32_t width;
    bool floats;
  };
  HResult SetConstants(const char* name, uint32_t start, const void* data, uint32_t count,
                       const ConstantFile& file);

  // ---- Buffers, surfaces, shaders and declarations ----
  HResult NewResource(RecordedResource resource, ObjectId* object);
  RecordedResource* FindResource(ObjectId object, RecordedKind kind);
  RecordedResource* FindBuffer(ObjectId object);
  HResult CreateBuffer(const char* name, RecordedKind kind, uint32_t length, uint32_t usage,
                       uint32_t format, uint32_t pool, ResultScript& script, ObjectId* buffer);
  HResult CreateShader(const char* name, RecordedKind kind, ShaderStage stage, const void* code,
                       uint32_t size, ResultScript& script, ObjectId* shader);
  bool IsLive(ObjectId object) const;
  std::map<ObjectId, RecordedResource> resources_;
  std::map<std::pair<ObjectId, uint32_t>, ObjectId> surfaces_;  // (texture, level) -> surface
  std::map<std::pair<ObjectId, uint32_t>, bool> lockedLevels_;  // (texture, level) locked

  std::vector<DeviceCall> calls_;
  DeviceBindings bindings_;
  std::map<ObjectId, int32_t> references_;
  std::map<ObjectId, Effect*> effects_;
  std::map<ObjectId, RecordedTexture> textures_;
  ObjectId nextObject_ = kAutoDepthStencil + 1;
  bool lost_ = false;
};

}  // namespace platform
