#include <gtest/gtest.h>

#include <vector>

#include "input/InputReader.h"
#include "input/InputTestSupport.h"
#include "input/KeyCodes.h"
#include "input/RleWordBuffer.h"

namespace {

void Key(int keyCode, bool down) { platform::SetVirtualKey(0, DikOfKeyCode(keyCode), down); }

void Frame() {
  UpdateInputDevices();
  InputManager::Instance().Update();
}

struct ManagerWorld : InputWorld {
  FakePadSource source;
  ManagerWorld() {
    SetPadSource(&source);
    EXPECT_EQ(InitializeInputDevices(0), kOk);
    InputManager::Instance().Initialize();
  }
};

}  // namespace

TEST(InputManager, PadButtonsGoThroughTheMap) {
  ManagerWorld world;
  InputManager& input = InputManager::Instance();
  world.source.words[0] = 1u << 25;  // button 1
  Frame();
  EXPECT_EQ(input.GetHeld(0), 0x10u);
  EXPECT_EQ(input.GetPressed(0), 0x10u);
  EXPECT_EQ(input.GetRepeat(0), 0x10u);
  Frame();
  EXPECT_EQ(input.GetPressed(0), 0u);
  EXPECT_EQ(input.GetHeld(0), 0x10u);
  EXPECT_EQ(input.GetHeld(2), 0u);
  EXPECT_EQ(input.GetHeld(-1), 0u);

  world.source.words[1] = 1u << 31 | 1u << 26;  // 2P start and right
  Frame();
  EXPECT_EQ(input.GetHeld(1), 0x408u);
  world.source.words[0] = 0;
  Frame();
  EXPECT_EQ(input.GetReleased(0), 0x10u);

  input.SetMapping(1, 9, 0x800);
  Frame();
  EXPECT_EQ(input.GetHeld(1), 0x808u);
  EXPECT_EQ(input.GetMapping(1, 9), 0x800u);
  EXPECT_EQ(input.GetMapping(0, 9), 0x400u);
  EXPECT_EQ(input.GetMapping(0, 32), 0u);
  EXPECT_EQ(input.GetDecideMask(), 0x410u);
  EXPECT_EQ(input.GetCancelMask(), 0x20u);
}

TEST(InputManager, KeyboardAndPadCombine) {
  ManagerWorld world;
  InputManager& input = InputManager::Instance();
  Key(KeyLetter('W'), true);
  Frame();
  EXPECT_EQ(input.GetHeld(0), 0x1u);
  EXPECT_EQ(input.GetPressed(0), 0x1u);
  world.source.words[0] = 1u << 29;  // pad up as well
  Frame();
  EXPECT_EQ(input.GetHeld(0), 0x1u);
  EXPECT_EQ(input.GetPressed(0), 0u);

  const struct {
    int key;
    int player;
    uint32_t bit;
  } keys[] = {
      {KeyLetter('N'), 0, 0x200}, {kKeySpace, 0, 0x400}, {kKeyReturn, 0, 0x800},
      {kKeyLeft, 1, 0x4}, {KeyPad(3), 1, 0x200}, {kKeyPadAdd, 1, 0x400}, {kKeyPadEnter, 1, 0x800},
  };
  for (const auto& k : keys) {
    Key(k.key, true);
    Frame();
    EXPECT_EQ(input.GetHeld(k.player) & k.bit, k.bit) << k.key;
    EXPECT_EQ(input.GetPressed(k.player), k.bit) << k.key;
    Key(k.key, false);
    Frame();
  }
}

TEST(InputReader, ReadLevelsSilenceLowerReaders) {
  ManagerWorld world;
  world.source.words[0] = 1u << 25;
  Frame();
  InputReader low(0, 0);
  InputReader high(0, 1);
  InputReaderPair pair;
  InputManager& input = InputManager::Instance();
  EXPECT_EQ(pair.GetReader(0)->Direct(), 0x10u);
  EXPECT_EQ(pair.GetReader(2), nullptr);

  input.SetReadLevel(0, 1);
  EXPECT_EQ(low.Direct(), 0u);
  EXPECT_EQ(low.Press(), 0u);
  EXPECT_EQ(low.Release(), 0u);
  EXPECT_EQ(low.Repeat(), 0u);
  EXPECT_EQ(high.Direct(), 0x10u);
  EXPECT_EQ(high.Press(), 0x10u);
  EXPECT_EQ(pair.GetReader(0)->Direct(), 0u);

  input.SetReadLevel(5, 3);  // ignored
  EXPECT_EQ(input.GetReadLevel(1), -1);
  input.SetReadLevel(-1, -1);
  EXPECT_EQ(low.Direct(), 0x10u);
}

TEST(RleWordBuffer, RunsAreCodedAndReadBack) {
  RleWordBuffer buffer;
  buffer.Push(5);  // without storage: nothing
  EXPECT_EQ(buffer.GetFramesPushed(), 0);
  ASSERT_EQ(buffer.Allocate(16), kOk);
  EXPECT_EQ(buffer.Allocate(16), kErrInvalid);
  for (uint32_t value : {5u, 5u, 5u, 7u}) buffer.Push(value);
  ASSERT_EQ(buffer.GetWordsWritten(), 3);
  EXPECT_EQ(buffer.GetWords()[0], 5u << 2);
  EXPECT_EQ(buffer.GetWords()[1], (2u << 2) | 1);
  EXPECT_EQ(buffer.GetWords()[2], 7u << 2);
  const struct {
    int frame;
    uint32_t value;
  } reads[] = {{0, 5}, {1, 5}, {3, 5}, {4, 7}, {99, 7}};
  for (const auto& r : reads) EXPECT_EQ(buffer.GetAt(r.frame), r.value) << r.frame;
  // Before the first literal the value in force is 0: a start of zeros is one run word.
  RleWordBuffer zeros;
  ASSERT_EQ(zeros.Allocate(4), kOk);
  zeros.Push(0);
  zeros.Push(0);
  EXPECT_EQ(zeros.GetWordsWritten(), 0);
  EXPECT_EQ(zeros.GetFramesPushed(), 2);
  zeros.Push(6);
  ASSERT_EQ(zeros.GetWordsWritten(), 2);
  EXPECT_EQ(zeros.GetWords()[0], (2u << 2) | 1);
  EXPECT_EQ(zeros.GetWords()[1], 6u << 2);
  EXPECT_EQ(zeros.GetAt(2), 0u);
  EXPECT_EQ(zeros.GetAt(3), 6u);
}

TEST(RleWordBuffer, AFullBufferIgnoresFurtherValues) {
  RleWordBuffer buffer;
  ASSERT_EQ(buffer.Allocate(2), kOk);
  buffer.Push(1);
  buffer.Push(2);
  buffer.Push(3);
  EXPECT_EQ(buffer.GetFramesPushed(), 2);
  EXPECT_EQ(buffer.GetAt(5), 2u);
}

TEST(InputRecorder, PlaybackReproducesTheRecordedWords) {
  ManagerWorld world;
  InputManager& input = InputManager::Instance();
  InputRecorder& recorder = InputRecorder::Instance();
  ASSERT_EQ(recorder.Allocate(), kOk);
  recorder.StartRecording();

  struct Words {
    uint32_t held, pressed, released, repeat;
    bool operator==(const Words&) const = default;
  };
  std::vector<Words> recorded;
  auto capture = [&](int player) {
    return Words{input.GetHeld(player), input.GetPressed(player), input.GetReleased(player), input.GetRepeat(player)};
  };
  const int frames = 80;
  for (int frame = 0; frame < frames; ++frame) {
    Key(KeyLetter('F'), frame >= 3 && frame < 50);
    Key(kKeyUp, frame % 7 == 0);
    world.source.words[1] = frame >= 20 && frame < 25 ? 1u << 31 : 0;
    Frame();
    recorded.push_back(capture(0));
    recorded.push_back(capture(1));
  }
  recorder.Stop();
  EXPECT_EQ(recorder.GetChannel(0).GetFramesPushed(), frames);

  // Play back with nothing pressed: the words are the recorded ones.
  Key(KeyLetter('F'), false);
  Key(kKeyUp, false);
  world.source.words[1] = 0;
  recorder.StartPlayback();
  for (int frame = 0; frame < frames; ++frame) {
    ASSERT_EQ(recorder.GetMode(), InputRecorder::kPlayback) << frame;
    Frame();
    EXPECT_TRUE(capture(0) == recorded[2 * frame]) << frame;
    EXPECT_TRUE(capture(1) == recorded[2 * frame + 1]) << frame;
  }
  EXPECT_EQ(recorder.GetMode(), InputRecorder::kIdle);
  uint32_t out[4] = {1, 1, 1, 1};
  recorder.ReadFrame(out);
  EXPECT_EQ(out[0] | out[1] | out[2] | out[3], 0u);
}

// Each player's twelve keys pressed by their literal scan codes, in the order of game bits 0-11.
TEST(InputManager, PlayerKeysByTheirScanCodes) {
  ManagerWorld world;
  InputManager& input = InputManager::Instance();
  const uint8_t scanCodes[2][12] = {
      // W, Z, A, S, F, G, H, V, B, N, space, return
      {0x11, 0x2C, 0x1E, 0x1F, 0x21, 0x22, 0x23, 0x2F, 0x30, 0x31, 0x39, 0x1C},
      // up, down, left, right, keypad 4, 5, 6, 1, 2, 3, keypad add, keypad enter
      {0xC8, 0xD0, 0xCB, 0xCD, 0x4B, 0x4C, 0x4D, 0x4F, 0x50, 0x51, 0x4E, 0x9C},
  };
  for (int player = 0; player < 2; ++player) {
    for (int bit = 0; bit < 12; ++bit) {
      platform::SetVirtualKey(0, scanCodes[player][bit], true);
      Frame();
      EXPECT_EQ(input.GetHeld(player), 1u << bit) << player << " " << bit;
      EXPECT_EQ(input.GetHeld(1 - player), 0u) << player << " " << bit;
      platform::SetVirtualKey(0, scanCodes[player][bit], false);
      Frame();
    }
  }
}

// The default map by every logical pad bit: directions from bits 0-3 and 4-7, start from 9,
// buttons 1-6 from 16-21, nothing from the rest; the same for both players.
TEST(InputManager, DefaultMapOfEveryPadBit) {
  ManagerWorld world;
  InputManager& input = InputManager::Instance();
  uint32_t expected[32] = {};
  expected[0] = expected[4] = 0x1;
  expected[1] = expected[5] = 0x2;
  expected[2] = expected[6] = 0x4;
  expected[3] = expected[7] = 0x8;
  expected[9] = 0x400;
  for (int button = 0; button < 6; ++button) expected[16 + button] = 0x10u << button;
  for (int player = 0; player < 2; ++player) {
    for (int bit = 0; bit < 32; ++bit) {
      EXPECT_EQ(input.GetMapping(player, bit), expected[bit]) << player << " " << bit;
    }
  }
  // Through the pad: raw button 7 (logical bit 22) and service (bit 10) set no game bit.
  world.source.words[0] = 1u << 19 | 1u << 30;
  Frame();
  EXPECT_EQ(input.GetHeld(0), 0u);
  world.source.words[0] = 1u << 20;  // raw button 6: logical bit 21
  Frame();
  EXPECT_EQ(input.GetHeld(0), 0x200u);
}

// The repeat word: a pad button and a keyboard key held for 40 frames each repeat on frames 1,
// 30, 35 and 40; pad and keyboard repeats of different bits combine.
TEST(InputManager, RepeatWordFollowsPadAndKeyboardRepeats) {
  ManagerWorld world;
  InputManager& input = InputManager::Instance();
  world.source.words[0] = 1u << 25;            // pad button 1: 0x10
  platform::SetVirtualKey(0, 0x22, true);      // G: 0x20
  std::vector<int> padFrames;
  std::vector<int> keyFrames;
  for (int frame = 1; frame <= 40; ++frame) {
    Frame();
    if (input.GetRepeat(0) & 0x10) padFrames.push_back(frame);
    if (input.GetRepeat(0) & 0x20) keyFrames.push_back(frame);
    EXPECT_EQ(input.GetRepeat(0) & ~0x30u, 0u) << frame;
    EXPECT_EQ(input.GetRepeat(1), 0u) << frame;
  }
  EXPECT_EQ(padFrames, (std::vector<int>{1, 30, 35, 40}));
  EXPECT_EQ(keyFrames, (std::vector<int>{1, 30, 35, 40}));
}

// A read level for "-1" sets both players' levels.
TEST(InputReader, ReadLevelOfAllPlayers) {
  ManagerWorld world;
  world.source.words[0] = 1u << 25;
  world.source.words[1] = 1u << 25;
  Frame();
  InputManager& input = InputManager::Instance();
  input.SetReadLevel(-1, 2);
  EXPECT_EQ(input.GetReadLevel(0), 2);
  EXPECT_EQ(input.GetReadLevel(1), 2);
  for (int player = 0; player < 2; ++player) {
    EXPECT_EQ(InputReader(player, 1).Direct(), 0u) << player;
    EXPECT_EQ(InputReader(player, 2).Direct(), 0x10u) << player;
  }
  input.SetReadLevel(1, 0);
  EXPECT_EQ(input.GetReadLevel(0), 2);
  EXPECT_EQ(input.GetReadLevel(1), 0);
}

// Recording puts player 0's twelve bits in bits 0-11 of each channel word and player 1's in bits
// 12-23; playback reads them back from the same places.
TEST(InputRecorder, ChannelWordsHoldPlayerOneInBitsTwelveUp) {
  ManagerWorld world;
  InputRecorder& recorder = InputRecorder::Instance();
  ASSERT_EQ(recorder.Allocate(), kOk);
  recorder.StartRecording();
  world.source.words[0] = 1u << 25;  // side 0: button 1, 0x10
  world.source.words[1] = 1u << 31;  // side 1: start, 0x400
  platform::SetVirtualKey(0, 0x1C, true);  // side 0: return, 0x800
  Frame();
  world.source.words[0] = 0;
  Frame();
  recorder.Stop();
  platform::SetVirtualKey(0, 0x1C, false);
  world.source.words[1] = 0;
  const RleWordBuffer& held = recorder.GetChannel(0);
  EXPECT_EQ(held.GetAt(1), 0x810u | 0x400u << 12);
  EXPECT_EQ(held.GetAt(2), 0x800u | 0x400u << 12);
  EXPECT_EQ(recorder.GetChannel(1).GetAt(1), 0x810u | 0x400u << 12);
  EXPECT_EQ(recorder.GetChannel(1).GetAt(2), 0u);
  EXPECT_EQ(recorder.GetChannel(2).GetAt(2), 0x10u);
  EXPECT_EQ(recorder.GetChannel(3).GetAt(1), 0x810u | 0x400u << 12);

  recorder.StartPlayback();
  Frame();
  InputManager& input = InputManager::Instance();
  EXPECT_EQ(input.GetHeld(0), 0x810u);
  EXPECT_EQ(input.GetHeld(1), 0x400u);
  EXPECT_EQ(input.GetPressed(1), 0x400u);
}
