/*
 * Sets up a test fixture that starts an Application against a recording Direct3D provider, a
 * manual clock and a scratch run directory. SetUp hooks these process-wide settings to the
 * fixture's own objects and fills params_. A test may change params_ and the callback's hooks
 * before calling Start, then drive the loop with Pass. LoggingCallback records each callback by
 * name, and also into the newest device's log with a "cb:" prefix. This lets a test check the
 * order of callbacks and device calls in one list, and lets DeviceCalls strip the callback entries
 * back out. TearDown finalizes the app and undoes each hook SetUp made.
 */
#pragma once
// An Application started against the recording Direct3D provider, a manual clock and a private
// run directory, with a callback chain that logs every call (also into the device's log, so the
// order of callbacks and device calls can be checked together).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/AppCallback.h"
#include "framework/AppParams.h"
#include "framework/Application.h"
#include "platform/system/Clock.h"
#include "platform/system/InstanceMutex.h"
#include "platform/system/LaunchSettings.h"
#include "platform/video/RecordingDirect3D.h"
#include "platform/video/Window.h"
#include "support/ScratchDirectory.h"

// Every test uses this class name; the fixture gives window and mutex back at the end.
inline constexpr char16_t kTestClass[] = u"Vorlax Test";

// Sits between the Application and the tests. Its public fields are the knobs a test sets and the
// records it reads back afterwards.
class LoggingCallback : public AppCallback {
 public:
  explicit LoggingCallback(platform::RecordingDirect3D& d3d) : d3d_(d3d) {}

  std::vector<std::string> log;
  std::vector<uint32_t> messages;
  std::vector<Result> resumeCodes;
  // Optional hooks run from inside the matching callback after it is logged. An empty function is
  // skipped, so a test sets only the hooks it needs.
  std::function<void()> onInitialize, onCreate, onUpdate, onSuspend;
  Result initializeResult = kOk;
  Result createResult = kOk;
  // Handed back to the application unchanged from QueryResume and AfterDeviceReset. The run tests
  // set them to 1 to make the game resume, or to make it quit after a reset.
  int32_t resumeAnswer = 0;
  int32_t afterResetAnswer = 0;

  void Update() override {
    Note("Update");
    if (onUpdate) onUpdate();
  }
  // Records each exit code it is asked about, so a test can check which suspension code reached
  // the game.
  int32_t QueryResume(Result exitCode) override {
    Note("QueryResume");
    resumeCodes.push_back(exitCode);
    return resumeAnswer;
  }
  void Idle() override { Note("Idle"); }
  Result OnInitialize() override {
    Note("OnInitialize");
    if (onInitialize) onInitialize();
    return initializeResult;
  }
  Result OnCreate() override {
    Note("OnCreate");
    if (onCreate) onCreate();
    return createResult;
  }
  void OnFinalize() override { Note("OnFinalize"); }
  void OnRelease() override { Note("OnRelease"); }
  void OnSuspend() override {
    Note("OnSuspend");
    if (onSuspend) onSuspend();
  }
  void OnResume() override { Note("OnResume"); }
  void OnDeviceReset() override { Note("OnDeviceReset"); }
  void OnDeviceLost() override { Note("OnDeviceLost"); }
  int32_t AfterDeviceReset() override {
    Note("AfterDeviceReset");
    return afterResetAnswer;
  }
  void BeforeDeviceReset() override { Note("BeforeDeviceReset"); }
  // Only records the message number and returns 0; window, wParam and lParam are ignored.
  int32_t OnWindowMessage(platform::WindowHandle, uint32_t message, uintptr_t, intptr_t) override {
    messages.push_back(message);
    return 0;
  }

  // Counts whole-name matches across log. Tests clear log first when they want the count for a
  // single pass.
  size_t Count(const std::string& name) const {
    size_t count = 0;
    for (const std::string& entry : log) count += entry == name ? 1 : 0;
    return count;
  }

 private:
  void Note(const std::string& name) {
    log.push_back(name);
    // Before any device exists, LastDevice gives null and the entry goes only into log.
    // Afterwards, the "cb:" prefix keeps callback entries apart from the device's own call names.
    if (platform::RecordingDevice* device = d3d_.LastDevice()) device->Log("cb:" + name, {}, name);
  }

  // Held by reference, so the RecordingDirect3D must outlive this callback. In the fixture, d3d_
  // is declared before callback_.
  platform::RecordingDirect3D& d3d_;
};

class ApplicationTest : public ::testing::Test {
 protected:
  // Runs before each test body. Tests may overwrite any of these params_ before calling Start.
  void SetUp() override {
    platform::Settings().headless = true;
    platform::Settings().runDir = scratch_.File("run");
    platform::SetDirect3DProvider(&d3d_);
    platform::SetClock(&clock_);
    params_.callback = &callback_;
    params_.frameCommandWords = 4096;
    params_.frameSortEntries = 4096;
    params_.aspectMode = 0;
    params_.verticalSync = 1;
    // A negative delay means a suspended game waits for permission indefinitely, as the suspension
    // tests show.
    params_.exitDelay = -1;
    params_.cursorVisible = 0;
    params_.windowTitle = u"Vorlax 4";
    params_.windowClassName = kTestClass;
    params_.wideWidth = 1920;
    params_.wideHeight = 1080;
  }

  void TearDown() override {
    // Finalize runs first, while the provider and clock are still hooked.
    app_.Finalize();
    if (app_.GetWindowHandle() != 0) platform::DestroyWindow(app_.GetWindowHandle());
    platform::Message message;
    // Drains every queued message, so none is left waiting when the next test starts.
    while (platform::PeekMessage(&message, true)) {
    }
    bool exists = false;
    // Takes the mutex named after the test class and closes the handle again; the exists flag is
    // filled but not used.
    platform::CloseMutex(platform::CreateMutex(kTestClass, &exists));
    platform::SetDirect3DProvider(nullptr);
    platform::SetClock(nullptr);
    platform::Settings().runDir.clear();
  }

  // The app reads params_ during Initialize, so any changes to params_ must come before this call.
  void Start() { ASSERT_EQ(app_.Initialize(&params_), kOk); }

  // Dereferences the newest device, so it may only be used after Start has created one.
  platform::RecordingDevice& Device() { return *d3d_.LastDevice(); }

  // One pass of the game main's loop; true when the pump reported quit.
  bool Pass() {
    // When the pump reports quit, Frame is skipped, so a quitting pass runs no frame.
    if (app_.PumpMessages()) return true;
    app_.Frame();
    return false;
  }

  // Device calls logged since the last ClearLog, without the callbacks' entries.
  std::vector<std::string> DeviceCalls() {
    std::vector<std::string> names;
    for (const std::string& name : Device().CallNames()) {
      // rfind from position 0 is a prefix test; it drops exactly the entries that Note added.
      if (name.rfind("cb:", 0) != 0) names.push_back(name);
    }
    return names;
  }

  ScratchDirectory scratch_;
  platform::RecordingDirect3D d3d_;
  platform::ManualClock clock_{1000000};
  // Constructed after d3d_ because it stores a reference to it.
  LoggingCallback callback_{d3d_};
  AppParams params_;
  // Declared last, so it is destroyed first, while the callback, params and recording provider it
  // points at still exist.
  Application app_;
};
