#pragma once
// The small network icon at the bottom centre of the screen: one cell for the network service
// (online, offline, in error) and one for the LAN (the cabinet's group and whether a peer is
// connected or the link is down; a cell of its own when the cabinet plays alone). The cells come
// from a 256 x 128 texture of 32 x 32-pixel cells shipped with the program.
#include <cstdint>

#include "core/Result.h"
#include "platform/video/Device.h"

class ArcadeDrawContext;

struct NetworkIconCell {
  int32_t column;
  int32_t row;
};

struct NetworkIconCells {
  NetworkIconCell service;
  NetworkIconCell lan;
};

class NetworkIcon {
 public:
  NetworkIcon() = default;
  ~NetworkIcon();
  NetworkIcon(const NetworkIcon&) = delete;
  NetworkIcon& operator=(const NetworkIcon&) = delete;

  // The texture from the resource "AS_TEX_NETWORK" of type "AS_TEXTURE"; -1 when the device or
  // the resource is missing (the icon then draws without a texture).
  Result Load(platform::Device* device);
  void Release();

  // The cells for a service state (1 online, 3 error), the peer type, the group id (0-7) and the
  // LAN link state (1 a peer connected, 2 link down).
  static NetworkIconCells ChooseCells(int32_t serviceState, int32_t peerType, int32_t groupId,
                                      int32_t linkState);
  // The LAN cell at (width / 2 - 26, height - 30) and the service cell at (width / 2 - 2,
  // height - 30), 32 x 32 each, white.
  void Draw(ArcadeDrawContext& context, const NetworkIconCells& cells);
  void DrawCell(ArcadeDrawContext& context, const NetworkIconCell& cell, float x, float y);

  int32_t enabled = 1;

 private:
  platform::Device* device_ = nullptr;
  platform::ObjectId texture_ = 0;
};
