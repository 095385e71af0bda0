#pragma once
// Settings of the platform stand-ins, filled once by the launcher from its options and the
// settings file beside the executable. Game code never reads them.
#include <cstdint>
#include <string>

namespace platform {

struct LaunchSettings {
  bool headless = false;        // SDL's offscreen video driver, no pacing
  bool pacing = true;           // Present waits for the next 1/60 s slot
  int64_t frames = -1;          // request exit after this many frames; negative: run on
  std::string snapshotDir;      // empty: no snapshots
  int64_t snapshotEvery = 60;   // write every K-th presented frame
  std::string jvsDevice;        // empty: the simulated I/O board in-process
};

LaunchSettings& Settings();

}  // namespace platform
