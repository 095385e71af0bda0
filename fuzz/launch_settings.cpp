// Feeds arbitrary bytes to the settings-file reader: it must never read outside the text and
// must leave the settings in a state the launcher accepts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/system/LaunchSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::LaunchSettings settings;
  int32_t badLine = 0;
  const Result result = platform::ApplySettingsText(reinterpret_cast<const char*>(data), size,
                                                    &settings, &badLine);
  if (result != kOk && result != kErrBadData) std::abort();
  if (result == kErrBadData && badLine < 1) std::abort();
  if (settings.snapshotEvery < 1) std::abort();
  if (settings.pacing == settings.headless) std::abort();
  return 0;
}
