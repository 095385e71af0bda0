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
  // A first value of 0 is a literal too.
  RleWordBuffer zeros;
  ASSERT_EQ(zeros.Allocate(4), kOk);
  zeros.Push(0);
  zeros.Push(0);
  EXPECT_EQ(zeros.GetWordsWritten(), 1);
  EXPECT_EQ(zeros.GetFramesPushed(), 2);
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
