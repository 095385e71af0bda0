#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/input/Keyboard.h"

namespace {

// Leaves the keyboard world as a test found it.
struct KeyboardWorldReset {
  KeyboardWorldReset() { platform::CreateInputSystem(); }
  ~KeyboardWorldReset() {
    platform::ReleaseVirtualKeys();
    for (int i = 1; i < platform::kMaxKeyboards; ++i) {
      platform::AttachVirtualKeyboard(i, false);
      platform::SetKeyboardReadFailure(i, false);
    }
    platform::SetKeyboardReadFailure(0, false);
    platform::SetKeyboardFocusOverride(-1);
    platform::SetInputSystemFailure(false);
    platform::ReleaseInputSystem();
  }
};

}  // namespace

TEST(KeyboardScanCodes, MapsSdlPositionsToDirectInputCodes) {
  const struct {
    SDL_Scancode scancode;
    uint8_t dik;
  } cases[] = {
      {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_0, 0x0B}, {SDL_SCANCODE_1, 0x02},
      {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_KP_DIVIDE, 0xB5},
      {SDL_SCANCODE_KP_PLUS, 0x4E}, {SDL_SCANCODE_UP, 0xC8}, {SDL_SCANCODE_RIGHT, 0xCD},
      {SDL_SCANCODE_F11, 0x57}, {SDL_SCANCODE_F12, 0x58}, {SDL_SCANCODE_RALT, 0xB8},
      {SDL_SCANCODE_PRINTSCREEN, 0xB7}, {SDL_SCANCODE_PAUSE, 0xC5}, {SDL_SCANCODE_LGUI, 0xDB},
      // Japanese keys: katakana/hiragana, henkan, muhenkan, yen, zenkaku/hankaku, Ro.
      {SDL_SCANCODE_INTERNATIONAL2, 0x70}, {SDL_SCANCODE_INTERNATIONAL4, 0x79},
      {SDL_SCANCODE_INTERNATIONAL5, 0x7B}, {SDL_SCANCODE_INTERNATIONAL3, 0x7D},
      {SDL_SCANCODE_LANG5, 0x94}, {SDL_SCANCODE_INTERNATIONAL1, 0x73},
      {SDL_SCANCODE_UNKNOWN, 0x00},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::DikFromScancode(c.scancode), c.dik) << c.scancode;
  EXPECT_EQ(platform::DikFromScancode(-1), 0);
  EXPECT_EQ(platform::DikFromScancode(SDL_NUM_SCANCODES), 0);
}

TEST(Keyboard, SystemKeyboardComesFirstAndVirtualOnesFollow) {
  KeyboardWorldReset reset;
  uint32_t ids[platform::kMaxKeyboards];
  EXPECT_EQ(platform::EnumerateKeyboards(ids, platform::kMaxKeyboards), 1);
  EXPECT_EQ(ids[0], platform::kSystemKeyboardId);
  platform::AttachVirtualKeyboard(3, true);
  platform::AttachVirtualKeyboard(1, true);
  ASSERT_EQ(platform::EnumerateKeyboards(ids, platform::kMaxKeyboards), 3);
  EXPECT_EQ(ids[1], 1u);
  EXPECT_EQ(ids[2], 3u);
  EXPECT_EQ(platform::EnumerateKeyboards(ids, 2), 2);
  EXPECT_EQ(platform::CreateKeyboard(2), nullptr);  // not attached
}

TEST(Keyboard, ReadsVirtualKeysAndLosesThemWithTheFocus) {
  KeyboardWorldReset reset;
  platform::AttachVirtualKeyboard(1, true);
  platform::Keyboard* keyboard = platform::CreateKeyboard(1);
  ASSERT_NE(keyboard, nullptr);
  keyboard->SetForeground(0x1234);
  platform::SetKeyboardFocusOverride(1);
  platform::SetVirtualKey(1, 0x1E, true);
  uint8_t state[platform::kKeyboardStateSize];
  ASSERT_TRUE(keyboard->Acquire());
  ASSERT_TRUE(keyboard->GetDeviceState(state));
  EXPECT_EQ(state[0x1E], 0x80);
  EXPECT_EQ(state[0x1F], 0x00);

  platform::SetKeyboardFocusOverride(0);
  EXPECT_FALSE(keyboard->Acquire());
  EXPECT_FALSE(keyboard->GetDeviceState(state));

  platform::SetKeyboardFocusOverride(1);
  platform::SetKeyboardReadFailure(1, true);
  EXPECT_TRUE(keyboard->Acquire());
  EXPECT_FALSE(keyboard->GetDeviceState(state));

  platform::AttachVirtualKeyboard(1, false);
  EXPECT_FALSE(keyboard->Acquire());
  platform::ReleaseKeyboard(keyboard);
}

TEST(Keyboard, InputSystemCanFail) {
  KeyboardWorldReset reset;
  platform::ReleaseInputSystem();
  platform::SetInputSystemFailure(true);
  EXPECT_FALSE(platform::CreateInputSystem());
  EXPECT_EQ(platform::CreateKeyboard(0), nullptr);
  uint32_t ids[1];
  EXPECT_EQ(platform::EnumerateKeyboards(ids, 1), 0);
}
