#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/TaskHandle.h"
#include "core/TaskList.h"
#include "net/lan/LanConnection.h"
#include "net/lan/MatchRole.h"
#include "net/lan/MatchSession.h"
#include "net/lan/NetworkSystem.h"
#include "scene/GameContext.h"
#include "scene/attract/AttractTestSupport.h"
#include "scene/attract/BootServices.h"
#include "scene/attract/BootTypeX.h"

using attract_test::Log;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Not;

namespace {

struct Line {
  int32_t y;
  std::string text;
  uint32_t argb;
  bool operator==(const Line& other) const {
    return y == other.y && text == other.text && argb == other.argb;
  }
};

// What the fake cabinet answers and what the boot did to it.
struct Cabinet {
  int32_t boards = 1;
  int32_t readers = 0;
  int32_t peerType = 2;
  std::vector<Result> suspensions;
  int32_t nesysState = 0;
  int32_t connects = 0;
  int32_t disconnects = 0;
  int32_t intrusionStarts = 0;
  std::vector<Line> frameLines;
};
Cabinet* g_cabinet = nullptr;

class FakeRole : public MatchRole {
 public:
  FakeRole() : MatchRole(0) {}
  int32_t Start() override {
    ++starts;
    state_ = 1;
    return 1;
  }
  int32_t IsSlave() const override { return 0; }
  int32_t starts = 0;

 protected:
  void OnMessage(int16_t, const LanChannelMessage&) override {}
};

class FakeConnection : public LanConnection {
 public:
  FakeConnection(const char* address, int32_t state) {
    address_.Set(platform::TextToAddress(address));
    state_ = state;
  }
  int32_t Send(int32_t, const LanChannelMessage&, int32_t) override { return kLanQueued; }
  int32_t Open(const LanConnectParams&) override { return 0; }

 protected:
  void Receive() override {}
};

class FakeMember : public MatchMember {
 public:
  FakeMember(const char* name, int32_t group) : name_(name) { SetGroup(group); }
  const char* GetName() const override { return name_; }

 private:
  const char* name_;
};

class FakeSession : public MatchSession {
 public:
  void Start(const MatchSessionParams& params) override {
    ++starts;
    last = params;
    if (giveRole && role == nullptr) role = &fakeRole;
  }
  void Stop() override { ++stops; }
  MatchRole* GetRole() const override { return role; }
  int32_t GetMemberCount() const override { return static_cast<int32_t>(members.size()); }
  MatchMember* GetMember(int32_t i) const override { return members[i]; }

  bool giveRole = true;
  FakeRole fakeRole;
  MatchRole* role = nullptr;
  MatchSessionParams last{};
  int32_t starts = 0;
  int32_t stops = 0;
  std::vector<MatchMember*> members;
};

class FakeNetwork : public NetworkSystem {
 public:
  int32_t GetLocalAddress(LanAddress* out) override {
    ++queries;
    if (!hasAddress) return 0;
    out->Set(platform::TextToAddress("192.168.1.20"));
    return 1;
  }
  int32_t GetLinkState() const override { return linkState; }
  void UseLoopback() override { ++loopbacks; }
  bool hasAddress = true;
  int32_t linkState = kLanLinkIdle;
  int32_t queries = 0;
  int32_t loopbacks = 0;
};

FakeSession* g_session = nullptr;
FakeNetwork* g_network = nullptr;

const BootServices kFakeServices = {
    [] { return g_cabinet->boards; },
    [] { return g_cabinet->readers; },
    [] { return g_cabinet->peerType; },
    [](Result code) { g_cabinet->suspensions.push_back(code); },
    []() -> NetworkSystem* { return g_network; },
    []() -> MatchSession* { return g_session; },
    [] { return g_cabinet->nesysState; },
    [] { ++g_cabinet->connects; },
    [] { ++g_cabinet->disconnects; },
    [](SceneManager*) { ++g_cabinet->intrusionStarts; },
    [](int32_t x, int32_t y, const char* text, uint32_t argb) {
      EXPECT_EQ(x, 32);
      g_cabinet->frameLines.push_back(Line{y, text, argb});
    },
};

class BootTest : public testing::Test {
 protected:
  void SetUp() override {
    Log().clear();
    g_cabinet = &cabinet;
    g_session = &session;
    g_network = &network;
    SetBootServices(&kFakeServices);
    GameContext::Instance().Initialize();
    attract_test::FillRecordingTable(table);
    table[kSceneBootTypeX] = &CreateScene<BootTypeX>;
    scenes = new attract_test::ManagedScenes(table);
    scenes->manager.Request(kSceneBootTypeX, 0, 0);
    scenes->manager.ActivateNext();
    // The load; the next frame is the boot's start frame.
    scenes->Frame();
  }
  void TearDown() override {
    delete scenes;
    SetBootServices(nullptr);
    GameContext::Instance().Initialize();
    g_cabinet = nullptr;
    g_session = nullptr;
    g_network = nullptr;
  }
  BootTypeX* Boot() {
    SceneSlot* slot = scenes->manager.GetSlot(scenes->manager.GetCurrent());
    return slot != nullptr && slot->id == kSceneBootTypeX ? static_cast<BootTypeX*>(slot->scene)
                                                          : nullptr;
  }
  // One frame; the lines it drew.
  std::vector<Line> Frame() {
    cabinet.frameLines.clear();
    scenes->Frame();
    return cabinet.frameLines;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  void UseLan(int32_t master, int32_t group, int32_t matchType) {
    GameContext& context = GameContext::Instance();
    context.lanPlay = 1;
    context.isMaster = master;
    context.groupId = group;
    context.matchType = matchType;
    cabinet.peerType = master != 0 ? 0 : 1;
  }

  Cabinet cabinet;
  FakeSession session;
  FakeNetwork network;
  SceneFactory table[kSceneTableSize] = {};
  attract_test::ManagedScenes* scenes = nullptr;
};

const Line kVersion{32, "Version    : 1.0 (STD)", 0xFFFFFFFFu};

TEST(BootBoards, TheBoardSetUpIsCheckedAgainstThePeerType) {
  struct Case {
    int32_t a, b, peerType;
    bool valid;
  };
  const Case cases[] = {
      {1, 0, 2, true},  {1, 1, 2, true},  {2, 2, 2, true},  {2, 0, 2, true},
      {0, 0, 2, false}, {3, 0, 2, false}, {2, 3, 2, false}, {2, 1, 2, false},
      {1, 2, 2, false}, {1, 0, 0, true},  {1, 1, 1, true},  {2, 2, 0, false},
      {2, 0, 1, false}, {1, 2, 0, false}, {0, 0, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BootTypeX::IsIoConfigurationValid(c.a, c.b, c.peerType), c.valid)
        << c.a << " boards, " << c.b << " readers, peer type " << c.peerType;
  }
}

TEST(BootBoards, GroupLettersAndErrorTexts) {
  EXPECT_EQ(BootTypeX::GroupLetter(0), 'A');
  EXPECT_EQ(BootTypeX::GroupLetter(7), 'H');
  EXPECT_EQ(BootTypeX::GroupLetter(-3), 'A');
  EXPECT_EQ(BootTypeX::GroupLetter(8), 'I');
  EXPECT_STREQ(BootTypeX::ErrorText(0), "");
  EXPECT_STREQ(BootTypeX::ErrorText(1), "Network setup error.");
  EXPECT_STREQ(BootTypeX::ErrorText(2), "Another master found.");
  EXPECT_STREQ(BootTypeX::ErrorText(3), "Master not found.");
}

// Steps 0, 2 and 6 each spend their first frame on the enter call, so the start frame (frame
// 0) is followed by the request of the warning screen in the frame 304 frames later.
TEST_F(BootTest, WithoutLanTheBootShowsTheVersionAndRequestsTheWarningInItsThreeHundredFifthFrame) {
  // The Start frame was the activation in SetUp; its tasks run in the first Update.
  std::vector<Line> lines = Frame();  // frame 0: step 0's first frame, nothing drawn
  EXPECT_THAT(lines, IsEmpty());
  lines = Frame();  // frame 1: the boards are right, step 2, whose line shows at once
  EXPECT_EQ(session.stops, 1);
  EXPECT_THAT(lines, ElementsAre(kVersion));
  lines = Frame();  // frame 2: step 2's first frame
  EXPECT_THAT(lines, ElementsAre(kVersion));
  EXPECT_EQ(Boot()->GetStep(), 2);
  Frame();  // frame 3: no LAN, step 6
  EXPECT_EQ(Boot()->GetStep(), 6);
  for (int frame = 4; frame < 304; ++frame) {
    lines = Frame();
    ASSERT_THAT(Log(), IsEmpty()) << "frame " << frame;
  }
  EXPECT_THAT(lines, ElementsAre(kVersion));  // no LAN lines
  Frame();  // frame 304: the warning is requested and activated without a fade
  Frame();  // it loads
  EXPECT_THAT(Log(), IsEmpty());
  Frame();
  EXPECT_THAT(Log(), ElementsAre("1 start 0"));
  EXPECT_EQ(cabinet.intrusionStarts, 1);
  EXPECT_EQ(cabinet.connects, 0);  // no network service
  EXPECT_THAT(cabinet.suspensions, IsEmpty());
  EXPECT_EQ(session.starts, 0);
  EXPECT_EQ(network.queries, 0);
}

TEST_F(BootTest, AWrongBoardSetUpSuspendsWithTheConfigurationErrorAndGoesNoFurther) {
  cabinet.boards = 2;
  cabinet.readers = 1;
  Frames(2);
  EXPECT_THAT(cabinet.suspensions, ElementsAre(ResultCode(0x80020006u)));
  Frames(400);
  EXPECT_EQ(cabinet.suspensions.size(), 1u);
  EXPECT_EQ(Boot()->GetStep(), 0);
  EXPECT_EQ(session.stops, 0);
  EXPECT_THAT(Log(), IsEmpty());
}

TEST_F(BootTest, TwoBoardsWithALanPeerTypeAreRefused) {
  cabinet.boards = 2;
  cabinet.readers = 2;
  cabinet.peerType = 0;
  Frames(2);
  EXPECT_THAT(cabinet.suspensions, ElementsAre(ResultCode(0x80020006u)));
}

TEST_F(BootTest, AMasterShowsItsLanLinesFindsItsGroupAndGoesOn) {
  UseLan(1, 2, 1);
  GameContext::Instance().networkServiceEnabled = 1;
  FakeConnection own("192.168.1.20", kLanConnected), lost("192.168.1.21", kLanClosed),
      other("192.168.1.22", kLanConnected);
  FakeMember ownMember("CAB-1", 2), lostMember("CAB-2", 2), otherMember("CAB-3", 5);
  ownMember.SetConnection(&own);
  lostMember.SetConnection(&lost);
  otherMember.SetConnection(&other);
  session.members = {&ownMember, &lostMember, &otherMember};

  Frames(5);  // boards, version, then step 4's first frame
  EXPECT_EQ(Boot()->GetStep(), 4);
  std::vector<Line> lines = Frame();  // step 4, frame 1: the address is there, the session starts
  EXPECT_EQ(network.queries, 1);
  ASSERT_EQ(session.starts, 1);
  EXPECT_EQ(session.last.groupId, 2);
  EXPECT_EQ(session.last.peerType, kLanPeerMaster);
  EXPECT_EQ(session.last.matchType, kLanCrossGroup);
  EXPECT_EQ(session.last.updateList, scenes->manager.GetTaskGroup(0));
  EXPECT_EQ(Boot()->GetStep(), 5);
  EXPECT_THAT(lines, Contains(Line{92, "Peer type  : MASTER", 0xFFFFFFFFu}));
  EXPECT_THAT(lines, Contains(Line{112, "Match type : CROSS-GROUP", 0xFFFFFFFFu}));
  EXPECT_THAT(lines, Contains(Line{132, "Group ID   : C", 0xFFFFFFFFu}));

  lines = Frame();  // step 5's enter: the role starts searching
  EXPECT_EQ(session.fakeRole.starts, 1);
  EXPECT_THAT(lines, Contains(Line{172, "Address resolution ... Done", 0xFFFFFFFFu}));
  EXPECT_THAT(lines, Contains(Line{192, "Searching Master ", 0xFFFFFFFFu}));
  Frames(20);
  lines = Frame();  // render frame 22: two dots of the cycle
  EXPECT_THAT(lines, Contains(Line{192, "Searching Master ..", 0xFFFFFFFFu}));
  EXPECT_EQ(Boot()->GetStep(), 5);

  session.fakeRole.SetState(0);
  session.fakeRole.SetResult(kRoleEstablished);
  Frame();
  EXPECT_EQ(Boot()->GetStep(), 6);
  lines = Frame();
  EXPECT_THAT(lines, Contains(kVersion));
  EXPECT_THAT(lines, Contains(Line{192, "Searching Master ... Done", 0xFFFFFFFFu}));
  EXPECT_THAT(lines, Contains(Line{220, "Group Peer(s)", 0xFFFFFFFFu}));
  EXPECT_THAT(lines, Contains(Line{240, "192.168.1.20    : (C) CAB-1", 0xFFFFFFFFu}));
  EXPECT_THAT(lines, Contains(Line{280, "192.168.1.22    : (F) CAB-3", 0xFFFFFFFFu}));
  for (const Line& line : lines) EXPECT_NE(line.y, 260) << line.text;  // the closed member

  EXPECT_EQ(scenes->Until("1 start 0", 400), 302);
  EXPECT_EQ(cabinet.connects, 1);
  EXPECT_EQ(cabinet.intrusionStarts, 1);
}

TEST_F(BootTest, ASlaveShowsTheSearchResultAsAnErrorLineAndStays) {
  struct Case {
    int32_t result;
    const char* text;
  };
  const Case cases[] = {
      {kRoleMasterNotFound, "Master not found."},
      {kRoleAnotherMaster, "Another master found."},
      {kRoleMasterLost, "Network setup error."},
  };
  for (const Case& c : cases) {
    TearDown();
    session.role = nullptr;
    session.fakeRole.SetResult(kRoleNone);
    session.fakeRole.SetState(0);
    SetUp();
    UseLan(0, 0, 0);
    Frames(7);
    ASSERT_EQ(Boot()->GetStep(), 5) << c.text;
    session.fakeRole.SetState(0);
    session.fakeRole.SetResult(c.result);
    Frame();
    EXPECT_EQ(Boot()->GetStep(), 1);
    // Step 1 draws only the steps up to itself: the error line alone.
    EXPECT_THAT(Frame(), ElementsAre(Line{52, c.text, 0xFFFF0000u}));
    Frames(600);
    EXPECT_EQ(Boot()->GetStep(), 1);
    EXPECT_THAT(Log(), IsEmpty());
  }
}

TEST_F(BootTest, ARoleThatVanishesBeforeTheSearchIsASetUpError) {
  UseLan(0, 1, 0);
  Frames(6);
  ASSERT_EQ(Boot()->GetStep(), 5);
  session.role = nullptr;
  Frame();  // step 5's enter finds no role
  EXPECT_EQ(Boot()->GetStep(), 1);
  EXPECT_EQ(Boot()->GetError(), BootTypeX::kErrorSetup);
  EXPECT_THAT(Frame(), ElementsAre(Line{52, "Network setup error.", 0xFFFF0000u}));
}

// With an address but no session (its port on that address is taken by another cabinet of the
// machine), waiting out the address period would change nothing: the set-up error shows at once.
TEST_F(BootTest, AnAddressWithoutASessionIsASetUpErrorAtOnce) {
  UseLan(1, 0, 0);
  session.giveRole = false;
  Frames(6);  // step 4, frame 1: the address, a session start that gives no role
  EXPECT_EQ(session.starts, 1);
  EXPECT_EQ(Boot()->GetStep(), 1);
  EXPECT_EQ(Boot()->GetError(), BootTypeX::kErrorSetup);
  EXPECT_THAT(Frame(), ElementsAre(Line{52, "Network setup error.", 0xFFFF0000u}));
  EXPECT_EQ(network.loopbacks, 0);
}

TEST_F(BootTest, WithoutAnAddressTheBootAsksEverySixHundredFramesAndFallsBackToLoopback) {
  UseLan(1, 0, 0);
  network.hasAddress = false;
  Frames(6);  // step 4, frame 1: the first query
  EXPECT_EQ(network.queries, 1);
  Frames(600);  // frame 601
  EXPECT_EQ(network.queries, 2);
  Frames(4800);  // frame 5401: third query at 1201 ... 4801 and now the give-up
  EXPECT_EQ(network.queries, 10);
  EXPECT_EQ(network.loopbacks, 1);
  EXPECT_EQ(Boot()->GetStep(), 4);
  Frame();  // a new period: the address is asked for at once
  EXPECT_EQ(network.queries, 11);
  bool addressLine = false;
  for (const Line& line : Frame()) {
    addressLine |= line.y == 172 && line.text.rfind("Address resolution ", 0) == 0 &&
                   line.text.find("Done") == std::string::npos;
  }
  EXPECT_TRUE(addressLine);

  network.linkState = kLanLinkDown;
  Frame();
  EXPECT_EQ(network.loopbacks, 2);
  network.linkState = kLanLinkIdle;
  network.hasAddress = true;
  Frame();
  EXPECT_EQ(session.starts, 1);
  EXPECT_EQ(Boot()->GetStep(), 5);
}

// The reconnect task watches the service's state; one attempt that stays "connecting" for 600
// frames is cut and retried once.
TEST_F(BootTest, TheReconnectTaskCutsOneHangingAttemptAndRetriesItOnce) {
  GameContext::Instance().networkServiceEnabled = 1;
  ASSERT_EQ(scenes->Until("1 start 0", 400), 307);
  EXPECT_EQ(cabinet.connects, 1);
  cabinet.nesysState = 2;
  Frames(600);  // frame 1 enters counting, 599 more frames count down
  EXPECT_EQ(cabinet.disconnects, 0);
  Frame();
  EXPECT_EQ(cabinet.disconnects, 1);
  Frames(10);
  EXPECT_EQ(cabinet.connects, 1);  // still not offline
  cabinet.nesysState = 0;
  Frame();
  EXPECT_EQ(cabinet.connects, 2);
  cabinet.nesysState = 2;
  Frames(1300);
  EXPECT_EQ(cabinet.disconnects, 1);  // the task ended
  EXPECT_EQ(cabinet.connects, 2);
}

TEST_F(BootTest, AnAttemptThatConnectsByItselfEndsTheReconnectTask) {
  GameContext::Instance().networkServiceEnabled = 1;
  ASSERT_GT(scenes->Until("1 start 0", 400), 0);
  cabinet.nesysState = 2;
  Frames(100);
  cabinet.nesysState = 1;
  Frames(2);
  cabinet.nesysState = 2;
  Frames(700);
  EXPECT_EQ(cabinet.disconnects, 0);
}

// After a resume the boot runs again: the reconnect task of the earlier boot is removed before
// the new one is added.
TEST_F(BootTest, ASecondBootLeavesOneReconnectTask) {
  GameContext::Instance().networkServiceEnabled = 1;
  ASSERT_GT(scenes->Until("1 start 0", 400), 0);
  scenes->manager.StopAll();
  scenes->manager.Request(kSceneBootTypeX, 0, 0);
  scenes->manager.ActivateNext();
  Log().clear();
  ASSERT_GT(scenes->Until("1 start 0", 400), 0);
  EXPECT_EQ(cabinet.connects, 2);
  cabinet.nesysState = 2;
  Frames(601);
  EXPECT_EQ(cabinet.disconnects, 1);  // one task, not two
}

}  // namespace
