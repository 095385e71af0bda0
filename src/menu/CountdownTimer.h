#pragma once
// A countdown shown as two digits of seconds: "timer" while it runs, "timer_out" once the
// screen switches to it; paused at start, counted down one frame per update.
#include <cstdint>

class LayoutNode;
class MenuLayout;
class SpriteList;

constexpr int32_t kCountdownMaxFrames = 5999;

class CountdownTimer {
 public:
  CountdownTimer() = default;
  ~CountdownTimer() { Stop(); }
  CountdownTimer(const CountdownTimer&) = delete;
  CountdownTimer& operator=(const CountdownTimer&) = delete;

  // False (nothing kept) for more than 5999 frames, a missing layout or list, or a missing node.
  bool Start(MenuLayout* layout, SpriteList* list, int32_t frames, uint32_t mask);
  void Update();
  void Stop();
  // 0 shows "timer", 1 replaces it with "timer_out".
  void SetDisplay(int32_t state);
  // The remaining count back to the start value.
  void Restart() { remaining_ = start_; }
  // The remaining count lowered to a value when that is smaller, kept within 0 .. start value.
  void Lower(int32_t value);

  bool IsActive() const { return active_ != 0; }
  int32_t GetDisplay() const { return display_; }
  int32_t GetRemaining() const { return remaining_; }
  int32_t GetStart() const { return start_; }
  void SetPaused(bool paused) { paused_ = paused ? 1 : 0; }
  bool IsPaused() const { return paused_ != 0; }
  uint32_t GetMask() const { return mask_; }
  // The seconds shown: remaining frames / 60.
  int32_t GetShownSeconds() const { return remaining_ / 60; }

 private:
  int32_t active_ = 0;
  int32_t display_ = -1;
  int32_t start_ = 0;
  int32_t remaining_ = 0;
  int32_t paused_ = 1;
  SpriteList* list_ = nullptr;
  uint32_t mask_ = 0;
  LayoutNode* timer_ = nullptr;
  LayoutNode* timerOut_ = nullptr;
};
