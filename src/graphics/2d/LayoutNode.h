#pragma once
// A node of a layout tree: one element of ".ems" layout data with its sprite (when the element
// has a sprite record), its children and its own transform. Nodes come from the sprite
// manager's pool; updating a node evaluates its subtree through the transform stack, with the
// node's anchor chosen by its flags.
#include <cstdint>

#include "core/Result.h"
#include "graphics/2d/LayoutData.h"
#include "graphics/2d/SpriteTransform.h"

class RenderCore;
class Sprite;
class TextureList;

// Node flags.
constexpr uint32_t kNodeAnchorLeft = 0x100;
constexpr uint32_t kNodeAnchorRight = 0x200;
constexpr uint32_t kNodeAnchorTop = 0x400;
constexpr uint32_t kNodeAnchorBottom = 0x800;
constexpr uint32_t kNodeHidden = 0x10000;
constexpr uint32_t kNodeOwnTransform = 0x20000;

class LayoutNode {
 public:
  virtual ~LayoutNode() = default;
  // Releases the children and the sprite and gives the node back to the pool.
  virtual void Release();
  // A copy of the subtree from the pool; null when a pool runs out (nothing is kept then).
  virtual LayoutNode* Clone() const;
  virtual void Reset();
  virtual void Update();
  // Begin2D, the subtree's visible sprites one by one, End2D.
  virtual void Draw(RenderCore& core);

  int32_t GetChildCount() const;
  LayoutNode* GetChild(int32_t i) const;
  LayoutNode* FindChild(const char* name) const;
  LayoutNode* FindDescendant(const char* name) const;
  LayoutNode* GetNextSibling() const { return next_; }
  LayoutNode* GetParent() const { return parent_; }
  Sprite* GetSprite() const { return sprite_; }
  SpriteTransform& GetTransform() { return transform_; }
  const char* GetName() const { return record_ != nullptr ? record_->name : nullptr; }
  const LayoutData* GetData() const { return data_; }
  const EmsElement* GetRecord() const { return record_; }
  int32_t GetPoolIndex() const { return poolIndex; }

  void SetTextureList(TextureList* list);
  void SetTechniqueByName(const char* name, int32_t kind);
  void SetTechnique(int32_t technique, int32_t kind);

  void AddFrame(int32_t delta);
  void AddFrameInt(int32_t frames);
  void AddFrameRatio(float ratio);
  void AddFrameFloat(float frames);
  void SetFrame(int32_t frame);
  void SetFrameInt(int32_t frames);
  void SetFrameRatio(float ratio);
  void SetFrameFloat(float frames);
  void SetSpeed(int32_t speed);
  void SetSpeedInt(int32_t speed);
  void SetDuration(int32_t frames);
  void SetSpeedFloat(float speed);

  // True when the sprite (if any) and every child report finished.
  bool IsFinished() const;
  uint32_t GetFlags() const { return flags_; }
  void SetFlag(uint32_t flag, bool on) {
    if (on) flags_ |= flag; else flags_ &= ~flag;
  }
  void AddFlags(uint32_t bits) { flags_ |= bits; }
  void RemoveFlags(uint32_t bits) { flags_ &= ~bits; }

  // Builds the node of element `index` and its subtree; 0x80000002 for an index out of range,
  // 0x80000003 when a pool runs out.
  Result Build(const LayoutData* data, int32_t index, TextureList* textures);
  // Appends the visible sprites of the subtree to the manager's draw array.
  void Collect() const;
  // Visits the subtree for the single-sprite draw.
  void DrawSubtree(RenderCore& core, struct SpriteRenderState* previous) const;

  int32_t poolIndex = -1;

 private:
  void Unlink();
  template <typename Op>
  void ForEachSprite(Op op);

  const LayoutData* data_ = nullptr;
  const EmsElement* record_ = nullptr;
  uint32_t flags_ = 0;
  LayoutNode* firstChild_ = nullptr;
  LayoutNode* next_ = nullptr;
  LayoutNode* parent_ = nullptr;
  Sprite* sprite_ = nullptr;
  SpriteTransform transform_;
};

// A node of element `index` from the pool, or null (the node is given back).
LayoutNode* CreateLayoutNode(const LayoutData* data, int32_t index, TextureList* textures);
LayoutNode* CreateLayoutNodeByName(const LayoutData* data, const char* name, TextureList* textures);
// The element index of a name over 32 characters, or -1.
int32_t LayoutFindElement(const LayoutData* data, const char* name);
