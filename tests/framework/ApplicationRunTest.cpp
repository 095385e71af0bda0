/*
 * Drives an Application through whole loop passes under the ApplicationTest fixture. The tests
 * cover the exit and suspension state machine and the exit-delay countdown, pause and single-step,
 * and frame timing from the manual clock. They also cover the per-frame device prologue and
 * letterboxing, submitted command lists, device loss and reset order, the player's cache, and
 * window messages and the cursor. Most tests read two records together: the callback log, and the
 * recording device's call texts. IndexOf locates the anchors in those lists.
 */
#include <algorithm>

#include "framework/ApplicationFixture.h"
#include "graphics/render/RenderCommandPlayer.h"
#include "platform/system/DebugOutput.h"

namespace {

// Index of the first entry equal to name at or after `from`, or -1.
int IndexOf(const std::vector<std::string>& names, const std::string& name, size_t from = 0) {
  // Starting at from lets a later search begin where an earlier one found its anchor; the result
  // is -1 when from is past the end.
  for (size_t i = from; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

TEST_F(ApplicationTest, RequestExitAndSuspendKeepTheFirstCode) {
  Start();
  platform::DebugCapture output;
  app_.Suspend(ResultCode(0x80020001u));
  EXPECT_EQ(app_.GetState(), kAppSuspendRequested);
  // A second Suspend while one is pending leaves the first code in place.
  app_.Suspend(ResultCode(0x80020002u));
  EXPECT_EQ(app_.GetExitCode(), ResultCode(0x80020001u));
  // The debug output names the suspension that holds, once.
  EXPECT_EQ(output.Texts(), std::vector<std::string>{"game suspended: status 0x80020001\n"});
  // RequestExit overrides a pending suspension: the state becomes kAppQuit and the exit code
  // becomes 7.
  app_.RequestExit(7);
  EXPECT_EQ(app_.GetState(), kAppQuit);
  EXPECT_EQ(app_.GetExitCode(), 7);
  // Once the state is kAppQuit, neither a new exit request nor a suspension changes the state or
  // the code.
  app_.RequestExit(8);
  app_.Suspend(9);
  EXPECT_EQ(app_.GetState(), kAppQuit);
  EXPECT_EQ(app_.GetExitCode(), 7);
  callback_.log.clear();
  // A pump in the quit state reports quit at once.
  EXPECT_TRUE(app_.PumpMessages());
  EXPECT_EQ(callback_.Count("Idle"), 0u);  // a quitting pass does no idle work
}

TEST_F(ApplicationTest, SuspendDuringStartUpSurvivesUntilTheFirstPass) {
  callback_.onInitialize = [&] { app_.Suspend(ResultCode(0x80020005u)); };
  Start();
  EXPECT_EQ(app_.GetState(), kAppSuspendRequested);
  EXPECT_NE(app_.GetDevice(), nullptr);  // window and device still come up
  callback_.log.clear();
  // The first pump turns the requested suspension into kAppSuspended, calling OnSuspend before the
  // idle work.
  EXPECT_FALSE(app_.PumpMessages());
  EXPECT_EQ(callback_.log, (std::vector<std::string>{"OnSuspend", "Idle"}));
  EXPECT_EQ(app_.GetState(), kAppSuspended);
  // A suspended frame asks the game to resume, passing the code from start-up, and calls no
  // Update.
  app_.Frame();
  EXPECT_EQ(callback_.resumeCodes, (std::vector<Result>{ResultCode(0x80020005u)}));
  EXPECT_EQ(callback_.Count("Update"), 0u);
  EXPECT_FALSE(app_.PumpMessages());
  EXPECT_EQ(callback_.Count("OnSuspend"), 1u);  // taken up once
}

TEST_F(ApplicationTest, QuitDuringStartUpQuitsOnTheFirstPass) {
  callback_.onCreate = [&] { app_.RequestExit(3); };
  Start();
  EXPECT_EQ(app_.GetState(), kAppQuit);
  EXPECT_TRUE(app_.PumpMessages());
}

TEST_F(ApplicationTest, SuspendedGameWithADelayQuitsAfterTwoSecondsOfFrameTime) {
  params_.exitDelay = 2000;
  Start();
  app_.Suspend(ResultCode(0x80020001u));
  int frames = 0;
  // frames counts the passes before the one that quits. Passes 1 to 7 each ask to resume. Pass 8's
  // frame takes the 2.0 s countdown to 0 and sets kAppQuit, and pass 9's pump returns true.
  for (; frames < 100; ++frames) {
    clock_.AdvanceSeconds(0.25);
    if (Pass()) break;
  }
  // Eight frames of 0.25 s: the first seven ask to resume, the eighth ends the countdown.
  EXPECT_EQ(frames, 8);
  EXPECT_EQ(callback_.Count("QueryResume"), 7u);
  EXPECT_EQ(app_.GetState(), kAppQuit);
  EXPECT_EQ(app_.GetExitCode(), kOk);
}

TEST_F(ApplicationTest, SuspendedGameWithoutADelayWaitsForPermissionForEver) {
  // The fixture's exitDelay of -1 is kept here, so there is no countdown.
  Start();
  app_.Suspend(ResultCode(0x80020002u));
  for (int frame = 0; frame < 600; ++frame) {
    clock_.AdvanceSeconds(1.0);
    ASSERT_FALSE(Pass());
  }
  EXPECT_EQ(app_.GetState(), kAppSuspended);
  // QueryResume is called once per suspended pass, no matter how much time passes.
  EXPECT_EQ(callback_.Count("QueryResume"), 600u);
  callback_.resumeAnswer = 1;
  callback_.log.clear();
  // With the answer changed to 1, this pass resumes: the state goes back to running, the exit code
  // returns to kOk, and no Update runs in the resuming pass itself.
  EXPECT_FALSE(Pass());
  EXPECT_EQ(app_.GetState(), kAppRunning);
  EXPECT_EQ(app_.GetExitCode(), kOk);
  EXPECT_EQ(callback_.log, (std::vector<std::string>{"Idle", "QueryResume", "OnResume"}));
  EXPECT_FALSE(Pass());
  // The first Update comes in the following pass.
  EXPECT_EQ(callback_.Count("Update"), 1u);
}

TEST_F(ApplicationTest, PauseNestsAndStepFrameRunsExactlyOneUnpausedUpdate) {
  Start();
  std::vector<int32_t> pausedInUpdate;
  callback_.onUpdate = [&] { pausedInUpdate.push_back(app_.IsPaused()); };
  app_.StepFrame();  // not paused: no effect
  // The pause count goes 1, 2, then back to 1, so the game is still paused.
  app_.SetPause(1);
  app_.SetPause(1);
  app_.SetPause(0);
  EXPECT_EQ(app_.IsPaused(), 1);
  Pass();
  // The next update runs unpaused once; the one after it is paused again, giving 1, 0, 1.
  app_.StepFrame();
  Pass();
  Pass();
  EXPECT_EQ(pausedInUpdate, (std::vector<int32_t>{1, 0, 1}));
  app_.SetPause(0);
  app_.SetPause(0);  // the count never goes below 0
  EXPECT_EQ(app_.IsPaused(), 0);
  // From 0, a single SetPause(1) pauses again.
  app_.SetPause(1);
  EXPECT_EQ(app_.IsPaused(), 1);
}

TEST_F(ApplicationTest, TimerMeasuresFrameAndElapsedTimeFromTheCounter) {
  Start();
  clock_.AdvanceSeconds(0.5);
  Pass();
  // The frame time is the clock's advance since start-up. The rate is its reciprocal (1 / 0.5 =
  // 2), and the elapsed time adds the frame times up (0.5 + 0.25 = 0.75).
  EXPECT_FLOAT_EQ(app_.GetFrameTime(), 0.5f);
  EXPECT_FLOAT_EQ(app_.GetElapsedTime(), 0.5f);
  EXPECT_FLOAT_EQ(app_.GetFrameRate(), 2.0f);
  clock_.AdvanceSeconds(0.25);
  Pass();
  EXPECT_FLOAT_EQ(app_.GetFrameTime(), 0.25f);
  EXPECT_FLOAT_EQ(app_.GetElapsedTime(), 0.75f);
}

TEST_F(ApplicationTest, FrameRecordsThePrologueAndRestoresTheTargets) {
  Start();
  Device().ClearLog();
  ASSERT_FALSE(Pass());
  const std::vector<std::string> calls = DeviceCalls();
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(calls[0], "Present");
  EXPECT_EQ(calls[1], "BeginScene");
  EXPECT_EQ(calls[2], "GetRenderTarget");
  EXPECT_EQ(calls[3], "GetDepthStencilSurface");
  std::vector<std::string> texts;
  for (const platform::DeviceCall& call : Device().Calls()) texts.push_back(call.text);
  // The prologue: full viewport, black for a new size, letterbox viewport, clear colour.
  const int viewport = IndexOf(texts, "SetViewport(0, 0, 640, 480, 0, 1)");
  ASSERT_GE(viewport, 0);
  // The first frame counts as a new size, so the whole target is cleared black. With aspect mode 0
  // the letterbox viewport equals the full one, and the second clear uses the clear colour.
  EXPECT_EQ(texts[viewport + 1], "Clear(0, 7, 0xFF000000, 1, 0)");
  EXPECT_EQ(texts[viewport + 2], "SetViewport(0, 0, 640, 480, 0, 1)");
  EXPECT_EQ(texts[viewport + 3], "Clear(0, 7, 0xFF212021, 1, 0)");
  // The search starts at the prologue, so it finds the restore near the end of the frame rather
  // than any earlier call with the same text.
  const int restore = IndexOf(texts, "SetRenderTarget(0, 1)", viewport);
  ASSERT_GE(restore, 0);
  EXPECT_EQ(texts[restore + 1], "SetDepthStencilSurface(2)");
  EXPECT_EQ(texts.back(), "EndScene()");
  // Equal counts show that the frame released the back buffer and the depth surface alike after
  // getting them.
  EXPECT_EQ(Device().ReferenceCount(platform::RecordingDevice::kBackBuffer),
            Device().ReferenceCount(platform::RecordingDevice::kAutoDepthStencil));
  EXPECT_EQ(app_.GetRenderTargetSurface(), 0u);  // released at the end of the frame
  EXPECT_EQ(app_.GetFrameCommandList()->EntryCount(), 0u);  // played and emptied

  // Same size next frame: no black clear.
  Device().ClearLog();
  Pass();
  // Only the clear-colour Clear remains; the black one is gone.
  EXPECT_EQ(Device().CountCalls("Clear"), 1u);
}

TEST_F(ApplicationTest, SurfacesOfTheFrameAreKnownDuringTheUpdate) {
  Start();
  platform::ObjectId target = 0;
  platform::ObjectId depth = 0;
  callback_.onUpdate = [&] {
    target = app_.GetRenderTargetSurface();
    depth = app_.GetDepthStencilSurface();
  };
  Pass();
  // The surfaces are held while the frame is running and become 0 again after it ends.
  EXPECT_EQ(target, platform::RecordingDevice::kBackBuffer);
  EXPECT_EQ(depth, platform::RecordingDevice::kAutoDepthStencil);
}

TEST_F(ApplicationTest, FailedBeginSceneSkipsTheFrame) {
  Start();
  // Only one failed result is queued, so only the next BeginScene fails.
  Device().beginSceneResults.Push(platform::kD3dFail);
  Device().ClearLog();
  Pass();
  EXPECT_EQ(callback_.Count("Update"), 0u);
  // The skipped frame neither updates nor ends a scene.
  EXPECT_EQ(Device().CountCalls("EndScene"), 0u);
  Pass();
  EXPECT_EQ(callback_.Count("Update"), 1u);
}

TEST_F(ApplicationTest, LetterboxFollowsTheAspectMode) {
  struct Case {
    int32_t mode;
    int32_t vx, vy, vw, vh;
    int32_t lx, ly, lw, lh;
    float ratio;
  };
  // Worked cases. For 16:9 on 1280x1024 the height is 1280*9/16 = 720 and y = (1024-720)/2 = 152.
  // For 4:3 on 1280x720 the width is 720*4/3 = 960 and x = 160. For the offset 640x480 case, y =
  // 50 + (480-360)/2 = 110. Mode none takes its ratio from the viewport: 800/600.
  const Case cases[] = {
      {kAspect16x9, 0, 0, 1280, 720, 0, 0, 1280, 720, 16.0f / 9.0f},
      {kAspect16x9, 0, 0, 1280, 1024, 0, 152, 1280, 720, 16.0f / 9.0f},
      {kAspect4x3, 0, 0, 1280, 720, 160, 0, 960, 720, 4.0f / 3.0f},
      {kAspect16x9, 100, 50, 640, 480, 100, 110, 640, 360, 16.0f / 9.0f},
      {kAspectNone, 10, 20, 800, 600, 10, 20, 800, 600, 800.0f / 600.0f},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " viewport " << c.vw << "x" << c.vh);
    app_.SetAspectMode(c.mode);
    app_.SetViewport(c.vx, c.vy, c.vw, c.vh);
    // A pass is needed because the letterbox is worked out during the frame, not in the setters.
    Pass();
    EXPECT_EQ(app_.GetLetterboxX(), c.lx);
    EXPECT_EQ(app_.GetLetterboxY(), c.ly);
    EXPECT_EQ(app_.GetLetterboxWidth(), c.lw);
    EXPECT_EQ(app_.GetLetterboxHeight(), c.lh);
    EXPECT_FLOAT_EQ(app_.GetAspectRatio(), c.ratio);
  }
}

TEST_F(ApplicationTest, LetterboxedFramesClearTheBarsBlackEveryFrame) {
  Start();
  // 640*9/16 = 360 high, and (480-360)/2 = 60 from the top.
  app_.SetAspectMode(kAspect16x9);  // 640 x 480 back buffer: 640 x 360 at y 60
  for (int frame = 0; frame < 3; ++frame) {
    Device().ClearLog();
    Pass();
    std::vector<std::string> texts;
    for (const platform::DeviceCall& call : Device().Calls()) texts.push_back(call.text);
    // Unlike the same-size case, where the black clear happens only for a new size, a letterbox
    // keeps its black bar clear in every frame.
    EXPECT_GE(IndexOf(texts, "Clear(0, 7, 0xFF000000, 1, 0)"), 0);
    EXPECT_GE(IndexOf(texts, "SetViewport(0, 60, 640, 360, 0, 1)"), 0);
  }
}

TEST_F(ApplicationTest, ModeWithoutARatioBeforeTheFirstFrameLeavesTheViewportWhole) {
  Start();
  app_.SetAspectMode(-1);  // keeps the previous ratio, which is still 0
  Pass();
  EXPECT_EQ(app_.GetLetterboxWidth(), 640);
  EXPECT_EQ(app_.GetLetterboxHeight(), 480);
  EXPECT_EQ(app_.GetAspectRatio(), 0.0f);
}

TEST_F(ApplicationTest, ClearColourIsTheOneSet) {
  Start();
  app_.SetClearColor(0xFF102030);
  Device().ClearLog();
  Pass();
  std::vector<std::string> texts;
  for (const platform::DeviceCall& call : Device().Calls()) texts.push_back(call.text);
  EXPECT_GE(IndexOf(texts, "Clear(0, 7, 0xFF102030, 1, 0)"), 0);
}

TEST_F(ApplicationTest, SubmittedListsJoinTheFrameAndEmptyOnesChangeNothing) {
  Start();
  // A context list of the game: one run that sets a render state.
  std::vector<uint8_t> buffer(RenderCommandList::BufferBytes(64, 8) + 64);
  RenderCommandList list;
  ASSERT_EQ(list.Init(buffer.data(), 64, 8), kOk);
  RenderWriterState* state = nullptr;
  ASSERT_EQ(AllocWriterStateBlock(&state), kOk);
  RenderCommandWriter writer{state, &list};

  size_t entriesAfterEmpty = 0;
  // Takes the entry count before the empty list and the null list are submitted, so any entries
  // they added would show up in the difference.
  callback_.onUpdate = [&] {
    const uint32_t before = app_.GetFrameCommandList()->EntryCount();
    RenderCommandList empty;
    app_.SubmitCommandList(&empty);
    app_.SubmitCommandList(nullptr);
    entriesAfterEmpty = app_.GetFrameCommandList()->EntryCount() - before;
    writer.Begin();
    writer.SetRenderState(27, 5);
    writer.End();
    app_.SubmitCommandList(&list);
  };
  Device().ClearLog();
  Pass();
  EXPECT_EQ(entriesAfterEmpty, 0u);
  std::vector<std::string> texts;
  for (const platform::DeviceCall& call : Device().Calls()) texts.push_back(call.text);
  const int clear = IndexOf(texts, "Clear(0, 7, 0xFF212021, 1, 0)");
  const int state27 = IndexOf(texts, "SetRenderState(27, 5)");
  ASSERT_GE(clear, 0);
  // FreeAndClear releases the writer state block taken at the start of the test.
  EXPECT_GT(state27, clear);  // the prologue plays first
  FreeAndClear(&state);
}

TEST_F(ApplicationTest, LostDeviceIsResetInOrderAndNoFrameRunsMeanwhile) {
  Start();
  // Present fails in the next pass. Each queued result then decides the cooperative-level answer
  // for one pass.
  Device().ForceLost();
  // First pass: Present fails, the device reports it is still lost: no reset, no frame.
  Device().testCooperativeLevelResults.Push(platform::kD3dErrDeviceLost);
  Device().ClearLog();
  callback_.log.clear();
  EXPECT_FALSE(Pass());
  EXPECT_TRUE(app_.IsDeviceLost());
  EXPECT_EQ(Device().CountCalls("BeginScene"), 0u);
  EXPECT_EQ(callback_.Count("Update"), 0u);
  // Second pass: it can be reset now, but Reset fails: still lost, nothing reset.
  Device().resetResults.Push(platform::kD3dErrDeviceLost);
  // With nothing queued this time, the device can be reset, but the queued Reset result fails, so
  // the device stays lost.
  EXPECT_FALSE(Pass());
  EXPECT_TRUE(app_.IsDeviceLost());
  EXPECT_EQ(Device().CountCalls("BeginScene"), 0u);
  EXPECT_EQ(callback_.Count("OnDeviceReset"), 0u);
  // Third pass: the reset goes through.
  Device().ClearLog();
  callback_.log.clear();
  EXPECT_FALSE(Pass());
  EXPECT_FALSE(app_.IsDeviceLost());
  std::vector<std::string> names = Device().CallNames();
  const int before = IndexOf(names, "cb:BeforeDeviceReset");
  ASSERT_GE(before, 0);
  // The five entries from BeforeDeviceReset onward mix callbacks and device calls. Reset falls
  // between the lost and reset callbacks.
  const std::vector<std::string> sequence(names.begin() + before, names.begin() + before + 5);
  EXPECT_EQ(sequence, (std::vector<std::string>{"cb:BeforeDeviceReset", "cb:OnDeviceLost",
                                                "Reset", "cb:OnDeviceReset",
                                                "cb:AfterDeviceReset"}));
  EXPECT_EQ(Device().lastResetParameters.backBufferWidth, 640u);
  // The reset uses the 640-wide back buffer with windowed set to 0.
  EXPECT_EQ(Device().lastResetParameters.windowed, 0);
  EXPECT_EQ(callback_.Count("Update"), 1u);  // frames run again in the same pass
  EXPECT_EQ(app_.GetViewportWidth(), 640);
}

TEST_F(ApplicationTest, GameCanQuitFromTheDeviceReset) {
  Start();
  Device().ForceLost();
  callback_.afterResetAnswer = 1;
  // No cooperative-level result is queued, so the first pump goes straight to the reset. The
  // answer of 1 from AfterDeviceReset makes the pump report quit.
  EXPECT_TRUE(app_.PumpMessages());
}

TEST_F(ApplicationTest, ResetClearsThePlayersCache) {
  Start();
  RenderCommandPlayer& player = RenderCommandPlayer::Instance();
  callback_.onUpdate = [&] {};
  Pass();
  // Play leaves the cache at its reset values; disturb it through a played blend.
  std::vector<uint8_t> buffer(RenderCommandList::BufferBytes(64, 8) + 64);
  RenderCommandList list;
  ASSERT_EQ(list.Init(buffer.data(), 64, 8), kOk);
  RenderWriterState* state = nullptr;
  ASSERT_EQ(AllocWriterStateBlock(&state), kOk);
  RenderCommandWriter writer{state, &list};
  writer.Begin();
  writer.SetVertexShader(42);
  writer.End();
  // Plays the single run directly, outside any frame, so the cache holds 42 until something resets
  // it.
  player.PlayRun(list.Entries()[0].run);
  EXPECT_EQ(player.Cache().vertexShader, 42u);
  Device().ForceLost();
  Pass();
  // The pass that resets the lost device also puts the cache back to 0.
  EXPECT_EQ(player.Cache().vertexShader, 0u);
  FreeAndClear(&state);
}

TEST_F(ApplicationTest, WindowMessagesReachTheGameAndTheCursorIsHidden) {
  Start();
  const platform::WindowHandle window = app_.GetWindowHandle();
  // On a client-area hit with the cursor hidden, the message is answered with 1 and no ShowCursor
  // call.
  EXPECT_EQ(Application::WindowProc(window, platform::kWmSetCursor, window, platform::kHitClient),
            1);
  // For any other hit code, 0 is returned and the message is left unhandled.
  EXPECT_EQ(Application::WindowProc(window, platform::kWmSetCursor, window, 2), 0);
  EXPECT_EQ(Device().CountCalls("ShowCursor"), 0u);
  // The game sees both messages whatever the answer was.
  EXPECT_EQ(callback_.messages,
            (std::vector<uint32_t>{platform::kWmSetCursor, platform::kWmSetCursor}));
}

TEST_F(ApplicationTest, VisibleCursorIsShownThroughTheDevice) {
  params_.cursorVisible = 1;
  Start();
  const platform::WindowHandle window = app_.GetWindowHandle();
  EXPECT_EQ(app_.IsCursorVisible(), 1);
  // With the cursor visible, even the non-client hit code 2 is answered with 1, and the cursor is
  // shown through the device once.
  EXPECT_EQ(Application::WindowProc(window, platform::kWmSetCursor, window, 2), 1);
  EXPECT_EQ(Device().CountCalls("ShowCursor"), 1u);
}

TEST_F(ApplicationTest, ClosingTheWindowEndsTheLoop) {
  Start();
  platform::PostMessage(app_.GetWindowHandle(), platform::kWmClose, 0, 0);
  EXPECT_TRUE(app_.PumpMessages());
  // Closing the window destroys it, so the game sees WM_CLOSE and then WM_DESTROY, and the class
  // has no window left.
  EXPECT_EQ(callback_.messages,
            (std::vector<uint32_t>{platform::kWmClose, platform::kWmDestroy}));
  EXPECT_EQ(platform::FindWindow(kTestClass), 0u);
}

TEST_F(ApplicationTest, OverfullFrameListKeepsWhatFitsAndReportsIt) {
  // The frame list has room for only four entries.
  params_.frameSortEntries = 4;
  Start();
  std::vector<uint8_t> buffer(RenderCommandList::BufferBytes(256, 16) + 64);
  RenderCommandList list;
  ASSERT_EQ(list.Init(buffer.data(), 256, 16), kOk);
  RenderWriterState* state = nullptr;
  ASSERT_EQ(AllocWriterStateBlock(&state), kOk);
  RenderCommandWriter writer{state, &list};
  platform::DebugCapture capture;
  uint32_t entries = 0;
  callback_.onUpdate = [&] {
    writer.Begin();
    // Each loop step sets a state and starts a new run, giving the list more runs than the frame
    // list can hold.
    for (uint32_t run = 0; run < 8; ++run) {
      writer.SetRenderState(27, run);
      writer.BeginRun();
    }
    writer.End();
    app_.SubmitCommandList(&list);
    entries = app_.GetFrameCommandList()->EntryCount();
    // Rewinding lets the same buffer be refilled if another pass runs.
    list.Rewind();
  };
  Pass();
  EXPECT_EQ(entries, 4u);
  // The overflow is reported through the debug output, and the entries that fit are kept.
  EXPECT_TRUE(capture.Contains("frame list is full"));
  FreeAndClear(&state);
}

// An exit delay of 0 ms is a countdown of 0.0, which is not negative: the first suspended frame
// ends it and asks to quit with code 0, without asking the game to resume.
TEST_F(ApplicationTest, SuspendedGameWithAZeroDelayQuitsOnItsFirstFrame) {
  params_.exitDelay = 0;
  Start();
  callback_.resumeAnswer = 1;
  app_.Suspend(ResultCode(0x80020001u));
  clock_.AdvanceSeconds(0.016);
  EXPECT_FALSE(Pass());
  EXPECT_EQ(app_.GetState(), kAppQuit);
  EXPECT_EQ(app_.GetExitCode(), kOk);
  EXPECT_EQ(callback_.Count("QueryResume"), 0u);
  EXPECT_EQ(callback_.Count("OnResume"), 0u);
  // The quit state set by the first pass is reported by the next pump.
  EXPECT_TRUE(Pass());
}

// A device flagged lost is not presented again: only the pass that found it lost presented.
TEST_F(ApplicationTest, LostDeviceIsNotPresented) {
  Start();
  EXPECT_FALSE(Pass());
  Device().ForceLost();
  // Four queued answers keep the device lost through the four passes below.
  for (int i = 0; i < 4; ++i) Device().testCooperativeLevelResults.Push(platform::kD3dErrDeviceLost);
  Device().ClearLog();
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(Pass());
  EXPECT_TRUE(app_.IsDeviceLost());
  // The log was cleared after the first pass, so the one Present counted belongs to the pass that
  // found the device lost; later lost passes skip Present.
  EXPECT_EQ(Device().CountCalls("Present"), 1u);
}

// The reset sequence itself clears the player's cache, before any frame is played.
TEST_F(ApplicationTest, ResetClearsThePlayersCacheBeforeTheNextFrame) {
  Start();
  Pass();
  RenderCommandPlayer& player = RenderCommandPlayer::Instance();
  std::vector<uint8_t> buffer(RenderCommandList::BufferBytes(64, 8) + 64);
  RenderCommandList list;
  ASSERT_EQ(list.Init(buffer.data(), 64, 8), kOk);
  RenderWriterState* state = nullptr;
  ASSERT_EQ(AllocWriterStateBlock(&state), kOk);
  RenderCommandWriter writer{state, &list};
  writer.Begin();
  writer.SetVertexShader(42);
  writer.End();
  player.PlayRun(list.Entries()[0].run);
  ASSERT_EQ(player.Cache().vertexShader, 42u);
  Device().ForceLost();
  // Unlike the earlier cache test, this uses the pump alone with no frame, so the reset itself
  // must clear the cache.
  EXPECT_FALSE(app_.PumpMessages());  // Present fails, the reset goes through
  EXPECT_FALSE(app_.IsDeviceLost());
  EXPECT_EQ(player.Cache().vertexShader, 0u);
  FreeAndClear(&state);
}
