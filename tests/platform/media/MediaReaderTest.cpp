/*
 * Tests MediaReader on movies that datagen writes in memory: a 64 x 32 picture of two flat colour
 * bands at 10 frames a second, with or without a two-channel 440 Hz tone at 48 kHz. Each test
 * opens a MemoryMediaSource over the bytes and pulls units with Next until a kEnd unit arrives.
 * The checks cover picture orientation and timing, sound sample counts, refusal of data that is
 * not a movie, and a clean end on cut-off data.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/media/MediaReader.h"
#include "tools/datagen/MovieWriter.h"

using namespace platform;

namespace {

// The two bands differ mainly in red and blue, so a picture turned upside down fails the check.
constexpr uint32_t kTopColour = 0xFFE02020u;     // red upper half
constexpr uint32_t kBottomColour = 0xFF2040E0u;  // blue lower half

// One second of a 64 x 32 picture, red above blue, at 10 frames a second, with a 440 Hz tone.
datagen::Bytes TwoBandMovie(bool withSound = true, int frames = 10) {
  datagen::MovieSpec spec;
  spec.width = 64;
  spec.height = 32;
  spec.framesPerSecond = 10;
  spec.frameCount = frames;
  spec.videoBitRate = 400000;
  std::vector<float> sound;
  if (withSound) {
    // 48000 * frames / 10 sample frames cover the movie's length; 10 frames give 48000. Each value
    // is pushed twice, making two identical channels.
    for (int i = 0; i < 48000 * frames / 10; ++i) {
      const float s = 0.3f * static_cast<float>(std::sin(i * 2 * 3.14159265 * 440.0 / 48000));
      sound.push_back(s);
      sound.push_back(s);
    }
  }
  return datagen::WriteMovie(
      spec,
      [](int, datagen::Image& canvas) {
        for (int y = 0; y < canvas.height; ++y) {
          for (int x = 0; x < canvas.width; ++x) {
            canvas.pixels[y * canvas.width + x] = y < canvas.height / 2 ? kTopColour : kBottomColour;
          }
        }
      },
      sound);
}

// A decoded pixel close to the colour (the codec is lossy).
void ExpectNear(const uint8_t* bgrx, uint32_t argb) {
  // The decoded bytes come in blue, green, red order and are matched against the low, middle and
  // high colour bytes. The margin of 24 allows for the lossy codec.
  EXPECT_NEAR(bgrx[0], argb & 0xFF, 24);
  EXPECT_NEAR(bgrx[1], (argb >> 8) & 0xFF, 24);
  EXPECT_NEAR(bgrx[2], (argb >> 16) & 0xFF, 24);
}

TEST(MediaReader, DecodesPicturesBottomUpAndSoundAt48kHz) {
  const datagen::Bytes movie = TwoBandMovie();
  ASSERT_FALSE(movie.empty());
  MemoryMediaSource source(movie.data(), movie.size());
  MediaReader reader;
  ASSERT_EQ(reader.Open(&source), kOk);
  EXPECT_EQ(reader.GetWidth(), 64);
  EXPECT_EQ(reader.GetHeight(), 32);
  EXPECT_NEAR(reader.GetDuration(), 1.0, 0.15);
  EXPECT_TRUE(reader.HasAudio());

  int pictures = 0;
  uint64_t samples = 0;
  double lastPictureTime = -1.0;
  MediaUnit unit;
  // The guard ends the loop after 10000 units, so a reader that never reaches the end fails the
  // kEnd check instead of hanging.
  for (int guard = 0; guard < 10000; ++guard) {
    ASSERT_EQ(reader.Next(&unit), kOk);
    if (unit.kind == MediaUnit::kEnd) break;
    if (unit.kind == MediaUnit::kVideo) {
      ASSERT_EQ(unit.size, 64u * 32u * 4u);
      // Row 0 in memory is the bottom of the picture.
      ExpectNear(unit.data + (2 * 64 + 10) * 4, kBottomColour);
      ExpectNear(unit.data + (29 * 64 + 10) * 4, kTopColour);
      EXPECT_GT(unit.time, lastPictureTime);
      lastPictureTime = unit.time;
      ++pictures;
    } else if (unit.kind == MediaUnit::kAudio) {
      // Each audio unit's byte size must equal 8 bytes per sample frame.
      EXPECT_EQ(unit.size, unit.frames * 8u);
      samples += unit.frames;
    }
  }
  EXPECT_EQ(unit.kind, MediaUnit::kEnd);
  EXPECT_EQ(pictures, 10);
  // Ten frames 0.1 s apart, starting at 0, put the last picture at 0.9 s.
  EXPECT_NEAR(lastPictureTime, 0.9, 0.01);
  // About one second at 48 kHz. The margin of 4096 allows for codec framing at the start and end.
  EXPECT_NEAR(static_cast<double>(samples), 48000.0, 4096.0);
  // The end stays the end.
  ASSERT_EQ(reader.Next(&unit), kOk);
  EXPECT_EQ(unit.kind, MediaUnit::kEnd);
}

TEST(MediaReader, MovieWithoutSoundHasPicturesOnly) {
  const datagen::Bytes movie = TwoBandMovie(false);
  MemoryMediaSource source(movie.data(), movie.size());
  MediaReader reader;
  ASSERT_EQ(reader.Open(&source), kOk);
  EXPECT_FALSE(reader.HasAudio());
  MediaUnit unit;
  int pictures = 0;
  while (reader.Next(&unit) == kOk && unit.kind != MediaUnit::kEnd) {
    EXPECT_EQ(unit.kind, MediaUnit::kVideo);
    ++pictures;
  }
  EXPECT_EQ(pictures, 10);
}

TEST(MediaReader, RefusesDataThatIsNotAMovie) {
  const datagen::Bytes movie = TwoBandMovie();
  datagen::Bytes zeros(4096, 0);
  datagen::Bytes text = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  // Only the first 16 bytes of a real movie.
  datagen::Bytes headerOnly(movie.begin(), movie.begin() + 16);
  struct Case {
    const char* name;
    const datagen::Bytes* data;
  } cases[] = {{"zeros", &zeros}, {"another format", &text}, {"cut inside the header", &headerOnly}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryMediaSource source(c.data->data(), c.data->size());
    MediaReader reader;
    EXPECT_EQ(reader.Open(&source), kMediaErrInvalidFormat);
    EXPECT_FALSE(reader.IsOpen());
    MediaUnit unit;
    // After a failed Open, Next must report the wrong-state error.
    EXPECT_EQ(reader.Next(&unit), kMediaErrWrongState);
  }
  MemoryMediaSource empty(nullptr, 0);
  MediaReader reader;
  // A source with no bytes is refused as an invalid format.
  EXPECT_EQ(reader.Open(&empty), kMediaErrInvalidFormat);
}

// Data that breaks off after the header: the reader ends early and never reads past the bytes.
TEST(MediaReader, TruncatedMovieEndsWithoutFault) {
  const datagen::Bytes movie = TwoBandMovie();
  for (size_t keep : {movie.size() / 2, movie.size() / 8, static_cast<size_t>(6000)}) {
    SCOPED_TRACE(keep);
    std::vector<uint8_t> cut(movie.begin(), movie.begin() + static_cast<long>(keep));
    MemoryMediaSource source(cut.data(), cut.size());
    MediaReader reader;
    // A cut may make Open fail. Those cuts are skipped, because only an opened reader is required
    // to reach kEnd.
    if (reader.Open(&source) != kOk) continue;
    MediaUnit unit;
    int guard = 0;
    while (reader.Next(&unit) == kOk && unit.kind != MediaUnit::kEnd && guard < 10000) ++guard;
    EXPECT_EQ(unit.kind, MediaUnit::kEnd);
  }
}

}  // namespace
