/*
 * Implements a Direct3D 9 style device over an OpenGL 3.3 core context on an SDL window. Create
 * checks the context and the requested presentation, builds the vertex array, fixed stages, shader
 * path and the renderbuffers that stand in for the back buffer and auto depth surface, then resets
 * state and sets up pacing. Every bound resource is an ObjectId held through Rebind, which adds
 * and drops references in objects_, and freeing a surface empties the framebuffer cache. Present
 * blits the back buffer, flipped and letterboxed, to the window, writes due PNG snapshots and then
 * swaps and paces. Reset succeeds only after the caller has released every default-pool resource.
 */
#include "platform/video/GlDevice.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/video/Direct3D.h"
#include "platform/video/GlSurface.h"
#include "platform/system/LaunchSettings.h"
#include "platform/image/PngWriter.h"
#include "platform/video/SdlVideo.h"
#include "platform/video/WindowPlacement.h"

namespace platform {

namespace {

// Clear rejects a call whose flags hold none of these bits.
constexpr uint32_t kClearAll = kClearTarget | kClearZBuffer | kClearStencil;
// Upper bound on backBufferCount that AdoptParameters accepts.
constexpr uint32_t kMaxBackBuffers = 3;
constexpr uint32_t kSwapEffectFlip = 2;
// SetTransform accepts these texture transform states and world states up to kLastWorldTransform,
// and stores nothing for any of them.
constexpr uint32_t kFirstTextureTransform = 16;
constexpr uint32_t kLastTextureTransform = 23;
constexpr uint32_t kLastWorldTransform = 511;

// Sampler-state defaults of Direct3D 9 (wrap addressing, point filtering, no mip filter,
// anisotropy 1), indexed by sampler-state type.
constexpr uint32_t kSamplerDefaults[GlDevice::kSamplerStateCount] = {0, 1, 1, 1, 0, 1, 1,
                                                                     0, 0, 0, 1, 0, 0, 0};

// Index into the sampler tables: pixel samplers 0-15, then the displacement-map sampler and the
// four vertex samplers (256-260). -1 for anything else.
int SamplerSlot(uint32_t sampler) {
  // Pixel samplers map to themselves.
  if (sampler < GlDevice::kMaxTextures) return static_cast<int>(sampler);
  if (sampler >= GlDevice::kVertexSamplerBase && sampler <= GlDevice::kVertexSamplerBase + 4) {
    // The first vertex-range sampler, kVertexSamplerBase, maps to kMaxTextures, the next one to
    // kMaxTextures + 1, and so on up to kVertexSamplerBase + 4.
    return static_cast<int>(GlDevice::kMaxTextures + sampler - GlDevice::kVertexSamplerBase);
  }
  return -1;
}

// Copies count registers of registerBytes each into a register array, starting at register start.
HResult StoreRegisters(void* registers, uint32_t registerCount, size_t registerBytes,
                       uint32_t start, const void* data, uint32_t count) {
  // A count of zero succeeds before data is checked, so a null pointer with no registers is
  // accepted.
  if (count == 0) return kD3dOk;
  // Testing count against registerCount - start, not start + count against registerCount, means a
  // huge count cannot wrap the sum; with 256 registers, start 250 and count 10 fail because 10 >
  // 6.
  if (data == nullptr || start >= registerCount || count > registerCount - start) {
    return kD3dErrInvalidCall;
  }
  std::memcpy(static_cast<uint8_t*>(registers) + start * registerBytes, data,
              count * registerBytes);
  return kD3dOk;
}


}  // namespace

GlDevice::~GlDevice() {
  // The validator is unregistered first, so this happens even when no context was ever made.
  if (GetShaderValidator() == this) SetShaderValidator(nullptr);
  if (context_ == nullptr) return;
  // The context must be current before any GL object below is deleted.
  SDL_GL_MakeCurrent(window_, context_);
  if (vertexArray_ != 0) {  // GL objects exist only once the context passed its checks
    // Bindings are dropped before the implicit surfaces and the object table, so each object loses
    // the device's references before the table is cleared.
    ReleaseBindings();
    ReleaseImplicitSurfaces();
    objects_.Clear();
    framebuffers_.Clear();
    fixed_.Destroy();
    shaderPath_.Destroy();
    samplers_.Destroy();
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vertexArray_);
  }
  SDL_GL_DeleteContext(context_);
}

// Zeroes the whole struct, so every cap not set below reads as 0.
void GlDevice::FillCaps(DeviceCaps* caps) {
  *caps = {};
  caps->devCaps = kDevCapsHwTransformAndLight;
  caps->vertexShaderVersion = 0xFFFE0300u;
  caps->pixelShaderVersion = 0xFFFF0300u;
  caps->numSimultaneousRTs = kMaxRenderTargets;
  // GL 3.3 guarantees 16 texture units for the fragment stage and 16 vertex attributes.
  caps->maxSimultaneousTextures = kMaxTextures;
  caps->maxStreams = kMaxStreams;
  caps->maxVertexShaderConst = kVsFloatRegisters;
}

HResult GlDevice::Create(uintptr_t window, PresentParameters* params) {
  if (window == 0 || params == nullptr) return kD3dErrInvalidCall;
  // The GL attributes must be set before the context is made for them to take effect.
  window_ = SdlWindowOf(window);
  SetGlAttributes();
  // On the failure returns below, context_ stays set and the destructor deletes it; vertexArray_
  // is still 0 there, so no GL objects are freed.
  context_ = SDL_GL_CreateContext(window_);
  if (context_ == nullptr) {
    std::fprintf(stderr, "gl device: no OpenGL 3.3 core context: %s\n", SDL_GetError());
    return kD3dErrNotAvailable;
  }
  KeepGlLibrariesLoaded();
  // epoxy reports the version as major * 10 + minor, so 33 is 3.3, and the message splits it back.
  if (epoxy_gl_version() < 33) {
    std::fprintf(stderr, "gl device: OpenGL %d.%d is below 3.3\n", epoxy_gl_version() / 10,
                 epoxy_gl_version() % 10);
    return kD3dErrNotAvailable;
  }
  s3tc_ = GlContextHasS3tc();
  PresentParameters adopted;
  // AdoptParameters queries GL_MAX_RENDERBUFFER_SIZE, so it can only run once the context is
  // current.
  const HResult result = AdoptParameters(*params, &adopted);
  if (result != kD3dOk) {
    // The start-up says no more than that it failed: the reason is said here.
    std::fprintf(stderr,
                 "gl device: the presentation asked for (a %ux%u back buffer) is not one this "
                 "device makes\n",
                 static_cast<unsigned>(params->backBufferWidth),
                 static_cast<unsigned>(params->backBufferHeight));
    return result;
  }

  // Made only after every check has passed; the destructor takes a nonzero vertexArray_ as the
  // sign that the GL objects exist.
  glGenVertexArrays(1, &vertexArray_);
  glBindVertexArray(vertexArray_);
  const bool clipControl =
      epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
  // With clip control the depth range is 0 to 1 as in Direct3D; the fixed stages are told when it
  // is missing.
  if (clipControl) glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
  fixed_.Create(!clipControl);
  shaderPath_.Create();
  separateShaders_ =
      epoxy_gl_version() >= 41 || epoxy_has_gl_extension("GL_ARB_separate_shader_objects");
  SetShaderValidator(this);
  // Rows are packed tightly on read-back; a 641-pixel RGB row is 1923 bytes, which the default
  // alignment of 4 would pad to 1924 and overrun the snapshot buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);

  params_ = adopted;
  *params = adopted;
  if (CreateImplicitSurfaces() != kD3dOk) {
    std::fprintf(stderr, "gl device: no video memory for the %ux%u back buffer\n",
                 static_cast<unsigned>(adopted.backBufferWidth),
                 static_cast<unsigned>(adopted.backBufferHeight));
    return kD3dErrOutOfVideoMemory;
  }
  ResetState();
  ConfigurePresentation();
  return kD3dOk;
}

HResult GlDevice::AdoptParameters(const PresentParameters& params,
                                  PresentParameters* adopted) const {
  *adopted = params;
  int windowWidth = 0;
  int windowHeight = 0;
  SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
  // A width or height of 0 takes the window's size; with an 800x600 window, 0x0 becomes 800x600.
  if (adopted->backBufferWidth == 0) adopted->backBufferWidth = static_cast<uint32_t>(windowWidth);
  if (adopted->backBufferHeight == 0) {
    adopted->backBufferHeight = static_cast<uint32_t>(windowHeight);
  }
  if (adopted->backBufferFormat == kFmtUnknown) adopted->backBufferFormat = kFmtX8R8G8B8;
  if (adopted->backBufferCount == 0) adopted->backBufferCount = 1;

  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
  const uint32_t limit = static_cast<uint32_t>(maxSize);
  // Sizes beyond what a renderbuffer can hold, or still 0 after defaulting (a zero-sized window),
  // are refused.
  if (adopted->backBufferWidth == 0 || adopted->backBufferHeight == 0 ||
      adopted->backBufferWidth > limit || adopted->backBufferHeight > limit) {
    return kD3dErrInvalidCall;
  }
  if (adopted->backBufferFormat != kFmtX8R8G8B8 && adopted->backBufferFormat != kFmtA8R8G8B8) {
    return kD3dErrInvalidCall;
  }
  if (adopted->backBufferCount > kMaxBackBuffers || adopted->multiSampleType != 0) {
    return kD3dErrInvalidCall;
  }
  if (adopted->swapEffect != kSwapEffectDiscard && adopted->swapEffect != kSwapEffectFlip &&
      adopted->swapEffect != kSwapEffectCopy) {
    return kD3dErrInvalidCall;
  }
  if (adopted->enableAutoDepthStencil != 0) {
    // An auto depth surface must name a format that GlFormatOf knows and that is a depth format.
    const GlFormat* depth = GlFormatOf(adopted->autoDepthStencilFormat);
    if (depth == nullptr || !depth->depth) return kD3dErrInvalidCall;
  }
  const uint32_t interval = adopted->presentationInterval;
  if (interval != kPresentIntervalDefault && interval != kPresentIntervalOne &&
      interval != kPresentIntervalImmediate) {
    return kD3dErrInvalidCall;
  }
  return kD3dOk;
}

HResult GlDevice::CreateImplicitSurfaces() {
  // An id of 0 from the table is treated as the surface not being made.
  backBuffer_ = objects_.Add(GlSurface::CreateRenderbuffer(
      params_.backBufferWidth, params_.backBufferHeight, params_.backBufferFormat));
  if (backBuffer_ == 0) return kD3dErrOutOfVideoMemory;
  if (params_.enableAutoDepthStencil != 0) {
    autoDepth_ = objects_.Add(GlSurface::CreateRenderbuffer(
        params_.backBufferWidth, params_.backBufferHeight, params_.autoDepthStencilFormat));
    if (autoDepth_ == 0) return kD3dErrOutOfVideoMemory;
  }
  return kD3dOk;
}

void GlDevice::ReleaseImplicitSurfaces() {
  ReleaseObject(backBuffer_);
  ReleaseObject(autoDepth_);
  backBuffer_ = 0;
  autoDepth_ = 0;
}

// Everything as a new Direct3D device has it: default render and sampler states, the back
// buffer and its depth surface bound, the viewport over the whole back buffer, no resources
// bound, constants zero.
void GlDevice::ResetState() {
  ReleaseBindings();
  // Told whether an auto depth surface exists.
  states_.Reset(autoDepth_ != 0);
  // Pushes every reset render state to GL at once.
  states_.ApplyAll();
  fixed_.Reset();
  // Every sampler row, pixel and vertex alike, gets the same default table.
  for (auto& sampler : samplerStates_) std::memcpy(sampler, kSamplerDefaults, sizeof(sampler));
  std::memset(stageStates_, 0, sizeof(stageStates_));
  std::memset(vsFloat_, 0, sizeof(vsFloat_));
  std::memset(vsInt_, 0, sizeof(vsInt_));
  std::memset(vsBool_, 0, sizeof(vsBool_));
  std::memset(psFloat_, 0, sizeof(psFloat_));
  std::memset(psInt_, 0, sizeof(psInt_));
  std::memset(psBool_, 0, sizeof(psBool_));
  // The zeroed constants must reach the shaders, so every register is marked for upload.
  shaderPath_.MarkRegistersDirty();
  fvf_ = 0;
  // ReleaseBindings above left these slots at 0, so Rebind takes fresh references to the implicit
  // surfaces.
  Rebind(&targets_.color[0], backBuffer_);
  Rebind(&targets_.depth, autoDepth_);
  viewport_ = {0, 0, params_.backBufferWidth, params_.backBufferHeight, 0.0f, 1.0f};
  // Sets GL's viewport and depth range and passes the size to the fixed stages.
  ApplyViewport();
  inScene_ = false;
}

void GlDevice::ReleaseBindings() {
  // Every slot is set to 0 through Rebind, so each held object is released once.
  for (ObjectId& target : targets_.color) Rebind(&target, 0);
  Rebind(&targets_.depth, 0);
  for (ObjectId& texture : textures_) Rebind(&texture, 0);
  for (uint32_t i = 0; i < kMaxStreams; ++i) {
    Rebind(&streams_[i], 0);
    // Offsets and strides go back to 0 along with the buffer.
    streamOffsets_[i] = 0;
    streamStrides_[i] = 0;
  }
  Rebind(&indices_, 0);
  Rebind(&declaration_, 0);
  Rebind(&vertexShader_, 0);
  Rebind(&pixelShader_, 0);
}

// Vertical sync paces when the display runs at 60 Hz and the driver takes swap interval 1;
// otherwise the limiter does. Headless runs, --no-pacing and the immediate interval are unpaced.
void GlDevice::ConfigurePresentation() {
  // Pacing is asked for only when settings allow it and the interval is not immediate.
  const bool paced = Settings().pacing && !Settings().headless &&
                     params_.presentationInterval != kPresentIntervalImmediate;
  vsync_ = false;
  if (paced) {
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window_);
    // A range of 59 to 61 Hz counts as 60, so displays that report 59 or 61 still use vertical
    // sync.
    const bool sixtyHertz = display >= 0 && SDL_GetDesktopDisplayMode(display, &mode) == 0 &&
                            mode.refresh_rate >= 59 && mode.refresh_rate <= 61;
    // Vertical sync is used only if the driver also accepts interval 1.
    vsync_ = sixtyHertz && SDL_GL_SetSwapInterval(1) == 0;
  }
  // Without vertical sync the interval is set to 0 so the swap does not block and the limiter
  // alone times frames.
  if (!vsync_) SDL_GL_SetSwapInterval(0);
  limiter_ = paced && !vsync_;
  // The first Wait after this only starts the clock, so a pause before configuration is not
  // counted as a late frame.
  pacer_.Restart();
  PlaceWindow();
  SDL_ShowWindow(window_);
}

// Full screen takes the whole desktop (the picture letterboxed into it); a window gets the back
// buffer's size, scaled down to fit a smaller display, and is centred once it has that size.
void GlDevice::PlaceWindow() {
  // When the window is put over the whole display nothing more is done; otherwise it falls back to
  // a sized window.
  if (Settings().fullscreen && !Settings().headless && CoverDisplay(window_)) return;
  const int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
  SDL_SetWindowFullscreen(window_, 0);
  SDL_Rect bounds = {0, 0, 0, 0};
  // If the usable bounds cannot be read the area is empty, and the window is sized but not moved.
  if (SDL_GetDisplayUsableBounds(display, &bounds) != 0) bounds = SDL_Rect{0, 0, 0, 0};
  const PixelRect area{bounds.x, bounds.y, bounds.w, bounds.h};
  const PixelRect size = FitWindowToDisplay(params_.backBufferWidth, params_.backBufferHeight, area);
  // The size is set before centring, because CentreOnDisplay works from that size.
  SDL_SetWindowSize(window_, size.width, size.height);
  if (area.width > 0 && area.height > 0) {
    const PixelRect placed = CentreOnDisplay(size.width, size.height, area);
    SDL_SetWindowPosition(window_, placed.x, placed.y);
  }
}

// Holds object in slot, adding its reference before the old one is dropped.
void GlDevice::Rebind(ObjectId* slot, ObjectId object) {
  // Setting the object already held returns here, so its count is neither raised nor dropped.
  if (*slot == object) return;
  objects_.AddRef(object);
  const ObjectId previous = *slot;
  *slot = object;
  ReleaseObject(previous);
}

// True for 0, which unbinds, or for an id the table holds with that kind.
bool GlDevice::IsNullOr(ObjectId object, GlObjectKind kind) const {
  return object == 0 || objects_.Find(object, kind) != nullptr;
}

HResult GlDevice::BeginScene() {
  // Scenes do not nest: a second BeginScene fails until EndScene.
  if (inScene_) return kD3dErrInvalidCall;
  inScene_ = true;
  return kD3dOk;
}

HResult GlDevice::EndScene() {
  if (!inScene_) return kD3dErrInvalidCall;
  inScene_ = false;
  // Read by Present to tell a drawn frame from a bare present.
  sceneSincePresent_ = true;
  return kD3dOk;
}

// A present shows a frame when a scene was drawn since the last one. The game presents once
// before its first frame (the screen cleared at creation): that present is no frame, so frame
// k, its snapshot's number, is the k-th frame the game drew, and a run of N frames writes
// frames 1 to N.
HResult GlDevice::Present() {
  // Presenting inside a scene is refused.
  if (inScene_) return kD3dErrInvalidCall;
  // Asked before shownFrames_ is raised, so it judges the frame that is about to be counted.
  const bool drawn = DrawsThisFrame();
  ++presentedFrames_;
  if (sceneSincePresent_) {
    ++shownFrames_;
    WriteSnapshotIfDue();
  }
  sceneSincePresent_ = false;
  // A skipped frame of a headless snapshot run still swaps but copies nothing into the window.
  if (drawn) ShowBackBuffer();
  SDL_GL_SwapWindow(window_);
  // The limiter waits after the swap, so the wait falls between one frame's swap and the next.
  if (limiter_) pacer_.Wait();
  return kD3dOk;
}

// The back buffer is top row first; the window's framebuffer is bottom row first, so the blit
// flips, and it scales to whatever size the window has.
void GlDevice::ShowBackBuffer() {
  GlTargets source;
  source.color[0] = backBuffer_;
  // If the back buffer cannot be bound as a framebuffer, nothing is shown this present.
  if (!framebuffers_.Bind(source, objects_)) return;
  // The window's own framebuffer is the destination.
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  int width = 0;
  int height = 0;
  SDL_GL_GetDrawableSize(window_, &width, &height);
  const auto sourceWidth = static_cast<GLint>(params_.backBufferWidth);
  const auto sourceHeight = static_cast<GLint>(params_.backBufferHeight);
  const PixelRect box = LetterboxRect(params_.backBufferWidth, params_.backBufferHeight, width,
                                      height);
  // Bars exist only when the letterboxed picture does not fill the drawable area.
  if (box.width != width || box.height != height) {
    // The bars beside the picture are black.
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // The clear ignores the game's write masks, which are put back right after.
    GlRenderStates::OpenWriteMasks();
    glClearBufferfv(GL_COLOR, 0, black);
    states_.RestoreWriteMasks();
  }
  // An unscaled blit uses nearest sampling; a scaled one is filtered linearly.
  const bool sameSize = box.width == sourceWidth && box.height == sourceHeight;
  // Swapping the destination's y ends flips the picture; with a 1000x600 drawable and a box at
  // (100, 0) of 800x600, rows go from y 600 down to y 0.
  glBlitFramebuffer(0, 0, sourceWidth, sourceHeight, box.x, height - box.y, box.x + box.width,
                    height - box.y - box.height, GL_COLOR_BUFFER_BIT,
                    sameSize ? GL_NEAREST : GL_LINEAR);
  // Both read and draw bindings go back to 0.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// A headless run that writes snapshots shows nothing but them: the frames between two snapshots
// are set up and checked as any other, but their clears and draws are not rasterised, which under
// the software driver is most of a frame's time. Without snapshots every frame is drawn.
bool GlDevice::DrawsThisFrame() const {
  const LaunchSettings& settings = Settings();
  if (!settings.headless || settings.snapshotDir.empty() || settings.snapshotEvery <= 0) return true;
  // Present calls this before raising shownFrames_, and clears and draws between presents see that
  // older count too, so the frame being built is shownFrames_ + 1; with snapshotEvery 10 and
  // shownFrames_ 9, it is frame 10 and is drawn.
  return (shownFrames_ + 1) % static_cast<uint64_t>(settings.snapshotEvery) == 0;
}

void GlDevice::WriteSnapshotIfDue() {
  const LaunchSettings& settings = Settings();
  if (settings.snapshotDir.empty() || settings.snapshotEvery <= 0) return;
  // Only every snapshotEvery-th shown frame is written: with 10, frames 10, 20, 30.
  if (shownFrames_ % static_cast<uint64_t>(settings.snapshotEvery) != 0) return;
  // The folder is made on the way, as a newcomer naming a new one expects.
  std::error_code error;
  // The error code keeps a failure to make the folder from throwing; any failure then shows up
  // when the PNG is written.
  std::filesystem::create_directories(settings.snapshotDir, error);
  GlTargets source;
  source.color[0] = backBuffer_;
  if (!framebuffers_.Bind(source, objects_)) return;
  const uint32_t width = params_.backBufferWidth;
  const uint32_t height = params_.backBufferHeight;
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  // glReadPixels returns the lowest row first, and the back buffer holds its top row at y 0, so
  // the rows come out top row first.
  glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGB,
               GL_UNSIGNED_BYTE, rgb.data());
  char name[32];
  // The name holds six digits, zero-padded, so frame 12 becomes frame-000012.png.
  std::snprintf(name, sizeof(name), "/frame-%06llu.png",
                static_cast<unsigned long long>(shownFrames_));
  WritePngRgb((settings.snapshotDir + name).c_str(), width, height, rgb.data());
}

HResult GlDevice::TestCooperativeLevel() {
  // Stays set after a Reset refused for live default-pool resources, until a later Reset succeeds.
  return resetPending_ ? kD3dErrDeviceNotReset : kD3dOk;
}

HResult GlDevice::Reset(const PresentParameters& params) {
  PresentParameters adopted;
  // Bad parameters fail before anything is released, leaving the device as it was.
  const HResult result = AdoptParameters(params, &adopted);
  if (result != kD3dOk) return result;
  ReleaseBindings();
  // As in Direct3D, resources of the default pool do not survive a reset: the caller must have
  // released them, or the reset fails and the device stays lost.
  resetPending_ = objects_.CountInDefaultPool() > 0;
  if (resetPending_) return kD3dErrInvalidCall;
  ReleaseImplicitSurfaces();
  // Cached framebuffers may still name the old surfaces, so the cache is emptied before new ones
  // are made.
  framebuffers_.Clear();
  params_ = adopted;
  if (CreateImplicitSurfaces() != kD3dOk) return kD3dErrOutOfVideoMemory;
  ResetState();
  ConfigurePresentation();
  return kD3dOk;
}

HResult GlDevice::GetDeviceCaps(DeviceCaps* caps) {
  if (caps == nullptr) return kD3dErrInvalidCall;
  FillCaps(caps);
  return kD3dOk;
}

// Returns the previous visibility, as the Direct3D call does.
HResult GlDevice::ShowCursor(int32_t show) {
  // SDL_QUERY reads the current state without changing it.
  const int previous = SDL_ShowCursor(SDL_QUERY);
  SDL_ShowCursor(show != 0 ? SDL_ENABLE : SDL_DISABLE);
  return previous == SDL_ENABLE ? 1 : 0;
}

HResult GlDevice::GetRenderTarget(uint32_t index, ObjectId* surface) {
  if (surface == nullptr) return kD3dErrInvalidCall;
  *surface = 0;
  if (index >= kMaxRenderTargets) return kD3dErrInvalidCall;
  if (targets_.color[index] == 0) return kD3dErrNotFound;
  // The caller receives its own reference and must release it.
  objects_.AddRef(targets_.color[index]);
  *surface = targets_.color[index];
  return kD3dOk;
}

HResult GlDevice::GetDepthStencilSurface(ObjectId* surface) {
  if (surface == nullptr) return kD3dErrInvalidCall;
  *surface = 0;
  if (targets_.depth == 0) return kD3dErrNotFound;
  objects_.AddRef(targets_.depth);
  *surface = targets_.depth;
  return kD3dOk;
}

// Setting target 0 also sets the viewport to the whole new target, as Direct3D does.
HResult GlDevice::SetRenderTarget(uint32_t index, ObjectId surface) {
  // Target 0 cannot be unbound, since the viewport and clears depend on it.
  if (index >= kMaxRenderTargets || (index == 0 && surface == 0)) return kD3dErrInvalidCall;
  if (surface != 0) {
    const auto* target = static_cast<const GlSurface*>(objects_.Find(surface, GlObjectKind::kSurface));
    // Only color surfaces made as render targets can be bound.
    if (target == nullptr || target->IsDepth() || !target->IsRenderTarget()) {
      return kD3dErrInvalidCall;
    }
  }
  Rebind(&targets_.color[index], surface);
  if (index == 0) {
    // Index 0 was checked to be nonzero and a surface above, so this lookup finds it.
    const auto* target = static_cast<const GlSurface*>(objects_.Find(surface));
    viewport_ = {0, 0, target->Width(), target->Height(), 0.0f, 1.0f};
    ApplyViewport();
  }
  return kD3dOk;
}

HResult GlDevice::SetDepthStencilSurface(ObjectId surface) {
  if (surface != 0) {
    const auto* depth = static_cast<const GlSurface*>(objects_.Find(surface, GlObjectKind::kSurface));
    if (depth == nullptr || !depth->IsDepth()) return kD3dErrInvalidCall;
  }
  Rebind(&targets_.depth, surface);
  return kD3dOk;
}

void GlDevice::ReleaseObject(ObjectId object) {
  const bool surface = objects_.Find(object, GlObjectKind::kSurface) != nullptr;
  // The kind is looked up before Release; the framebuffer cache is emptied only when Release
  // returns true for a surface.
  if (objects_.Release(object) && surface) framebuffers_.Clear();
}

// Direct3D clears the viewport (or the given rectangles cut to it) of every bound target,
// whatever the write masks say.
HResult GlDevice::Clear(uint32_t rectCount, const Rect* rects, uint32_t flags, uint32_t color,
                        float z, uint32_t stencil) {
  // At least one clear flag is needed, and the count and the rectangle pointer must agree: both
  // zero, or both set.
  if ((flags & kClearAll) == 0 || (rectCount == 0) != (rects == nullptr)) {
    return kD3dErrInvalidCall;
  }
  const auto* depth = static_cast<const GlSurface*>(objects_.Find(targets_.depth));
  if ((flags & (kClearZBuffer | kClearStencil)) != 0 && depth == nullptr) {
    return kD3dErrInvalidCall;
  }
  // depth is known to be non-null here, since the stencil flag with no depth surface already
  // failed.
  if ((flags & kClearStencil) != 0 && !depth->HasStencil()) return kD3dErrInvalidCall;
  // The bind is done even on skipped frames, so bad targets still fail there.
  if (!framebuffers_.Bind(targets_, objects_)) return kD3dErrInvalidCall;
  // Frames a headless snapshot run does not show skip the actual clears.
  if (!DrawsThisFrame()) return kD3dOk;

  // The color is ARGB with 8 bits a channel; 0x80FF0000 gives red 1.0, green 0, blue 0 and alpha
  // 128/255, about 0.5.
  const float rgba[4] = {static_cast<float>(color >> 16 & 0xFF) / 255.0f,
                         static_cast<float>(color >> 8 & 0xFF) / 255.0f,
                         static_cast<float>(color & 0xFF) / 255.0f,
                         static_cast<float>(color >> 24) / 255.0f};
  const float depthValue = std::clamp(z, 0.0f, 1.0f);
  // Only the low 8 bits of the stencil value are used.
  const auto stencilValue = static_cast<int32_t>(stencil & 0xFF);
  const Rect view = {static_cast<int32_t>(viewport_.x), static_cast<int32_t>(viewport_.y),
                     static_cast<int32_t>(viewport_.x + viewport_.width),
                     static_cast<int32_t>(viewport_.y + viewport_.height)};

  GlRenderStates::OpenWriteMasks();
  glEnable(GL_SCISSOR_TEST);
  const uint32_t regions = rectCount == 0 ? 1 : rectCount;
  // With no rectangles the loop runs once over the viewport itself.
  for (uint32_t i = 0; i < regions; ++i) {
    const Rect& rect = rectCount == 0 ? view : rects[i];
    const int32_t left = std::max(rect.left, view.left);
    const int32_t top = std::max(rect.top, view.top);
    const int32_t right = std::min(rect.right, view.right);
    const int32_t bottom = std::min(rect.bottom, view.bottom);
    // Each rectangle is cut to the viewport; with a viewport of 0,0 to 640,480, a rectangle of
    // 600,400 to 700,500 becomes a 40x80 scissor at 600,400, and one wholly outside is skipped.
    if (left >= right || top >= bottom) continue;
    // Rows count from the top in every framebuffer (see GlFixedStages), so y is used as it is.
    glScissor(left, top, right - left, bottom - top);
    ClearRegion(flags, rgba, depthValue, stencilValue);
  }
  // The scissor is turned off again, so later draws are not clipped to the last rectangle.
  glDisable(GL_SCISSOR_TEST);
  states_.RestoreWriteMasks();
  return kD3dOk;
}

void GlDevice::ClearRegion(uint32_t flags, const float* color, float z, int32_t stencil) const {
  if ((flags & kClearTarget) != 0) {
    // Each bound color target is cleared by its draw buffer index.
    for (GLint i = 0; i < static_cast<GLint>(kMaxRenderTargets); ++i) {
      if (targets_.color[i] != 0) glClearBufferfv(GL_COLOR, i, color);
    }
  }
  const bool clearZ = (flags & kClearZBuffer) != 0;
  const bool clearStencil = (flags & kClearStencil) != 0;
  // Depth and stencil together go through one combined clear.
  if (clearZ && clearStencil) {
    glClearBufferfi(GL_DEPTH_STENCIL, 0, z, stencil);
  } else if (clearZ) {
    glClearBufferfv(GL_DEPTH, 0, &z);
  } else if (clearStencil) {
    glClearBufferiv(GL_STENCIL, 0, &stencil);
  }
}

// The viewport must lie inside render target 0.
HResult GlDevice::SetViewport(const Viewport& viewport) {
  const auto* target = static_cast<const GlSurface*>(objects_.Find(targets_.color[0]));
  if (target == nullptr) return kD3dErrInvalidCall;
  // The sums are taken in 64 bits so a large x plus width cannot wrap past the check.
  const uint64_t right = static_cast<uint64_t>(viewport.x) + viewport.width;
  const uint64_t bottom = static_cast<uint64_t>(viewport.y) + viewport.height;
  if (right > target->Width() || bottom > target->Height()) return kD3dErrInvalidCall;
  viewport_ = viewport;
  ApplyViewport();
  return kD3dOk;
}

void GlDevice::ApplyViewport() {
  // Top-based y, as everything is drawn upside down (see GlFixedStages).
  glViewport(static_cast<GLint>(viewport_.x), static_cast<GLint>(viewport_.y),
             static_cast<GLsizei>(viewport_.width), static_cast<GLsizei>(viewport_.height));
  glDepthRange(viewport_.minZ, viewport_.maxZ);
  // The fixed stages receive the viewport size as well.
  fixed_.SetViewportSize(viewport_.width, viewport_.height);
}

HResult GlDevice::SetRenderState(uint32_t state, uint32_t value) {
  // States that states_ rejects fail here without side effects.
  if (!states_.Set(state, value)) return kD3dErrInvalidCall;
  if (state == kRsAlphaTestEnable || state == kRsAlphaFunc || state == kRsAlphaRef) {
    // Any one of the three alpha-test states changing resends all three current values.
    fixed_.SetAlphaTest(states_.Get(kRsAlphaTestEnable) != 0, states_.Get(kRsAlphaFunc),
                        states_.Get(kRsAlphaRef));
  }
  // The value is the clip plane enable mask.
  if (state == kRsClipPlaneEnable) fixed_.SetClipPlaneMask(value);
  return kD3dOk;
}

// Kept for completeness: there is no fixed-function texturing to read them.
HResult GlDevice::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
  if (stage >= kTextureStages || type >= kTextureStageStateCount) return kD3dErrInvalidCall;
  stageStates_[stage][type] = value;
  return kD3dOk;
}

// Stored per sampler; the texture path applies them to the bound texture at draw time.
HResult GlDevice::SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) {
  const int slot = SamplerSlot(sampler);
  // Type 0 is not a sampler state and is refused.
  if (slot < 0 || type == 0 || type >= kSamplerStateCount) return kD3dErrInvalidCall;
  samplerStates_[slot][type] = value;
  return kD3dOk;
}

HResult GlDevice::SetClipPlane(uint32_t index, const float* plane) {
  if (plane == nullptr || index >= GlFixedStages::kMaxClipPlanes) return kD3dErrInvalidCall;
  // Stored with the fixed stages; which planes clip is set by the clip plane enable state.
  fixed_.SetClipPlane(index, plane);
  return kD3dOk;
}

// Transforms, material and lights feed only the fixed-function pipeline, which this device does
// not have: the calls are checked and accepted.
HResult GlDevice::SetTransform(uint32_t state, const float* matrix) {
  if (matrix == nullptr) return kD3dErrInvalidCall;
  const bool known = state == kTransformView || state == kTransformProjection ||
                     (state >= kFirstTextureTransform && state <= kLastTextureTransform) ||
                     (state >= kTransformWorld && state <= kLastWorldTransform);
  // Nothing is stored; only the state number is checked.
  return known ? kD3dOk : kD3dErrInvalidCall;
}

HResult GlDevice::SetMaterial(const void* material) {
  return material != nullptr ? kD3dOk : kD3dErrInvalidCall;
}

// Any light index is accepted.
HResult GlDevice::SetLight(uint32_t, const void* light) {
  return light != nullptr ? kD3dOk : kD3dErrInvalidCall;
}

HResult GlDevice::LightEnable(uint32_t, int32_t) { return kD3dOk; }

HResult GlDevice::SetStreamSource(uint32_t stream, ObjectId buffer, uint32_t offset,
                                  uint32_t stride) {
  // A null buffer is allowed and unbinds the stream.
  if (stream >= kMaxStreams || !IsNullOr(buffer, GlObjectKind::kVertexBuffer)) {
    return kD3dErrInvalidCall;
  }
  Rebind(&streams_[stream], buffer);
  // Offset and stride are stored even when the buffer is null.
  streamOffsets_[stream] = offset;
  streamStrides_[stream] = stride;
  return kD3dOk;
}

HResult GlDevice::SetIndices(ObjectId buffer) {
  if (!IsNullOr(buffer, GlObjectKind::kIndexBuffer)) return kD3dErrInvalidCall;
  Rebind(&indices_, buffer);
  return kD3dOk;
}

// An FVF code and a declaration replace each other.
HResult GlDevice::SetFVF(uint32_t fvf) {
  fvf_ = fvf;
  // An FVF code drops any declaration; SetVertexDeclaration in turn zeroes the code, even when
  // unbinding.
  Rebind(&declaration_, 0);
  return kD3dOk;
}

HResult GlDevice::SetVertexDeclaration(ObjectId declaration) {
  if (!IsNullOr(declaration, GlObjectKind::kVertexDeclaration)) return kD3dErrInvalidCall;
  Rebind(&declaration_, declaration);
  fvf_ = 0;
  return kD3dOk;
}

HResult GlDevice::SetVertexShader(ObjectId shader) {
  if (!IsNullOr(shader, GlObjectKind::kVertexShader)) return kD3dErrInvalidCall;
  Rebind(&vertexShader_, shader);
  return kD3dOk;
}

HResult GlDevice::SetPixelShader(ObjectId shader) {
  if (!IsNullOr(shader, GlObjectKind::kPixelShader)) return kD3dErrInvalidCall;
  Rebind(&pixelShader_, shader);
  return kD3dOk;
}

HResult GlDevice::SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) {
  // Registers are marked for upload only when the store succeeded.
  const HResult result = StoreRegisters(vsFloat_, kVsFloatRegisters, sizeof(vsFloat_[0]), start, data, count);
  if (result == kD3dOk) shaderPath_.MarkFloatsDirty(ShaderStage::kVertex, start, count);
  return result;
}

HResult GlDevice::SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) {
  const HResult result = StoreRegisters(vsInt_, kIntRegisters, sizeof(vsInt_[0]), start, data, count);
  if (result == kD3dOk) shaderPath_.MarkIntsDirty(ShaderStage::kVertex, start, count);
  return result;
}

HResult GlDevice::SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) {
  const HResult result = StoreRegisters(vsBool_, kBoolRegisters, sizeof(vsBool_[0]), start, data, count);
  if (result == kD3dOk) shaderPath_.MarkBoolsDirty(ShaderStage::kVertex, start, count);
  return result;
}

HResult GlDevice::SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) {
  const HResult result = StoreRegisters(psFloat_, kPsFloatRegisters, sizeof(psFloat_[0]), start, data, count);
  if (result == kD3dOk) shaderPath_.MarkFloatsDirty(ShaderStage::kPixel, start, count);
  return result;
}

HResult GlDevice::SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) {
  const HResult result = StoreRegisters(psInt_, kIntRegisters, sizeof(psInt_[0]), start, data, count);
  if (result == kD3dOk) shaderPath_.MarkIntsDirty(ShaderStage::kPixel, start, count);
  return result;
}

HResult GlDevice::SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) {
  const HResult result = StoreRegisters(psBool_, kBoolRegisters, sizeof(psBool_[0]), start, data, count);
  if (result == kD3dOk) shaderPath_.MarkBoolsDirty(ShaderStage::kPixel, start, count);
  return result;
}

HResult GlDevice::SetTexture(uint32_t stage, ObjectId texture) {
  const int slot = SamplerSlot(stage);
  if (slot < 0) return kD3dErrInvalidCall;
  // A texture is accepted if it is a 2D or a cube texture.
  if (!IsNullOr(texture, GlObjectKind::kTexture) &&
      !IsNullOr(texture, GlObjectKind::kCubeTexture)) {
    return kD3dErrInvalidCall;
  }
  Rebind(&textures_[slot], texture);
  return kD3dOk;
}

// No effect is ever found: this returns null for any id.
Effect* GlDevice::LookupEffect(ObjectId) { return nullptr; }

HResult GlDevice::ReadSurface(ObjectId surface, uint32_t* pixels, size_t count) {
  const auto* source = static_cast<const GlSurface*>(objects_.Find(surface, GlObjectKind::kSurface));
  // Depth surfaces cannot be read, and count must equal width times height, one word a pixel.
  if (source == nullptr || source->IsDepth() || pixels == nullptr ||
      count != static_cast<size_t>(source->Width()) * source->Height()) {
    return kD3dErrInvalidCall;
  }
  GlTargets read;
  read.color[0] = surface;
  // The surface is bound alone as target 0 so the read takes its pixels.
  if (!framebuffers_.Bind(read, objects_)) return kD3dErrInvalidCall;
  // BGRA bytes are 0xAARRGGBB words on this little-endian machine.
  glReadPixels(0, 0, static_cast<GLsizei>(source->Width()), static_cast<GLsizei>(source->Height()),
               GL_BGRA, GL_UNSIGNED_BYTE, pixels);
  return kD3dOk;
}

// Readies GL for a draw; false means the bound targets cannot form a framebuffer and the draw
// should not happen.
bool GlDevice::PrepareDraw() {
  if (!framebuffers_.Bind(targets_, objects_)) return false;
  // Render states are flushed after the framebuffer is bound, ahead of the vertex array,
  // fixed-stage uploads and textures.
  states_.Flush();
  glBindVertexArray(vertexArray_);
  fixed_.Upload();
  BindTextures();
  return true;
}

}  // namespace platform
