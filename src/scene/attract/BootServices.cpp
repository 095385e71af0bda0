/*
 * Holds the one BootServices table the boot scene reads: a constant set of thin wrappers over the
 * JVS manager, arcade configuration, application, LAN and network-service singletons, and a
 * pointer that selects either that set or one a test installs. The challenger detector is a
 * separate slot filled at run time, reached through its own wrapper.
 */
#include "scene/attract/BootServices.h"

#include "arcade/ArcadeSystem.h"
#include "arcade/jvs/JvsManager.h"
#include "arcade/text/SystemText.h"
#include "framework/Application.h"
#include "net/lan/MatchSession.h"
#include "net/lan/NetworkSystem.h"
#include "net/nesys/NesysAdapter.h"

namespace {

IntrusionDetectStarter g_intrusionStarter = nullptr;

int32_t SwitchCoinBoards() { return JvsManager::GetSwitchCoinDeviceCount(); }
int32_t CardReaders() { return JvsManager::GetCardReaderCount(); }
int32_t PeerTypeSetting() { return ArcadeSystem::Instance().Config().peerType; }
void SuspendGame(Result code) { Application::Instance().Suspend(code); }
NetworkSystem* Network() { return &NetworkSystem::Instance(); }
MatchSession* Session() { return &MatchSession::Instance(); }
int32_t NesysState() { return NesysAdapter::Instance().GetState(); }
void NesysConnect() { NesysAdapter::Instance().Connect(); }
void NesysDisconnect() { NesysAdapter::Instance().Disconnect(); }
// A call before SetIntrusionDetectStarter, or after it was given null, does nothing.
void StartIntrusion(SceneManager* manager) {
  if (g_intrusionStarter != nullptr) g_intrusionStarter(manager);
}

void DrawLine(int32_t x, int32_t y, const char* text, uint32_t argb) {
  DrawSystemText(kTextFromLeft | kTextFromTop, x, y, text, argb);
}

// The initialisation is positional, so the wrappers must stay in the order of BootServices'
// fields.
const BootServices kProgramServices = {
    &SwitchCoinBoards, &CardReaders,     &PeerTypeSetting, &SuspendGame, &Network, &Session,
    &NesysState,       &NesysConnect,    &NesysDisconnect, &StartIntrusion, &DrawLine,
};

const BootServices* g_services = &kProgramServices;

}  // namespace

const BootServices& GetBootServices() { return *g_services; }

void SetBootServices(const BootServices* services) {
  // A null argument restores the program's set, so GetBootServices never dereferences null.
  g_services = services != nullptr ? services : &kProgramServices;
}

const BootServices& DefaultBootServices() { return kProgramServices; }

void SetIntrusionDetectStarter(IntrusionDetectStarter starter) { g_intrusionStarter = starter; }
