// Reads arbitrary bytes as a data file with decompression on, through the file path's sniff and
// inflate steps (the staging block, the gzip header walk and the trailer read). The data blocks
// come from a bounded game heap, as on the cabinet.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "FuzzHeap.h"
#include "io/File.h"

namespace {

// The input file sits alone in a folder of its own: the game's path lookup reads the folder to
// match names without regard to case, and a crowded temporary folder would cost more than the inflate. The
// names live outside every heap, since the game heap is gone when exit handlers run.
char g_folder[64];
// Memory-backed when the machine has it: the file is written once per input.
const char* TempRoot() {
  struct stat info;
  return ::stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) ? "/dev/shm" : "/tmp";
}

char g_path[96];

const char* FuzzPath() {
  if (g_path[0] == '\0') {
    std::snprintf(g_folder, sizeof g_folder, "%s/vorlax-fuzz-file-%d", TempRoot(), static_cast<int>(::getpid()));
    std::snprintf(g_path, sizeof g_path, "%s/input.emz", g_folder);
    ::mkdir(g_folder, 0700);
    std::atexit([] {
      std::remove(g_path);
      ::rmdir(g_folder);
    });
  }
  return g_path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzheap::UseBoundedGameHeap(64u << 20);
  FILE* out = std::fopen(FuzzPath(), "wb");
  if (out == nullptr) return 0;
  std::fwrite(data, 1, size, out);
  std::fclose(out);
  File file;
  if (file.LoadSync(FuzzPath(), kFileDecompress)) {
    const uint8_t* bytes = static_cast<const uint8_t*>(file.GetData());
    volatile uint8_t last = file.GetSize() > 0 ? bytes[file.GetSize() - 1] : 0;
    (void)last;
  }
  return 0;
}
