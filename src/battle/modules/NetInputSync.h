#pragma once
// `kModuleNetSync`: the two players' inputs made identical on both cabinets of a LAN battle by a
// lockstep exchange on LAN channel 3. Each cabinet sends its local players' input words for a
// future frame, and a frame is played only when every player's input for it is known; until then
// the battle halts. A battle on one cabinet runs through the same module with the same one-frame
// delay. After a networked battle it records each player's result on the player's card.
#include <cstddef>
#include <cstdint>

#include "battle/NetSyncManager.h"

#include "core/Task.h"
#include "net/lan/PeerWait.h"

// The 12-byte input-sync message, little-endian.
#pragma pack(push, 1)
struct NetSyncMessage {
  uint8_t player;      // 0 or 1; 0xFF is ignored
  uint8_t roundIndex;  // of the sender
  uint8_t kind;        // 0 signal, 1 input
  uint8_t zero;
  int32_t value;       // signal: signal number 0..2; input: frame number
  int32_t input;       // signal: 0; input: the player's input word for that frame
};
#pragma pack(pop)
static_assert(sizeof(NetSyncMessage) == 12);
static_assert(offsetof(NetSyncMessage, value) == 4);
static_assert(offsetof(NetSyncMessage, input) == 8);

enum NetSyncState : int32_t {
  kSyncLocal = 0,
  kSyncWaitStart = 1,
  kSyncRunning = 2,
  kSyncStopping = 3,
};

enum NetSyncSignal : int32_t { kSignalStart = 0, kSignalStop = 1, kSignalSkip = 2 };

constexpr uint32_t kKeyNetMain = 0x1100000;
constexpr uint32_t kNetTaskGroup = 4;
constexpr uint32_t kNetTaskAttribute = 0x4000;
// Frames in a row a networked battle may wait before the peers are disconnected; the time they
// stand for at 60 frames a second must have passed too (see PeerWait).
constexpr int32_t kNetStallLimit = 480;
// The halt flag a waiting frame raises.
constexpr uint32_t kNetHaltFlag = 4;
// The button bit that asks to skip a pose.
constexpr uint32_t kSkipButton = 0x400;

class NetInputSync : public NetSyncManager {
 public:
  static constexpr int32_t kRingSize = 32;
  static constexpr int32_t kRoundRows = 7;

  // The challenger detection of the game flow, installed by the flow; null: nothing.
  using IntrusionHook = void (*)();
  static void SetIntrusionHooks(IntrusionHook arm, IntrusionHook disarm);

  void Load(const BattleSetup* setup) override;
  int32_t IsReady() override { return 1; }
  void Start(const RoundStartInfo* info) override;
  void Stop() override;
  void Unload() override;
  void Notify(int32_t, intptr_t, void*) override {}

  uint32_t GetPlayerInput(int32_t player) override;
  void SetLocalInput(int32_t player, uint32_t word) override;
  void ResetSync();
  void SendInputs() override;
  void ArmIntrusion() override;
  void DisarmIntrusion() override;
  void CloseLanMatch() override;
  int32_t IsLanMatchReady() override;
  void FinishLanMatch() override;
  void StartCardUpdate() override;
  int32_t IsCardUpdateDone() override;
  void ArmSkipCheck() { skipCheck_ = 1; }
  void ClearSkip();
  int32_t CheckSkip() override;

  // One "NET MAIN" pass: receive (networked), then the state's step.
  void RunMain();
  void Receive();
  void StepFrame();

  int32_t GetMode() const { return mode_; }
  int32_t GetState() const { return state_; }
  int32_t GetAppliedFrame() const { return appliedFrame_; }
  int32_t GetSendFrame() const { return sendFrame_; }
  int32_t GetStallCount() const { return stallWait_.Frames(); }
  uint32_t GetLocalMask() const { return localMask_; }
  uint32_t GetRemoteMask() const { return remoteMask_; }
  uint32_t GetSignals(int32_t round, int32_t signal) const;
  uint32_t GetOpponentId() const { return opponent_; }
  int32_t GetCardState(int32_t player) const { return cardState_[player & 1]; }

 private:
  struct RingEntry {
    int32_t frame;
    uint32_t input;
  };
  struct InputRing {
    RingEntry entries[kRingSize];
    int32_t head;
    int32_t tail;
  };

  static void NetMainTask(TaskHandle* handle);
  static void ClearRing(InputRing* ring);
  static void StoreInput(InputRing* ring, int32_t frame, uint32_t input);
  static bool FindInput(const InputRing& ring, int32_t frame, uint32_t* input);
  int32_t TakeFrame();
  // Sends a signal for every local player; the row of the own round takes their bits once all
  // went out.
  void SendSignal(int32_t signal);
  // 1 when the message went out (or, on one cabinet, counts as sent).
  int32_t SendMessage(const NetSyncMessage& message);
  bool HasAll(int32_t round, int32_t signal, uint32_t mask) const;
  // 1 played, 0 waiting.
  int32_t StepRunning();
  void NoteStateHash() const;
  // A waiting frame: counts the stall and gives up on the opponent once it has lasted both the
  // frames and the time of the limit. Only this decision reads the clock.
  void CountStall();
  void StartCard(int32_t player);

  int32_t mode_ = -1;
  uint32_t localMask_ = 0;
  uint32_t remoteMask_ = 0;
  uint32_t allMask_ = 0;
  int32_t state_ = -1;
  int32_t roundIndex_ = 0;  // the signal row and the round byte of the messages
  int32_t startCount_ = 0;
  int32_t appliedFrame_ = 0;
  int32_t sendFrame_ = 0;
  InputRing rings_[2] = {};
  uint32_t signals_[kRoundRows][3] = {};
  uint32_t pending_[2] = {};
  uint32_t agreed_[2] = {};
  int32_t delay_ = 1;
  PeerWait stallWait_;  // since the last played frame (or the round's start)
  int32_t gaveUp_ = 0;  // the peers were disconnected in this stall
  uint32_t opponent_ = 0;
  int32_t channelOpen_ = 0;
  int32_t freshFlag_ = 1;
  int32_t cardState_[2] = {};
  int32_t cardDone_[2] = {1, 1};
  int32_t skipCheck_ = 0;
  TaskHandle mainTask_ = nullptr;
};

// The module factory of `kModuleNetSync`.
BattleModule* CreateNetInputSync();
