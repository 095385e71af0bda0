/*
 * Derives the run folder limit from the longer of the two socket file names and checks a folder's
 * path length against it, building the reason text only when a place for it is given.
 */
#include "framework/RunFolderLimit.h"

#include "net/nesys/NesysWire.h"
#include "platform/system/LocalPipe.h"
#include "platform/system/RunDirectory.h"
#include "platform/system/WindowBeacon.h"

namespace {

// The longest name among the socket files of the run folder.
std::string LongestSocketName() {
  const std::string window = platform::WindowBeaconFileName(kGameWindowClass);
  const std::string pipe = platform::LocalPipeFileName(nesys::kPipeName);
  // On equal lengths the window socket's name is the one used, and the one named in the reason.
  return window.size() >= pipe.size() ? window : pipe;
}

}  // namespace

size_t LongestRunFolder() { return platform::LongestRunDirectoryFor(LongestSocketName()); }

bool RunFolderFits(const std::string& folder, std::string* why) {
  const size_t limit = LongestRunFolder();
  // A path exactly at the limit fits.
  if (folder.size() <= limit) return true;
  if (why != nullptr) {
    *why = "its path is " + std::to_string(folder.size()) + " bytes long; a run folder may be " +
           std::to_string(limit) + " at most, since the path of its socket " +
           LongestSocketName() + " may hold no more than " +
           std::to_string(platform::MaxSocketPathBytes()) + " bytes";
  }
  return false;
}
