#pragma once
// Records the game's button words frame by frame, or plays them back in their place. Four
// channels (held, pressed, released, repeat); a channel word holds player 0's twelve low game bits
// in bits 0-11 and player 1's in bits 12-23.
#include <cstdint>

#include "core/Result.h"
#include "input/RleWordBuffer.h"

class InputRecorder {
 public:
  enum Mode : int32_t { kIdle = 0, kPlayback = 2, kRecord = 3 };
  static constexpr int kChannels = 4;
  static constexpr int kWordsPerChannel = 10800;

  static InputRecorder& Instance();

  // Allocates the four buffers, stopping at the first failure; 0 or its code.
  Result Allocate();
  void Free();

  // Starts a new recording; its frames replace what was recorded before.
  void StartRecording();
  // Plays the recording from its first frame.
  void StartPlayback();
  void Stop();
  Mode GetMode() const { return mode_; }
  int GetPlaybackFrame() const { return playbackFrame_; }
  const RleWordBuffer& GetChannel(int channel) const { return channels_[channel]; }

  // The four words of the next frame of the playback, zeros unless playing back. Playback ends
  // after the last recorded frame.
  void ReadFrame(uint32_t out[kChannels]);
  // Appends one frame while recording.
  void WriteFrame(const uint32_t words[kChannels]);

 private:
  RleWordBuffer channels_[kChannels];
  Mode mode_ = kIdle;
  int32_t playbackFrame_ = 0;
};
