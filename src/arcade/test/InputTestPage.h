#pragma once
// INPUT TEST: player 1's switches as 0 or 1 and the card reader: a card put in is read and held,
// its identifier and kind shown; START or SERVICE gives the card back.
#include <cstdint>

#include "arcade/test/TestPage.h"

class InputTestPage final : public TestPage {
 public:
  explicit InputTestPage(TestMenu& menu);
  ~InputTestPage() override;
  int32_t Id() const override { return kTestInput; }
  int32_t Update() override;

 private:
  void DrawSwitches();
  void DrawCard();
};
