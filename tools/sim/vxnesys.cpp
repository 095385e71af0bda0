// vxnesys: the simulated network service as a program of its own. It serves the game's pipe in
// the run directory until interrupted. Options: --run-dir DIR (where the game looks for the
// pipe), --content DIR (where the downloaded files are written; default: none).
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "net/nesys/NesysWire.h"
#include "platform/system/LaunchSettings.h"
#include "tools/sim/SimNesysService.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
  std::string content;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--run-dir") == 0) {
      platform::Settings().runDir = argv[i + 1];
    } else if (std::strcmp(argv[i], "--content") == 0) {
      content = argv[i + 1];
    } else {
      std::fprintf(stderr, "usage: vxnesys [--run-dir DIR] [--content DIR]\n");
      return 2;
    }
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  SimNesysService service;
  if (!service.Start(nesys::kPipeName, content)) {
    std::fprintf(stderr, "vxnesys: cannot open the service pipe\n");
    return 1;
  }
  std::fprintf(stderr, "vxnesys: serving\n");
  while (g_stop == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  service.Stop();
  return 0;
}
