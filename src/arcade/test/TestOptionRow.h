#pragma once
// One row of an option list: a caption and, for a value row, a value cycled between a minimum
// and a maximum, shown as a number or through a table of names that also maps it to the value
// stored in the settings. A row whose value, default, minimum and maximum are all 0 is an action.
#include <cstddef>
#include <cstdint>

struct TestValueName {
  int32_t stored;
  char text[28];
};
static_assert(sizeof(TestValueName) == 32);

struct TestOptionRow {
  char caption[32] = {};
  char suffix[16] = {};  // appended to the value text, e.g. " COIN(S)"
  int32_t enabled = 1;
  int32_t value = 0;
  int32_t defaultValue = 0;
  int32_t minimum = 0;
  int32_t maximum = 0;
  const TestValueName* names = nullptr;  // maximum + 1 entries, or null

  static TestOptionRow Action(const char* caption);
  static TestOptionRow Number(const char* caption, const char* suffix, int32_t defaultValue,
                              int32_t minimum, int32_t maximum);
  // A row over a whole table; the default is the index of the entry storing defaultStored.
  static TestOptionRow Named(const char* caption, const char* suffix, const TestValueName* names,
                             int32_t count, int32_t defaultStored);
  template <size_t N>
  static TestOptionRow Named(const char* caption, const char* suffix,
                             const TestValueName (&names)[N], int32_t defaultStored) {
    return Named(caption, suffix, names, static_cast<int32_t>(N), defaultStored);
  }

  bool IsAction() const;
  // The value of a stored setting: the highest index whose entry stores it, 0 when none does;
  // without a table the setting itself.
  void SetStoredValue(int32_t stored);
  int32_t StoredValue() const;
  // The value text followed by the suffix.
  void FormatValue(char* out, size_t capacity) const;
  // Steps the value by +1 or -1, wrapping past either end.
  void Step(int32_t delta);
  void ClampToRange();
};
