/*
 * Factories for preset simulated JVS nodes: each starts from the struct's default two-player
 * switch-and-coin board and overrides only the fields that differ.
 */
#include "tools/sim/SimJvsNode.h"

SimJvsNode SimJvsNode::SwitchCoinBoard() { return SimJvsNode(); }

SimJvsNode SimJvsNode::PlayerBoard() {
  SimJvsNode node;
  node.identification = "VORLAX;Simulated I/O Board;Ver1.00;1P 13SW 1COIN";
  node.players = 1;
  node.coinSlots = 1;
  return node;
}

// The card reader keeps the default 8 outputs; only Plain clears them.
SimJvsNode SimJvsNode::CardReader() {
  SimJvsNode node;
  node.kind = Kind::kCardReader;
  node.identification = "VORLAX;Simulated Card Reader;Ver1.00;GPIO 8/8";
  node.players = 0;
  node.switchesPerPlayer = 0;
  node.coinSlots = 0;
  return node;
}

SimJvsNode SimJvsNode::Plain() {
  SimJvsNode node;
  node.kind = Kind::kPlain;
  node.identification = "VORLAX;Simulated Node;Ver1.00;";
  node.players = 0;
  node.switchesPerPlayer = 0;
  node.coinSlots = 0;
  node.outputs = 0;
  return node;
}
