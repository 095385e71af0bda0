#pragma once
// A page that is a list of rows (menus and option pages). UP and DOWN (or TEST) move the cursor
// round the list; on an action row SERVICE or BUTTON1 selects it; on a value row RIGHT or
// SERVICE steps the value up and LEFT down, both wrapping, and BUTTON1 selects. Disabled rows
// show grey and take no keys; nothing but drawing happens while the page is busy.
#include <cstdint>

#include "arcade/test/TestOptionRow.h"
#include "arcade/test/TestPage.h"

class TestOptionPage : public TestPage {
 public:
  static constexpr int32_t kMaxRows = 16;

  explicit TestOptionPage(TestMenu& menu) : TestPage(menu) {}

  int32_t RowCount() const { return rowCount_; }
  int32_t Cursor() const { return cursor_; }
  const TestOptionRow& Row(int32_t index) const { return rows_[index]; }
  bool IsBusy() const { return busy_ != 0; }

 protected:
  // Keys, then the rows and the cursor drawn; the select result (0 when nothing was selected).
  int32_t UpdateRows();
  // The select key on a row: the page to go to, or 0. An action row with a target goes there.
  virtual int32_t Select(int32_t row);
  // After a value row changed.
  virtual void Change(int32_t row) { (void)row; }

  // The row's index; rows beyond the sixteenth are dropped (-1).
  int32_t AddRow(const TestOptionRow& row, int32_t target = 0);
  // The cursor on the row leading to the page left when it lies above this one, else on the
  // first row. Called from the constructor of a page whose Id is already known.
  void PlaceCursorOn(int32_t page);
  // Every value row back to its default.
  void ResetValuesToDefaults();

  TestOptionRow rows_[kMaxRows];
  int32_t targets_[kMaxRows] = {};
  int32_t rowCount_ = 0;
  int32_t cursor_ = 0;
  int32_t busy_ = 0;

 private:
  int32_t HandleKeys();
  void DrawRows();
};

// A menu of action rows, each opening a page, with its title; the cursor starts on the row of
// the page that was left.
struct TestMenuEntry {
  const char* caption;
  int32_t target;
};

class TestMenuListPage : public TestOptionPage {
 public:
  TestMenuListPage(TestMenu& menu, int32_t id, const char* title, const TestMenuEntry* entries,
                   int32_t count, int32_t from);
  int32_t Id() const override { return id_; }
  int32_t Update() override;

 private:
  int32_t id_;
  const char* title_;
};

// TEST MODE: the main menu with the program's title and version at the bottom.
class TestMainMenuPage final : public TestMenuListPage {
 public:
  TestMainMenuPage(TestMenu& menu, int32_t from);
  int32_t Update() override;
};

TestMenuListPage* MakeNetworkOptionsPage(TestMenu& menu, int32_t from);
TestMenuListPage* MakeBookkeepingMenuPage(TestMenu& menu, int32_t from);
