/*
 * Decodes an ASF movie from a MediaSource through FFmpeg with custom I/O. Open wraps the source in
 * an AVIOContext whose Io callbacks read at the reader's own cursor. It then opens the container,
 * requires a video decoder and a bounded duration, opens audio when it can and allocates the
 * frame, packet and picture buffers. Every failure goes through Close, which frees what exists and
 * resets each field. Next alternates between taking decoded frames and feeding packets; at end of
 * data both decoders are flushed, and kEnd follows once they yield nothing more.
 */
#include "platform/media/MediaReader.h"

#include <cmath>
#include <cstring>
#include <new>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace platform {

namespace {

// Bytes in FFmpeg's read buffer; each Read call asks for at most this many.
constexpr int kIoBufferSize = 32768;
// Audio frames with a rate or channel count beyond these limits are dropped by ConvertAudio.
constexpr int kMaxSampleRate = 384000;
constexpr int kMaxChannels = 8;
// A decoded audio frame larger than this (in output sample frames) is dropped.
constexpr uint32_t kMaxAudioFrames = 1u << 18;

// FFmpeg reports every broken packet on stderr; a movie with a bad packet is not news.
void QuietLibraries() {
  // A function-local static is initialised once, so the log level is set only on the first Open.
  static const bool quiet = [] {
    av_log_set_level(AV_LOG_FATAL);
    return true;
  }();
  (void)quiet;
}

}  // namespace

// The callbacks FFmpeg's reader pulls the source through.
struct MediaReader::Io {
  // A negative count from the source becomes an I/O error and zero becomes end of file, which is
  // how FFmpeg learns the data has ended. The cursor moves by what was actually read: at 100, a
  // read that gets 500 bytes leaves it at 600.
  static int Read(void* opaque, uint8_t* buffer, int size) {
    MediaReader* self = static_cast<MediaReader*>(opaque);
    if (size <= 0) return 0;
    const int64_t got = self->source_->ReadAt(buffer, static_cast<uint32_t>(size), self->position_);
    if (got < 0) return AVERROR(EIO);
    if (got == 0) return AVERROR_EOF;
    self->position_ += static_cast<uint64_t>(got);
    return static_cast<int>(got);
  }

  // AVSEEK_SIZE only reports the size and leaves the cursor alone. For a 1000-byte source,
  // SEEK_END with -200 moves to 800. Unknown modes and negative targets are refused with the
  // cursor unchanged.
  static int64_t Seek(void* opaque, int64_t offset, int whence) {
    MediaReader* self = static_cast<MediaReader*>(opaque);
    const int64_t size = self->source_->Size();
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) return size;
    int64_t target = offset;
    if (whence == SEEK_CUR) target = static_cast<int64_t>(self->position_) + offset;
    if (whence == SEEK_END) target = size + offset;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return AVERROR(EINVAL);
    if (target < 0) return AVERROR(EINVAL);
    self->position_ = static_cast<uint64_t>(target);
    return target;
  }
};

Result MediaReader::Open(MediaSource* source) {
  // Reopening frees the previous movie first.
  Close();
  QuietLibraries();
  if (source == nullptr) return kMediaErrFail;
  source_ = source;
  position_ = 0;
  uint8_t* ioBuffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
  if (ioBuffer == nullptr) return kMediaErrOutOfMemory;
  // There is no write callback and the write flag is 0, so the context is read-only; `this`
  // becomes the opaque pointer the Io callbacks get.
  io_ = avio_alloc_context(ioBuffer, kIoBufferSize, 0, this, Io::Read, nullptr, Io::Seek);
  format_ = avformat_alloc_context();
  if (io_ == nullptr || format_ == nullptr) {
    // Once io_ exists it owns the buffer, and Close frees it through io_->buffer; otherwise it is
    // freed here.
    if (io_ == nullptr) av_free(ioBuffer);
    Close();
    return kMediaErrOutOfMemory;
  }
  format_->pb = io_;
  // With this flag, avformat_close_input leaves pb alone, and Close frees it itself.
  format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  // Only the container the game's movies come in: no guessing among every format FFmpeg knows.
  if (avformat_open_input(&format_, nullptr, av_find_input_format("asf"), nullptr) < 0) {
    format_ = nullptr;  // freed by FFmpeg on failure
    Close();
    return kMediaErrInvalidFormat;
  }
  if (avformat_find_stream_info(format_, nullptr) < 0) {
    Close();
    return kMediaErrInvalidFormat;
  }
  const Result video = OpenVideo();
  if (video != kOk) {
    Close();
    return video;
  }
  // The duration is in AV_TIME_BASE units (microseconds), so 90500000 gives 90.5 s. An unknown or
  // non-positive duration gives 0 and is rejected; the negated test also rejects NaN.
  const double seconds =
      format_->duration > 0 ? static_cast<double>(format_->duration) / AV_TIME_BASE : 0.0;
  if (!(seconds > 0.0) || seconds > kMaxDuration) {
    Close();
    return kMediaErrInvalidFormat;
  }
  duration_ = seconds;
  // When audio fails, audio_ stays null and audioDone_ stays true from Close, so Next never waits
  // on audio.
  OpenAudio();
  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  // Edges of at most kMaxEdge keep this within uint32: 4096 * 4096 * 4 = 67108864 bytes.
  picture_ = new (std::nothrow) uint8_t[GetFrameBytes()];
  if (frame_ == nullptr || packet_ == nullptr || picture_ == nullptr) {
    Close();
    return kMediaErrOutOfMemory;
  }
  std::memset(picture_, 0, GetFrameBytes());
  return kOk;
}

Result MediaReader::OpenVideo() {
  const int stream = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (stream < 0) return kMediaErrUnsupportedStream;
  const AVCodecParameters* parameters = format_->streams[stream]->codecpar;
  // These bounds make width_ and height_ the fixed output size that every decoded frame is scaled
  // to.
  if (parameters->width < 1 || parameters->height < 1 || parameters->width > kMaxEdge ||
      parameters->height > kMaxEdge) {
    return kMediaErrUnsupportedStream;
  }
  const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
  if (codec == nullptr) return kMediaErrUnsupportedStream;
  video_ = avcodec_alloc_context3(codec);
  if (video_ == nullptr) return kMediaErrOutOfMemory;
  video_->thread_count = 1;
  if (avcodec_parameters_to_context(video_, parameters) < 0 ||
      avcodec_open2(video_, codec, nullptr) < 0) {
    // On failure video_ stays allocated, and Open's Close frees it.
    return kMediaErrUnsupportedStream;
  }
  videoStream_ = stream;
  width_ = parameters->width;
  height_ = parameters->height;
  videoDone_ = false;
  return kOk;
}

// A movie without sound, or with sound we cannot decode, still plays its pictures.
void MediaReader::OpenAudio() {
  const int stream = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (stream < 0) return;
  const AVCodecParameters* parameters = format_->streams[stream]->codecpar;
  const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
  if (codec == nullptr) return;
  AVCodecContext* context = avcodec_alloc_context3(codec);
  if (context == nullptr) return;
  context->thread_count = 1;
  if (avcodec_parameters_to_context(context, parameters) < 0 ||
      avcodec_open2(context, codec, nullptr) < 0) {
    // audio_ is not yet set, so the context is freed here instead of by Close.
    avcodec_free_context(&context);
    return;
  }
  audio_ = context;
  audioStream_ = stream;
  audioDone_ = false;
}

// Close can run in any state, never opened or already closed, because each FFmpeg free call here
// takes null.
void MediaReader::Close() {
  sws_freeContext(scaler_);
  scaler_ = nullptr;
  swr_free(&resampler_);
  resamplerRate_ = 0;
  resamplerFormat_ = -1;
  resamplerChannels_ = 0;
  avcodec_free_context(&video_);
  avcodec_free_context(&audio_);
  av_frame_free(&frame_);
  av_packet_free(&packet_);
  // The container is closed before its AVIOContext is freed, because format_ still refers to it.
  if (format_ != nullptr) avformat_close_input(&format_);
  if (io_ != nullptr) {
    // The buffer is freed through io_ because FFmpeg may have replaced the one allocated in Open.
    av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
  delete[] picture_;
  picture_ = nullptr;
  delete[] samples_;
  samples_ = nullptr;
  sampleCapacity_ = 0;
  videoStream_ = audioStream_ = -1;
  width_ = height_ = 0;
  duration_ = 0.0;
  lastVideoTime_ = lastAudioTime_ = 0.0;
  flushing_ = false;
  videoDone_ = false;
  // true means no audio is awaited until OpenAudio opens a stream.
  audioDone_ = true;
  source_ = nullptr;
  position_ = 0;
}

Result MediaReader::Next(MediaUnit* unit) {
  *unit = MediaUnit{};
  if (format_ == nullptr) return kMediaErrWrongState;
  for (;;) {
    // Video is tried first each round, so a ready video frame comes before a ready audio frame.
    // Once both streams are done, every later call returns kEnd without reading.
    if (ReceiveVideo(unit) || ReceiveAudio(unit)) return kOk;
    if (videoDone_ && audioDone_) {
      unit->kind = MediaUnit::kEnd;
      unit->time = duration_;
      return kOk;
    }
    ReadPacket();
  }
}

// One packet to its decoder; at the end of the data (or a read error) both decoders are told
// to give out what they hold.
void MediaReader::ReadPacket() {
  // This point is reached again only when neither decoder gave a frame since the flush.
  if (flushing_) {
    // Decoders that gave nothing more after the flush are done.
    videoDone_ = true;
    audioDone_ = true;
    return;
  }
  // Any read failure is treated as end of data.
  if (av_read_frame(format_, packet_) < 0) {
    flushing_ = true;
    avcodec_send_packet(video_, nullptr);
    if (audio_ != nullptr) avcodec_send_packet(audio_, nullptr);
    return;
  }
  // A packet a decoder refuses is skipped: one broken packet costs a frame, not the movie.
  if (packet_->stream_index == videoStream_) {
    avcodec_send_packet(video_, packet_);
  } else if (audio_ != nullptr && packet_->stream_index == audioStream_) {
    avcodec_send_packet(audio_, packet_);
  }
  // The decoders keep their own references, so the packet is released straight away; packets of
  // other streams are simply dropped.
  av_packet_unref(packet_);
}

// With time_base 1/1000, start 3000 and timestamp 5500, the result is 2.5 s. Times before the
// start and non-finite results become 0.
double MediaReader::StreamSeconds(int64_t timestamp, int32_t stream) const {
  const AVStream* s = format_->streams[stream];
  int64_t start = s->start_time != AV_NOPTS_VALUE ? s->start_time : 0;
  const double seconds = static_cast<double>(timestamp - start) * av_q2d(s->time_base);
  return std::isfinite(seconds) && seconds > 0.0 ? seconds : 0.0;
}

bool MediaReader::ReceiveVideo(MediaUnit* unit) {
  while (!videoDone_) {
    const int got = avcodec_receive_frame(video_, frame_);
    if (got != 0) {
      // EAGAIN before the flush only means more input is needed. After the flush, any error except
      // EAGAIN ends the stream, and EOF always does.
      if (got == AVERROR_EOF || (flushing_ && got != AVERROR(EAGAIN))) videoDone_ = true;
      return false;
    }
    const int format = frame_->format;
    const bool usable = frame_->width > 0 && frame_->height > 0 && frame_->width <= kMaxEdge &&
                        frame_->height <= kMaxEdge && format >= 0 && format < AV_PIX_FMT_NB;
    if (usable) {
      // The cached context is reused while input size and format stay the same. A frame whose size
      // differs from width_ x height_ is scaled to that size.
      scaler_ = sws_getCachedContext(scaler_, frame_->width, frame_->height,
                                     static_cast<AVPixelFormat>(format), width_, height_,
                                     AV_PIX_FMT_BGR0, SWS_BILINEAR, nullptr, nullptr, nullptr);
    }
    // Frames of bad size or format, or that cannot be scaled, are dropped, and the loop asks for
    // the next one.
    if (!usable || scaler_ == nullptr) {
      av_frame_unref(frame_);
      continue;
    }
    // The last row first: the picture is stored bottom-up.
    const int stride = width_ * 4;
    // Starting at the last row with a negative stride makes sws_scale fill rows bottom-up. At
    // 320x240 the stride is 1280 and writing starts at offset 239 * 1280 = 305920.
    uint8_t* rows[4] = {picture_ + static_cast<size_t>(height_ - 1) * stride, nullptr, nullptr,
                        nullptr};
    const int strides[4] = {-stride, 0, 0, 0};
    sws_scale(scaler_, frame_->data, frame_->linesize, 0, frame_->height, rows, strides);
    const int64_t stamp = frame_->best_effort_timestamp;
    // A frame without a timestamp repeats the previous time.
    if (stamp != AV_NOPTS_VALUE) lastVideoTime_ = StreamSeconds(stamp, videoStream_);
    av_frame_unref(frame_);
    unit->kind = MediaUnit::kVideo;
    unit->time = lastVideoTime_;
    unit->data = picture_;
    unit->size = GetFrameBytes();
    return true;
  }
  return false;
}

bool MediaReader::ReceiveAudio(MediaUnit* unit) {
  while (!audioDone_) {
    const int got = avcodec_receive_frame(audio_, frame_);
    if (got != 0) {
      if (got == AVERROR_EOF || (flushing_ && got != AVERROR(EAGAIN))) audioDone_ = true;
      return false;
    }
    // frame_ is shared by both decoders, so it is emptied after each conversion. A frame that does
    // not convert is skipped.
    const bool converted = ConvertAudio(unit);
    av_frame_unref(frame_);
    if (converted) return true;
  }
  return false;
}

bool MediaReader::ConvertAudio(MediaUnit* unit) {
  const int rate = frame_->sample_rate;
  const int channels = frame_->ch_layout.nb_channels;
  const int format = frame_->format;
  if (rate <= 0 || rate > kMaxSampleRate || channels < 1 || channels > kMaxChannels ||
      format < 0 || format >= AV_SAMPLE_FMT_NB || frame_->nb_samples <= 0) {
    return false;
  }
  // The resampler is rebuilt only when rate, format or channel count change; its output is always
  // stereo float at kAudioRate.
  if (resampler_ == nullptr || rate != resamplerRate_ || format != resamplerFormat_ ||
      channels != resamplerChannels_) {
    swr_free(&resampler_);
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&resampler_, &stereo, AV_SAMPLE_FMT_FLT, kAudioRate,
                            &frame_->ch_layout, static_cast<AVSampleFormat>(format), rate, 0,
                            nullptr) < 0 ||
        swr_init(resampler_) < 0) {
      swr_free(&resampler_);
      return false;
    }
    resamplerRate_ = rate;
    resamplerFormat_ = format;
    resamplerChannels_ = channels;
  }
  // This is an upper bound that includes what the resampler holds back. For example, 1024 samples
  // at 44100 Hz give somewhat more than 1115 frames at 48000 Hz.
  const int wanted = swr_get_out_samples(resampler_, frame_->nb_samples);
  if (wanted <= 0 || static_cast<uint32_t>(wanted) > kMaxAudioFrames) return false;
  // The buffer only grows; its capacity counts sample frames of kAudioChannels floats each. A
  // failed allocation leaves capacity 0 and drops the frame.
  if (static_cast<uint32_t>(wanted) > sampleCapacity_) {
    delete[] samples_;
    samples_ = new (std::nothrow) float[static_cast<size_t>(wanted) * kAudioChannels];
    sampleCapacity_ = samples_ != nullptr ? static_cast<uint32_t>(wanted) : 0;
    if (samples_ == nullptr) return false;
  }
  uint8_t* out[1] = {reinterpret_cast<uint8_t*>(samples_)};
  const int made = swr_convert(resampler_, out, wanted,
                               const_cast<const uint8_t**>(frame_->extended_data),
                               frame_->nb_samples);
  // The resampler may keep all input for later and give 0 frames; that frame then yields no unit.
  if (made <= 0) return false;
  const int64_t stamp = frame_->best_effort_timestamp;
  if (stamp != AV_NOPTS_VALUE) lastAudioTime_ = StreamSeconds(stamp, audioStream_);
  unit->kind = MediaUnit::kAudio;
  unit->time = lastAudioTime_;
  unit->data = reinterpret_cast<const uint8_t*>(samples_);
  unit->frames = static_cast<uint32_t>(made);
  // For example, 1115 frames give 1115 * 2 * 4 = 8920 bytes.
  unit->size = static_cast<uint32_t>(made) * kAudioChannels * sizeof(float);
  return true;
}

}  // namespace platform
