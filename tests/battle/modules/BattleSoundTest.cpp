// The battle sound module over the sound layer and the fake sound card: channels and handles,
// music layers and fades, the pause state, narration and the sound banks.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "battle/BattleSetup.h"
#include "battle/BattleSystem.h"
#include "battle/modules/BattleBgmPlayer.h"
#include "battle/modules/BattleNarration.h"
#include "battle/modules/BattleSound.h"
#include "battle/modules/BattleSoundBank.h"
#include "core/Random.h"
#include "io/FileSystem.h"
#include "platform/audio/AudioKit.h"
#include "sound/SoundLayerFixture.h"
#include "sound/SoundMixer.h"
#include "sound/CueSheet.h"
#include "tools/datagen/AdxEncoder.h"
#include "tools/datagen/BattleMusicContent.h"
#include "tools/datagen/CharacterNarrationContent.h"
#include "tools/datagen/CueSheetWriter.h"
#include "tools/datagen/Speech.h"

// A namespace of this file's own keeps the using-directive out of the other sources.
namespace battle_sound_test {

using namespace datagen;  // the sound and music writers

// A sheet of one-second tones whose cue names are the given texts (the narration reads its delays
// from them); cue IDs count from 0.
Bytes ToneSheet(const std::vector<std::string>& names) {
  // Cue i gets its own element "Ei", two identical channels of a one-second 440 Hz tone at 48 kHz.
  // Every cue therefore has the same length, its ID is its index, and its name is the given text.
  CueSheetWriter sheet;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string element = "E" + std::to_string(i);
    std::vector<float> tone = MakeTone(440.0f, 1.0f, 0.3f, 48000);
    sheet.cues.push_back({names[i], static_cast<uint32_t>(i), element, "", 0});
    sheet.AddElement(element, EncodeAdx({tone, tone}, AdxEncodeOptions()), static_cast<uint32_t>(tone.size()));
  }
  return sheet.Build();
}

// Returns count copies of text, so the resulting sheets differ only in how many cues they hold.
std::vector<std::string> Numbered(int32_t count, const std::string& text) {
  return std::vector<std::string>(static_cast<size_t>(count), text);
}

// Starts from Reset and sets only what the sound module reads in these tests: musicId -1 asks for
// no music, and only player 0 gets an entrance kind.
BattleSetup SoundSetup(int32_t kind0, int32_t kind1, int32_t entrance0, int32_t mode) {
  BattleSetup setup;
  setup.Reset();
  setup.playerCount = 2;
  setup.battleMode = mode;
  setup.musicId = -1;
  setup.players[0].playerKind = kind0;
  setup.players[1].playerKind = kind1;
  setup.players[0].entranceKind = entrance0;
  return setup;
}

// Gives the narration a generator seeded with 99, a first human the test can change, and fixed
// side offsets of -3 and 0.5.
class TestHost : public NarrationHost {
 public:
  Random* GetRandom() override { return &random; }
  int32_t GetFirstHuman() override { return firstHuman; }
  float GetSideOffset(int32_t side) override { return side == 0 ? -3.0f : 0.5f; }
  Random random{99};
  int32_t firstHuman = 0;
};

// Loads sheets into fixed slots of the sound manager and keeps their bytes as members while they
// stay loaded. TearDown unloads both slots before the sound layer's own teardown, even in a test
// that loaded neither.
class BattleSoundTest : public SoundLayerTest {
 protected:
  void LoadSystemSheet() {
    // Four "SE" cues with IDs 0 to 3: enough for one sound in each of channel 2's four slots.
    system_ = ToneSheet(Numbered(4, "SE"));
    ASSERT_EQ(SoundManager::LoadCueSheet(kSystemSoundSheet, system_.data(), static_cast<uint32_t>(system_.size())), kOk);
  }
  void LoadNarrationSheet(const std::vector<std::string>& names) {
    narration_ = ToneSheet(names);
    ASSERT_EQ(SoundManager::LoadCueSheet(kNarrationSheetSlot, narration_.data(),
                                         static_cast<uint32_t>(narration_.size())),
              kOk);
  }
  void TearDown() override {
    SoundManager::UnloadCueSheet(kSystemSoundSheet);
    SoundManager::UnloadCueSheet(kNarrationSheetSlot);
    SoundLayerTest::TearDown();
  }
  Bytes system_;
  Bytes narration_;
};

// The handle packs its parts by bytes: serial in the low 16 bits, voice in the next 8, channel in
// the top 8, so 0x1234 | 15 << 16 | 2 << 24 = 0x020F1234.
TEST(BattleSoundHandle, PacksSerialVoiceAndChannel) {
  const BattleSoundHandle h = MakeSoundHandle(0x1234, 15, 2);
  EXPECT_EQ(h, 0x020F1234u);
  EXPECT_EQ(HandleSerial(h), 0x1234);
  EXPECT_EQ(HandleVoice(h), 15);
  EXPECT_EQ(HandleChannel(h), 2);
}

TEST(BattleSoundPan, FollowsTheAngleFromTheLineOfSight) {
  const Vec4 eye = {0, 1, -4, 1};
  const Vec4 interest = {0, 1, 0, 1};
  EXPECT_FLOAT_EQ(PanForPosition(eye, interest, Vec4{0, 0, 0, 1}), 0.5f);
  // 45 degrees to the right: 0.5 + 0.4 x pi/4.
  EXPECT_NEAR(PanForPosition(eye, interest, Vec4{4, 0, 0, 1}), 0.5f + 0.4f * 0.7853982f, 1e-5f);
  EXPECT_NEAR(PanForPosition(eye, interest, Vec4{-4, 0, 0, 1}), 0.5f - 0.4f * 0.7853982f, 1e-5f);
  EXPECT_FLOAT_EQ(PanForPosition(eye, interest, Vec4{10, 0, -4, 1}), 0.9f);   // beside the eye
  EXPECT_FLOAT_EQ(PanForPosition(eye, interest, Vec4{-10, 0, -4, 1}), 0.1f);
}

// Channel 2 uses voices 13 to 16, one for each of its four slots. A fifth sound takes the slot
// that has played longest, voice 13, and handles[0] then reads status 0 even though its voice
// plays again. Stopping that stale handle only empties the handle. Serials count per channel, so
// five plays leave the next serial at 5.
TEST_F(BattleSoundTest, FifthSoundOnAFourSlotChannelTakesTheOldestSlot) {
  LoadSystemSheet();
  BattleSound sound;
  BattleSetup setup = SoundSetup(0, 2, 1, 0);
  sound.Load(&setup);
  BattleSoundHandle handles[5];
  for (int32_t i = 0; i < 4; ++i) {
    sound.PlaySound(&handles[i], 2, kSystemSoundSheet, i, 0, nullptr);
    // Each sound gets an Update before the next is played, so the four slots start on different
    // frames and one of them is the oldest.
    sound.Update();
  }
  EXPECT_EQ(HandleVoice(handles[0]), 13);
  EXPECT_EQ(HandleVoice(handles[3]), 16);
  sound.PlaySound(&handles[4], 2, kSystemSoundSheet, 1, 0, nullptr);
  EXPECT_EQ(HandleVoice(handles[4]), 13);  // the slot that has played longest
  EXPECT_EQ(sound.GetSoundStatus(handles[0]), 0);
  EXPECT_EQ(sound.GetSoundStatus(handles[4]), 1);
  BattleSoundHandle stale = handles[0];
  sound.StopSound(&stale);
  EXPECT_EQ(stale, kEmptySoundHandle);
  EXPECT_EQ(sound.GetSoundStatus(handles[4]), 1);  // the stale handle stopped nothing
  sound.StopSound(&handles[4]);
  EXPECT_EQ(sound.GetSoundStatus(handles[4]), 0);
  EXPECT_EQ(sound.GetChannel(2)->GetNextSerial(), 5);
}

// A protected sound fills channel 0, and a second, unprotected request on that channel is refused
// rather than taking the protected slot. Channel 6 and cue -1 are refused as well, and StopSound
// leaves a handle whose channel is above 5 just as it was.
TEST_F(BattleSoundTest, ProtectedSlotsAreNeverTakenAndOtherChannelsAreRefused) {
  LoadSystemSheet();
  BattleSound sound;
  BattleSetup setup = SoundSetup(0, 2, 1, 0);
  sound.Load(&setup);
  BattleSoundHandle h;
  EXPECT_NE(sound.PlaySound(&h, 0, kSystemSoundSheet, 0, kSoundFlagProtected, nullptr), kEmptySoundHandle);
  EXPECT_EQ(sound.PlaySound(&h, 0, kSystemSoundSheet, 1, 0, nullptr), kEmptySoundHandle);
  EXPECT_EQ(sound.PlaySound(&h, 6, kSystemSoundSheet, 1, 0, nullptr), kEmptySoundHandle);
  EXPECT_EQ(sound.PlaySound(&h, 1, kSystemSoundSheet, -1, 0, nullptr), kEmptySoundHandle);
  BattleSoundHandle foreign = MakeSoundHandle(0, 0, 9);
  sound.StopSound(&foreign);
  EXPECT_EQ(foreign, MakeSoundHandle(0, 0, 9));  // a channel above 5 is left as it is
}

// The waiting sound is placed in channel 4's slot 0 with its flag set and reports status 1 while
// the earlier sound holds voice 5. Once the mixer stops voice 5, the next Update starts cue 2 on
// that voice, clears the flag and counts one frame.
TEST_F(BattleSoundTest, WaitingSoundStartsWhenTheVoiceFallsSilent) {
  LoadSystemSheet();
  BattleSound sound;
  BattleSetup setup = SoundSetup(0, 2, 1, 0);
  sound.Load(&setup);
  BattleSoundHandle first;
  BattleSoundHandle second;
  sound.PlaySound(&first, 4, kSystemSoundSheet, 0, 0, nullptr);
  sound.PlaySound(&second, 4, kSystemSoundSheet, 2, kSoundFlagWaitForVoice, nullptr);
  BattleSoundSlot* slot = sound.GetChannel(4)->GetSlot(0);
  EXPECT_EQ(slot->cue, 2);
  EXPECT_TRUE(slot->flags & kSoundFlagWaitForVoice);
  EXPECT_EQ(sound.GetSoundStatus(second), 1);
  SoundMixer::StopVoice(5);  // the earlier sound ends
  sound.Update();
  EXPECT_FALSE(slot->flags & kSoundFlagWaitForVoice);
  EXPECT_EQ(SoundManager::GetLastCue(5), 2);
  EXPECT_EQ(slot->frames, 1);
}

// With battle mode 5, channel 0 refuses system cue 1 but plays cue 141, while channel 2 still
// plays cue 1.
TEST_F(BattleSoundTest, ReplaysAndModeFiveKeepOnlyThreeSystemCues) {
  LoadSystemSheet();
  BattleSound sound;
  BattleSetup setup = SoundSetup(0, 2, 1, 5);
  sound.Load(&setup);
  BattleSoundHandle h;
  EXPECT_EQ(sound.PlaySound(&h, 0, kSystemSoundSheet, 1, 0, nullptr), kEmptySoundHandle);
  EXPECT_NE(sound.PlaySound(&h, 0, kSystemSoundSheet, 141, 0, nullptr), kEmptySoundHandle);
  EXPECT_NE(sound.PlaySound(&h, 2, kSystemSoundSheet, 1, 0, nullptr), kEmptySoundHandle);
}

// Three cues make three layers on mixer rows 0 to 2. Play starts with row 0 at full gain and row 2
// silent. Among the requests made in one frame, the highest layer is kept.
TEST_F(BattleSoundTest, LayeredMusicRisesOneStepAndFallsBack) {
  const Bytes music = ToneSheet(Numbered(3, "BGM"));
  BattleBgmPlayer bgm(0, music.data(), static_cast<int32_t>(music.size()));
  bgm.Play(0);
  ASSERT_TRUE(bgm.IsPlaying());
  EXPECT_EQ(bgm.GetTrackCount(), 3);
  EXPECT_FLOAT_EQ(SoundMixer::GetRow(0).gain, 1.0f);
  EXPECT_FLOAT_EQ(SoundMixer::GetRow(2).gain, 0.0f);
  bgm.RequestLayer(1, 0);
  bgm.RequestLayer(2, 0);
  bgm.RequestLayer(0, 0);  // the highest request of the frame wins
  EXPECT_EQ(bgm.GetLayer(), 2);
  // A request lasts for one CrossFade: the step of 1/15 lifts layer 2 to 1/15 and lowers layer 0
  // to 14/15, the layer then reads 0 again, and the next step fades layer 2 back out.
  bgm.CrossFade(1.0f / 15.0f);
  EXPECT_FLOAT_EQ(bgm.GetTrackVolume(2), 1.0f / 15.0f);
  EXPECT_FLOAT_EQ(bgm.GetTrackVolume(0), 1.0f - 1.0f / 15.0f);
  EXPECT_EQ(bgm.GetLayer(), 0);
  bgm.CrossFade(1.0f / 15.0f);
  EXPECT_FLOAT_EQ(bgm.GetTrackVolume(2), 0.0f);
  EXPECT_FLOAT_EQ(bgm.GetTrackVolume(0), 1.0f);
  // A request above the last track is held at layer 2.
  bgm.RequestLayer(5, 0);
  EXPECT_EQ(bgm.GetLayer(), 2);
  bgm.SetHalved(true);
  bgm.SetMaster(0.8f);
  // Halving and the master multiply: 1 × 0.5 × 0.8 = 0.4 on row 0, and Stop puts the row back to
  // 1.
  EXPECT_FLOAT_EQ(SoundMixer::GetRow(0).gain, 0.4f);
  bgm.Stop();
  EXPECT_FLOAT_EQ(SoundMixer::GetRow(0).gain, 1.0f);
}

// With music id 30, the same three-cue sheet gives a single track: Play(1) plays cue 1 on voice 0,
// and a layer request leaves the layer at 0. With no data, Play starts nothing and IsPlaying stays
// false.
TEST_F(BattleSoundTest, SingleTrackMusicAndNoData) {
  const Bytes music = ToneSheet(Numbered(3, "BGM"));
  BattleBgmPlayer single(30, music.data(), static_cast<int32_t>(music.size()));
  single.Play(1);
  EXPECT_EQ(single.GetTrackCount(), 1);
  EXPECT_EQ(SoundManager::GetLastCue(0), 1);
  single.RequestLayer(2, 1);
  EXPECT_EQ(single.GetLayer(), 0);
  BattleBgmPlayer none(3, nullptr, 0);
  none.Play(0);
  EXPECT_FALSE(none.IsPlaying());
}

// Pause word 3 halves categories 3 and 6. Word 0 brings categories 3, 5 and 6 back to 1, and the
// state then reads 0.
TEST_F(BattleSoundTest, PauseWordThreeThenZeroRestoresEverything) {
  const Bytes music = ToneSheet(Numbered(3, "BGM"));
  BattleSound sound;
  BattleSetup setup = SoundSetup(0, 2, 1, 0);
  sound.Load(&setup);
  sound.SetPauseState(3);
  EXPECT_FLOAT_EQ(SoundMixer::GetCategoryVolume(3), 0.5f);
  EXPECT_FLOAT_EQ(SoundMixer::GetCategoryVolume(6), 0.5f);
  sound.SetPauseState(0);
  for (int32_t category : {3, 5, 6}) EXPECT_FLOAT_EQ(SoundMixer::GetCategoryVolume(category), 1.0f);
  EXPECT_EQ(sound.GetPauseState(), 0u);
}

// NarrationKindOfSetup works from both player kinds, player 0's entrance kind, the battle mode and
// its second argument. Load creates a narration only when that kind is not -1, and without one
// QueueNarration returns 0.
TEST_F(BattleSoundTest, NarrationExistsOnlyForTwoHumansOrASpecialEntrance) {
  struct Case {
    int32_t kind0, kind1, entrance, mode;
    int32_t expected;  // -1 none, else the narration mode
  };
  const Case cases[] = {
      {0, 1, 1, 0, 0},   // two people: common narration
      {0, 2, 3, 0, 1},   // one person with a special entrance: the character speaks
      {0, 2, 1, 0, -1},  // one person otherwise
      {2, 2, 3, 0, -1},  // computer against computer
      {0, 1, 1, 5, -1},  // modes above 4
  };
  for (const Case& c : cases) {
    BattleSetup setup = SoundSetup(c.kind0, c.kind1, c.entrance, c.mode);
    EXPECT_EQ(NarrationKindOfSetup(setup, 1), c.expected);
    BattleSound sound;
    sound.Load(&setup);
    if (c.expected < 0) {
      EXPECT_EQ(sound.GetNarration(), nullptr);
      EXPECT_EQ(sound.QueueNarration(0, 0, 0), 0);
    } else {
      ASSERT_NE(sound.GetNarration(), nullptr);
      EXPECT_EQ(sound.GetNarration()->GetMode(), c.expected);
      EXPECT_EQ(sound.QueueNarration(21, 0, 0), 0);
    }
  }
  BattleSetup setup = SoundSetup(0, 1, 1, 0);
  // The same setup that gives common narration when the second argument is 1 gives -1 when it is
  // 0.
  EXPECT_EQ(NarrationKindOfSetup(setup, 0), -1);  // the operator switched narration off
}

TEST_F(BattleSoundTest, NarrationRanksByPriorityAndPlaysOneLineAtATime) {
  LoadNarrationSheet(Numbered(105, "0"));
  TestHost host;
  BattleNarration narration(kNarrationCommon, &host);
  EXPECT_EQ(narration.Queue(1, 0, 2), 1);  // priority 3
  EXPECT_EQ(narration.Queue(1, 0, 2), 1);  // the same line again: still one pending
  EXPECT_EQ(narration.GetPending().line, 1);
  narration.Update();
  EXPECT_EQ(narration.GetCurrent().line, 1);
  EXPECT_EQ(SoundManager::GetLastCue(kNarrationVoice), 5 + 2);
  narration.Queue(3, 1, 0);  // priority 2 while priority 3 plays: dropped
  EXPECT_EQ(narration.GetPending().line, -1);
  narration.Queue(8, 1, 4);  // priority 4 cuts in at the next update
  narration.Update();
  EXPECT_EQ(narration.GetCurrent().line, 8);
  EXPECT_EQ(SoundManager::GetLastCue(kNarrationVoice), 44);
  EXPECT_EQ(narration.Queue(1, 2, 0), 0);   // no such side
  EXPECT_EQ(narration.Queue(1, 0, 5), 0);   // no such variant
  narration.Clear();
  EXPECT_EQ(narration.GetCurrent().line, -1);
  narration.Update();
  EXPECT_EQ(narration.GetCurrent().line, -1);
}

// Which line the narrator speaks hangs on when the last one fell silent, the sound's timing,
// which two cabinets of one LAN battle do not share: its random variants come from a generator of
// its own, and the battle's generator, whose draws decide the fight, is left as it was.
TEST_F(BattleSoundTest, NarrationVariantsLeaveTheBattleGeneratorAlone) {
  LoadNarrationSheet(Numbered(105, "0"));
  Random* battleRandom = BattleSystem::Instance().GetRandom();
  battleRandom->SetSeed(4321);
  NarrationRandom().SetSeed(7);
  // With a null host the narration uses the battle's own services, yet its variant draw must still
  // come from NarrationRandom, not from the battle's generator.
  BattleNarration narration(kNarrationCommon, nullptr);  // the battle's own services
  EXPECT_EQ(narration.Queue(1, 0, -1), 1);
  narration.Update();
  EXPECT_EQ(narration.GetCurrent().line, 1);
  // 1013904223 + 7 x 1664525 = 1025555898, modulo line 1's five variants: 3; first cue 5.
  EXPECT_EQ(SoundManager::GetLastCue(kNarrationVoice), 5 + 3);
  // The battle's seed is still 4321, so nothing drew from it.
  EXPECT_EQ(battleRandom->GetSeed(), 4321u);
}

TEST_F(BattleSoundTest, NarrationDelaysComeFromTheCueNames) {
  std::vector<std::string> names = Numbered(105, "0");
  names[5] = "  2 frames";  // line 1
  LoadNarrationSheet(names);
  TestHost host;
  BattleNarration narration(kNarrationCommon, &host);
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(narration.Queue(1, 0, 0), 1);
  EXPECT_EQ(narration.Queue(1, 0, 0), 0);  // the ninth waiting request is dropped
  EXPECT_EQ(narration.GetQueueCount(), 8);
  narration.Update();
  narration.Update();
  EXPECT_EQ(narration.GetPending().line, -1);
  EXPECT_EQ(narration.GetCurrent().line, -1);
  narration.Update();  // the delays drop below 0: offered, one pending, then played
  EXPECT_EQ(narration.GetQueueCount(), 0);
  EXPECT_EQ(narration.GetCurrent().line, 1);
}

TEST_F(BattleSoundTest, CharacterNarrationSpeaksOfTheOpponentThirtyCuesOn) {
  LoadNarrationSheet(Numbered(60, "0"));
  TestHost host;
  host.firstHuman = 0;
  BattleNarration narration(kNarrationCharacter, &host);
  EXPECT_EQ(narration.Queue(17, 0, 0), 0);  // not a line of character narration
  narration.Queue(5, 1, 0);
  narration.Update();
  EXPECT_EQ(SoundManager::GetLastCue(kNarrationVoice), 6 + 30);
  narration.Queue(14, 0, -1);
  narration.Update();
  EXPECT_EQ(SoundManager::GetLastCue(kNarrationVoice), 15);
}

// One person plays character 21 with a special entrance: the battle's bank brings that
// character's narration (sheet "NAR_F21.csb", archive "NAR_Q21.cpk") into slot 17, and the
// narration speaks the player's own lines from the archive, the opponent's from the sheet, and
// waits the 45 frames a finishing line's cue name asks for.
TEST_F(BattleSoundTest, ACharacterBankSpeaksOfThePlayersCharacterAndOfTheOpponent) {
  if (!datagen::SpeechAvailable()) GTEST_SKIP() << "built without a speech synthesiser";
  root_.Write("Battle\\Narration\\NAR_F21.csb", datagen::MakeCharacterNarrationSheet(21));
  root_.Write("Battle\\Narration\\NAR_Q21.cpk", datagen::MakeCharacterNarrationArchive(21));
  ASSERT_EQ(FileSystem::Instance().Start(nullptr), kOk);
  BattleSoundBank* bank = BattleSoundBank::Instance();
  bank->SetOptionGetters([] { return 1; }, [] { return 0; });
  ASSERT_EQ(bank->Initialize(), 0);
  BattleSetup setup = SoundSetup(0, 2, 3, 0);
  setup.players[0].characterId = 21;
  setup.players[1].characterId = 4;
  // A whole-setup request loads in the background, so the loop steps the file loader and the sound
  // kit, sleeping 1 ms between tries, until IsReady or 2000 tries.
  ResourceRequest request(kRequestWholeSetup);
  request.setup = &setup;
  bank->Request(request, 0);
  int32_t ready = 0;
  for (int32_t i = 0; i < 2000 && !ready; ++i) {
    FileSystem::Instance().Kick();
    platform::CriKitUpdate();
    ready = bank->IsReady(request);
    if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(ready, 1);
  ASSERT_NE(SoundManager::GetCueSheet(kNarrationSheetSlot), nullptr);
  EXPECT_EQ(SoundManager::GetCueSheet(kNarrationSheetSlot)->GetNumCues(), 48u);

  TestHost host;
  host.firstHuman = 0;
  BattleSound sound;
  // The host is given before Load, which builds the narration from the setup.
  sound.SetNarrationHost(&host);
  sound.Load(&setup);
  BattleNarration* narration = sound.GetNarration();
  ASSERT_NE(narration, nullptr);
  EXPECT_EQ(narration->GetMode(), kNarrationCharacter);

  EXPECT_EQ(sound.QueueNarration(1, 0, -1), 1);  // the player strikes first
  narration->Update();
  EXPECT_EQ(SoundManager::GetLastCue(kNarrationVoice), 2);
  EXPECT_TRUE(IsVoiceSounding(kNarrationVoice));  // streamed from the character's archive
  // A further kit update checks that the streamed line is still sounding after the kit has run,
  // not only right after it started.
  platform::CriKitUpdate();
  EXPECT_TRUE(IsVoiceSounding(kNarrationVoice));

  EXPECT_EQ(sound.QueueNarration(6, 1, -1), 1);  // the opponent's combo cuts in (same priority)
  narration->Update();
  EXPECT_EQ(SoundManager::GetLastCue(kNarrationVoice), 7 + 30);
  EXPECT_TRUE(IsVoiceSounding(kNarrationVoice));

  EXPECT_EQ(sound.QueueNarration(15, 0, -1), 1);  // the player's super finish waits 45 frames
  // After 45 Updates the finishing line is still queued; the next Update plays it.
  for (int32_t frame = 0; frame < 45; ++frame) narration->Update();
  EXPECT_EQ(narration->GetQueueCount(), 1);
  narration->Update();
  EXPECT_EQ(narration->GetCurrent().line, 15);
  EXPECT_EQ(SoundManager::GetLastCue(kNarrationVoice), 16);
  EXPECT_TRUE(IsVoiceSounding(kNarrationVoice));

  // BattleSoundBank is a single process-wide instance, so the test unloads the module, releases
  // its request, shuts the bank down and clears the getters before the file system stops.
  sound.Unload();
  bank->Release(request);
  bank->Shutdown();
  bank->SetOptionGetters(nullptr, nullptr);
  FileSystem::Instance().Stop();
}

// Leading spaces are skipped and an optional sign and the digits are read, stopping at the first
// other character. No digits, or a null text, give 0, and a number too large for int32 is held at
// 0x7FFFFFFF.
TEST(BattleNarrationDelay, ParsesLeadingNumbers) {
  EXPECT_EQ(ParseCueDelay("12"), 12);
  EXPECT_EQ(ParseCueDelay("  -3x"), -3);
  EXPECT_EQ(ParseCueDelay("call"), 0);
  EXPECT_EQ(ParseCueDelay(nullptr), 0);
  EXPECT_EQ(ParseCueDelay("99999999999999"), 0x7FFFFFFF);
}

// The bank counts references per music number: two requests for musicId 0 give 2 on number 0 and
// none on 11, and each Release removes one.
TEST_F(BattleSoundTest, BankCountsMusicPerFileAcrossBattles) {
  root_.Write("Battle\\System\\BGM_USA.csb", ToneSheet(Numbered(3, "BGM")));
  ASSERT_EQ(FileSystem::Instance().Start(nullptr), kOk);
  BattleSoundBank* bank = BattleSoundBank::Instance();
  bank->SetOptionGetters([] { return 0; }, [] { return 0; });
  ASSERT_EQ(bank->Initialize(), 0);
  BattleSetup setup = SoundSetup(0, 2, 1, 0);
  setup.musicId = 0;
  ResourceRequest request(kRequestWholeSetup);
  request.setup = &setup;
  bank->Request(request, 0);
  bank->Request(request, 0);
  EXPECT_EQ(bank->GetBgmReferences(0), 2);
  EXPECT_EQ(bank->GetBgmReferences(11), 0);
  bank->Release(request);
  EXPECT_EQ(bank->GetBgmReferences(0), 1);
  bank->Release(request);
  EXPECT_EQ(bank->GetBgmReferences(0), 0);
  // The fields hold nonzero values first, so the call below is seen to overwrite all three: number
  // 50 clears them all.
  BattleBankData data = {reinterpret_cast<const void*>(1), "x", 7};
  bank->GetBankData(&data, kBankBgm, 50);
  EXPECT_EQ(data.data, nullptr);
  EXPECT_EQ(data.fileName, nullptr);
  EXPECT_EQ(data.size, 0);
  // Number 9 gives its sheet's file name with size -1, although nothing requested that music.
  bank->GetBankData(&data, kBankBgm, 9);
  EXPECT_STREQ(data.fileName, "Battle\\System\\BGM_JPX.csb");
  EXPECT_EQ(data.size, -1);
  setup.musicId = -1;  // no music: no file is opened
  // With musicId -1, a request leaves every music count at 0.
  bank->Request(request, 0);
  for (int32_t n = 0; n < kBgmNumbers; ++n) EXPECT_EQ(bank->GetBgmReferences(n), 0) << n;
  bank->Shutdown();
  bank->SetOptionGetters(nullptr, nullptr);
  FileSystem::Instance().Stop();
}

// Sheet indexes 0 to 50 have file names and 51 gives null. Narration index 23 names both the sheet
// and the stream archive of character 21.
TEST(BattleSoundBankNames, TablesOfFiles) {
  EXPECT_STREQ(BankSheetFile(0), "Battle\\System\\BTL_CMN.csb");
  EXPECT_STREQ(BankSheetFile(12), "Battle\\System\\BGM_USA.csb");
  EXPECT_STREQ(BankSheetFile(22), "Battle\\System\\BGM_TRN.csb");
  EXPECT_STREQ(BankSheetFile(49), "Battle\\System\\BGM_F26.csb");
  EXPECT_STREQ(BankSheetFile(50), "Battle\\System\\BGM_AVX.csb");
  EXPECT_EQ(BankSheetFile(51), nullptr);
  EXPECT_STREQ(NarrationSheetFile(1), "Battle\\Narration\\BTL_NAR_E.csb");
  EXPECT_STREQ(NarrationSheetFile(23), "Battle\\Narration\\NAR_F21.csb");
  EXPECT_STREQ(NarrationArchiveFile(23), "Battle\\Narration\\NAR_Q21.cpk");
  EXPECT_STREQ(NarrationArchiveFile(28), "Battle\\Narration\\NAR_F26.cpk");
}

}  // namespace battle_sound_test

namespace battle_sound_test {

// Every generated tune loads as a sheet of exactly three cues; each is unloaded before the next
// takes the same slot. Tune 1, played under music id 3, then sounds all three layers on voices 0
// to 2.
TEST_F(BattleSoundTest, GeneratedMusicBanksHoldThreeLoopingLayers) {
  for (uint32_t tune = 0; tune < datagen::kBattleMusicTunes; ++tune) {
    const Bytes music = datagen::MakeBattleMusicSheet(tune);
    ASSERT_EQ(SoundManager::LoadCueSheet(kBgmSheetSlot, music.data(), static_cast<uint32_t>(music.size())), kOk);
    EXPECT_EQ(SoundManager::GetCueSheet(kBgmSheetSlot)->GetNumCues(), 3u);
    SoundManager::UnloadCueSheet(kBgmSheetSlot);
  }
  const Bytes music = datagen::MakeBattleMusicSheet(1);
  BattleBgmPlayer bgm(3, music.data(), static_cast<int32_t>(music.size()));
  bgm.Play(0);
  EXPECT_TRUE(bgm.IsPlaying());
  for (int32_t voice = 0; voice < 3; ++voice) EXPECT_TRUE(IsVoiceSounding(voice)) << voice;
  bgm.Stop();
}

}  // namespace battle_sound_test
