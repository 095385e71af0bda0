#pragma once
// Input readers whose words the menu tests set themselves.
#include <cstdint>

#include "input/InputReader.h"

// Presses come from the test; the other words are the input manager's as usual.
class PressPad : public InputReader {
 public:
  uint32_t Press() const override { return pressed; }
  uint32_t pressed = 0;
};

// Presses and repeats both come from the test (no repeat unless it sets one).
class ScriptedPad : public InputReader {
 public:
  uint32_t Press() const override { return pressed; }
  uint32_t Repeat() const override { return repeated; }
  uint32_t pressed = 0, repeated = 0;
};
