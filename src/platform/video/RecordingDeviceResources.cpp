// The resource calls of the recording device: buffers, textures, surfaces, shaders and vertex
// declarations keep their bytes so that tests can read back what reached them.
#include <cstring>

#include "platform/video/Direct3D.h"
#include "platform/video/RecordingDevice.h"

namespace platform {

namespace {

bool IsBlockFormat(uint32_t format) {
  return format == kFmtDxt1 || format == kFmtDxt3 || format == kFmtDxt5;
}

// Bytes of one row of pixels (of 4-pixel blocks for the compressed formats).
uint32_t RowBytes(uint32_t format, uint32_t width) {
  // Returns the byte length of one pitch row. For DXT formats a row is a row of 4x4 blocks: DXT1
  // at width 10 gives (13/4)*8 = 24 bytes, and DXT5 gives 48. Any format not listed, D24S8
  // included, counts as 4 bytes per pixel.
  switch (format) {
    case kFmtDxt1:
      return ((width + 3) / 4) * 8;
    case kFmtDxt3:
    case kFmtDxt5:
      return ((width + 3) / 4) * 16;
    case kFmtA16B16G16R16F:
      return width * 8;
    case kFmtD16:
      return width * 2;
    default:
      return width * 4;
  }
}

// Compressed formats have one row per 4 pixel lines, so a height of 10 gives 3 rows. Multiplied by
// RowBytes, this sizes a locked level.
uint32_t Rows(uint32_t format, uint32_t height) {
  return IsBlockFormat(format) ? (height + 3) / 4 : height;
}

// Halves a dimension per mip level and never goes below 1: 100 at level 3 gives 12, and at level 7
// gives 0, which is raised to 1. The level < 32 guard keeps the shift within the width of
// uint32_t.
uint32_t LevelSize(uint32_t size, uint32_t level) {
  const uint32_t shifted = level < 32 ? size >> level : 0;
  return shifted > 0 ? shifted : 1;
}

// The only formats CreateDepthStencilSurface accepts.
bool IsDepthFormat(uint32_t format) { return format == kFmtD24S8 || format == kFmtD16; }

}  // namespace

// Every resource gets a fresh id from NewObject and is never erased from resources_. Whether it is
// live is read from its reference count, so lookups must go through IsLive.
HResult RecordingDevice::NewResource(RecordedResource resource, ObjectId* object) {
  const ObjectId id = NewObject();
  resources_[id] = std::move(resource);
  *object = id;
  return kD3dOk;
}

// Returns null when the id has no references left, was never made here, or names a resource of
// another kind.
RecordedResource* RecordingDevice::FindResource(ObjectId object, RecordedKind kind) {
  if (!IsLive(object)) return nullptr;
  const auto found = resources_.find(object);
  if (found == resources_.end() || found->second.kind != kind) return nullptr;
  return &found->second;
}

bool RecordingDevice::IsLive(ObjectId object) const { return ReferenceCount(object) > 0; }

// Textures are kept in textures_, not in resources_, so a texture id yields null here. Its
// surfaces, from GetSurfaceLevel, do resolve.
const RecordedResource* RecordingDevice::Resource(ObjectId object) const {
  if (!IsLive(object)) return nullptr;
  const auto found = resources_.find(object);
  return found != resources_.end() ? &found->second : nullptr;
}

const std::vector<uint8_t>* RecordingDevice::BufferBytes(ObjectId buffer) const {
  const RecordedResource* resource = Resource(buffer);
  if (resource == nullptr || (resource->kind != RecordedKind::kVertexBuffer &&
                              resource->kind != RecordedKind::kIndexBuffer)) {
    return nullptr;
  }
  return &resource->bytes;
}

// Tries the vertex kind first, then the index kind, so LockBuffer and UnlockBuffer serve both.
RecordedResource* RecordingDevice::FindBuffer(ObjectId object) {
  RecordedResource* resource = FindResource(object, RecordedKind::kVertexBuffer);
  return resource != nullptr ? resource : FindResource(object, RecordedKind::kIndexBuffer);
}

// Shaders and declarations are never counted. Depth surfaces are always created in the default
// pool, so each live one counts. A surface of a default-pool texture counts on top of the texture
// itself.
size_t RecordingDevice::LiveDefaultPoolResources() const {
  size_t count = 0;
  for (const auto& [id, resource] : resources_) {
    if (!IsLive(id)) continue;
    switch (resource.kind) {
      case RecordedKind::kVertexBuffer:
      case RecordedKind::kIndexBuffer:
      case RecordedKind::kDepthSurface:
      case RecordedKind::kSurface:
        count += resource.pool == kPoolDefault ? 1 : 0;
        break;
      default:
        break;
    }
  }
  // No IsLive check here: textures_ holds only textures that still have references.
  for (const auto& [id, texture] : textures_) count += texture.pool == kPoolDefault ? 1 : 0;
  return count;
}

size_t RecordingDevice::LiveResources(RecordedKind kind) const {
  size_t count = 0;
  // The bool adds 0 or 1.
  for (const auto& [id, resource] : resources_) count += IsLive(id) && resource.kind == kind;
  return count;
}

// Buffers.

HResult RecordingDevice::CreateBuffer(const char* name, RecordedKind kind, uint32_t length,
                                      uint32_t usage, uint32_t format, uint32_t pool,
                                      ResultScript& script, ObjectId* buffer) {
  // The call is logged before any check, so rejected and failed calls still show in the log.
  Record(name, {U(length), U(usage), U(format), U(pool)});
  if (buffer == nullptr) return kD3dErrInvalidCall;
  *buffer = 0;
  // The script is consumed only after the out pointer is known to be non-null. It is read before
  // the length check, so a queued failure wins over a zero length.
  const HResult result = script.Next(kD3dOk);
  if (result < 0) return result;
  if (length == 0) return kD3dErrInvalidCall;
  RecordedResource resource{kind};
  resource.usage = usage;
  resource.format = format;
  resource.pool = pool;
  resource.width = length;
  // The contents start zeroed, and width holds the length that LockBuffer bounds against.
  resource.bytes.assign(length, 0);
  return NewResource(std::move(resource), buffer);
}

HResult RecordingDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf,
                                            uint32_t pool, ObjectId* buffer) {
  // The FVF is stored in the format field.
  return CreateBuffer("CreateVertexBuffer", RecordedKind::kVertexBuffer, length, usage, fvf, pool,
                      createVertexBufferResults, buffer);
}

HResult RecordingDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format,
                                           uint32_t pool, ObjectId* buffer) {
  // Only 16-bit indices are accepted. A rejected format is logged under the same name but leaves
  // createIndexBufferResults untouched.
  if (format != kFmtIndex16) {
    Record("CreateIndexBuffer", {U(length), U(usage), U(format), U(pool)});
    return kD3dErrInvalidCall;
  }
  return CreateBuffer("CreateIndexBuffer", RecordedKind::kIndexBuffer, length, usage, format,
                      pool, createIndexBufferResults, buffer);
}

HResult RecordingDevice::LockBuffer(ObjectId buffer, uint32_t offset, uint32_t size, void** data,
                                    uint32_t flags) {
  Record("LockBuffer", {U(buffer), U(offset), U(size), U(flags)});
  if (data == nullptr) return kD3dErrInvalidCall;
  *data = nullptr;
  // A queued failure returns before the id is looked up, so it applies even to an unknown buffer.
  const HResult result = lockBufferResults.Next(kD3dOk);
  if (result < 0) return result;
  RecordedResource* resource = FindBuffer(buffer);
  // A buffer can be locked only once until it is unlocked.
  if (resource == nullptr || resource->locked) return kD3dErrInvalidCall;
  const uint32_t length = resource->width;
  // Written as size > length - offset so the sum cannot wrap: offset 10, size 8 on a 16-byte
  // buffer gives 8 > 6, which is rejected. A size of 0 passes.
  if (offset > length || size > length - offset) return kD3dErrInvalidCall;
  resource->locked = true;
  *data = resource->bytes.data() + offset;
  return kD3dOk;
}

// No script applies here. Unlocking a buffer that is not locked fails.
HResult RecordingDevice::UnlockBuffer(ObjectId buffer) {
  Record("UnlockBuffer", {U(buffer)});
  RecordedResource* resource = FindBuffer(buffer);
  if (resource == nullptr || !resource->locked) return kD3dErrInvalidCall;
  resource->locked = false;
  return kD3dOk;
}

// Surfaces and locking of textures (the textures themselves: RecordingDeviceTextures.cpp).

uint32_t RecordingDevice::GetLevelCount(ObjectId texture) {
  // Not logged. An unknown texture gives 0 levels.
  const RecordedTexture* record = FindTexture(texture);
  return record != nullptr ? record->levels : 0;
}

HResult RecordingDevice::GetSurfaceLevel(ObjectId texture, uint32_t level, ObjectId* surface) {
  Record("GetSurfaceLevel", {U(texture), U(level)});
  if (surface == nullptr) return kD3dErrInvalidCall;
  *surface = 0;
  const HResult result = getSurfaceLevelResults.Next(kD3dOk);
  if (result < 0) return result;
  const RecordedTexture* record = FindTexture(texture);
  // Cube textures have no surfaces through this call.
  if (record == nullptr || record->cube || level >= record->levels) return kD3dErrInvalidCall;
  const auto key = std::make_pair(texture, level);
  const auto found = surfaces_.find(key);
  // A surface made earlier for the same level is handed back with one more reference while it
  // lives. Once released, a new surface replaces the stale cache entry.
  if (found != surfaces_.end() && IsLive(found->second)) {
    ++references_[found->second];
    *surface = found->second;
    return kD3dOk;
  }
  RecordedResource levelSurface(RecordedKind::kSurface);
  levelSurface.usage = record->usage;
  levelSurface.format = record->format;
  levelSurface.pool = record->pool;
  // For example, a 256x64 texture at level 3 gives a 32x8 surface.
  levelSurface.width = LevelSize(record->width, level);
  levelSurface.height = LevelSize(record->height, level);
  levelSurface.texture = texture;
  levelSurface.level = level;
  NewResource(std::move(levelSurface), surface);
  surfaces_[key] = *surface;
  return kD3dOk;
}

HResult RecordingDevice::LockRect(ObjectId texture, uint32_t level, LockedRect* locked,
                                  uint32_t flags) {
  Record("LockRect", {U(texture), U(level), U(flags)});
  if (locked == nullptr) return kD3dErrInvalidCall;
  *locked = LockedRect{0, nullptr};
  const HResult result = lockRectResults.Next(kD3dOk);
  if (result < 0) return result;
  // Uses textures_ directly rather than FindTexture, because the level bytes are written.
  const auto found = textures_.find(texture);
  if (found == textures_.end()) return kD3dErrInvalidCall;
  RecordedTexture& record = found->second;
  const auto key = std::make_pair(texture, level);
  // Render targets cannot be locked on a Direct3D 9 device.
  if (record.cube || level >= record.levels || lockedLevels_[key] ||
      (record.usage & kUsageRenderTarget) != 0) {
    return kD3dErrInvalidCall;
  }
  // Example: a DXT1 texture 64x64 at level 2 is 16x16, so the pitch is 4 blocks * 8 = 32 and there
  // are 4 rows, 128 bytes in all.
  const uint32_t pitch = RowBytes(record.format, LevelSize(record.width, level));
  // Locks always write face 0. The bytes land in levelData, where Level reads them back. A resize
  // to the same size keeps what an earlier lock wrote.
  std::vector<uint8_t>& bytes = record.levelData[{0, level}];
  bytes.resize(static_cast<size_t>(pitch) * Rows(record.format, LevelSize(record.height, level)));
  lockedLevels_[key] = true;
  locked->pitch = static_cast<int32_t>(pitch);
  locked->bits = bytes.data();
  return kD3dOk;
}

HResult RecordingDevice::UnlockRect(ObjectId texture, uint32_t level) {
  Record("UnlockRect", {U(texture), U(level)});
  const auto key = std::make_pair(texture, level);
  // Goes by the texture and level of the lock. Unlocking a level that is not locked fails.
  if (FindTexture(texture) == nullptr || !lockedLevels_[key]) return kD3dErrInvalidCall;
  lockedLevels_[key] = false;
  return kD3dOk;
}

HResult RecordingDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height,
                                                   uint32_t format, uint32_t multiSample,
                                                   uint32_t multiSampleQuality, int32_t discard,
                                                   ObjectId* surface) {
  Record("CreateDepthStencilSurface",
         {U(width), U(height), U(format), U(multiSample), U(multiSampleQuality), I(discard)});
  if (surface == nullptr) return kD3dErrInvalidCall;
  *surface = 0;
  const HResult result = createDepthStencilSurfaceResults.Next(kD3dOk);
  if (result < 0) return result;
  // The multisample and discard arguments are only logged. Validation comes after the script, as
  // in the other creators.
  if (width == 0 || height == 0 || !IsDepthFormat(format)) return kD3dErrInvalidCall;
  RecordedResource resource(RecordedKind::kDepthSurface);
  resource.format = format;
  // Always the default pool, so every live depth surface makes Reset fail while
  // checkResetResources is on.
  resource.pool = kPoolDefault;
  resource.width = width;
  resource.height = height;
  return NewResource(std::move(resource), surface);
}

// Shaders and declarations.

HResult RecordingDevice::CreateShader(const char* name, RecordedKind kind, ShaderStage stage,
                                      const void* code, uint32_t size, ResultScript& script,
                                      ObjectId* shader) {
  // Only the size is logged, not the code bytes.
  Record(name, {U(size)});
  if (shader == nullptr) return kD3dErrInvalidCall;
  *shader = 0;
  const HResult result = script.Next(kD3dOk);
  if (result < 0) return result;
  ShaderBlobView view;
  // The blob's stage must match the call, so a pixel blob passed to CreateVertexShader fails.
  if (!ParseShaderBlob(code, size, &view) || view.stage != stage) return kD3dErrInvalidCall;
  RecordedResource resource{kind};
  resource.shaderText.assign(view.text, view.textSize);
  return NewResource(std::move(resource), shader);
}

HResult RecordingDevice::CreateVertexShader(const void* code, uint32_t size, ObjectId* shader) {
  return CreateShader("CreateVertexShader", RecordedKind::kVertexShader, ShaderStage::kVertex,
                      code, size, createVertexShaderResults, shader);
}

HResult RecordingDevice::CreatePixelShader(const void* code, uint32_t size, ObjectId* shader) {
  return CreateShader("CreatePixelShader", RecordedKind::kPixelShader, ShaderStage::kPixel, code,
                      size, createPixelShaderResults, shader);
}

HResult RecordingDevice::CreateVertexDeclaration(const VertexElement* elements,
                                                 ObjectId* declaration) {
  std::vector<VertexElement> list;
  // Collects the elements up to the marker with stream 0xFF. This happens before logging, so the
  // log shows the element count, which is 0 for a null array.
  for (const VertexElement* e = elements; e != nullptr && e->stream != 0xFF; ++e) list.push_back(*e);
  Record("CreateVertexDeclaration", {U(static_cast<uint32_t>(list.size()))});
  if (declaration == nullptr || elements == nullptr) return kD3dErrInvalidCall;
  *declaration = 0;
  const HResult result = createVertexDeclarationResults.Next(kD3dOk);
  if (result < 0) return result;
  for (const VertexElement& e : list) {
    // One element with an out-of-range type, or a usage and index that AttribLocation cannot map,
    // rejects the whole declaration and creates nothing.
    if (e.type >= kDeclTypeUnused || AttribLocation(e.usage, e.usageIndex) < 0) {
      return kD3dErrInvalidCall;
    }
  }
  RecordedResource resource(RecordedKind::kDeclaration);
  resource.elements = std::move(list);
  return NewResource(std::move(resource), declaration);
}

}  // namespace platform
