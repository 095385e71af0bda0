/*
 * Plays a movie in three steps: open, prepare, then a decoder thread. Prepare opens the reader on
 * the source, allocates the picture queue and the soundtrack ring, decodes ahead, joins the sound
 * mix and starts DecoderMain. That thread wakes on the event or after a short wait, decodes with
 * Fill and hands pictures out with Deliver. The clock and state live under lock_, the callback
 * under deliverLock_, and the ring under audioLock_, which Mix reads on the sound output thread.
 * Open and OpenSource call Close first, so each new open starts from an empty player.
 */
#include "platform/media/MoviePlayer.h"

#include <cmath>
#include <cstring>
#include <new>

#include "platform/system/Clock.h"

namespace platform {

namespace {

// Longest wait of the decoder thread between steps when nothing sets the event, in milliseconds.
constexpr uint32_t kPollMilliseconds = 4;
// How much soundtrack the decoder keeps ready beyond what the output took.
constexpr double kAudioAheadSeconds = 0.5;

// Divides by the current counter frequency: with the system clock at 1000000000 ticks per second,
// 1500000000 ticks is 1.5 seconds.
double Seconds(int64_t ticks) {
  return static_cast<double>(ticks) / static_cast<double>(QueryPerformanceFrequency());
}

}  // namespace

Result MoviePlayer::Open(const char* gamePath) {
  Close();
  // A null path is reported the same way as a missing file.
  if (gamePath == nullptr || !file_.Open(gamePath)) return kMediaErrFileNotFound;
  source_ = &file_;
  const Result result = Prepare();
  // Close frees whatever Prepare allocated before it failed.
  if (result != kOk) Close();
  return result;
}

Result MoviePlayer::OpenSource(MediaSource* source) {
  Close();
  if (source == nullptr) return kMediaErrFail;
  source_ = source;
  const Result result = Prepare();
  if (result != kOk) Close();
  return result;
}

// Reader, buffers and the first picture; then the soundtrack joins the output and the decoder
// thread starts.
Result MoviePlayer::Prepare() {
  // The reader's own error codes pass through unchanged.
  const Result opened = reader_.Open(source_);
  if (opened != kOk) return opened;
  const uint32_t bytes = reader_.GetFrameBytes();
  for (QueuedFrame& frame : queue_) {
    // Each queue slot holds exactly one decoded picture, and Fill copies in only units of exactly
    // this size.
    frame.pixels = new (std::nothrow) uint8_t[bytes];
    if (frame.pixels == nullptr) return kMediaErrOutOfMemory;
  }
  if (reader_.HasAudio()) {
    // Two floats per sample frame, left and right interleaved. A movie without sound gets no ring,
    // which turns off the sound paths in Fill and Mix.
    ring_ = new (std::nothrow) float[static_cast<size_t>(kAudioRingFrames) * 2];
    if (ring_ == nullptr) return kMediaErrOutOfMemory;
  }
  Fill();
  // A movie whose pictures cannot be decoded is refused here, so that its scene can move on.
  if (queueCount_ == 0) return kMediaErrUnsupportedStream;
  // The result is kept so that Close detaches only when attaching succeeded.
  if (ring_ != nullptr) audioAttached_ = AttachMixSource(this);
  quit_.store(false);
  // quit_ is cleared before the thread starts, so a flag left by an earlier Close does not end the
  // new thread at once.
  if (!thread_.Start(DecoderMain, this)) return kMediaErrFail;
  // open_ is set only after every step succeeded, so Close after a failure does not wait for a
  // thread that never started.
  open_ = true;
  return kOk;
}

void MoviePlayer::Close() {
  // Detaching first keeps the sound output thread out of Mix while the ring is freed below.
  if (audioAttached_) DetachMixSource(this);
  audioAttached_ = false;
  if (open_) {
    // Setting the event wakes the thread now instead of after the poll interval; it is then joined
    // before the buffers it uses are freed.
    quit_.store(true);
    wake_.Set();
    thread_.Wait();
  }
  open_ = false;
  reader_.Close();
  file_.Close();
  source_ = nullptr;
  for (QueuedFrame& frame : queue_) {
    delete[] frame.pixels;
    // Resets the pointer to null and the time to 0, so a later Close does not free the same buffer
    // again.
    frame = QueuedFrame{};
  }
  queueHead_ = queueCount_ = 0;
  ended_ = cued_ = false;
  delete[] ring_;
  ring_ = nullptr;
  ringRead_ = ringWrite_ = 0;
  state_.store(kStopped);
  finished_ = false;
  base_ = 0.0;
  runStart_ = 0;
  callback_ = nullptr;
  delivered_.store(0);
}

Result MoviePlayer::SetCallback(SampleGrabberCB* callback, int32_t mode) {
  // Only the buffer form is accepted; a null callback clears the callback whatever the mode.
  if (callback != nullptr && mode != kGrabberBufferMode) return kMediaErrInvalidArgument;
  ScopedLock lock(deliverLock_);
  callback_ = callback;
  return kOk;
}

Result MoviePlayer::Run() {
  if (!open_) return kMediaErrWrongState;
  {
    ScopedLock lock(lock_);
    if (finished_) return kMediaErrWrongState;
    // Run while already running keeps runStart_, so the position does not jump back to base_.
    if (state_.load() != kRunning) {
      // The clock counts on from base_, which Pause saved, so a resumed movie continues where it
      // stood.
      runStart_ = QueryPerformanceCounter();
      state_.store(kRunning);
    }
  }
  wake_.Set();
  return kOk;
}

Result MoviePlayer::Pause() {
  if (!open_) return kMediaErrWrongState;
  {
    ScopedLock lock(lock_);
    if (finished_) return kMediaErrWrongState;
    // Freezes the position; while paused, PositionLocked returns base_ alone.
    base_ = PositionLocked();
    state_.store(kPaused);
  }
  wake_.Set();
  return kOk;
}

Result MoviePlayer::Stop() {
  if (!open_) return kMediaErrWrongState;
  {
    ScopedLock lock(lock_);
    // Stop while already stopped, including before any Run or Pause, changes nothing and leaves
    // finished_ unset.
    if (state_.load() == kStopped) return kOk;
    base_ = PositionLocked();
    state_.store(kStopped);
    // From here on, Run and Pause return kMediaErrWrongState.
    finished_ = true;
  }
  // A picture being handed over finishes before Stop returns; none follows.
  ScopedLock wait(deliverLock_);
  return kOk;
}

Result MoviePlayer::GetState(int32_t* state) const {
  *state = state_.load();
  return open_ ? kOk : kMediaErrWrongState;
}

Result MoviePlayer::GetDuration(double* seconds) const {
  *seconds = reader_.GetDuration();
  return open_ ? kOk : kMediaErrWrongState;
}

Result MoviePlayer::GetCurrentPosition(double* seconds) const {
  if (!open_) {
    *seconds = 0.0;
    return kMediaErrWrongState;
  }
  ScopedLock lock(lock_);
  *seconds = PositionLocked();
  return kOk;
}

Result MoviePlayer::SetVolume(int32_t hundredthsOfDecibel) {
  int32_t volume = hundredthsOfDecibel;
  if (volume > 0) volume = 0;
  if (volume < kVolumeSilent) volume = kVolumeSilent;
  volume_.store(volume, std::memory_order_relaxed);
  // Converts hundredths of a decibel to an amplitude factor: -2000 gives 10^-1 = 0.1, and -600
  // gives about 0.5. The floor gives exact silence rather than 10^-5.
  const float gain =
      volume <= kVolumeSilent ? 0.0f : static_cast<float>(std::pow(10.0, volume / 2000.0));
  gain_.store(gain, std::memory_order_relaxed);
  return kOk;
}

double MoviePlayer::PositionLocked() const {
  double position = base_;
  // While running, adds the time since the last Run: base_ 2.0 plus 0.5 s elapsed gives 2.5.
  if (state_.load() == kRunning) position += Seconds(QueryPerformanceCounter() - runStart_);
  const double duration = reader_.GetDuration();
  // The cap makes the end of the movie read exactly the duration, even when decoding stopped
  // early.
  if (position > duration) position = duration;
  if (position < 0.0) position = 0.0;
  return position;
}

uint32_t MoviePlayer::DecoderMain(void* self) {
  MoviePlayer* player = static_cast<MoviePlayer*>(self);
  while (!player->quit_.load()) {
    player->wake_.Wait(kPollMilliseconds);
    // Checked again so that a Close which just set the event does not wait for one more Step.
    if (player->quit_.load()) break;
    player->Step();
  }
  return 0;
}

void MoviePlayer::Step() {
  if (state_.load() == kStopped) return;
  Fill();
  Deliver();
}

double MoviePlayer::AudioAheadSeconds() const {
  ScopedLock lock(audioLock_);
  // Counts unread sample frames as seconds: 24000 frames at 48000 frames per second is 0.5 s.
  return static_cast<double>(ringWrite_ - ringRead_) / MediaReader::kAudioRate;
}

void MoviePlayer::Fill() {
  const bool withSound = ring_ != nullptr;
  while (!ended_) {
    // Decoding goes on while the queue is empty, or while it has room and the soundtrack, when
    // there is one, is less than half a second ahead.
    const bool needPicture = queueCount_ == 0;
    const bool room = queueCount_ < kQueueFrames;
    const bool wantSound = withSound && AudioAheadSeconds() < kAudioAheadSeconds;
    if (!needPicture && !(room && (wantSound || !withSound))) break;
    MediaUnit unit;
    // A read error ends decoding like the end marker does; the capped position still reaches the
    // duration.
    if (reader_.Next(&unit) != kOk || unit.kind == MediaUnit::kEnd) {
      ended_ = true;
      break;
    }
    // Pictures whose size differs from the reader's frame size are skipped, because the slot
    // buffers hold exactly one frame.
    if (unit.kind == MediaUnit::kVideo && unit.size == reader_.GetFrameBytes()) {
      if (queueCount_ == kQueueFrames) {
        // Full (the sound asked for more data): the oldest picture gives way.
        queueHead_ = (queueHead_ + 1) % kQueueFrames;
        --queueCount_;
      }
      // Finds the next free slot after the queued pictures in the ring of three: head 2 with count
      // 2 gives slot 1.
      QueuedFrame& frame = queue_[(queueHead_ + queueCount_) % kQueueFrames];
      std::memcpy(frame.pixels, unit.data, unit.size);
      frame.time = unit.time;
      ++queueCount_;
    } else if (unit.kind == MediaUnit::kAudio && withSound) {
      // The unit's data is taken as unit.frames interleaved stereo float pairs.
      PushAudio(reinterpret_cast<const float*>(unit.data), unit.frames);
    }
  }
}

// Paused: the first picture, once (the cue). Running: the latest picture whose time has come;
// older ones that were missed are dropped.
void MoviePlayer::Deliver() {
  // Held through the callback, so Stop and SetCallback wait until it returns.
  ScopedLock lock(deliverLock_);
  const int32_t state = state_.load();
  if (state == kStopped || queueCount_ == 0) return;
  if (state == kPaused) {
    // While paused, only the first picture is shown, and only once; cued_ stays set after that.
    if (cued_) return;
  } else {
    double position;
    {
      ScopedLock clock(lock_);
      position = PositionLocked();
    }
    // The earliest queued picture is not due yet, so nothing is shown.
    if (queue_[queueHead_].time > position) return;
    // Drops due pictures that a later due one replaces: times 1.00, 1.04 and 1.08 at position 1.05
    // drop 1.00 and show 1.04.
    while (queueCount_ > 1 && queue_[(queueHead_ + 1) % kQueueFrames].time <= position) {
      queueHead_ = (queueHead_ + 1) % kQueueFrames;
      --queueCount_;
    }
  }
  const QueuedFrame& frame = queue_[queueHead_];
  if (callback_ != nullptr) {
    callback_->BufferCB(frame.time, frame.pixels, static_cast<int32_t>(reader_.GetFrameBytes()));
  }
  delivered_.fetch_add(1, std::memory_order_acq_rel);
  cued_ = true;
  // The shown picture leaves the queue, freeing its slot for Fill.
  queueHead_ = (queueHead_ + 1) % kQueueFrames;
  --queueCount_;
}

void MoviePlayer::PushAudio(const float* samples, uint32_t frames) {
  ScopedLock lock(audioLock_);
  for (uint32_t i = 0; i < frames; ++i) {
    // A full ring drops its oldest frame so the newest sound is kept. The indices go on counting
    // from the start of the movie.
    if (ringWrite_ - ringRead_ >= kAudioRingFrames) ++ringRead_;  // the oldest gives way
    float* slot = ring_ + (ringWrite_ % kAudioRingFrames) * 2;
    slot[0] = samples[i * 2];
    slot[1] = samples[i * 2 + 1];
    ++ringWrite_;
  }
}

void MoviePlayer::Mix(float* left, float* right, uint32_t frames, uint32_t rate) {
  // Nothing is mixed at another output rate, while not running, or for a movie without sound.
  if (rate != MediaReader::kAudioRate || state_.load() != kRunning || ring_ == nullptr) return;
  double position;
  {
    ScopedLock clock(lock_);
    position = PositionLocked();
  }
  // The sample frame the clock has reached: 2.5 s at 48000 Hz is frame 120000.
  const uint64_t due = static_cast<uint64_t>(position * MediaReader::kAudioRate);
  const float gain = gain_.load(std::memory_order_relaxed);
  ScopedLock lock(audioLock_);
  // An output that fell behind the picture (or data dropped while nobody listened) catches up.
  if (ringRead_ + kAudioLagFrames < due) ringRead_ = due < ringWrite_ ? due : ringWrite_;
  const uint64_t available = ringWrite_ - ringRead_;
  // When the ring runs short, fewer frames are mixed than asked; the sound is added onto what is
  // already in the output.
  const uint32_t count = available < frames ? static_cast<uint32_t>(available) : frames;
  for (uint32_t i = 0; i < count; ++i) {
    const float* slot = ring_ + ((ringRead_ + i) % kAudioRingFrames) * 2;
    left[i] += slot[0] * gain;
    right[i] += slot[1] * gain;
  }
  ringRead_ += count;
}

}  // namespace platform
