/*
 * Tests the colour-fade entries, the record check and the per-player fade table against records
 * built in memory by MakeRecord. Each entry test plays a record into a ColorFadeEntry and steps it
 * with Update. It then reads back the colours, key index, time or current record. Play, Update and
 * GetCurrentColor share the entry's record pointer, and the entry drops that pointer once the fade
 * ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "battle/vfx/ColorFade.h"
#include "battle/vfx/ColorFadeEntry.h"
#include "battle/vfx/ColorFadeRecord.h"

namespace {

// A record built by hand: header of 0x30 bytes, the key table right after it.
struct KeyValues {
  float duration;
  float intensity;
  float alpha;  // the fourth component of all three colours
};

// The buffer is zero-filled and sized for the header plus every key, with keyOffset pointing just
// past the header. Each key gets the same three colours, so only duration, intensity and alpha
// differ. Words 0 and 1 are set to i and 100 + i, so a test can tell which key is current.
std::vector<uint8_t> MakeRecord(uint32_t id, uint32_t flags, const std::vector<KeyValues>& keys) {
  std::vector<uint8_t> bytes(sizeof(ColorFadeRecord) + keys.size() * sizeof(ColorFadeKey), 0);
  ColorFadeRecord header{};
  header.id = id;
  header.flags = flags;
  header.keyCount = static_cast<uint32_t>(keys.size());
  header.keyOffset = sizeof(ColorFadeRecord);
  std::memcpy(bytes.data(), &header, sizeof(header));
  for (size_t i = 0; i < keys.size(); ++i) {
    ColorFadeKey key{};
    key.duration = keys[i].duration;
    key.intensity = keys[i].intensity;
    const float c1[4] = {1.0f, 0.5f, 0.25f, keys[i].alpha};
    const float c2[4] = {0.2f, 0.4f, 0.6f, keys[i].alpha};
    const float c3[4] = {-1.0f, 1.0f, 1.0f, keys[i].alpha};
    std::memcpy(key.color1, c1, sizeof(c1));
    std::memcpy(key.color2, c2, sizeof(c2));
    std::memcpy(key.color3, c3, sizeof(c3));
    key.words[0] = static_cast<uint32_t>(i);
    key.words[1] = 100 + static_cast<uint32_t>(i);
    std::memcpy(bytes.data() + sizeof(ColorFadeRecord) + i * sizeof(ColorFadeKey), &key, sizeof(key));
  }
  return bytes;
}

// The pointer aliases the vector's storage, so it is valid only while that vector lives unchanged.
const ColorFadeRecord* Record(const std::vector<uint8_t>& bytes) {
  return reinterpret_cast<const ColorFadeRecord*>(bytes.data());
}

// With intensity 2, colour 1 (1, 0.5) becomes (2, 1) and colour 2's red 0.2 becomes 0.4. Colour
// 3's red -1 becomes -2 and reads back as 0. The alpha of 0.8 is not scaled.
TEST(ColorFadeEntry, KeyColoursScaleByIntensityAndClampAtZero) {
  const auto bytes = MakeRecord(1, 0, {{10.0f, 2.0f, 0.8f}});
  ColorFadeEntry fade(0);
  fade.Play(Record(bytes));
  ColorFadeState state;
  ASSERT_TRUE(fade.GetCurrentColor(&state));
  EXPECT_FLOAT_EQ(state.colors[0].x, 2.0f);
  EXPECT_FLOAT_EQ(state.colors[0].y, 1.0f);
  EXPECT_FLOAT_EQ(state.colors[0].w, 0.8f);
  EXPECT_FLOAT_EQ(state.colors[1].x, 0.4f);
  EXPECT_FLOAT_EQ(state.colors[1].y, 0.4f);  // green of colour 2 is not scaled
  EXPECT_FLOAT_EQ(state.colors[2].x, 0.0f);  // -2 clamped
  EXPECT_EQ(state.words[0], 0u);
  EXPECT_EQ(state.words[1], 100u);
}

TEST(ColorFadeEntry, RepeatsStrengthenWithFlagOne) {
  const auto bytes = MakeRecord(7, kFadeGrowWithRepeats, {{10.0f, 1.0f, 1.0f}});
  ColorFadeEntry fade(0);
  for (int32_t i = 0; i < 3; ++i) fade.Play(Record(bytes));
  EXPECT_EQ(fade.GetRepeatCount(), 2);
  EXPECT_FLOAT_EQ(fade.GetColors()[0].x, 1.0f + 0.3f + 0.15f);
  const auto weak = MakeRecord(8, kFadeShrinkWithRepeats, {{10.0f, 1.0f, 1.0f}});
  fade.Play(Record(weak));
  fade.Play(Record(weak));
  EXPECT_FLOAT_EQ(fade.GetColors()[0].x, 0.7f);
}

// The first Update after Play leaves the alpha at 1. Each later step moves the time by 1 on the
// 4-long key. When the time reaches 4, the entry clears its record and GetCurrentColor reports
// false.
TEST(ColorFadeEntry, OneKeyRecordEndsAfterItsDurationAndDecays) {
  const auto bytes = MakeRecord(1, 0, {{4.0f, 1.0f, 1.0f}});
  ColorFadeEntry fade(1);
  fade.Play(Record(bytes));
  fade.Update();  // skipped after the start
  EXPECT_FLOAT_EQ(fade.GetColors()[0].w, 1.0f);
  fade.Update();
  EXPECT_FLOAT_EQ(fade.GetColors()[0].w, 0.75f);  // (4 - 1) / 4
  fade.Update();
  fade.Update();
  EXPECT_NE(fade.GetRecord(), nullptr);
  fade.Update();  // time 4 reaches the duration
  EXPECT_EQ(fade.GetRecord(), nullptr);
  ColorFadeState state;
  EXPECT_FALSE(fade.GetCurrentColor(&state));
}

// With no decay, the alpha of 0.5 is still 0.5 after two steps.
TEST(ColorFadeEntry, NoDecayKeepsTheAlpha) {
  const auto bytes = MakeRecord(1, kFadeNoDecay, {{4.0f, 1.0f, 0.5f}});
  ColorFadeEntry fade(0);
  fade.Play(Record(bytes));
  fade.Update();
  fade.Update();
  EXPECT_FLOAT_EQ(fade.GetColors()[2].w, 0.5f);
}

// With one-long keys, each Update moves to the next key. The forward loop wraps from 2 to 0. The
// backward loop starts at key 0 with alpha 0, then repeats 2 and 1 without returning to 0.
TEST(ColorFadeEntry, ForwardLoopAndBackwardLoopKeyOrder) {
  const auto forward = MakeRecord(2, kFadeSeveralKeys | kFadeLoop, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}});
  ColorFadeEntry fade(0);
  fade.Play(Record(forward));
  std::vector<int32_t> seen;
  for (int32_t i = 0; i < 6; ++i) {
    fade.Update();
    seen.push_back(fade.GetKeyIndex());
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 0, 1, 2}));

  const auto backward =
      MakeRecord(3, kFadeSeveralKeys | kFadeLoop | kFadeBackwards, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}});
  fade.Reset();
  fade.Play(Record(backward));
  EXPECT_EQ(fade.GetKeyIndex(), 0);
  EXPECT_FLOAT_EQ(fade.GetColors()[0].w, 0.0f);  // backward keys start without alpha
  seen.clear();
  for (int32_t i = 0; i < 6; ++i) {
    fade.Update();
    seen.push_back(fade.GetKeyIndex());
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 2, 1, 2, 1, 2}));
}

// A record with the no-replace flag leaves a playing record in place. The paused flag keeps the
// time still across updates.
TEST(ColorFadeEntry, NoReplaceRecordWaitsAndPausedDoesNotMove) {
  const auto first = MakeRecord(1, 0, {{10, 1, 1}});
  const auto polite = MakeRecord(2, kFadeNoReplace, {{10, 3, 1}});
  ColorFadeEntry fade(0);
  fade.Play(Record(first));
  fade.Play(Record(polite));
  EXPECT_EQ(fade.GetRecord(), Record(first));
  fade.SetFlags(fade.GetFlags() | kFadePaused);
  Fixed before;
  fade.GetTime(&before);
  fade.Update();
  fade.Update();
  Fixed after;
  fade.GetTime(&after);
  EXPECT_EQ(before, after);
}

// A loop over a zero-length key clears the record within two updates instead of cycling.
TEST(ColorFadeEntry, ZeroLengthKeyEndsInsteadOfLooping) {
  const auto bytes = MakeRecord(1, kFadeSeveralKeys | kFadeLoop, {{0.0f, 1, 1}});
  ColorFadeEntry fade(0);
  fade.Play(Record(bytes));
  fade.Update();
  fade.Update();
  EXPECT_EQ(fade.GetRecord(), nullptr);
}

// The check fails when the given size stops short of the key table and when a key's duration is
// zero.
TEST(ColorFadeRecord, CheckRejectsTablesOutsideTheData) {
  auto bytes = MakeRecord(1, 0, {{4, 1, 1}, {4, 1, 1}});
  EXPECT_TRUE(CheckColorFadeRecord(bytes.data(), bytes.size()));
  EXPECT_FALSE(CheckColorFadeRecord(bytes.data(), bytes.size() - 1));
  EXPECT_FALSE(CheckColorFadeRecord(bytes.data(), 0x20));
  auto zero = MakeRecord(1, 0, {{0.0f, 1, 1}});
  EXPECT_FALSE(CheckColorFadeRecord(zero.data(), zero.size()));
}

// The table is indexed by player then kind. Player 2 of two players, kind 2 and kind 5 are out of
// range: the lookups return null and the play is dropped. IsEmaData accepts data beginning "#EMA".
TEST(ColorFade, FadesPerPlayerAndKind) {
  ColorFade& fades = ColorFade::Instance();
  BattleSetup setup;
  setup.Reset();
  setup.playerCount = 2;
  fades.Load(&setup);
  ASSERT_NE(fades.GetFade(0, 0), nullptr);
  ASSERT_NE(fades.GetFade(1, 1), nullptr);
  EXPECT_EQ(fades.GetFade(2, 0), nullptr);
  EXPECT_EQ(fades.GetFade(0, 2), nullptr);
  const auto bytes = MakeRecord(1, 0, {{4, 1, 1}});
  fades.Play(Record(bytes), 1, 1);
  fades.Play(Record(bytes), 0, 5);  // ignored
  EXPECT_EQ(fades.GetFade(1, 1)->GetRecord(), Record(bytes));
  EXPECT_EQ(fades.GetFade(0, 1)->GetRecord(), nullptr);
  fades.ResetAll();
  EXPECT_EQ(fades.GetFade(1, 1)->GetRecord(), nullptr);
  fades.Unload();
  EXPECT_EQ(fades.GetFade(0, 0), nullptr);
  const char ema[] = "#EMA....";
  EXPECT_TRUE(IsEmaData(ema, 8));
  EXPECT_FALSE(IsEmaData("#EMO", 4));
}

}  // namespace
