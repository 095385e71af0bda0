/*
 * Exercises the recording device and its Direct3D provider as test doubles. A result pushed onto a
 * call's script overrides the next call of that kind. Forced loss drives the lost, not-reset and
 * reset cycle. Every call is logged both as text and as raw arguments, and the current bindings
 * are kept for inspection. The provider test installs itself through the global provider switch
 * and removes itself again before it ends.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/video/Direct3D.h"
#include "platform/video/RecordingDevice.h"
#include "platform/video/RecordingDirect3D.h"

using namespace platform;
using testing::ElementsAre;

TEST(RecordingDevice, ForcedLossFailsPresentUntilAResetSucceeds) {
  RecordingDevice device;
  EXPECT_EQ(device.Present(), kD3dOk);
  EXPECT_EQ(device.TestCooperativeLevel(), kD3dOk);

  device.ForceLost();
  // This binding is set while the device is lost, so the check after the reset can show that the
  // reset cleared it.
  device.SetTexture(2, 9);
  EXPECT_EQ(device.Present(), kD3dErrDeviceLost);
  // The scripted result answers the first TestCooperativeLevel. The next, unscripted call reports
  // DeviceNotReset because the device is still lost.
  device.testCooperativeLevelResults.Push({kD3dErrDeviceLost});
  device.resetResults.Push({kD3dFail});
  EXPECT_EQ(device.TestCooperativeLevel(), kD3dErrDeviceLost);
  EXPECT_EQ(device.TestCooperativeLevel(), kD3dErrDeviceNotReset);
  EXPECT_EQ(device.Reset(PresentParameters{}), kD3dFail);
  EXPECT_TRUE(device.IsLost());
  EXPECT_EQ(device.Present(), kD3dErrDeviceLost);

  PresentParameters params{};
  params.backBufferWidth = 640;
  params.backBufferHeight = 480;
  // resetCount ends at 1 although Reset was called twice, because the scripted failure is not
  // counted.
  EXPECT_EQ(device.Reset(params), kD3dOk);
  EXPECT_FALSE(device.IsLost());
  EXPECT_EQ(device.resetCount, 1u);
  EXPECT_EQ(device.lastResetParameters.backBufferWidth, 640u);
  EXPECT_EQ(device.Bindings().textures[2], 0u);  // a reset drops every binding
  EXPECT_EQ(device.Present(), kD3dOk);
  // Four Present calls were made in this test, and the failed ones are counted too.
  EXPECT_EQ(device.CountCalls("Present"), 4u);
}

TEST(RecordingDevice, ScriptedPresentFailureLosesTheDevice) {
  RecordingDevice device;
  // A scripted DeviceLost from Present also marks the device lost, not just the returned value.
  // The BeginScene script is used up by one call, so the next call succeeds.
  device.presentResults.Push(kD3dErrDeviceLost);
  EXPECT_EQ(device.Present(), kD3dErrDeviceLost);
  EXPECT_TRUE(device.IsLost());
  device.beginSceneResults.Push(kD3dFail);
  EXPECT_EQ(device.BeginScene(), kD3dFail);
  EXPECT_EQ(device.BeginScene(), kD3dOk);
}

TEST(RecordingDevice, SurfacesFetchedFromTheDeviceAreCounted) {
  RecordingDevice device;
  ObjectId target = 0;
  ObjectId depth = 0;
  EXPECT_EQ(device.GetRenderTarget(0, &target), kD3dOk);
  EXPECT_EQ(device.GetDepthStencilSurface(&depth), kD3dOk);
  EXPECT_EQ(target, RecordingDevice::kBackBuffer);
  EXPECT_EQ(depth, RecordingDevice::kAutoDepthStencil);
  // Each getter adds a reference on top of the device's own, which gives 2; releasing returns the
  // count to 1.
  EXPECT_EQ(device.ReferenceCount(target), 2);
  device.ReleaseObject(target);
  device.ReleaseObject(depth);
  EXPECT_EQ(device.ReferenceCount(target), 1);
  EXPECT_EQ(device.ReferenceCount(depth), 1);
  // Only target 0 exists by default, so index 1 fails and the out id is zeroed. Target 0 cannot be
  // set to null.
  EXPECT_EQ(device.GetRenderTarget(1, &target), kD3dErrNotAvailable);
  EXPECT_EQ(target, 0u);
  EXPECT_EQ(device.SetRenderTarget(0, 0), kD3dErrInvalidCall);
}

TEST(RecordingDevice, LogsCallsWithTheirArgumentsAndKeepsBindings) {
  RecordingDevice device;
  const ObjectId declaration = device.NewObject();
  device.SetRenderState(kRsCullMode, kCullCcw);
  device.SetSamplerState(3, kSampMinFilter, kTexFilterLinear);
  device.SetFVF(0x142);
  device.SetVertexDeclaration(declaration);
  device.Clear(0, nullptr, 7, 0xFF000000u, 1.0f, 0);
  // Enum values appear as plain decimal numbers, so 0x142 is logged as 322. The text for Clear
  // leaves out the rect pointer.
  EXPECT_THAT(device.CallTexts(),
              ElementsAre("SetRenderState(22, 3)", "SetSamplerState(3, 6, 2)", "SetFVF(322)",
                          "SetVertexDeclaration(3)", "Clear(0, 7, 0xFF000000, 1, 0)"));
  // The raw arguments hold the float 1.0 as its bit pattern 0x3F800000, and the null rect pointer
  // is left out here too.
  EXPECT_THAT(device.Calls()[4].args, ElementsAre(0u, 7u, 0xFF000000u, 0x3F800000u, 0u));
  EXPECT_EQ(device.Bindings().RenderState(kRsCullMode), kCullCcw);
  // The second argument is the value returned for a state that was never set.
  EXPECT_EQ(device.Bindings().RenderState(kRsZEnable, 99), 99u);
  EXPECT_EQ(device.Bindings().SamplerState(3, kSampMinFilter), kTexFilterLinear);
  // Setting a declaration zeroes the FVF binding.
  EXPECT_EQ(device.Bindings().fvf, 0u);  // the declaration replaced the FVF
  EXPECT_EQ(device.Bindings().declaration, declaration);
}

TEST(RecordingDirect3D, HandsOutARecordingDeviceThroughTheProviderSwitch) {
  RecordingDirect3D provider;
  SetDirect3DProvider(&provider);
  // A version other than kD3dSdkVersion yields null. With a provider installed, the valid version
  // hands back the provider itself.
  EXPECT_EQ(Direct3DCreate9(31), nullptr);
  Direct3D* d3d = Direct3DCreate9(kD3dSdkVersion);
  ASSERT_EQ(d3d, &provider);

  DeviceCaps caps{};
  provider.getDeviceCapsResults.Push(kD3dFail);
  EXPECT_EQ(d3d->GetDeviceCaps(0, kDevTypeHal, &caps), kD3dFail);
  EXPECT_EQ(d3d->GetDeviceCaps(0, kDevTypeHal, &caps), kD3dOk);
  // Unscripted caps report 4 simultaneous render targets. Clearing supportsD24S8 makes the D24S8
  // depth format check fail.
  EXPECT_EQ(caps.numSimultaneousRTs, 4u);
  provider.supportsD24S8 = false;
  EXPECT_NE(d3d->CheckDeviceFormat(0, kDevTypeHal, kFmtX8R8G8B8, kUsageDepthStencil,
                                   kResourceTypeSurface, kFmtD24S8),
            kD3dOk);

  PresentParameters params{};
  params.backBufferWidth = 1280;
  Device* device = nullptr;
  provider.createDeviceResults.Push(kD3dErrNotAvailable);
  EXPECT_EQ(d3d->CreateDevice(0, kDevTypeHal, 5, kCreateHardwareVertexProcessing, &params, &device),
            kD3dErrNotAvailable);
  // A failed CreateDevice leaves the out pointer null. A successful one records its present
  // parameters, flags and window on the provider.
  EXPECT_EQ(device, nullptr);
  EXPECT_EQ(d3d->CreateDevice(0, kDevTypeHal, 5, kCreateHardwareVertexProcessing, &params, &device),
            kD3dOk);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device, provider.LastDevice());
  EXPECT_EQ(provider.lastPresentParameters.backBufferWidth, 1280u);
  EXPECT_EQ(provider.lastBehaviourFlags, kCreateHardwareVertexProcessing);
  EXPECT_EQ(provider.lastWindow, 5u);

  provider.LastDevice()->ForceLost();
  EXPECT_EQ(device->Present(), kD3dErrDeviceLost);
  // Releasing the device clears LastDevice and counts the release.
  d3d->ReleaseDevice(device);
  EXPECT_EQ(provider.LastDevice(), nullptr);
  EXPECT_EQ(provider.releasedDevices, 1u);

  // The provider lives on this test's stack, so ReleaseDirect3D must leave it alone.
  ReleaseDirect3D(d3d);  // an installed provider stays with its owner
  SetDirect3DProvider(nullptr);
  // The logged CreateDevice entries do not include the window argument.
  EXPECT_THAT(provider.calls,
              ElementsAre("GetDeviceCaps(0, 1)", "GetDeviceCaps(0, 1)",
                          "CheckDeviceFormat(0, 1, 22, 2, 1, 75)", "CreateDevice(0, 1, 64)",
                          "CreateDevice(0, 1, 64)", "ReleaseDevice()"));
}
