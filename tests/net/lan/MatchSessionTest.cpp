#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <thread>

#include "LanTestSupport.h"
#include "core/TaskHandle.h"
#include "core/TaskList.h"
#include "core/TaskManager.h"
#include "net/lan/LanChannelTable.h"
#include "net/lan/LanMatch.h"
#include "net/lan/LanSessionMessages.h"
#include "net/lan/MatchRole.h"
#include "net/lan/MatchSession.h"
#include "scene/GameContext.h"

namespace {

using namespace lantest;

int gSceneRuns = 0;
void SceneTask(TaskHandle*) { ++gSceneRuns; }

// One cabinet (127.0.0.2) with its session on a task list of the test's own.
class MatchSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseCabinetAddress(2);
    ASSERT_EQ(NetworkSystem::Instance().Start(), kOk);
    MatchSession::Instance().Init();
    update_ = TaskManager::Instance().CreateTaskList(&kDefaultTaskListDesc);
    params_ = MatchSessionParams{2, kLanPeerMaster, kLanInGroup, update_, nullptr};
    gSceneRuns = 0;
  }
  void TearDown() override {
    MatchSession::Instance().Release();
    NetworkSystem::Instance().Stop();
    TaskManager::Instance().DestroyTaskList(update_);
    ForgetCabinetAddress();
    GameContext::Instance().region = 0;
  }
  void Frame() {
    NetworkSystem::Instance().Poll();
    update_->Run();
    NetworkSystem::Instance().Update();
  }

  TaskList* update_ = nullptr;
  MatchSessionParams params_{};
};

TEST_F(MatchSessionTest, StartNeedsAnUpdateList) {
  MatchSessionParams none = params_;
  none.updateList = nullptr;
  MatchSession::Instance().Start(none);
  EXPECT_EQ(MatchSession::Instance().GetRole(), nullptr);
  EXPECT_EQ(update_->GetTaskCount(), 0);
  MatchSession::Instance().Start(params_);
  ASSERT_NE(MatchSession::Instance().GetRole(), nullptr);
  ASSERT_NE(MatchSession::Instance().GetMatch(), nullptr);
  EXPECT_EQ(update_->GetTaskCount(), 2) << "RECV MESSAGE and CHK OPPONENT CNX";
  ASSERT_NE(MatchSession::Instance().GetHostMember(), nullptr);
  EXPECT_EQ(MatchSession::Instance().GetHostMember()->GetGroup(), 2);
  EXPECT_NE(LanChannelTable::Instance().GetChannel(kLanChannelSession), nullptr);
}

TEST_F(MatchSessionTest, StopClosesTheHostTheChannelAndFreesTheMembers) {
  MatchSession::Instance().Start(params_);
  ASSERT_EQ(MatchSession::Instance().GetMemberCount(), 1);
  MatchSession::Instance().Stop();
  EXPECT_EQ(MatchSession::Instance().GetRole(), nullptr);
  EXPECT_EQ(MatchSession::Instance().GetMemberCount(), 0);
  EXPECT_EQ(LanChannelTable::Instance().GetChannel(kLanChannelSession), nullptr);
  EXPECT_EQ(NetworkSystem::Instance().GetHost()->GetState(), kLanClosing);
  Frame();
  Frame();
  EXPECT_EQ(NetworkSystem::Instance().GetHost()->GetState(), kLanFree);
  EXPECT_EQ(MatchSession::Instance().GetMemberCount(), 0) << "the late loss finds no member";
}

// The scene's task of group 1 and the session's own of group 8 stop; the check, which carries
// attribute 4, goes on and shows the error line in the cabinet's language.
TEST_F(MatchSessionTest, LostOpponentPausesTheSceneButNotTheCheck) {
  MatchSession::Instance().Start(params_);
  TaskHandle scene = nullptr;
  ASSERT_NE(update_->AddTask(&scene, 0x1000000, 1, 1), nullptr);
  update_->SetTaskCallback(&scene, &SceneTask);
  Frame();
  EXPECT_EQ(gSceneRuns, 1);
  GameContext::Instance().region = 1;
  MatchSession::Instance().GetMatch()->SetState(kLanMatchOpponentLost);
  Frame();
  const int runsAtLoss = gSceneRuns;
  Frame();
  Frame();
  EXPECT_EQ(gSceneRuns, runsAtLoss);
  EXPECT_EQ(std::u16string(MatchSession::Instance().GetMessageLine()),
            u"COMMUNICATION ERROR! Call staff.");
  GameContext::Instance().region = 0;
  Frame();
  EXPECT_EQ(MatchSession::Instance().GetMessageLine()[0], u'\u901a') << "the Japanese line";
  MatchSession::Instance().Stop();
  EXPECT_EQ(MatchSession::Instance().GetMessageLine()[0], u'\0') << "cleared by Stop";
}

int gGoOnCalls = 0;
void CountGoOn() { ++gGoOnCalls; }

// With a way on given (the game's scenes), the error shows for 300 frames; then the match is
// over, the error line goes, the session's own tasks run again and the scenes are told once.
TEST_F(MatchSessionTest, LostOpponentGoesOnAfterTheErrorHasShown) {
  gGoOnCalls = 0;
  MatchSession::Instance().SetGoOnHook(&CountGoOn);
  MatchSession::Instance().Start(params_);
  TaskHandle waiting = nullptr;  // a LAN wait of a scene: group 8, like the session's own tasks
  ASSERT_NE(update_->AddTask(&waiting, 0x1000000, 8, 0), nullptr);
  update_->SetTaskCallback(&waiting, &SceneTask);
  GameContext::Instance().region = 1;
  Frame();
  MatchSession::Instance().GetMatch()->SetState(kLanMatchOpponentLost);
  Frame();
  const int runsAtLoss = gSceneRuns;
  // Five seconds: the frame of the loss and 299 more show the error.
  for (int i = 1; i < 300; ++i) Frame();
  EXPECT_EQ(gGoOnCalls, 0);
  EXPECT_EQ(gSceneRuns, runsAtLoss);
  EXPECT_EQ(std::u16string(MatchSession::Instance().GetMessageLine()),
            u"COMMUNICATION ERROR! Call staff.");
  Frame();
  EXPECT_EQ(gGoOnCalls, 1);
  EXPECT_EQ(MatchSession::Instance().GetMatch()->GetState(), kLanMatchIdle);
  EXPECT_EQ(MatchSession::Instance().GetMessageLine()[0], u'\0');
  Frame();
  Frame();
  EXPECT_EQ(gGoOnCalls, 1);
  EXPECT_GE(gSceneRuns, runsAtLoss + 2) << "the group-8 task runs again";
  MatchSession::Instance().SetGoOnHook(nullptr);
}

// After its window the master answers an outside tool's request by broadcast (the reply comes
// back to the master too, whose session drops group 2).
TEST_F(MatchSessionTest, EstablishedMasterAnswersPeerInfoRequests) {
  const int listener = BoundSocket(SOCK_DGRAM, htonl(0x7FFFFFFFu), TestPort());
  ASSERT_GE(listener, 0);
  MatchSession::Instance().Start(params_);
  MatchRole* role = MatchSession::Instance().GetRole();
  ASSERT_EQ(role->Start(), 1);
  for (int i = 0; i < 700 && role->GetState() != 0; ++i) Frame();
  ASSERT_EQ(role->GetResult(), kRoleEstablished);
  // Drain the master's notices.
  while (Readable(listener, 0)) {
    uint8_t skip[2048];
    recv(listener, skip, sizeof(skip), 0);
  }
  const int tool = BoundSocket(SOCK_DGRAM, Loopback(9), 0);
  LanValueMessage request(kLanGroupRole, kPeerInfoRequest, 4242);
  uint8_t body[16];
  BinaryStream s(body, sizeof(body), BinaryStreamMode::kWrite);
  request.Write(s);
  const std::vector<uint8_t> bytes = Packet(1, std::vector<uint8_t>(body, body + s.GetPosition()));
  const sockaddr_in to = Address(Loopback(2), TestPort());
  sendto(tool, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
  LanPeerInfoReply reply;
  bool answered = false;
  for (int i = 0; i < 100 && !answered; ++i) {
    Frame();
    while (Readable(listener, 10)) {
      uint8_t datagram[2048];
      const ssize_t n = recv(listener, datagram, sizeof(datagram), 0);
      if (n < 2) continue;
      const LanChannelMessage m{0, static_cast<int32_t>(n - 2), datagram + 2, kLanUdp};
      LanMessage header(0, 0);
      if (ReadLanMessage(header, m) && header.GetGroup() == kLanGroupInfo &&
          ReadLanMessage(reply, m)) {
        answered = true;
      }
    }
  }
  close(tool);
  close(listener);
  ASSERT_TRUE(answered);
  EXPECT_EQ(reply.value, 4242);
  EXPECT_EQ(reply.group, 2);
  EXPECT_EQ(reply.isMaster, 1);
  EXPECT_EQ(static_cast<uint32_t>(reply.peer.peerId), Loopback(2));
  EXPECT_EQ(reply.peer.group, 0) << "the record's group field stays 0";
}

// The master's list carries the game options the slave plays with. A list whose options no
// operator could set (difficulty 8 where the settings end at 7) is refused whole; one inside the
// limits is taken.
TEST_F(MatchSessionTest, SlaveTakesTheMastersOptionsOnlyWithinTheirLimits) {
  params_.peerType = kLanPeerSlave;
  MatchSession::Instance().Start(params_);
  MatchRole* slave = MatchSession::Instance().GetRole();
  ASSERT_NE(slave, nullptr);
  const LanPeerId master = Loopback(3);
  slave->SetMasterId(&master);
  GameContext& context = GameContext::Instance();
  const int32_t savedDifficulty = context.difficulty;
  const int32_t savedWinLimit = context.winLimit;
  context.difficulty = 3;
  context.winLimit = 0;
  const auto deliver = [&](int32_t difficulty, int32_t winLimit) {
    LanPeerList list;
    list.options.difficulty = difficulty;
    list.options.winLimit = winLimit;
    std::vector<uint8_t> bytes(kLanMessageBufferSize);
    BinaryStream s(bytes.data(), static_cast<int32_t>(bytes.size()), BinaryStreamMode::kWrite);
    ASSERT_EQ(list.Write(s), 1);
    slave->Dispatch(kPeerList, LanChannelMessage{master, s.GetPosition(), bytes.data(), kLanTcp});
  };
  deliver(8, 10);
  EXPECT_EQ(context.difficulty, 3) << "a list out of range leaves the options alone";
  EXPECT_EQ(context.winLimit, 0);
  deliver(7, 30);
  EXPECT_EQ(context.difficulty, 7);
  EXPECT_EQ(context.winLimit, 30);
  context.difficulty = savedDifficulty;
  context.winLimit = savedWinLimit;
}

}  // namespace
