#include "platform/system/WholeFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/FullDiskWrites.h"
#include "support/ScratchDirectory.h"

namespace {

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string ContentsOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

// A file is replaced by all of its new bytes or not at all: a disk that fills at once or part-way,
// or a flush to the medium that fails, leaves the old file as it was (or no file, where there was
// none), names the file and the reason, and leaves no temporary file beside it.
TEST(WholeFile, AFileIsReplacedWholeOrLeftAsItWas) {
  constexpr char kOld[] = "the ticker offered before\n";
  constexpr char kNew[] = "the ticker offered now, somewhat longer\n";
  constexpr size_t kAll = SIZE_MAX;
  struct Case {
    const char* what;
    size_t room;
    bool syncFails;
    bool fileBefore;
    const char* reason;  // null: written
  };
  const Case cases[] = {
      {"room for all of it", kAll, false, true, nullptr},
      {"a new file", kAll, false, false, nullptr},
      {"a disk full from the start", 0, false, true, "No space left on device"},
      {"a disk that fills part-way", 5, false, true, "No space left on device"},
      {"a new file on a disk that fills part-way", 5, false, false, "No space left on device"},
      {"a flush that fails", kAll, true, true, "Input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory scratch;
    const std::string path = scratch.File("ticker.txt");
    if (c.fileBefore) std::ofstream(path) << kOld;
    std::string why;
    bool written = false;
    {
      FullDiskWrites disk(c.room, c.syncFails);
      written = platform::WriteWholeFile(path, kNew, sizeof(kNew) - 1, &why);
    }
    EXPECT_EQ(written, c.reason == nullptr);
    // The caller names the file: the reason does not.
    EXPECT_EQ(why, c.reason == nullptr ? "" : c.reason);
    const bool fileAfter = c.reason == nullptr || c.fileBefore;
    EXPECT_EQ(NamesIn(scratch.Path()), fileAfter ? std::vector<std::string>{"ticker.txt"}
                                                 : std::vector<std::string>{});
    if (fileAfter) {
      EXPECT_EQ(ContentsOf(path), c.reason == nullptr ? kNew : kOld);
    }
  }
}
