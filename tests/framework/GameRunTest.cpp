// The built program as the operator starts it: vorlax4 headless on the simulated cabinet and the
// sample data, through the whole chain for 600 frames and down again. In the sanitizer build its
// exit runs the leak check, whose report would show in the output.
#include <gtest/gtest.h>

#include <string>

#include "support/GameProcess.h"
#include "support/ScratchDirectory.h"

namespace {

TEST(GameRun, SixHundredHeadlessFramesOnTheSimulatedCabinetEndCleanly) {
  ScratchDirectory scratch;
  const std::string log = scratch.File("vorlax4.log");
  const int status =
      WaitForExit(SpawnGame({"--headless", "--frames", "600", "--run-dir", scratch.File("run"),
                             "--backup-dir", scratch.File("backup")},
                            log),
                  300.0);
  const std::string output = ReadTextFile(log);
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output.find("start-up failed"), std::string::npos) << output;
  // The sound layer ran with the common sound effects in their slot.
  EXPECT_NE(output.find("Game\\Sound\\GAME_SE.csb: cue-sheet slot 4, 8 cues"), std::string::npos)
      << output;
  EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
  EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
}

}  // namespace
