/*
 * Checks the GL-backed Direct3D-style provider and device against the behaviour the framework
 * relies on. The tests cover provider creation and counting, caps and format queries, argument
 * checks at creation, clears and their clipping, scenes, presents and PNG snapshots, surface
 * reference counts, buffer locks, and the mapping of render states to GL state. Most tests run on
 * the fixture's device and look at results either by reading pixels back or by querying GL
 * directly. Render states are pushed to GL by PrepareDraw, so the state tests call it before each
 * query.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/video/GlRenderStates.h"
#include "tests/platform/video/GlDeviceFixture.h"

using namespace platform;

namespace {

constexpr uint32_t kAll = kClearTarget | kClearZBuffer | kClearStencil;

// A glGetIntegerv query that yields 0 when GL writes nothing, as it does for a query it rejects;
// Float below works the same way.
GLint Integer(GLenum name) {
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

float Float(GLenum name) {
  GLfloat value = 0;
  glGetFloatv(name, &value);
  return value;
}

// Decoded pixels, three bytes per pixel, row by row from the top. At packs them into an opaque
// 0xFFRRGGBB word so they compare with read-back words; for example the bytes 44 55 66 hex give
// 0xFF445566.
struct PngImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgb;
  uint32_t At(uint32_t x, uint32_t y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return 0xFF000000u | p[0] << 16 | p[1] << 8 | p[2];
  }
};

// Uses libpng's simplified API, which needs a zeroed struct with the version set. The format is
// set after the header is read so libpng converts to 8-bit RGB. PNG_IMAGE_SIZE is taken after that
// because it depends on the format, and a row stride of 0 asks for packed rows. Returns false if
// the file can't be opened or decoded.
bool ReadPng(const std::string& path, PngImage* out) {
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
  image.format = PNG_FORMAT_RGB;
  out->width = image.width;
  out->height = image.height;
  out->rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr) != 0;
}

}  // namespace

TEST(Direct3DCreate9, AcceptsOnlySdkVersion32AndReturnsAnInstalledProvider) {
  EXPECT_EQ(Direct3DCreate9(31), nullptr);

  // A provider whose every call fails; only its identity matters here.
  struct Fake : Direct3D {
    HResult GetDeviceCaps(uint32_t, uint32_t, DeviceCaps*) override { return kD3dFail; }
    HResult GetAdapterDisplayMode(uint32_t, DisplayMode*) override { return kD3dFail; }
    HResult CheckDeviceFormat(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                              uint32_t) override {
      return kD3dFail;
    }
    HResult CreateDevice(uint32_t, uint32_t, uintptr_t, uint32_t, PresentParameters*,
                         Device**) override {
      return kD3dFail;
    }
    void ReleaseDevice(Device*) override {}
  } fake;
  // An installed provider is handed back as it is, and clearing it with nullptr makes
  // Direct3DCreate9 fall back to its own provider.
  SetDirect3DProvider(&fake);
  EXPECT_EQ(Direct3DCreate9(kD3dSdkVersion), &fake);
  ReleaseDirect3D(&fake);  // the test's own object: left alone
  SetDirect3DProvider(nullptr);

  // This test has no fixture, so it sets headless itself and resets the settings at the end.
  Settings().headless = true;
  Direct3D* first = Direct3DCreate9(kD3dSdkVersion);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, &fake);
  EXPECT_EQ(Direct3DCreate9(kD3dSdkVersion), first);  // one GL provider, counted users
  // Two creates and two releases, so the count ends where it began.
  ReleaseDirect3D(first);
  ReleaseDirect3D(first);
  Settings() = LaunchSettings{};
}

TEST_F(GlDeviceTest, ProviderReportsTheCapsAndDesktopModeTheFrameworkReads) {
  DeviceCaps caps;
  ASSERT_EQ(d3d_->GetDeviceCaps(0, kDevTypeHal, &caps), kD3dOk);
  EXPECT_TRUE(caps.devCaps & kDevCapsHwTransformAndLight);
  EXPECT_EQ(caps.vertexShaderVersion, 0xFFFE0300u);
  EXPECT_EQ(caps.pixelShaderVersion, 0xFFFF0300u);
  EXPECT_EQ(caps.numSimultaneousRTs, 4u);
  EXPECT_EQ(caps.maxSimultaneousTextures, 16u);
  EXPECT_EQ(caps.maxStreams, 16u);
  DeviceCaps deviceCaps;
  ASSERT_EQ(device_->GetDeviceCaps(&deviceCaps), kD3dOk);
  // The device must report exactly the provider's caps; memcmp compares the two structs byte for
  // byte.
  EXPECT_EQ(std::memcmp(&caps, &deviceCaps, sizeof(caps)), 0);
  // Only adapter 0 exists here: adapter 1 is an invalid call.
  EXPECT_EQ(d3d_->GetDeviceCaps(1, kDevTypeHal, &caps), kD3dErrInvalidCall);

  DisplayMode mode;
  ASSERT_EQ(d3d_->GetAdapterDisplayMode(0, &mode), kD3dOk);
  EXPECT_GT(mode.width, 0u);
  EXPECT_GT(mode.height, 0u);
  EXPECT_EQ(mode.refreshRate, 60u);
  EXPECT_EQ(mode.format, kFmtX8R8G8B8);
}

TEST_F(GlDeviceTest, CheckDeviceFormatKnowsDepthAndTargetFormats) {
  struct Case {
    uint32_t usage, type, format;
    HResult expected;
  };
  // Depth usage takes the two depth formats but not a colour one. Render-target textures take the
  // float formats but not a depth one. An unknown format code is not available.
  const Case cases[] = {
      {kUsageDepthStencil, kResourceTypeSurface, kFmtD24S8, kD3dOk},
      {kUsageDepthStencil, kResourceTypeSurface, kFmtD16, kD3dOk},
      {kUsageDepthStencil, kResourceTypeSurface, kFmtA8R8G8B8, kD3dErrNotAvailable},
      {kUsageRenderTarget, kResourceTypeTexture, kFmtR32F, kD3dOk},
      {kUsageRenderTarget, kResourceTypeTexture, kFmtA16B16G16R16F, kD3dOk},
      {kUsageRenderTarget, kResourceTypeTexture, kFmtD24S8, kD3dErrNotAvailable},
      {0, kResourceTypeTexture, 0x12345u, kD3dErrNotAvailable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(d3d_->CheckDeviceFormat(0, kDevTypeHal, kFmtX8R8G8B8, c.usage, c.type, c.format),
              c.expected);
  }
}

TEST_F(GlDeviceTest, CreationShowsTheWindowAtTheBackBufferSizeAndFillsTheParameters) {
  SDL_Window* window = SdlWindowOf(window_);
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window, &width, &height);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN);
  EXPECT_EQ(params_.backBufferCount, 1u);  // 0 becomes 1
  EXPECT_EQ(device_->TestCooperativeLevel(), kD3dOk);
  EXPECT_FALSE(gl_->UsesVsync());  // headless runs are not paced
  EXPECT_FALSE(gl_->UsesLimiter());
}

// The fixture's device is released first because only one device may exist at a time. device_ is
// set to null so TearDown skips it until a new one is made.
TEST_F(GlDeviceTest, CreateDeviceRejectsBadArguments) {
  d3d_->ReleaseDevice(device_);
  device_ = nullptr;
  struct Case {
    const char* name;
    void (*change)(PresentParameters*);
  };
  const Case cases[] = {
      {"back-buffer format", [](PresentParameters* p) { p->backBufferFormat = kFmtR32F; }},
      {"four back buffers", [](PresentParameters* p) { p->backBufferCount = 4; }},
      {"multisampling", [](PresentParameters* p) { p->multiSampleType = 4; }},
      {"swap effect", [](PresentParameters* p) { p->swapEffect = 9; }},
      {"depth format", [](PresentParameters* p) { p->autoDepthStencilFormat = kFmtX8R8G8B8; }},
      {"interval", [](PresentParameters* p) { p->presentationInterval = 7; }},
      {"huge size", [](PresentParameters* p) { p->backBufferWidth = 1u << 20; }},
  };
  Device* device = nullptr;
  // Each case starts from valid parameters and spoils one field, so the refusal comes from that
  // field alone; 1 << 20 is 1048576 pixels wide. The output pointer must stay null after each
  // refusal.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PresentParameters params = GameParameters(640, 480);
    c.change(&params);
    EXPECT_EQ(d3d_->CreateDevice(0, kDevTypeHal, window_, kCreateHardwareVertexProcessing,
                                 &params, &device),
              kD3dErrInvalidCall);
    EXPECT_EQ(device, nullptr);
  }
  PresentParameters params = GameParameters(640, 480);
  // Window handle 0, no vertex-processing flag, and both flags together are each refused.
  EXPECT_EQ(d3d_->CreateDevice(0, kDevTypeHal, 0, kCreateHardwareVertexProcessing, &params,
                               &device),
            kD3dErrInvalidCall);
  EXPECT_EQ(d3d_->CreateDevice(0, kDevTypeHal, window_, 0, &params, &device), kD3dErrInvalidCall);
  EXPECT_EQ(d3d_->CreateDevice(0, kDevTypeHal, window_,
                               kCreateHardwareVertexProcessing | kCreateSoftwareVertexProcessing,
                               &params, &device),
            kD3dErrInvalidCall);

  // One device at a time.
  ASSERT_EQ(d3d_->CreateDevice(0, kDevTypeHal, window_, kCreateSoftwareVertexProcessing, &params,
                               &device_),
            kD3dOk);
  // gl_ must follow device_ so the fixture's helpers use the new device.
  gl_ = static_cast<GlDevice*>(device_);
  // A second device while one exists is not available, a different code from the invalid calls
  // above.
  EXPECT_EQ(d3d_->CreateDevice(0, kDevTypeHal, window_, kCreateHardwareVertexProcessing, &params,
                               &device),
            kD3dErrNotAvailable);
}

TEST_F(GlDeviceTest, ClearFillsTheBackBufferWhichHasNoAlpha) {
  ClearTo(0xFF336699u);
  std::vector<uint32_t> pixels = ReadBackBuffer();
  EXPECT_EQ(At(pixels, 0, 0), 0xFF336699u);
  EXPECT_EQ(At(pixels, 639, 479), 0xFF336699u);

  ClearTo(0x00102030u);  // the alpha of the colour has nowhere to go
  pixels = ReadBackBuffer();
  EXPECT_EQ(At(pixels, 320, 240), 0xFF102030u);
  EXPECT_EQ(device_->Present(), kD3dOk);
  // PresentedFrames counts every present, even one with no scene: one present here gives 1.
  EXPECT_EQ(gl_->PresentedFrames(), 1u);
}

TEST_F(GlDeviceTest, ClearCutsRectanglesToTheViewportWithRowsFromTheTop) {
  ClearTo(kBlack);
  // The viewport covers x 100 to 299 and y 50 to 149, rows counted from the top.
  ASSERT_EQ(device_->SetViewport({100, 50, 200, 100, 0.0f, 1.0f}), kD3dOk);
  // With no rectangles the clear fills only the viewport, leaving the black around it.
  ASSERT_EQ(device_->Clear(0, nullptr, kClearTarget, 0xFFFF0000u, 1.0f, 0), kD3dOk);
  // Right and bottom are exclusive. The rectangle spans x 0 to 149 and y 0 to 59; cut to the
  // viewport, it leaves x 100 to 149 and y 50 to 59, as the probes at (149, 59) and (150, 59)
  // show.
  const Rect rect = {0, 0, 150, 60};
  ASSERT_EQ(device_->Clear(1, &rect, kClearTarget, 0xFF00FF00u, 1.0f, 0), kD3dOk);

  const std::vector<uint32_t> pixels = ReadBackBuffer();
  struct Probe {
    uint32_t x, y, expected;
  };
  const Probe probes[] = {
      {100, 50, 0xFF00FF00u}, {149, 59, 0xFF00FF00u},  // rectangle cut to the viewport
      {150, 59, 0xFFFF0000u}, {100, 60, 0xFFFF0000u},  // rest of the viewport
      {299, 149, 0xFFFF0000u},                         // its bottom-right pixel
      {99, 50, kBlack},       {100, 49, kBlack},       // outside
      {300, 149, kBlack},     {299, 150, kBlack},      {0, 0, kBlack},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
    EXPECT_EQ(At(pixels, p.x, p.y), p.expected);
  }
}

TEST_F(GlDeviceTest, ClearIgnoresTheWriteMasksAndLeavesThemAsSet) {
  ClearTo(kBlack);
  // All three write masks are zeroed, yet the clear below still writes. Afterwards GL must hold
  // the masks as set and no scissor test, so nothing from the clear's own state leaks into later
  // draws.
  ASSERT_EQ(device_->SetRenderState(kRsColorWriteEnable, 0), kD3dOk);
  ASSERT_EQ(device_->SetRenderState(kRsZWriteEnable, 0), kD3dOk);
  ASSERT_EQ(device_->SetRenderState(kRsStencilWriteMask, 0), kD3dOk);
  ClearTo(0xFF204060u);
  EXPECT_EQ(ReadBackBuffer()[0], 0xFF204060u);

  GLboolean color[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
  glGetBooleani_v(GL_COLOR_WRITEMASK, 0, color);
  EXPECT_FALSE(color[0] || color[1] || color[2] || color[3]);
  EXPECT_EQ(Integer(GL_DEPTH_WRITEMASK), GL_FALSE);
  EXPECT_EQ(Integer(GL_STENCIL_WRITEMASK), 0);
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(GlDeviceTest, ClearChecksItsArgumentsAndTheDepthSurface) {
  const Rect rect = {0, 0, 1, 1};
  // No flags, a count with no rectangles, and rectangles with a zero count are each invalid.
  EXPECT_EQ(device_->Clear(0, nullptr, 0, 0, 1.0f, 0), kD3dErrInvalidCall);
  EXPECT_EQ(device_->Clear(1, nullptr, kClearTarget, 0, 1.0f, 0), kD3dErrInvalidCall);
  EXPECT_EQ(device_->Clear(0, &rect, kClearTarget, 0, 1.0f, 0), kD3dErrInvalidCall);

  ObjectId depth = 0;
  // Get adds a reference to the depth surface; ReleaseObject drops it once the surface is bound
  // again.
  ASSERT_EQ(device_->GetDepthStencilSurface(&depth), kD3dOk);
  ASSERT_EQ(device_->SetDepthStencilSurface(0), kD3dOk);
  // With no depth surface bound, depth and stencil clears are refused while a colour clear still
  // works.
  EXPECT_EQ(device_->Clear(0, nullptr, kClearZBuffer, 0, 1.0f, 0), kD3dErrInvalidCall);
  EXPECT_EQ(device_->Clear(0, nullptr, kClearStencil, 0, 1.0f, 0), kD3dErrInvalidCall);
  EXPECT_EQ(device_->Clear(0, nullptr, kClearTarget, 0, 1.0f, 0), kD3dOk);
  ASSERT_EQ(device_->SetDepthStencilSurface(depth), kD3dOk);
  device_->ReleaseObject(depth);
  EXPECT_EQ(device_->Clear(0, nullptr, kAll, 0, 1.0f, 0), kD3dOk);

  // A D16 depth surface has no stencil to clear.
  PresentParameters params = GameParameters(640, 480);
  params.autoDepthStencilFormat = kFmtD16;
  ASSERT_EQ(device_->Reset(params), kD3dOk);
  EXPECT_EQ(device_->Clear(0, nullptr, kClearStencil, 0, 1.0f, 0), kD3dErrInvalidCall);
  EXPECT_EQ(device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0, 1.0f, 0), kD3dOk);
}

// Frames are the presents of a drawn scene: the present before the first scene (the game
// shows the screen cleared at creation so) is none, so frame k is the k-th scene drawn.
TEST_F(GlDeviceTest, PresentWritesASnapshotEveryKthFrameTopRowFirst) {
  // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable array.
  char pattern[] = "/tmp/vorlax-snapshots-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  Settings().snapshotDir = dir;
  // With snapshotEvery 2, only frames 2 and 4 are written, named with six digits.
  Settings().snapshotEvery = 2;

  // This present has no scene, so it is not a frame, though PresentedFrames counts it: four scenes
  // give frames 1 to 4 but five presents.
  ClearTo(0xFF000000u);
  ASSERT_EQ(device_->Present(), kD3dOk);
  const uint32_t colors[] = {0xFF112233u, 0xFF445566u, 0xFF778899u, 0xFFAABBCCu};
  const Rect corner = {0, 0, 10, 10};
  for (uint32_t color : colors) {
    ASSERT_EQ(device_->BeginScene(), kD3dOk);
    ClearTo(color);
    // A white 10 × 10 square at the top-left shows which row the PNG stores first.
    ASSERT_EQ(device_->Clear(1, &corner, kClearTarget, 0xFFFFFFFFu, 1.0f, 0), kD3dOk);
    ASSERT_EQ(device_->EndScene(), kD3dOk);
    ASSERT_EQ(device_->Present(), kD3dOk);
  }
  EXPECT_EQ(gl_->PresentedFrames(), 5u);

  EXPECT_FALSE(std::filesystem::exists(dir + "/frame-000001.png"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/frame-000003.png"));
  PngImage image;
  ASSERT_TRUE(ReadPng(dir + "/frame-000002.png", &image));
  EXPECT_EQ(image.width, 640u);
  EXPECT_EQ(image.height, 480u);
  EXPECT_EQ(image.At(0, 0), 0xFFFFFFFFu);
  // Frame 2 is the second colour; (10, 10) is just outside the white square.
  EXPECT_EQ(image.At(10, 10), 0xFF445566u);
  EXPECT_EQ(image.At(639, 479), 0xFF445566u);
  ASSERT_TRUE(ReadPng(dir + "/frame-000004.png", &image));
  EXPECT_EQ(image.At(639, 479), 0xFFAABBCCu);
  std::filesystem::remove_all(dir);
}

TEST_F(GlDeviceTest, ASnapshotFolderThatDoesNotExistIsMade) {
  char pattern[] = "/tmp/vorlax-snapshots-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string root = pattern;
  // Two levels of this path do not exist yet; the present must create both before writing the
  // frame.
  Settings().snapshotDir = root + "/new/inner";
  Settings().snapshotEvery = 1;
  ASSERT_EQ(device_->BeginScene(), kD3dOk);
  ClearTo(0xFF336699u);
  ASSERT_EQ(device_->EndScene(), kD3dOk);
  ASSERT_EQ(device_->Present(), kD3dOk);
  PngImage image;
  EXPECT_TRUE(ReadPng(root + "/new/inner/frame-000001.png", &image));
  std::filesystem::remove_all(root);
}

TEST_F(GlDeviceTest, TheWindowIsCentredOnTheDisplayOnceItHasItsSize) {
  SDL_Window* window = SdlWindowOf(window_);
  SDL_Rect bounds;
  // A negative display index means an error; std::max falls back to display 0.
  ASSERT_EQ(SDL_GetDisplayUsableBounds(std::max(SDL_GetWindowDisplayIndex(window), 0), &bounds),
            0);
  ASSERT_GE(bounds.w, 640);
  ASSERT_GE(bounds.h, 480);
  int x = 0;
  int y = 0;
  SDL_GetWindowPosition(window, &x, &y);
  // Integer division rounds the centring down. For example, usable bounds of 1921 × 1040 at (0, 0)
  // give x = (1921 − 640) / 2 = 640 and y = (1040 − 480) / 2 = 280.
  EXPECT_EQ(x, bounds.x + (bounds.w - 640) / 2);
  EXPECT_EQ(y, bounds.y + (bounds.h - 480) / 2);
}

TEST_F(GlDeviceTest, ScenesDoNotNestAndPresentWaitsForTheSceneToEnd) {
  // EndScene with no open scene, a nested BeginScene, and Present inside a scene are each invalid.
  // The refused calls leave the scene as it was, so the EndScene and Present after them succeed.
  EXPECT_EQ(device_->EndScene(), kD3dErrInvalidCall);
  ASSERT_EQ(device_->BeginScene(), kD3dOk);
  EXPECT_EQ(device_->BeginScene(), kD3dErrInvalidCall);
  EXPECT_EQ(device_->Present(), kD3dErrInvalidCall);
  ASSERT_EQ(device_->EndScene(), kD3dOk);
  EXPECT_EQ(device_->Present(), kD3dOk);
}

TEST_F(GlDeviceTest, TargetsAreCountedAndCheckedAsInDirect3D) {
  // The framework's frame: fetch both surfaces, play, restore them, release them.
  ObjectId target = 0;
  ObjectId depth = 0;
  ASSERT_EQ(device_->GetRenderTarget(0, &target), kD3dOk);
  ASSERT_EQ(device_->GetDepthStencilSurface(&depth), kD3dOk);
  EXPECT_EQ(target, gl_->BackBuffer());
  // The counts are taken after Get has added its references. So setting the surface that is
  // already bound adds none, and one release leaves one fewer.
  const uint32_t targetRefs = gl_->RefCount(target);
  const uint32_t depthRefs = gl_->RefCount(depth);
  EXPECT_EQ(device_->SetRenderTarget(0, target), kD3dOk);
  EXPECT_EQ(device_->SetDepthStencilSurface(depth), kD3dOk);
  device_->ReleaseObject(target);
  device_->ReleaseObject(depth);
  EXPECT_EQ(gl_->RefCount(target), targetRefs - 1);
  EXPECT_EQ(gl_->RefCount(depth), depthRefs - 1);

  // The output is zeroed when nothing is bound at target 1, not left at 123.
  ObjectId none = 123;
  EXPECT_EQ(device_->GetRenderTarget(1, &none), kD3dErrNotFound);
  EXPECT_EQ(none, 0u);
  // Index 4 is past the four targets, and target 0 cannot be unbound. A depth surface or an
  // unknown id is no colour target, and a colour surface is no depth surface.
  EXPECT_EQ(device_->GetRenderTarget(4, &none), kD3dErrInvalidCall);
  EXPECT_EQ(device_->SetRenderTarget(0, 0), kD3dErrInvalidCall);
  EXPECT_EQ(device_->SetRenderTarget(4, target), kD3dErrInvalidCall);
  EXPECT_EQ(device_->SetRenderTarget(1, depth), kD3dErrInvalidCall);
  EXPECT_EQ(device_->SetRenderTarget(1, 0x00FF0001u), kD3dErrInvalidCall);
  EXPECT_EQ(device_->SetDepthStencilSurface(target), kD3dErrInvalidCall);
  // Unbinding target 1 and the depth surface with 0 is allowed.
  EXPECT_EQ(device_->SetRenderTarget(1, 0), kD3dOk);
  EXPECT_EQ(device_->SetDepthStencilSurface(0), kD3dOk);
  EXPECT_EQ(device_->GetDepthStencilSurface(&none), kD3dErrNotFound);
  EXPECT_EQ(gl_->RefCount(depth), depthRefs - 2);  // only the device's own reference is left
}

TEST_F(GlDeviceTest, ViewportStaysInsideTargetZeroAndFollowsItsChange) {
  // 600 + 41 = 641 exceeds the width and 470 + 11 = 481 exceeds the height. 0xFFFFFFF0 + 0x20
  // wraps to 0x10 in 32 bits, and that must be refused as well.
  EXPECT_EQ(device_->SetViewport({600, 0, 41, 10, 0.0f, 1.0f}), kD3dErrInvalidCall);
  EXPECT_EQ(device_->SetViewport({0, 470, 10, 11, 0.0f, 1.0f}), kD3dErrInvalidCall);
  EXPECT_EQ(device_->SetViewport({0xFFFFFFF0u, 0, 0x20, 10, 0.0f, 1.0f}), kD3dErrInvalidCall);
  ASSERT_EQ(device_->SetViewport({10, 20, 300, 200, 0.5f, 1.0f}), kD3dOk);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[0], 10);
  EXPECT_EQ(viewport[1], 20);  // rows count from the top in every framebuffer
  EXPECT_EQ(viewport[2], 300);
  EXPECT_EQ(viewport[3], 200);
  GLfloat range[2] = {};
  // The viewport's minZ and maxZ become GL's depth range.
  glGetFloatv(GL_DEPTH_RANGE, range);
  EXPECT_FLOAT_EQ(range[0], 0.5f);
  EXPECT_FLOAT_EQ(range[1], 1.0f);

  // Setting target 0 again covers it whole.
  ASSERT_EQ(device_->SetRenderTarget(0, gl_->BackBuffer()), kD3dOk);
  // The 300 × 200 viewport at (10, 20) is replaced by the whole 640 × 480 target.
  EXPECT_EQ(gl_->CurrentViewport().width, 640u);
  EXPECT_EQ(gl_->CurrentViewport().height, 480u);
  EXPECT_EQ(gl_->CurrentViewport().x, 0u);
}

TEST_F(GlDeviceTest, TheCommandPlayersStateResetSucceeds) {
  // Replays the unbinding a command player does on reset: targets from 1, every texture stage and
  // stream, then depth, indices, shaders and declaration, each with 0. The counts are taken from
  // the device's own caps.
  DeviceCaps caps;
  ASSERT_EQ(device_->GetDeviceCaps(&caps), kD3dOk);
  for (uint32_t i = 1; i < caps.numSimultaneousRTs; ++i) {
    EXPECT_EQ(device_->SetRenderTarget(i, 0), kD3dOk);
  }
  for (uint32_t i = 0; i < caps.maxSimultaneousTextures; ++i) {
    EXPECT_EQ(device_->SetTexture(i, 0), kD3dOk);
  }
  for (uint32_t i = 0; i < caps.maxStreams; ++i) {
    EXPECT_EQ(device_->SetStreamSource(i, 0, 0, 0), kD3dOk);
  }
  EXPECT_EQ(device_->SetDepthStencilSurface(0), kD3dOk);
  EXPECT_EQ(device_->SetIndices(0), kD3dOk);
  EXPECT_EQ(device_->SetPixelShader(0), kD3dOk);
  EXPECT_EQ(device_->SetVertexShader(0), kD3dOk);
  EXPECT_EQ(device_->SetVertexDeclaration(0), kD3dOk);
}

TEST_F(GlDeviceTest, DrawsWithoutShadersDrawNothing) {
  // With no shader bound, draws of client or bound data succeed yet leave the grey clear
  // untouched.
  ClearTo(0xFF808080u);
  const float quad[4][4] = {{-1, -1, 0, 1}, {1, -1, 0, 1}, {1, 1, 0, 1}, {-1, 1, 0, 1}};
  const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
  EXPECT_EQ(device_->DrawPrimitiveUP(kPrimTriangleFan, 2, quad, 16), kD3dOk);
  EXPECT_EQ(device_->DrawIndexedPrimitiveUP(kPrimTriangleList, 0, 4, 2, indices, quad, 16),
            kD3dOk);
  EXPECT_EQ(device_->DrawPrimitive(kPrimTriangleList, 0, 2), kD3dOk);
  EXPECT_EQ(device_->DrawIndexedPrimitive(kPrimTriangleList, 0, 0, 4, 0, 2), kD3dOk);
  EXPECT_EQ(ReadBackBuffer()[320 * 640 + 240], 0xFF808080u);

  // Null vertex data, a zero stride, null indices and an unknown primitive type are refused.
  EXPECT_EQ(device_->DrawPrimitiveUP(kPrimTriangleFan, 2, nullptr, 16), kD3dErrInvalidCall);
  EXPECT_EQ(device_->DrawPrimitiveUP(kPrimTriangleFan, 2, quad, 0), kD3dErrInvalidCall);
  EXPECT_EQ(device_->DrawIndexedPrimitiveUP(kPrimTriangleList, 0, 4, 2, nullptr, quad, 16),
            kD3dErrInvalidCall);
  EXPECT_EQ(device_->DrawPrimitive(7, 0, 2), kD3dErrInvalidCall);
  EXPECT_EQ(gl_->LookupEffect(1), nullptr);
}

// A locked range reaches the GL buffer when unlocked; a dynamic buffer locked with the discard
// flag gets new storage, which still holds the bytes outside the locked range.
TEST_F(GlDeviceTest, UnlockedRangesReachTheGlBufferWithOrWithoutDiscard) {
  // Runs once for a static and once for a dynamic buffer; both must end with the same bytes.
  for (const uint32_t usage : {0u, kUsageDynamic}) {
    ObjectId buffer = 0;
    ASSERT_EQ(device_->CreateVertexBuffer(16, usage, 0, kPoolDefault, &buffer), kD3dOk);
    void* data = nullptr;
    // Offset 0 and size 0 lock the whole 16 bytes.
    ASSERT_EQ(device_->LockBuffer(buffer, 0, 0, &data, 0), kD3dOk);
    for (uint8_t i = 0; i < 16; ++i) static_cast<uint8_t*>(data)[i] = static_cast<uint8_t>(i + 1);
    ASSERT_EQ(device_->UnlockBuffer(buffer), kD3dOk);
    // The pointer returned is the start of the range, so writing data[0..3] changes bytes 4 to 7
    // of the buffer.
    ASSERT_EQ(device_->LockBuffer(buffer, 4, 4, &data, kLockDiscard), kD3dOk);
    std::memset(data, 0xAA, 4);
    ASSERT_EQ(device_->UnlockBuffer(buffer), kD3dOk);
    uint8_t read[16] = {};
    ASSERT_EQ(gl_->ReadBuffer(buffer, read, 16), kD3dOk);
    // Only bytes 4 to 7, counted from 0, change to 0xAA; the rest keep the values from the first
    // lock.
    const uint8_t expected[16] = {1, 2, 3, 4, 0xAA, 0xAA, 0xAA, 0xAA, 9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_EQ(std::memcmp(read, expected, 16), 0) << "usage " << usage;
    device_->ReleaseObject(buffer);
  }
}

TEST_F(GlDeviceTest, BindingsAndRegistersAreChecked) {
  const float registers[8] = {};
  const int32_t flags[2] = {1, 0};
  const ObjectId surface = gl_->BackBuffer();
  // Vertex float constants end at register 255 and pixel ones at 223, so one register at those
  // starts fits and one more fails.
  EXPECT_EQ(device_->SetVertexShaderConstantF(255, registers, 1), kD3dOk);
  EXPECT_EQ(device_->SetVertexShaderConstantF(255, registers, 2), kD3dErrInvalidCall);
  EXPECT_EQ(device_->SetPixelShaderConstantF(223, registers, 1), kD3dOk);
  EXPECT_EQ(device_->SetPixelShaderConstantF(224, registers, 1), kD3dErrInvalidCall);
  // 14 + 2 vertex flags fit, but 15 + 2 pixel flags do not. A null array is refused unless the
  // count is 0.
  EXPECT_EQ(device_->SetVertexShaderConstantB(14, flags, 2), kD3dOk);
  EXPECT_EQ(device_->SetPixelShaderConstantB(15, flags, 2), kD3dErrInvalidCall);
  EXPECT_EQ(device_->SetVertexShaderConstantI(0, nullptr, 1), kD3dErrInvalidCall);
  EXPECT_EQ(device_->SetPixelShaderConstantI(0, nullptr, 0), kD3dOk);

  EXPECT_EQ(device_->SetSamplerState(12, kSampMinFilter, kTexFilterLinear), kD3dOk);
  // Sampler 257 is accepted while 16 is not; sampler state type 14 is refused.
  EXPECT_EQ(device_->SetSamplerState(257, kSampAddressU, kTexAddressClamp), kD3dOk);
  EXPECT_EQ(device_->SetSamplerState(16, kSampMinFilter, kTexFilterLinear), kD3dErrInvalidCall);
  EXPECT_EQ(device_->SetSamplerState(0, 14, 0), kD3dErrInvalidCall);
  EXPECT_EQ(device_->SetTexture(257, 0), kD3dOk);
  EXPECT_EQ(device_->SetTexture(16, 0), kD3dErrInvalidCall);
  EXPECT_EQ(device_->SetTexture(0, surface), kD3dErrInvalidCall);  // a surface is no texture
  // Stream 16 is past the 16 streams. A surface id is refused wherever a buffer, shader or
  // declaration is expected.
  EXPECT_EQ(device_->SetStreamSource(16, 0, 0, 0), kD3dErrInvalidCall);
  EXPECT_EQ(device_->SetStreamSource(0, surface, 0, 16), kD3dErrInvalidCall);
  EXPECT_EQ(device_->SetIndices(surface), kD3dErrInvalidCall);
  EXPECT_EQ(device_->SetVertexShader(surface), kD3dErrInvalidCall);
  EXPECT_EQ(device_->SetPixelShader(surface), kD3dErrInvalidCall);
  EXPECT_EQ(device_->SetVertexDeclaration(surface), kD3dErrInvalidCall);
  EXPECT_EQ(device_->SetFVF(0x142), kD3dOk);
  EXPECT_EQ(device_->SetTextureStageState(7, 32, 1), kD3dOk);
  EXPECT_EQ(device_->SetTextureStageState(8, 1, 1), kD3dErrInvalidCall);

  const float plane[4] = {1, 0, 0, 0};
  // Clip planes 0 to 5 exist; plane 6 and a null plane are refused.
  EXPECT_EQ(device_->SetClipPlane(5, plane), kD3dOk);
  EXPECT_EQ(device_->SetClipPlane(6, plane), kD3dErrInvalidCall);
  EXPECT_EQ(device_->SetClipPlane(0, nullptr), kD3dErrInvalidCall);
  const float matrix[16] = {};
  EXPECT_EQ(device_->SetTransform(kTransformWorld, matrix), kD3dOk);
  EXPECT_EQ(device_->SetTransform(kTransformProjection, matrix), kD3dOk);
  // Transform type 1 is refused, as are null matrix, material and light pointers.
  EXPECT_EQ(device_->SetTransform(1, matrix), kD3dErrInvalidCall);
  EXPECT_EQ(device_->SetTransform(kTransformView, nullptr), kD3dErrInvalidCall);
  EXPECT_EQ(device_->SetMaterial(nullptr), kD3dErrInvalidCall);
  EXPECT_EQ(device_->SetLight(0, nullptr), kD3dErrInvalidCall);
  EXPECT_EQ(device_->LightEnable(0, 1), kD3dOk);
  EXPECT_EQ(device_->SetRenderState(GlRenderStates::kCount, 0), kD3dErrInvalidCall);
}

TEST_F(GlDeviceTest, ShowCursorReportsThePreviousVisibility) {
  // The first call only hides the cursor, so the next two see 0 and then 1.
  device_->ShowCursor(0);
  EXPECT_EQ(device_->ShowCursor(1), 0);
  EXPECT_EQ(device_->ShowCursor(0), 1);
}

TEST_F(GlDeviceTest, ResetResizesTheBackBufferAndRestoresDefaultStates) {
  ASSERT_EQ(device_->SetRenderState(kRsZFunc, kCmpAlways), kD3dOk);
  ASSERT_EQ(device_->SetRenderState(kRsCullMode, kCullNone), kD3dOk);
  ASSERT_EQ(device_->SetViewport({0, 0, 10, 10, 0.0f, 1.0f}), kD3dOk);

  // Reset shrinks the device to 320 × 240 and brings back the default depth function and culling
  // that the states above changed.
  ASSERT_EQ(device_->Reset(GameParameters(320, 240)), kD3dOk);
  EXPECT_EQ(Integer(GL_DEPTH_FUNC), GL_LEQUAL);
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  EXPECT_EQ(gl_->CurrentViewport().width, 320u);
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(SdlWindowOf(window_), &width, &height);
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 240);

  ASSERT_EQ(device_->Clear(0, nullptr, kAll, 0xFF010203u, 1.0f, 0), kD3dOk);
  // The back buffer is now 320 wide, so it is read directly rather than through At.
  std::vector<uint32_t> pixels(320 * 240);
  ASSERT_EQ(gl_->ReadSurface(gl_->BackBuffer(), pixels.data(), pixels.size()), kD3dOk);
  EXPECT_EQ(pixels.back(), 0xFF010203u);
  // A capacity that does not match the 320 × 240 surface is refused.
  EXPECT_EQ(gl_->ReadSurface(gl_->BackBuffer(), pixels.data(), 640 * 480), kD3dErrInvalidCall);
  EXPECT_EQ(device_->Present(), kD3dOk);

  PresentParameters bad = GameParameters(320, 240);
  bad.backBufferFormat = kFmtD16;
  // Reset refuses a depth format as the back-buffer format, as creation does.
  EXPECT_EQ(device_->Reset(bad), kD3dErrInvalidCall);
}

// Render states and the GL state they set.
TEST_F(GlDeviceTest, RenderStatesMapToGl) {
  // Each case sets one state and reads GL with either glIsEnabled or glGetIntegerv. The cases
  // share one device, so states from earlier cases stay in force; for example, culling is on when
  // the front-face cases run.
  enum Query { kEnabled, kInteger };
  struct Case {
    uint32_t state, value;
    Query query;
    GLenum name;
    GLint expected;
  };
  // kRsClipPlaneEnable is a bit mask: value 1 turns on distance 0 only, leaving distance 1 off,
  // and 0x20, bit 5, turns on distance 5.
  const Case cases[] = {
      {kRsZEnable, 0, kEnabled, GL_DEPTH_TEST, 0},
      {kRsZEnable, 1, kEnabled, GL_DEPTH_TEST, 1},
      {kRsZWriteEnable, 0, kInteger, GL_DEPTH_WRITEMASK, 0},
      {kRsZFunc, kCmpAlways, kInteger, GL_DEPTH_FUNC, GL_ALWAYS},
      {kRsZFunc, kCmpLessEqual, kInteger, GL_DEPTH_FUNC, GL_LEQUAL},
      {kRsCullMode, kCullNone, kEnabled, GL_CULL_FACE, 0},
      {kRsCullMode, kCullCw, kEnabled, GL_CULL_FACE, 1},
      {kRsCullMode, kCullCw, kInteger, GL_FRONT_FACE, GL_CW},
      {kRsCullMode, kCullCcw, kInteger, GL_FRONT_FACE, GL_CCW},
      {kRsAlphaBlendEnable, 1, kEnabled, GL_BLEND, 1},
      {kRsSrcBlend, 5, kInteger, GL_BLEND_SRC_RGB, GL_SRC_ALPHA},
      {kRsDestBlend, 6, kInteger, GL_BLEND_DST_RGB, GL_ONE_MINUS_SRC_ALPHA},
      {kRsBlendOp, 3, kInteger, GL_BLEND_EQUATION_RGB, GL_FUNC_REVERSE_SUBTRACT},
      {kRsSrcBlend, 12, kInteger, GL_BLEND_DST_RGB, GL_ONE_MINUS_SRC_ALPHA},  // both-src-alpha
      {kRsSrcBlend, 13, kInteger, GL_BLEND_SRC_RGB, GL_ONE_MINUS_SRC_ALPHA},
      {kRsSrcBlend, 13, kInteger, GL_BLEND_DST_RGB, GL_SRC_ALPHA},
      {kRsAlphaBlendEnable, 0, kEnabled, GL_BLEND, 0},
      {kRsStencilEnable, 1, kEnabled, GL_STENCIL_TEST, 1},
      {kRsStencilFunc, 3, kInteger, GL_STENCIL_FUNC, GL_EQUAL},
      {kRsStencilRef, 5, kInteger, GL_STENCIL_REF, 5},
      {kRsStencilMask, 0x0F, kInteger, GL_STENCIL_VALUE_MASK, 0x0F},
      {kRsStencilWriteMask, 0xF0, kInteger, GL_STENCIL_WRITEMASK, 0xF0},
      {kRsStencilFail, 4, kInteger, GL_STENCIL_FAIL, GL_INCR},
      {kRsStencilZFail, 7, kInteger, GL_STENCIL_PASS_DEPTH_FAIL, GL_INCR_WRAP},
      {kRsStencilPass, 3, kInteger, GL_STENCIL_PASS_DEPTH_PASS, GL_REPLACE},
      {kRsClipPlaneEnable, 1, kEnabled, GL_CLIP_DISTANCE0, 1},
      {kRsClipPlaneEnable, 1, kEnabled, GL_CLIP_DISTANCE1, 0},
      {kRsClipPlaneEnable, 0x20, kEnabled, GL_CLIP_DISTANCE5, 1},
      {kRsFillMode, 2, kInteger, GL_POLYGON_MODE, GL_LINE},
      {kRsFillMode, 3, kInteger, GL_POLYGON_MODE, GL_FILL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " = " << c.value);
    ASSERT_EQ(device_->SetRenderState(c.state, c.value), kD3dOk);
    ASSERT_TRUE(gl_->PrepareDraw());  // GL reads the stencil reference against the bound target
    const GLint actual = c.query == kEnabled ? glIsEnabled(c.name) : Integer(c.name);
    EXPECT_EQ(actual, c.expected);
  }
}

TEST_F(GlDeviceTest, SeparateAlphaBlendAppliesOnlyWhileState206IsOn) {
  // The command player's blend handler writes the alpha factors but never 206.
  const uint32_t states[][2] = {{kRsAlphaBlendEnable, 1}, {kRsBlendOp, 3},      {kRsSrcBlend, 5},
                                {kRsDestBlend, 6},        {kRsBlendOpAlpha, 1}, {kRsSrcBlendAlpha, 2},
                                {kRsDestBlendAlpha, 1}};
  // Separate alpha blending is still off, so the alpha factors and equation follow the colour ones
  // set here, not the alpha states.
  for (const auto& s : states) ASSERT_EQ(device_->SetRenderState(s[0], s[1]), kD3dOk);
  ASSERT_TRUE(gl_->PrepareDraw());  // render states reach GL at the next draw
  EXPECT_EQ(Integer(GL_BLEND_SRC_ALPHA), GL_SRC_ALPHA);
  EXPECT_EQ(Integer(GL_BLEND_DST_ALPHA), GL_ONE_MINUS_SRC_ALPHA);
  EXPECT_EQ(Integer(GL_BLEND_EQUATION_ALPHA), GL_FUNC_REVERSE_SUBTRACT);

  // With it on, the alpha states set above take effect while the colour source factor stays.
  ASSERT_EQ(device_->SetRenderState(kRsSeparateAlphaBlendEnable, 1), kD3dOk);
  ASSERT_TRUE(gl_->PrepareDraw());
  EXPECT_EQ(Integer(GL_BLEND_SRC_ALPHA), GL_ONE);
  EXPECT_EQ(Integer(GL_BLEND_DST_ALPHA), GL_ZERO);
  EXPECT_EQ(Integer(GL_BLEND_EQUATION_ALPHA), GL_FUNC_ADD);
  EXPECT_EQ(Integer(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);

  // Turning it off again puts the colour factors back on alpha.
  ASSERT_EQ(device_->SetRenderState(kRsSeparateAlphaBlendEnable, 0), kD3dOk);
  ASSERT_TRUE(gl_->PrepareDraw());
  EXPECT_EQ(Integer(GL_BLEND_SRC_ALPHA), GL_SRC_ALPHA);
}

TEST_F(GlDeviceTest, ColourWriteMasksArePerTarget) {
  struct Case {
    uint32_t state;
    GLuint index;
    uint32_t mask;
  };
  const Case cases[] = {{kRsColorWriteEnable, 0, 1},
                        {kRsColorWriteEnable1, 1, 8},
                        {kRsColorWriteEnable2, 2, 0},
                        {kRsColorWriteEnable3, 3, 7}};
  // Each state is a four-bit mask for one target, bit i for channel i in RGBA order. Mask 8 leaves
  // only alpha writable on target 1, and mask 7 leaves only red, green and blue on target 3.
  for (const Case& c : cases) ASSERT_EQ(device_->SetRenderState(c.state, c.mask), kD3dOk);
  ASSERT_TRUE(gl_->PrepareDraw());  // render states reach GL at the next draw
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    GLboolean rgba[4] = {};
    glGetBooleani_v(GL_COLOR_WRITEMASK, c.index, rgba);
    for (uint32_t channel = 0; channel < 4; ++channel) {
      EXPECT_EQ(rgba[channel] == GL_TRUE, (c.mask >> channel & 1) != 0) << "channel " << channel;
    }
  }
}

TEST_F(GlDeviceTest, DepthBiasAndBlendFactorMapToGl) {
  // Float states travel as their bit patterns, hence std::bit_cast.
  ASSERT_EQ(device_->SetRenderState(kRsDepthBias, std::bit_cast<uint32_t>(0.001f)), kD3dOk);
  ASSERT_EQ(device_->SetRenderState(kRsSlopeScaleDepthBias, std::bit_cast<uint32_t>(2.0f)),
            kD3dOk);
  ASSERT_TRUE(gl_->PrepareDraw());  // render states reach GL at the next draw
  EXPECT_TRUE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
  EXPECT_FLOAT_EQ(Float(GL_POLYGON_OFFSET_FACTOR), 2.0f);
  // The units are the bias times 2^24: 0.001 × 16777216 ≈ 16777.2, allowed to be one unit off.
  EXPECT_NEAR(Float(GL_POLYGON_OFFSET_UNITS), 0.001f * 16777216.0f, 1.0f);
  ASSERT_EQ(device_->SetRenderState(kRsDepthBias, 0), kD3dOk);
  ASSERT_EQ(device_->SetRenderState(kRsSlopeScaleDepthBias, 0), kD3dOk);
  ASSERT_TRUE(gl_->PrepareDraw());
  // With both biases 0 the polygon offset is switched off, not just set to 0.
  EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));

  // The factor is an ARGB word: 0x80FF0000 gives red 1, green 0 and alpha 0x80 / 255 = 128 / 255 ≈
  // 0.502.
  ASSERT_EQ(device_->SetRenderState(kRsBlendFactor, 0x80FF0000u), kD3dOk);
  ASSERT_TRUE(gl_->PrepareDraw());
  GLfloat color[4] = {};
  glGetFloatv(GL_BLEND_COLOR, color);
  EXPECT_FLOAT_EQ(color[0], 1.0f);
  EXPECT_FLOAT_EQ(color[1], 0.0f);
  EXPECT_NEAR(color[3], 128.0f / 255.0f, 1e-6f);
}
