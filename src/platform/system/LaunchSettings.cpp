#include "platform/system/LaunchSettings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/system/HostFolder.h"

namespace platform {
namespace {

// Settings files are a few lines; anything larger is not one.
constexpr long kMaxSettingsFileBytes = 64 * 1024;

bool ParseInteger(const std::string& text, int64_t* value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long parsed = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || end != text.c_str() + text.size()) return false;
  *value = parsed;
  return true;
}

bool ParseFlag(const std::string& text, bool* value) {
  if (text == "1" || text == "true" || text == "yes" || text == "on") {
    *value = true;
    return true;
  }
  if (text == "0" || text == "false" || text == "no" || text == "off") {
    *value = false;
    return true;
  }
  return false;
}

void SetHeadless(LaunchSettings* settings, bool headless) {
  settings->headless = headless;
  settings->pacing = !headless;
}

// The settings that name a file or a folder.
bool IsPathKey(const std::string& key) {
  for (const char* path : {"snapshot_dir", "jvs_device", "run_dir", "panel_script", "backup_dir",
                           "content_dir"}) {
    if (key == path) return true;
  }
  return false;
}

// Applies one setting by key; false for an unknown key or a bad value. A relative path is
// taken from `base` (kept relative when base is empty).
bool ApplySetting(const std::string& key, const std::string& given, LaunchSettings* settings,
                  const std::string& base) {
  const std::string value = IsPathKey(key) ? PathFrom(base, given) : given;
  if (key == "headless") {
    bool headless = false;
    if (!ParseFlag(value, &headless)) return false;
    SetHeadless(settings, headless);
    return true;
  }
  if (key == "fullscreen") return ParseFlag(value, &settings->fullscreen);
  if (key == "frames") return ParseInteger(value, &settings->frames);
  if (key == "snapshot_every") {
    int64_t every = 0;
    if (!ParseInteger(value, &every) || every < 1) return false;
    settings->snapshotEvery = every;
    return true;
  }
  if (key == "snapshot_dir") {
    settings->snapshotDir = value;
    return true;
  }
  if (key == "jvs_device") {
    settings->jvsDevice = value;
    return true;
  }
  if (key == "panel_script") {
    settings->panelScript = value;
    return true;
  }
  if (key == "backup_pass_phrase") {
    if (value.empty()) return false;
    settings->backupPassPhrase = value;
    return true;
  }
  if (key == "content_pass_phrase") {
    if (value.empty()) return false;
    settings->contentPassPhrase = value;
    return true;
  }
  if (key == "content_dir") {
    settings->contentDir = value;
    return true;
  }
  if (key == "backup_dir") {
    settings->backupDir = value;
    return true;
  }
  if (key == "run_dir") {
    settings->runDir = value;
    return true;
  }
  if (key == "lan_address") {
    settings->lanAddress = value;
    return true;
  }
  if (key == "lan_port") {
    int64_t port = 0;
    if (!ParseInteger(value, &port) || port < 0 || port > 65535) return false;
    settings->lanPort = port;
    return true;
  }
  if (key == "lan_broadcast") {
    settings->lanBroadcast = value;
    return true;
  }
  return false;
}

std::string Trim(const char* begin, const char* end) {
  while (begin < end && (*begin == ' ' || *begin == '\t' || *begin == '\r')) ++begin;
  while (end > begin && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r')) --end;
  return std::string(begin, end);
}

// One line without its newline; true when it is empty, a comment or a good setting.
bool ApplyLine(const char* begin, const char* end, LaunchSettings* settings,
               const std::string& base) {
  const std::string line = Trim(begin, end);
  if (line.empty() || line[0] == '#') return true;
  const size_t equals = line.find('=');
  if (equals == std::string::npos || line.find('\0') != std::string::npos) return false;
  const std::string key = Trim(line.data(), line.data() + equals);
  const std::string value = Trim(line.data() + equals + 1, line.data() + line.size());
  return ApplySetting(key, value, settings, base);
}

Result ApplySettingsTextFrom(const char* text, size_t size, LaunchSettings* settings,
                             int32_t* badLine, const std::string& base) {
  if (settings == nullptr || (text == nullptr && size != 0)) return kErrInvalid;
  Result result = kOk;
  int32_t lineNumber = 0;
  const char* end = text + size;
  for (const char* line = text; line < end;) {
    ++lineNumber;
    const char* newline = static_cast<const char*>(std::memchr(line, '\n', end - line));
    const char* lineEnd = newline != nullptr ? newline : end;
    if (!ApplyLine(line, lineEnd, settings, base) && result == kOk) {
      result = kErrBadData;
      if (badLine != nullptr) *badLine = lineNumber;
    }
    if (newline == nullptr) break;
    line = newline + 1;
  }
  return result;
}

// The folder part of a file's path ("" for a bare name: its paths stay relative).
std::string FolderOfFile(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

LaunchSettings& Settings() {
  static LaunchSettings settings;
  return settings;
}

Result ApplySettingsText(const char* text, size_t size, LaunchSettings* settings,
                         int32_t* badLine) {
  return ApplySettingsTextFrom(text, size, settings, badLine, std::string());
}

Result ReadSettingsFile(const std::string& path, LaunchSettings* settings, int32_t* badLine) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return kErrOpenFailure;
  std::string text(kMaxSettingsFileBytes + 1, '\0');
  const size_t size = std::fread(text.data(), 1, text.size(), file);
  std::fclose(file);
  if (size > static_cast<size_t>(kMaxSettingsFileBytes)) return kErrBadData;
  return ApplySettingsTextFrom(text.data(), size, settings, badLine, FolderOfFile(path));
}

Result ApplyLaunchOptions(int argc, const char* const* argv, LaunchSettings* settings,
                          std::string* error) {
  struct ValueOption {
    const char* option;
    const char* key;
  };
  static const ValueOption kValueOptions[] = {
      {"--frames", "frames"},           {"--snapshot-dir", "snapshot_dir"},
      {"--snapshot-every", "snapshot_every"}, {"--jvs-device", "jvs_device"},
      {"--run-dir", "run_dir"},         {"--lan-address", "lan_address"},
      {"--lan-broadcast", "lan_broadcast"}, {"--panel-script", "panel_script"},
      {"--backup-dir", "backup_dir"},   {"--lan-port", "lan_port"},
  };
  // A command-line user means paths from where the command was given.
  const std::string here = CurrentFolder();
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--headless") {
      SetHeadless(settings, true);
      continue;
    }
    if (option == "--fullscreen") {
      settings->fullscreen = true;
      continue;
    }
    const ValueOption* match = nullptr;
    for (const ValueOption& candidate : kValueOptions) {
      if (option == candidate.option) match = &candidate;
    }
    if (match == nullptr) {
      if (error != nullptr) *error = "unknown option " + option;
      return kErrInvalid;
    }
    if (i + 1 >= argc) {
      if (error != nullptr) *error = option + " needs a value";
      return kErrInvalid;
    }
    const std::string value = argv[++i];
    if (!ApplySetting(match->key, value, settings, here)) {
      if (error != nullptr) *error = "bad value for " + option + ": " + value;
      return kErrInvalid;
    }
  }
  return kOk;
}

}  // namespace platform
