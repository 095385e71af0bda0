#pragma once
// The graphics device stand-in: the calls of a Direct3D-9-shaped device that the renderer and the
// framework make, with every device object named by a 32-bit id (0 is "none"). Two
// implementations exist: GlDevice (OpenGL 3.3 core, the real one) and RecordingDevice (tests).
#include <cstdint>

namespace platform {

using ObjectId = uint32_t;  // textures, surfaces, buffers, shaders, declarations; 0 = null
using HResult = int32_t;

constexpr HResult kD3dOk = 0;
constexpr HResult kD3dFail = static_cast<HResult>(0x80004005u);
constexpr HResult kD3dErrDeviceLost = static_cast<HResult>(0x88760868u);
constexpr HResult kD3dErrDeviceNotReset = static_cast<HResult>(0x88760869u);
constexpr HResult kD3dErrInvalidCall = static_cast<HResult>(0x8876086Cu);
constexpr HResult kD3dErrNotAvailable = static_cast<HResult>(0x8876086Au);
constexpr HResult kD3dErrNotFound = static_cast<HResult>(0x88760866u);
constexpr HResult kD3dErrOutOfVideoMemory = static_cast<HResult>(0x8876017Cu);
constexpr HResult kErrOutOfMemory = static_cast<HResult>(0x8007000Eu);

// Clear flags.
constexpr uint32_t kClearTarget = 1;
constexpr uint32_t kClearZBuffer = 2;
constexpr uint32_t kClearStencil = 4;

// Surface and texture formats (the Direct3D 9 codes, as recorded in data and commands).
constexpr uint32_t kFmtUnknown = 0;
constexpr uint32_t kFmtA8R8G8B8 = 21;
constexpr uint32_t kFmtX8R8G8B8 = 22;
constexpr uint32_t kFmtD24S8 = 75;
constexpr uint32_t kFmtD16 = 80;
constexpr uint32_t kFmtIndex16 = 101;
constexpr uint32_t kFmtG16R16F = 112;
constexpr uint32_t kFmtA16B16G16R16F = 113;
constexpr uint32_t kFmtR32F = 114;
constexpr uint32_t kFmtDxt1 = 0x31545844;  // the FourCC codes "DXT1", "DXT3", "DXT5"
constexpr uint32_t kFmtDxt3 = 0x33545844;
constexpr uint32_t kFmtDxt5 = 0x35545844;

// Memory pools of resources: managed ones survive a device reset, default ones do not.
constexpr uint32_t kPoolDefault = 0;
constexpr uint32_t kPoolManaged = 1;

// Faces of a cube texture.
constexpr uint32_t kCubeFacePositiveX = 0;
constexpr uint32_t kCubeFaceCount = 6;

// The size and format of one level of a texture.
struct SurfaceDesc {
  uint32_t format;
  uint32_t width;
  uint32_t height;
};

// Transform states of SetTransform.
constexpr uint32_t kTransformView = 2;
constexpr uint32_t kTransformProjection = 3;
constexpr uint32_t kTransformWorld = 256;

// Device capability bits and behaviour flags used at device creation.
constexpr uint32_t kDevCapsHwTransformAndLight = 0x00010000;
constexpr uint32_t kCreateSoftwareVertexProcessing = 0x20;
constexpr uint32_t kCreateHardwareVertexProcessing = 0x40;
constexpr uint32_t kPresentIntervalDefault = 0;
constexpr uint32_t kPresentIntervalOne = 1;
constexpr uint32_t kPresentIntervalImmediate = 0x80000000u;
constexpr uint32_t kSwapEffectDiscard = 1;
constexpr uint32_t kSwapEffectCopy = 3;

struct Rect {
  int32_t left, top, right, bottom;
};

struct Viewport {
  uint32_t x, y, width, height;
  float minZ, maxZ;
};

struct DeviceCaps {
  uint32_t devCaps;
  uint32_t vertexShaderVersion;  // 0xFFFE0000 | major << 8 | minor
  uint32_t pixelShaderVersion;   // 0xFFFF0000 | major << 8 | minor
  uint32_t numSimultaneousRTs;
  uint32_t maxSimultaneousTextures;
  uint32_t maxStreams;
  uint32_t maxVertexShaderConst;
};

struct DisplayMode {
  uint32_t width, height, refreshRate, format;
};

struct PresentParameters {
  uint32_t backBufferWidth, backBufferHeight, backBufferFormat, backBufferCount;
  uint32_t multiSampleType, multiSampleQuality, swapEffect;
  uintptr_t deviceWindow;
  int32_t windowed, enableAutoDepthStencil;
  uint32_t autoDepthStencilFormat, flags, fullScreenRefreshRate, presentationInterval;
};

// ---- Buffers, surfaces, locking, shaders and vertex declarations ----
// Usage bits of resource creation (the Direct3D 9 codes).
constexpr uint32_t kUsageRenderTarget = 0x1;
constexpr uint32_t kUsageWriteOnly = 0x8;
constexpr uint32_t kUsageDynamic = 0x200;
constexpr uint32_t kMultisampleNone = 0;
// A level count of 0 asks for the full mip chain.
constexpr uint32_t kFullMipChain = 0;
// Lock flags.
constexpr uint32_t kLockReadOnly = 0x10;
constexpr uint32_t kLockDiscard = 0x2000;

struct LockedRect {
  int32_t pitch;  // bytes from one row to the next
  void* bits;
};

// One element of a vertex declaration (the 8-byte Direct3D 9 layout); a list ends with
// kVertexElementEnd.
struct VertexElement {
  uint16_t stream;
  uint16_t offset;
  uint8_t type;
  uint8_t method;
  uint8_t usage;
  uint8_t usageIndex;
};
static_assert(sizeof(VertexElement) == 8);

// Element types.
constexpr uint8_t kDeclTypeFloat1 = 0;
constexpr uint8_t kDeclTypeFloat2 = 1;
constexpr uint8_t kDeclTypeFloat3 = 2;
constexpr uint8_t kDeclTypeFloat4 = 3;
constexpr uint8_t kDeclTypeColor = 4;   // packed 0xAARRGGBB, read as normalised (r, g, b, a)
constexpr uint8_t kDeclTypeUbyte4 = 5;  // four bytes read as 0..255 floats
constexpr uint8_t kDeclTypeUnused = 17;
// Element usages (semantics).
constexpr uint8_t kDeclUsagePosition = 0;
constexpr uint8_t kDeclUsageBlendWeight = 1;
constexpr uint8_t kDeclUsageBlendIndices = 2;
constexpr uint8_t kDeclUsageNormal = 3;
constexpr uint8_t kDeclUsageTexCoord = 5;
constexpr uint8_t kDeclUsageTangent = 6;
constexpr uint8_t kDeclUsageBinormal = 7;
constexpr uint8_t kDeclUsageColor = 10;
constexpr uint8_t kDeclMethodDefault = 0;
constexpr VertexElement kVertexElementEnd = {0xFF, 0, kDeclTypeUnused, 0, 0, 0};

// The effect interface that command 0x22 plays. Nothing in this system creates effects; the
// device resolves an id to one, or to null.
class Effect {
 public:
  virtual ~Effect() = default;
  virtual HResult SetTechnique(uint32_t technique) = 0;
  virtual HResult Begin(uint32_t* passes, uint32_t flags) = 0;
  virtual HResult BeginPass(uint32_t pass) = 0;
  virtual HResult EndPass() = 0;
  virtual HResult End() = 0;
};

class Device {
 public:
  virtual ~Device() = default;

  // Frame and presentation.
  virtual HResult BeginScene() = 0;
  virtual HResult EndScene() = 0;
  virtual HResult Present() = 0;
  virtual HResult TestCooperativeLevel() = 0;
  virtual HResult Reset(const PresentParameters& params) = 0;
  virtual HResult GetDeviceCaps(DeviceCaps* caps) = 0;
  virtual HResult ShowCursor(int32_t show) = 0;

  // Targets. Get* returns the surface with one more reference; the caller releases it.
  virtual HResult GetRenderTarget(uint32_t index, ObjectId* surface) = 0;
  virtual HResult GetDepthStencilSurface(ObjectId* surface) = 0;
  virtual HResult SetRenderTarget(uint32_t index, ObjectId surface) = 0;
  virtual HResult SetDepthStencilSurface(ObjectId surface) = 0;
  virtual void ReleaseObject(ObjectId object) = 0;

  // Textures. A device without texture support reports kD3dErrNotAvailable. Levels 0 means the
  // whole mip chain. UpdateTextureLevel fills one whole level (of one face of a cube texture):
  // rows of width * 4 bytes for the 32-bit formats (B, G, R, A in memory), 4 x 4 blocks for the
  // DXT formats; it stands in for locking the level, copying and unlocking.
  virtual HResult CreateTexture(uint32_t /*width*/, uint32_t /*height*/, uint32_t /*levels*/,
                                uint32_t /*usage*/, uint32_t /*format*/, uint32_t /*pool*/,
                                ObjectId* texture) {
    *texture = 0;
    return kD3dErrNotAvailable;
  }
  virtual HResult CreateCubeTexture(uint32_t /*edge*/, uint32_t /*levels*/, uint32_t /*usage*/,
                                    uint32_t /*format*/, uint32_t /*pool*/, ObjectId* texture) {
    *texture = 0;
    return kD3dErrNotAvailable;
  }
  virtual HResult UpdateTextureLevel(ObjectId /*texture*/, uint32_t /*face*/, uint32_t /*level*/,
                                     const void* /*data*/, uint32_t /*size*/) {
    return kD3dErrNotAvailable;
  }
  // Level 0 of a cube texture is described by face +X.
  virtual HResult GetLevelDesc(ObjectId /*texture*/, uint32_t /*level*/, SurfaceDesc* /*desc*/) {
    return kD3dErrNotAvailable;
  }
  // One more reference on an object, which ReleaseObject drops again.
  virtual void AddRefObject(ObjectId /*object*/) {}

  // State.
  virtual HResult Clear(uint32_t rectCount, const Rect* rects, uint32_t flags, uint32_t color,
                        float z, uint32_t stencil) = 0;
  virtual HResult SetViewport(const Viewport& viewport) = 0;
  virtual HResult SetRenderState(uint32_t state, uint32_t value) = 0;
  virtual HResult SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
  virtual HResult SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) = 0;
  virtual HResult SetClipPlane(uint32_t index, const float* plane) = 0;
  virtual HResult SetTransform(uint32_t state, const float* matrix) = 0;
  virtual HResult SetMaterial(const void* material) = 0;
  virtual HResult SetLight(uint32_t index, const void* light) = 0;
  virtual HResult LightEnable(uint32_t index, int32_t enable) = 0;

  // Inputs of a draw.
  virtual HResult SetStreamSource(uint32_t stream, ObjectId buffer, uint32_t offset,
                                  uint32_t stride) = 0;
  virtual HResult SetIndices(ObjectId buffer) = 0;
  virtual HResult SetFVF(uint32_t fvf) = 0;
  virtual HResult SetVertexDeclaration(ObjectId declaration) = 0;
  virtual HResult SetVertexShader(ObjectId shader) = 0;
  virtual HResult SetPixelShader(ObjectId shader) = 0;
  virtual HResult SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) = 0;
  virtual HResult SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) = 0;
  virtual HResult SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) = 0;
  virtual HResult SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) = 0;
  virtual HResult SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) = 0;
  virtual HResult SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) = 0;
  virtual HResult SetTexture(uint32_t stage, ObjectId texture) = 0;

  // Draws.
  virtual HResult DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) = 0;
  virtual HResult DrawIndexedPrimitive(uint32_t type, int32_t baseVertexIndex,
                                       uint32_t minVertexIndex, uint32_t vertexCount,
                                       uint32_t startIndex, uint32_t primitiveCount) = 0;
  virtual HResult DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices,
                                  uint32_t stride) = 0;
  virtual HResult DrawIndexedPrimitiveUP(uint32_t type, uint32_t minVertexIndex,
                                         uint32_t vertexCount, uint32_t primitiveCount,
                                         const uint16_t* indices, const void* vertices,
                                         uint32_t stride) = 0;
  virtual Effect* LookupEffect(ObjectId effect) = 0;

  // ---- Buffers, surfaces, locking, shaders and vertex declarations ----
  // Creation gives the caller one reference, which ReleaseObject drops. A device without the
  // call reports kD3dErrNotAvailable.
  virtual HResult CreateVertexBuffer(uint32_t /*length*/, uint32_t /*usage*/, uint32_t /*fvf*/,
                                     uint32_t /*pool*/, ObjectId* buffer) {
    *buffer = 0;
    return kD3dErrNotAvailable;
  }
  // format: kFmtIndex16.
  virtual HResult CreateIndexBuffer(uint32_t /*length*/, uint32_t /*usage*/, uint32_t /*format*/,
                                    uint32_t /*pool*/, ObjectId* buffer) {
    *buffer = 0;
    return kD3dErrNotAvailable;
  }
  // Offset 0 and size 0 lock the whole buffer.
  virtual HResult LockBuffer(ObjectId /*buffer*/, uint32_t /*offset*/, uint32_t /*size*/,
                             void** data, uint32_t /*flags*/) {
    *data = nullptr;
    return kD3dErrNotAvailable;
  }
  virtual HResult UnlockBuffer(ObjectId /*buffer*/) { return kD3dErrNotAvailable; }
  virtual uint32_t GetLevelCount(ObjectId /*texture*/) { return 0; }
  // The surface of one level of a texture, with one more reference for the caller.
  virtual HResult GetSurfaceLevel(ObjectId /*texture*/, uint32_t /*level*/, ObjectId* surface) {
    *surface = 0;
    return kD3dErrNotAvailable;
  }
  // Locks one level of a 2D texture for writing (render targets cannot be locked).
  virtual HResult LockRect(ObjectId /*texture*/, uint32_t /*level*/, LockedRect* locked,
                           uint32_t /*flags*/) {
    *locked = LockedRect{0, nullptr};
    return kD3dErrNotAvailable;
  }
  virtual HResult UnlockRect(ObjectId /*texture*/, uint32_t /*level*/) {
    return kD3dErrNotAvailable;
  }
  virtual HResult CreateDepthStencilSurface(uint32_t /*width*/, uint32_t /*height*/,
                                            uint32_t /*format*/, uint32_t /*multiSample*/,
                                            uint32_t /*multiSampleQuality*/, int32_t /*discard*/,
                                            ObjectId* surface) {
    *surface = 0;
    return kD3dErrNotAvailable;
  }
  // From a compiled shader blob (platform/ShaderBlob.h) of size bytes.
  virtual HResult CreateVertexShader(const void* /*code*/, uint32_t /*size*/, ObjectId* shader) {
    *shader = 0;
    return kD3dErrNotAvailable;
  }
  virtual HResult CreatePixelShader(const void* /*code*/, uint32_t /*size*/, ObjectId* shader) {
    *shader = 0;
    return kD3dErrNotAvailable;
  }
  virtual HResult CreateVertexDeclaration(const VertexElement* /*elements*/,
                                          ObjectId* declaration) {
    *declaration = 0;
    return kD3dErrNotAvailable;
  }
};

}  // namespace platform
