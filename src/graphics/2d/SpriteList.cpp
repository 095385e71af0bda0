/*
 * Keeps layout nodes in a doubly linked list of pooled entries between two sentinel entries, so
 * adding and unlinking never test for the ends. Each batch operation walks from head to tail and
 * acts only on entries whose mask passes Selects for the given mask and match kind. Update also
 * drops finished entries flagged for removal and counts down start delays. Draw collects only
 * nodes whose delay has run out, then has the manager sort and draw everything collected.
 */
#include "graphics/2d/SpriteList.h"

#include <new>

#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/SpriteManager.h"
#include "graphics/shader/ShaderLibrary.h"

namespace {

SpriteManager& Manager() { return SpriteManager::Instance(); }

}  // namespace

// With entry mask 0x3 and given mask 0x1, kMatchAny selects the entry but kMatchWithin does not
// (0x3 & 0x1 is 0x1, not 0x3); entry mask 0x1 with given mask 0x3 passes kMatchWithin. An unknown
// match kind selects nothing.
bool SpriteList::Selects(uint32_t entryMask, uint32_t mask, int32_t match) {
  switch (match) {
    case kMatchAny:
      return (entryMask & mask) != 0;
    case kMatchWithin:
      return (entryMask & mask) == entryMask;
    case kMatchEqual:
      return entryMask == mask;
    case kMatchAll:
      return true;
    default:
      return false;
  }
}

SpriteList* SpriteList::Create() {
  SpriteList* list = new (std::nothrow) SpriteList();
  if (list == nullptr) return nullptr;
  // The sentinels come from the same pool as real entries. If either is missing, the half-built
  // list is deleted, and its destructor passes both sentinel pointers back to the pool.
  list->head_ = Manager().TakeEntry();
  list->tail_ = Manager().TakeEntry();
  if (list->head_ == nullptr || list->tail_ == nullptr) {
    delete list;
    return nullptr;
  }
  *list->head_ = SpriteListEntry{list->head_->poolIndex, list->tail_, nullptr, 0, nullptr, 0, 0, 0};
  *list->tail_ = SpriteListEntry{list->tail_->poolIndex, nullptr, list->head_, 0, nullptr, 0, 0, 0};
  // The sentinels now link only to each other and keep nothing but their own pool indices.
  return list;
}

void SpriteList::Release() { delete this; }

SpriteList::~SpriteList() {
  // kMatchAll ignores the mask and empties the list before the sentinels go back.
  if (head_ != nullptr && tail_ != nullptr) Remove(0, kMatchAll);
  Manager().GiveEntry(head_);
  Manager().GiveEntry(tail_);
}

void SpriteList::Unlink(SpriteListEntry* entry) {
  entry->previous->next = entry->next;
  entry->next->previous = entry->previous;
  // node is cleared before the entry returns to the pool, so a reused entry does not carry the old
  // node.
  entry->node = nullptr;
  Manager().GiveEntry(entry);
}

bool SpriteList::Contains(const LayoutNode* node) const {
  for (SpriteListEntry* entry = head_->next; entry != tail_; entry = entry->next) {
    if (entry->node == node) return true;
  }
  return false;
}

int32_t SpriteList::Count() const {
  int32_t count = 0;
  for (SpriteListEntry* entry = head_->next; entry != tail_; entry = entry->next) ++count;
  return count;
}

void SpriteList::Add(LayoutNode* node, uint32_t mask, uint32_t flags, float startDelay) {
  if (node == nullptr) return;
  // kEntryOnce skips a node already present under any mask. Without it, the same node can sit in
  // several entries and is updated and collected once per entry.
  if ((flags & kEntryOnce) != 0 && Contains(node)) return;
  SpriteListEntry* entry = Manager().TakeEntry();
  if (entry == nullptr) return;
  entry->mask = mask;
  entry->node = node;
  entry->flags = flags;
  entry->delayCounter = 0;
  // Stored as 16.16 frames: 1.5 becomes 98304.
  entry->startDelay = static_cast<int32_t>(startDelay * 65536.0f);
  // Appended just before the tail, so list order is insertion order; an empty pool has already
  // dropped the node without notice.
  entry->next = tail_;
  entry->previous = tail_->previous;
  tail_->previous->next = entry;
  tail_->previous = entry;
}

void SpriteList::Remove(uint32_t mask, int32_t match) {
  for (SpriteListEntry* entry = head_->next; entry != tail_;) {
    // next is read first because Unlink hands the entry back to the pool.
    SpriteListEntry* next = entry->next;
    if (Selects(entry->mask, mask, match)) Unlink(entry);
    entry = next;
  }
}

void SpriteList::RemoveObject(LayoutNode* node) {
  for (SpriteListEntry* entry = head_->next; entry != tail_;) {
    SpriteListEntry* next = entry->next;
    if (entry->node == node) Unlink(entry);
    entry = next;
  }
}

void SpriteList::Reset(uint32_t mask, int32_t match) {
  ForEachSelected(mask, match, [](LayoutNode* node) { node->Reset(); });
}

void SpriteList::Update(uint32_t mask, int32_t match) {
  const int32_t step = Manager().GetFrameStepFixed();
  for (SpriteListEntry* entry = head_->next; entry != tail_;) {
    SpriteListEntry* next = entry->next;
    if (Selects(entry->mask, mask, match)) {
      // The finished test comes before the delay test, so a flagged node that has finished is
      // removed even during its start delay. With startDelay 2.0 and a frame step of 1.0, the
      // counter goes 0, 1.0, 2.0 over two calls, and the node's first Update comes on the third
      // call.
      if ((entry->flags & kEntryRemoveWhenFinished) != 0 && entry->node->IsFinished()) {
        Unlink(entry);
      } else if (entry->delayCounter < entry->startDelay) {
        entry->delayCounter += step;
      } else {
        entry->node->Update();
      }
    }
    entry = next;
  }
}

void SpriteList::Draw(RenderCore& core, uint32_t mask, int32_t match, int32_t sortKind) {
  SpriteManager& manager = Manager();
  for (SpriteListEntry* entry = head_->next; entry != tail_; entry = entry->next) {
    // Delayed entries are skipped, so a node is not drawn before its first Update.
    if (!Selects(entry->mask, mask, match) || entry->delayCounter < entry->startDelay) continue;
    entry->node->Collect();
  }
  // Sorting and drawing cover everything collected into the manager's draw array, which DrawBatch
  // then empties.
  manager.SortDraw(sortKind);
  manager.DrawBatch(core);
}

void SpriteList::SetTechniqueByName(const char* name, int32_t kind, uint32_t mask, int32_t match) {
  SetTechnique(ShaderLibrary::Instance().FindProgram(name), kind, mask, match);
}

void SpriteList::SetTechnique(int32_t technique, int32_t kind, uint32_t mask, int32_t match) {
  ForEachSelected(mask, match, [&](LayoutNode* node) { node->SetTechnique(technique, kind); });
}

void SpriteList::AddFrame(int32_t delta, uint32_t mask, int32_t match) {
  ForEachSelected(mask, match, [&](LayoutNode* node) { node->AddFrame(delta); });
}
void SpriteList::AddFrameInt(int32_t frames, uint32_t mask, int32_t match) {
  ForEachSelected(mask, match, [&](LayoutNode* node) { node->AddFrameInt(frames); });
}
void SpriteList::AddFrameRatio(float ratio, uint32_t mask, int32_t match) {
  ForEachSelected(mask, match, [&](LayoutNode* node) { node->AddFrameRatio(ratio); });
}
void SpriteList::AddFrameFloat(float frames, uint32_t mask, int32_t match) {
  ForEachSelected(mask, match, [&](LayoutNode* node) { node->AddFrameFloat(frames); });
}
void SpriteList::SetFrame(int32_t frame, uint32_t mask, int32_t match) {
  ForEachSelected(mask, match, [&](LayoutNode* node) { node->SetFrame(frame); });
}
void SpriteList::SetFrameInt(int32_t frames, uint32_t mask, int32_t match) {
  ForEachSelected(mask, match, [&](LayoutNode* node) { node->SetFrameInt(frames); });
}
void SpriteList::SetFrameRatio(float ratio, uint32_t mask, int32_t match) {
  ForEachSelected(mask, match, [&](LayoutNode* node) { node->SetFrameRatio(ratio); });
}
void SpriteList::SetFrameFloat(float frames, uint32_t mask, int32_t match) {
  ForEachSelected(mask, match, [&](LayoutNode* node) { node->SetFrameFloat(frames); });
}
void SpriteList::SetSpeed(int32_t speed, uint32_t mask, int32_t match) {
  ForEachSelected(mask, match, [&](LayoutNode* node) { node->SetSpeed(speed); });
}
void SpriteList::SetSpeedInt(int32_t speed, uint32_t mask, int32_t match) {
  ForEachSelected(mask, match, [&](LayoutNode* node) { node->SetSpeedInt(speed); });
}
void SpriteList::SetDuration(int32_t frames, uint32_t mask, int32_t match) {
  ForEachSelected(mask, match, [&](LayoutNode* node) { node->SetDuration(frames); });
}
void SpriteList::SetSpeedFloat(float speed, uint32_t mask, int32_t match) {
  ForEachSelected(mask, match, [&](LayoutNode* node) { node->SetSpeedFloat(speed); });
}

// Returns true when no entry is selected, so an empty list counts as finished.
bool SpriteList::IsFinished(uint32_t mask, int32_t match) const {
  for (SpriteListEntry* entry = head_->next; entry != tail_; entry = entry->next) {
    if (Selects(entry->mask, mask, match) && !entry->node->IsFinished()) return false;
  }
  return true;
}

void SpriteList::SetFlag(uint32_t flag, bool on, uint32_t mask, int32_t match) {
  ForEachSelected(mask, match, [&](LayoutNode* node) { node->SetFlag(flag, on); });
}
