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
  // A FIFO that carries the sense line of a jvsDevice without modem lines (a pty): each byte
  // written to it is the line's new level, 0 off, anything else on. A tty with modem lines reads
  // its own CTS whatever this says.
  std::string jvsSense;
  // The display the simulated board's configuration node reports: 16:9 (1280 x 720) or 4:3
  // (640 x 480). A real board on jvsDevice reports its cabinet's own.
  bool wideDisplay = true;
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

// Every setting is read by one rule, whether it comes from the settings file or an option, so
// a value is taken or refused alike: counts are decimal digits only (frames 0 or more,
// snapshot_every 1 or more), a port is 1 to 65535, lan_address is a dotted IPv4 address other
// than 0.0.0.0 and 255.255.255.255 (which would not pin the cabinet), lan_broadcast one other
// than 0.0.0.0, a flag is 1/0, true/false, yes/no or on/off, the display 16:9 or 4:3, and a pass phrase is not
// empty.
// A path is not empty either.
// A refused value leaves the setting as it was. Messages name the option (or the file's line
// and key) and the value, and say what was expected.

// Applies "key = value" lines (a UTF-8 byte-order mark before the first is skipped; a line ends
// at an LF, a CR or a CR LF; a value in double or single quotes is taken without them; keys:
// headless, fullscreen, frames, snapshot_dir, snapshot_every, jvs_device, jvs_sense, display,
// run_dir, lan_address, lan_broadcast, lan_port, backup_pass_phrase, content_pass_phrase,
// content_dir, backup_dir, panel_script; blank lines and lines starting with '#' are skipped).
// Every good line is applied; a line with an unknown key or a bad value is skipped and makes the
// result kErrBadData, with its number in *badLine and what is wrong with it in *error (the first
// one; either may be null). UTF-16 text (a byte-order mark of either order, or any NUL byte) is
// refused whole: kErrBadData, *badLine 0 and nothing applied. A message shows the text's control
// characters as \xHH, never raw. Paths are kept as written.
Result ApplySettingsText(const char* text, size_t size, LaunchSettings* settings,
                         int32_t* badLine, std::string* error = nullptr);
// Reads and applies a settings file; kErrOpenFailure when there is none, kErrFailure (with the
// reason in *error) when one is there but cannot be read, a symbolic link to a file that is not
// there included. A UTF-8 byte-order mark at the start of the text is skipped; a value may stand
// in double or single quotes, which are taken off (a quote at one end only is refused); an empty
// value is refused. Its relative paths are taken from the file's own folder.
Result ReadSettingsFile(const std::string& path, LaunchSettings* settings, int32_t* badLine,
                        std::string* error = nullptr);
// Applies the launcher options (--headless, --fullscreen, --frames N, --snapshot-dir DIR,
// --snapshot-every K, --jvs-device PATH, --jvs-sense PATH, --display 16:9|4:3, --run-dir DIR,
// --lan-address A, --lan-broadcast B, --panel-script FILE, --backup-dir DIR, --lan-port N);
// relative paths are taken from the current folder, as a command-line user means them. On a bad
// option returns kErrInvalid with a message in *error; the options before it are applied.
// --help stops the reading: *usage (when not null) is then set and the result is kOk.
Result ApplyLaunchOptions(int argc, const char* const* argv, LaunchSettings* settings,
                          std::string* error, bool* usage = nullptr);

// What the launcher does once its settings are read.
enum class LaunchStart {
  kRun,      // the settings are filled
  kUsage,    // the options asked for the usage (--help), whatever else is wrong
  kRefused,      // an option cannot be read: *error says which
  kFileRefused,  // the settings file or one of its lines cannot be read: *error says which
};
// Reads the settings file at `file` when there is one, then the options (which win).
LaunchStart ReadLaunchSettings(const std::string& file, int argc, const char* const* argv,
                               LaunchSettings* settings, std::string* error);

}  // namespace platform
