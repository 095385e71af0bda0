// The simulated service's content files on a disk that fills up.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/FullDiskWrites.h"
#include "support/ScratchDirectory.h"
#include "tools/sim/SimNesysService.h"

namespace {

std::string ContentFileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

// The event, news and ticker files offered before stay whole when the next offer cannot be
// written (vxnesys --content on a full disk left them empty); the first file that failed is
// named with the reason, and no temporary file is left in the content folder.
TEST(SimContent, AnOfferOnAFullDiskLeavesTheFilesOfferedBefore) {
  ScratchDirectory scratch;
  const std::string folder = scratch.Path();
  const std::vector<std::string> names = {"event_20261214090000.bin", "news_20261214090000.png",
                                          "ticker_20261214090000.txt"};
  for (const std::string& name : names) std::ofstream(folder + "/" + name) << "earlier " << name;
  for (const size_t room : {size_t{0}, size_t{100}}) {
    SCOPED_TRACE(room);
    SimNesysService service;
    FullDiskWrites disk(room);
    EXPECT_FALSE(service.OfferContent(folder));
    EXPECT_EQ(service.ContentError(),
              folder + "/news_20261214090000.png: No space left on device");
    std::vector<std::string> present;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      present.push_back(entry.path().filename().string());
    }
    std::sort(present.begin(), present.end());
    EXPECT_EQ(present, names);
    for (const std::string& name : names) {
      EXPECT_TRUE(ContentFileText(folder + "/" + name) == "earlier " + name) << name;
    }
  }
}
