// The game main as the launcher runs it, over the recording device and the simulated cabinet:
// 600 frames through the whole chain and a clean shut-down. The child ends with a normal exit,
// so the program's static objects go down after the arena as they do in the game, and the leak
// check of the sanitizer build runs.
#include <gtest/gtest.h>

#include "arcade/jvs/JvsManager.h"
#include "core/Heap.h"
#include "framework/GameApp.h"
#include "framework/GameChain.h"
#include "io/FileSystem.h"
#include "tools/sim/SimCabinet.h"

namespace {

using chain::Check;

platform::RecordingDirect3D* direct3D = nullptr;
int passes = 0;
int suspendedPasses = 0;

// The launcher's panel hook: counts the passes and keeps the device's log short.
void BeforePoll() {
  ++passes;
  if (Application::Instance().GetState() != kAppRunning) ++suspendedPasses;
  if (platform::RecordingDevice* device = direct3D->LastDevice()) device->logCalls = false;
  SimCabinet::UpdatePanel();
}

int SixHundredFrames() {
  // Never destroyed: what it recorded lives in the arena, which is gone by the end.
  direct3D = new platform::RecordingDirect3D;
  static const std::string runDir =
      std::filesystem::temp_directory_path().string() + "/vorlax-main-" + std::to_string(getpid());
  std::filesystem::create_directories(runDir);
  platform::Settings().headless = true;
  platform::Settings().pacing = false;
  platform::Settings().runDir = runDir;
  platform::SetDirect3DProvider(direct3D);
  JvsLink::SetTiming(5, 1, 250);
  SimCabinet::Install();

  LaunchHooks hooks;
  hooks.frameLimit = 600;
  hooks.beforeJvsPoll = BeforePoll;
  Check(GameMain(hooks) == 0, "the game main returns 0");
  // 600 frames take 601 pump passes; the last one quits before the idle work.
  Check(passes == 600, "every pass polled the bus");
  Check(suspendedPasses == 0, "the game never left the running state");
  Check(!Heap::Instance().IsReady(), "the heap no longer serves");
  Check(!FileSystem::Instance().IsRunning(), "the file loader stopped");
  Check(JvsManager::GetNodeDevice(0) == nullptr, "the bus is closed");
  Check(GameApp::Instance().IsInitialized() == 0, "the game module is down");
  SimCabinet::Uninstall();
  std::error_code ignored;
  std::filesystem::remove_all(runDir, ignored);
  std::fflush(stderr);
  return chain::failures;
}

TEST(GameMain, RunsSixHundredFramesThroughTheWholeChainAndShutsDown) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(SixHundredFrames()), ::testing::ExitedWithCode(0), "");
}

TEST(GameMain, FillsTheGamesStartUpRecord) {
  AppCallback* callback = reinterpret_cast<AppCallback*>(0x40);
  const AppParams params = MakeGameParams(callback);
  EXPECT_EQ(params.callback, callback);
  EXPECT_EQ(params.frameCommandWords, 4096);
  EXPECT_EQ(params.frameSortEntries, 4096);
  EXPECT_EQ(params.aspectMode, 0);
  EXPECT_EQ(params.verticalSync, 1);
  EXPECT_EQ(params.exitDelay, -1);
  EXPECT_EQ(params.cursorVisible, 0);
  EXPECT_EQ(std::u16string(params.windowTitle), u"Vorlax 4");
  EXPECT_EQ(std::u16string(params.windowClassName), u"Vorlax 4");
  EXPECT_EQ(params.wideWidth, 1280);
  EXPECT_EQ(params.wideHeight, 720);
}

}  // namespace
