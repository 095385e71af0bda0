/*
 * Loads the icon texture from an executable resource, picks two of its cells from the network
 * state, and draws each cell as one 32-pixel quad. Load releases any earlier texture first and
 * keeps the device, which Release and the destructor use to hand the texture back. ChooseCells is
 * static and needs no texture, so its result can be worked out each frame and passed to Draw.
 */
#include "arcade/text/NetworkIcon.h"

#include "arcade/bookkeeping/ConfigRecord.h"
#include "arcade/text/ArcadeDrawContext.h"
#include "graphics/render/PackedBlendState.h"
#include "platform/image/TextureLoader.h"
#include "platform/system/ExecutableResource.h"
#include "platform/video/RenderStates.h"

namespace {

constexpr float kCellPixels = 32.0f;
// One eighth of 256 and one quarter of 128 are both 32 pixels, so each cell maps one texel to one
// screen pixel.
constexpr float kCellWidth = 0.125f;  // of the 256-pixel-wide texture
constexpr float kCellHeight = 0.25f;  // of the 128-pixel-high texture
constexpr uint32_t kWhite = 0xFFFFFFFFu;

}  // namespace

NetworkIcon::~NetworkIcon() { Release(); }

Result NetworkIcon::Load(platform::Device* device) {
  Release();
  device_ = device;
  uint32_t size = 0;
  const void* data = platform::LockResource("AS_TEX_NETWORK", "AS_TEXTURE", &size);
  if (device == nullptr || data == nullptr) return -1;
  if (platform::CreateTextureFromFileInMemoryEx(
          device, data, size, platform::kD3dxDefault, platform::kD3dxDefault, 1, 0,
          platform::kFmtUnknown, platform::kPoolManaged, platform::kD3dxDefault,
          platform::kD3dxDefault, 0, &texture_) < 0) {
    texture_ = 0;
    return -1;
  }
  return kOk;
}

void NetworkIcon::Release() {
  if (texture_ != 0 && device_ != nullptr) device_->ReleaseObject(texture_);
  texture_ = 0;
  device_ = nullptr;
}

NetworkIconCells NetworkIcon::ChooseCells(int32_t serviceState, int32_t peerType,
                                          int32_t groupId, int32_t linkState) {
  NetworkIconCells cells = {};
  // State 1 gives column 0, state 3 gives column 2, and any other value gives column 1; every
  // service cell is in row 0.
  cells.service.column = serviceState == 1 ? 0 : serviceState == 3 ? 2 : 1;
  cells.service.row = 0;
  if (peerType == kPeerNoLan) {
    // The no-LAN cell (3, 0) is in the same row as the service cells.
    cells.lan = {3, 0};
  } else {
    // A group id outside 0-7 falls back to column 0. The row comes from the link state: 1 gives
    // row 1, 2 gives row 3, and anything else gives row 2. For example, group 5 with the link down
    // gives cell (5, 3).
    cells.lan.column = groupId >= 0 && groupId <= 7 ? groupId : 0;
    cells.lan.row = linkState == 1 ? 1 : linkState == 2 ? 3 : 2;
  }
  return cells;
}

void NetworkIcon::Draw(ArcadeDrawContext& context, const NetworkIconCells& cells) {
  const float x = static_cast<float>(context.Width() / 2);
  // On a 640 x 480 screen the LAN cell starts at (294, 450) and the service cell at (318, 450).
  const float y = static_cast<float>(context.Height() - 30);
  DrawCell(context, cells.lan, x - 26.0f, y);
  DrawCell(context, cells.service, x - 2.0f, y);
}

void NetworkIcon::DrawCell(ArcadeDrawContext& context, const NetworkIconCell& cell, float x,
                           float y) {
  // Column 3, row 2 gives u from 0.375 to 0.5 and v from 0.5 to 0.75.
  const float u0 = static_cast<float>(cell.column) * kCellWidth;
  const float v0 = static_cast<float>(cell.row) * kCellHeight;
  const float u1 = u0 + kCellWidth;
  const float v1 = v0 + kCellHeight;
  const float right = x + kCellPixels;
  const float bottom = y + kCellPixels;
  const ArcadeVertex vertices[6] = {
      {x, y, 0.0f, kWhite, u0, v0},          {right, y, 0.0f, kWhite, u1, v0},
      {right, bottom, 0.0f, kWhite, u1, v1}, {x, y, 0.0f, kWhite, u0, v0},
      {right, bottom, 0.0f, kWhite, u1, v1}, {x, bottom, 0.0f, kWhite, u0, v1},
  };
  // White vertices with alpha blending leave the texture's own colours and transparency unchanged.
  context.DrawTexturedTriangles(texture_, kBlendAlpha, platform::kTexFilterPoint, vertices, 6);
}
