#include "framework/StartUpFailure.h"

#include <cstdio>

namespace {

// Game code 1: the game module did not build (GameApp::Initialize); it fails only when its
// session finds no memory.
constexpr Result kGameModuleFailed = 1;

struct FailureWords {
  Result result;
  const char* words;  // null: said where it happened
};

// With the game's own start-up record each code comes from the steps named here alone.
const FailureWords kFailureWords[] = {
    // The instance check: another game on the run folder, or its lock that cannot be made.
    {kErrWindowFailure, nullptr},
    // The window: the display cannot be opened, or SDL makes no window (said by the video).
    {kErrInvalid, nullptr},
    // The graphics device: no OpenGL 3.3 context, too old an OpenGL, a back buffer it cannot
    // make (said by the video and the GL device).
    {kErrFailure, nullptr},
    {kErrOutOfMemory, "not enough memory for the game's heap (240 MiB) or its frame commands"},
    {kErrBadData, "the wide picture has no size"},
    {kGameModuleFailed, "the game module cannot be built (no memory for its session)"},
};

}  // namespace

std::string StartUpFailureLine(Result result) {
  char line[160];
  for (const FailureWords& entry : kFailureWords) {
    if (entry.result != result) continue;
    if (entry.words == nullptr) return {};
    std::snprintf(line, sizeof(line), "vorlax4: start-up failed: %s\n", entry.words);
    return line;
  }
  std::snprintf(line, sizeof(line), "vorlax4: start-up failed: an unforeseen failure (code 0x%08X)\n",
                static_cast<unsigned>(result));
  return line;
}
