#pragma once
// The holders of the layout nodes a ranking row shows its values on, and the node operations the
// boards share. A binder never owns its nodes: the board's row or caption tree does. Binding a
// plain part freezes its sprite (it stays on the frame it is given), binding a placeholder hides
// it (a texture is drawn into its rectangle instead), and binding a digit strip walks a chain of
// nested nodes, units first.
#include <cstdint>

class LayoutNode;

class NodeBinder {
 public:
  virtual ~NodeBinder() = default;
  // 1 with the node stored and its sprite frozen; 0 for a null node.
  virtual int32_t Bind(LayoutNode* node);
  // Forgets the node; nothing is released.
  virtual void Unbind() { node_ = nullptr; }

  LayoutNode* Node() const { return node_; }
  bool IsBound() const { return node_ != nullptr; }

 protected:
  LayoutNode* node_ = nullptr;
};

class PlaceholderBinder : public NodeBinder {
 public:
  // 1 with the node stored and hidden; 0 for a null node.
  int32_t Bind(LayoutNode* node) override;
};

class DigitStripBinder : public NodeBinder {
 public:
  static constexpr int32_t kMaxDigits = 8;

  // count: 3, 5, 6, 7 or 8 nodes (larger counts are cut to 8).
  explicit DigitStripBinder(int32_t count) : count_(count > kMaxDigits ? kMaxDigits : count) {}
  // Digit 0 is the node's first child and digit k + 1 digit k's first child, each frozen. A chain
  // that ends early leaves the binder unbound (0), so every setter on it does nothing.
  int32_t Bind(LayoutNode* node) override;
  void Unbind() override;

  int32_t Count() const { return count_; }
  LayoutNode* Digit(int32_t k) const { return IsBound() && k >= 0 && k < count_ ? digits_[k] : nullptr; }

 private:
  int32_t count_;
  LayoutNode* digits_[kMaxDigits] = {};
};

// Sets (hide) or clears the hidden flag on the node and every node below it; null: nothing.
void SetNodeHidden(LayoutNode* node, bool hide);
// The same on the node and each of its following siblings, and below the first child of each.
void SetChainHidden(LayoutNode* node, bool hide);
// Hiding a part: the node itself and the chain of its children.
void SetPartHidden(LayoutNode* node, bool hide);
// Frame 0 on the subtree, the node's sprite running again, the subtree shown.
void RestartNode(LayoutNode* node);
// The frame on the subtree, the node's sprite frozen, the subtree shown.
void FreezeNodeAt(int32_t frame, LayoutNode* node);
// The node's own sprite on a frame (its children keep theirs); null or spriteless: nothing.
void SetOwnFrame(LayoutNode* node, int32_t frame);
// The node's own sprite frozen (on) or running (off).
void SetOwnFrozen(LayoutNode* node, bool frozen);
