/*
 * Moves up to four pictures up through a window: Reset stores the roll's parameters and empties
 * the slots, Add takes the first free slot, and Update scrolls the active slots and retires them.
 */
#include "scene/endroll/EndRollScroller.h"

void EndRollScroller::Reset(int32_t itemCount, float speed, float fadeHeight,
                            const EndRollRect& window) {
  itemCount_ = itemCount;
  finished_ = 0;
  speed_ = speed;
  fadeHeight_ = fadeHeight;
  window_ = window;
  Clear();
}

void EndRollScroller::Clear() {
  for (EndRollSlot& slot : slots_) slot = EndRollSlot{0, -1, {}, {}};
}

bool EndRollScroller::Add(int32_t picture, const EndRollRect& rect, const EndRollRect& uv) {
  for (EndRollSlot& slot : slots_) {
    if (slot.active != 0) continue;
    slot = EndRollSlot{1, picture, rect, uv};
    return true;
  }
  return false;
}

void EndRollScroller::Update() {
  for (EndRollSlot& slot : slots_) {
    if (slot.active == 0) continue;
    slot.rect.top -= speed_;
    slot.rect.bottom -= speed_;
    // A slot counts as finished only once its bottom has passed the window's top, so the picture
    // has fully left before its slot is freed for the next item.
    if (slot.rect.bottom <= window_.top) {
      slot.active = 0;
      slot.picture = -1;
      ++finished_;
    }
  }
}

int32_t EndRollScroller::ActiveCount() const {
  int32_t count = 0;
  for (const EndRollSlot& slot : slots_) count += slot.active != 0 ? 1 : 0;
  return count;
}
