/*
 * Builds option rows and converts a row's value to and from the setting it stores. Number and
 * Named both start from Action. Named keeps an index into its table, so value, minimum and maximum
 * count table entries. SetStoredValue and StoredValue translate between that index and the stored
 * setting.
 */
#include "arcade/test/TestOptionRow.h"

#include <cstdio>
#include <cstring>

namespace {

// A null text copies as empty. snprintf cuts text to capacity - 1 characters and always
// terminates, so a caption longer than 31 characters is shortened.
void CopyText(char* out, size_t capacity, const char* text) {
  std::snprintf(out, capacity, "%s", text != nullptr ? text : "");
}

// Searches from the end, so the highest matching index wins: for entries storing 5, 7, 5 and
// stored 5, the result is 2. When nothing matches, the result is 0.
int32_t IndexOf(const TestValueName* names, int32_t count, int32_t stored) {
  for (int32_t i = count - 1; i >= 0; --i) {
    if (names[i].stored == stored) return i;
  }
  return 0;
}

}  // namespace

TestOptionRow TestOptionRow::Action(const char* caption) {
  TestOptionRow row;
  CopyText(row.caption, sizeof row.caption, caption);
  return row;
}

TestOptionRow TestOptionRow::Number(const char* caption, const char* suffix, int32_t defaultValue,
                                    int32_t minimum, int32_t maximum) {
  TestOptionRow row = Action(caption);
  CopyText(row.suffix, sizeof row.suffix, suffix);
  row.value = defaultValue;
  row.defaultValue = defaultValue;
  row.minimum = minimum;
  row.maximum = maximum;
  return row;
}

TestOptionRow TestOptionRow::Named(const char* caption, const char* suffix,
                                   const TestValueName* names, int32_t count,
                                   int32_t defaultStored) {
  // A defaultStored value that no entry holds gives index 0.
  const int32_t defaultIndex = IndexOf(names, count, defaultStored);
  TestOptionRow row = Number(caption, suffix, defaultIndex, 0, count - 1);
  row.names = names;
  return row;
}

bool TestOptionRow::IsAction() const {
  return value == 0 && defaultValue == 0 && minimum == 0 && maximum == 0;
}

void TestOptionRow::SetStoredValue(int32_t stored) {
  // maximum + 1 is the table's entry count that Named set up.
  value = names != nullptr ? IndexOf(names, maximum + 1, stored) : stored;
}

int32_t TestOptionRow::StoredValue() const {
  if (names == nullptr) return value;
  // An index outside the table falls back to entry 0's stored value.
  return value >= 0 && value <= maximum ? names[value].stored : names[0].stored;
}

void TestOptionRow::FormatValue(char* out, size_t capacity) const {
  if (names != nullptr && value >= 0 && value <= maximum) {
    std::snprintf(out, capacity, "%s%s", names[value].text, suffix);
  } else {
    std::snprintf(out, capacity, "%d%s", value, suffix);
  }
}

void TestOptionRow::Step(int32_t delta) {
  value += delta;
  // Wraps: with a minimum of 1 and a maximum of 9, a value of 9 stepped by +1 becomes 1, and a
  // value of 1 stepped by -1 becomes 9.
  if (value > maximum) value = minimum;
  if (value < minimum) value = maximum;
}

// Saturates at the ends instead of wrapping.
void TestOptionRow::ClampToRange() {
  if (value < minimum) value = minimum;
  if (value > maximum) value = maximum;
}
