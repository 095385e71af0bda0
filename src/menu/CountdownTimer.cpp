/*
 * Binds the "timer" and "timer_out" nodes and keeps a paused frame count for them. SetDisplay adds
 * or removes the nodes in the list with the stored mask, and Update ticks the count while unpaused
 * and writes it out as seconds. Lower lets a peer's count pull this one down.
 */
#include "menu/CountdownTimer.h"

#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/SpriteList.h"
#include "graphics/2d/SpritePackage.h"
#include "menu/MenuWidget.h"

bool CountdownTimer::Start(MenuLayout* layout, SpriteList* list, int32_t frames, uint32_t mask) {
  if (frames > kCountdownMaxFrames || layout == nullptr || list == nullptr) return false;
  Stop();
  // Negative frame counts become 0. The cap of 5999 shows as 5999/60 = 99 seconds, which still
  // fits in two digits.
  start_ = remaining_ = frames < 0 ? 0 : frames;
  paused_ = 1;
  display_ = -1;
  list_ = list;
  mask_ = mask;
  timer_ = BindPlainMenuNode(layout, "timer");
  timerOut_ = BindPlainMenuNode(layout, "timer_out");
  // A missing node undoes the partial bind, and the timer stays inactive.
  if (timer_ == nullptr || timerOut_ == nullptr) {
    Stop();
    return false;
  }
  active_ = 1;
  return true;
}

void CountdownTimer::Stop() {
  if (list_ != nullptr) {
    if (timer_ != nullptr) list_->RemoveObject(timer_);
    if (timerOut_ != nullptr) list_->RemoveObject(timerOut_);
  }
  ReleaseMenuNode(timer_);
  ReleaseMenuNode(timerOut_);
  active_ = 0;
  display_ = -1;
}

void CountdownTimer::SetDisplay(int32_t state) {
  if (!active_) return;
  if (state == -1) {
    list_->RemoveObject(timer_);
    list_->RemoveObject(timerOut_);
  } else if (state == 0) {
    // "timer" is added only when it is not already shown, so repeated 0 states do not add it
    // twice.
    if (display_ != 0) AddMenuNode(list_, timer_, mask_);
  } else if (state == 1) {
    list_->RemoveObject(timer_);
    AddMenuNode(list_, timerOut_, mask_);
  }
  display_ = state;
}

void CountdownTimer::Update() {
  if (!active_ || display_ == -1) return;
  // The decrement stops at 0, so a count of 1 becomes 0 and stays there.
  if (!paused_) remaining_ = remaining_ > 1 ? remaining_ - 1 : 0;
  LayoutNode* shown = display_ == 0 ? timer_ : timerOut_;
  // The count is written as whole seconds, so 125 frames show as 2.
  LayoutSetNumber(shown, static_cast<uint32_t>(remaining_ / 60), 1, 2, false);
}

void CountdownTimer::Lower(int32_t value) {
  if (value < remaining_) remaining_ = value;
  if (remaining_ < 0) remaining_ = 0;
  if (remaining_ > start_) remaining_ = start_;
}
