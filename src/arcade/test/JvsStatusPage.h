#pragma once
// JVS STATUS: the nodes found on the JVS bus with their identification and, for a switch-and-coin
// board, its players, switches and coin slots.
#include <cstdint>

#include "arcade/test/TestPage.h"

class JvsStatusPage final : public TestPage {
 public:
  static constexpr int32_t kMaxNodes = 4;
  static constexpr int32_t kCharsPerLine = 48;

  explicit JvsStatusPage(TestMenu& menu) : TestPage(menu) {}
  int32_t Id() const override { return kTestJvsStatus; }
  int32_t Update() override;
};
