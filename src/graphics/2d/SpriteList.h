#pragma once
// A draw list of layout-node subtrees. Owners (HUD parts, menus, scenes) add nodes with a mask,
// then update and draw them by mask each frame. Entries come from the sprite manager's pool and
// lie between two sentinel entries in insertion order.
#include <cstdint>

class LayoutNode;
class RenderCore;

// Entry flags.
constexpr uint32_t kEntryRemoveWhenFinished = 0x1;
constexpr uint32_t kEntryOnce = 0x2;

// Match kinds (entry mask e, given mask m).
constexpr int32_t kMatchAny = 0;     // e AND m is not zero
constexpr int32_t kMatchWithin = 1;  // e AND m equals e
constexpr int32_t kMatchEqual = 2;   // e equals m
constexpr int32_t kMatchAll = 3;     // every entry

struct SpriteListEntry {
  int32_t poolIndex = -1;
  SpriteListEntry* next = nullptr;
  SpriteListEntry* previous = nullptr;
  uint32_t mask = 0;
  LayoutNode* node = nullptr;
  uint32_t flags = 0;
  int32_t delayCounter = 0;  // 16.16 frames
  int32_t startDelay = 0;    // 16.16 frames
};

class SpriteList {
 public:
  // A list with its two sentinels; null when the entry pool cannot give them.
  static SpriteList* Create();

  // Deletes the list.
  virtual void Release();
  // Gives every entry and both sentinels back.
  virtual ~SpriteList();
  virtual void Add(LayoutNode* node, uint32_t mask, uint32_t flags, float startDelay);
  virtual void Remove(uint32_t mask, int32_t match);
  virtual void RemoveObject(LayoutNode* node);
  virtual void Reset(uint32_t mask, int32_t match);
  virtual void Update(uint32_t mask, int32_t match);
  virtual void Draw(RenderCore& core, uint32_t mask, int32_t match, int32_t sortKind);
  void SetTechniqueByName(const char* name, int32_t kind, uint32_t mask, int32_t match);
  void SetTechnique(int32_t technique, int32_t kind, uint32_t mask, int32_t match);
  void AddFrame(int32_t delta, uint32_t mask, int32_t match);
  void AddFrameInt(int32_t frames, uint32_t mask, int32_t match);
  void AddFrameRatio(float ratio, uint32_t mask, int32_t match);
  void AddFrameFloat(float frames, uint32_t mask, int32_t match);
  void SetFrame(int32_t frame, uint32_t mask, int32_t match);
  void SetFrameInt(int32_t frames, uint32_t mask, int32_t match);
  void SetFrameRatio(float ratio, uint32_t mask, int32_t match);
  void SetFrameFloat(float frames, uint32_t mask, int32_t match);
  void SetSpeed(int32_t speed, uint32_t mask, int32_t match);
  void SetSpeedInt(int32_t speed, uint32_t mask, int32_t match);
  void SetDuration(int32_t frames, uint32_t mask, int32_t match);
  void SetSpeedFloat(float speed, uint32_t mask, int32_t match);
  bool IsFinished(uint32_t mask, int32_t match) const;
  void SetFlag(uint32_t flag, bool on, uint32_t mask, int32_t match);
  bool Contains(const LayoutNode* node) const;
  int32_t Count() const;

  // Every selected entry's node, in list order.
  template <typename Op>
  void ForEachSelected(uint32_t mask, int32_t match, Op op) const {
    for (SpriteListEntry* entry = head_->next; entry != tail_; entry = entry->next) {
      if (Selects(entry->mask, mask, match)) op(entry->node);
    }
  }
  static bool Selects(uint32_t entryMask, uint32_t mask, int32_t match);

 private:
  SpriteList() = default;
  void Unlink(SpriteListEntry* entry);

  SpriteListEntry* head_ = nullptr;
  SpriteListEntry* tail_ = nullptr;
};
