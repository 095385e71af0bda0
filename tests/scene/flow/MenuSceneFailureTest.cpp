// A menu scene whose screen cannot get a required file does not wait for it: the debug output
// names the scene and the file and the game goes to the error screen. Over the sample menus with
// the mode select's layout removed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "arcade/ArcadeErrorTable.h"
#include "graphics/2d/SpriteManager.h"
#include "graphics/font/FontLibrary.h"
#include "io/FileSystem.h"
#include "menu/MenuSystem.h"
#include "menu/UserAssetBank.h"
#include "platform/audio/FakeDirectSound.h"
#include "platform/system/DebugOutput.h"
#include "scene/flow/ModeSelectScene.h"
#include "scene/SceneFailure.h"
#include "sound/SoundManager.h"
#include "tests/io/TempDataRoot.h"
#include "tests/scene/flow/FlowTestWorld.h"
#include "tools/datagen/MenuContent.h"
#include "tools/datagen/SoundContent.h"
#include "tools/datagen/UserContent.h"

namespace {

// Receives the code passed to the scene failure sink; kOk until a failure is reported.
Result gMenuSceneFailure = kOk;

// Writes the sample menu, user content and game sound sheet into a temporary data root. It then
// deletes only the mode select's layout, so that Load fails on that file. The file system,
// sprites, sound over a fake card, fonts, user assets and the menu system are then started.
// TearDown stops them in the reverse order.
class MenuSceneFailureTest : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    datagen::DataTree tree = root.Tree();
    datagen::BuildMenuContent(tree);
    datagen::BuildUserContent(tree);
    tree.Write("Game\\Sound\\GAME_SE.csb", datagen::MakeGameSeSheet());
    ASSERT_EQ(tree.Failures(), 0);
    std::filesystem::remove(tree.HostPath("Game\\Menu\\CMN\\mselect.ems.emz"));
    const FileSystemCounts counts = {64, 64, 64};
    ASSERT_EQ(FileSystem::Instance().Start(&counts), kOk);
    SpriteManager::Instance().Start(nullptr);
    platform::SetDirectSoundProvider(&card);
    ASSERT_EQ(SoundManager::Initialize(work.data()), kOk);
    FontLibrary::Initialize({nullptr, nullptr, nullptr});
    UserAssetBank::Instance()->LoadAll();
    ASSERT_EQ(MenuSystem::Instance()->Initialize(), 0);
    gMenuSceneFailure = kOk;
    SetSceneFailureSink([](Result code) { gMenuSceneFailure = code; });
  }
  void TearDown() override {
    SetSceneFailureSink(nullptr);
    MenuSystem::Instance()->Terminate();
    UserAssetBank::Instance()->ReleaseAll();
    FontLibrary::Finalize();
    SoundManager::Finalize();
    platform::SetDirectSoundProvider(nullptr);
    FileSystem::Instance().Stop();
    SpriteManager::Instance().Stop();
    FlowTest::TearDown();
  }

  TempDataRoot root;
  platform::FakeDirectSound card;
  // The work area that SoundManager::Initialize is given, sized kWorkSize.
  std::vector<uint8_t> work = std::vector<uint8_t>(SoundManager::kWorkSize);
};

// After Load, the test kicks the file system every millisecond for up to 30 seconds, until the
// sink reports. IsReady must stay 0 all the while. It then expects kErrGameData, the scene's name
// and the file's name in the debug output, and HasFailed set. The scene is then stopped, unloaded
// and released.
TEST_F(MenuSceneFailureTest, AMissingLayoutEndsOnTheErrorScreenNamingTheFile) {
  platform::DebugCapture capture;
  ModeSelectScene* scene = new ModeSelectScene(SceneFactoryRecord{manager, 0});
  scene->Load();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (gMenuSceneFailure == kOk && std::chrono::steady_clock::now() < deadline) {
    EXPECT_EQ(scene->IsReady(), 0);
    FileSystem::Instance().Kick();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(gMenuSceneFailure, kErrGameData);
  EXPECT_TRUE(capture.Contains("scene ModeSelect: cannot load")) << "the scene is named";
  EXPECT_TRUE(capture.Contains("mselect.ems.emz")) << "and so is the file";
  EXPECT_EQ(scene->HasFailed(), 1);
  scene->Stop();
  scene->Unload();
  scene->Release();
}

}  // namespace
