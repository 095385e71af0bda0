/*
 * Returns one settings object for the whole process, built on the first call.
 */
#include "platform/LaunchSettings.h"

namespace platform {

LaunchSettings& Settings() {
  static LaunchSettings settings;
  return settings;
}

}  // namespace platform
