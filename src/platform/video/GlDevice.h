#pragma once
// The graphics device over OpenGL 3.3 core (SDL2 context, libepoxy). The back buffer is an
// offscreen framebuffer (RGB8, no alpha, as the desktop's X8R8G8B8; plus the automatic
// depth-stencil surface) that Present scales onto the window, paces to 60 Hz and, when the
// launcher asks for it, saves as a PNG snapshot. The Direct3D 9 rules the game relies on are
// kept: see GlFixedStages for the conventions shared with the shaders, GlRenderStates for the
// state mapping, GlVertexFormats for vertex element types. There is no fixed-function pipeline: a draw without both a vertex and a pixel
// shader draws nothing. The GL context is current on the main thread, where every call is made.
#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>

#include "platform/video/Device.h"
#include "platform/video/FramePacer.h"
#include "platform/video/GlFixedStages.h"
#include "platform/video/GlFramebufferCache.h"
#include "platform/video/GlObjectTable.h"
#include "platform/video/GlRenderStates.h"
#include "platform/video/GlSamplers.h"
#include "platform/video/GlShaderPath.h"
#include "platform/video/ShaderCompiler.h"

namespace platform {

class GlTexture;

class GlDevice : public Device, public ShaderValidator {
 public:
  static constexpr uint32_t kMaxStreams = 16;
  static constexpr uint32_t kMaxTextures = 16;  // pixel samplers s0-s15
  static constexpr uint32_t kVertexSamplerBase = 256;  // displacement map 256, vertex 257-260
  static constexpr uint32_t kSamplerSlots = kMaxTextures + 5;
  static constexpr uint32_t kSamplerStateCount = 14;
  static constexpr uint32_t kTextureStages = 8;
  static constexpr uint32_t kTextureStageStateCount = 33;
  static constexpr uint32_t kVsFloatRegisters = 256;
  static constexpr uint32_t kPsFloatRegisters = 224;
  static constexpr uint32_t kIntRegisters = 16;
  static constexpr uint32_t kBoolRegisters = 16;

  GlDevice() = default;
  ~GlDevice() override;
  GlDevice(const GlDevice&) = delete;
  GlDevice& operator=(const GlDevice&) = delete;

  // Makes the context on the window, the back buffer and its depth-stencil surface, and shows the
  // window at the back-buffer size. As Direct3D does, a zero size in params becomes the window's,
  // an unknown format the desktop's and a zero buffer count 1, written back into params.
  HResult Create(uintptr_t window, PresentParameters* params);
  static void FillCaps(DeviceCaps* caps);

  HResult BeginScene() override;
  HResult EndScene() override;
  HResult Present() override;
  HResult TestCooperativeLevel() override;
  HResult Reset(const PresentParameters& params) override;
  HResult GetDeviceCaps(DeviceCaps* caps) override;
  HResult ShowCursor(int32_t show) override;

  HResult GetRenderTarget(uint32_t index, ObjectId* surface) override;
  HResult GetDepthStencilSurface(ObjectId* surface) override;
  HResult SetRenderTarget(uint32_t index, ObjectId surface) override;
  HResult SetDepthStencilSurface(ObjectId surface) override;
  void ReleaseObject(ObjectId object) override;

  // Textures (GlDeviceTextures.cpp).
  HResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                        uint32_t format, uint32_t pool, ObjectId* texture) override;
  HResult CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format,
                            uint32_t pool, ObjectId* texture) override;
  HResult UpdateTextureLevel(ObjectId texture, uint32_t face, uint32_t level, const void* data,
                             uint32_t size) override;
  HResult GetLevelDesc(ObjectId texture, uint32_t level, SurfaceDesc* desc) override;
  void AddRefObject(ObjectId object) override;
  uint32_t GetLevelCount(ObjectId texture) override;
  HResult GetSurfaceLevel(ObjectId texture, uint32_t level, ObjectId* surface) override;
  HResult LockRect(ObjectId texture, uint32_t level, LockedRect* locked, uint32_t flags) override;
  HResult UnlockRect(ObjectId texture, uint32_t level) override;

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

  // ---- Buffers, surfaces, locking, shaders and vertex declarations (GlDeviceShaderPath.cpp) ----
  HResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                             ObjectId* buffer) override;
  HResult CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                            ObjectId* buffer) override;
  HResult LockBuffer(ObjectId buffer, uint32_t offset, uint32_t size, void** data,
                     uint32_t flags) override;
  HResult UnlockBuffer(ObjectId buffer) override;
  HResult CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format,
                                    uint32_t multiSample, uint32_t multiSampleQuality,
                                    int32_t discard, ObjectId* surface) override;
  HResult CreateVertexShader(const void* code, uint32_t size, ObjectId* shader) override;
  HResult CreatePixelShader(const void* code, uint32_t size, ObjectId* shader) override;
  HResult CreateVertexDeclaration(const VertexElement* elements, ObjectId* declaration) override;
  // The compiler stand-in checks GLSL here while this device lives.
  bool ValidateShader(const ShaderBlobView& blob, std::string* log) override;
  // Test hook: the bytes the GL buffer holds (size at most its length).
  HResult ReadBuffer(ObjectId buffer, void* out, uint32_t size);

  // Test hooks and the shader path's entry points.
  // Copies a colour surface as 0xAARRGGBB words, top row first (the back buffer reads alpha 0xFF);
  // count must be its width × height.
  HResult ReadSurface(ObjectId surface, uint32_t* pixels, size_t count);
  // Binds the framebuffer of the current targets, the vertex array and the fixed-stage block, as
  // every draw does first; false when the targets do not form a complete framebuffer.
  bool PrepareDraw();
  ObjectId BackBuffer() const { return backBuffer_; }
  uint64_t PresentedFrames() const { return presentedFrames_; }
  bool UsesVsync() const { return vsync_; }
  bool UsesLimiter() const { return limiter_; }
  const Viewport& CurrentViewport() const { return viewport_; }
  uint32_t RefCount(ObjectId object) const { return objects_.RefCount(object); }
  // How often the stream rings of draws from user memory renewed their storage.
  uint64_t StreamRenewals() const { return shaderPath_.StreamRenewals(); }
  uint64_t RegisterUploads() const { return shaderPath_.RegisterUploads(); }
  // Whether DXT levels go to GL as S3TC blocks (the driver has S3TC) or decoded into 32-bit
  // pixels; tests take the second path on any driver. Applies to textures created afterwards.
  bool StoresS3tc() const { return s3tc_; }
  void SetStoresS3tc(bool s3tc) { s3tc_ = s3tc; }

 private:
  HResult AdoptParameters(const PresentParameters& params, PresentParameters* adopted) const;
  HResult CreateImplicitSurfaces();
  void ReleaseImplicitSurfaces();
  void ResetState();
  void ReleaseBindings();
  void ConfigurePresentation();
  void PlaceWindow();
  void Rebind(ObjectId* slot, ObjectId object);
  bool IsNullOr(ObjectId object, GlObjectKind kind) const;
  void ApplyViewport();
  void ClearRegion(uint32_t flags, const float* color, float z, int32_t stencil) const;
  void ShowBackBuffer();
  void WriteSnapshotIfDue();
  bool DrawsThisFrame() const;
  // ---- Shader path ----
  HResult CreateShader(ShaderStage stage, const void* code, uint32_t size, ObjectId* shader);
  // Targets, shaders, registers and fixed stages of a draw; false when nothing can be drawn.
  bool PrepareShaderDraw();
  GlStreamSet Streams() const;
  // ---- Textures ----
  HResult NewTexture(bool cube, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                     uint32_t format, uint32_t pool, ObjectId* texture);
  GlTexture* FindTexture(ObjectId texture) const;
  // Binds the textures of the sampler stages with their sampler states (part of PrepareDraw).
  void BindTextures();

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  GLuint vertexArray_ = 0;
  PresentParameters params_ = {};

  GlObjectTable objects_;
  GlFramebufferCache framebuffers_;
  GlRenderStates states_;
  GlFixedStages fixed_;
  GlSamplers samplers_;
  bool s3tc_ = false;
  ObjectId backBuffer_ = 0;
  ObjectId autoDepth_ = 0;

  GlTargets targets_;
  Viewport viewport_ = {};
  ObjectId textures_[kSamplerSlots] = {};
  ObjectId streams_[kMaxStreams] = {};
  uint32_t streamOffsets_[kMaxStreams] = {};
  uint32_t streamStrides_[kMaxStreams] = {};
  ObjectId indices_ = 0;
  ObjectId declaration_ = 0;
  uint32_t fvf_ = 0;
  ObjectId vertexShader_ = 0;
  ObjectId pixelShader_ = 0;
  uint32_t samplerStates_[kSamplerSlots][kSamplerStateCount] = {};
  uint32_t stageStates_[kTextureStages][kTextureStageStateCount] = {};
  float vsFloat_[kVsFloatRegisters][4] = {};
  int32_t vsInt_[kIntRegisters][4] = {};
  int32_t vsBool_[kBoolRegisters] = {};
  float psFloat_[kPsFloatRegisters][4] = {};
  int32_t psInt_[kIntRegisters][4] = {};
  int32_t psBool_[kBoolRegisters] = {};

  bool inScene_ = false;
  bool resetPending_ = false;  // a Reset failed: the device stays lost until one succeeds
  uint64_t presentedFrames_ = 0;
  uint64_t shownFrames_ = 0;       // presents of a drawn scene: the frames snapshots count
  bool sceneSincePresent_ = false;
  bool vsync_ = false;
  bool limiter_ = false;
  FramePacer pacer_;
  // ---- Shader path ----
  GlShaderPath shaderPath_;
  bool separateShaders_ = false;  // GL 4.1 or ARB_separate_shader_objects
};

}  // namespace platform
