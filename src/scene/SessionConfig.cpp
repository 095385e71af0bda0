/*
 * One process-wide SessionConfig, read by reference and replaced whole by copy.
 */
#include "scene/SessionConfig.h"

namespace {

SessionConfig g_config;

}  // namespace

const SessionConfig& CurrentSessionConfig() { return g_config; }

void SetSessionConfig(const SessionConfig& config) { g_config = config; }
