// The clean-log check of the whole-program runs refuses the audio kit's errors and warnings as
// it refuses the other signs of a fault, and lets the ordinary lines of a run pass.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "framework/runs/HeadlessGameRun.h"

namespace {

TEST(CleanLog, TheAudioKitsErrorsAndWarningsAreFaults) {
  EXPECT_NONFATAL_FAILURE(
      ExpectCleanLog("scene 15 ArcadeBattle starts (parameter 0)\n"
                     "W20071130:CueSheet has been detached though CriAuPlayer is still using it.\n"),
      "audio kit: W20071130");
  EXPECT_NONFATAL_FAILURE(ExpectCleanLog("E06100301:Invalid IFF header (mismatched four_cc).\n"),
                          "audio kit: E06100301");
  EXPECT_NONFATAL_FAILURE(ExpectCleanLog("E2006060201A:Failed to create CriAuTblCsb."),
                          "audio kit: E2006060201A");
  EXPECT_NONFATAL_FAILURE(ExpectCleanLog("E2006082502\n"), "audio kit: E2006082502");
}

TEST(CleanLog, OrdinaryLinesPass) {
  ExpectCleanLog(
      "scene 6 Title starts (parameter 0)\n"
      "Eyes front: 2006 lines\n"
      "W2007\n"
      "E12345678 was not a code\n"
      "WARNING\n");
}

}  // namespace
