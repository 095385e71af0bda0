// The line the game main adds when the start-up fails: none after a failure that said its
// reason where it happened, words for one that did not, never a bare code.
#include <gtest/gtest.h>

#include <string>

#include "framework/StartUpFailure.h"

namespace {

TEST(StartUpFailure, AFailureIsSaidOnceAndInWords) {
  struct Case {
    const char* what;
    Result result;
    std::string line;  // empty: nothing more is said
  };
  const Case cases[] = {
      // Said where they happen: the run folder named by the instance check, the display or the
      // window by the video, the OpenGL context or the back buffer by the GL device.
      {"another instance on the run folder", ResultCode(0x80010001u), ""},
      {"no window (no display)", ResultCode(0x80000001u), ""},
      {"no graphics device", ResultCode(0x80000000u), ""},
      // Said nowhere else.
      {"no memory for the heap or the frame commands", ResultCode(0x80000003u),
       "vorlax4: start-up failed: not enough memory for the game's heap (240 MiB) or its frame "
       "commands\n"},
      {"the game module", 1,
       "vorlax4: start-up failed: the game module cannot be built (no memory for its session)\n"},
      {"the wide picture's size", ResultCode(0x80000002u),
       "vorlax4: start-up failed: the wide picture has no size\n"},
      {"a code no step of the start-up gives", ResultCode(0x80000005u),
       "vorlax4: start-up failed: an unforeseen failure (code 0x80000005)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(StartUpFailureLine(c.result), c.line);
  }
}

}  // namespace
