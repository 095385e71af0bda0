#include <gmock/gmock.h>

#include "core/TaskHandle.h"
#include "core/TaskList.h"
#include "net/lan/LanMatch.h"
#include "platform/audio/CriAuPlayer.h"
#include "platform/audio/FakeDirectSound.h"
#include "scene/Scene.h"
#include "scene/SceneId.h"
#include "sound/SoundManager.h"
#include "tests/scene/challenger/ChallengerFixture.h"
#include "tools/datagen/SoundContent.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

LanMatch* gMatch = nullptr;
LanMatch* TestMatch() { return gMatch; }

int gSceneRuns = 0;
int gWaitRuns = 0;
void CountScene(TaskHandle*) { ++gSceneRuns; }
void CountWait(TaskHandle*) { ++gWaitRuns; }

class ChallengerDetectTest : public ChallengerFixture {
 protected:
  void SetUp() override {
    ChallengerFixture::SetUp();
    gSceneRuns = gWaitRuns = 0;
    ResetIntrusionDetect();
    StartIntrusionDetect(manager);
    // A battle's update task (group 2, attribute 1) and an arcade-flow wait task (group 8,
    // attribute 0) in the scene manager's update group.
    Updates()->AddTask(&battle_, kSceneUpdateSortKey, 2, 1);
    SetTaskHandleCallback(&battle_, &CountScene);
    Updates()->AddTask(&wait_, kSceneUpdateSortKey, 8, 0);
    SetTaskHandleCallback(&wait_, &CountWait);
    GameContext& context = GameContext::Instance();
    context.gameMode = kGameModeArcade;
    context.localSide = 0;
    context.deviceCount = 2;
  }
  void TearDown() override {
    gMatch = nullptr;
    SetChallengerMatchSource(nullptr);
    ChallengerFixture::TearDown();
  }

  // Side 0 fights the computer; side 1 stands idle.
  void OnePlayerGame() {
    Side(0).state = kEntryPlaying;
    Side(1).state = kEntryIdle;
    GameContext::Instance().players[1].character = 7;
  }
  // The frame in which pads are read and the scene manager runs.
  void Frame(uint32_t pressed = 0) {
    Pads(pressed);
    manager->Update();
  }

  TaskHandle battle_ = nullptr;
  TaskHandle wait_ = nullptr;
};

TEST_F(ChallengerDetectTest, TheWatcherIsInstalledOnceAndDisarmed) {
  ASSERT_NE(GetIntrusionDetectTask(), nullptr);
  TaskHandle watcher = GetIntrusionDetectTask();
  EXPECT_STREQ(Updates()->GetTaskName(&watcher), "INTRUSION DETECT UPDATE");
  EXPECT_EQ(watcher.task->sortKey, kWatcherSortKey);
  EXPECT_EQ(watcher.task->groupMask, 1u);
  EXPECT_EQ(watcher.task->attributeMask, kWatcherAttribute);
  EXPECT_EQ(IsIntrusionDetectArmed(), 0);
  EXPECT_EQ(GetIntrusionDetectCallback(), nullptr);
  StartIntrusionDetect(manager);
  EXPECT_EQ(GetIntrusionDetectTask(), watcher);
  EXPECT_EQ(Updates()->GetTaskCount(), 3);
}

TEST_F(ChallengerDetectTest, OnlyAnArcadeGameWithChallengersArms) {
  GameContext& context = GameContext::Instance();
  for (int32_t mode : {kGameModeArcadeNoChallenger, kGameModeTrial, kGameModeEvent, kGameModeVersus}) {
    context.gameMode = mode;
    ArmIntrusionDetect();
    EXPECT_EQ(IsIntrusionDetectArmed(), 0) << mode;
  }
  context.gameMode = kGameModeArcade;
  context.lanPlay = 1;
  context.lanIntrusionFlag = 1;
  ArmIntrusionDetect();
  EXPECT_EQ(IsIntrusionDetectArmed(), 0);
  context.lanIntrusionFlag = 0;
  ArmIntrusionDetect();
  EXPECT_EQ(GetIntrusionDetectCallback(), &ChallengerDetect::UpdateLan);
  context.lanPlay = 0;
  ArmIntrusionDetect();
  EXPECT_EQ(GetIntrusionDetectCallback(), &ChallengerDetect::UpdateLocal);
  EXPECT_EQ(IsIntrusionDetectArmed(), 1);
  DisarmIntrusionDetect();
  EXPECT_EQ(IsIntrusionDetectArmed(), 0);
  EXPECT_EQ(GetIntrusionDetectCallback(), nullptr);
}

TEST_F(ChallengerDetectTest, WithoutAnInstalledWatcherArmingDoesNothing) {
  ShutdownIntrusionDetect();
  ArmIntrusionDetect();
  EXPECT_EQ(IsIntrusionDetectArmed(), 0);
  EXPECT_EQ(IsIntrusionDetectInstalled(), 0);
}

TEST_F(ChallengerDetectTest, ANewcomerNeedsCreditAStartPressAndAPlayerInPlay) {
  OnePlayerGame();
  ArmIntrusionDetect();
  Frame(kStart1);  // no credit
  Frame();         // credit but no press
  FreePlay(1);
  Frame();
  Side(0).state = kEntryIdle;  // nobody plays
  Frame(kStart1);
  Side(0).state = kEntryPlaying;
  Side(1).open = 0;  // the side is closed
  Frame(kStart1);
  EXPECT_THAT(bridge.calls, IsEmpty());
  EXPECT_THAT(manager->log, IsEmpty());
  EXPECT_EQ(GetIntrusionDetectCallback(), &ChallengerDetect::UpdateLocal);
  EXPECT_EQ(GameContext::Instance().players[1].character, 7);
}

// The challenger freezes the running scene, holds the fade, shows the notice and, once the
// notice has ended, starts the arcade flow's challenger step at once.
TEST_F(ChallengerDetectTest, AChallengerFreezesTheSceneAndStartsTheFlowAfterTheNotice) {
  OnePlayerGame();
  FreePlay(1);
  ArmIntrusionDetect();
  Frame();
  Frame();
  const int before = gSceneRuns;
  EXPECT_EQ(before, 2);
  Frame(kStart1);
  EXPECT_EQ(gSceneRuns, before);  // paused in the frame of the entry
  EXPECT_THAT(bridge.calls, ElementsAre("start 1"));
  EXPECT_EQ(Side(1).state, kEntryPlaying);
  EXPECT_EQ(GameContext::Instance().challengerSide, 1);
  EXPECT_EQ(GameContext::Instance().players[1].character, -1);  // the record starts afresh
  EXPECT_THAT(manager->log, ElementsAre("HoldFade"));
  EXPECT_NE(GetIntrusionNotifyUpdateTask(), nullptr);
  EXPECT_EQ(GetIntrusionDetectCallback(), &ChallengerDetect::WaitNotice);
  EXPECT_EQ(IsIntrusionNotifyShowing(), 1);

  int frames = 0;
  while (IsIntrusionDetectArmed() != 0 && frames < 1000) {
    Frame();
    ++frames;
  }
  EXPECT_GE(frames, 201 + 21);
  EXPECT_LE(frames, 201 + 21 + 1);
  EXPECT_EQ(gSceneRuns, before);  // frozen all along
  EXPECT_GT(gWaitRuns, 200);      // other work goes on
  EXPECT_THAT(manager->log, ElementsAre("HoldFade", "CancelNext", "Request 12 2 0", "ActivateNext"));
  EXPECT_EQ(GetIntrusionDetectCallback(), nullptr);
  // The notice's picture stays until the flow stops it.
  EXPECT_EQ(IsIntrusionNotifyShowing(), 1);
  StopIntrusionNotify();
  EXPECT_EQ(IsIntrusionNotifyShowing(), 0);
  EXPECT_EQ(GetIntrusionNotifyRenderTask(), nullptr);
}

TEST_F(ChallengerDetectTest, SideZeroIsCheckedFirstAndALocalPaidContinueOnlyDisarms) {
  FreePlay(1);
  GameContext& context = GameContext::Instance();
  PlayerSetup& player = context.players[0];
  player.character = 4;
  player.score = 10;
  player.thirdCounter = 2;
  player.winCount = 3;
  player.routeGame = 1;
  player.routeBuilt = 1;
  player.battlePoints = 99;
  Side(0) = EntrySide{kEntryContinueOffer, kContinuePaid, 1, 0};
  Side(1).state = kEntryIdle;
  context.players[1].character = 7;
  ArmIntrusionDetect();
  Frame(kStart0 | kStart1);
  EXPECT_EQ(IsIntrusionDetectArmed(), 0);
  EXPECT_THAT(manager->log, IsEmpty());
  EXPECT_THAT(bridge.calls, IsEmpty());
  EXPECT_EQ(player.character, 4);
  EXPECT_EQ(player.battlePoints, 0);
  EXPECT_EQ(player.score, 11);
  EXPECT_EQ(player.thirdCounter, 3);
  EXPECT_EQ(player.winCount, 0);
  EXPECT_EQ(player.routeGame, 0);
  EXPECT_EQ(player.routeBuilt, 0);
  EXPECT_EQ(player.keepCounters, 1);
  EXPECT_EQ(Side(1).state, kEntryIdle);
  EXPECT_EQ(context.players[1].character, 7);  // side 1 never entered
  EXPECT_EQ(gSceneRuns, 1);
}

TEST_F(ChallengerDetectTest, APaidContinueOnTheOtherSideEntersAsAChallenger) {
  GameContext::Instance().localSide = 1;
  Side(0) = EntrySide{kEntryContinueOffer, kContinuePaid, 1, 0};
  Side(1).state = kEntryPlaying;
  ArmIntrusionDetect();
  Frame();
  EXPECT_THAT(bridge.calls, ElementsAre("continue 0"));
  EXPECT_EQ(Side(0).state, kEntryPlaying);
  EXPECT_EQ(GameContext::Instance().challengerSide, 0);
  EXPECT_THAT(manager->log, ElementsAre("HoldFade"));
  EXPECT_EQ(GetIntrusionDetectCallback(), &ChallengerDetect::WaitNotice);
}

TEST_F(ChallengerDetectTest, AContinueThatIsNotPaidDoesNotEnter) {
  Side(0) = EntrySide{kEntryContinueOffer, kContinueCounting, 1, 0};
  Side(1).state = kEntryPlaying;
  ArmIntrusionDetect();
  Frame(kStart0);
  EXPECT_EQ(CheckChallenger(0), 0);
  EXPECT_EQ(CheckChallenger(-1), 0);
  EXPECT_EQ(CheckChallenger(2), 0);
  EXPECT_THAT(bridge.calls, IsEmpty());
}

// A newcomer while the only player counts down takes the game over as a new arcade game: no
// notice, and the other side's record is left as it is.
TEST_F(ChallengerDetectTest, ANewcomerDuringTheContinueCountDownTakesTheGameOver) {
  FreePlay(1);
  Side(0) = EntrySide{kEntryContinueOffer, kContinueCounting, 1, 0};
  Side(1).state = kEntryIdle;
  GameContext::Instance().players[0].character = 4;
  ArmIntrusionDetect();
  Frame(kStart1);
  EXPECT_THAT(bridge.calls, ElementsAre("start 1"));
  EXPECT_EQ(GameContext::Instance().localSide, 1);
  EXPECT_THAT(manager->log, ElementsAre("CancelNext", "Request 12 0 0", "FadeOut 3 1 1/60"));
  EXPECT_EQ(IsIntrusionDetectArmed(), 0);
  EXPECT_EQ(GetIntrusionNotifyUpdateTask(), nullptr);
  EXPECT_EQ(Side(0).state, kEntryContinueOffer);
  EXPECT_EQ(GameContext::Instance().players[0].character, 4);
  EXPECT_EQ(gSceneRuns, 0);
}

TEST_F(ChallengerDetectTest, AChallengerFromAnotherCabinetIsNoticedOnceMatched) {
  GameContext& context = GameContext::Instance();
  context.lanPlay = 1;
  LanMatch match(0);
  gMatch = &match;
  SetChallengerMatchSource(&TestMatch);
  ASSERT_EQ(LoadComIntrusion(kComIntrusionRival, 1), 0);
  ASSERT_EQ(ComIntrusionReady(), 1);
  ShowComIntrusion(Updates(), Renders());
  ArmIntrusionDetect();
  Frame();
  EXPECT_THAT(manager->log, IsEmpty());
  match.SetState(kLanMatchMatched);
  Frame();
  EXPECT_EQ(context.lanIntrusionFlag, 1);
  EXPECT_THAT(manager->log, ElementsAre("HoldFade"));
  EXPECT_EQ(GetComIntrusionUpdateTask(), nullptr);  // the computer-challenger screen gives way
  EXPECT_NE(GetIntrusionNotifyUpdateTask(), nullptr);
  EXPECT_EQ(GetIntrusionDetectCallback(), &ChallengerDetect::WaitNotice);
  EXPECT_EQ(gSceneRuns, 1);
  // While the LAN challenger joins, the watcher does not arm again.
  ArmIntrusionDetect();
  EXPECT_EQ(GetIntrusionDetectCallback(), &ChallengerDetect::WaitNotice);
  gMatch = nullptr;
}

// A LAN cabinet keeps one entry record for both sides, and its player starts on side 0 (its one
// panel); the LAN battle may have put the player on either side. Once the opponent is lost for
// good, a player still in play goes on with a new game on its panel's side; a player whose game
// is over goes to the title.
TEST_F(ChallengerDetectTest, AfterALostLanOpponentThePlayerGoesOnFromItsPanelsSide) {
  PlayerEntryState& entries = PlayerEntryState::Instance();
  entries.Install(new RecordingBridge, 1);
  struct SharedRecordGone {
    ~SharedRecordGone() { PlayerEntryState::Instance().Install(nullptr, 0); }
  } restore;
  struct Case {
    int32_t battleSide;
    int32_t state;
    const char* request;
  };
  const Case cases[] = {
      {1, kEntryPlaying, "Request 12 0 0"},
      {0, kEntryPlaying, "Request 12 0 0"},
      {1, kEntryContinueOffer, "Request 12 0 0"},
      {1, kEntryGameOver, "Request 6 0 0"},
  };
  GameContext& context = GameContext::Instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "battle side " << c.battleSide << ", state " << c.state);
    context.lanPlay = 1;
    context.startSide = 0;
    context.localSide = c.battleSide;
    context.lanIntrusionFlag = 1;
    *entries.Side(0) = EntrySide{c.state, 0, 1, 0};
    manager->log.clear();
    GoOnWithoutLanOpponent();
    EXPECT_THAT(manager->log, ElementsAre("CancelNext", c.request, "ActivateNext"));
    EXPECT_EQ(context.lanIntrusionFlag, 0);
    if (c.state != kEntryGameOver) {
      EXPECT_EQ(context.localSide, 0);
    }
  }
}

// The lost opponent froze the battle in the middle of a round with its music (voice 0) and the
// stage's ambience (voice 4) still sounding from the battle's data, which the next scene's start
// releases a frame before the battle unloads: the going on silences every voice first.
TEST_F(ChallengerDetectTest, GoingOnAfterALostLanOpponentSilencesTheFrozenBattle) {
  platform::FakeDirectSound card;
  std::vector<uint8_t> work(SoundManager::kWorkSize);
  const datagen::Bytes sheet = datagen::MakeGameSeSheet();
  platform::SetDirectSoundProvider(&card);
  ASSERT_EQ(SoundManager::Initialize(work.data()), kOk);
  struct SoundLayerGone {
    ~SoundLayerGone() {
      SoundManager::Finalize();
      platform::SetDirectSoundProvider(nullptr);
    }
  } gone;
  ASSERT_EQ(SoundManager::LoadCueSheet(4, sheet.data(), static_cast<uint32_t>(sheet.size())), kOk);
  const auto status = [](int32_t voice) {
    int32_t error = 0;
    return SoundManager::GetPlayer(voice)->GetStatus(error);
  };
  for (const int32_t voice : {0, 4}) {
    SoundManager::PlayCue(voice, 4, 1);
    ASSERT_EQ(status(voice), platform::CriAuPlayer::kStatusPlaying);
  }
  GameContext::Instance().lanPlay = 1;
  Side(0).state = kEntryPlaying;
  GoOnWithoutLanOpponent();
  for (const int32_t voice : {0, 4}) EXPECT_EQ(status(voice), platform::CriAuPlayer::kStatusStop);
}

TEST_F(ChallengerDetectTest, TheNoticeAnimates201FramesAndFades21) {
  ShowIntrusionNotify(Updates(), Renders());
  TaskHandle update = GetIntrusionNotifyUpdateTask();
  TaskHandle render = GetIntrusionNotifyRenderTask();
  EXPECT_STREQ(Updates()->GetTaskName(&update), "INTRUSION NOTIFY UPDATE");
  EXPECT_STREQ(Renders()->GetTaskName(&render), "INTRUSION NOTIFY RENDER");
  EXPECT_STREQ(GetIntrusionNotifyLayoutName(), "Intrusion");
  int frames = 0;
  while (GetIntrusionNotifyUpdateTask() != nullptr && frames < 1000) {
    manager->Update();
    ++frames;
    if (frames == 201) {
      EXPECT_EQ(IsIntrusionNotifyFading(), 1);
    }
    if (frames == 200) {
      EXPECT_EQ(IsIntrusionNotifyFading(), 0);
    }
  }
  EXPECT_EQ(frames, 222);
  EXPECT_EQ(IsIntrusionNotifyShowing(), 1);
}

}  // namespace
