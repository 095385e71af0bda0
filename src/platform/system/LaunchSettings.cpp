#include "platform/system/LaunchSettings.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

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
// What a settings file saved as UTF-16 (either byte order) is told.
constexpr char kUtf16Refusal[] = "is UTF-16 text; save it as UTF-8 or ASCII";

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

// The length of the UTF-8 sequence at text[0] (at most `left` bytes), or 0 when it is not one;
// *code is the character it encodes.
size_t Utf8Sequence(const unsigned char* text, size_t left, uint32_t* code) {
  const unsigned char lead = text[0];
  size_t length = 0;
  uint32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    least = 0x80;
    *code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    least = 0x800;
    *code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    least = 0x10000;
    *code = lead & 0x07u;
  } else {
    return 0;
  }
  if (length > left) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((text[i] & 0xC0u) != 0x80u) return 0;
    *code = (*code << 6) | (text[i] & 0x3Fu);
  }
  const bool surrogate = *code >= 0xD800 && *code <= 0xDFFF;
  return *code >= least && *code <= 0x10FFFF && !surrogate ? length : 0;
}

// Text from the file or the command line as a message may show it: a control character (C0,
// DEL or C1, which a terminal would act on: a CR overprints the line) and a byte that is no
// part of a UTF-8 character are written as \xHH; everything else stays as it was.
std::string Printable(const std::string& text) {
  std::string shown;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size();) {
    const unsigned char byte = bytes[i];
    if (byte >= 0x20 && byte < 0x7F) {
      shown += static_cast<char>(byte);
      ++i;
      continue;
    }
    uint32_t code = 0;
    const size_t length = byte >= 0x80 ? Utf8Sequence(bytes + i, text.size() - i, &code) : 0;
    if (length > 0 && code >= 0xA0) {
      shown.append(text, i, length);
      i += length;
      continue;
    }
    const size_t escaped = length > 0 ? length : 1;  // a C1 character: each of its bytes
    for (size_t k = 0; k < escaped; ++k) {
      char hex[5];
      std::snprintf(hex, sizeof(hex), "\\x%02X", static_cast<unsigned>(bytes[i + k]));
      shown += hex;
    }
    i += escaped;
  }
  return shown;
}

// "bad value for NAME: VALUE (what it must be)".
std::string BadValue(const std::string& name, const std::string& value, ValueKind kind) {
  return "bad value for " + Printable(name) + ": " + Printable(value) + " (" + Expected(kind) +
         ")";
}

std::string Trim(const char* begin, const char* end) {
  while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
  while (end > begin && (end[-1] == ' ' || end[-1] == '\t')) --end;
  return std::string(begin, end);
}

// A value written in double or single quotes, as in `backup_dir = "/srv/backup"` or
// `backup_dir = '/srv/backup'`, is the text between them; false for a quote at one end only,
// which would otherwise become part of a path.
bool Unquote(std::string* value) {
  if (value->empty()) return true;
  for (const char quote : {'"', '\''}) {
    const bool opens = value->front() == quote;
    const bool closes = value->size() >= 2 && value->back() == quote;
    if (!opens && value->back() != quote) continue;
    if (!opens || !closes) return false;
    *value = value->substr(1, value->size() - 2);
    return true;
  }
  return true;
}

// One line without its newline; true when it is empty, a comment or a good setting, else
// false with what is wrong in *error.
bool ApplyLine(const char* begin, const char* end, LaunchSettings* settings,
               const std::string& base, std::string* error) {
  const std::string line = Trim(begin, end);
  if (line.empty() || line[0] == '#') return true;
  const size_t equals = line.find('=');
  if (equals == std::string::npos) {
    *error = "not a \"key = value\" line";
    return false;
  }
  const std::string key = Trim(line.data(), line.data() + equals);
  std::string value = Trim(line.data() + equals + 1, line.data() + line.size());
  const SettingRule* rule = RuleForKey(key);
  if (rule == nullptr) {
    *error = "unknown setting " + Printable(key);
    return false;
  }
  if (!Unquote(&value)) {
    *error = "unbalanced quote in the value of " + key + ": " + Printable(value);
    return false;
  }
  if (ApplyRule(*rule, value, settings, base)) return true;
  *error = BadValue(key, value, rule->kind);
  return false;
}

// Editors that save "Unicode" write UTF-16, whose ASCII characters each carry a NUL byte, with
// or without a byte-order mark first; no settings text in UTF-8 or ASCII holds a NUL.
bool IsUtf16(const char* text, size_t size) {
  if (size >= 2) {
    const auto first = static_cast<unsigned char>(text[0]);
    const auto second = static_cast<unsigned char>(text[1]);
    if ((first == 0xFF && second == 0xFE) || (first == 0xFE && second == 0xFF)) return true;
  }
  return size > 0 && std::memchr(text, '\0', size) != nullptr;
}

// Where the line that starts at `line` ends: at its CR or LF, or at the end of the text.
const char* LineEnd(const char* line, const char* end) {
  while (line < end && *line != '\n' && *line != '\r') ++line;
  return line;
}

Result ApplySettingsTextFrom(const char* text, size_t size, LaunchSettings* settings,
                             int32_t* badLine, std::string* error, const std::string& base) {
  if (settings == nullptr || (text == nullptr && size != 0)) return kErrInvalid;
  Result result = kOk;
  int32_t lineNumber = 0;
  const char* end = text + size;
  if (IsUtf16(text, size)) {
    if (badLine != nullptr) *badLine = 0;
    if (error != nullptr) *error = kUtf16Refusal;
    return kErrBadData;
  }
  if (size >= kUtf8MarkBytes && std::memcmp(text, kUtf8Mark, kUtf8MarkBytes) == 0) {
    text += kUtf8MarkBytes;
  }
  for (const char* line = text; line < end;) {
    ++lineNumber;
    const char* lineEnd = LineEnd(line, end);
    std::string wrong;
    if (!ApplyLine(line, lineEnd, settings, base, &wrong) && result == kOk) {
      result = kErrBadData;
      if (badLine != nullptr) *badLine = lineNumber;
      if (error != nullptr) *error = "line " + std::to_string(lineNumber) + ": " + wrong;
    }
    if (lineEnd == end) break;
    // CR LF is one line end; a CR alone (as older systems' editors save) or an LF is one too.
    line = lineEnd + (lineEnd[0] == '\r' && lineEnd + 1 < end && lineEnd[1] == '\n' ? 2 : 1);
  }
  return result;
}

// True when the path is a symbolic link (whose file is not there, as its caller found); *target
// is what it names.
bool IsDanglingLink(const std::string& path, std::string* target) {
  struct stat info{};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return false;
  char named[4096];
  const ssize_t length = ::readlink(path.c_str(), named, sizeof(named));
  *target = length > 0 ? std::string(named, static_cast<size_t>(length)) : std::string("?");
  return true;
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
  if (file == nullptr && errno == ENOENT) {
    // A link whose file is gone is a settings file the operator meant to be read.
    std::string target;
    if (!IsDanglingLink(path, &target)) return kErrOpenFailure;
    if (error != nullptr) {
      *error = "cannot be read: it is a symbolic link to " + Printable(target) +
               ", which is not there";
    }
    return kErrFailure;
  }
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
    return LaunchStart::kFileRefused;
  }
  if (fromOptions != kOk) {
    if (error != nullptr) *error = optionError;
    return LaunchStart::kRefused;
  }
  return LaunchStart::kRun;
}

}  // namespace platform
