#pragma once
// One card player's title picture or guild flag as a texture, decoded on demand from an entry
// of the title or guild-flag file of the user asset bank. Each entry is a compressed texture
// pack whose first texture is the picture; the object keeps the decompressed pack, which its
// texture list refers to, and never the bank's file data.
#include <cstdint>

class MemoryCodec;
class TextureList;
struct Texture;

class ProfileTexture {
 public:
  ProfileTexture() = default;
  // The texture list first, then the decompressed pack.
  virtual ~ProfileTexture();
  ProfileTexture(const ProfileTexture&) = delete;
  ProfileTexture& operator=(const ProfileTexture&) = delete;

  // Build from entry `id` of the title (resp. guild-flag) file; -1, an id outside the file, an
  // empty entry, a file not loaded yet or a pack that does not decode leave no texture list.
  void LoadTitle(int32_t id);
  void LoadGuildFlag(int32_t id);
  // A new guild flag, or null when it has no picture.
  static ProfileTexture* NewGuildFlag(int32_t id);
  // Build from entry `id` of a picture container held in memory (the same rules).
  void LoadFromContainer(const void* data, uint32_t size, int32_t id);

  bool IsUsable() const { return textures_ != nullptr; }
  TextureList* GetTextureList() const { return textures_; }
  // The picture: the list's first texture, or null.
  Texture* GetPicture() const;

 private:
  void Clear();

  MemoryCodec* codec_ = nullptr;
  TextureList* textures_ = nullptr;
};
