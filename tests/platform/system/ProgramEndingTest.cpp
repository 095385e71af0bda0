// What a static object's destructor learns from EndingMidRun when exit() ends the program: true
// only when the run was under way, whenever the object was made; never before exit() begins,
// and never once the run's shut-down is done. Each case ends a child of its own with exit(), so
// that its static objects really go down.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/system/ProgramEnding.h"

namespace program_ending {

// Says on stderr what EndingMidRun answers when the object is destroyed.
struct Reporter {
  ~Reporter() { std::fprintf(stderr, "at exit: %d\n", platform::EndingMidRun() ? 1 : 0); }
};

enum class Marks { kNone, kStarted, kStartedAndEnded };

struct EndingCase {
  const char* name;
  Marks marks;
  bool madeDuringTheRun;  // the object's first use comes after the run started
  int atExit;             // what its destructor must learn
};

Reporter& MadeEarly() {
  static Reporter reporter;
  return reporter;
}

Reporter& MadeLate() {
  static Reporter reporter;
  return reporter;
}

[[noreturn]] void EndWithExit(const EndingCase& c) {
  if (!c.madeDuringTheRun) MadeEarly();
  if (c.marks != Marks::kNone) platform::MarkRunStarted();
  if (c.madeDuringTheRun) MadeLate();
  if (c.marks == Marks::kStartedAndEnded) platform::MarkRunEnded();
  std::fprintf(stderr, "before exit: %d\n", platform::EndingMidRun() ? 1 : 0);
  std::exit(0);
}

class ProgramEnding : public testing::TestWithParam<EndingCase> {};

TEST_P(ProgramEnding, AStaticObjectsDestructorLearnsWhetherTheRunWasUnderWay) {
  const EndingCase& c = GetParam();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string expected = "before exit: 0\nat exit: " + std::to_string(c.atExit) + "\n";
  EXPECT_EXIT(EndWithExit(c), testing::ExitedWithCode(0), testing::HasSubstr(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramEnding,
    testing::Values(EndingCase{"NoRunStarted", Marks::kNone, false, 0},
                    EndingCase{"MidRunMadeBeforeTheRun", Marks::kStarted, false, 1},
                    EndingCase{"MidRunMadeDuringTheRun", Marks::kStarted, true, 1},
                    EndingCase{"AfterTheShutDown", Marks::kStartedAndEnded, true, 0}),
    [](const testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

}  // namespace program_ending
