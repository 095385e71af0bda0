/*
 * Checks small scene helpers against the shared singletons they read: the coin request flags that
 * skip the attract sequence, the scaling of music and effect volumes into the mixer groups, the
 * per-character music group table, and the credit check. Each test writes the singleton state it
 * needs and resets it at the end, because later tests see the same instances.
 */
#include <gtest/gtest.h>

#include "arcade/ArcadeSystem.h"
#include "arcade/credit/CoinSlot.h"
#include "arcade/credit/CreditManager.h"
#include "arcade/input/CabinetInput.h"
#include "scene/GameContext.h"
#include "scene/SceneHelpers.h"
#include "sound/SoundMixer.h"

namespace {

TEST(SceneHelpersTest, CoinStartRequestSkipsTheAttractAndIsTakenBack) {
  int32_t* requests = ArcadeSystem::Instance().CoinFlags();
  GameContext::Instance().deviceCount = 0;  // no pad is asked
  requests[0] = 0;
  requests[1] = 0;
  EXPECT_EQ(IsAttractSkipRequested(), 0);
  // Side 1 requests and side 0 is marked -1; the call that reports the request clears side 1, so
  // the next call finds none.
  requests[0] = -1;
  requests[1] = 1;
  EXPECT_EQ(IsAttractSkipRequested(), 1);
  EXPECT_EQ(requests[0], -1);  // a side that does not take part stays so
  EXPECT_EQ(requests[1], 0);
  EXPECT_EQ(IsAttractSkipRequested(), 0);
  requests[0] = 0;
  GameContext::Instance().Initialize();
}

TEST(SceneHelpersTest, ScaleSoundVolumesClampsTheFactor) {
  GameContext& context = GameContext::Instance();
  context.bgmVolume = 0.8f;
  context.seVolume = 0.5f;
  const struct {
    float factor, music, effects;
  } cases[] = {{2.0f, 0.8f, 0.5f}, {-1.0f, 0.0f, 0.0f}, {0.5f, 0.4f, 0.25f}};
  for (const auto& c : cases) {
    ScaleSoundVolumes(c.factor);
    // Groups 0 and 1 follow the music volume, groups 2 to 5 the effect volume.
    EXPECT_FLOAT_EQ(SoundMixer::GetGroupVolume(0), c.music) << c.factor;
    EXPECT_FLOAT_EQ(SoundMixer::GetGroupVolume(1), c.music);
    for (int group = 2; group <= 5; ++group) {
      EXPECT_FLOAT_EQ(SoundMixer::GetGroupVolume(group), c.effects);
    }
  }
  ScaleSoundVolumes(1.0f);
  context.Initialize();
}

TEST(SceneHelpersTest, CharacterMusicGroups) {
  const int32_t expected[19] = {0, 2, 1, 3, 2, 3, 1, 2, 1, 1, 1, 0, 1, 3, 3, 1, 0, 4, 4};
  for (int32_t c = 0; c < 19; ++c) EXPECT_EQ(CharacterMusicGroup(c), expected[c]) << c;
  // Indexes past either end of the table fall back to group 0.
  EXPECT_EQ(CharacterMusicGroup(19), 0);
  EXPECT_EQ(CharacterMusicGroup(-1), 0);
}

// Coin source with a board for player 0 only; the board reports no coins and returns 1 to every
// decrement request.
class OneSlot : public CoinSlotSource {
 public:
  class Board : public CoinSlot {
   public:
    uint16_t GetCoinWord() override { return 0; }
    int16_t GetCoinDecrementRequest() override { return 0; }
    int32_t RequestCoinDecrement(int16_t) override { return 1; }
  } board;
  CoinSlot* GetSlot(int32_t player) override { return player == 0 ? &board : nullptr; }
};

TEST(SceneHelpersTest, CreditEmptyLooksAtEveryCounterButNotAtFreePlay) {
  OneSlot slots;
  CreditManager& credits = CreditManager::Instance();
  credits.SetCoinSlots(&slots);
  CoinSettings settings;
  settings.freePlay = 1;
  credits.ApplySettings(settings, nullptr);
  EXPECT_EQ(IsCreditEmpty(), 1);  // free play does not count
  credits.ApplySettings(CoinSettings(), nullptr);
  credits.SetPriceState(0, kPriceStart);
  CabinetInput::Instance().Clear();
  // A service input on player 0, counted by the next Update, gives one service credit, and that
  // credit alone makes IsCreditEmpty report 0.
  CabinetInput::Instance().Feed(kCabinetService, 0);
  credits.Update();
  EXPECT_EQ(credits.GetBlock(0).serviceCredits, 1);
  EXPECT_EQ(IsCreditEmpty(), 0);
  CabinetInput::Instance().Clear();
  credits.SetCoinSlots(nullptr);
  credits.ApplySettings(CoinSettings(), nullptr);
}

}  // namespace
