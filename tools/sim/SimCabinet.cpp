/*
 * Keeps one process-wide simulated cabinet, a board and the panel that drives it, in a
 * function-local static. Install builds it the first time and points the serial provider at it.
 * SetScript and UpdatePanel do nothing until a panel exists. FinishExchange only polls the JVS
 * link's status. Uninstall tears everything down in dependency order.
 */
#include "tools/sim/SimCabinet.h"

#include <memory>

#include "arcade/jvs/JvsLink.h"
#include "platform/system/Thread.h"
#include "tools/sim/SimJvsPanel.h"

namespace {

struct Cabinet {
  std::unique_ptr<SimJvsBoard> board;
  std::unique_ptr<SimJvsPanel> panel;
};

Cabinet& Installed() {
  static Cabinet cabinet;
  return cabinet;
}

}  // namespace

void SimCabinet::Install(bool cardReaders, bool twoBoards, bool wideDisplay) {
  Cabinet& cabinet = Installed();
  // Only the first Install builds the board, so later calls ignore all three flags and only
  // re-register the provider.
  if (!cabinet.board) {
    if (!twoBoards) {
      cabinet.board = SimJvsBoard::CreateLanCabinet(cardReaders);
    } else {
      cabinet.board = cardReaders ? SimJvsBoard::CreateCabinetWithCardReaders()
                                  : SimJvsBoard::CreateCabinet();
    }
    // A failed creation leaves no board, no panel and no provider, so Board() stays null.
    if (!cabinet.board) return;
    // Bit 0 of the configuration byte selects the wide display.
    cabinet.board->SetConfigurationByte(wideDisplay ? 0x01 : 0x00);
    // A cabinet runs for hours: nobody reads the host frames.
    cabinet.board->SetHostFrameLog(false);
    // The panel keeps a reference to the board, which is why Uninstall resets the panel before the
    // board.
    cabinet.panel.reset(new SimJvsPanel(*cabinet.board));
  }
  cabinet.board->InstallAsSerialProvider();
}

void SimCabinet::SetScript(PanelScript* script) {
  Cabinet& cabinet = Installed();
  if (cabinet.panel) cabinet.panel->SetScript(script);
}

void SimCabinet::UpdatePanel() {
  Cabinet& cabinet = Installed();
  if (cabinet.panel) cabinet.panel->Update();
}

void SimCabinet::FinishExchangeThenUpdatePanel() {
  FinishExchange();
  UpdatePanel();
}

void SimCabinet::FinishExchange() {
  for (;;) {
    const int32_t status = JvsLink::GetStatus();
    // Any other status, idle or failed, ends the wait; the loop rechecks every millisecond.
    if (status != kJvsLinkRequested && status != kJvsLinkExchanging) return;
    platform::Sleep(1);
  }
}

void SimCabinet::Uninstall() {
  Cabinet& cabinet = Installed();
  // The provider and the panel both refer to the board, so both are dropped before the board
  // itself.
  SimJvsBoard::RemoveSerialProvider();
  cabinet.panel.reset();
  cabinet.board.reset();
}

SimJvsBoard* SimCabinet::Board() { return Installed().board.get(); }
