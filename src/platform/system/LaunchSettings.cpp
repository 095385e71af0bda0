#include "platform/system/LaunchSettings.h"

#include <errno.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/system/HostFolder.h"
#include "platform/system/Socket.h"

namespace platform {
namespace {

// Settings files are a few lines; anything larger is not one.
constexpr long kMaxSettingsFileBytes = 64 * 1024;
// Editors on other systems start a UTF-8 file with this mark; it is no part of the first key.
constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
constexpr size_t kUtf8MarkBytes = sizeof(kUtf8Mark) - 1;

// How a setting's value is read.
enum class ValueKind {
  kFlag,        // yes or no
  kDisplay,     // 16:9 or 4:3, kept as a flag that says wide
  kFrameCount,  // a number of frames, 0 or more
  kFrameStep,   // a number of frames, 1 or more
  kPort,        // 1 to 65535
  kAddress,     // the cabinet's own IPv4 address
  kBroadcast,   // an IPv4 address broadcasts go to
  kPath,        // a file or a folder, taken from a base folder when relative
  kPhrase,      // a text that is not empty
};

// One setting: its key in the settings file, its option on the command line (null: the file
// only) and the field its value is stored in (the one of its kind).
struct SettingRule {
  const char* key;
  const char* option;
  ValueKind kind;
  bool LaunchSettings::*flag = nullptr;
  int64_t LaunchSettings::*number = nullptr;
  std::string LaunchSettings::*text = nullptr;
};

const SettingRule kSettingRules[] = {
    {.key = "headless", .option = "--headless", .kind = ValueKind::kFlag,
     .flag = &LaunchSettings::headless},
    {.key = "fullscreen", .option = "--fullscreen", .kind = ValueKind::kFlag,
     .flag = &LaunchSettings::fullscreen},
    {.key = "frames", .option = "--frames", .kind = ValueKind::kFrameCount,
     .number = &LaunchSettings::frames},
    {.key = "snapshot_dir", .option = "--snapshot-dir", .kind = ValueKind::kPath,
     .text = &LaunchSettings::snapshotDir},
    {.key = "snapshot_every", .option = "--snapshot-every", .kind = ValueKind::kFrameStep,
     .number = &LaunchSettings::snapshotEvery},
    {.key = "jvs_device", .option = "--jvs-device", .kind = ValueKind::kPath,
     .text = &LaunchSettings::jvsDevice},
    {.key = "jvs_sense", .option = "--jvs-sense", .kind = ValueKind::kPath,
     .text = &LaunchSettings::jvsSense},
    {.key = "display", .option = "--display", .kind = ValueKind::kDisplay,
     .flag = &LaunchSettings::wideDisplay},
    {.key = "run_dir", .option = "--run-dir", .kind = ValueKind::kPath,
     .text = &LaunchSettings::runDir},
    {.key = "lan_address", .option = "--lan-address", .kind = ValueKind::kAddress,
     .text = &LaunchSettings::lanAddress},
    {.key = "lan_broadcast", .option = "--lan-broadcast", .kind = ValueKind::kBroadcast,
     .text = &LaunchSettings::lanBroadcast},
    {.key = "lan_port", .option = "--lan-port", .kind = ValueKind::kPort,
     .number = &LaunchSettings::lanPort},
    {.key = "panel_script", .option = "--panel-script", .kind = ValueKind::kPath,
     .text = &LaunchSettings::panelScript},
    {.key = "backup_dir", .option = "--backup-dir", .kind = ValueKind::kPath,
     .text = &LaunchSettings::backupDir},
    {.key = "content_dir", .option = nullptr, .kind = ValueKind::kPath,
     .text = &LaunchSettings::contentDir},
    {.key = "backup_pass_phrase", .option = nullptr, .kind = ValueKind::kPhrase,
     .text = &LaunchSettings::backupPassPhrase},
    {.key = "content_pass_phrase", .option = nullptr, .kind = ValueKind::kPhrase,
     .text = &LaunchSettings::contentPassPhrase},
};

// What a value of the kind must be, as the operator is told.
const char* Expected(ValueKind kind) {
  switch (kind) {
    case ValueKind::kFlag: return "yes or no";
    case ValueKind::kDisplay: return "16:9 or 4:3";
    case ValueKind::kFrameCount: return "a number of frames, 0 or more";
    case ValueKind::kFrameStep: return "a number of frames, 1 or more";
    case ValueKind::kPort: return "a port from 1 to 65535";
    case ValueKind::kAddress: return "this cabinet's IPv4 address, such as 127.0.0.3";
    case ValueKind::kBroadcast: return "an IPv4 address, such as 127.255.255.255";
    case ValueKind::kPhrase:
    case ValueKind::kPath: break;
  }
  return "a text that is not empty";
}

const SettingRule* RuleForKey(const std::string& key) {
  for (const SettingRule& rule : kSettingRules) {
    if (key == rule.key) return &rule;
  }
  return nullptr;
}

const SettingRule* RuleForOption(const std::string& option) {
  for (const SettingRule& rule : kSettingRules) {
    if (rule.option != nullptr && option == rule.option) return &rule;
  }
  return nullptr;
}

// Decimal digits only (no sign, no blanks) within [least, most].
bool ReadNumber(const std::string& text, int64_t least, int64_t most, int64_t* value) {
  if (text.empty() || text.size() > 18) return false;
  int64_t number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  if (number < least || number > most) return false;
  *value = number;
  return true;
}

bool ReadFlag(const std::string& text, bool* value) {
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

// A dotted IPv4 address; 0.0.0.0 never pins anything, and neither does the all-ones address
// as the cabinet's own.
bool IsAddress(const std::string& text, bool ownAddress) {
  const uint32_t address = TextToAddress(text.c_str());
  if (address == 0) return false;
  if (address != 0xFFFFFFFFu) return true;
  return !ownAddress && text == "255.255.255.255";
}

// Reads the value by the rule into the settings; false (the settings unchanged) when it cannot
// be read. A relative path is taken from `base` (kept relative when base is empty).
bool ApplyRule(const SettingRule& rule, const std::string& value, LaunchSettings* settings,
               const std::string& base) {
  switch (rule.kind) {
    case ValueKind::kFlag: {
      bool flag = false;
      if (!ReadFlag(value, &flag)) return false;
      settings->*rule.flag = flag;
      // A headless run is never paced.
      if (rule.flag == &LaunchSettings::headless) settings->pacing = !flag;
      return true;
    }
    case ValueKind::kDisplay:
      if (value != "16:9" && value != "4:3") return false;
      settings->*rule.flag = value == "16:9";
      return true;
    case ValueKind::kFrameCount:
    case ValueKind::kFrameStep:
    case ValueKind::kPort: {
      const int64_t least = rule.kind == ValueKind::kFrameCount ? 0 : 1;
      const int64_t most = rule.kind == ValueKind::kPort ? 65535 : INT64_MAX;
      return ReadNumber(value, least, most, &(settings->*rule.number));
    }
    case ValueKind::kAddress:
    case ValueKind::kBroadcast:
      if (!IsAddress(value, rule.kind == ValueKind::kAddress)) return false;
      break;
    case ValueKind::kPhrase:
      if (value.empty()) return false;
      break;
    case ValueKind::kPath:
      // An empty path would quietly stand for the base folder, or for the default.
      if (value.empty()) return false;
      settings->*rule.text = PathFrom(base, value);
      return true;
  }
  settings->*rule.text = value;
  return true;
}

// "bad value for NAME: VALUE (what it must be)".
std::string BadValue(const std::string& name, const std::string& value, ValueKind kind) {
  return "bad value for " + name + ": " + value + " (" + Expected(kind) + ")";
}

std::string Trim(const char* begin, const char* end) {
  while (begin < end && (*begin == ' ' || *begin == '\t' || *begin == '\r')) ++begin;
  while (end > begin && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r')) --end;
  return std::string(begin, end);
}

// A value written in double quotes, as in `backup_dir = "/srv/backup"`, is the text between
// them; false for a quote at one end only, which would otherwise become part of a path.
bool Unquote(std::string* value) {
  if (value->empty()) return true;
  const bool opens = value->front() == '"';
  const bool closes = value->size() >= 2 && value->back() == '"';
  if (!opens && value->back() != '"') return true;
  if (!opens || !closes) return false;
  *value = value->substr(1, value->size() - 2);
  return true;
}

// One line without its newline; true when it is empty, a comment or a good setting, else
// false with what is wrong in *error.
bool ApplyLine(const char* begin, const char* end, LaunchSettings* settings,
               const std::string& base, std::string* error) {
  const std::string line = Trim(begin, end);
  if (line.empty() || line[0] == '#') return true;
  const size_t equals = line.find('=');
  if (equals == std::string::npos || line.find('\0') != std::string::npos) {
    *error = "not a \"key = value\" line";
    return false;
  }
  const std::string key = Trim(line.data(), line.data() + equals);
  std::string value = Trim(line.data() + equals + 1, line.data() + line.size());
  const SettingRule* rule = RuleForKey(key);
  if (rule == nullptr) {
    *error = "unknown setting " + key;
    return false;
  }
  if (!Unquote(&value)) {
    *error = "unbalanced quote in the value of " + key + ": " + value;
    return false;
  }
  if (ApplyRule(*rule, value, settings, base)) return true;
  *error = BadValue(key, value, rule->kind);
  return false;
}

Result ApplySettingsTextFrom(const char* text, size_t size, LaunchSettings* settings,
                             int32_t* badLine, std::string* error, const std::string& base) {
  if (settings == nullptr || (text == nullptr && size != 0)) return kErrInvalid;
  Result result = kOk;
  int32_t lineNumber = 0;
  const char* end = text + size;
  if (size >= kUtf8MarkBytes && std::memcmp(text, kUtf8Mark, kUtf8MarkBytes) == 0) {
    text += kUtf8MarkBytes;
  }
  for (const char* line = text; line < end;) {
    ++lineNumber;
    const char* newline = static_cast<const char*>(std::memchr(line, '\n', end - line));
    const char* lineEnd = newline != nullptr ? newline : end;
    std::string wrong;
    if (!ApplyLine(line, lineEnd, settings, base, &wrong) && result == kOk) {
      result = kErrBadData;
      if (badLine != nullptr) *badLine = lineNumber;
      if (error != nullptr) *error = "line " + std::to_string(lineNumber) + ": " + wrong;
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
                         int32_t* badLine, std::string* error) {
  return ApplySettingsTextFrom(text, size, settings, badLine, error, std::string());
}

Result ReadSettingsFile(const std::string& path, LaunchSettings* settings, int32_t* badLine,
                        std::string* error) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr && errno == ENOENT) return kErrOpenFailure;
  std::string text(kMaxSettingsFileBytes + 1, '\0');
  size_t size = 0;
  // A file that is there but cannot be read (another user's, or a folder of that name) would
  // otherwise leave every setting it holds at its default without a word.
  int readError = file == nullptr ? errno : 0;
  if (file != nullptr) {
    size = std::fread(text.data(), 1, text.size(), file);
    if (std::ferror(file) != 0) readError = errno != 0 ? errno : EIO;
    std::fclose(file);
  }
  if (readError != 0) {
    if (error != nullptr) *error = std::string("cannot be read: ") + std::strerror(readError);
    return kErrFailure;
  }
  if (size > static_cast<size_t>(kMaxSettingsFileBytes)) {
    if (error != nullptr) *error = "larger than a settings file can be (64 KiB)";
    return kErrBadData;
  }
  return ApplySettingsTextFrom(text.data(), size, settings, badLine, error, FolderOfFile(path));
}

Result ApplyLaunchOptions(int argc, const char* const* argv, LaunchSettings* settings,
                          std::string* error, bool* usage) {
  // A command-line user means paths from where the command was given.
  const std::string here = CurrentFolder();
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help") {
      if (usage != nullptr) *usage = true;
      return kOk;
    }
    const SettingRule* rule = RuleForOption(option);
    if (rule == nullptr) {
      if (error != nullptr) *error = "unknown option " + option;
      return kErrInvalid;
    }
    // A flag option stands alone and turns its setting on.
    if (rule->kind == ValueKind::kFlag) {
      ApplyRule(*rule, "yes", settings, here);
      continue;
    }
    if (i + 1 >= argc) {
      if (error != nullptr) *error = option + " needs a value";
      return kErrInvalid;
    }
    const std::string value = argv[++i];
    if (!ApplyRule(*rule, value, settings, here)) {
      if (error != nullptr) *error = BadValue(option, value, rule->kind);
      return kErrInvalid;
    }
  }
  return kOk;
}

LaunchStart ReadLaunchSettings(const std::string& file, int argc, const char* const* argv,
                               LaunchSettings* settings, std::string* error) {
  std::string fileError;
  const Result fromFile = ReadSettingsFile(file, settings, nullptr, &fileError);
  std::string optionError;
  bool usage = false;
  const Result fromOptions = ApplyLaunchOptions(argc, argv, settings, &optionError, &usage);
  if (usage) return LaunchStart::kUsage;
  if (fromFile != kOk && fromFile != kErrOpenFailure) {
    if (error != nullptr) *error = file + ": " + fileError;
    return LaunchStart::kRefused;
  }
  if (fromOptions != kOk) {
    if (error != nullptr) *error = optionError;
    return LaunchStart::kRefused;
  }
  return LaunchStart::kRun;
}

}  // namespace platform
