#pragma once
// The scrolling part of the end roll: up to four pictures move upwards through a window at a
// fixed speed; a picture whose bottom reaches the window's top is finished and frees its slot.
#include <cstdint>

struct EndRollRect {
  float left, top, right, bottom;
};

struct EndRollSlot {
  int32_t active;
  int32_t picture;  // texture index, -1 none
  EndRollRect rect;
  EndRollRect uv;  // u0, v0, u1, v1
};

class EndRollScroller {
 public:
  static constexpr int32_t kSlots = 4;

  void Reset(int32_t itemCount, float speed, float fadeHeight, const EndRollRect& window);
  // Into the first free slot; false (the item is dropped) when all four are in use.
  bool Add(int32_t picture, const EndRollRect& rect, const EndRollRect& uv);
  // Moves every active slot up by the speed and frees those that left the window.
  void Update();
  void Clear();

  int32_t GetItemCount() const { return itemCount_; }
  int32_t GetFinished() const { return finished_; }
  float GetSpeed() const { return speed_; }
  float GetFadeHeight() const { return fadeHeight_; }
  const EndRollRect& GetWindow() const { return window_; }
  const EndRollSlot& GetSlot(int32_t i) const { return slots_[i]; }
  int32_t ActiveCount() const;

 private:
  int32_t itemCount_ = 0;
  int32_t finished_ = 0;
  float speed_ = 0.0f;
  float fadeHeight_ = 0.0f;
  EndRollRect window_{};
  EndRollSlot slots_[kSlots] = {};
};
