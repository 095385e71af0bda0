#pragma once
// A wait for another cabinet, counted in this cabinet's frames. It runs out only once its frames
// have passed and so has the time they stand for at 60 frames a second: a cabinet that plays its
// frames faster than that (unpaced, or catching up after a stall of its own) would otherwise give
// up on a peer that keeps the normal pace, or that its machine held up for a moment. At 60 frames
// a second the two measures agree and the wait runs out at its last frame.
#include <cstdint>

class PeerWait {
 public:
  static constexpr int32_t kFramesPerSecond = 60;

  // Begins a wait of `frames` frames, timed from now.
  void Start(int32_t frames);
  // Counts one frame of the wait; true once both its frames and their time have passed, and on
  // every frame after that.
  bool CountFrame();
  // The frames counted since Start.
  int32_t Frames() const { return counted_; }

 private:
  int32_t limit_ = 0;
  int32_t counted_ = 0;
  int64_t startedAt_ = 0;
};
