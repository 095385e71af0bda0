#pragma once
// One page of the operator's test menu. Only one page exists at a time; once a frame its update
// draws it and names the page to go to: 0 to stay, -1 to leave the test menu.
#include <cstdint>

#include "arcade/test/TestPageId.h"

class ConfigRecord;
class TestMenu;
class TestScreen;

class TestPage {
 public:
  explicit TestPage(TestMenu& menu) : menu_(menu) {}
  virtual ~TestPage() = default;
  TestPage(const TestPage&) = delete;
  TestPage& operator=(const TestPage&) = delete;

  virtual int32_t Id() const = 0;
  virtual int32_t Update() = 0;

 protected:
  // The menu's working copy of the settings.
  ConfigRecord& Config();
  TestScreen& Screen();
  // The page title at the top, centred.
  void DrawTitle(const char* title);
  // A line centred at the bottom, y measured upwards.
  void DrawBottomLine(int32_t y, const char* text);

  TestMenu& menu_;
};

// Pages that only leave: TEST MODE's EXIT row ends the test menu.
class TestExitPage final : public TestPage {
 public:
  explicit TestExitPage(TestMenu& menu) : TestPage(menu) {}
  int32_t Id() const override { return kTestExit; }
  int32_t Update() override { return kTestEnd; }
};
