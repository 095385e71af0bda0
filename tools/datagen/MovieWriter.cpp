/*
 * Turns a drawing callback and a stereo sample buffer into an ASF file in memory, using FFmpeg's
 * WMV2 video and WMA v2 audio encoders. Encoding owns every FFmpeg object, so an early `return {}`
 * at any step frees everything. MemoryOutput backs a custom seekable IO context, so the muxer can
 * rewrite its header at the end. WriteMovie keeps a fixed order: open the encoders and create
 * their streams, allocate the frame and packet, attach IO, write the header, encode all pictures,
 * then all sound, then the trailer. Any failure yields empty bytes.
 */
#include "tools/datagen/MovieWriter.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace datagen {

namespace {

// Everything one encoding needs, freed in one place whatever step failed.
struct Encoding {
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;

  ~Encoding() {
    if (format != nullptr && format->pb != nullptr) {
      // avio_context_free leaves the IO buffer alone, so the buffer is freed first through
      // pb->buffer, which holds whatever buffer the IO context currently uses.
      av_freep(&format->pb->buffer);
      avio_context_free(&format->pb);
    }
    sws_freeContext(scaler);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    // The format context does not free a custom pb, which is why pb is released separately above.
    if (format != nullptr) avformat_free_context(format);
  }
};

// A seekable output in memory: the ASF muxer goes back to complete its header at the end, and
// writes a header the demuxer reads in full only when it can.
struct MemoryOutput {
  Bytes bytes;
  size_t position = 0;

  static int Write(void* opaque, uint8_t* data, int size) {
    MemoryOutput* out = static_cast<MemoryOutput*>(opaque);
    // A write after a backward seek overwrites bytes in place. A write past the end grows the
    // buffer, zero-filling any gap left by seeking beyond the end.
    if (out->position + static_cast<size_t>(size) > out->bytes.size()) {
      out->bytes.resize(out->position + static_cast<size_t>(size));
    }
    std::memcpy(out->bytes.data() + out->position, data, static_cast<size_t>(size));
    out->position += static_cast<size_t>(size);
    return size;
  }
  static int64_t Seek(void* opaque, int64_t offset, int whence) {
    MemoryOutput* out = static_cast<MemoryOutput*>(opaque);
    whence &= ~AVSEEK_FORCE;
    // AVSEEK_SIZE asks for the total length and must not move the position.
    if (whence == AVSEEK_SIZE) return static_cast<int64_t>(out->bytes.size());
    int64_t target = offset;
    if (whence == SEEK_CUR) target += static_cast<int64_t>(out->position);
    if (whence == SEEK_END) target += static_cast<int64_t>(out->bytes.size());
    // Seeking past the end is allowed; only negative positions are refused.
    if (target < 0) return AVERROR(EINVAL);
    out->position = static_cast<size_t>(target);
    return target;
  }
};

AVCodecContext* OpenEncoder(AVCodecID id, const std::function<void(AVCodecContext*)>& setUp,
                            AVFormatContext* format, AVStream** stream) {
  const AVCodec* codec = avcodec_find_encoder(id);
  if (codec == nullptr) return nullptr;
  AVCodecContext* context = avcodec_alloc_context3(codec);
  if (context == nullptr) return nullptr;
  setUp(context);
  // Bit-exact mode and a single thread keep the encoded bytes the same from one build to the next.
  context->flags |= AV_CODEC_FLAG_BITEXACT;
  context->thread_count = 1;
  // Containers that want codec headers in the stream parameters require this flag before the
  // encoder is opened.
  if (format->oformat->flags & AVFMT_GLOBALHEADER) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  *stream = avformat_new_stream(format, nullptr);
  if (*stream == nullptr || avcodec_open2(context, codec, nullptr) < 0 ||
      avcodec_parameters_from_context((*stream)->codecpar, context) < 0) {
    avcodec_free_context(&context);
    return nullptr;
  }
  (*stream)->time_base = context->time_base;
  return context;
}

// Sends one frame (null flushes) and writes every packet the encoder gives back.
bool Encode(Encoding& e, AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
  if (avcodec_send_frame(codec, frame) < 0) return false;
  for (;;) {
    const int got = avcodec_receive_packet(codec, e.packet);
    // EAGAIN means the encoder wants more input and EOF follows a flush; both end this call
    // successfully.
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
    if (got < 0) return false;
    av_packet_rescale_ts(e.packet, codec->time_base, stream->time_base);
    e.packet->stream_index = stream->index;
    if (av_interleaved_write_frame(e.format, e.packet) < 0) return false;
  }
}

bool EncodePictures(Encoding& e, const MovieSpec& spec, const DrawMovieFrame& draw) {
  e.scaler = sws_getContext(spec.width, spec.height, AV_PIX_FMT_BGRA, spec.width, spec.height,
                            AV_PIX_FMT_YUV420P, SWS_BILINEAR | SWS_BITEXACT, nullptr, nullptr,
                            nullptr);
  if (e.scaler == nullptr) return false;
  Image canvas = Blank(spec.width, spec.height, 0xFF000000u);
  for (int i = 0; i < spec.frameCount; ++i) {
    // Each frame starts on opaque black, so draw callbacks need not clear the canvas.
    std::fill(canvas.pixels.begin(), canvas.pixels.end(), 0xFF000000u);
    draw(i, canvas);
    // Unreferencing before getting a new buffer leaves the encoder's reference to the previous
    // picture intact.
    av_frame_unref(e.frame);
    e.frame->format = AV_PIX_FMT_YUV420P;
    e.frame->width = spec.width;
    e.frame->height = spec.height;
    if (av_frame_get_buffer(e.frame, 0) < 0) return false;
    const uint8_t* source[1] = {reinterpret_cast<const uint8_t*>(canvas.pixels.data())};
    // One packed plane of 4 bytes per pixel, read by the scaler as BGRA.
    const int stride[1] = {spec.width * 4};
    sws_scale(e.scaler, source, stride, 0, spec.height, e.frame->data, e.frame->linesize);
    // The pts counts frames, matching the encoder's 1/framesPerSecond time base.
    e.frame->pts = i;
    if (!Encode(e, e.video, e.videoStream, e.frame)) return false;
  }
  return Encode(e, e.video, e.videoStream, nullptr);
}

bool EncodeSound(Encoding& e, const std::vector<float>& samples) {
  // Every frame carries frameSize samples, and the last one is padded with silence. With 1024 and
  // 240000 samples that is 235 frames, the last holding 384 real samples.
  const int frameSize = e.audio->frame_size > 0 ? e.audio->frame_size : 1024;
  const size_t total = samples.size() / 2;
  for (size_t at = 0; at < total; at += static_cast<size_t>(frameSize)) {
    av_frame_unref(e.frame);
    e.frame->format = e.audio->sample_fmt;
    e.frame->sample_rate = e.audio->sample_rate;
    e.frame->nb_samples = frameSize;
    av_channel_layout_copy(&e.frame->ch_layout, &e.audio->ch_layout);
    if (av_frame_get_buffer(e.frame, 0) < 0) return false;
    // Planar float: plane 0 is the left channel and plane 1 the right, de-interleaved from the L,R
    // pairs in the buffer.
    float* left = reinterpret_cast<float*>(e.frame->data[0]);
    float* right = reinterpret_cast<float*>(e.frame->data[1]);
    for (int i = 0; i < frameSize; ++i) {
      const size_t s = at + static_cast<size_t>(i);
      left[i] = s < total ? samples[s * 2] : 0.0f;
      right[i] = s < total ? samples[s * 2 + 1] : 0.0f;
    }
    // The pts is the sample index, which matches the 1/audioRate time base.
    e.frame->pts = static_cast<int64_t>(at);
    if (!Encode(e, e.audio, e.audioStream, e.frame)) return false;
  }
  return Encode(e, e.audio, e.audioStream, nullptr);
}

}  // namespace

Bytes WriteMovie(const MovieSpec& spec, const DrawMovieFrame& draw,
                 const std::vector<float>& stereoSamples) {
  // Keeps the library quiet except for errors.
  av_log_set_level(AV_LOG_ERROR);
  Encoding e;
  if (avformat_alloc_output_context2(&e.format, nullptr, "asf", nullptr) < 0) return {};
  e.video = OpenEncoder(
      AV_CODEC_ID_WMV2,
      [&](AVCodecContext* c) {
        c->width = spec.width;
        c->height = spec.height;
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        c->time_base = AVRational{1, spec.framesPerSecond};
        c->framerate = AVRational{spec.framesPerSecond, 1};
        c->bit_rate = spec.videoBitRate;
        c->gop_size = spec.framesPerSecond * 2;
      },
      e.format, &e.videoStream);
  if (e.video == nullptr) return {};
  // Without samples the file gets only a video stream, and EncodeSound is skipped.
  if (!stereoSamples.empty()) {
    e.audio = OpenEncoder(
        AV_CODEC_ID_WMAV2,
        [&](AVCodecContext* c) {
          c->sample_fmt = AV_SAMPLE_FMT_FLTP;
          c->sample_rate = spec.audioRate;
          AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
          av_channel_layout_copy(&c->ch_layout, &stereo);
          c->bit_rate = spec.audioBitRate;
          c->time_base = AVRational{1, spec.audioRate};
        },
        e.format, &e.audioStream);
    if (e.audio == nullptr) return {};
  }
  e.frame = av_frame_alloc();
  e.packet = av_packet_alloc();
  if (e.frame == nullptr || e.packet == nullptr) return {};
  MemoryOutput output;
  constexpr int kIoSize = 32768;
  uint8_t* ioBuffer = static_cast<uint8_t*>(av_malloc(kIoSize));
  if (ioBuffer == nullptr) return {};
  e.format->pb = avio_alloc_context(ioBuffer, kIoSize, 1, &output, nullptr, MemoryOutput::Write,
                                    MemoryOutput::Seek);
  if (e.format->pb == nullptr) {
    // Until avio_alloc_context succeeds the buffer belongs to this function. After that it is
    // freed through pb in ~Encoding.
    av_free(ioBuffer);
    return {};
  }
  // The header can only be written once both streams exist and the seekable IO is attached.
  if (avformat_write_header(e.format, nullptr) < 0) return {};
  if (!EncodePictures(e, spec, draw)) return {};
  if (e.audio != nullptr && !EncodeSound(e, stereoSamples)) return {};
  if (av_write_trailer(e.format) < 0) return {};
  // Pushes bytes still held in the IO buffer into output before it is moved out.
  avio_flush(e.format->pb);
  return std::move(output.bytes);
}

}  // namespace datagen
