/*
 * Builds trees of layout nodes from checked layout data, one node per element. Each node may carry
 * a sprite made from the element's sprite record and has a singly linked list of children. Nodes
 * come from and go back to the sprite manager's pool. Build, Reset and Update push a transform
 * before the node's sprite combines its own, keep it pushed while the children run so they inherit
 * it, then pop it; Bind's depth bound keeps these pushes within the transform stack. Collect and
 * DrawSubtree visit nodes in pre-order, so a parent's sprite comes before its children's.
 */
#include "graphics/2d/LayoutNode.h"

#include "graphics/2d/Sprite.h"
#include "graphics/2d/SpriteManager.h"
#include "graphics/shader/ShaderLibrary.h"

namespace {

SpriteManager& Manager() { return SpriteManager::Instance(); }

}  // namespace

int32_t LayoutFindElement(const LayoutData* data, const char* name) {
  return data != nullptr ? data->FindElement(name) : -1;
}

LayoutNode* CreateLayoutNode(const LayoutData* data, int32_t index, TextureList* textures) {
  LayoutNode* node = Manager().TakeNode();
  if (node == nullptr) return nullptr;
  // A failed Build may already have linked children. Release returns them and the node to the
  // pool.
  if (node->Build(data, index, textures) != kOk) {
    node->Release();
    return nullptr;
  }
  return node;
}

LayoutNode* CreateLayoutNodeByName(const LayoutData* data, const char* name, TextureList* textures) {
  const int32_t index = LayoutFindElement(data, name);
  if (index < 0) return nullptr;
  return CreateLayoutNode(data, index, textures);
}

Result LayoutNode::Build(const LayoutData* data, int32_t index, TextureList* textures) {
  if (data == nullptr || index < 0 || index >= data->ElementCount()) return kErrBadData;
  data_ = data;
  record_ = data->Element(index);
  flags_ = record_->flags;
  // Links are cleared first, so a Release after a partial build frees only what was linked.
  firstChild_ = next_ = parent_ = nullptr;
  sprite_ = nullptr;
  transform_.Reset();
  SpriteManager& manager = Manager();
  manager.PushTransform();
  Result result = kOk;
  if (record_->sprite != 0) {
    const auto* spriteRecord = reinterpret_cast<const EmsSprite*>(data->At(record_->sprite));
    // A sprite that cannot be made fails the node with kErrOutOfMemory, and no children are built.
    sprite_ = CreateSprite(data, spriteRecord->index, textures);
    if (sprite_ == nullptr) result = kErrOutOfMemory;
    else sprite_->CombineTransform();
  }
  LayoutNode* last = nullptr;
  for (int32_t link = record_->firstChild; result == kOk && link != 0;) {
    // Bind has checked every link, so childRecord is never null here.
    const EmsElement* childRecord = data->ElementAt(link);
    LayoutNode* child = CreateLayoutNode(data, childRecord->index, textures);
    if (child == nullptr) {
      result = kErrOutOfMemory;
      break;
    }
    child->parent_ = this;
    // Children are appended at the tail, keeping the data's sibling order.
    if (last == nullptr) firstChild_ = child; else last->next_ = child;
    last = child;
    link = childRecord->nextSibling;
  }
  // Popped on every path, success or failure, so pushes and pops stay balanced.
  manager.PopTransform();
  return result;
}

void LayoutNode::Release() {
  for (LayoutNode* child = firstChild_; child != nullptr;) {
    // next is read before the child's Release clears its links.
    LayoutNode* next = child->next_;
    child->Release();
    child = next;
  }
  if (sprite_ != nullptr) sprite_->Release();
  // Only this node's own fields are cleared. Its parent's child list is not changed.
  Unlink();
  Manager().GiveNode(this);
}

void LayoutNode::Unlink() {
  firstChild_ = next_ = parent_ = nullptr;
  sprite_ = nullptr;
  data_ = nullptr;
  record_ = nullptr;
}

LayoutNode* LayoutNode::Clone() const {
  LayoutNode* copy = Manager().TakeNode();
  if (copy == nullptr) return nullptr;
  copy->data_ = data_;
  copy->record_ = record_;
  copy->flags_ = flags_;
  copy->transform_ = transform_;
  copy->firstChild_ = copy->next_ = copy->parent_ = nullptr;
  copy->sprite_ = nullptr;
  bool failed = false;
  if (sprite_ != nullptr) {
    // The sprite is cloned rather than shared, so each copy animates on its own.
    copy->sprite_ = sprite_->Clone();
    failed = copy->sprite_ == nullptr;
  }
  LayoutNode* last = nullptr;
  for (LayoutNode* child = firstChild_; !failed && child != nullptr; child = child->next_) {
    LayoutNode* childCopy = child->Clone();
    if (childCopy == nullptr) {
      failed = true;
      break;
    }
    childCopy->parent_ = copy;
    if (last == nullptr) copy->firstChild_ = childCopy; else last->next_ = childCopy;
    last = childCopy;
  }
  if (failed) {
    // Release frees the child copies already linked and the sprite clone.
    copy->Release();
    return nullptr;
  }
  return copy;
}

void LayoutNode::Reset() {
  // A pooled node that is not built has no record, and Reset leaves it alone.
  if (record_ == nullptr) return;
  // Flags go back to the record's values, undoing any change made at run time.
  flags_ = record_->flags;
  transform_.Reset();
  SpriteManager& manager = Manager();
  manager.PushTransform();
  if (sprite_ != nullptr) {
    sprite_->Reset();
    sprite_->CombineTransform();
  }
  for (LayoutNode* child = firstChild_; child != nullptr; child = child->next_) child->Reset();
  manager.PopTransform();
}

void LayoutNode::Update() {
  SpriteManager& manager = Manager();
  SpriteTransform& top = manager.PushTransform();
  // The node's transform applies only when kNodeOwnTransform is set. The anchor offsets are set
  // either way.
  if ((flags_ & kNodeOwnTransform) != 0) top.Combine(transform_);
  // Left beats right and top beats bottom; with neither flag, the anchor is the centre. Children
  // inherit this top while it stays pushed.
  if ((flags_ & kNodeAnchorLeft) != 0) top.offsetX = manager.AnchorLeft();
  else if ((flags_ & kNodeAnchorRight) != 0) top.offsetX = manager.AnchorRight();
  else top.offsetX = manager.AnchorCentreX();
  if ((flags_ & kNodeAnchorTop) != 0) top.offsetY = manager.AnchorTop();
  else if ((flags_ & kNodeAnchorBottom) != 0) top.offsetY = manager.AnchorBottom();
  else top.offsetY = manager.AnchorCentreY();
  if (sprite_ != nullptr) {
    sprite_->Update();
    sprite_->CombineTransform();
  }
  for (LayoutNode* child = firstChild_; child != nullptr; child = child->next_) child->Update();
  manager.PopTransform();
}

void LayoutNode::Collect() const {
  SpriteManager& manager = Manager();
  // kNodeHidden skips only this node's sprite; its children are still collected.
  if ((flags_ & kNodeHidden) == 0 && sprite_ != nullptr && sprite_->IsVisible()) {
    manager.AppendToDraw(sprite_);
  }
  for (LayoutNode* child = firstChild_; child != nullptr; child = child->next_) child->Collect();
}

void LayoutNode::DrawSubtree(RenderCore& core, SpriteRenderState* previous) const {
  if ((flags_ & kNodeHidden) == 0 && sprite_ != nullptr && sprite_->IsVisible()) {
    Manager().DrawSingle(core, *sprite_, previous);
  }
  for (LayoutNode* child = firstChild_; child != nullptr; child = child->next_) {
    child->DrawSubtree(core, previous);
  }
}

void LayoutNode::Draw(RenderCore& core) {
  SpriteManager& manager = Manager();
  manager.Begin2D(core);
  // One state is threaded through the whole subtree, starting from NoSpriteState for the first
  // sprite drawn.
  SpriteRenderState previous = NoSpriteState();
  DrawSubtree(core, &previous);
  manager.End2D(core);
}

int32_t LayoutNode::GetChildCount() const {
  int32_t count = 0;
  for (LayoutNode* child = firstChild_; child != nullptr; child = child->next_) ++count;
  return count;
}

LayoutNode* LayoutNode::GetChild(int32_t i) const {
  LayoutNode* child = firstChild_;
  for (; child != nullptr && i > 0; --i) child = child->next_;
  // A negative i, or one past the last child, gives null. Example: with 3 children, i = 3 ends
  // with child null and i 0.
  return i == 0 ? child : nullptr;
}

LayoutNode* LayoutNode::FindChild(const char* name) const {
  if (name == nullptr) return nullptr;
  // Direct children only; the node itself is not compared.
  for (LayoutNode* child = firstChild_; child != nullptr; child = child->next_) {
    if (LayoutNameEquals(child->GetName(), name)) return child;
  }
  return nullptr;
}

LayoutNode* LayoutNode::FindDescendant(const char* name) const {
  if (name == nullptr) return nullptr;
  for (LayoutNode* child = firstChild_; child != nullptr; child = child->next_) {
    if (LayoutNameEquals(child->GetName(), name)) return child;
    // Depth-first: a child's whole subtree is searched before the next sibling, so the first match
    // in pre-order wins.
    if (LayoutNode* found = child->FindDescendant(name)) return found;
  }
  return nullptr;
}

template <typename Op>
void LayoutNode::ForEachSprite(Op op) {
  // Pre-order over the node and all its descendants.
  if (sprite_ != nullptr) op(*sprite_);
  for (LayoutNode* child = firstChild_; child != nullptr; child = child->next_) {
    child->ForEachSprite(op);
  }
}

void LayoutNode::SetTextureList(TextureList* list) {
  ForEachSprite([&](Sprite& s) { s.SetTextureList(list); });
}
void LayoutNode::SetTechniqueByName(const char* name, int32_t kind) {
  SetTechnique(ShaderLibrary::Instance().FindProgram(name), kind);
}
void LayoutNode::SetTechnique(int32_t technique, int32_t kind) {
  ForEachSprite([&](Sprite& s) { s.SetTechnique(technique, kind); });
}
void LayoutNode::AddFrame(int32_t delta) { ForEachSprite([&](Sprite& s) { s.AddFrame(delta); }); }
void LayoutNode::AddFrameInt(int32_t frames) {
  ForEachSprite([&](Sprite& s) { s.AddFrameInt(frames); });
}
void LayoutNode::AddFrameRatio(float ratio) {
  ForEachSprite([&](Sprite& s) { s.AddFrameRatio(ratio); });
}
void LayoutNode::AddFrameFloat(float frames) {
  ForEachSprite([&](Sprite& s) { s.AddFrameFloat(frames); });
}
void LayoutNode::SetFrame(int32_t frame) { ForEachSprite([&](Sprite& s) { s.SetFrame(frame); }); }
void LayoutNode::SetFrameInt(int32_t frames) {
  ForEachSprite([&](Sprite& s) { s.SetFrameInt(frames); });
}
void LayoutNode::SetFrameRatio(float ratio) {
  ForEachSprite([&](Sprite& s) { s.SetFrameRatio(ratio); });
}
void LayoutNode::SetFrameFloat(float frames) {
  ForEachSprite([&](Sprite& s) { s.SetFrameFloat(frames); });
}
void LayoutNode::SetSpeed(int32_t speed) { ForEachSprite([&](Sprite& s) { s.SetSpeed(speed); }); }
void LayoutNode::SetSpeedInt(int32_t speed) {
  ForEachSprite([&](Sprite& s) { s.SetSpeedInt(speed); });
}
void LayoutNode::SetDuration(int32_t frames) {
  ForEachSprite([&](Sprite& s) { s.SetDuration(frames); });
}
void LayoutNode::SetSpeedFloat(float speed) {
  ForEachSprite([&](Sprite& s) { s.SetSpeedFloat(speed); });
}

bool LayoutNode::IsFinished() const {
  // True only when this node's sprite and every descendant's sprite have finished. A subtree with
  // no sprites counts as finished.
  if (sprite_ != nullptr && !sprite_->IsFinished()) return false;
  for (LayoutNode* child = firstChild_; child != nullptr; child = child->next_) {
    if (!child->IsFinished()) return false;
  }
  return true;
}
