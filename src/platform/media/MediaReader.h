#pragma once
// Reads a movie file (an ASF container, as the game's ".wmv" movies are) through FFmpeg: the
// first video stream becomes frames of 32-bit BGRX pixels at the stream's frame size, rows
// bottom-up and packed (width * 4 bytes a row); the first audio stream, when there is one,
// becomes 48000 Hz stereo float samples. The reader decodes on the caller's thread, one unit at
// a time, so its results depend only on the file.
//
// The file is outside data: anything the container or the codecs refuse is rejected with a
// result code at Open, and broken packets later on are skipped.
#include <cstdint>

#include "core/Result.h"
#include "platform/media/MediaSource.h"

struct AVFormatContext;
struct AVIOContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct SwrContext;

namespace platform {

// Result words of the media layer.
constexpr Result kMediaErrFileNotFound = ResultCode(0x80070002u);
constexpr Result kMediaErrInvalidFormat = ResultCode(0x8004022Fu);   // not a movie we can read
constexpr Result kMediaErrUnsupportedStream = ResultCode(0x80040265u);  // no usable video
constexpr Result kMediaErrWrongState = ResultCode(0x80040227u);
constexpr Result kMediaErrOutOfMemory = ResultCode(0x8007000Eu);
constexpr Result kMediaErrFail = ResultCode(0x80004005u);

struct MediaUnit {
  enum Kind : int32_t { kNone = 0, kVideo = 1, kAudio = 2, kEnd = 3 };
  Kind kind = kNone;
  double time = 0.0;              // seconds from the start of the movie
  const uint8_t* data = nullptr;  // valid until the next call of the reader
  uint32_t size = 0;              // bytes
  uint32_t frames = 0;            // audio: sample frames (two floats each)
};

class MediaReader {
 public:
  static constexpr int32_t kMaxEdge = 4096;
  static constexpr uint32_t kAudioRate = 48000;
  static constexpr uint32_t kAudioChannels = 2;
  // Longest movie accepted, seconds.
  static constexpr double kMaxDuration = 3600.0;

  MediaReader() = default;
  ~MediaReader() { Close(); }
  MediaReader(const MediaReader&) = delete;
  MediaReader& operator=(const MediaReader&) = delete;

  // Reads the container's header and opens the decoders. kMediaErrInvalidFormat for data that is
  // not an ASF movie with a duration, kMediaErrUnsupportedStream without a decodable video stream
  // of 1..4096 pixels a side. The source must outlive the reader.
  Result Open(MediaSource* source);
  void Close();
  // The next decoded unit; kEnd once both streams are drained (and for every call after).
  Result Next(MediaUnit* unit);

  bool IsOpen() const { return format_ != nullptr; }
  int32_t GetWidth() const { return width_; }
  int32_t GetHeight() const { return height_; }
  double GetDuration() const { return duration_; }
  bool HasAudio() const { return audio_ != nullptr; }
  uint32_t GetFrameBytes() const { return static_cast<uint32_t>(width_) * height_ * 4; }

 private:
  struct Io;
  Result OpenVideo();
  void OpenAudio();
  // A frame of the decoder converted into the unit; false when it has none to give.
  bool ReceiveVideo(MediaUnit* unit);
  bool ReceiveAudio(MediaUnit* unit);
  bool ConvertAudio(MediaUnit* unit);
  void ReadPacket();
  double StreamSeconds(int64_t timestamp, int32_t stream) const;

  MediaSource* source_ = nullptr;
  uint64_t position_ = 0;
  AVIOContext* io_ = nullptr;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* audio_ = nullptr;
  int32_t videoStream_ = -1;
  int32_t audioStream_ = -1;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* scaler_ = nullptr;
  SwrContext* resampler_ = nullptr;
  int32_t resamplerRate_ = 0;
  int32_t resamplerFormat_ = -1;
  int32_t resamplerChannels_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  double duration_ = 0.0;
  double lastVideoTime_ = 0.0;
  double lastAudioTime_ = 0.0;
  uint8_t* picture_ = nullptr;
  float* samples_ = nullptr;
  uint32_t sampleCapacity_ = 0;  // sample frames
  bool flushing_ = false;
  bool videoDone_ = false;
  bool audioDone_ = true;
};

}  // namespace platform
