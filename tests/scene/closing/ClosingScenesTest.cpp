/*
 * Tests the game-over screen and the thanks page by running them in a real scene manager over
 * generated sample content. SetUp writes the data tree and starts the file system, sprites,
 * renderer device and sound on a fake DirectSound card. It registers only the two scene factories
 * and resets both entry sides to idle. TearDown stops these in roughly reverse order.
 * RecordingBridge and LoggingSceneManager turn bridge calls and scene requests and fades into
 * strings, and the tests match them exactly. Run boots a scene and pumps frames until it runs,
 * then clears those logs. FramesUntilFadeOut counts update frames until the scene's next logged
 * call.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "arcade/ArcadeSystem.h"
#include "arcade/PlayerEntryState.h"
#include "graphics/2d/SpriteManager.h"
#include "graphics/render/Renderer.h"
#include "graphics/resource/Texture.h"
#include "graphics/resource/TextureCreateQueue.h"
#include "graphics/resource/TextureList.h"
#include "io/FileSystem.h"
#include "platform/audio/FakeDirectSound.h"
#include "platform/video/RecordingDevice.h"
#include "scene/GameContext.h"
#include "scene/SceneId.h"
#include "scene/SceneManager.h"
#include "scene/closing/GameOver.h"
#include "scene/closing/ThanksPage.h"
#include "sound/SoundManager.h"
#include "tests/io/TempDataRoot.h"
#include "tools/datagen/GameEndContent.h"
#include "tools/datagen/ResultContent.h"

using testing::ElementsAre;

namespace {

class RecordingBridge : public ArcadeBridge {
 public:
  void NameEntryStart(int32_t side) override { calls.push_back("name " + std::to_string(side)); }
  void GameOverStart(int32_t side) override { calls.push_back("over " + std::to_string(side)); }
  // The kind is logged as its number, so an expectation such as "enter 3" depends on the enum's
  // value.
  void EnterSceneKind(SceneKind kind) override { calls.push_back("enter " + std::to_string(kind)); }
  // Leaving is not recorded, so expected call lists hold only name, over and enter entries.
  void LeaveSceneKind(SceneKind) override {}
  std::vector<std::string> calls;
};

// The scene manager's requests and fades, in order.
class LoggingSceneManager : public SceneManager {
 public:
  explicit LoggingSceneManager(const SceneFactory* table) : SceneManager(table, kSceneTableSize) {}
  // Each override logs first and then forwards to the base, so the scenes behave as usual and the
  // log keeps the order of the calls.
  void Request(int32_t id, int32_t param, int32_t flags) override {
    log.push_back("Request " + std::to_string(id) + " " + std::to_string(param) + " " + std::to_string(flags));
    SceneManager::Request(id, param, flags);
  }
  void FadeIn(int32_t index, float speed) override {
    // The speed is compared exactly with 1.0f / 60.0f; any other value prints "other", so an
    // expected "1/60" checks the exact float.
    log.push_back("FadeIn " + std::to_string(index) + (speed == 1.0f / 60.0f ? " 1/60" : " other"));
    SceneManager::FadeIn(index, speed);
  }
  void FadeOut(int32_t index, float speed, int32_t activate) override {
    log.push_back("FadeOut " + std::to_string(index) + " " + std::to_string(activate) +
                  (speed == 1.0f / 60.0f ? " 1/60" : " other"));
    SceneManager::FadeOut(index, speed, activate);
  }
  std::vector<std::string> log;
};

class ClosingScenesTest : public testing::Test {
 protected:
  // The tree must be written without failures before the file system starts and the scenes load
  // from it. The renderer device and sound provider are set before SoundManager::Initialize and
  // before any scene loads.
  void SetUp() override {
    datagen::DataTree tree = root_.Tree();
    datagen::BuildGameEndContent(tree);
    tree.Write("Game\\GameOver\\game_over.emb", datagen::BuildGameOverBackdrop());
    ASSERT_EQ(tree.Failures(), 0);
    const FileSystemCounts counts = {32, 32, 32};
    ASSERT_EQ(FileSystem::Instance().Start(&counts), kOk);
    SpriteManager::Instance().Start(nullptr);
    Renderer::Instance().device = &device_;
    platform::SetDirectSoundProvider(&card_);
    ASSERT_EQ(SoundManager::Initialize(work_.data()), kOk);
    GameContext::Instance().Initialize();
    GameContext::Instance().deviceCount = 2;
    // All other entries of table_ stay null from its {} initializer, so only these two scenes can
    // be built.
    table_[kSceneThanksPage] = &CreateScene<ThanksPage>;
    table_[kSceneGameOver] = &CreateScene<GameOver>;
    manager_ = new LoggingSceneManager(table_);
    PlayerEntryState& entries = PlayerEntryState::Instance();
    // Release drops entry state left by an earlier test before the bridge is set and both sides
    // are reset to idle.
    entries.Release();
    entries.SetBridge(&bridge_);
    entries.SetSceneKind(kSceneKindNone);
    for (int32_t side = 0; side < 2; ++side) *entries.Side(side) = EntrySide{kEntryIdle, 0, 1, 0};
    // The thanks-page cases overwrite this singleton's peerType, and TearDown restores the saved
    // value so later tests see the original.
    savedPeer_ = ArcadeSystem::Instance().Config().peerType;
  }
  void TearDown() override {
    ArcadeSystem::Instance().Config().peerType = savedPeer_;
    delete manager_;
    PlayerEntryState::Instance().Release();
    GameContext::Instance().Initialize();
    SoundManager::Finalize();
    platform::SetDirectSoundProvider(nullptr);
    // Queued texture creation is abandoned before the renderer's device pointer is cleared on the
    // next line.
    TextureCreateQueue::Instance().Abandon();
    Renderer::Instance().device = nullptr;
    SpriteManager::Instance().Stop();
    FileSystem::Instance().Stop();
  }

  // Boots scene `id` with `param` and runs frames until it has started (false after 30 s).
  bool Run(int32_t id, int32_t param) {
    // Stopping every scene first matters when a test calls Run several times, as the case loops
    // do, so the previous scene does not stay current.
    manager_->StopAll();
    manager_->Request(id, param, 0);
    manager_->ActivateNext();
    // Loading runs on the file system's thread, so the bound is 30 s of wall time rather than a
    // frame count. Kick and the 1 ms sleep let that thread make progress between frames.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Current() == nullptr || Current()->GetUpdateTask() == nullptr) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      manager_->Update();
      FileSystem::Instance().Kick();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Both logs are cleared once the scene has started, so calls made while it started are not
    // seen. Tests that check those calls pump the frames themselves instead of calling Run.
    manager_->log.clear();
    bridge_.calls.clear();
    return true;
  }
  // Runs the update pass until the scene has asked for its fade-out (bounded); the frames.
  int FramesUntilFadeOut() {
    int frames = 0;
    // The first logged call ends the loop. A scene that never fades returns 2000 instead of
    // hanging the test.
    while (manager_->log.empty() && frames < 2000) {
      manager_->Update();
      ++frames;
    }
    return frames;
  }
  Scene* Current() {
    SceneSlot* slot = manager_->GetSlot(manager_->GetCurrent());
    // Null unless the current slot exists, has a valid id and is running, for example while the
    // scene is still loading.
    return slot != nullptr && slot->id >= 0 && slot->state == kSceneStateRunning ? slot->scene : nullptr;
  }
  static EntrySide& Side(int32_t side) { return *PlayerEntryState::Instance().Side(side); }

  TempDataRoot root_;
  platform::RecordingDevice device_;
  platform::FakeDirectSound card_;
  std::vector<uint8_t> work_ = std::vector<uint8_t>(SoundManager::kWorkSize);
  SceneFactory table_[kSceneTableSize] = {};
  RecordingBridge bridge_;
  LoggingSceneManager* manager_ = nullptr;
  int32_t savedPeer_ = 0;
};

// Where the game-over screen leads, by game mode.
TEST_F(ClosingScenesTest, GameOverLeavesForTheFlowOfTheGameMode) {
  // kGameModeArcadeNoChallenger and the unlisted mode 7 both give "Request 3 0 0", so a mode
  // outside the table leaves the same way as the no-challenger arcade.
  const struct {
    int32_t mode;
    const char* request;
  } cases[] = {{kGameModeArcade, "Request 12 4 0"},       {kGameModeArcadeNoChallenger, "Request 3 0 0"},
               {kGameModeTrial, "Request 16 2 0"},         {kGameModeEvent, "Request 21 2 0"},
               {kGameModeVersus, "Request 26 2 0"},        {7, "Request 3 0 0"}};
  for (const auto& c : cases) {
    GameContext::Instance().gameMode = c.mode;
    // The scene is built directly, without loading or starting, so LeaveToFlow's request is the
    // only entry in the log.
    GameOver scene(SceneFactoryRecord{manager_, 0});
    manager_->log.clear();
    scene.LeaveToFlow();
    EXPECT_THAT(manager_->log, ElementsAre(c.request)) << c.mode;
  }
}

// From the versus flow (flags 2): the jingle plays and playing sides go to their game over.
TEST_F(ClosingScenesTest, GameOverWithTheJingleFlagSendsPlayingSidesToTheirGameOver) {
  Side(0).state = kEntryPlaying;
  Side(1).state = kEntryGameOver;
  GameContext::Instance().gameMode = kGameModeVersus;
  manager_->StopAll();
  manager_->Request(kSceneGameOver, GameOver::kJingleFlag, 0);
  manager_->ActivateNext();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The frames are pumped by hand, not through Run, so the bridge calls and requests made while
  // the scene starts stay in the logs.
  while (Current() == nullptr && std::chrono::steady_clock::now() < deadline) {
    manager_->Update();
    FileSystem::Instance().Kick();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_NE(Current(), nullptr);
  // Only side 0, which was playing, gets "over 0"; side 1 was already in game over and is not sent
  // again.
  EXPECT_THAT(bridge_.calls, ElementsAre("enter 3", "over 0"));
  EXPECT_EQ(Side(0).state, kEntryGameOver);
  EXPECT_EQ(Side(0).open, 0);
  EXPECT_EQ(Side(1).open, 0);
  EXPECT_EQ(static_cast<GameOver*>(Current())->IsSoundReady(), 1);
  EXPECT_NE(static_cast<GameOver*>(Current())->GetBackdrop()->GetTextures(), nullptr);
  EXPECT_EQ(SoundManager::GetLastCue(3), GameOver::kJingleCue);
  // This is the request LeaveToFlow gives for versus mode in the first test, made here as the
  // scene starts.
  EXPECT_THAT(manager_->log, testing::Contains("Request 26 2 0"));
  EXPECT_THAT(manager_->log, testing::Contains("FadeIn 1 1/60"));
}

// The picture shows at least 240 frames (the start frame is the first) and until no side is in
// the name entry.
TEST_F(ClosingScenesTest, GameOverWaitsForTheNameEntryAndAtLeast240Frames) {
  ASSERT_TRUE(Run(kSceneGameOver, GameOver::kNameEntryFlag));
  EXPECT_EQ(SoundManager::GetLastCue(3), -1);  // no jingle without flag 2
  // The start frame counts as the first of the 240, so 239 more updates reach the fade-out.
  EXPECT_EQ(FramesUntilFadeOut(), 239);
  EXPECT_THAT(manager_->log, ElementsAre("FadeOut 3 1 1/60"));

  Side(1).state = kEntryPlaying;
  ASSERT_TRUE(Run(kSceneGameOver, GameOver::kNameEntryFlag));
  EXPECT_EQ(Side(1).state, kEntryNameEntry);
  // 400 frames are well past the 240-frame minimum, so only the name entry can be holding back the
  // fade.
  for (int i = 0; i < 400; ++i) manager_->Update();
  EXPECT_TRUE(manager_->log.empty());  // the name entry holds the screen
  Side(1).state = kEntryGameOver;
  // The counter ran down to 0 meanwhile: the fade starts at once.
  EXPECT_EQ(FramesUntilFadeOut(), 2);
}

// (Without its picture the game stops on the error screen instead: see SceneFileFailureTest.)
TEST_F(ClosingScenesTest, WithoutItsSoundTheGameOverRunsSilent) {
  std::filesystem::remove(root_.Root() / "Game" / "Sound" / "BGM_END.csb");
  ASSERT_TRUE(Run(kSceneGameOver, GameOver::kJingleFlag));
  auto* scene = static_cast<GameOver*>(Current());
  // The missing sound only clears the sound-ready flag: the backdrop still loads and the timing
  // stays at 239 frames.
  EXPECT_EQ(scene->IsSoundReady(), 0);
  EXPECT_NE(scene->GetBackdrop()->GetTextures(), nullptr);
  EXPECT_EQ(FramesUntilFadeOut(), 239);
}

TEST_F(ClosingScenesTest, TheThanksPageCountsTheWinsOnlyOnALan) {
  const struct {
    int32_t param;
    int32_t peer;
    int32_t wins, show;
  } cases[] = {{12, kPeerMaster, 12, 1}, {12, kPeerNoLan, 12, 0}, {0, kPeerSlave, 0, 0}, {-3, kPeerMaster, 0, 0}};
  for (const auto& c : cases) {
    // The peer type is set before Run, because the two cases with 12 wins differ only in it.
    ArcadeSystem::Instance().Config().peerType = c.peer;
    ASSERT_TRUE(Run(kSceneThanksPage, c.param));
    auto* page = static_cast<ThanksPage*>(Current());
    EXPECT_EQ(page->GetWinCount(), c.wins);
    EXPECT_EQ(page->GetShowCount(), c.show) << c.param << " " << c.peer;
  }
}

TEST_F(ClosingScenesTest, TheThanksPageHandsOverToTheNameEntryOfTheGameOver) {
  Side(0).state = kEntryPlaying;
  Side(1).state = kEntryContinueOffer;
  GameContext::Instance().region = 1;
  manager_->StopAll();
  manager_->Request(kSceneThanksPage, 5, 0);
  manager_->ActivateNext();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (Current() == nullptr && std::chrono::steady_clock::now() < deadline) {
    manager_->Update();
    FileSystem::Instance().Kick();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  auto* page = static_cast<ThanksPage*>(Current());
  ASSERT_NE(page, nullptr);
  // Both sides, the playing one and the one offered a continue, are sent to name entry as the page
  // starts.
  EXPECT_THAT(bridge_.calls, ElementsAre("enter 3", "name 0", "name 1"));
  EXPECT_THAT(manager_->log, testing::Contains("Request 33 1 0"));
  EXPECT_EQ(page->GetCaptionLanguage(), 1);
  EXPECT_EQ(page->GetWide(), 1);
  ASSERT_NE(page->GetTextures(), nullptr);
  EXPECT_EQ(page->GetTextures()->Count(), 4);
  // The first jingle plays in its first frame (the start frame), the second 100 frames later;
  // the page fades out after 240 frames.
  EXPECT_EQ(SoundManager::GetLastCue(12), ThanksPage::kFirstCue);
  manager_->log.clear();
  // Counting the start frame, the second cue plays on the 101st frame. 139 further frames bring
  // the page to its 240th frame and its fade-out.
  for (int i = 0; i < 99; ++i) manager_->Update();
  EXPECT_EQ(SoundManager::GetLastCue(12), ThanksPage::kFirstCue);
  manager_->Update();
  EXPECT_EQ(SoundManager::GetLastCue(12), ThanksPage::kSecondCue);
  EXPECT_EQ(FramesUntilFadeOut(), 139);
  EXPECT_THAT(manager_->log, ElementsAre("FadeOut 1 1 1/60"));
}

TEST_F(ClosingScenesTest, The640ScreenTakesTheSmallThanksPage) {
  // This screen mode gives the narrow page, whose textures are stored at their smaller widths.
  GameContext::Instance().screenMode = kScreenMode640;
  ASSERT_TRUE(Run(kSceneThanksPage, 3));
  auto* page = static_cast<ThanksPage*>(Current());
  EXPECT_EQ(page->GetWide(), 0);
  ASSERT_NE(page->GetTextures(), nullptr);
  EXPECT_EQ(page->GetTextures()->At(ThanksPage::kPicture)->storedWidth, 640u);
  EXPECT_EQ(page->GetTextures()->At(ThanksPage::kDigitStrip)->storedWidth, 240u);
}

TEST(ThanksCount, DigitsUnitsFirstAtLeastOne) {
  int32_t digits[10];
  // CountDigits writes units first and returns the digit count; zero still gives one digit.
  EXPECT_EQ(ThanksPage::CountDigits(0, digits), 1);
  EXPECT_EQ(digits[0], 0);
  EXPECT_EQ(ThanksPage::CountDigits(9, digits), 1);
  EXPECT_EQ(ThanksPage::CountDigits(10, digits), 2);
  EXPECT_EQ(digits[0], 0);
  EXPECT_EQ(digits[1], 1);
  EXPECT_EQ(ThanksPage::CountDigits(407, digits), 3);
  // 407 gives its digits units first: 7, 0, 4.
  EXPECT_THAT(std::vector<int32_t>(digits, digits + 3), ElementsAre(7, 0, 4));
  const ThanksCountLayout& wide = ThanksPage::CountLayout(1);
  EXPECT_EQ(wide.rightDigit[0], 1198.0f);
  EXPECT_EQ(wide.digitStep, 48.0f);
  EXPECT_EQ(ThanksPage::CountLayout(0).caption[2], 528.0f);
}

}  // namespace
