#pragma once
// Settings of the platform stand-ins, filled once by the launcher from the settings file beside
// the executable and then its options (options win). Game code never reads them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Result.h"

namespace platform {

struct LaunchSettings {
  bool headless = false;        // SDL's offscreen video driver, no pacing
  bool pacing = true;           // Present waits for the next 1/60 s slot
  bool fullscreen = false;      // the picture takes the whole display, letterboxed
  int64_t frames = -1;          // request exit after this many frames; negative: run on
  std::string snapshotDir;      // empty: no snapshots
  int64_t snapshotEvery = 60;   // write every K-th presented frame
  std::string jvsDevice;        // empty: the simulated I/O board in-process
  std::string runDir;           // empty: the user's default run directory
  std::string lanAddress;       // dotted IPv4 the LAN transport binds; empty: the first interface
  std::string lanBroadcast;     // dotted IPv4 broadcasts go to; empty: 255.255.255.255
  int64_t lanPort = 0;          // the LAN protocol's port; 0: 30000 (tests keep apart by it)
  // Hashed into the key of the backup files; files written under another phrase do not read
  // back. Never printed.
  std::string backupPassPhrase = "Vx4Bk7Qm2Lr9Tz5W";
  // Hashed into the key of the network service's event files (GUID form); never printed.
  std::string contentPassPhrase = "5E1A7C3B-92D4-4F60-8B2E-71C9D04A6F13";
  std::string contentDir;       // the service's download folder; empty: "content" in the data root
  std::string backupDir;        // the backup store's folder ("d:\"); empty: "backup" in the data root
  std::string panelScript;      // a script playing the simulated control panel; empty: none
};

LaunchSettings& Settings();

// The settings file's name, looked for in the executable's directory.
constexpr char kSettingsFileName[] = "vorlax4.cfg";

// Applies "key = value" lines (keys: headless, fullscreen, frames, snapshot_dir,
// snapshot_every, jvs_device, run_dir, lan_address, lan_broadcast, lan_port,
// backup_pass_phrase, content_pass_phrase, content_dir, backup_dir, panel_script; blank lines and lines starting with '#'
// are skipped). Every good line is applied; a line with an
// unknown key or a bad value is skipped and makes the result kErrBadData, with its number in
// *badLine (the first one) when badLine is not null. Paths are kept as written.
Result ApplySettingsText(const char* text, size_t size, LaunchSettings* settings,
                         int32_t* badLine);
// Reads and applies a settings file; kErrOpenFailure when it cannot be read. Its relative paths
// are taken from the file's own folder.
Result ReadSettingsFile(const std::string& path, LaunchSettings* settings, int32_t* badLine);
// Applies the launcher options (--headless, --fullscreen, --frames N, --snapshot-dir DIR,
// --snapshot-every K, --jvs-device PATH, --run-dir DIR, --lan-address A, --lan-broadcast B,
// --panel-script FILE, --backup-dir DIR, --lan-port N); relative paths are taken from the
// current folder, as a command-line user means them. On a
// bad option returns kErrInvalid with a message in *error; the options before it are applied.
Result ApplyLaunchOptions(int argc, const char* const* argv, LaunchSettings* settings,
                          std::string* error);

}  // namespace platform
