#pragma once
// The cabinet hardware the game talks to when no serial device is configured: a simulated JVS
// bus with a 2-player switch-and-coin board (the configuration node reports the display asked for),
// installed behind the serial port, and its control panel fed by the keyboard and controllers.
#include "tools/sim/SimJvsBoard.h"

class PanelScript;

class SimCabinet {
 public:
  // Creates the board once and installs it as the serial port the JVS link opens. The cabinet
  // is a LAN cabinet (one switch-and-coin board for both sides, as the configured peer type
  // MASTER or SLAVE asks; it serves 1P only) unless twoBoards asks for one board per player (a
  // cabinet that serves both sides). With cardReaders each side the cabinet serves has a card
  // reader, ahead of the switch boards on the bus: 1P's on the LAN cabinet, one per player on
  // the two-board one (the boot takes readers only one for each board). The configuration node
  // reports the wide (16:9) display, or the 4:3 one when wideDisplay is off.
  static void Install(bool cardReaders = false, bool twoBoards = false, bool wideDisplay = true);
  // Plays the script on the panel (null: none); the script stays the caller's.
  static void SetScript(PanelScript* script);
  // Reads the panel into the board; once per frame on the main thread, before the JVS poll.
  static void UpdatePanel();
  // UpdatePanel once the exchange the last poll asked for has ended. A real board answers an
  // exchange in a few milliseconds, well inside a frame, so the game's poll of every frame finds
  // the link idle and exchanges once. The simulated board answers from a thread of this process,
  // and an unpaced headless frame can be shorter than its answer, which would leave frames
  // without an exchange and make a scripted switch or card take as many frames as the machine's
  // speed gives. Waiting first, every frame exchanges once on any machine; the wait ends when
  // the board has answered, or when the link reports a failure.
  static void FinishExchangeThenUpdatePanel();
  // Waits until the exchange the last poll asked for has ended (or the link has failed): the
  // board's answers have come, however late its thread ran.
  static void FinishExchange();
  static void Uninstall();
  // The installed board, null before Install.
  static SimJvsBoard* Board();
};
