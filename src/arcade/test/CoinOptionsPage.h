#pragma once
// COIN OPTIONS: coins per credit, credits per coin unit, the continue price and free play. The
// rows limit each other so that no setting gives away credits: with one coin per credit a
// continue costs one coin; with several coins per credit a continue costs at most the coins of a
// credit, and exactly those when one coin unit gives several credits. Free play greys the three
// prices out and leaves their values.
#include "arcade/test/TestFieldOptionPage.h"

class CoinOptionsPage final : public TestFieldOptionPage {
 public:
  explicit CoinOptionsPage(TestMenu& menu);

 protected:
  void ApplyRules() override;
};
