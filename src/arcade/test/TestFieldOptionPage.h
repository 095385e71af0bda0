#pragma once
// An option page whose value rows edit fields of the working settings: the rows take their
// values from the settings on entry, a change writes the row's stored value at once, FACTORY
// SETTING puts every value row back to its default, EXIT leaves for the page above. Pages add
// their own rules (rows enabled or limited by other rows) in ApplyRules.
#include <cstdint>

#include "arcade/test/TestOptionPage.h"

class ConfigRecord;

struct TestField {
  int32_t (*get)(const ConfigRecord& config);
  void (*set)(ConfigRecord& config, int32_t value);
};

class TestFieldOptionPage : public TestOptionPage {
 public:
  TestFieldOptionPage(TestMenu& menu, int32_t id, const char* title, int32_t exitTarget);
  int32_t Id() const override { return id_; }
  int32_t Update() override;

 protected:
  // A value row editing a field.
  int32_t AddField(const TestOptionRow& row, TestField field);
  // FACTORY SETTING and EXIT, then the values read from the settings and the rules applied.
  void FinishRows();
  int32_t Select(int32_t row) override;
  void Change(int32_t row) override;
  // After entry, every change and FACTORY SETTING.
  virtual void ApplyRules() {}
  // Writes the row's stored value into its field.
  void WriteField(int32_t row);
  virtual void FactorySetting();

  TestField fields_[kMaxRows] = {};

 private:
  void CorrectStoredValues();

  int32_t id_;
  const char* title_;
  int32_t exitTarget_;
  int32_t factoryRow_ = -1;
};

class SystemOptionsPage final : public TestFieldOptionPage {
 public:
  explicit SystemOptionsPage(TestMenu& menu);

 protected:
  void ApplyRules() override;
  void Change(int32_t row) override;
};

class GameOptionsPage final : public TestFieldOptionPage {
 public:
  explicit GameOptionsPage(TestMenu& menu);
};

class CloseSettingsPage final : public TestFieldOptionPage {
 public:
  explicit CloseSettingsPage(TestMenu& menu);

 protected:
  void ApplyRules() override;
};

// The two-entry OFF/ON table shared by the pages.
extern const TestValueName kTestOffOn[2];
