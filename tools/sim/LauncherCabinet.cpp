/*
 * Installs the simulated cabinet for a launched run, with one board per side or one shared board
 * chosen by the stored peer type.
 */
#include "tools/sim/LauncherCabinet.h"

#include "arcade/backup/BackupStore.h"
#include "arcade/bookkeeping/ConfigRecord.h"
#include "tools/sim/SimCabinet.h"

bool StoredCabinetPlaysAlone() {
  // No stored settings leaves a LAN cabinet.
  if (BackupStore::Count(ConfigRecord::kExtension, ConfigRecord::kBaseName) <= 0) return false;
  ConfigRecord config;
  return config.Load(ConfigRecord::kBaseName, ConfigRecord::kExtension) == 1 &&
         config.peerType == kPeerNoLan;
}

void InstallLauncherCabinet(PanelScript* script, bool wideDisplay) {
  SimCabinet::Install(script != nullptr, StoredCabinetPlaysAlone(), wideDisplay);
  SimCabinet::SetScript(script);
}
