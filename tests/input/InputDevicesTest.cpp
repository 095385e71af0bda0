/*
 * Tests the pad and keyboard devices and the device list through the global input functions. Each
 * test builds an InputWorld, then sets up input: it points the pad at a FakePadSource or sets
 * virtual keys. It calls InitializeInputDevices and then advances frames with UpdateInputDevices,
 * reading the singleton devices' held, pressed, released and repeat state. With default settings
 * both devices repeat on the first frame held, then on frame 30 and every fifth frame after. The
 * last list test registers its own devices to check update and shutdown order.
 */
#include <gtest/gtest.h>

#include <vector>

#include "input/DirectInputManager.h"
#include "input/InputTestSupport.h"
#include "input/KeyCodes.h"

namespace {

// The frames (counted from 1) on which the repeat bit was set while holding for `frames`.
std::vector<int> RepeatFrames(int frames, uint32_t bit) {
  std::vector<int> seen;
  // Each pass updates before reading, so frame 1 is the first update that sees the current source
  // words; the caller must have set them and initialized the devices first.
  for (int frame = 1; frame <= frames; ++frame) {
    UpdateInputDevices();
    // Only player 0 is read, and bit is a logical bit as MapRawWord produces, not a raw switch.
    if (PadDevice::Instance().GetRepeat(0) & bit) seen.push_back(frame);
  }
  return seen;
}

}  // namespace

TEST(PadDevice, MapsRawSwitchesToLogicalBits) {
  const struct {
    uint32_t raw;
    uint32_t bits;
  } cases[] = {
      {1u << 31, 0x200}, {1u << 30, 0x400}, {1u << 29, 0x11}, {1u << 28, 0x22}, {1u << 27, 0x44},
      {1u << 26, 0x88}, {1u << 25, 0x10000}, {1u << 24, 0x20000}, {1u << 10, 0x80000000u},
      {0x3FFu, 0}, {0, 0},
  };
  // The raw word is streamed in hex so a failing case names its input. The table shows that one
  // raw switch can set two logical bits (1u << 29 gives 0x11) and that raw bits 0 to 9 map to
  // nothing.
  for (const auto& c : cases) EXPECT_EQ(PadDevice::MapRawWord(c.raw), c.bits) << std::hex << c.raw;
}

TEST(PadDevice, HeldPressedReleasedAndRepeat) {
  InputWorld world;
  FakePadSource source;
  SetPadSource(&source);
  ASSERT_EQ(InitializeInputDevices(0), kOk);
  PadDevice& pad = PadDevice::Instance();

  source.words[0] = 1u << 29;  // up
  UpdateInputDevices();
  EXPECT_EQ(pad.GetHeld(0), 0x11u);
  // Pressed is set only on the first frame a bit is held; the next update clears it while held
  // stays.
  EXPECT_EQ(pad.GetPressed(0), 0x11u);
  UpdateInputDevices();
  EXPECT_EQ(pad.GetPressed(0), 0u);
  source.words[0] = 0;
  UpdateInputDevices();
  EXPECT_EQ(pad.GetReleased(0), 0x11u);
  EXPECT_EQ(pad.GetHeld(0), 0u);

  // A button held for 40 frames repeats on frames 1, 30, 35 and 40.
  source.words[0] = 1u << 25;
  EXPECT_EQ(RepeatFrames(40, 0x10000), (std::vector<int>{1, 30, 35, 40}));
  // Released and pressed again, the timing starts over.
  source.words[0] = 0;
  // One update with nothing held resets the hold timing, so the next press repeats on frame 1
  // again.
  UpdateInputDevices();
  source.words[0] = 1u << 25;
  EXPECT_EQ(RepeatFrames(31, 0x10000), (std::vector<int>{1, 30}));

  // With a delay of 2 and an interval of 0, the pad repeats only on frames 1 and 2 within the six
  // frames held.
  pad.SetRepeat(2, 0);
  source.words[0] = 0;
  UpdateInputDevices();
  source.words[0] = 1u << 25;
  EXPECT_EQ(RepeatFrames(6, 0x10000), (std::vector<int>{1, 2}));
}

TEST(PadDevice, PlayersBeyondTheCountAreNotConnected) {
  InputWorld world;
  FakePadSource source;
  // The source reports one player, so word 1 is ignored although it holds a switch, and player 1
  // reads as not connected.
  source.players = 1;
  source.words[1] = 1u << 31;
  source.system = 0x80;
  SetPadSource(&source);
  ASSERT_EQ(InitializeInputDevices(0), kOk);
  PadDevice& pad = PadDevice::Instance();
  UpdateInputDevices();
  EXPECT_EQ(pad.GetPlayerCount(), 1);
  EXPECT_EQ(pad.IsConnected(0), 1);
  EXPECT_EQ(pad.IsConnected(1), 0);
  EXPECT_EQ(pad.GetHeld(1), 0u);
  EXPECT_EQ(pad.GetHeld(-1), 0u);
  uint8_t system = 0;
  uint8_t fresh = 0;
  // fresh equals the system byte on the first update that sees it and reads 0 on the next update,
  // while the byte is unchanged.
  pad.GetSystemByte(&system, &fresh);
  EXPECT_EQ(system, 0x80);
  EXPECT_EQ(fresh, 0x80);
  UpdateInputDevices();
  pad.GetSystemByte(&system, &fresh);
  EXPECT_EQ(fresh, 0);

  // SetHeld writes the held word directly; nothing was held before, so pressed also reads the new
  // bit.
  pad.SetHeld(0, 0x200);
  EXPECT_EQ(pad.GetPressed(0), 0x200u);
  pad.SetHeld(1, 0x200);  // not connected: nothing
  EXPECT_EQ(pad.GetHeld(1), 0u);

  // Without a source the words read zero.
  SetPadSource(nullptr);
  UpdateInputDevices();
  EXPECT_EQ(pad.GetHeld(0), 0u);
}

TEST(KeyboardDevice, KeysRepeatOnThePressThenAfterTheDelay) {
  InputWorld world;
  ASSERT_EQ(InitializeInputDevices(0x1234), kOk);
  KeyboardDevice& keyboard = KeyboardDevice::Instance();
  const int w = KeyLetter('W');
  // Keys are set by the scan code DikOfKeyCode gives, on system keyboard 0, and read back by key
  // code.
  platform::SetVirtualKey(0, DikOfKeyCode(w), true);
  std::vector<int> repeats;
  for (int frame = 1; frame <= 40; ++frame) {
    UpdateInputDevices();
    const uint8_t state = keyboard.GetKeyState(0, w);
    EXPECT_TRUE(state & KeyboardDevice::kHeld);
    if (frame == 1) {
      // On the first frame held, pressed and repeat are all set; released is clear.
      EXPECT_EQ(state, KeyboardDevice::kHeld | KeyboardDevice::kPressed | KeyboardDevice::kRepeat);
    }
    if (state & KeyboardDevice::kRepeat) repeats.push_back(frame);
  }
  EXPECT_EQ(repeats, (std::vector<int>{1, 30, 35, 40}));
  platform::SetVirtualKey(0, DikOfKeyCode(w), false);
  UpdateInputDevices();
  // The frame after letting go reads released alone; the frame after that reads nothing.
  EXPECT_EQ(keyboard.GetKeyState(0, w), KeyboardDevice::kReleased);
  UpdateInputDevices();
  EXPECT_EQ(keyboard.GetKeyState(0, w), 0);
  // Pressed again, the timing starts over.
  platform::SetVirtualKey(0, DikOfKeyCode(w), true);
  repeats.clear();
  for (int frame = 1; frame <= 30; ++frame) {
    UpdateInputDevices();
    if (keyboard.GetKeyState(0, w) & KeyboardDevice::kRepeat) repeats.push_back(frame);
  }
  EXPECT_EQ(repeats, (std::vector<int>{1, 30}));
}

TEST(KeyboardDevice, EnumeratedKeyboardsFollowTheSystemKeyboard) {
  InputWorld world;
  // Virtual keyboard 2 is attached besides system keyboard 0, so two keyboards are counted, and
  // keys set on device 2 show at keyboard index 1.
  platform::AttachVirtualKeyboard(2, true);
  ASSERT_EQ(InitializeInputDevices(0), kOk);
  KeyboardDevice& keyboard = KeyboardDevice::Instance();
  EXPECT_EQ(keyboard.GetKeyboardCount(), 2);
  platform::SetVirtualKey(2, DikOfKeyCode(kKeyF1), true);
  UpdateInputDevices();
  EXPECT_EQ(keyboard.GetKeyState(1, kKeyF1) & KeyboardDevice::kHeld, KeyboardDevice::kHeld);
  EXPECT_EQ(keyboard.GetKeyState(0, kKeyF1), 0);
  // Keyboard indexes out of range, negative indexes and key code 126 all read zero.
  EXPECT_EQ(keyboard.GetKeyState(8, kKeyF1), 0);
  EXPECT_EQ(keyboard.GetKeyState(-1, kKeyF1), 0);
  EXPECT_EQ(keyboard.GetKeyState(1, 126), 0);

  platform::AttachVirtualKeyboard(5, true);
  // Rescan picks up the keyboard attached after initialization. Enable on an enabled keyboard then
  // returns kOk without counting any keyboard twice.
  keyboard.Rescan();
  EXPECT_EQ(keyboard.GetKeyboardCount(), 3);
  EXPECT_EQ(keyboard.Enable(), kOk);  // already enabled
  EXPECT_EQ(keyboard.GetKeyboardCount(), 3);
}

TEST(KeyboardDevice, FocusLossAndReadFailuresReadAsAbsentAndKeepTheStates) {
  InputWorld world;
  ASSERT_EQ(InitializeInputDevices(0x1234), kOk);
  KeyboardDevice& keyboard = KeyboardDevice::Instance();
  const int space = kKeySpace;
  platform::SetVirtualKey(0, DikOfKeyCode(space), true);
  UpdateInputDevices();
  ASSERT_NE(keyboard.GetKeyState(0, space), 0);

  // With focus taken away the status reads 0 and the key reads nothing, though its release has not
  // been seen yet.
  platform::SetKeyboardFocusOverride(0);
  platform::SetVirtualKey(0, DikOfKeyCode(space), false);
  UpdateInputDevices();
  EXPECT_EQ(keyboard.GetStatus(0), 0);
  EXPECT_EQ(keyboard.GetKeyState(0, space), 0);

  platform::SetKeyboardFocusOverride(1);
  // A failed read gives status -1 and still reports no key state.
  platform::SetKeyboardReadFailure(0, true);
  UpdateInputDevices();
  EXPECT_EQ(keyboard.GetStatus(0), -1);
  EXPECT_EQ(keyboard.GetKeyState(0, space), 0);

  // Read again: the key held before the loss is now seen released.
  platform::SetKeyboardReadFailure(0, false);
  // The held state from before the loss was kept, so the first good read sees the key go from held
  // to up.
  UpdateInputDevices();
  EXPECT_EQ(keyboard.GetStatus(0), 1);
  EXPECT_EQ(keyboard.GetKeyState(0, space), KeyboardDevice::kReleased);
}

TEST(InputDevices, NoInputSystemEnablesNoDevice) {
  InputWorld world;
  platform::SetInputSystemFailure(true);
  FakePadSource source;
  source.words[0] = 1u << 31;
  SetPadSource(&source);
  // With the input system failing, initialization returns kErrFailure and neither device links.
  // Updates then leave the pad word and the keyboard count at zero, even with a pad source set.
  EXPECT_EQ(InitializeInputDevices(0), kErrFailure);
  EXPECT_FALSE(PadDevice::Instance().IsLinked());
  EXPECT_FALSE(KeyboardDevice::Instance().IsLinked());
  UpdateInputDevices();
  EXPECT_EQ(PadDevice::Instance().GetHeld(0), 0u);
  EXPECT_EQ(KeyboardDevice::Instance().GetKeyboardCount(), 0);
}

TEST(InputDevices, ListUpdatesInRegistrationOrderAndShutsDownBackwards) {
  // Probe logs its id on each update and the negated id on disable, so the log shows update order
  // followed by shutdown order.
  struct Probe final : InputDevice {
    std::vector<int>* log;
    int id;
    Probe(std::vector<int>* l, int i) : log(l), id(i) {}
    Result Enable() override { return kOk; }
    void Disable() override { log->push_back(-id); }
    void Update() override { log->push_back(id); }
    int GetKind() const override { return 9; }
  };
  std::vector<int> log;
  Probe a(&log, 1);
  Probe b(&log, 2);
  Probe c(&log, 3);
  RegisterInputDevice(&a);
  RegisterInputDevice(&b);
  // A device already in the list is not added again, so b shows once per pass.
  RegisterInputDevice(&b);  // already linked
  RegisterInputDevice(&c);
  UpdateInputDevices();
  ShutdownInputDevices();
  // After shutdown this update logs nothing, so the list has been emptied.
  UpdateInputDevices();
  EXPECT_EQ(log, (std::vector<int>{1, 2, 3, -3, -2, -1}));
}

// Key codes read their keys by the literal scan codes of the key table.
TEST(KeyboardDevice, KeyCodesReadTheirScanCodes) {
  InputWorld world;
  ASSERT_EQ(InitializeInputDevices(0), kOk);
  KeyboardDevice& keyboard = KeyboardDevice::Instance();
  const struct {
    int code;
    uint8_t scan;
  } keys[] = {
      {16, 0x0B},  {17, 0x02},  {25, 0x0A},  {26, 0x52},  {40, 0xB5},  {41, 0x9C},
      {42, 0x1E},  {46, 0x12},  {64, 0x11},  {67, 0x2C},  {68, 0x91},  {73, 0x92},
      {81, 0x7D},  {82, 0x0F},  {87, 0x70},  {88, 0x94},  {90, 0x7B},  {91, 0xD2},
      {97, 0xC8},  {100, 0xCD}, {101, 0xDB}, {108, 0xB8}, {109, 0xB7}, {111, 0xC5},
      {113, 0x3A}, {114, 0x3B}, {123, 0x44}, {124, 0x57}, {125, 0x58},
  };
  for (const auto& key : keys) {
    // Each key is set by raw scan code and read by key code, and it is released with an update
    // before the next, so only one key is held at a time.
    platform::SetVirtualKey(0, key.scan, true);
    UpdateInputDevices();
    EXPECT_EQ(keyboard.GetKeyState(0, key.code) & KeyboardDevice::kHeld, KeyboardDevice::kHeld)
        << key.code;
    platform::SetVirtualKey(0, key.scan, false);
    UpdateInputDevices();
  }
}

// Release restarts the hold counter, which then counts down: after 40 frames held, none of the
// following frames repeats (a counter left at 40 would pass 35 on the fifth frame up).
TEST(KeyboardDevice, ReleaseRestartsTheHoldCounter) {
  InputWorld world;
  ASSERT_EQ(InitializeInputDevices(0), kOk);
  KeyboardDevice& keyboard = KeyboardDevice::Instance();
  const int w = KeyLetter('W');
  platform::SetVirtualKey(0, 0x11, true);
  for (int frame = 0; frame < 40; ++frame) UpdateInputDevices();
  platform::SetVirtualKey(0, 0x11, false);
  UpdateInputDevices();
  EXPECT_EQ(keyboard.GetKeyState(0, w), KeyboardDevice::kReleased);
  // Counting starts at 2 because the release frame above was the first frame up.
  for (int frame = 2; frame <= 20; ++frame) {
    UpdateInputDevices();
    EXPECT_EQ(keyboard.GetKeyState(0, w), 0) << frame;
  }
}

// With a repeat interval of 0 every frame from the delay on repeats.
TEST(KeyboardDevice, RepeatIntervalZeroRepeatsEveryFrameFromTheDelay) {
  InputWorld world;
  ASSERT_EQ(InitializeInputDevices(0), kOk);
  KeyboardDevice& keyboard = KeyboardDevice::Instance();
  // With a delay of 3 and an interval of 0, the key repeats on the press and then on every frame
  // from frame 3.
  keyboard.SetRepeat(3, 0);
  platform::SetVirtualKey(0, 0x11, true);
  std::vector<int> repeats;
  for (int frame = 1; frame <= 6; ++frame) {
    UpdateInputDevices();
    if (keyboard.GetKeyState(0, KeyLetter('W')) & KeyboardDevice::kRepeat) repeats.push_back(frame);
  }
  EXPECT_EQ(repeats, (std::vector<int>{1, 3, 4, 5, 6}));
}
