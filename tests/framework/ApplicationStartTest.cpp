/*
 * Tests the application's start-up and shutdown against a recording Direct3D provider and device.
 * Start, or Initialize on a fresh Application, runs OnInitialize before any window exists, then
 * makes a hidden window and reads the adapter's caps. From them it picks vertex processing, depth
 * format and present interval, then creates the device and calls OnCreate. Finalize calls
 * OnFinalize, releases the device and then calls OnRelease, even after a failed start. Cases that
 * start their own Application destroy its window and open and close the mutex named after
 * kTestClass before the next case.
 */
#include <SDL2/SDL.h>
#include <unistd.h>

#include "framework/ApplicationFixture.h"
#include "platform/system/ExecutableDirectory.h"
#include "platform/video/SdlVideo.h"

using platform::RecordingDevice;

TEST_F(ApplicationTest, StartUpRunsTheCallbacksAroundWindowAndDevice) {
  // Moving to the root first means the getcwd check below can only pass if start-up itself changed
  // the working directory.
  ASSERT_EQ(chdir("/"), 0);
  // Set to 1 rather than 0, so that the 0 checked after Start can only have been written by
  // OnInitialize.
  platform::WindowHandle windowAtInitialize = 1;
  callback_.onInitialize = [&] { windowAtInitialize = app_.GetWindowHandle(); };
  Start();
  EXPECT_EQ(windowAtInitialize, 0u);  // OnInitialize runs before the window exists
  char directory[4096];
  ASSERT_NE(getcwd(directory, sizeof(directory)), nullptr);
  EXPECT_EQ(directory, platform::ExecutableDirectory());  // data paths start there
  EXPECT_EQ(callback_.log, (std::vector<std::string>{"OnInitialize", "OnCreate"}));
  EXPECT_EQ(app_.GetState(), kAppRunning);
  EXPECT_EQ(app_.GetExitCode(), kOk);

  const platform::WindowHandle window = app_.GetWindowHandle();
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(SDL_GetWindowFlags(platform::SdlWindowOf(window)) & SDL_WINDOW_HIDDEN);
  EXPECT_EQ(platform::FindWindow(kTestClass), window);
  EXPECT_EQ(d3d_.lastWindow, window);
  EXPECT_EQ(app_.GetClientWidth(), 1);  // the recording device never shows or sizes it
  EXPECT_EQ(app_.GetClientHeight(), 1);

  const platform::PresentParameters& pp = d3d_.lastPresentParameters;
  EXPECT_EQ(pp.backBufferWidth, 640u);
  EXPECT_EQ(pp.backBufferHeight, 480u);
  EXPECT_EQ(pp.backBufferFormat, platform::kFmtX8R8G8B8);  // the desktop's
  // Direct3D 9 takes a count of 0 as one back buffer.
  EXPECT_EQ(pp.backBufferCount, 0u);
  EXPECT_EQ(pp.swapEffect, platform::kSwapEffectDiscard);
  EXPECT_EQ(pp.deviceWindow, 0u);
  EXPECT_EQ(pp.windowed, 0);
  EXPECT_EQ(pp.enableAutoDepthStencil, 1);
  EXPECT_EQ(pp.autoDepthStencilFormat, platform::kFmtD24S8);
  EXPECT_EQ(pp.fullScreenRefreshRate, 60u);
  EXPECT_EQ(pp.presentationInterval, platform::kPresentIntervalOne);
  EXPECT_EQ(d3d_.lastBehaviourFlags, platform::kCreateHardwareVertexProcessing);

  // The first present shows black.
  ASSERT_FALSE(Device().Calls().empty());
  EXPECT_EQ(Device().Calls().front().text, "Clear(0, 3, 0xFF000000, 1, 0)");
  EXPECT_EQ(app_.GetDevice(), &Device());
  EXPECT_EQ(app_.GetDirect3D(), &d3d_);
  EXPECT_EQ(app_.GetTimerFrequency(), 1000000);

  // With no aspect mode the viewport is the whole 640 x 480 back buffer, and the aspect ratio
  // reads 0.
  EXPECT_EQ(app_.GetAspectMode(), kAspectNone);
  EXPECT_EQ(app_.GetViewportWidth(), 640);
  EXPECT_EQ(app_.GetViewportHeight(), 480);
  PackedColor clear;
  app_.GetClearColor(&clear);
  // The stored clear colour differs from the black of the first present, so that black does not
  // come from it.
  EXPECT_EQ(clear.Argb(), 0xFF212021u);
  EXPECT_EQ(app_.GetAspectRatio(), 0.0f);
  ASSERT_NE(app_.GetFrameCommandList(), nullptr);
  EXPECT_EQ(app_.GetFrameCommandList()->EntryCapacity(), 4096u);
  // The command writer is bound to the same frame list the getter returns.
  EXPECT_EQ(app_.GetCommandWriter()->list, app_.GetFrameCommandList());
}

TEST_F(ApplicationTest, AdapterWithoutHardwareVertexProcessingOrD24S8GetsTheFallbacks) {
  // Each change picks one fallback: no hardware transform and lighting gives software vertex
  // processing, no D24S8 gives D16, and a vertical sync of 0 gives the immediate interval.
  d3d_.caps.devCaps &= ~platform::kDevCapsHwTransformAndLight;
  d3d_.supportsD24S8 = false;
  params_.verticalSync = 0;
  Start();
  EXPECT_EQ(d3d_.lastBehaviourFlags, platform::kCreateSoftwareVertexProcessing);
  EXPECT_EQ(d3d_.lastPresentParameters.autoDepthStencilFormat, platform::kFmtD16);
  EXPECT_EQ(d3d_.lastPresentParameters.presentationInterval,
            platform::kPresentIntervalImmediate);
}

TEST_F(ApplicationTest, OldVertexShaderVersionMeansSoftwareVertexProcessing) {
  // Hardware transform and lighting stays on here, so only the old shader version forces software
  // processing.
  d3d_.caps.vertexShaderVersion = 0xFFFE0100;
  Start();
  EXPECT_EQ(d3d_.lastBehaviourFlags, platform::kCreateSoftwareVertexProcessing);
}

TEST_F(ApplicationTest, BackBufferSizeFollowsTheAspectModeAtDeviceCreation) {
  struct Case {
    int32_t paramsMode;
    int32_t modeSetInOnInitialize;  // -100: not set
    Result result;
    uint32_t width, height;
  };
  // For example, {0, 2}: the params ask for mode 0, but OnInitialize sets 2 before the device is
  // made, so the back buffer is 1920 x 1080. Mode 7 is ignored and gives 640 x 480, and -1 keeps
  // the recording adapter's 1280 x 720 desktop.
  const Case cases[] = {
      {0, -100, kOk, 640, 480},
      {1, -100, kOk, 640, 480},
      {2, -100, kOk, 1920, 1080},
      {0, 2, kOk, 1920, 1080},      // the cabinet's wide bit seen by OnInitialize
      {2, 1, kOk, 640, 480},
      {-1, -100, kOk, 1280, 720},   // below 0 keeps the desktop size
      {0, 7, kOk, 640, 480},        // an out-of-range mode is not taken
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.paramsMode << " then "
                                    << c.modeSetInOnInitialize);
    // Each case uses a fresh Application, while d3d_ and callback_ are shared, so each start
    // overwrites the recorded present parameters read just after it.
    Application app;
    params_.aspectMode = c.paramsMode;
    callback_.onInitialize = [&] {
      if (c.modeSetInOnInitialize != -100) app.SetAspectMode(c.modeSetInOnInitialize);
    };
    ASSERT_EQ(app.Initialize(&params_), c.result);
    EXPECT_EQ(d3d_.lastPresentParameters.backBufferWidth, c.width);
    EXPECT_EQ(d3d_.lastPresentParameters.backBufferHeight, c.height);
    EXPECT_EQ(app.GetBackBufferWidth(), static_cast<int32_t>(c.width));
    EXPECT_EQ(app.GetViewportWidth(), static_cast<int32_t>(c.width));
    EXPECT_EQ(app.GetViewportHeight(), static_cast<int32_t>(c.height));
    // Whatever mode sized the back buffer, the application reports mode 0 once start-up is done.
    EXPECT_EQ(app.GetAspectMode(), kAspectNone);  // start-up leaves the mode at 0
    app.Finalize();
    // Destroying the window and cycling the class's mutex keep one case's leftovers out of the
    // next start with kTestClass.
    platform::DestroyWindow(app.GetWindowHandle());
    bool exists = false;
    platform::CloseMutex(platform::CreateMutex(kTestClass, &exists));
  }
}

TEST_F(ApplicationTest, StartUpFailuresReturnTheirCodesAndFinalizeStillRunsTheChain) {
  struct Case {
    const char* name;
    std::function<void(AppParams&, LoggingCallback&, platform::RecordingDirect3D&)> arrange;
    Result result;
    bool windowMade;
  };
  // The null callback and a failing OnInitialize stop before a window is made. Every later failure
  // leaves a window that the loop destroys itself.
  const Case cases[] = {
      {"null callback", [](AppParams& p, LoggingCallback&, platform::RecordingDirect3D&) {
         p.callback = nullptr;
       }, kErrInvalid, false},
      {"OnInitialize fails", [](AppParams&, LoggingCallback& cb, platform::RecordingDirect3D&) {
         cb.initializeResult = ResultCode(0x80020003u);
       }, ResultCode(0x80020003u), false},
      {"caps fail", [](AppParams&, LoggingCallback&, platform::RecordingDirect3D& d3d) {
         d3d.getDeviceCapsResults.Push(platform::kD3dErrNotAvailable);
       }, kErrFailure, true},
      {"device creation fails", [](AppParams&, LoggingCallback&, platform::RecordingDirect3D& d3d) {
         d3d.createDeviceResults.Push(platform::kD3dErrNotAvailable);
       }, kErrFailure, true},
      {"wide mode without a wide size", [](AppParams& p, LoggingCallback&,
                                           platform::RecordingDirect3D&) {
         p.aspectMode = kAspect16x9;
         p.wideHeight = 0;
       }, kErrBadData, true},
      {"no frame list size", [](AppParams& p, LoggingCallback&, platform::RecordingDirect3D&) {
         p.frameSortEntries = 0;
       }, kErrInvalid, true},
      {"OnCreate fails", [](AppParams&, LoggingCallback& cb, platform::RecordingDirect3D&) {
         cb.createResult = 1;
       }, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A provider per case keeps LastDevice and the recorded calls to that case alone.
    platform::RecordingDirect3D d3d;
    platform::SetDirect3DProvider(&d3d);
    LoggingCallback callback(d3d);
    AppParams params = params_;
    params.callback = &callback;
    c.arrange(params, callback, d3d);
    Application app;
    EXPECT_EQ(app.Initialize(&params), c.result);
    EXPECT_EQ(app.GetWindowHandle() != 0, c.windowMade);
    // PumpMessages returns true once an exit is requested.
    app.RequestExit(c.result);  // as the game main does
    EXPECT_TRUE(app.PumpMessages());
    app.Finalize();
    EXPECT_EQ(app.GetDevice(), nullptr);
    EXPECT_EQ(d3d.LastDevice(), nullptr);  // a device that was made is released again
    // The null-callback case has no callback to log into.
    if (params.callback != nullptr) {
      ASSERT_GE(callback.log.size(), 2u);
      EXPECT_EQ(callback.log[callback.log.size() - 2], "OnFinalize");
      EXPECT_EQ(callback.log.back(), "OnRelease");
    }
    if (app.GetWindowHandle() != 0) platform::DestroyWindow(app.GetWindowHandle());
    bool exists = false;
    platform::CloseMutex(platform::CreateMutex(kTestClass, &exists));
  }
  // Drains whatever messages the cases left queued.
  platform::Message message;
  while (platform::PeekMessage(&message, true)) {
  }
}

TEST_F(ApplicationTest, NullStartUpRecordIsRefused) {
  EXPECT_EQ(app_.Initialize(nullptr), kErrInvalid);
}

TEST_F(ApplicationTest, FinalizeReleasesTheDeviceBetweenTheTwoCallbacks) {
  Start();
  // The logs are cleared so that only what Finalize does is checked.
  callback_.log.clear();
  d3d_.calls.clear();
  app_.Finalize();
  EXPECT_EQ(callback_.log, (std::vector<std::string>{"OnFinalize", "OnRelease"}));
  EXPECT_EQ(d3d_.releasedDevices, 1u);
  EXPECT_EQ(app_.GetDevice(), nullptr);
  EXPECT_EQ(app_.GetDirect3D(), nullptr);
  EXPECT_FALSE(app_.GetFrameCommandList()->HasBuffer());
  EXPECT_EQ(app_.GetCommandWriter()->stateBlock, nullptr);
}

TEST_F(ApplicationTest, SecondStartWithTheSameClassEndsWithTheInstanceFailure) {
  Start();
  platform::RecordingDirect3D otherD3d;
  platform::SetDirect3DProvider(&otherD3d);
  LoggingCallback otherCallback(otherD3d);
  AppParams params = params_;
  params.callback = &otherCallback;
  Application second;
  // The second instance is refused before it makes a window, and before it touches its Direct3D
  // provider, which records no calls.
  EXPECT_EQ(second.Initialize(&params), kErrWindowFailure);
  EXPECT_EQ(second.GetWindowHandle(), 0u);
  EXPECT_TRUE(otherD3d.calls.empty());
  second.RequestExit(kErrWindowFailure);
  EXPECT_TRUE(second.PumpMessages());
  second.Finalize();
  // The fixture's provider is put back for the first application, which is still running.
  platform::SetDirect3DProvider(&d3d_);
  EXPECT_EQ(second.GetExitCode(), kErrWindowFailure);
  EXPECT_EQ(app_.GetState(), kAppRunning);  // the first one runs on
}
