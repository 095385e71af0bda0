// Every scene that waits for a file of the data tree ends on the error screen when that file is
// missing, instead of waiting for it for good: its readiness poll reports the failure once, the
// debug output says "scene <name>: cannot load <file>" and the error screen keeps the file's name.
// The data tree of the test is empty, so each scene meets its first file missing; the loader's
// passes run on the test thread, one per frame, so the frames are counted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arcade/ArcadeErrorTable.h"
#include "arcade/ArcadeSystem.h"
#include "graphics/2d/SpriteManager.h"
#include "io/FileSystem.h"
#include "platform/audio/FakeDirectSound.h"
#include "platform/system/DebugOutput.h"
#include "scene/GameContext.h"
#include "scene/SceneFailure.h"
#include "scene/SceneManager.h"
#include "scene/SceneTable.h"
#include "scene/attract/DemoBattleEvent.h"
#include "scene/attract/LogoScenes.h"
#include "scene/attract/NoticeScenes.h"
#include "scene/attract/Title.h"
#include "scene/closing/GameOver.h"
#include "scene/closing/ThanksPage.h"
#include "scene/ending/Ending.h"
#include "scene/endroll/EndRoll.h"
#include "scene/flow/TrialResult.h"
#include "scene/ranking/LocalRankingEvent.h"
#include "scene/ranking/NesysRankingEvent.h"
#include "sound/SoundManager.h"
#include "tests/io/TempDataRoot.h"

namespace {

Result gFailure = kOk;
int gFailures = 0;

// A scene that does nothing, for every entry of the manager's table.
class Quiet : public Scene {
 public:
  explicit Quiet(const SceneFactoryRecord& record) : Scene(record.owner) {}
  const char* GetName() const override { return "quiet"; }
};

const SceneFactory* QuietTable() {
  static SceneFactory table[kSceneTableSize];
  for (SceneFactory& factory : table) factory = &CreateScene<Quiet>;
  return table;
}

struct Case {
  SceneFactory factory;
  int32_t param;
  const char* file;  // the file the error screen names
};

class SceneFileFailureTest : public testing::Test {
 protected:
  void SetUp() override {
    GameContext& context = GameContext::Instance();
    context.Initialize();
    context.region = 0;
    context.deviceCount = 2;
    const FileSystemCounts counts = {64, 64, 64};
    ASSERT_EQ(FileSystem::Instance().Start(&counts), kOk);
    SpriteManager::Instance().Start(nullptr);
    platform::SetDirectSoundProvider(&card);
    ASSERT_EQ(SoundManager::Initialize(work.data()), kOk);
    manager = new SceneManager(QuietTable(), kSceneTableSize);
    gFailure = kOk;
    gFailures = 0;
    SetSceneFailureSink([](Result code) {
      gFailure = code;
      ++gFailures;
    });
  }
  void TearDown() override {
    SetSceneFailureSink(nullptr);
    ArcadeSystem::Instance().SetUnreadableFile(nullptr);
    delete manager;
    SoundManager::Finalize();
    platform::SetDirectSoundProvider(nullptr);
    SpriteManager::Instance().Stop();
    FileSystem::Instance().Stop();
    GameContext::Instance().Initialize();
  }

  TempDataRoot root;  // empty: every file is missing
  platform::FakeDirectSound card;
  std::vector<uint8_t> work = std::vector<uint8_t>(SoundManager::kWorkSize);
  SceneManager* manager = nullptr;
};

constexpr int kFrameBound = 30;

TEST_F(SceneFileFailureTest, EachSceneWithItsFileMissingEndsOnTheErrorScreenNamingTheFile) {
  const Case cases[] = {
      {&CreateScene<Warning>, 0, "Game\\Warning\\warning_1280x720.emb"},
      {&CreateScene<Copyright>, 0, "Game\\Copyright\\copyright_1280x720.emb"},
      {&CreateScene<LogoMorbek>, 0, "Game\\Logo\\morbek_1280x720.emb"},
      {&CreateScene<LogoCri>, 0, "Game\\Logo\\cri_1280x720.emb"},
      {&CreateScene<Title>, 0, "Game\\Title\\title.emz"},
      {&CreateScene<DemoBattleEvent>, 0, "Game\\Demo\\demo_vx4.emb"},
      {&CreateScene<LocalRankingEvent>, 0, "Game\\Ranking\\CMN\\ranking.emz"},
      {&CreateScene<NesysRankingEvent>, 0, "Game\\Ranking\\CMN\\ranking.emz"},
      {&CreateScene<Ending>, 3, "Game\\Ending\\Subtitle\\JPN\\F03.emz"},
      {&CreateScene<EndRoll>, 0, "Game\\EndRoll\\end_roll_1280x720.emz"},
      // Without their cue sheet the closing screens would only be silent; the picture stops them.
      {&CreateScene<GameOver>, 0, "Game\\GameOver\\game_over.emb"},
      {&CreateScene<ThanksPage>, 0, "Game\\Thanks\\thanks_1280x720.emb"},
      {&CreateScene<TrialResult>, 0, "Game\\Congratulation\\congratulation.ems"},
  };
  for (const Case& c : cases) {
    gFailure = kOk;
    gFailures = 0;
    ArcadeSystem::Instance().SetUnreadableFile(nullptr);
    platform::DebugCapture capture;
    Scene* scene = c.factory("test", __LINE__, SceneFactoryRecord{manager, c.param});
    ASSERT_NE(scene, nullptr);
    const std::string name = scene->GetName();
    scene->Load();
    int frames = 0;
    for (; frames < kFrameBound && gFailure == kOk; ++frames) {
      FileSystem::Instance().ServicePass();
      EXPECT_EQ(scene->IsReady(), 0) << name;
    }
    EXPECT_EQ(gFailure, kErrGameData) << name << " still waits after " << frames << " frames";
    const std::string line = "scene " + name + ": cannot load " + c.file;
    EXPECT_TRUE(capture.Contains(line.c_str())) << line;
    EXPECT_STREQ(ArcadeSystem::Instance().GetUnreadableFile(), c.file) << name;
    // The scene stays unready and says it once.
    for (int i = 0; i < 3; ++i) {
      FileSystem::Instance().ServicePass();
      EXPECT_EQ(scene->IsReady(), 0) << name;
    }
    EXPECT_EQ(gFailures, 1) << name;
    scene->Stop();
    scene->Unload();
    scene->Release();
  }
}

}  // namespace
