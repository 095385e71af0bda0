// scripts/install-deps run on a stand-in machine: a folder of commands in place of apt, dpkg,
// id and sudo (each logs its call), with the machine's apt entries in a scratch folder. The
// script itself is the one in the source tree.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/GameProcess.h"
#include "support/ScratchDirectory.h"
#include "support/SourceTree.h"

namespace {

// The real tools the script uses besides the stand-ins.
const char* const kRealTools[] = {"dirname", "grep", "sed",   "mktemp", "rm",  "mv",
                                  "mkdir",   "stat", "chmod", "install", "env", "cat"};

struct Machine {
  int uid = 1000;
  bool sudo = false;            // sudo is installed
  bool luaSourceKnown = false;  // apt's lists hold the Lua source package
  int sourcesMode = 0;          // the mode of our source entries file; 0: none yet
  const char* missingPackage = nullptr;
};

void WriteCommand(const std::string& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body;
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// Makes the stand-in machine under `root`: its commands in root/bin, its apt entries in
// root/etc, and the project (the script alone) in root/top.
void MakeMachine(const std::string& root, const Machine& machine) {
  const std::string bin = root + "/bin";
  std::filesystem::create_directories(bin);
  for (const char* tool : kRealTools) {
    for (const char* folder : {"/usr/bin/", "/bin/"}) {
      if (!std::filesystem::exists(std::string(folder) + tool)) continue;
      std::filesystem::create_symlink(std::string(folder) + tool, bin + "/" + tool);
      break;
    }
  }
  const std::string calls = root + "/calls";
  WriteCommand(bin + "/id", "[ \"$1\" = -u ] && echo " + std::to_string(machine.uid) + "\n");
  const std::string missing = machine.missingPackage != nullptr ? machine.missingPackage : "";
  WriteCommand(bin + "/dpkg-query",
               "[ \"$3\" = \"" + missing + "\" ] || printf 'install ok installed'\n");
  WriteCommand(bin + "/apt-config", "echo \"src_parts='" + root + "/etc/sources.list.d/'\"\n" +
                                        "echo \"src_main='" + root + "/etc/sources.list'\"\n");
  WriteCommand(bin + "/apt-cache",
               "[ -e " + root + "/lists-hold-lua ] && printf 'Package: lua5.1\\nBinary: lua5.1\\n'\n"
               "exit 0\n");
  WriteCommand(bin + "/apt-get", "echo \"apt-get $*\" >> " + calls + "\n" +
                                     "case \"$1\" in\n"
                                     "  update) : > " + root + "/lists-hold-lua ;;\n"
                                     "  source) mkdir -p lua5.1-5.1.5/src && : > lua5.1-5.1.5/src/lua.h ;;\n"
                                     "esac\n");
  if (machine.sudo) WriteCommand(bin + "/sudo", "echo \"sudo $1\" >> " + calls + "\nexec \"$@\"\n");
  if (machine.luaSourceKnown) std::ofstream(root + "/lists-hold-lua");
  const std::string parts = root + "/etc/sources.list.d";
  std::filesystem::create_directories(parts);
  std::ofstream(parts + "/debian.sources") << "Types: deb\nURIs: http://mirror.invalid/debian\n"
                                              "Suites: bookworm\nComponents: main\n";
  if (machine.sourcesMode != 0) {
    const std::string ours = parts + "/vorlax-deb-src.sources";
    std::ofstream(ours) << "Types: deb-src\nURIs: http://mirror.invalid/debian\n";
    chmod(ours.c_str(), static_cast<mode_t>(machine.sourcesMode));
  }
  std::filesystem::create_directories(root + "/top/scripts");
  std::filesystem::copy_file(SourceTreeFile("scripts/install-deps"),
                             root + "/top/scripts/install-deps");
}

int ModeOf(const std::string& path) {
  struct stat info{};
  if (stat(path.c_str(), &info) != 0) return 0;
  return static_cast<int>(info.st_mode & 07777);
}

}  // namespace

// Root is asked for only for what needs it, through sudo when the user is not root; where sudo
// is not installed the script says what needed root instead of failing on a missing command. A
// user who is not root and has everything runs it without sudo. The source entries it writes,
// and one an earlier run left readable by root alone, can be read by every user (0644).
TEST(InstallDeps, RootOnlyForWhatIsMissingAndEntriesEveryUserCanRead) {
  struct Case {
    const char* what;
    Machine machine;
    int status;
    std::string calls;    // the logged calls, in order
    std::string message;  // on the output (the root folder written as ROOT)
  };
  const std::string ours = "ROOT/etc/sources.list.d/vorlax-deb-src.sources";
  const std::string source = "apt-get source -qq lua5.1\n";
  const Case cases[] = {
      {"a user with everything", {.luaSourceKnown = true, .sourcesMode = 0644}, 0, source,
       "install-deps: ready"},
      {"a user with everything, entries left unreadable, no sudo",
       {.luaSourceKnown = true, .sourcesMode = 0600}, 1, "",
       "install-deps: making " + ours + " readable needs root, and sudo is not installed"},
      {"a user with everything, entries left unreadable",
       {.sudo = true, .luaSourceKnown = true, .sourcesMode = 0600}, 0, "sudo chmod\n" + source,
       "install-deps: ready"},
      {"a user without the Lua source", {.sudo = true}, 0,
       "sudo install\nsudo apt-get\napt-get update -qq\n" + source, "install-deps: ready"},
      {"a user without the Lua source, no sudo", {}, 1, "",
       "install-deps: adding source entries needs root, and sudo is not installed"},
      {"root without the Lua source", {.uid = 0}, 0, "apt-get update -qq\n" + source,
       "install-deps: ready"},
      {"a user missing a package, no sudo", {.luaSourceKnown = true, .missingPackage = "xvfb"}, 1,
       "", "install-deps: installing xvfb needs root, and sudo is not installed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory scratch;
    const std::string root = scratch.Path();
    MakeMachine(root, c.machine);
    const std::string log = root + "/log";
    const pid_t script = SpawnProgram("/bin/bash", {root + "/top/scripts/install-deps"}, log,
                                      root, {"PATH=" + root + "/bin", "TMPDIR=" + root});
    EXPECT_EQ(WaitForExit(script, 120.0), c.status) << ReadTextFile(log);
    EXPECT_EQ(ReadTextFile(root + "/calls"), c.calls);
    std::string message = c.message;
    for (size_t at = message.find("ROOT"); at != std::string::npos; at = message.find("ROOT")) {
      message.replace(at, 4, root);
    }
    const std::string output = ReadTextFile(log);
    EXPECT_NE(output.find(message), std::string::npos) << output;
    EXPECT_EQ(output.find("not found"), std::string::npos) << output;
    const std::string entries = root + "/etc/sources.list.d/vorlax-deb-src.sources";
    if (c.status == 0) {
      EXPECT_EQ(ModeOf(entries), 0644);
      EXPECT_NE(ReadTextFile(entries).find("Types: deb-src"), std::string::npos);
      EXPECT_TRUE(std::filesystem::exists(root + "/top/third_party/lua5.1/src/lua.h"));
    }
  }
}
