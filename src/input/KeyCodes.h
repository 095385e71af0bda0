#pragma once
// The program's key codes (16-125) and the DirectInput scan code each one reads.
#include <cstdint>

constexpr int kFirstKeyCode = 16;
constexpr int kKeyCodeCount = 126;

// Program key codes the game uses by name.
enum KeyCode : int {
  kKeyDigit0 = 16,        // digits 0-9: 16-25
  kKeyPad0 = 26,          // keypad 0-9: 26-35
  kKeyPadDecimal = 36,
  kKeyPadAdd = 37,
  kKeyPadSubtract = 38,
  kKeyPadMultiply = 39,
  kKeyPadDivide = 40,
  kKeyPadEnter = 41,
  kKeyA = 42,             // letters A-Z: 42-67
  kKeyTab = 82,
  kKeySpace = 83,
  kKeyBackspace = 84,
  kKeyReturn = 85,
  kKeyEscape = 86,
  kKeyUp = 97,
  kKeyDown = 98,
  kKeyLeft = 99,
  kKeyRight = 100,
  kKeyF1 = 114,           // F1-F12: 114-125
};

constexpr int KeyLetter(char letter) { return kKeyA + (letter - 'A'); }
constexpr int KeyPad(int digit) { return kKeyPad0 + digit; }

// The DirectInput scan code of a program key code; 0 outside 16-125.
uint8_t DikOfKeyCode(int keyCode);
