// The simulated cabinet as the launcher wires it for a run: the boards and card readers the bus
// finds, from the operator's stored peer type and whether the run plays a panel script. A
// cabinet that plays alone (NO LAN) has a switch-and-coin board per player, a LAN cabinet (MASTER
// or SLAVE, and one without stored settings, whose defaults make it a master) one for both sides.
// A scripted cabinet has a card reader for each side it serves: one per player when it plays
// alone, 1P's on a LAN cabinet; an unscripted one has none.
#include <gtest/gtest.h>

#include "arcade/bookkeeping/ConfigRecord.h"
#include "arcade/jvs/JvsManager.h"
#include "tests/arcade/jvs/JvsTestSupport.h"
#include "tests/support/BackupFolder.h"
#include "tools/sim/LauncherCabinet.h"
#include "tools/sim/PanelScript.h"
#include "tools/sim/SimCabinet.h"

namespace {

constexpr int32_t kNoStoredSettings = -1;

struct CabinetCase {
  const char* name;
  int32_t storedPeerType;  // kNoStoredSettings: a fresh backup folder
  bool scripted;
  int boards, readers;
};

void PrintTo(const CabinetCase& c, std::ostream* out) { *out << c.name; }

const CabinetCase kCabinetCases[] = {
    {"FreshScripted", kNoStoredSettings, true, 1, 1},
    {"FreshUnscripted", kNoStoredSettings, false, 1, 0},
    {"MasterScripted", kPeerMaster, true, 1, 1},
    {"SlaveScripted", kPeerSlave, true, 1, 1},
    {"NoLanScripted", kPeerNoLan, true, 2, 2},
    {"NoLanUnscripted", kPeerNoLan, false, 2, 0},
};

class LauncherCabinetTest : public testing::TestWithParam<CabinetCase> {
 protected:
  void TearDown() override {
    JvsManager::Shutdown();
    SimCabinet::SetScript(nullptr);
    SimCabinet::Uninstall();
    JvsLink::SetTiming(1000, 1000);
  }

  BackupFolder backup_;
  PanelScript script_;
};

TEST_P(LauncherCabinetTest, TheBusFindsTheBoardsAndReadersTheStoredSettingsAndTheScriptAskFor) {
  const CabinetCase& c = GetParam();
  if (c.storedPeerType != kNoStoredSettings) {
    ConfigRecord stored;
    stored.peerType = c.storedPeerType;
    ASSERT_EQ(stored.Save(ConfigRecord::kBaseName, ConfigRecord::kExtension, true), 1);
  }
  EXPECT_EQ(StoredCabinetPlaysAlone(), c.storedPeerType == kPeerNoLan);
  const char kLine[] = "10 1P_COIN press\n";
  ASSERT_EQ(script_.Parse(kLine, sizeof kLine - 1, nullptr), kOk);
  JvsLink::SetTiming(5, 1, kTestReplyTimeoutMs);
  InstallLauncherCabinet(c.scripted ? &script_ : nullptr, true);
  ASSERT_EQ(JvsManager::Initialize(), kOk);
  EXPECT_EQ(JvsManager::GetSwitchCoinDeviceCount(), c.boards);
  EXPECT_EQ(JvsManager::GetCardReaderCount(), c.readers);
}

INSTANTIATE_TEST_SUITE_P(Cabinets, LauncherCabinetTest, testing::ValuesIn(kCabinetCases),
                         [](const testing::TestParamInfo<CabinetCase>& info) { return std::string(info.param.name); });

}  // namespace
