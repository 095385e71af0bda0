#pragma once
// The simulated cabinet as the launcher wires it for a run without a real I/O board, from the
// operator's stored settings and the panel script of the run; the launcher and the tests of
// what a launched cabinet has share it.
class PanelScript;

// Whether the stored settings make the cabinet one that plays alone (PEER TYPE NO LAN). Nothing
// is written: without stored settings (the game stores its defaults) the cabinet is a LAN
// cabinet, as the defaults ask.
bool StoredCabinetPlaysAlone();

// Installs the simulated cabinet behind the serial port and plays the script (null: none) on its
// panel. A cabinet that plays alone serves each side from its own board, whose coin slot is that
// player's; a LAN cabinet has one board for both sides (its coin slot the first player's). A
// scripted cabinet has a card reader for each side it serves, for the script's cards: 1P's on a
// LAN cabinet, one per player on a cabinet that plays alone; an unscripted one has none. The
// configuration node reports the wide (16:9) display, or the 4:3 one when wideDisplay is off.
void InstallLauncherCabinet(PanelScript* script, bool wideDisplay);
