/*
 * Builds movie graphs over small clips that the data generator writes into a scratch data root. It
 * checks the frame textures they create on a recording render device, the duration and the end
 * test under a manually advanced clock, a clean failure on unplayable files, and the volume
 * mapping. SetUp redirects the data root, the renderer's device and the clock, and TearDown undoes
 * each of them, so every test sees only its own files and textures.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/render/Renderer.h"
#include "graphics/resource/Texture.h"
#include "graphics/resource/TextureList.h"
#include "graphics/resource/TextureManager.h"
#include "platform/system/Clock.h"
#include "platform/system/HostPath.h"
#include "platform/video/RecordingDevice.h"
#include "scene/movie/MovieGraph.h"
#include "support/ScratchDirectory.h"
#include "tools/datagen/MovieWriter.h"

namespace {

// 48x32 pixels at 10 frames per second, so 10 frames last about one second; the frame callback
// leaves every image as generated.
datagen::Bytes SmallMovie(int frames) {
  datagen::MovieSpec spec;
  spec.width = 48;
  spec.height = 32;
  spec.framesPerSecond = 10;
  spec.frameCount = frames;
  return datagen::WriteMovie(spec, [](int, datagen::Image&) {}, {});
}

class MovieGraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = platform::Paths();
    platform::Paths().dataRoot = scratch_.Path();
    Renderer::Instance().device = &device_;
    platform::SetClock(&clock_);
  }
  void TearDown() override {
    platform::SetClock(nullptr);
    Renderer::Instance().device = nullptr;
    platform::Paths() = saved_;
  }
  // Files are written with forward slashes under the scratch root while Build is given backslash
  // paths, and the builds below still find them.
  void Write(const std::string& name, const datagen::Bytes& bytes) {
    const std::filesystem::path path = scratch_.Path() + "/" + name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  ScratchDirectory scratch_;
  platform::PathSettings saved_;
  platform::RecordingDevice device_;
  platform::ManualClock clock_;
};

TEST_F(MovieGraphTest, BuildMakesTwoFrameTexturesOfThePictureSize) {
  Write("Game/Movie/clip.wmv", SmallMovie(10));
  MovieGraph graph;
  ASSERT_EQ(graph.Build("Game\\Movie\\clip.wmv"), 1);
  EXPECT_EQ(graph.GetWidth(), 48);
  EXPECT_EQ(graph.GetHeight(), 32);
  EXPECT_NEAR(graph.GetDuration(), 1.0, 0.15);
  ASSERT_EQ(graph.GetTextures()->Count(), 2);
  for (int i = 0; i < 2; ++i) {
    const platform::RecordedTexture* texture = device_.FindTexture(graph.GetTextures()->At(i)->texture);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, 48u);
    EXPECT_EQ(texture->height, 32u);
    EXPECT_EQ(texture->levels, 1u);
    EXPECT_EQ(texture->format, platform::kFmtX8R8G8B8);
    EXPECT_EQ(texture->pool, platform::kPoolManaged);
  }
  // The end: the position has reached the duration.
  graph.GetPlayer()->Run();
  double position = 0.0;
  clock_.AdvanceSeconds(0.5);
  graph.GetPlayer()->GetCurrentPosition(&position);
  EXPECT_EQ(graph.HasReachedEnd(position), 0);
  clock_.AdvanceSeconds(3.0);
  graph.GetPlayer()->GetCurrentPosition(&position);
  EXPECT_EQ(graph.HasReachedEnd(position), 1);
  // Release leaves no textures and the graph unbuilt.
  graph.Release();
  EXPECT_EQ(graph.GetTextures()->Count(), 0);
  EXPECT_EQ(graph.IsBuilt(), 0);
}

// A missing or undecodable movie fails the build with nothing left over, so the scene can leave.
TEST_F(MovieGraphTest, UnplayableMoviesFailTheBuildCleanly) {
  // Three ways to fail: a missing file, a movie cut after 5000 bytes, and 3000 bytes of one
  // repeated value; the same graph is reused, so a failed build must leave nothing behind for the
  // next case.
  const datagen::Bytes movie = SmallMovie(10);
  Write("Game/Movie/cut.wmv", datagen::Bytes(movie.begin(), movie.begin() + 5000));
  Write("Game/Movie/noise.wmv", datagen::Bytes(3000, 0x5A));
  struct Case {
    const char* path;
  } cases[] = {{"Game\\Movie\\absent.wmv"}, {"Game\\Movie\\cut.wmv"}, {"Game\\Movie\\noise.wmv"}};
  MovieGraph graph;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(graph.Build(c.path), 0);
    EXPECT_NE(graph.GetLastResult(), kOk);
    EXPECT_EQ(graph.IsBuilt(), 0);
    EXPECT_EQ(graph.GetPlayer(), nullptr);
    EXPECT_EQ(graph.GetTextures()->Count(), 0);
  }
}

// A rebuild (the ending retries until the movie builds) keeps only the new graph's textures.
TEST_F(MovieGraphTest, RebuildReplacesTheFrameTextures) {
  Write("Game/Movie/clip.wmv", SmallMovie(5));
  MovieGraph graph;
  ASSERT_EQ(graph.Build("Game\\Movie\\clip.wmv"), 1);
  // The second build on the same graph drops the first build's textures, so the count stays at two
  // instead of growing.
  ASSERT_EQ(graph.Build("Game\\Movie\\clip.wmv"), 1);
  EXPECT_EQ(graph.GetTextures()->Count(), 2);
}

// The level maps to 2000 times its base-10 logarithm: 0.5 gives -602 and 0.25 gives -1204, while
// 0.00001 reaches -10000, the floor that 0 also gets.
TEST_F(MovieGraphTest, VolumeLevelsBecomeHundredthsOfADecibel) {
  Write("Game/Movie/clip.wmv", SmallMovie(5));
  MovieGraph graph;
  ASSERT_EQ(graph.Build("Game\\Movie\\clip.wmv"), 1);
  struct Case {
    float level;
    int32_t volume;
  } cases[] = {{1.0f, 0}, {0.5f, -602}, {0.25f, -1204}, {0.00001f, -10000}, {0.0f, -10000}};
  for (const Case& c : cases) {
    graph.SetVolumeLevel(c.level);
    EXPECT_EQ(graph.GetPlayer()->GetVolume(), c.volume) << c.level;
  }
  // A level outside 0..1 leaves the last volume set, -602, in place.
  graph.SetVolumeLevel(0.5f);
  graph.SetVolumeLevel(1.5f);  // outside 0..1: unchanged
  graph.SetVolumeLevel(-0.1f);
  EXPECT_EQ(graph.GetPlayer()->GetVolume(), -602);
}

}  // namespace
