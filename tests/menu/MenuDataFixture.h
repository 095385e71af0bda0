#pragma once
// The menus over their sample content, loaded for real: the content generator writes the menu,
// user-asset and sound files into a data root built once per test program, the file system's
// loader thread reads them, the sound layer runs on the fake card, and the menu system and the
// user asset bank start as the game module starts them.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "graphics/2d/SpriteManager.h"
#include "graphics/font/FontLibrary.h"
#include "io/FileSystem.h"
#include "menu/MenuSystem.h"
#include "menu/UserAssetBank.h"
#include "platform/audio/FakeDirectSound.h"
#include "sound/SoundManager.h"
#include "tests/io/TempDataRoot.h"
#include "tools/datagen/MenuContent.h"
#include "tools/datagen/SoundContent.h"
#include "tools/datagen/UserContent.h"

class MenuData {
 public:
  static TempDataRoot& SharedRoot() {
    static TempDataRoot shared;
    static const bool built = [] {
      datagen::DataTree tree = shared.Tree();
      datagen::BuildMenuContent(tree);
      datagen::BuildUserContent(tree);
      tree.Write("Game\\Sound\\GAME_SE.csb", datagen::MakeGameSeSheet());
      return tree.Failures() == 0;
    }();
    EXPECT_TRUE(built);
    return shared;
  }

  MenuData() : root(SharedRoot()) {
    const FileSystemCounts counts = {64, 64, 64};
    EXPECT_EQ(FileSystem::Instance().Start(&counts), kOk);
    SpriteManager::Instance().Start(nullptr);
    platform::SetDirectSoundProvider(&card);
    EXPECT_EQ(SoundManager::Initialize(work.data()), kOk);
    FontLibrary::Initialize({nullptr, nullptr, nullptr});
    if (FontLibrary* fonts = FontLibrary::Instance()) fonts->LoadFace("c:\\windows\\fonts\\MSGOTHIC.TTC");
    UserAssetBank::Instance()->LoadAll();
    EXPECT_EQ(MenuSystem::Instance()->Initialize(), 0);
  }
  ~MenuData() {
    MenuSystem::Instance()->Terminate();
    UserAssetBank::Instance()->ReleaseAll();
    if (FontLibrary* fonts = FontLibrary::Instance()) fonts->ReleaseFace();
    FontLibrary::Finalize();
    SoundManager::Finalize();
    platform::SetDirectSoundProvider(nullptr);
    FileSystem::Instance().Stop();
    SpriteManager::Instance().Stop();
  }

  // Kicks the loader until the condition holds (false after 30 s).
  static bool WaitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      FileSystem::Instance().Kick();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  TempDataRoot& root;
  platform::FakeDirectSound card;
  std::vector<uint8_t> work = std::vector<uint8_t>(SoundManager::kWorkSize);
};
