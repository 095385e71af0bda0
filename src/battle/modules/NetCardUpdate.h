#pragma once
// "NET CARD": after a networked battle, each player's result goes onto the player's card through
// the online service's card requests, one step per frame, with the card notice on the HUD while
// it runs and the done or failed notice after it.
#include <cstdint>

#include "net/nesys/CardId.h"

// What a play-result request carries.
struct NetPlayResult {
  int32_t kind;            // 0 human versus, 1 ordinary, 2 trial, 3 event
  int32_t flag;            // the result flag of the kind
  int32_t won;
  uint32_t finishKinds;    // won rounds per finish kind, three bits each: 1, 3, 4, 5, 2, 7, 6
  float battleTime;        // the battle time in seconds x 100
  int32_t battlePoints;
  int32_t playerClass;
  int32_t opponentCharacter;
  int32_t opponentClass;
};

// The card side of the online service, installed by the service adapter.
class NetCardService {
 public:
  virtual ~NetCardService() = default;
  virtual int32_t IsOnline() = 0;
  // 1 refused, 2 busy, anything else queued.
  virtual int32_t QueuePlayResult(const CardId& card, const NetPlayResult& result) = 0;
  virtual int32_t QueueValueUpdate(const CardId& card, int32_t value) = 0;
  // The request's status word (3 done) and its error word.
  virtual int32_t GetStatus(const CardId& card, int32_t* error) = 0;
  virtual void Release(const CardId& card) = 0;
  // The card reader's display of the player's side goes blank.
  virtual void ClearReaderDisplay(int32_t side) = 0;
  // The arcade system's state word (0 or 1 while the card may be written on).
  virtual int32_t GetArcadeStateWord() = 0;
};

class NetCardUpdate {
 public:
  enum CardState : int32_t {
    kCardIdle = 0,
    kCardQueueResult = 1,
    kCardWaitResult = 2,
    kCardQueueValue = 3,
    kCardWaitValue = 4,
    kCardRelease = 5,
    kCardDone = 6,
  };
  static constexpr uint32_t kKeyNetCard = 0x1100000;

  static void SetService(NetCardService* service);
  static NetCardService* GetService();
  // Starts the player's update; writes the done flag through `done` and the state through
  // `state` while it runs, and returns the first state.
  static int32_t Begin(int32_t player, int32_t* state, int32_t* done);
  // The module stops: the task handles are gone with its tasks.
  static void ForgetTasks();
  // The packed finish kinds of a won match.
  static uint32_t PackFinishKinds(const int32_t* wonRounds, int32_t count);
  // Two card numbers name the same card; a number that came from the other cabinet is a digest.
  static int32_t IsSameCard(const char* own, const char* other, int32_t otherIsRemote);
  // One frame of the player's task.
  static void Step(int32_t player);
};
