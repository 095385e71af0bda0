/*
 * Builds one node tree per root element of checked layout data and fills a flat table, indexed by
 * element index, with every built node. FindNode and GetNode can then reach a node by name or
 * index without walking the trees. Each root tree is owned through its root node and returned to
 * the sprite manager's pool when the layout is released.
 */
#include "graphics/2d/Layout.h"

#include <new>

#include "graphics/2d/LayoutNode.h"

Layout* Layout::Create(const LayoutData* data, TextureList* textures) {
  if (data == nullptr || !data->IsBound()) return nullptr;
  Layout* layout = new (std::nothrow) Layout();
  if (layout == nullptr) return nullptr;
  layout->data_ = data;
  layout->rootCount_ = data->RootCount();
  layout->elementCount_ = data->ElementCount();
  // Both tables are value-initialised to null and hold at least one entry. An element reached by
  // no root keeps a null entry, so GetNode returns null for it.
  layout->nodes_ = new (std::nothrow) LayoutNode*[layout->elementCount_ > 0 ? layout->elementCount_ : 1]();
  layout->roots_ = new (std::nothrow) LayoutNode*[layout->rootCount_ > 0 ? layout->rootCount_ : 1]();
  if (layout->nodes_ == nullptr || layout->roots_ == nullptr) {
    // The destructor copes with null tables, so a failed allocation only deletes the partial
    // layout.
    delete layout;
    return nullptr;
  }
  for (int32_t r = 0; r < layout->rootCount_; ++r) {
    LayoutNode* root = CreateLayoutNode(data, r, textures);
    if (root == nullptr) {
      // Release frees the roots built so far (the later entries are still null) and both tables.
      layout->Release();
      return nullptr;
    }
    layout->roots_[r] = root;
    // Indexing follows each root, so a later root overwrites the entries of elements it shares
    // with an earlier tree. If root 1 also sits under root 0, nodes_[1] ends up as root 1's own
    // node.
    layout->Index(root);
  }
  return layout;
}

void Layout::Index(LayoutNode* node) {
  // Bind bounds the tree depth, so this recursion stays shallow.
  nodes_[node->GetRecord()->index] = node;
  for (LayoutNode* child = node->GetChild(0); child != nullptr; child = child->GetNextSibling()) {
    Index(child);
  }
}

Layout::~Layout() {
  // The roots own their trees (a root element may also appear inside another root's tree: its
  // node there is a separate copy).
  if (roots_ != nullptr) {
    for (int32_t r = 0; r < rootCount_; ++r) {
      if (roots_[r] != nullptr) roots_[r]->Release();
    }
  }
  delete[] roots_;
  delete[] nodes_;
}

void Layout::Release() { delete this; }

void Layout::Reset() {
  for (int32_t r = 0; r < rootCount_; ++r) {
    if (roots_[r] != nullptr) roots_[r]->Reset();
  }
}

LayoutNode* Layout::FindNode(const char* name) const { return GetNode(FindNodeIndex(name)); }

LayoutNode* Layout::GetNode(int32_t index) const {
  // A negative index, such as FindNodeIndex's -1 for an unknown name, gives null.
  if (index < 0 || index >= elementCount_) return nullptr;
  return nodes_[index];
}

int32_t Layout::FindNodeIndex(const char* name) const { return LayoutFindElement(data_, name); }

void Layout::SetTextureList(TextureList* textures) {
  for (int32_t r = 0; r < rootCount_; ++r) {
    if (roots_[r] != nullptr) roots_[r]->SetTextureList(textures);
  }
}
