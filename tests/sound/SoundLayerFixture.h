#pragma once
// The sound layer over the fake card with the sample sound files under a data root of the
// test's own: "Game\Sound\GAME_SE.csb", "Battle\System\BTL_CMN.csb" and "BTL_CMN.cpk".
#include <gtest/gtest.h>

#include <vector>

#include "io/TempDataRoot.h"
#include "platform/system/DebugOutput.h"
#include "platform/audio/FakeDirectSound.h"
#include "sound/CriSmpSoundOutput.h"
#include "sound/SoundManager.h"
#include "tools/datagen/SoundContent.h"

class SoundLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_.Write("Game\\Sound\\GAME_SE.csb", datagen::MakeGameSeSheet());
    root_.Write("Battle\\System\\BTL_CMN.csb", datagen::MakeBattleCommonSheet());
    root_.Write("Battle\\System\\BTL_CMN.cpk", datagen::MakeBattleCommonArchive());
    platform::SetDirectSoundProvider(&card_);
    ASSERT_EQ(SoundManager::Initialize(work_.data()), kOk);
  }
  void TearDown() override {
    SoundManager::Finalize();
    EXPECT_EQ(CriSmpSoundOutput::GetInitializeCount(), 0);
    platform::SetDirectSoundProvider(nullptr);
  }

  TempDataRoot root_;
  platform::FakeDirectSound card_;
  std::vector<uint8_t> work_ = std::vector<uint8_t>(SoundManager::kWorkSize);
  platform::DebugCapture debug_;
};
