#pragma once
// A texture that holds one rendered text: white pixels whose alpha is the glyph coverage. Once
// uploaded it is a one-entry TextureList that 2D code draws like any other texture.
#include <cstdint>

#include "core/Result.h"
#include "platform/video/Device.h"

class Renderer;
class TextureList;

class TextTexture {
 public:
  TextTexture() = default;
  // Without a list the texture is released; with one the list goes, releasing the texture.
  virtual ~TextTexture();
  TextTexture(const TextTexture&) = delete;
  TextTexture& operator=(const TextTexture&) = delete;

  // The list holding the texture (null until Upload).
  virtual TextureList* GetTexture() const { return list_; }
  virtual void GetSize(uint32_t* width, uint32_t* height) const;
  // An A8R8G8B8 texture of the size in the managed pool, every pixel 0; 1 when it cannot be made
  // or cleared.
  virtual Result Create(Renderer& renderer, uint32_t width, uint32_t height);
  // Level 0: the pixels and the pitch in pixels.
  virtual Result Lock(uint32_t** pixels, uint32_t* pitch);
  virtual Result Unlock();
  // Puts the texture into a new TextureList (stored size = its size); non-zero on failure, with
  // texture and list released.
  virtual Result Upload();

  platform::ObjectId DeviceTexture() const { return texture_; }

 private:
  TextureList* list_ = nullptr;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  platform::ObjectId texture_ = 0;
};
