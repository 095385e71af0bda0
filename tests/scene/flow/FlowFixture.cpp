/*
 * Implements FlowFixture. The scene table holds the trial, event and versus routers, with a probe
 * scene for every other id. The session is created with peer type 2. Route starts a router and
 * reads back the scene it requested. Helpers place the local player on a route, fake a decided
 * match, and give or take credit through CreditManager using an idle coin board and the service
 * switch.
 */
#include "tests/scene/flow/FlowFixture.h"

#include <ostream>

#include "arcade/credit/CoinSlot.h"
#include "arcade/credit/CreditManager.h"
#include "arcade/input/CabinetInput.h"
#include "scene/SceneId.h"
#include "scene/SessionConfig.h"
#include "scene/flow/EventFlow.h"
#include "scene/flow/TrialFlow.h"
#include "scene/flow/VersusFlow.h"

namespace {

class ProbeScene : public Scene {
 public:
  explicit ProbeScene(const SceneFactoryRecord& record) : Scene(record.owner) {}
  const char* GetName() const override { return "Probe"; }
};

// The static table is refilled on each call. Ids from kSceneCount up to kSceneTableSize stay null.
// The three routers replace the probe entries after the loop.
const SceneFactory* FlowTable() {
  static SceneFactory table[kSceneTableSize] = {};
  for (int32_t id = 0; id < kSceneCount; ++id) table[id] = CreateScene<ProbeScene>;
  table[kSceneTrialFlow] = CreateScene<TrialFlow>;
  table[kSceneEventFlow] = CreateScene<EventFlow>;
  table[kSceneVersusFlow] = CreateScene<VersusFlow>;
  return table;
}

// A coin board on side 0 that never reports coins: the credit comes from the service switch.
class IdleSlots : public CoinSlotSource {
 public:
  // Never reports coins or decrement requests, and reports 1 for any decrement request.
  class Board : public CoinSlot {
   public:
    uint16_t GetCoinWord() override { return 0; }
    int16_t GetCoinDecrementRequest() override { return 0; }
    int32_t RequestCoinDecrement(int16_t) override { return 1; }
  } board;
  // Only side 0 has a board; any other side gets null.
  CoinSlot* GetSlot(int32_t player) override { return player == 0 ? &board : nullptr; }
};

IdleSlots g_slots;

}  // namespace

// Lets gtest print a Requested as {id, param} in failure messages.
void PrintTo(const Requested& r, std::ostream* os) { *os << "{" << r.id << ", " << r.param << "}"; }

void FlowFixture::SetUp() {
  context.Initialize();
  SessionConfig config;
  config.peerType = 2;  // no LAN: both sides on this cabinet
  ASSERT_EQ(context.CreateSession(config), 1);
  manager = new SceneManager(FlowTable(), kSceneTableSize);
}

void FlowFixture::TearDown() {
  delete manager;
  context.ReleaseSession();
  context.Initialize();
  TakeCredits();
}

// StopAll keeps earlier scenes from interfering. The router's slot is noted before activation, and
// up to 3 frames pass until it is current. If the newest request is still the router's own slot,
// its Start requested nothing and {-1, 0} is returned. Otherwise the newest slot's id and param
// are returned.
Requested FlowFixture::Route(int32_t id, int32_t step) {
  manager->StopAll();
  manager->Request(id, step, 0);
  const int32_t routerSlot = manager->GetLastRequested();
  manager->ActivateNext();
  for (int frame = 0; frame < 3 && manager->GetCurrent() != routerSlot; ++frame) manager->Update();
  if (manager->GetLastRequested() == routerSlot) return Requested{-1, 0};
  const SceneSlot* slot = manager->GetSlot(manager->GetLastRequested());
  return Requested{slot->id, slot->param};
}

// Two frames: one to finish the previous request, one to make the requested scene current.
int32_t FlowFixture::CurrentId() {
  manager->Update();
  manager->Update();
  return manager->GetSlot(manager->GetCurrent())->id;
}

// Battle i gets opponent i % 16, level i and stage i % 10; for example, battle 12 gives opponent
// 12 and stage 2. routeBuilt is cleared, as a battle against a computer leaves it.
PlayerSetup& FlowFixture::PlayerOnRoute(int32_t kind, int32_t count, int32_t current) {
  PlayerSetup& r = context.players[context.localSide];
  r.character = 6;
  r.playerKind = 0;
  r.padIndex = context.localSide;
  r.routeGame = 1;
  r.routeBuilt = 0;
  r.route.kind = kind;
  r.route.count = count;
  r.route.current = current;
  r.route.character = 6;
  for (int32_t i = 0; i < count; ++i) {
    RouteBattle& b = r.route.battles[i];
    b = RouteBattle{};
    b.kind = kRouteBattleNormal;
    b.opponent = i % 16;
    b.cpuLevel = i;
    b.stage = i % 10;
    b.music = -1;
    b.opponentEntrance = 1;
  }
  return r;
}

// Resets the session's match result and marks it valid. The local side is human with character 6,
// and the other side is the computer.
BattleRecord& FlowFixture::DecidedMatch(int32_t winner) {
  BattleRecord& result = context.matchResult;
  result.Reset();
  result.judgeWord = 1;
  result.matchWinner = winner;
  const int32_t local = context.localSide;
  result.players[local].setup.playerKind = 0;
  result.players[local].setup.characterId = 6;
  result.players[1 - local].setup.playerKind = kPlayerKindComputer;
  return result;
}

// Attaches the idle slots, applies the default settings and sets side 0 to the start price state.
// It feeds one service press for a single credit update, then clears the input so the press does
// not carry over.
void FlowFixture::GiveCredit() {
  CreditManager& credits = CreditManager::Instance();
  credits.SetCoinSlots(&g_slots);
  credits.ApplySettings(CoinSettings(), nullptr);
  credits.SetPriceState(0, kPriceStart);
  CabinetInput::Instance().Clear();
  CabinetInput::Instance().Feed(kCabinetService, 0);
  credits.Update();
  CabinetInput::Instance().Clear();
}

// Detaches the slots before resetting. TearDown calls this so credit never carries into the next
// test.
void FlowFixture::TakeCredits() {
  CreditManager& credits = CreditManager::Instance();
  credits.SetCoinSlots(nullptr);
  credits.Reset();
  credits.ApplySettings(CoinSettings(), nullptr);
}
