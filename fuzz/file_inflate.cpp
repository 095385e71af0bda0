// Reads arbitrary bytes as a data file with decompression on, through the file path's sniff and
// inflate steps (the staging block, the gzip header walk and the trailer read).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "io/File.h"

namespace {

const std::string& FuzzPath() {
  static const std::string path = [] {
    std::atexit([] { std::remove(FuzzPath().c_str()); });
    return "/tmp/vorlax-fuzz-file-" + std::to_string(::getpid());
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* out = std::fopen(FuzzPath().c_str(), "wb");
  if (out == nullptr) return 0;
  std::fwrite(data, 1, size, out);
  std::fclose(out);
  File file;
  if (file.LoadSync(FuzzPath().c_str(), kFileDecompress)) {
    const uint8_t* bytes = static_cast<const uint8_t*>(file.GetData());
    volatile uint8_t last = file.GetSize() > 0 ? bytes[file.GetSize() - 1] : 0;
    (void)last;
  }
  return 0;
}
