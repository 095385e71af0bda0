/*
 * Holds one run-length buffer per channel for the single recorder, and InputManager calls
 * ReadFrame or WriteFrame once per frame according to the mode. Every channel gets one push per
 * recorded frame, so channel 0's push count serves as the recording's length.
 */
#include "input/InputRecorder.h"

InputRecorder& InputRecorder::Instance() {
  static InputRecorder recorder;
  return recorder;
}

Result InputRecorder::Allocate() {
  for (RleWordBuffer& channel : channels_) {
    Result result = channel.Allocate(kWordsPerChannel);
    if (result != kOk) return result;
  }
  return kOk;
}

void InputRecorder::Free() {
  for (RleWordBuffer& channel : channels_) channel.Free();
  mode_ = kIdle;
  playbackFrame_ = 0;
}

void InputRecorder::StartRecording() {
  for (RleWordBuffer& channel : channels_) channel.Rewind();
  mode_ = kRecord;
}

void InputRecorder::StartPlayback() {
  playbackFrame_ = 0;
  // An empty recording cannot be played, so the mode falls back to idle.
  mode_ = channels_[0].GetFramesPushed() > 0 ? kPlayback : kIdle;
}

void InputRecorder::Stop() {
  mode_ = kIdle;
  playbackFrame_ = 0;
}

// Frame i of the playback is the i-th pushed value, which GetAt counts from 1.
void InputRecorder::ReadFrame(uint32_t out[kChannels]) {
  if (mode_ != kPlayback) {
    for (int k = 0; k < kChannels; ++k) out[k] = 0;
    return;
  }
  for (int k = 0; k < kChannels; ++k) out[k] = channels_[k].GetAt(playbackFrame_ + 1);
  ++playbackFrame_;
  // Stopping after the last frame makes later reads return zeros. For example, with three recorded
  // frames, the third read ends playback.
  if (playbackFrame_ >= channels_[0].GetFramesPushed()) Stop();
}

void InputRecorder::WriteFrame(const uint32_t words[kChannels]) {
  if (mode_ != kRecord) return;
  for (int k = 0; k < kChannels; ++k) channels_[k].Push(words[k]);
}
