/*
 * Tests render-target sizing and the render target pool. ComputeTargetSize turns a size mode, the
 * back-buffer size and a scale into a target size. The pool makes either a colour texture with its
 * surface or a depth-stencil surface, tags its handles with 242, holds at most kEntries live
 * targets and records a bind only for targets of a kind that can serve it. The fixture sets the
 * Renderer singleton's back buffer to 1280x720 and destroys every handle it made. The reset test
 * rebuilds targets against a new back buffer and a new scale.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/render/DeviceFixture.h"
#include "graphics/resource/RenderTargetPool.h"

using testing::ElementsAre;

TEST(RenderTargetSize, ModesAgainstTheBackBufferAndScale) {
  struct Case {
    int32_t mode;
    uint32_t backWidth, backHeight, scale, width, height;
    uint32_t expectWidth, expectHeight;
  };
  // Mode 2 halves the size (1280x720 to 640x360); modes 1 and -2 clamp to 1280x720 (see the
  // 1920x1080 and 1600x900 rows); mode -1 scales with 1024 as unity, so 896 gives 1280 x 896 /
  // 1024 = 1120 and 720 x 896 / 1024 = 630. A zero result is raised to 1, and mode 0 uses the
  // given width and height.
  const Case cases[] = {
      {1, 1280, 720, 1024, 0, 0, 1280, 720},
      {2, 1280, 720, 1024, 0, 0, 640, 360},
      {12, 1280, 720, 1024, 0, 0, 1, 1},          // never 0
      {40, 1280, 720, 1024, 0, 0, 1, 1},          // shifts past the width
      {-2, 1920, 1080, 1024, 0, 0, 1280, 720},    // clamped
      {-1, 1920, 1080, 1024, 0, 0, 1920, 1080},   // not clamped
      {-1, 1280, 720, 896, 0, 0, 1120, 630},
      {-1, 1280, 720, 0, 0, 0, 1, 1},
      {1, 1600, 900, 1024, 0, 0, 1280, 720},
      {0, 1280, 720, 1024, 512, 0, 512, 1},
      {-7, 1280, 720, 1024, 64, 32, 64, 32},       // a mode without a row: the given size
  };
  for (const Case& c : cases) {
    uint32_t width = 0;
    uint32_t height = 0;
    // The sizing takes two scale values, and each row passes its single scale for both.
    ComputeTargetSize(c.mode, c.width, c.height,
                      RenderTargetSizing{c.backWidth, c.backHeight, c.scale, c.scale}, &width,
                      &height);
    EXPECT_EQ(width, c.expectWidth) << "mode " << c.mode;
    EXPECT_EQ(height, c.expectHeight) << "mode " << c.mode;
  }
}

namespace {

class RenderTargetPoolTest : public DeviceTest {
 protected:
  // Sizing modes read the back-buffer size from the Renderer singleton, so each test starts from
  // 1280x720.
  RenderTargetPoolTest() {
    Renderer::Instance().backBufferWidth = 1280;
    Renderer::Instance().backBufferHeight = 720;
  }
  // Destroying every made handle empties the pool, and the back buffer is set back because the
  // reset test changes it to 640x480.
  ~RenderTargetPoolTest() override {
    for (uint32_t handle : made) pool.Destroy(handle);
    Renderer::Instance().backBufferWidth = 1280;
    Renderer::Instance().backBufferHeight = 720;
  }
  // Only successful handles are kept, so the destructor never destroys kInvalidResourceHandle.
  uint32_t Make(RenderTargetDesc desc) {
    const uint32_t handle = pool.Create(desc);
    if (handle != kInvalidResourceHandle) made.push_back(handle);
    return handle;
  }

  RenderTargetPool pool;
  std::vector<uint32_t> made;
};

std::string Id(platform::ObjectId id) { return std::to_string(id); }

}  // namespace

TEST_F(RenderTargetPoolTest, ColourAndDepthTargetsOfEveryFormat) {
  const uint32_t deviceFormats[] = {platform::kFmtA8R8G8B8, platform::kFmtR32F,
                                    platform::kFmtG16R16F, platform::kFmtA16B16G16R16F};
  // Format codes 0 to 3 map in order to the four device formats above.
  for (uint32_t code = 0; code < 4; ++code) {
    // The fields are kind, format code, size mode, width and height; mode 2 gives 640x360 from the
    // 1280x720 back buffer.
    const uint32_t handle = Make({kTargetColor, code, 2, 0, 0});
    ASSERT_NE(handle, kInvalidResourceHandle);
    EXPECT_EQ(handle >> 24, 242u);
    const RenderTarget* target = pool.Get(handle);
    EXPECT_EQ(device.FindTexture(target->texture)->format, deviceFormats[code]);
    EXPECT_EQ(device.FindTexture(target->texture)->usage, platform::kUsageRenderTarget);
    EXPECT_EQ(target->byteSize, 640u * 360u * 4u);
    // A colour target's surface belongs to its own texture, which is what BindAsColorTarget
    // records.
    EXPECT_EQ(device.Resource(target->surface)->texture, target->texture);
  }
  // Mode 0 takes the given 1280x1280, which lies beyond the back buffer.
  const uint32_t depth = Make({kTargetDepth, kTargetD24S8, 0, 1280, 1280});
  ASSERT_NE(depth, kInvalidResourceHandle);
  EXPECT_EQ(device.Resource(pool.Get(depth)->surface)->format, platform::kFmtD24S8);
  EXPECT_EQ(pool.LiveCount(), 5u);
}

TEST_F(RenderTargetPoolTest, FailuresLeaveNothingHalfMade) {
  // Kind 2 is neither colour nor depth, so it is refused before any device call.
  EXPECT_EQ(Make({2, kTargetA8R8G8B8, 0, 4, 4}), kInvalidResourceHandle);  // unknown kind
  // Each pushed result fails a different step: texture creation, fetching the surface level and
  // depth-surface creation.
  device.createTextureResults.Push(platform::kD3dErrOutOfVideoMemory);
  EXPECT_EQ(Make({kTargetColor, kTargetA8R8G8B8, 0, 4, 4}), kInvalidResourceHandle);
  device.getSurfaceLevelResults.Push(platform::kD3dFail);
  EXPECT_EQ(Make({kTargetColor, kTargetA8R8G8B8, 0, 4, 4}), kInvalidResourceHandle);
  device.createDepthStencilSurfaceResults.Push(platform::kD3dFail);
  EXPECT_EQ(Make({kTargetDepth, kTargetD16, 0, 4, 4}), kInvalidResourceHandle);
  // A depth target with a colour format code is refused as well.
  EXPECT_EQ(Make({kTargetDepth, kTargetA8R8G8B8, 0, 4, 4}), kInvalidResourceHandle);
  EXPECT_EQ(pool.LiveCount(), 0u);
  // Even the texture made before GetSurfaceLevel failed has been released, so no default-pool
  // resource is left.
  EXPECT_EQ(device.LiveDefaultPoolResources(), 0u);

  // The error codes of the colour texture path.
  RenderTarget target;
  // CreateColorTexture maps an invalid call to kErrInvalid and out-of-memory to kErrOutOfMemory;
  // any other error, such as not-available, becomes kErrFailure.
  device.createTextureResults.Push(platform::kD3dErrInvalidCall);
  EXPECT_EQ(target.CreateColorTexture(4, 4, 1, platform::kFmtA8R8G8B8), kErrInvalid);
  device.createTextureResults.Push(platform::kErrOutOfMemory);
  EXPECT_EQ(target.CreateColorTexture(4, 4, 1, platform::kFmtA8R8G8B8), kErrOutOfMemory);
  device.createTextureResults.Push(platform::kD3dErrNotAvailable);
  EXPECT_EQ(target.CreateColorTexture(4, 4, 1, platform::kFmtA8R8G8B8), kErrFailure);
}

TEST_F(RenderTargetPoolTest, The65thTargetFailsAndDestroyedHandlesStopValidating) {
  for (uint32_t i = 0; i < RenderTargetPool::kEntries; ++i) {
    ASSERT_NE(Make({kTargetColor, kTargetA8R8G8B8, 0, 2, 2}), kInvalidResourceHandle);
  }
  EXPECT_EQ(Make({kTargetColor, kTargetA8R8G8B8, 0, 2, 2}), kInvalidResourceHandle);
  const uint32_t first = made.front();
  made.erase(made.begin());
  // The handle is taken out of made first, so the destructor does not destroy it a second time.
  pool.Destroy(first);
  EXPECT_EQ(pool.Get(first), nullptr);
  EXPECT_EQ(pool.LiveCount(), 63u);
  EXPECT_NE(Make({kTargetColor, kTargetA8R8G8B8, 0, 2, 2}), kInvalidResourceHandle);
}

TEST_F(RenderTargetPoolTest, BindsRecordOnlyWhatTheTargetCanServe) {
  const uint32_t color = Make({kTargetColor, kTargetA8R8G8B8, 0, 8, 8});
  const uint32_t depth = Make({kTargetDepth, kTargetD16, 0, 8, 8});
  const RenderTarget* c = pool.Get(color);
  const RenderTarget* d = pool.Get(depth);
  // Only live colour targets bind as textures: the depth target and the stale handle record
  // nothing, and handle 0 records an unbind ("Texture 3=0").
  pool.BindTexture(1, core, color);
  pool.BindTexture(2, core, depth);  // depth targets are never sampled
  pool.BindTexture(3, core, 0);
  pool.BindTexture(3, core, color ^ 0x00010000u);
  // A depth target records nothing as a colour target, and a colour target records nothing as a
  // depth target, which leaves four records in all.
  c->BindAsColorTarget(1, core);
  d->BindAsColorTarget(1, core);
  d->BindAsDepthTarget(core);
  c->BindAsDepthTarget(core);
  EXPECT_THAT(Recorded(), ElementsAre("Texture 1=" + Id(c->texture), "Texture 3=0",
                                      "Target 1=" + Id(c->surface), "Depth " + Id(d->surface)));
}

TEST_F(RenderTargetPoolTest, ResetRebuildsAgainstTheNewBackBuffer) {
  const uint32_t half = Make({kTargetColor, kTargetR32F, 2, 0, 0});
  const uint32_t fixed = Make({kTargetDepth, kTargetD24S8, 0, 256, 128});
  const uint32_t scaled = Make({kTargetColor, kTargetA8R8G8B8, -1, 0, 0});
  device.ForceLost();
  // ReleaseAll drops the device objects (byteSize 0) but keeps each description, so RecreateAll
  // can size them again.
  pool.ReleaseAll();
  EXPECT_EQ(pool.Get(half)->byteSize, 0u);
  EXPECT_EQ(device.LiveDefaultPoolResources(), 0u);
  ASSERT_EQ(device.Reset(platform::PresentParameters{}), platform::kD3dOk);
  Renderer::Instance().backBufferWidth = 640;
  Renderer::Instance().backBufferHeight = 480;
  // With the back buffer at 640x480, mode 2 gives 320x240, and mode -1 at scale 512 gives 640 x
  // 512 / 1024 = 320, while the fixed-size target keeps 256.
  pool.SetScale(512, 512);
  pool.RecreateAll();
  EXPECT_EQ(pool.Get(half)->width, 320u);
  EXPECT_EQ(pool.Get(half)->height, 240u);
  EXPECT_EQ(pool.Get(fixed)->width, 256u);
  EXPECT_EQ(pool.Get(scaled)->width, 320u);
  EXPECT_EQ(device.FindTexture(pool.Get(half)->texture)->format, platform::kFmtR32F);
  EXPECT_EQ(device.Resource(pool.Get(fixed)->surface)->format, platform::kFmtD24S8);
  EXPECT_NE(pool.Get(scaled)->surface, 0u);
}
