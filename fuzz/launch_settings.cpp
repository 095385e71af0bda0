// Feeds arbitrary bytes to the settings-file reader: it must never read outside the text, must
// leave the settings in a state the launcher accepts, must apply nothing of a text it refuses
// whole, and its message must hold no raw control character from the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/system/LaunchSettings.h"
#include "platform/system/Socket.h"

namespace {

// An address the LAN would pin: dotted IPv4 and neither 0.0.0.0 nor the all-ones address.
bool PinsAnAddress(const std::string& text) {
  const uint32_t address = platform::TextToAddress(text.c_str());
  return address != 0 && address != 0xFFFFFFFFu;
}

// A terminal acts on these: a message shows them escaped.
bool HoldsAControlCharacter(const std::string& text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

// Nothing of a text refused whole reaches the settings.
bool AsDefaults(const platform::LaunchSettings& settings) {
  const platform::LaunchSettings defaults;
  return settings.headless == defaults.headless && settings.frames == defaults.frames &&
         settings.snapshotEvery == defaults.snapshotEvery && settings.lanPort == defaults.lanPort &&
         settings.runDir == defaults.runDir && settings.backupDir == defaults.backupDir &&
         settings.lanAddress == defaults.lanAddress;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::LaunchSettings settings;
  int32_t badLine = 0;
  std::string error;
  const Result result = platform::ApplySettingsText(reinterpret_cast<const char*>(data), size,
                                                    &settings, &badLine, &error);
  if (result != kOk && result != kErrBadData) std::abort();
  if (result == kErrBadData && (badLine < 0 || error.empty())) std::abort();
  if (result == kErrBadData && badLine == 0 && !AsDefaults(settings)) std::abort();
  if (HoldsAControlCharacter(error)) std::abort();
  if (settings.snapshotEvery < 1) std::abort();
  if (settings.pacing == settings.headless) std::abort();
  if (settings.frames < -1) std::abort();
  if (settings.lanPort < 0 || settings.lanPort > 65535) std::abort();
  if (!settings.lanAddress.empty() && !PinsAnAddress(settings.lanAddress)) std::abort();
  if (settings.backupPassPhrase.empty() || settings.contentPassPhrase.empty()) std::abort();
  return 0;
}
