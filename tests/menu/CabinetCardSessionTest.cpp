// The card sessions of the character select on the simulated cabinet that serves both sides
// (PEER TYPE NO LAN), played by a panel script as an unattended run plays it. The cabinet is
// wired as the launcher wires it, from the stored settings and the script: it has a card reader
// for each side, so a card the script puts into 2P's reader is read by the 2P side's session and
// asked about at the network service, while 1P's session still waits for a card.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "arcade/bookkeeping/ConfigRecord.h"
#include "arcade/card/CardReaders.h"
#include "arcade/jvs/JvsManager.h"
#include "graphics/2d/SpriteList.h"
#include "graphics/render/RenderCore.h"
#include "graphics/render/Renderer.h"
#include "menu/CardSession.h"
#include "net/nesys/NesysAdapter.h"
#include "platform/video/RecordingDevice.h"
#include "scene/attract/BootTypeX.h"
#include "tests/arcade/jvs/JvsTestSupport.h"
#include "tests/menu/MenuDataFixture.h"
#include "tests/net/nesys/NesysServiceFixture.h"
#include "tests/support/BackupFolder.h"
#include "tools/sim/LauncherCabinet.h"
#include "tools/sim/PanelScript.h"
#include "tools/sim/SimCabinet.h"

namespace {

class CabinetCardSessionTest : public NesysServiceFixture {
 protected:
  CabinetCardSessionTest() {
    Renderer::Instance().device = &device_;
    EXPECT_EQ(core_.CreateCommandBuffers(), kOk);
  }
  ~CabinetCardSessionTest() override {
    Renderer::Instance().device = nullptr;
    core_.ReleaseCommandBuffers();
  }
  void SetUp() override {
    NesysServiceFixture::SetUp();
    JvsLink::SetTiming(5, 1, kTestReplyTimeoutMs);
    // The operator set the cabinet to play alone; the launcher then gives the scripted cabinet
    // a board per player, each with a card reader for the script's cards.
    ConfigRecord stored;
    stored.peerType = kPeerNoLan;
    ASSERT_EQ(stored.Save(ConfigRecord::kBaseName, ConfigRecord::kExtension, true), 1);
    InstallLauncherCabinet(&script_, true);
    ASSERT_EQ(JvsManager::Initialize(), kOk);
    ASSERT_EQ(adapter_.Start(), kOk);
    list_ = SpriteList::Create();
    ASSERT_NE(list_, nullptr);
    ASSERT_TRUE(StartService());
    adapter_.Connect();
    ASSERT_TRUE(WaitFor([this] { return adapter_.GetState() == kNesysOnline; },
                        [this] { adapter_.Update(); }));
    setup_.flags = kSelectCardEntry;
    for (int32_t side = 0; side < 2; ++side) setup_.sides[side].padIndex = side;
  }
  void TearDown() override {
    for (std::unique_ptr<CardSession>& session : sessions_) session.reset();
    if (list_ != nullptr) list_->Release();
    for (int32_t player = 0; player < 2; ++player) CardReaders::Instance().Request(player, kCardStop);
    JvsManager::Shutdown();
    SimCabinet::SetScript(nullptr);
    SimCabinet::Uninstall();
    JvsLink::SetTiming(1000, 1000);
    adapter_.Shutdown();
    NesysServiceFixture::TearDown();
  }

  // Makes, loads, binds and opens the session of a side, as the character select does for each
  // human side.
  void OpenSession(int32_t side) {
    std::unique_ptr<CardSession>& session = sessions_[side];
    session.reset(new CardSession());
    ASSERT_EQ(session->Init(side, setup_), 1);
    ASSERT_TRUE(MenuData::WaitFor([&session] { return session->IsReadyToBind(); }));
    session->Bind(list_);
    ASSERT_TRUE(session->IsBound());
    session->Open();
    ASSERT_EQ(session->GetState(), kCardWaitCard);
  }
  // One frame of the game: the panel plays the script's frame once the last exchange is done,
  // then the bus is polled, the readers step, the service's answers arrive and the sessions run.
  void Frame() {
    WaitLinkSettled();
    SimCabinet::UpdatePanel();
    JvsManager::Poll();
    CardReaders::Instance().Update();
    adapter_.Update();
    for (std::unique_ptr<CardSession>& session : sessions_) session->Update();
  }

  MenuData data_;
  // After the menu data, whose shared data root the folder's paths then keep when it restores
  // them.
  BackupFolder backup_;
  platform::RecordingDevice device_;
  RenderCore core_;
  NesysAdapter& adapter_ = NesysAdapter::Instance();
  SpriteList* list_ = nullptr;
  SelectSetupBlock setup_;
  PanelScript script_;
  std::unique_ptr<CardSession> sessions_[2];
};

TEST_F(CabinetCardSessionTest, A2PCardFromThePanelScriptReachesThe2PSidesCardSession) {
  // A reader for each switch board: the set the boot accepts from a cabinet that plays alone.
  EXPECT_EQ(JvsManager::GetSwitchCoinDeviceCount(), 2);
  ASSERT_EQ(JvsManager::GetCardReaderCount(), 2);
  EXPECT_TRUE(BootTypeX::IsIoConfigurationValid(2, 2, kPeerNoLan));
  const char kCard[] = "2021000000000077";  // a GAME card the service does not know yet
  const std::string text = std::string("3 2P_CARD insert ") + kCard + "\n";
  ASSERT_EQ(script_.Parse(text.data(), text.size(), nullptr), kOk);
  OpenSession(0);
  OpenSession(1);
  // The new card is read and asked for; the service does not know it, so the 2P side offers
  // its registration.
  ASSERT_TRUE(WaitFor([this] { return sessions_[1]->GetState() == kCardOfferRegistration; },
                      [this] { Frame(); }))
      << "2P session state " << sessions_[1]->GetState() << ", readers found "
      << JvsManager::GetCardReaderCount();
  EXPECT_EQ(std::memcmp(sessions_[1]->GetReader().Digits(), kCard, 16), 0);
  EXPECT_EQ(sessions_[1]->GetReader().readerIndex, 1);
  EXPECT_EQ(sessions_[1]->GetDialog().shown, 1);
  // 1P's reader saw no card.
  EXPECT_EQ(sessions_[0]->GetState(), kCardWaitCard);
  EXPECT_EQ(sessions_[0]->GetReader().status, kReaderNoCard);
  EXPECT_EQ(sessions_[0]->GetCaption().GetKind(), 0);
}

}  // namespace
