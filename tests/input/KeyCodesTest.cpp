// The scan code of every program key code, worked out from where each key sits on a PC keyboard
// rather than read from the table under test.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>

#include "input/KeyCodes.h"

namespace {

// A run of keys on one keyboard row whose scan codes follow each other.
void AddRow(std::map<int, uint8_t>& expected, const char* keys, uint8_t firstScanCode,
            int (*codeOf)(char)) {
  for (size_t i = 0; i < std::strlen(keys); ++i) {
    expected[codeOf(keys[i])] = static_cast<uint8_t>(firstScanCode + i);
  }
}

int LetterCode(char c) { return kKeyA + (c - 'A'); }
int DigitCode(char c) { return kKeyDigit0 + (c - '0'); }

// Program key codes 16-125 and their scan codes.
std::map<int, uint8_t> ExpectedScanCodes() {
  std::map<int, uint8_t> e;
  // The main block's digit row and letter rows.
  AddRow(e, "1234567890", 0x02, DigitCode);
  AddRow(e, "QWERTYUIOP", 0x10, LetterCode);
  AddRow(e, "ASDFGHJKL", 0x1E, LetterCode);
  AddRow(e, "ZXCVBNM", 0x2C, LetterCode);
  // The keypad rows 7 8 9 -, 4 5 6 +, 1 2 3, 0 . and the keys beside them.
  const int pad[] = {7, 8, 9, -1, 4, 5, 6, -2, 1, 2, 3, 0};
  for (int i = 0; i < 12; ++i) {
    const int code = pad[i] >= 0 ? kKeyPad0 + pad[i] : (pad[i] == -1 ? kKeyPadSubtract : kKeyPadAdd);
    e[code] = static_cast<uint8_t>(0x47 + i);
  }
  e[kKeyPadDecimal] = 0x53;
  e[kKeyPadMultiply] = 0x37;
  e[kKeyPadDivide] = 0xB5;
  e[kKeyPadEnter] = 0x9C;
  // at, backslash, left and right bracket, apostrophe, colon, comma, equals, grave, minus, period,
  // semicolon, slash, yen.
  const uint8_t punctuation[14] = {0x91, 0x2B, 0x1A, 0x1B, 0x28, 0x92, 0x33,
                                   0x0D, 0x29, 0x0C, 0x34, 0x27, 0x35, 0x7D};
  for (int i = 0; i < 14; ++i) e[68 + i] = punctuation[i];
  e[kKeyTab] = 0x0F;
  e[kKeySpace] = 0x39;
  e[kKeyBackspace] = 0x0E;
  e[kKeyReturn] = 0x1C;
  e[kKeyEscape] = 0x01;
  e[87] = 0x70;  // kana
  e[88] = 0x94;  // kanji
  e[89] = 0x79;  // convert
  e[90] = 0x7B;  // no-convert
  e[91] = 0xD2;  // insert
  e[92] = 0xD3;  // delete
  e[93] = 0xC7;  // home
  e[94] = 0xCF;  // end
  e[95] = 0xC9;  // page up
  e[96] = 0xD1;  // page down
  e[kKeyUp] = 0xC8;
  e[kKeyDown] = 0xD0;
  e[kKeyLeft] = 0xCB;
  e[kKeyRight] = 0xCD;
  e[101] = 0xDB;  // left Windows
  e[102] = 0xDC;  // right Windows
  e[103] = 0x2A;  // left shift
  e[104] = 0x36;  // right shift
  e[105] = 0x1D;  // left control
  e[106] = 0x9D;  // right control
  e[107] = 0x38;  // left alt
  e[108] = 0xB8;  // right alt
  e[109] = 0xB7;  // print screen
  e[110] = 0x46;  // scroll lock
  e[111] = 0xC5;  // pause
  e[112] = 0x45;  // num lock
  e[113] = 0x3A;  // caps lock
  for (int i = 0; i < 10; ++i) e[kKeyF1 + i] = static_cast<uint8_t>(0x3B + i);
  e[kKeyF1 + 10] = 0x57;
  e[kKeyF1 + 11] = 0x58;
  return e;
}

}  // namespace

TEST(KeyCodes, EveryKeyCodeReadsTheScanCodeOfItsKey) {
  const std::map<int, uint8_t> expected = ExpectedScanCodes();
  ASSERT_EQ(expected.size(), 110u) << "the hand-written table covers codes 16-125";
  for (int code = kFirstKeyCode; code < kKeyCodeCount; ++code) {
    ASSERT_EQ(expected.count(code), 1u) << code;
    EXPECT_EQ(DikOfKeyCode(code), expected.at(code)) << "key code " << code;
  }
  for (int code : {-1, 0, 15, 126, 255}) EXPECT_EQ(DikOfKeyCode(code), 0) << code;
}
