/*
 * Tests the sound output against a fake DirectSound provider. Device tests check that Initialize
 * is reference-counted, that a failure before the format is set releases the device, which formats
 * the primary and secondary buffers get, and how floats become 16-bit samples. The fixture builds
 * an output on the fake, registers Puller as its pull callback and starts it. Each test then calls
 * Feed by hand and moves the fake play cursor to stand in for playback. The last two tests instead
 * let a feeder thread run, once on the fake and once with no provider, and poll until a deadline.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "platform/audio/FakeDirectSound.h"
#include "sound/CriSmpSoundOutput.h"

using platform::FakeDirectSound;
using platform::FakeSoundBuffer;

namespace {

// Six channels of 16-bit samples, matching the blockAlign of 12 set on the primary buffer; it
// turns frames into cursor bytes, so 100 frames are 1200 bytes.
constexpr uint32_t kFrameBytes = 12;

// A pull callback that records what it was asked and fills channel c with (c + 1) / 10.
struct Puller {
  std::vector<uint32_t> asked;
  uint32_t limit = 0xFFFFFFFFu;  // frames it produces at most
  uint32_t extra = 0;            // frames it claims beyond what was asked
  std::atomic<uint64_t> total{0};  // frames asked, readable while the feeder runs

  // Returns produced plus extra, so a test can model a callback that fills fewer frames than asked
  // (limit) or claims more than asked (extra); channel 2 is filled with 0.3.
  static uint32_t Pull(void* self, uint32_t channels, float** buffers, uint32_t frames) {
    Puller* puller = static_cast<Puller*>(self);
    puller->asked.push_back(frames);
    puller->total += frames;
    const uint32_t produced = std::min(frames, puller->limit);
    for (uint32_t c = 0; c < channels; ++c) {
      for (uint32_t f = 0; f < produced; ++f) buffers[c][f] = (c + 1) / 10.0f;
    }
    return produced + puller->extra;
  }
};

class SoundOutputTest : public ::testing::Test {
 protected:
  // The provider must be set before Initialize, which creates the device through it; buffer_ is
  // taken after Build because Build creates secondary buffer 0.
  void SetUp() override {
    platform::SetDirectSoundProvider(&fake_);
    ASSERT_EQ(CriSmpSoundOutput::Initialize(), 1);
    output_ = CriSmpSoundOutputLoc::Make();
    ASSERT_TRUE(output_->Build(&fake_, false));
    buffer_ = fake_.GetSecondary(0);
    output_->SetCallback(Puller::Pull, &puller_);
    output_->Start();
  }
  // Destroy runs before Finalize and must release the secondary buffer; the provider is cleared so
  // later tests start without one.
  void TearDown() override {
    output_->Destroy();
    EXPECT_TRUE(buffer_->IsReleased());
    CriSmpSoundOutput::Finalize();
    platform::SetDirectSoundProvider(nullptr);
  }

  FakeDirectSound fake_;
  CriSmpSoundOutputLoc* output_ = nullptr;
  FakeSoundBuffer* buffer_ = nullptr;
  Puller puller_;
};

}  // namespace

// The second Initialize still returns 1 but creates no second device; only the Finalize that
// brings the count to zero releases the primary buffer and the device.
TEST(SoundOutputDevice, InitializeIsCountedAndCreateNeedsIt) {
  FakeDirectSound fake;
  platform::SetDirectSoundProvider(&fake);
  EXPECT_EQ(CriSmpSoundOutput::Create(), nullptr);
  EXPECT_EQ(CriSmpSoundOutput::Initialize(), 1);
  EXPECT_EQ(CriSmpSoundOutput::Initialize(), 1);
  EXPECT_EQ(fake.GetCreated(), 1);
  CriSmpSoundOutput::Finalize();
  EXPECT_EQ(fake.GetReleased(), 0);
  EXPECT_TRUE(fake.GetPrimary() != nullptr && !fake.GetPrimary()->IsReleased());
  CriSmpSoundOutput::Finalize();
  EXPECT_EQ(fake.GetReleased(), 1);
  EXPECT_TRUE(fake.GetPrimary()->IsReleased());
  EXPECT_EQ(CriSmpSoundOutput::GetInitializeCount(), 0);
  platform::SetDirectSoundProvider(nullptr);
}

// A failed cooperative level gives 0, leaves the count at 0 and releases the device it created; a
// failed secondary buffer lets Initialize succeed but makes Create return null.
TEST(SoundOutputDevice, FailuresBeforeTheFormatGiveZero) {
  FakeDirectSound fake;
  fake.failCooperativeLevel = true;
  platform::SetDirectSoundProvider(&fake);
  EXPECT_EQ(CriSmpSoundOutput::Initialize(), 0);
  EXPECT_EQ(CriSmpSoundOutput::GetInitializeCount(), 0);
  EXPECT_EQ(fake.GetReleased(), 1);
  fake.failCooperativeLevel = false;
  fake.failSecondary = true;
  ASSERT_EQ(CriSmpSoundOutput::Initialize(), 1);
  EXPECT_EQ(CriSmpSoundOutput::Create(), nullptr);
  CriSmpSoundOutput::Finalize();
  platform::SetDirectSoundProvider(nullptr);
}

// With six channels refused, the primary gets a stereo format second: 6 × 2 bytes × 48000 gives
// 576000, and 2 × 2 × 44100 gives 176400.
TEST(SoundOutputDevice, FormatsOfThePrimaryAndSecondaryBuffers) {
  FakeDirectSound fake;
  fake.refuseMultichannelPrimary = true;
  platform::SetDirectSoundProvider(&fake);
  ASSERT_EQ(CriSmpSoundOutput::Initialize(), 1);
  const auto formats = fake.GetPrimary()->GetFormatsSet();
  ASSERT_EQ(formats.size(), 2u);
  EXPECT_EQ(formats[0].channels, 6);
  EXPECT_EQ(formats[0].samplesPerSec, 48000u);
  EXPECT_EQ(formats[0].blockAlign, 12);
  EXPECT_EQ(formats[0].avgBytesPerSec, 576000u);
  EXPECT_EQ(formats[1].channels, 2);
  EXPECT_EQ(formats[1].samplesPerSec, 44100u);
  EXPECT_EQ(formats[1].avgBytesPerSec, 176400u);
  CriSmpSoundOutput* output = CriSmpSoundOutput::Create();
  ASSERT_NE(output, nullptr);
  const FakeSoundBuffer* secondary = fake.GetSecondary(0);
  EXPECT_EQ(secondary->GetFlags(), 0x58020u);
  // 38400 bytes are 3200 frames of 12 bytes, the whole buffer that the first Feed asks for.
  EXPECT_EQ(secondary->GetBytes(), 38400u);
  EXPECT_EQ(secondary->GetFormat().formatTag, 0xFFFE);
  EXPECT_EQ(secondary->GetFormat().channels, 6);
  EXPECT_EQ(secondary->GetFormat().samplesPerSec, 48000u);
  EXPECT_EQ(secondary->GetFormat().extensionSize, 22);
  EXPECT_EQ(secondary->GetFormat().channelMask, 0x3Fu);
  output->SetFrequency(44100);
  EXPECT_EQ(fake.GetSecondary(0)->GetFrequency(), 44100u);
  output->Destroy();
  CriSmpSoundOutput::Finalize();
  platform::SetDirectSoundProvider(nullptr);
}

TEST(SoundOutputDevice, SamplesBecomeSixteenBits) {
  struct Case {
    float in;
    int16_t out;
  };
  // Positive values scale by 32767 and truncate toward zero, so 0.5 gives 16383 and 0.99999 gives
  // 32766; out-of-range inputs clamp, with -1.0 and NaN both at -32768 and infinity at 32767.
  const Case cases[] = {{1.0f, 32767},   {-1.0f, -32768}, {0.5f, 16383},  {-0.5f, -16383},
                        {2.0f, 32767},   {-3.0f, -32768}, {0.0f, 0},      {0.99999f, 32766},
                        {std::numeric_limits<float>::quiet_NaN(), -32768},
                        {std::numeric_limits<float>::infinity(), 32767}};
  for (const Case& c : cases) EXPECT_EQ(CriSmpSoundOutputLoc::ToPcm(c.in), c.out) << c.in;
}

// Free space is rounded down to a multiple of 128 frames: 100 free frames give 0, and 300 free
// frames give 256.
TEST_F(SoundOutputTest, AsksForWhatFitsInMultiplesOf128) {
  output_->Feed();
  ASSERT_EQ(puller_.asked.size(), 1u);
  EXPECT_EQ(puller_.asked[0], 3200u);
  EXPECT_TRUE(buffer_->IsPlaying());
  EXPECT_EQ(buffer_->GetLastPlayFlags(), platform::kDsbPlayLooping);
  EXPECT_EQ(output_->GetQueuedFrames(), 3200u);
  output_->Feed();
  EXPECT_EQ(puller_.asked.back(), 0u);  // full
  buffer_->AdvancePlayCursor(100 * kFrameBytes);
  output_->Feed();
  EXPECT_EQ(puller_.asked.back(), 0u);  // 100 rounds down to 0
  EXPECT_EQ(output_->GetQueuedFrames(), 3100u);
  buffer_->AdvancePlayCursor(200 * kFrameBytes);
  output_->Feed();
  EXPECT_EQ(puller_.asked.back(), 256u);
  // 300 frames played and 256 refilled leave 3156 queued; the write position wraps to 256 because
  // the first pass filled the whole buffer.
  EXPECT_EQ(output_->GetQueuedFrames(), 3200u - 300u + 256u);
  EXPECT_EQ(output_->GetWritePosition(), 256u);
  EXPECT_EQ(buffer_->GetWritten().size(), (3200u + 256u) * 6);
}

TEST_F(SoundOutputTest, WritesChannelsInTheBuffersOrder) {
  puller_.limit = 4;
  output_->Feed();
  const std::vector<int16_t> written = buffer_->GetWritten();
  ASSERT_EQ(written.size(), 24u);
  // Mixer FL, FR, BL, BR, C, LFE go out as FL, FR, C, LFE, BL, BR.
  const float expected[6] = {0.1f, 0.2f, 0.5f, 0.6f, 0.3f, 0.4f};
  for (int frame = 0; frame < 4; ++frame) {
    for (int c = 0; c < 6; ++c) {
      EXPECT_EQ(written[frame * 6 + c], CriSmpSoundOutputLoc::ToPcm(expected[c]));
    }
  }
}

// Playing waits for 800 queued frames: 640 and then 768 stay stopped, and 896 starts it.
TEST_F(SoundOutputTest, PlaybackStartsOnlyWith800FramesQueued) {
  puller_.limit = 640;
  output_->Feed();
  EXPECT_FALSE(buffer_->IsPlaying());
  EXPECT_EQ(output_->GetQueuedFrames(), 640u);
  puller_.limit = 128;
  output_->Feed();
  EXPECT_FALSE(buffer_->IsPlaying());
  output_->Feed();
  EXPECT_TRUE(buffer_->IsPlaying());
  EXPECT_EQ(output_->GetQueuedFrames(), 896u);
}

TEST_F(SoundOutputTest, WritesWrapRoundTheBuffer) {
  puller_.limit = 3072;
  output_->Feed();
  ASSERT_TRUE(buffer_->IsPlaying());
  buffer_->AdvancePlayCursor(3072 * kFrameBytes);  // everything played
  puller_.limit = 0xFFFFFFFFu;
  output_->Feed();
  // After the 3072 queued frames have played, the whole buffer is free again.
  EXPECT_EQ(puller_.asked.back(), 3200u);
  // 128 frames at the end of the buffer, 3072 from its start.
  EXPECT_EQ(output_->GetWritePosition(), 3072u);
  EXPECT_EQ(buffer_->GetWritten().size(), (3072u + 3200u) * 6);
}

// The callback is still asked for 3200 frames, but with the lock failed nothing is written and
// neither the queue nor the write position moves.
TEST_F(SoundOutputTest, FailedLockSkipsThePass) {
  buffer_->FailNextLocks(1);
  output_->Feed();
  EXPECT_EQ(output_->GetQueuedFrames(), 0u);
  EXPECT_EQ(output_->GetWritePosition(), 0u);
  EXPECT_TRUE(buffer_->GetWritten().empty());
  output_->Feed();
  EXPECT_EQ(puller_.asked, (std::vector<uint32_t>{3200, 3200}));
  EXPECT_EQ(output_->GetQueuedFrames(), 3200u);
}

// After Stop, the next pass stops the buffer and pulls nothing; after Start, the buffer is still
// full, so the pass asks for 0 frames yet starts playback with 3200 queued.
TEST_F(SoundOutputTest, StopSilencesTheNextPassAndStartResumes) {
  output_->Feed();
  ASSERT_TRUE(buffer_->IsPlaying());
  output_->Stop();
  output_->Feed();
  EXPECT_FALSE(buffer_->IsPlaying());
  EXPECT_EQ(puller_.asked.size(), 1u);
  output_->Start();
  buffer_->AdvancePlayCursor(1000 * kFrameBytes);  // a stopped buffer does not move
  output_->Feed();
  EXPECT_EQ(puller_.asked.size(), 2u);
  EXPECT_EQ(puller_.asked.back(), 0u);
  EXPECT_TRUE(buffer_->IsPlaying());
}

// With no callback, the asked frames are counted as queued and playback starts, but no samples
// reach the buffer.
TEST_F(SoundOutputTest, WithoutACallbackWantedFramesCountAsProduced) {
  output_->SetCallback(nullptr, nullptr);
  output_->Feed();
  EXPECT_EQ(output_->GetQueuedFrames(), 3200u);
  EXPECT_TRUE(buffer_->GetWritten().empty());
  EXPECT_TRUE(buffer_->IsPlaying());
}

// The callback returns 5256; the count is held to the 3200 asked, and all 3200 frames are written
// even though only 256 were filled.
TEST_F(SoundOutputTest, CallbackClaimingMoreThanAskedIsHeldToTheRequest) {
  puller_.limit = 256;
  puller_.extra = 5000;
  output_->Feed();
  EXPECT_EQ(output_->GetQueuedFrames(), 3200u);
  EXPECT_EQ(buffer_->GetWritten().size(), 3200u * 6);
}

// The cursor passes the 896 written frames, so the queue counts as empty and the next pass asks
// for the whole buffer.
TEST_F(SoundOutputTest, UnderrunLeavesNothingQueued) {
  puller_.limit = 896;
  output_->Feed();
  ASSERT_TRUE(buffer_->IsPlaying());
  buffer_->AdvancePlayCursor(1200 * kFrameBytes);  // the card played past what was written
  puller_.limit = 0xFFFFFFFFu;
  output_->Feed();
  EXPECT_EQ(puller_.asked.back(), 3200u);
}

// Feed is never called here; the output's own thread must fill the buffer and start it, and the
// deadline bounds the wait.
TEST(SoundOutputDevice, FeederThreadFeedsOnItsTimer) {
  FakeDirectSound fake;
  platform::SetDirectSoundProvider(&fake);
  ASSERT_EQ(CriSmpSoundOutput::Initialize(), 1);
  CriSmpSoundOutput* output = CriSmpSoundOutput::Create();
  ASSERT_NE(output, nullptr);
  Puller puller;
  output->SetCallback(Puller::Pull, &puller);
  output->Start();
  FakeSoundBuffer* buffer = fake.GetSecondary(0);
  // The pass that fills the buffer starts it playing after the samples are written, so the wait
  // is for both.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((buffer->GetWritten().size() < 3200u * 6 || !buffer->IsPlaying()) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(buffer->GetWritten().size(), 3200u * 6);
  EXPECT_TRUE(buffer->IsPlaying());
  output->Destroy();
  EXPECT_TRUE(buffer->IsReleased());
  CriSmpSoundOutput::Finalize();
  platform::SetDirectSoundProvider(nullptr);
}

TEST(SoundOutputDevice, SdlCardPlaysTheBufferAndMovesItsCursor) {
  // No provider is set, so the output runs on the card behind the test's SDL name and its cursor
  // moves in real time.
  platform::SetDirectSoundProvider(nullptr);
  ASSERT_EQ(CriSmpSoundOutput::Initialize(), 1);
  CriSmpSoundOutput* output = CriSmpSoundOutput::Create();
  ASSERT_NE(output, nullptr);
  Puller puller;
  output->SetCallback(Puller::Pull, &puller);
  output->Start();
  // After the first full buffer, further requests come only as the card plays.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // More than 3200 + 4800 frames can only be asked for if the card's cursor advances and frees
  // space.
  while (puller.total <= 3200 + 4800 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Read before Destroy, so the check covers only the frames pulled while the output was running.
  const uint64_t total = puller.total;
  output->Destroy();
  CriSmpSoundOutput::Finalize();
  EXPECT_GT(total, 3200u + 4800u);
}
