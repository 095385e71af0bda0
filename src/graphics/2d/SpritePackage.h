#pragma once
// A sprite package: one compressed archive "<name>.emz" holding an "#EMB" container with two
// items named after the package, the texture pack "<name>.tex.emb" and the layout data
// "<name>.ems". Opening it binds both: a texture list is loaded from the pack and the layout data
// is checked, so that layouts and nodes can be built from it.
#include <cstdint>

#include "graphics/2d/LayoutData.h"

class File;
class LayoutNode;
class TextureList;

constexpr uint32_t kPackageFileFlags = 0x4000;  // read whole, decompressed

class SpritePackage {
 public:
  SpritePackage() = default;
  ~SpritePackage() { Release(); }
  SpritePackage(const SpritePackage&) = delete;
  SpritePackage& operator=(const SpritePackage&) = delete;

  // Reads directory + "\" + name + ".emz" and binds it; false (nothing kept) on failure.
  bool Open(const char* directory, const char* name);
  // Binds a container in memory, which must outlive the package; false when an item is missing,
  // the texture pack does not load or the layout data does not check.
  bool Bind(const void* data, uint32_t size, const char* name);
  void Release();

  const LayoutData* GetLayoutData() const { return layout_.IsBound() ? &layout_ : nullptr; }
  TextureList* GetTextureList() const { return textures_; }

 private:
  File* file_ = nullptr;
  LayoutData layout_;
  TextureList* textures_ = nullptr;
};

// Shows an unsigned value on the children of a node, units first: at least `minimum` and at most
// `maximum` digits; unused children are hidden (hide set) or show 0.
void LayoutSetNumber(LayoutNode* node, uint32_t value, int32_t minimum, int32_t maximum, bool hide);
