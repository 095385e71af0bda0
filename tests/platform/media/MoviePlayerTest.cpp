/*
 * Drives MoviePlayer through a generated 32×16, 20-frame movie with a constant soundtrack, while a
 * ManualClock installed through SetClock stands in for time, so positions are checked exactly and
 * pictures only fall due when a test advances the clock. CountingGrabber records each delivered
 * picture in atomics from the decoder thread, and WaitFor polls those in real time until that
 * thread catches up. Each test opens the movie from memory through OpenCounting before any Run,
 * Pause or Mix, and TearDown closes the player before the clock is removed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "platform/media/MoviePlayer.h"
#include "platform/system/Clock.h"
#include "tools/datagen/MovieWriter.h"

using namespace platform;

namespace {

// Two seconds at 10 frames a second; frame n is grey level 20 * n, so a delivered picture tells
// which frame it was.
const datagen::Bytes& CountingMovie() {
  // The movie is built once on first use and kept for every test, so each OpenCounting and the
  // truncation test read the same bytes.
  static const datagen::Bytes movie = [] {
    datagen::MovieSpec spec;
    spec.width = 32;
    spec.height = 16;
    spec.framesPerSecond = 10;
    spec.frameCount = 20;
    spec.videoBitRate = 400000;
    // Every sample is 0.25, so any mixed sample shows the soundtrack's gain directly: about 0.25
    // at full volume.
    std::vector<float> sound(48000 * 2 * 2, 0.25f);
    return datagen::WriteMovie(
        spec,
        [](int frame, datagen::Image& canvas) {
          // Frame n gets grey 12 * n, so frame 5 reads 60 and the last, frame 19, reads 228, which
          // still fits in one byte.
          const uint32_t g = static_cast<uint32_t>(frame * 12);
          // The grey goes into each of the three low bytes with opaque alpha, so whichever colour
          // byte comes first in the delivered buffer carries the grey level.
          for (uint32_t& p : canvas.pixels) p = 0xFF000000u | g << 16 | g << 8 | g;
        },
        sound);
  }();
  return movie;
}

// Fixed reference counts let the test own the grabber as a plain member; only BufferCB does
// anything, matching the buffer mode given to SetCallback.
class CountingGrabber : public SampleGrabberCB {
 public:
  Result QueryInterface(const InterfaceId&, void**) override { return kMediaErrNoInterface; }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 2; }
  Result SampleCB(double, void*) override { return kMediaErrNotImplemented; }
  // Runs on the decoder thread, so every recorded value is atomic; calls is bumped last, so a
  // waiter that sees the new count also sees the fields stored before it.
  Result BufferCB(double time, const uint8_t* buffer, int32_t length) override {
    lastLength.store(length);
    lastTime.store(time);
    lastGrey.store(buffer[0]);
    calls.fetch_add(1);
    return kOk;
  }
  std::atomic<int32_t> calls{0};
  std::atomic<int32_t> lastLength{0};
  std::atomic<double> lastTime{-1.0};
  std::atomic<int32_t> lastGrey{-1};
};

// Waits (in real time) for the decoder thread to catch up with a clock the test moved.
bool WaitFor(const std::function<bool()>& done) {
  // Up to 400 polls 5 ms apart, about two seconds of real time, then one last check so a condition
  // met during the final sleep still counts.
  for (int i = 0; i < 400; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

class MoviePlayerTest : public ::testing::Test {
 protected:
  // The clock is installed before any player call, so every position and frame deadline the player
  // reads comes from clock_.
  void SetUp() override { SetClock(&clock_); }
  void TearDown() override {
    // Closing here, before members are destroyed, stops delivery to grabber_, which is declared
    // after player_ and so destroyed before it; the clock is removed only once the player is
    // closed.
    player_.Close();
    SetClock(nullptr);
  }
  void OpenCounting() {
    // Both calls return the same static buffer, so data and size agree; source_ is declared before
    // player_ and so is destroyed after it.
    source_ = std::make_unique<MemoryMediaSource>(CountingMovie().data(), CountingMovie().size());
    ASSERT_EQ(player_.OpenSource(source_.get()), kOk);
    ASSERT_EQ(player_.SetCallback(&grabber_, kGrabberBufferMode), kOk);
  }
  // EXPECT rather than ASSERT, since a fatal gtest assertion cannot be used in a function that
  // returns a value; the -1 start value comes back if the call leaves it untouched.
  double Position() {
    double seconds = -1.0;
    EXPECT_EQ(player_.GetCurrentPosition(&seconds), kOk);
    return seconds;
  }

  // The argument is the tick rate, as the clock test shows with 1000, so here one tick is a
  // microsecond and 0.5 s is 500000 ticks.
  ManualClock clock_{1000000};
  std::unique_ptr<MemoryMediaSource> source_;
  MoviePlayer player_;
  CountingGrabber grabber_;
};

TEST_F(MoviePlayerTest, PositionFollowsTheClockAndStopsExactlyAtTheDuration) {
  OpenCounting();
  double duration = 0.0;
  ASSERT_EQ(player_.GetDuration(&duration), kOk);
  // 20 frames at 10 a second make 2.0 s.
  EXPECT_NEAR(duration, 2.0, 0.15);
  EXPECT_EQ(Position(), 0.0);
  ASSERT_EQ(player_.Run(), kOk);
  clock_.AdvanceSeconds(0.5);
  EXPECT_NEAR(Position(), 0.5, 1e-6);
  // Far past the end the position reads the duration itself, so "reached the end" holds with
  // either an equality or an ordering test.
  clock_.AdvanceSeconds(10.0);
  // With the clock 10.5 s in, exact equality with the reported duration shows the position is
  // clamped there.
  EXPECT_EQ(Position(), duration);
  EXPECT_TRUE(Position() >= duration);
}

TEST_F(MoviePlayerTest, PauseHoldsThePositionAndRunResumesIt) {
  OpenCounting();
  ASSERT_EQ(player_.Run(), kOk);
  clock_.AdvanceSeconds(0.75);
  ASSERT_EQ(player_.Pause(), kOk);
  int32_t state = -1;
  ASSERT_EQ(player_.GetState(&state), kOk);
  EXPECT_EQ(state, MoviePlayer::kPaused);
  // Five seconds pass while paused and the position stays at 0.75; after Run another 0.25 s gives
  // 1.0, so paused time is not counted.
  clock_.AdvanceSeconds(5.0);
  EXPECT_NEAR(Position(), 0.75, 1e-6);
  ASSERT_EQ(player_.Run(), kOk);
  clock_.AdvanceSeconds(0.25);
  EXPECT_NEAR(Position(), 1.0, 1e-6);
}

TEST_F(MoviePlayerTest, PauseFromStoppedCuesTheFirstPicture) {
  OpenCounting();
  int32_t state = -1;
  ASSERT_EQ(player_.GetState(&state), kOk);
  EXPECT_EQ(state, MoviePlayer::kStopped);
  ASSERT_EQ(player_.Pause(), kOk);
  // Pause from stopped delivers one picture without Run: frame 0, at time 0, 32 * 16 * 4 = 2048
  // bytes, grey near 0.
  ASSERT_TRUE(WaitFor([&] { return grabber_.calls.load() == 1; }));
  EXPECT_EQ(grabber_.lastLength.load(), 32 * 16 * 4);
  EXPECT_EQ(grabber_.lastTime.load(), 0.0);
  EXPECT_NEAR(grabber_.lastGrey.load(), 0, 12);
  // Paused, nothing more comes however long it waits.
  clock_.AdvanceSeconds(1.0);
  // The real sleep gives the decoder thread time to deliver anything due; the count staying at 1
  // shows a paused player ignores the advanced clock.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(grabber_.calls.load(), 1);
}

TEST_F(MoviePlayerTest, PicturesArriveWhenTheClockReachesThem) {
  OpenCounting();
  ASSERT_EQ(player_.Run(), kOk);
  // Frame 0 arrives once Run starts, with the clock still at its start.
  ASSERT_TRUE(WaitFor([&] { return grabber_.calls.load() == 1; }));
  clock_.AdvanceSeconds(0.5);  // frame 5 is due; of 1 to 4 the decoder had some ready, which are dropped
  ASSERT_TRUE(WaitFor([&] { return grabber_.lastTime.load() >= 0.49; }));
  EXPECT_NEAR(grabber_.lastTime.load(), 0.5, 0.01);
  // At 0.5 s frame 5 is shown, grey 12 * 5 = 60; fewer than 6 calls means not all of frames 0 to 5
  // were delivered, so at least one late frame was dropped.
  EXPECT_NEAR(grabber_.lastGrey.load(), 60, 12);
  EXPECT_LT(grabber_.calls.load(), 6);
}

TEST_F(MoviePlayerTest, StopEndsDeliveryForGood) {
  OpenCounting();
  ASSERT_EQ(player_.Run(), kOk);
  ASSERT_TRUE(WaitFor([&] { return grabber_.calls.load() >= 1; }));
  ASSERT_EQ(player_.Stop(), kOk);
  const int32_t calls = grabber_.calls.load();
  clock_.AdvanceSeconds(1.0);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(grabber_.calls.load(), calls);
  // After Stop, Run and Pause answer kMediaErrWrongState, so a stopped movie is not started again,
  // and no picture arrives even after the clock moves.
  EXPECT_EQ(player_.Run(), kMediaErrWrongState);
  EXPECT_EQ(player_.Pause(), kMediaErrWrongState);
}

TEST_F(MoviePlayerTest, SoundtrackJoinsTheMixAtTheVolumeWhileRunning) {
  OpenCounting();
  std::vector<float> left(256, 0.0f), right(256, 0.0f);
  player_.Mix(left.data(), right.data(), 256, 48000);
  // Before Run, Mix leaves the buffers at 0.
  EXPECT_EQ(left[100], 0.0f) << "nothing before Run";
  ASSERT_EQ(player_.Run(), kOk);
  player_.Mix(left.data(), right.data(), 256, 48000);
  // At full volume each channel gets the soundtrack's 0.25, within 0.08 either way.
  EXPECT_NEAR(left[100], 0.25f, 0.08f);
  EXPECT_NEAR(right[100], 0.25f, 0.08f);

  // -602 read as hundredths of a decibel is -6.02 dB, a factor of about 0.5, so the next mix
  // expects 0.25 * 0.5 = 0.125.
  ASSERT_EQ(player_.SetVolume(-602), kOk);  // about half
  // Clearing first means left[100] shows only what this Mix call put in.
  std::fill(left.begin(), left.end(), 0.0f);
  player_.Mix(left.data(), right.data(), 256, 48000);
  EXPECT_NEAR(left[100], 0.125f, 0.05f);

  struct VolumeCase {
    int32_t requested, kept;
  } volumes[] = {{-10000, -10000}, {-20000, -10000}, {500, 0}};
  for (const VolumeCase& v : volumes) {
    player_.SetVolume(v.requested);
    EXPECT_EQ(player_.GetVolume(), v.kept);
  }
  // kVolumeSilent must give exactly 0.0, not just a small value.
  player_.SetVolume(MoviePlayer::kVolumeSilent);
  std::fill(left.begin(), left.end(), 0.0f);
  player_.Mix(left.data(), right.data(), 256, 48000);
  EXPECT_EQ(left[100], 0.0f);
}

TEST_F(MoviePlayerTest, MissingOrBrokenMoviesAreRefused) {
  // A game-style path to a missing file gives kMediaErrFileNotFound and leaves the player closed.
  EXPECT_EQ(player_.Open("Game\\Movie\\no_such_movie.wmv"), kMediaErrFileNotFound);
  EXPECT_FALSE(player_.IsOpen());
  // The header survives, the pictures do not: nothing can be shown, so the movie is refused.
  const datagen::Bytes& movie = CountingMovie();
  std::vector<uint8_t> headerOnly(movie.begin(), movie.begin() + 5200);
  MemoryMediaSource cut(headerOnly.data(), headerOnly.size());
  const Result result = player_.OpenSource(&cut);
  EXPECT_NE(result, kOk);
  // The failed OpenSource leaves the player closed, so the position query and Run answer
  // kMediaErrWrongState as for a player never opened.
  EXPECT_FALSE(player_.IsOpen());
  double position = 1.0;
  EXPECT_EQ(player_.GetCurrentPosition(&position), kMediaErrWrongState);
  EXPECT_EQ(player_.Run(), kMediaErrWrongState);
}

TEST_F(MoviePlayerTest, OnlyTheBufferCallbackModeIsTaken) {
  OpenCounting();
  // A grabber in sample mode is refused with kMediaErrInvalidArgument, while passing null is
  // accepted even with sample mode.
  EXPECT_EQ(player_.SetCallback(&grabber_, kGrabberSampleMode), kMediaErrInvalidArgument);
  EXPECT_EQ(player_.SetCallback(nullptr, kGrabberSampleMode), kOk);
}

}  // namespace
