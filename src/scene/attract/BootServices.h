#pragma once
// What the boot scene asks of the cabinet: the boards found on the JVS bus, the configured peer
// type, the suspension that shows the error screen, the LAN transport and match session, the
// network-service connection and the challenger detector. The program's set reads the real
// services; tests put in their own.
#include <cstdint>

#include "core/Result.h"

class MatchSession;
class NetworkSystem;
class SceneManager;

struct BootServices {
  int32_t (*switchCoinBoards)();
  int32_t (*cardReaders)();
  int32_t (*peerType)();  // 0 master, 1 slave, 2 no LAN
  void (*suspend)(Result code);
  NetworkSystem* (*network)();
  MatchSession* (*session)();
  // The network-service adapter's state (0 offline, 1 online, 2 connecting, 3 error, 4 ending).
  int32_t (*nesysState)();
  void (*nesysConnect)();
  void (*nesysDisconnect)();
  // Installs the challenger detector on the scene manager (nothing until there is one).
  void (*startIntrusionDetect)(SceneManager* manager);
  // One line of system text at (x, y) from the top left.
  void (*drawLine)(int32_t x, int32_t y, const char* text, uint32_t argb);
};

// The services in use (the program's own unless a test replaced them).
const BootServices& GetBootServices();
// Replaces the services; null puts the program's own back.
void SetBootServices(const BootServices* services);
const BootServices& DefaultBootServices();

// The challenger detector of the program, installed by the boot; null until the challenger
// intrusion registers one.
using IntrusionDetectStarter = void (*)(SceneManager* manager);
void SetIntrusionDetectStarter(IntrusionDetectStarter starter);
