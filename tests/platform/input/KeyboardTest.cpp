/*
 * Tests the platform keyboard layer. The first part checks the mapping from SDL scancodes to
 * DirectInput key codes, first at spot values and then against a full hand-built table. The second
 * part checks keyboard objects: enumeration of the system keyboard and attached virtual ones,
 * reading virtual key state, and failure when focus, a device read or the input system is switched
 * off. KeyboardWorldReset creates the input system for one test and, on destruction, clears every
 * switch the tests set, so no setting carries into the next test.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <map>

#include "platform/input/Keyboard.h"

namespace {

// Leaves the keyboard world as a test found it.
struct KeyboardWorldReset {
  KeyboardWorldReset() { platform::CreateInputSystem(); }
  // The detach loop starts at 1, leaving slot 0, the system keyboard, attached; only its read
  // failure is cleared.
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
  // Spot checks across letters, digits, keypad, arrows, function keys and the Japanese keys.
  for (const auto& c : cases) EXPECT_EQ(platform::DikFromScancode(c.scancode), c.dik) << c.scancode;
  // Codes outside the SDL range, negative or SDL_NUM_SCANCODES, must read 0.
  EXPECT_EQ(platform::DikFromScancode(-1), 0);
  EXPECT_EQ(platform::DikFromScancode(SDL_NUM_SCANCODES), 0);
}

namespace {

// A run of keys on one PC keyboard row whose scan codes follow each other; the letters and
// digits have SDL codes in alphabetical and numerical order.
void AddRow(std::map<int, uint8_t>& expected, const char* keys, uint8_t firstScanCode) {
  // Row keys take consecutive codes from firstScanCode. For example, "QWERTYUIOP" from 0x10 gives
  // W 0x11, matching the spot test above.
  for (size_t i = 0; i < std::strlen(keys); ++i) {
    const char c = keys[i];
    // '1' to '9' map by offset from SDL_SCANCODE_1. '0' is handled alone because SDL places it
    // after 9, and "1234567890" from 0x02 then gives 0 the code 0x0B.
    const int scancode = c >= 'A' && c <= 'Z' ? SDL_SCANCODE_A + (c - 'A')
                         : c == '0'           ? SDL_SCANCODE_0
                                              : SDL_SCANCODE_1 + (c - '1');
    expected[scancode] = static_cast<uint8_t>(firstScanCode + i);
  }
}

// Every key position the platform knows and the scan code a PC keyboard reports there.
std::map<int, uint8_t> ExpectedScanCodes() {
  std::map<int, uint8_t> e;
  AddRow(e, "1234567890", 0x02);
  AddRow(e, "QWERTYUIOP", 0x10);
  AddRow(e, "ASDFGHJKL", 0x1E);
  AddRow(e, "ZXCVBNM", 0x2C);
  // F1 to F10 run 0x3B to 0x44. F11 and F12 jump to 0x57 and 0x58, so they sit in the list below.
  for (int i = 0; i < 10; ++i) e[SDL_SCANCODE_F1 + i] = static_cast<uint8_t>(0x3B + i);
  // The keypad rows 7 8 9 -, 4 5 6 +, 1 2 3, 0 . from 0x47 on.
  const SDL_Scancode pad[13] = {SDL_SCANCODE_KP_7, SDL_SCANCODE_KP_8, SDL_SCANCODE_KP_9,
                                SDL_SCANCODE_KP_MINUS, SDL_SCANCODE_KP_4, SDL_SCANCODE_KP_5,
                                SDL_SCANCODE_KP_6, SDL_SCANCODE_KP_PLUS, SDL_SCANCODE_KP_1,
                                SDL_SCANCODE_KP_2, SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_0,
                                SDL_SCANCODE_KP_PERIOD};
  // KP_0 is the twelfth key, 0x47 + 11 = 0x52, and the keypad period is 0x53.
  for (int i = 0; i < 13; ++i) e[pad[i]] = static_cast<uint8_t>(0x47 + i);
  // Keys outside any run. Several positions share a code: backslash and the non-US hash both read
  // 0x2B, and four positions read 0x70.
  const struct {
    SDL_Scancode scancode;
    uint8_t dik;
  } keys[] = {
      {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_MINUS, 0x0C}, {SDL_SCANCODE_EQUALS, 0x0D},
      {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_TAB, 0x0F}, {SDL_SCANCODE_LEFTBRACKET, 0x1A},
      {SDL_SCANCODE_RIGHTBRACKET, 0x1B}, {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_LCTRL, 0x1D},
      {SDL_SCANCODE_SEMICOLON, 0x27}, {SDL_SCANCODE_APOSTROPHE, 0x28}, {SDL_SCANCODE_GRAVE, 0x29},
      {SDL_SCANCODE_LSHIFT, 0x2A}, {SDL_SCANCODE_BACKSLASH, 0x2B}, {SDL_SCANCODE_NONUSHASH, 0x2B},
      {SDL_SCANCODE_COMMA, 0x33}, {SDL_SCANCODE_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, 0x35},
      {SDL_SCANCODE_RSHIFT, 0x36}, {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38},
      {SDL_SCANCODE_SPACE, 0x39}, {SDL_SCANCODE_CAPSLOCK, 0x3A}, {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
      {SDL_SCANCODE_SCROLLLOCK, 0x46}, {SDL_SCANCODE_NONUSBACKSLASH, 0x56}, {SDL_SCANCODE_F11, 0x57},
      {SDL_SCANCODE_F12, 0x58}, {SDL_SCANCODE_F13, 0x64}, {SDL_SCANCODE_F14, 0x65},
      {SDL_SCANCODE_F15, 0x66},
      // Japanese keys: katakana/hiragana (and the language keys a Japanese layout reports for
      // it), Ro, henkan, muhenkan, yen, zenkaku/hankaku.
      {SDL_SCANCODE_INTERNATIONAL2, 0x70}, {SDL_SCANCODE_LANG3, 0x70}, {SDL_SCANCODE_LANG4, 0x70},
      {SDL_SCANCODE_LANG1, 0x70}, {SDL_SCANCODE_INTERNATIONAL1, 0x73},
      {SDL_SCANCODE_INTERNATIONAL4, 0x79}, {SDL_SCANCODE_INTERNATIONAL5, 0x7B},
      {SDL_SCANCODE_INTERNATIONAL3, 0x7D}, {SDL_SCANCODE_LANG5, 0x94}, {SDL_SCANCODE_LANG2, 0x94},
      // The extended keys.
      {SDL_SCANCODE_KP_EQUALS, 0x8D}, {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RCTRL, 0x9D},
      {SDL_SCANCODE_KP_COMMA, 0xB3}, {SDL_SCANCODE_KP_DIVIDE, 0xB5},
      {SDL_SCANCODE_PRINTSCREEN, 0xB7}, {SDL_SCANCODE_RALT, 0xB8}, {SDL_SCANCODE_PAUSE, 0xC5},
      {SDL_SCANCODE_HOME, 0xC7}, {SDL_SCANCODE_UP, 0xC8}, {SDL_SCANCODE_PAGEUP, 0xC9},
      {SDL_SCANCODE_LEFT, 0xCB}, {SDL_SCANCODE_RIGHT, 0xCD}, {SDL_SCANCODE_END, 0xCF},
      {SDL_SCANCODE_DOWN, 0xD0}, {SDL_SCANCODE_PAGEDOWN, 0xD1}, {SDL_SCANCODE_INSERT, 0xD2},
      {SDL_SCANCODE_DELETE, 0xD3}, {SDL_SCANCODE_LGUI, 0xDB}, {SDL_SCANCODE_RGUI, 0xDC},
      {SDL_SCANCODE_APPLICATION, 0xDD},
  };
  for (const auto& key : keys) e[key.scancode] = key.dik;
  return e;
}

}  // namespace

// Every SDL position against the hand-written table; positions outside it read 0.
TEST(KeyboardScanCodes, EveryPositionReadsTheScanCodeOfItsKey) {
  const std::map<int, uint8_t> expected = ExpectedScanCodes();
  // Walks every SDL scancode in both directions. A mapped key missing from the table fails, and so
  // does a table key the platform leaves at 0. The failure message names the key.
  for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
    const auto it = expected.find(scancode);
    EXPECT_EQ(platform::DikFromScancode(scancode), it != expected.end() ? it->second : 0)
        << SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode)) << " (" << scancode << ")";
  }
}

// EnumerateKeyboards fills ids and returns the count.
TEST(Keyboard, SystemKeyboardComesFirstAndVirtualOnesFollow) {
  KeyboardWorldReset reset;
  uint32_t ids[platform::kMaxKeyboards];
  EXPECT_EQ(platform::EnumerateKeyboards(ids, platform::kMaxKeyboards), 1);
  EXPECT_EQ(ids[0], platform::kSystemKeyboardId);
  platform::AttachVirtualKeyboard(3, true);
  platform::AttachVirtualKeyboard(1, true);
  // Virtual keyboards list by slot, not by attach order: 3 was attached before 1, yet 1 comes
  // first.
  ASSERT_EQ(platform::EnumerateKeyboards(ids, platform::kMaxKeyboards), 3);
  EXPECT_EQ(ids[1], 1u);
  EXPECT_EQ(ids[2], 3u);
  // A capacity of 2 cuts the list of three to two.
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
  // A pressed key reads 0x80 in the byte at its code, and an untouched neighbour reads 0.
  EXPECT_EQ(state[0x1E], 0x80);
  EXPECT_EQ(state[0x1F], 0x00);

  platform::SetKeyboardFocusOverride(0);
  // With the focus override at 0, both Acquire and the state read must fail.
  EXPECT_FALSE(keyboard->Acquire());
  EXPECT_FALSE(keyboard->GetDeviceState(state));

  platform::SetKeyboardFocusOverride(1);
  // A read failure leaves Acquire working but makes GetDeviceState fail.
  platform::SetKeyboardReadFailure(1, true);
  EXPECT_TRUE(keyboard->Acquire());
  EXPECT_FALSE(keyboard->GetDeviceState(state));

  platform::AttachVirtualKeyboard(1, false);
  // Detaching makes an already created keyboard fail to acquire; it must still be released.
  EXPECT_FALSE(keyboard->Acquire());
  platform::ReleaseKeyboard(keyboard);
}

TEST(Keyboard, InputSystemCanFail) {
  KeyboardWorldReset reset;
  // The system the reset guard created is released first, so the next CreateInputSystem sees the
  // failure switch. With no input system, no keyboard can be created and enumeration finds none.
  platform::ReleaseInputSystem();
  platform::SetInputSystemFailure(true);
  EXPECT_FALSE(platform::CreateInputSystem());
  EXPECT_EQ(platform::CreateKeyboard(0), nullptr);
  uint32_t ids[1];
  EXPECT_EQ(platform::EnumerateKeyboards(ids, 1), 0);
}
