// vxnesys: the simulated network service as a program of its own. It serves the game's pipe in
// the run directory until interrupted. Options: --run-dir DIR (where the game looks for the
// pipe), --content DIR (where the downloaded files are written, made with its parents when
// missing; default: none), --help. Relative paths are taken from the current folder. Exit codes:
// 0 after serving (or after --help), 1 when a folder or the pipe cannot be had (a run folder
// too long for the sockets in it among them) or another service runs on the run folder, 2 for
// a bad option.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "framework/RunFolderLimit.h"
#include "net/nesys/NesysWire.h"
#include "platform/system/HostFolder.h"
#include "platform/system/InstanceMutex.h"
#include "platform/system/LaunchSettings.h"
#include "platform/system/ProgramStop.h"
#include "platform/system/RunDirectory.h"
#include "tools/sim/SimNesysService.h"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitBadOption = 2;

constexpr char kUsage[] =
    "usage: vxnesys [--run-dir DIR] [--content DIR] [--help]\n"
    "  --run-dir DIR   the game's run folder, where the service's pipe is made\n"
    "                  (the game's default when not given)\n"
    "  --content DIR   writes a news picture, a ticker text and an event file there and offers\n"
    "                  them for download (the game reads them from its own content folder)\n";

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

struct Options {
  std::string content;
  bool help = false;
};

// False for an unknown option or an option without its value.
bool ReadOptions(int argc, char** argv, Options* options) {
  const std::string here = platform::CurrentFolder();
  for (int i = 1; i < argc; ++i) {
    const char* option = argv[i];
    if (std::strcmp(option, "--help") == 0 || std::strcmp(option, "-h") == 0) {
      options->help = true;
      continue;
    }
    const bool runDir = std::strcmp(option, "--run-dir") == 0;
    const bool content = std::strcmp(option, "--content") == 0;
    if (!runDir && !content) {
      std::fprintf(stderr, "vxnesys: unknown option %s\n", option);
      return false;
    }
    if (i + 1 >= argc || argv[i + 1][0] == '\0') {
      std::fprintf(stderr, "vxnesys: %s needs a folder\n", option);
      return false;
    }
    const std::string folder = platform::PathFrom(here, argv[++i]);
    if (runDir) platform::Settings().runDir = folder;
    if (content) options->content = folder;
  }
  return true;
}

// The content folder, made with its parents; false (said why) when it cannot be made.
bool MakeContentFolder(const Options& options) {
  std::string why;
  if (options.content.empty() || platform::MakeFolderWithParents(options.content, 0755, &why)) {
    return true;
  }
  std::fprintf(stderr, "vxnesys: cannot use the content folder %s: %s\n", options.content.c_str(),
               why.c_str());
  return false;
}

// A run folder too long for the sockets of the game and the service is refused before
// anything is made: the game would not start on it either.
bool RunFolderFitsTheSockets() {
  std::string why;
  if (RunFolderFits(platform::RunDirectoryPath(), &why)) return true;
  std::fprintf(stderr, "vxnesys: cannot use the run folder %s: %s\n",
               platform::RunDirectoryPath().c_str(), why.c_str());
  return false;
}

// Why the service did not start: its run folder, or its lock or pipe there (for the reason
// given, when one is known).
void SayWhyNotStarted(const char* what, const std::string& reason) {
  std::string why;
  if (platform::RunDirectory(&why).empty()) {
    std::fprintf(stderr, "vxnesys: cannot make the run folder %s: %s\n",
                 platform::RunDirectoryPath().c_str(), why.c_str());
  } else {
    std::fprintf(stderr, "vxnesys: cannot open the %s in %s%s%s\n", what,
                 platform::RunDirectoryPath().c_str(), reason.empty() ? "" : ": ", reason.c_str());
  }
}

// One service per run folder, as one game: a second would put its pipe in place of the
// first's, and whichever stopped first would take the pipe from the other. The lock is held
// until the process ends.
bool HoldRunFolder() {
  bool taken = false;
  if (platform::CreateMutex(u"vxnesys", &taken) == 0) {
    SayWhyNotStarted("service lock", "");
    return false;
  }
  if (taken) {
    std::fprintf(stderr, "vxnesys: another service runs on the run folder %s; this one ends\n",
                 platform::RunDirectoryPath().c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ReadOptions(argc, argv, &options)) {
    std::fputs(kUsage, stderr);
    return kExitBadOption;
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // The content comes first: a service that cannot offer it does not start, and leaves no run
  // folder behind that a game would look into.
  if (!RunFolderFitsTheSockets() || !MakeContentFolder(options)) return kExitFailed;
  SimNesysService service;
  if (!options.content.empty() && !service.OfferContent(options.content)) {
    // The error names the file, which names the folder.
    std::fprintf(stderr, "vxnesys: cannot write the content file %s\n",
                 service.ContentError().c_str());
    return kExitFailed;
  }
  if (!HoldRunFolder()) return kExitFailed;
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  platform::EndOnHangUpAsOnTerminate();
  platform::EndOnStopSignalsOnceEnding();
  if (!service.Start(nesys::kPipeName)) {
    SayWhyNotStarted("service pipe", service.StartError());
    return kExitFailed;
  }
  if (!options.content.empty()) {
    std::fprintf(stderr, "vxnesys: %zu content files in %s\n", service.ContentFiles().size(),
                 options.content.c_str());
  }
  std::fprintf(stderr, "vxnesys: serving on the run folder %s\n",
               platform::RunDirectoryPath().c_str());
  while (g_stop == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  service.Stop();
  return 0;
}
