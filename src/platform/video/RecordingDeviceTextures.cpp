// The texture calls of the recording device: textures are descriptions plus the bytes given to
// each level, so tests can compare what reached the device before and after a reset.
#include "platform/video/RecordingDevice.h"

namespace platform {

namespace {

// Counts the mip chain by halving each side, rounding down and stopping at 1, until both sides are
// 1. For example, 8x2 goes (8,2) to (4,1) to (2,1) to (1,1), which gives 4 levels. A 0 side counts
// as 1, but both callers reject 0 before they call this.
uint32_t ChainLength(uint32_t width, uint32_t height) {
  uint32_t levels = 1;
  while (width > 1 || height > 1) {
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
    ++levels;
  }
  return levels;
}

}  // namespace

// Returns null when no bytes were ever given to that face and level. Otherwise it points at the
// vector held in this record's own map.
const std::vector<uint8_t>* RecordedTexture::Level(uint32_t face, uint32_t level) const {
  const auto found = levelData.find({face, level});
  return found != levelData.end() ? &found->second : nullptr;
}

const RecordedTexture* RecordingDevice::FindTexture(ObjectId texture) const {
  const auto found = textures_.find(texture);
  return found != textures_.end() ? &found->second : nullptr;
}

HResult RecordingDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels,
                                       uint32_t usage, uint32_t format, uint32_t pool,
                                       ObjectId* texture) {
  // The call is recorded before any check, so failed and invalid calls still show up in the log.
  Record("CreateTexture", {U(width), U(height), U(levels), U(usage), U(format), U(pool)});
  *texture = 0;
  // The scripted result is checked before the size, so a scripted failure wins even over a zero
  // size. On any failure the caller's id stays 0 and no record is kept.
  const HResult result = createTextureResults.Next(kD3dOk);
  if (result != kD3dOk) return result;
  if (width == 0 || height == 0) return kD3dErrInvalidCall;
  const uint32_t chain = ChainLength(width, height);
  RecordedTexture record;
  record.width = width;
  record.height = height;
  // A levels value of 0, or one above the chain, becomes the full chain. For example, 256x64 with
  // 0 levels gives 9 levels (256 down to 1).
  record.levels = (levels == 0 || levels > chain) ? chain : levels;
  record.usage = usage;
  record.format = format;
  record.pool = pool;
  *texture = NewObject();
  textures_[*texture] = std::move(record);
  return kD3dOk;
}

HResult RecordingDevice::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage,
                                           uint32_t format, uint32_t pool, ObjectId* texture) {
  Record("CreateCubeTexture", {U(edge), U(levels), U(usage), U(format), U(pool)});
  *texture = 0;
  const HResult result = createTextureResults.Next(kD3dOk);
  if (result != kD3dOk) return result;
  // A cube is square, so its chain follows the one edge length.
  if (edge == 0) return kD3dErrInvalidCall;
  const uint32_t chain = ChainLength(edge, edge);
  RecordedTexture record;
  record.width = record.height = edge;
  record.levels = (levels == 0 || levels > chain) ? chain : levels;
  record.usage = usage;
  record.format = format;
  record.pool = pool;
  record.cube = true;
  *texture = NewObject();
  textures_[*texture] = std::move(record);
  return kD3dOk;
}

HResult RecordingDevice::UpdateTextureLevel(ObjectId texture, uint32_t face, uint32_t level,
                                            const void* data, uint32_t size) {
  Record("UpdateTextureLevel", {U(texture), U(face), U(level), U(size)});
  const auto found = textures_.find(texture);
  if (found == textures_.end() || data == nullptr) return kD3dErrInvalidCall;
  RecordedTexture& record = found->second;
  // Only a cube accepts faces up to kCubeFaceCount - 1; any other texture accepts face 0 only.
  if (level >= record.levels || face >= (record.cube ? kCubeFaceCount : 1)) {
    return kD3dErrInvalidCall;
  }
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  // The bytes are copied and replace any earlier upload of the same face and level. A size of 0
  // stores an empty vector.
  record.levelData[{face, level}] = std::vector<uint8_t>(bytes, bytes + size);
  return kD3dOk;
}

HResult RecordingDevice::GetLevelDesc(ObjectId texture, uint32_t level, SurfaceDesc* desc) {
  Record("GetLevelDesc", {U(texture), U(level)});
  const RecordedTexture* record = FindTexture(texture);
  if (record == nullptr || level >= record->levels) return kD3dErrInvalidCall;
  desc->format = record->format;
  // Each side shifts right by the level with a floor of 1. For example, 256x64 at level 7 gives
  // width 2 and height 1.
  desc->width = record->width >> level ? record->width >> level : 1;
  desc->height = record->height >> level ? record->height >> level : 1;
  return kD3dOk;
}

void RecordingDevice::AddRefObject(ObjectId object) {
  Record("AddRefObject", {U(object)});
  // Id 0 is recorded in the log but never counted.
  if (object != 0) ++references_[object];
}

}  // namespace platform
