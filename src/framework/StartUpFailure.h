#pragma once
// What the game main says when the Application does not start. Most failures say their reason
// where they happen (the instance check names the run folder, the video the display it cannot
// open or the window it cannot make, the GL device why it has no context, the JVS its device):
// those get no second line. The others are said in words here, never as a bare code.
#include <string>

#include "core/Result.h"

// The line for a start-up that failed with `result` ("vorlax4: start-up failed: ...\n"), or
// empty when the failure's reason was said where it happened.
std::string StartUpFailureLine(Result result);
