#pragma once
// The cabinet hardware the game talks to when no serial device is configured: a simulated JVS
// bus with a 2-player switch-and-coin board (the configuration node reports the display asked for),
// installed behind the serial port, and its control panel fed by the keyboard and controllers.
#include "tools/sim/SimJvsBoard.h"

class PanelScript;

class SimCabinet {
 public:
  // Creates the board once and installs it as the serial port the JVS link opens; with
  // cardReader a card reader joins the bus ahead of the player boards (1P's reader). The
  // cabinet is a LAN cabinet (one switch-and-coin board for both sides, as the configured peer
  // type MASTER or SLAVE asks) unless twoBoards asks for one board per player. The
  // configuration node reports the wide (16:9) display, or the 4:3 one when wideDisplay is off.
  static void Install(bool cardReader = false, bool twoBoards = false, bool wideDisplay = true);
  // Plays the script on the panel (null: none); the script stays the caller's.
  static void SetScript(PanelScript* script);
  // Reads the panel into the board; once per frame on the main thread, before the JVS poll.
  static void UpdatePanel();
  static void Uninstall();
  // The installed board, null before Install.
  static SimJvsBoard* Board();
};
