/*
 * Checks the recording device's resource bookkeeping with no GPU involved. Buffer locks keep the
 * bytes written through them, creation results can be queued ahead of the call, and textures get
 * mip levels with computed sizes and pitches. Default-pool resources block a Reset, and shader and
 * declaration creation check their input. Each test builds its own RecordingDevice, so nothing
 * carries between tests.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/video/RecordingDevice.h"
#include "platform/video/ShaderBlob.h"

using namespace platform;

TEST(RecordingDeviceResources, BuffersKeepWhatWasWrittenThroughALock) {
  RecordingDevice device;
  ObjectId buffer = 0;
  // The lock below uses offset 0 and size 0, which covers all 8 bytes; the memcpy of 8 bytes
  // relies on that.
  ASSERT_EQ(device.CreateVertexBuffer(8, kUsageWriteOnly, 0, kPoolDefault, &buffer), kD3dOk);
  void* data = nullptr;
  ASSERT_EQ(device.LockBuffer(buffer, 0, 0, &data, 0), kD3dOk);
  void* again = nullptr;
  // Only one lock may be open on a buffer at a time, and a second unlock is refused the same way.
  EXPECT_EQ(device.LockBuffer(buffer, 0, 0, &again, 0), kD3dErrInvalidCall);  // already locked
  std::memcpy(data, "ABCDEFGH", 8);
  EXPECT_EQ(device.UnlockBuffer(buffer), kD3dOk);
  EXPECT_EQ(device.UnlockBuffer(buffer), kD3dErrInvalidCall);
  ASSERT_NE(device.BufferBytes(buffer), nullptr);
  EXPECT_EQ(std::memcmp(device.BufferBytes(buffer)->data(), "ABCDEFGH", 8), 0);
  // Offset 4 plus 5 bytes reaches byte 9, one past the end of the 8-byte buffer.
  EXPECT_EQ(device.LockBuffer(buffer, 4, 5, &data, 0), kD3dErrInvalidCall);  // past the end
  device.ReleaseObject(buffer);
  // Once released, the id no longer names a buffer, so its bytes are gone.
  EXPECT_EQ(device.BufferBytes(buffer), nullptr);
}

TEST(RecordingDeviceResources, CreationFailuresAreScriptedAndBadRequestsRefused) {
  RecordingDevice device;
  ObjectId object = 7;
  // The pushed result is returned by the next CreateVertexBuffer instead of creating a buffer, and
  // the out id is zeroed from 7. Only one result is queued, so the refusal that follows comes from
  // the zero length, not from the script.
  device.createVertexBufferResults.Push(platform::kErrOutOfMemory);
  EXPECT_EQ(device.CreateVertexBuffer(16, 0, 0, kPoolDefault, &object), platform::kErrOutOfMemory);
  EXPECT_EQ(object, 0u);
  EXPECT_EQ(device.CreateVertexBuffer(0, 0, 0, kPoolDefault, &object), kD3dErrInvalidCall);
  // An index buffer with a colour format is refused, and so is a depth surface given a colour
  // format.
  EXPECT_EQ(device.CreateIndexBuffer(16, 0, kFmtA8R8G8B8, kPoolDefault, &object),
            kD3dErrInvalidCall);
  EXPECT_EQ(device.CreateDepthStencilSurface(4, 4, kFmtA8R8G8B8, 0, 0, 0, &object),
            kD3dErrInvalidCall);
}

TEST(RecordingDeviceResources, TexturesHaveLevelsSurfacesAndLockablePixels) {
  RecordingDevice device;
  ObjectId texture = 0;
  ASSERT_EQ(device.CreateTexture(5, 3, kFullMipChain, 0, kFmtA8R8G8B8, kPoolManaged, &texture),
            kD3dOk);
  // A full chain halves each side with integer division until both reach 1: 5x3, then 2x1, then
  // 1x1, which is three levels.
  EXPECT_EQ(device.GetLevelCount(texture), 3u);  // 5x3, 2x1, 1x1
  SurfaceDesc desc{};
  ASSERT_EQ(device.GetLevelDesc(texture, 1, &desc), kD3dOk);
  EXPECT_EQ(desc.width, 2u);
  EXPECT_EQ(desc.height, 1u);
  LockedRect locked{};
  ASSERT_EQ(device.LockRect(texture, 0, &locked, 0), kD3dOk);
  // The pitch is 20 because 5 pixels of A8R8G8B8 take 4 bytes each.
  EXPECT_EQ(locked.pitch, 20);
  // Element 6 is byte 24, which is row 1 (20 bytes) plus column 1 (4 bytes). The memcpy below
  // reads the level's storage at that same byte offset.
  static_cast<uint32_t*>(locked.bits)[6] = 0x11223344;  // row 1, column 1
  EXPECT_EQ(device.UnlockRect(texture, 0), kD3dOk);
  uint32_t pixel = 0;
  std::memcpy(&pixel, device.FindTexture(texture)->Level(0, 0)->data() + 24, 4);
  EXPECT_EQ(pixel, 0x11223344u);

  ObjectId surface = 0;
  ObjectId same = 0;
  ASSERT_EQ(device.GetSurfaceLevel(texture, 0, &surface), kD3dOk);
  ASSERT_EQ(device.GetSurfaceLevel(texture, 0, &same), kD3dOk);
  EXPECT_EQ(surface, same);
  // Both fetches return the same surface id, and each one adds a reference.
  EXPECT_EQ(device.ReferenceCount(surface), 2);

  ObjectId target = 0;
  ASSERT_EQ(device.CreateTexture(4, 4, 1, kUsageRenderTarget, kFmtR32F, kPoolDefault, &target),
            kD3dOk);
  // A Default-pool render-target texture cannot be locked.
  EXPECT_EQ(device.LockRect(target, 0, &locked, 0), kD3dErrInvalidCall);
}

TEST(RecordingDeviceResources, ResetFailsWhileDefaultPoolResourcesLive) {
  RecordingDevice device;
  ObjectId managed = 0;
  ObjectId buffer = 0;
  ObjectId depth = 0;
  ASSERT_EQ(device.CreateTexture(4, 4, 1, 0, kFmtA8R8G8B8, kPoolManaged, &managed), kD3dOk);
  ASSERT_EQ(device.CreateIndexBuffer(8, kUsageWriteOnly, kFmtIndex16, kPoolDefault, &buffer),
            kD3dOk);
  ASSERT_EQ(device.CreateDepthStencilSurface(8, 8, kFmtD24S8, 0, 0, 0, &depth), kD3dOk);
  // The index buffer and the depth surface are counted; the managed texture is not.
  EXPECT_EQ(device.LiveDefaultPoolResources(), 2u);
  device.ForceLost();
  // The reset is refused while those two live and succeeds once both are released.
  EXPECT_EQ(device.Reset(PresentParameters{}), kD3dErrInvalidCall);
  device.ReleaseObject(buffer);
  device.ReleaseObject(depth);
  EXPECT_EQ(device.Reset(PresentParameters{}), kD3dOk);
  EXPECT_NE(device.FindTexture(managed), nullptr);  // managed textures survive
}

TEST(RecordingDeviceResources, ShadersTakeBlobsOfTheirStageAndDeclarationsKnownSemantics) {
  RecordingDevice device;
  const std::vector<uint8_t> vs = BuildShaderBlob(ShaderStage::kVertex, 2, "void main() {}");
  ObjectId shader = 0;
  EXPECT_EQ(device.CreatePixelShader(vs.data(), static_cast<uint32_t>(vs.size()), &shader),
            kD3dErrInvalidCall);
  ASSERT_EQ(device.CreateVertexShader(vs.data(), static_cast<uint32_t>(vs.size()), &shader),
            kD3dOk);
  EXPECT_EQ(device.Resource(shader)->shaderText, "void main() {}");
  // A size of 10 cuts the blob short, so it is refused.
  EXPECT_EQ(device.CreateVertexShader(vs.data(), 10, &shader), kD3dErrInvalidCall);

  const VertexElement good[] = {{0, 0, kDeclTypeFloat3, 0, kDeclUsagePosition, 0},
                                {0, 12, kDeclTypeColor, 0, kDeclUsageColor, 0},
                                kVertexElementEnd};
  // A normal at usage index 3 is not accepted, so the whole declaration is refused.
  const VertexElement bad[] = {{0, 0, kDeclTypeFloat3, 0, kDeclUsageNormal, 3}, kVertexElementEnd};
  ObjectId declaration = 0;
  ASSERT_EQ(device.CreateVertexDeclaration(good, &declaration), kD3dOk);
  // Two elements are stored; the end marker is not kept.
  EXPECT_EQ(device.Resource(declaration)->elements.size(), 2u);
  EXPECT_EQ(device.CreateVertexDeclaration(bad, &declaration), kD3dErrInvalidCall);
}
