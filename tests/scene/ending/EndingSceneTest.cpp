/*
 * Runs the ending scene from start to hand-over through a scene manager, using subtitle, picture
 * and movie files generated into a scratch data root. SetUp points the paths, renderer device and
 * clock at test doubles and starts the file system. It also overrides five GameContext fields,
 * installs a recording bridge and registers Ending and a stub arcade-flow scene in the factory
 * table; TearDown restores all of these. Each Frame runs the loader pass, input, scene update and
 * render, then moves the manual clock, so the movie position advances only as the test steps it.
 * The tests check page, fade, caption and name-entry state at exact frame counts.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "arcade/ArcadeBridge.h"
#include "arcade/PlayerEntryState.h"
#include "graphics/render/Renderer.h"
#include "graphics/resource/TextureCreateQueue.h"
#include "graphics/resource/TextureList.h"
#include "input/InputManager.h"
#include "input/InputRecorder.h"
#include "input/InputTestSupport.h"
#include "io/FileSystem.h"
#include "platform/system/Clock.h"
#include "platform/system/HostPath.h"
#include "platform/video/RecordingDevice.h"
#include "scene/GameContext.h"
#include "scene/SceneId.h"
#include "scene/SceneManager.h"
#include "scene/ending/Ending.h"
#include "support/ScratchDirectory.h"
#include "tools/datagen/CompressWriters.h"
#include "tools/datagen/EmbWriter.h"
#include "tools/datagen/EndingContent.h"
#include "tools/datagen/MovieWriter.h"
#include "tools/datagen/PngWriter.h"

namespace {

// One frame's clock advance at 60 frames per second; the position waits also add it as a margin,
// so a cue edge is passed by one whole frame.
constexpr double kFrame = 1.0 / 60.0;

// The scene the ending hands over to: it only remembers its parameter.
int32_t g_flowParam = -1;
// Successor of the ending: constructing it copies the factory record's param into g_flowParam,
// which tells which arcade-flow step the ending asked for.
class FlowStub : public Scene {
 public:
  explicit FlowStub(const SceneFactoryRecord& record) : Scene(record.owner) { g_flowParam = record.param; }
  const char* GetName() const override { return "ArcadeFlow"; }
};

// Keeps every side passed to NameEntryStart in call order, so a test can compare the exact list of
// sides sent to name entry.
class RecordingBridge : public ArcadeBridge {
 public:
  void NameEntryStart(int32_t side) override { nameEntries.push_back(side); }
  std::vector<int32_t> nameEntries;
};

// PNG of the given size with every pixel 0xFFFFFFFF; only the sizes differ between the pictures
// used here.
datagen::Bytes Picture(int width, int height) {
  return datagen::WritePng(width, height, std::vector<uint32_t>(width * height, 0xFFFFFFFFu), true);
}

// Subtitle file: three caption pictures; the script shows picture 0 (with picture 2 beside it)
// from 0.5 s to 1.0 s and picture 1 from 1.25 s to 2.5 s.
datagen::Bytes Subtitles() {
  datagen::EmbWriter pictures;
  pictures.Add(Picture(64, 16));
  pictures.Add(Picture(48, 16));
  pictures.Add(Picture(16, 16));
  // The subtitle file is an outer pack of two entries, the inner picture pack and then the script,
  // wrapped by WriteEmz.
  datagen::EmbWriter file;
  file.Add(pictures.Build());
  file.Add(datagen::SubtitleScript("0.5,1.0,0,0\n1.25,2.5,1,-1\n"));
  return datagen::WriteEmz(file.Build());
}

// Closing-picture pack with three entries, written unwrapped as the 1280 x 720 hud file; the main
// test expects Count() to be 3.
datagen::Bytes ClosingPictures() {
  datagen::EmbWriter pack;
  pack.Add(Picture(4, 4));
  pack.Add(Picture(32, 16));
  pack.Add(Picture(16, 32));
  return pack.Build();
}

datagen::Bytes Movie() {
  datagen::MovieSpec spec;
  spec.width = 32;
  spec.height = 16;
  spec.framesPerSecond = 10;
  // 30 frames at 10 per second give a 3 s movie, the duration the main test runs the position up
  // to.
  spec.frameCount = 30;  // 3 s
  // The frame callback leaves each canvas unchanged; only the movie's length and size matter here.
  return datagen::WriteMovie(spec, [](int, datagen::Image&) {}, {});
}

// Factory table indexed by scene id and zeroed, so only the two ids filled in SetUp can be built.
SceneFactory g_table[kSceneTableSize] = {};

class EndingSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The whole path settings are saved so TearDown can restore them after dataRoot is redirected.
    saved_ = platform::Paths();
    platform::Paths().dataRoot = scratch_.Path();
    Renderer::Instance().device = &device_;
    platform::SetClock(&clock_);
    const FileSystemCounts counts = {8, 8, 16};
    ASSERT_EQ(FileSystem::Instance().Start(&counts), kOk);
    GameContext& context = GameContext::Instance();
    // Five context fields are copied in a fixed order; TearDown writes them back by the same
    // indexes.
    const int32_t saved[5] = {context.region, context.screenMode, context.deviceCount,
                              context.lanPlay, context.localSide};
    for (int i = 0; i < 5; ++i) savedContext_[i] = saved[i];
    // Region 1 and screen mode 0 select the ENG subtitle folder and the 1280 x 720 hud, matching
    // the files written below (see the path test: region 1 gives ENG, mode 0 gives
    // ending_1280x720).
    context.region = 1;
    context.screenMode = 0;
    context.deviceCount = 2;
    context.lanPlay = 0;
    context.localSide = 0;
    PlayerEntryState::Instance().SetBridge(&bridge_);
    // Both entry sides are reset to defaults so states set by the name-entry test do not carry
    // into other tests.
    for (int side = 0; side < 2; ++side) *PlayerEntryState::Instance().Side(side) = EntrySide{};
    g_table[kSceneEnding] = CreateScene<Ending>;
    g_table[kSceneArcadeFlow] = CreateScene<FlowStub>;
    // -1 marks that no arcade-flow stub has been built yet.
    g_flowParam = -1;
    Write("Game/Ending/Subtitle/ENG/F03.emz", Subtitles());
    Write("Game/Ending/Hud/ending_1280x720.emb", ClosingPictures());
    Write("Game/Ending/Movie/F03.wmv", Movie());
    InputManager::Instance().Initialize();
    // The manager is made last, after the table and the data files are in place.
    manager_ = new SceneManager(g_table, kSceneTableSize);
  }
  void TearDown() override {
    // The manager and its scenes go first, before the texture queue is abandoned and the file
    // system stopped.
    delete manager_;
    TextureCreateQueue::Instance().Abandon();
    FileSystem::Instance().Stop();
    PlayerEntryState::Instance().SetBridge(nullptr);
    GameContext& context = GameContext::Instance();
    context.region = savedContext_[0];
    context.screenMode = savedContext_[1];
    context.deviceCount = savedContext_[2];
    context.lanPlay = savedContext_[3];
    context.localSide = savedContext_[4];
    platform::SetClock(nullptr);
    Renderer::Instance().device = nullptr;
    platform::Paths() = saved_;
  }
  void Write(const std::string& name, const datagen::Bytes& bytes) {
    const std::filesystem::path path = scratch_.Path() + "/" + name;
    std::filesystem::create_directories(path.parent_path());
    // The default open mode truncates, so writing a name again replaces the file, as the
    // undecodable-movie test relies on.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // One frame of the game: the loader's pass, the pads, the scenes; the movie clock moves 1/60 s.
  void Frame() {
    FileSystem::Instance().ServicePass();
    InputManager::Instance().Update();
    manager_->Update();
    manager_->Render();
    // The clock moves after the frame is drawn, so the following frame's update is the first to
    // see the new time.
    clock_.AdvanceSeconds(kFrame);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // START newly pressed on player 0 in the next frame.
  void PressStartNextFrame() {
    InputRecorder& recorder = InputRecorder::Instance();
    // The previous recording is freed first so each call plays back exactly the one frame written
    // here.
    recorder.Free();
    // ASSERT_EQ in a void helper leaves only the helper on failure; the test itself carries on.
    ASSERT_EQ(recorder.Allocate(), kOk);
    recorder.StartRecording();
    const uint32_t words[4] = {InputManager::kStart, InputManager::kStart, 0, 0};
    recorder.WriteFrame(words);
    recorder.StartPlayback();
  }
  // Starts the ending of character 3 and runs until it has started.
  Ending* StartEnding() {
    // StopAll clears whatever ran before; param 3 picks the F03 subtitle and movie files written
    // in SetUp.
    manager_->StopAll();
    manager_->Request(kSceneEnding, 3, 0);
    manager_->ActivateNext();
    // Gives up after 200 frames and returns nullptr, which each test's ASSERT_NE turns into a
    // failure.
    for (int i = 0; i < 200 && CurrentEnding() == nullptr; ++i) Frame();
    return CurrentEnding();
  }
  Ending* CurrentEnding() {
    // Every slot is scanned; a slot counts only when it holds a built Ending that has reached the
    // running state.
    for (int32_t i = 0; i < SceneManager::kSlotCount; ++i) {
      SceneSlot* slot = manager_->GetSlot(i);
      if (slot->id == kSceneEnding && slot->scene != nullptr && slot->state == kSceneStateRunning) {
        return static_cast<Ending*>(slot->scene);
      }
    }
    return nullptr;
  }
  double Position(Ending* ending) {
    // Stays -1.0 if the player writes no position.
    double position = -1.0;
    ending->GetMovie().GetPlayer()->GetCurrentPosition(&position);
    return position;
  }

  InputWorld input_;
  ScratchDirectory scratch_;
  platform::PathSettings saved_;
  platform::RecordingDevice device_;
  platform::ManualClock clock_;
  RecordingBridge bridge_;
  int32_t savedContext_[5] = {};
  SceneManager* manager_ = nullptr;
};

TEST_F(EndingSceneTest, FilesFollowTheCharacterRegionAndScreenMode) {
  char path[256];
  Ending::SubtitlePath(3, 0, path);
  // Region 0 gives JPN and region 1 ENG; the character id is printed as two digits, 3 becoming
  // F03.
  EXPECT_STREQ(path, "Game\\Ending\\Subtitle\\JPN\\F03.emz");
  Ending::SubtitlePath(17, 1, path);
  EXPECT_STREQ(path, "Game\\Ending\\Subtitle\\ENG\\F17.emz");
  Ending::HudPath(kScreenMode640, path);
  EXPECT_STREQ(path, "Game\\Ending\\Hud\\ending_640x480.emb");
  Ending::HudPath(0, path);
  EXPECT_STREQ(path, "Game\\Ending\\Hud\\ending_1280x720.emb");
  // The movie path depends on the character alone, with no region or screen mode folder.
  Ending::MoviePath(18, path);
  EXPECT_STREQ(path, "Game\\Ending\\Movie\\F18.wmv");
}

// The whole ending: the movie waits 90 frames on its first picture, the subtitles follow the
// movie position, the end of the movie fades to the first picture, which holds and hands over
// to the second, after which the transition to the arcade flow's step 4 begins.
TEST_F(EndingSceneTest, MovieThenSubtitlesThenTwoPictures) {
  Ending* ending = StartEnding();
  ASSERT_NE(ending, nullptr);
  EXPECT_EQ(ending->IsMovieSkipped(), 0);
  EXPECT_EQ(ending->GetPage(), Ending::kPageMovie);
  EXPECT_EQ(g_flowParam, 4) << "the arcade flow's step 4 preloads";
  EXPECT_EQ(ending->GetSubtitles().GetLineCount(), 2);
  ASSERT_NE(ending->GetPictures(), nullptr);
  EXPECT_EQ(ending->GetPictures()->Count(), 3);

  int32_t state = -1;
  ending->GetMovie().GetPlayer()->GetState(&state);
  EXPECT_EQ(state, platform::MoviePlayer::kPaused);
  // Checked on both sides of the 90-frame wait: still paused after 88 frames, running after 90.
  Frames(88);
  ending->GetMovie().GetPlayer()->GetState(&state);
  EXPECT_EQ(state, platform::MoviePlayer::kPaused);
  EXPECT_EQ(Position(ending), 0.0);
  Frames(2);
  ending->GetMovie().GetPlayer()->GetState(&state);
  EXPECT_EQ(state, platform::MoviePlayer::kRunning);

  // Cue timing against the movie position: nothing before 0.5 s, the pair from then on.
  while (Position(ending) < 0.5) {
    EXPECT_EQ(ending->GetOverlay().GetLayer(0).state, CaptionLayer::kOff);
    Frame();
  }
  // One more frame carries the position past 0.5 s, into the first script line.
  Frame();
  EXPECT_EQ(ending->GetOverlay().GetLayer(0).state, CaptionLayer::kFadingIn);
  EXPECT_EQ(ending->GetOverlay().GetLayer(0).picture, 0);
  EXPECT_EQ(ending->GetOverlay().GetLayer(1).picture, 2) << "the name beside the first line";
  EXPECT_EQ(ending->GetOverlay().GetLayer(2).state, CaptionLayer::kOff);
  while (Position(ending) < 1.0 + kFrame) Frame();
  EXPECT_EQ(ending->GetOverlay().GetLayer(0).state, CaptionLayer::kFadingOut);
  while (Position(ending) < 1.25 + kFrame) Frame();
  EXPECT_EQ(ending->GetSubtitles().GetCue(2).state, SubtitleCue::kShown);

  // The end of the movie: 60 frames of fade, then the first picture fading in.
  while (Position(ending) < ending->GetMovie().GetDuration()) Frame();
  Frame();
  EXPECT_EQ(ending->GetFadeState(), Ending::kFadingOut);
  Frames(58);
  EXPECT_EQ(ending->GetPage(), Ending::kPageMovie);
  Frame();
  EXPECT_EQ(ending->GetPage(), Ending::kPageFirstPicture);
  EXPECT_EQ(ending->GetFadeState(), Ending::kFadingIn);
  // The fade-in counter starts at 60 and all caption layers and the movie are off once the first
  // picture is up.
  EXPECT_EQ(ending->GetFadeCounter(), 60);
  for (int layer = 0; layer < EndingCaptionOverlay::kLayerCount; ++layer) {
    EXPECT_EQ(ending->GetOverlay().GetLayer(layer).state, CaptionLayer::kOff);
  }
  ending->GetMovie().GetPlayer()->GetState(&state);
  EXPECT_EQ(state, platform::MoviePlayer::kStopped);

  Frames(60);
  EXPECT_EQ(ending->GetFadeState(), Ending::kFadeNone);
  // 60 fade-in frames then 360 held frames show no fade; the 361st frame starts the fade-out, 60
  // frames long.
  Frames(360);
  EXPECT_EQ(ending->GetFadeState(), Ending::kFadeNone);
  Frame();
  EXPECT_EQ(ending->GetFadeState(), Ending::kFadingOut);
  Frames(59);
  EXPECT_EQ(ending->GetPage(), Ending::kPageFirstPicture);
  Frame();
  EXPECT_EQ(ending->GetPage(), Ending::kPageLastPicture);
  EXPECT_EQ(ending->GetFadeState(), Ending::kFadingIn);
  Frames(60);
  EXPECT_EQ(ending->GetFadeState(), Ending::kFadeNone);
  // The last picture holds 240 frames; the 241st starts its fade-out and the frame after that
  // starts the manager's transition.
  Frames(240);
  EXPECT_NE(manager_->GetFadeState(), kFadeOut);
  Frame();  // above 240
  EXPECT_EQ(ending->GetFadeState(), Ending::kFadingOut);
  Frame();
  EXPECT_EQ(manager_->GetFadeState(), kFadeOut);
  EXPECT_EQ(manager_->GetTransitionIndex(), 3);
}

// Without its movie the ending does not wait: it opens on the first picture.
TEST_F(EndingSceneTest, AMissingMovieIsSkippedToTheFirstPicture) {
  std::filesystem::remove(scratch_.Path() + "/Game/Ending/Movie/F03.wmv");
  Ending* ending = StartEnding();
  ASSERT_NE(ending, nullptr);
  EXPECT_EQ(ending->IsMovieSkipped(), 1);
  EXPECT_EQ(ending->GetPage(), Ending::kPageFirstPicture);
  EXPECT_EQ(ending->GetFadeState(), Ending::kFadingIn);
  // 60 fade-in, 361 held and 60 fade-out frames of the first picture bring the last picture up.
  Frames(60 + 361 + 60);
  EXPECT_EQ(ending->GetPage(), Ending::kPageLastPicture);
}

TEST_F(EndingSceneTest, AnUndecodableMovieIsSkippedToo) {
  // 4000 bytes of one repeated value overwrite the valid movie, so the file exists but cannot be
  // decoded.
  Write("Game/Ending/Movie/F03.wmv", datagen::Bytes(4000, 0x33));
  Ending* ending = StartEnding();
  ASSERT_NE(ending, nullptr);
  EXPECT_EQ(ending->IsMovieSkipped(), 1);
  EXPECT_EQ(ending->GetPage(), Ending::kPageFirstPicture);
}

// Sides in the game go to name entry; START skips only once nobody enters a name, and a skip in
// the paused first 90 frames still fades out over 60 frames to the last picture.
TEST_F(EndingSceneTest, NameEntryThenStartSkipsToTheLastPicture) {
  PlayerEntryState& entry = PlayerEntryState::Instance();
  // Only side 0 is playing; side 1 is already over, so starting the ending moves side 0 alone to
  // name entry and clears both open flags.
  entry.Side(0)->state = kEntryPlaying;
  entry.Side(0)->open = 1;
  entry.Side(1)->state = kEntryGameOver;
  entry.Side(1)->open = 1;
  Ending* ending = StartEnding();
  ASSERT_NE(ending, nullptr);
  EXPECT_EQ(entry.Side(0)->state, kEntryNameEntry);
  EXPECT_EQ(entry.Side(1)->state, kEntryGameOver);
  EXPECT_EQ(entry.Side(0)->open, 0);
  EXPECT_EQ(entry.Side(1)->open, 0);
  EXPECT_EQ(bridge_.nameEntries, std::vector<int32_t>{0});

  // START is pressed while side 0 still enters its name, so neither skip nor arming may change.
  PressStartNextFrame();
  Frame();
  EXPECT_EQ(ending->GetSkipRequested(), 0) << "a side is still entering its name";
  EXPECT_EQ(ending->GetSkipArming(), 0);
  // Once side 0 leaves name entry, the next frame arms the skip, and only then does START request
  // it.
  entry.Side(0)->state = kEntryGameOver;
  Frame();
  EXPECT_EQ(ending->GetSkipArming(), 1);
  PressStartNextFrame();
  Frame();
  EXPECT_EQ(ending->GetSkipRequested(), 1);
  EXPECT_EQ(ending->GetFadeState(), Ending::kFadingOut);
  // 1 + 58 frames stay on the movie page and the 60th goes straight to the last picture, bypassing
  // the first.
  Frames(58);
  EXPECT_EQ(ending->GetPage(), Ending::kPageMovie);
  Frame();
  EXPECT_EQ(ending->GetPage(), Ending::kPageLastPicture);
  EXPECT_EQ(ending->GetFadeState(), Ending::kFadingIn);
}

}  // namespace
