/*
 * Manages one device texture for rendered text. Create makes and clears it, and Lock and Unlock
 * expose level 0 as 32-bit pixels. Upload hands the texture to a one-entry TextureList, after
 * which the list owns it and texture_ only mirrors the list's texture. The destructor releases
 * whichever of the two owns it.
 */
#include "graphics/font/TextTexture.h"

#include <cstring>

#include "graphics/render/Renderer.h"
#include "graphics/resource/Texture.h"
#include "graphics/resource/TextureList.h"

namespace {

constexpr Result kTextureFailure = 1;

// Releases only a non-zero id and only while a device exists, but always zeroes the id, so it is
// not released twice.
void ReleaseTexture(platform::ObjectId* texture) {
  platform::Device* device = Renderer::Instance().device;
  if (*texture != 0 && device != nullptr) device->ReleaseObject(*texture);
  *texture = 0;
}

}  // namespace

TextTexture::~TextTexture() {
  if (list_ == nullptr) {
    ReleaseTexture(&texture_);
  } else {
    delete list_;
  }
}

void TextTexture::GetSize(uint32_t* width, uint32_t* height) const {
  *width = width_;
  *height = height_;
}

// One level: only level 0 is ever written, and a mip chain left unwritten would be sampled as
// garbage by any draw that filters between levels.
Result TextTexture::Create(Renderer& renderer, uint32_t width, uint32_t height) {
  platform::Device* device = renderer.device;
  if (device == nullptr || texture_ != 0 ||
      device->CreateTexture(width, height, 1, 0, platform::kFmtA8R8G8B8, platform::kPoolManaged,
                            &texture_) < 0 ||
      texture_ == 0) {
    texture_ = 0;
    return kTextureFailure;
  }
  width_ = width;
  height_ = height;
  uint32_t* pixels = nullptr;
  uint32_t pitch = 0;
  if (Lock(&pixels, &pitch) != kOk) return kTextureFailure;
  for (uint32_t row = 0; row < height_; ++row) {
    // pitch counts pixels, so row r starts at pixels + r x pitch; width_ x 4 bytes clears only the
    // used part of each row.
    std::memset(pixels + static_cast<size_t>(row) * pitch, 0, static_cast<size_t>(width_) * 4);
  }
  return Unlock();
}

Result TextTexture::Lock(uint32_t** pixels, uint32_t* pitch) {
  platform::Device* device = Renderer::Instance().device;
  platform::LockedRect locked{};
  if (device == nullptr || texture_ == 0 || device->LockRect(texture_, 0, &locked, 0) < 0 ||
      locked.bits == nullptr) {
    return kTextureFailure;
  }
  *pixels = static_cast<uint32_t*>(locked.bits);
  *pitch = static_cast<uint32_t>(locked.pitch) / 4;
  return kOk;
}

Result TextTexture::Unlock() {
  platform::Device* device = Renderer::Instance().device;
  if (device == nullptr || device->UnlockRect(texture_, 0) < 0) return kTextureFailure;
  return kOk;
}

Result TextTexture::Upload() {
  TextureList* list = TextureList::Create();
  if (list == nullptr || list->AddExisting(texture_, width_, height_) != kOk) {
    // On failure both the list and this object's texture reference go, leaving texture_ 0.
    delete list;
    ReleaseTexture(&texture_);
    return kTextureFailure;
  }
  list_ = list;
  // The list's entry holds its own reference now; ours goes, so the list owns the texture.
  ReleaseTexture(&texture_);
  texture_ = list->At(0)->texture;
  return kOk;
}
