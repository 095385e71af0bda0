// The ending on the OpenGL device: the movie's picture fills the screen with the caption over
// it near the bottom, and the closing pictures stand centred on black.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "graphics/resource/TextureCreateQueue.h"
#include "io/FileSystem.h"
#include "platform/system/Clock.h"
#include "platform/system/HostPath.h"
#include "scene/GameContext.h"
#include "scene/SceneDraw.h"
#include "scene/SceneId.h"
#include "scene/SceneManager.h"
#include "scene/ending/Ending.h"
#include "support/ScratchDirectory.h"
#include "tests/graphics/gl/GlGraphicsFixture.h"
#include "tools/datagen/CompressWriters.h"
#include "tools/datagen/EmbWriter.h"
#include "tools/datagen/EndingContent.h"
#include "tools/datagen/MovieWriter.h"
#include "tools/datagen/PngWriter.h"

namespace {

// ARGB colours: the movie's green has red 0x20, green 0xC0 and blue 0x40, the channels the middle
// pixel is checked against; the picture's red channel is 0xE0.
constexpr uint32_t kMovieGreen = 0xFF20C040u;
constexpr uint32_t kPictureRed = 0xFFE02020u;

datagen::Bytes Solid(int width, int height, uint32_t argb) {
  return datagen::WritePng(width, height, std::vector<uint32_t>(width * height, argb), true);
}

class EndFlow : public Scene {
 public:
  explicit EndFlow(const SceneFactoryRecord& record) : Scene(record.owner) {}
  const char* GetName() const override { return "ArcadeFlow"; }
};

// Own factory table, zeroed so only the ending and the stub can be built.
SceneFactory g_glTable[kSceneTableSize] = {};

class GlEndingTest : public GlGraphicsTest {
 protected:
  void SetUp() override {
    GlGraphicsTest::SetUp();
    // The rest of set-up needs the GL fixture, so a fatal failure there ends SetUp early.
    if (HasFatalFailure()) return;
    // Scene drawing goes to the fixture's core; TearDown clears the target again.
    SetSceneDrawTarget({&core});
    saved_ = platform::Paths();
    platform::Paths().dataRoot = scratch_.Path();
    platform::SetClock(&clock_);
    const FileSystemCounts counts = {8, 8, 16};
    ASSERT_EQ(FileSystem::Instance().Start(&counts), kOk);
    GameContext& context = GameContext::Instance();
    savedMode_ = context.screenMode;
    savedRegion_ = context.region;
    savedDevices_ = context.deviceCount;
    context.screenMode = 0;
    context.region = 1;
    context.deviceCount = 0;  // no side to move to name entry
    datagen::EmbWriter captions;
    captions.Add(Solid(160, 24, 0xFFFFFFFFu));
    datagen::EmbWriter subtitles;
    subtitles.Add(captions.Build());
    // One caption line from 0.2 s to 2.5 s using picture 0, the 160 x 24 white strip, so it is on
    // screen at the first pixel check.
    subtitles.Add(datagen::SubtitleScript("0.2,2.5,0,-1\n"));
    Write("Game/Ending/Subtitle/ENG/F05.emz", datagen::WriteEmz(subtitles.Build()));
    datagen::EmbWriter pictures;
    // Entries 1 and 2 are the red closing pictures, 200 x 100 and 100 x 200; entry 0 is a small
    // black picture.
    pictures.Add(Solid(4, 4, 0xFF000000u));
    pictures.Add(Solid(200, 100, kPictureRed));
    pictures.Add(Solid(100, 200, kPictureRed));
    Write("Game/Ending/Hud/ending_1280x720.emb", pictures.Build());
    datagen::MovieSpec spec;
    spec.width = 64;
    spec.height = 36;
    spec.framesPerSecond = 10;
    spec.frameCount = 30;
    // 30 frames at 10 per second make a 3 s, 64 x 36 movie with every pixel green.
    Write("Game/Ending/Movie/F05.wmv",
          datagen::WriteMovie(spec, [](int, datagen::Image& canvas) {
            for (uint32_t& p : canvas.pixels) p = kMovieGreen;
          }, {}));
    g_glTable[kSceneEnding] = CreateScene<Ending>;
    g_glTable[kSceneArcadeFlow] = CreateScene<EndFlow>;
    manager_ = new SceneManager(g_glTable, kSceneTableSize);
  }
  void TearDown() override {
    delete manager_;
    TextureCreateQueue::Instance().Abandon();
    FileSystem::Instance().Stop();
    GameContext& context = GameContext::Instance();
    context.screenMode = savedMode_;
    context.region = savedRegion_;
    context.deviceCount = savedDevices_;
    platform::SetClock(nullptr);
    platform::Paths() = saved_;
    SetSceneDrawTarget({});
    GlGraphicsTest::TearDown();
  }
  void Write(const std::string& name, const datagen::Bytes& bytes) {
    const std::filesystem::path path = scratch_.Path() + "/" + name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  void Frame() {
    FileSystem::Instance().ServicePass();
    manager_->Update();
    manager_->Render();
    Play();
    clock_.AdvanceSeconds(1.0 / 60.0);
  }
  Ending* Current() {
    for (int32_t i = 0; i < SceneManager::kSlotCount; ++i) {
      SceneSlot* slot = manager_->GetSlot(i);
      if (slot->id == kSceneEnding && slot->state == kSceneStateRunning) {
        return static_cast<Ending*>(slot->scene);
      }
    }
    return nullptr;
  }
  // Takes the 8-bit channel at the given shift of an ARGB pixel: for 0xFF20C040, shift 16 gives
  // 0x20, shift 8 gives 0xC0.
  static int Channel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }

  ScratchDirectory scratch_;
  platform::PathSettings saved_;
  platform::ManualClock clock_;
  int32_t savedMode_ = 0, savedRegion_ = 0, savedDevices_ = 0;
  SceneManager* manager_ = nullptr;
};

TEST_F(GlEndingTest, TheMovieFillsTheScreenWithItsCaptionThenThePicturesStandOnBlack) {
  manager_->StopAll();
  manager_->Request(kSceneEnding, 5, 0);
  manager_->ActivateNext();
  // At most 200 frames for the ending to reach the running state.
  for (int i = 0; i < 200 && Current() == nullptr; ++i) Frame();
  Ending* ending = Current();
  ASSERT_NE(ending, nullptr);
  // The scene's fade-in (90 frames) and the paused first picture (90 frames), then 0.4 s of movie.
  for (int i = 0; i < 90 + 24 + 20; ++i) Frame();
  const platform::MoviePlayer* player = ending->GetMovie().GetPlayer();
  // Delivery is waited for in real time, at most 400 x 5 ms, since sleeping and not the manual
  // clock lets the player hand over its first two pictures.
  for (int i = 0; i < 400 && player->GetDeliveredCount() < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // One more frame draws the delivered picture before the back buffer is read.
  Frame();
  ASSERT_EQ(ending->GetPage(), Ending::kPageMovie);
  ASSERT_EQ(ending->GetOverlay().GetLayer(0).state, CaptionLayer::kHolding);
  std::vector<uint32_t> pixels = ReadBackBuffer();
  // Each channel may differ from the movie colour by 24 after scaling and filtering.
  const uint32_t middle = At(pixels, 320, 200);
  EXPECT_NEAR(Channel(middle, 16), 0x20, 24) << std::hex << middle;
  EXPECT_NEAR(Channel(middle, 8), 0xC0, 24) << std::hex << middle;
  EXPECT_NEAR(Channel(middle, 0), 0x40, 24) << std::hex << middle;
  // The caption: centred at 88 % of the height, white over the movie.
  EXPECT_TRUE(Bright(At(pixels, 320, 422))) << std::hex << At(pixels, 320, 422);
  // Row 380 lies above the caption strip, so it shows the movie and not the white caption.
  EXPECT_FALSE(Bright(At(pixels, 320, 380)));

  // On to the first picture: to the end of the movie, its 60-frame fade and the picture's fade-in.
  for (int i = 0; i < 400 && ending->GetPage() == Ending::kPageMovie; ++i) Frame();
  for (int i = 0; i < 61; ++i) Frame();
  ASSERT_EQ(ending->GetPage(), Ending::kPageFirstPicture);
  ASSERT_EQ(ending->GetFadeState(), Ending::kFadeNone);
  pixels = ReadBackBuffer();
  // 200 x 100 designed for 1280 x 720, on the 640 x 480 target: 100 x 67 around the centre.
  EXPECT_NEAR(Channel(At(pixels, 320, 240), 16), 0xE0, 8);
  EXPECT_EQ(At(pixels, 20, 20), kBlack);
  EXPECT_EQ(At(pixels, 320, 200), kBlack);
}

}  // namespace
