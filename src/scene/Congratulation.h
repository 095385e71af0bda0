#pragma once
// The congratulation picture of the result scenes: its layout, the common textures and the
// character's picture pack. Once bound, the common list ends with the character's two pictures,
// which the layout reaches at the two indices after the common ones.
#include <cstdint>

#include "io/FileRef.h"

class TextureList;

class Congratulation {
 public:
  static constexpr char kLayoutPath[] = "Game\\Congratulation\\congratulation.ems";
  static constexpr char kCommonPath[] = "Game\\Congratulation\\congratulation.emb";

  Congratulation() = default;
  ~Congratulation() { Release(); }
  Congratulation(const Congratulation&) = delete;
  Congratulation& operator=(const Congratulation&) = delete;

  // The picture pack of a character ("...\Chara\Fnn.emb"; characters outside the roster use 0's).
  static const char* CharacterPackPath(int32_t character);

  // Requests the three files (read at once when synchronous is set, else by the loader thread).
  void Load(int32_t character, int32_t synchronous = 0);
  // 1 once all three files are loaded.
  int32_t IsLoaded();
  // The texture lists from the loaded packs; false when a list cannot be made.
  bool Bind();
  void Release();

  // 1 once a file of the three failed to load.
  int32_t HasFailed() const;
  // The path of the first failed file, or null.
  const char* FailedPath() const;

  const void* GetLayoutData() const { return layout_.GetData(); }
  int32_t GetLayoutSize() const { return layout_.GetSize(); }
  TextureList* GetCommonTextures() const { return common_; }
  TextureList* GetCharacterTextures() const { return character_; }

 private:
  FileRef layout_;
  FileRef commonPack_;
  FileRef characterPack_;
  const char* characterPath_ = nullptr;
  TextureList* character_ = nullptr;
  TextureList* common_ = nullptr;
  int32_t loaded_ = 0;
};
