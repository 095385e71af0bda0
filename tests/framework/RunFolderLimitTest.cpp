// The longest run folder the game and its service accept, against the sockets they really make
// there.
#include <gtest/gtest.h>

#include <string>

#include "framework/RunFolderLimit.h"
#include "net/nesys/NesysWire.h"
#include "platform/system/LaunchSettings.h"
#include "platform/system/LocalPipe.h"
#include "platform/system/WindowBeacon.h"
#include "support/ScratchDirectory.h"

namespace {

// A folder path of exactly `length` bytes below the scratch folder.
std::string FolderOfLength(const ScratchDirectory& scratch, size_t length) {
  const std::string stem = scratch.Path() + "/";
  return stem + std::string(length - stem.size(), 'r');
}

}  // namespace

// A socket's path holds 107 bytes (108 with its ending zero). The longest socket in the run
// folder is the window's, "Vorlax_00204.window" (19 bytes, the blank written as _0020), after
// a slash: 107 - 20 = 87. The service's "nesystest.pipe" (14 bytes) alone would allow 92.
TEST(RunFolderLimit, TheLimitLeavesRoomForTheWindowSocketAndThePipe) {
  EXPECT_EQ(LongestRunFolder(), 87u);
}

// In a run folder of the limit's length the window socket and the service's pipe are both made;
// one byte longer the window's socket no longer fits, and the folder is refused with the reason;
// past the pipe's own limit the pipe says why it cannot be made.
TEST(RunFolderLimit, BothSocketsAreMadeAtTheLimitAndALongerFolderIsRefused) {
  ScratchDirectory scratch;
  struct Case {
    size_t length;
    bool fits;
    bool pipeListens;
  };
  const Case cases[] = {{80, true, true}, {87, true, true}, {88, false, true}, {93, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string folder = FolderOfLength(scratch, c.length);
    platform::Settings().runDir = folder;
    std::string why;
    EXPECT_EQ(RunFolderFits(folder, &why), c.fits);
    EXPECT_EQ(why, c.fits ? ""
                          : "its path is " + std::to_string(c.length) +
                                " bytes long; a run folder may be 87 at most, since the path of "
                                "its socket Vorlax_00204.window may hold no more than 107 bytes");
    platform::WindowBeacon beacon;
    EXPECT_EQ(beacon.Open(kGameWindowClass), c.fits);
    platform::LocalPipeServer pipe;
    std::string pipeWhy;
    EXPECT_EQ(pipe.Listen(nesys::kPipeName, &pipeWhy), c.pipeListens);
    // The pipe's caller names it: the reason does not name it again.
    const std::string pipePath = folder + "/nesystest.pipe";
    EXPECT_EQ(pipeWhy, c.pipeListens ? ""
                                     : "its path is " + std::to_string(pipePath.size()) +
                                           " bytes long, more than a socket path holds (107)");
  }
  platform::Settings().runDir.clear();
}
