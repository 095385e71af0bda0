#pragma once
// A whole layout: one node tree per root element of ".ems" layout data, and every built node
// indexed by its element's index, so that nodes are found by index or by name.
#include <cstdint>

#include "graphics/2d/LayoutData.h"

class LayoutNode;
class TextureList;

class Layout {
 public:
  // Builds every root; null when one cannot be built (nothing is kept then).
  static Layout* Create(const LayoutData* data, TextureList* textures);

  virtual ~Layout();
  // Releases the trees and deletes the layout.
  virtual void Release();
  virtual void Reset();
  LayoutNode* FindNode(const char* name) const;
  LayoutNode* GetNode(int32_t index) const;
  int32_t FindNodeIndex(const char* name) const;
  int32_t GetRootCount() const { return rootCount_; }
  int32_t GetNodeCount() const { return elementCount_; }
  const LayoutData* GetData() const { return data_; }
  void SetTextureList(TextureList* textures);

 private:
  Layout() = default;
  void Index(LayoutNode* node);

  const LayoutData* data_ = nullptr;
  LayoutNode** nodes_ = nullptr;
  LayoutNode** roots_ = nullptr;
  int32_t rootCount_ = 0;
  int32_t elementCount_ = 0;
};

inline Layout* CreateLayout(const LayoutData* data, TextureList* textures) {
  return Layout::Create(data, textures);
}
