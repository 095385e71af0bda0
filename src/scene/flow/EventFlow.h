#pragma once
// The router of the event battle: the battles of the event the network service delivered,
// played under the rules of its first record (rounds, round time, the player's and the
// opponents' battle options) with a clear condition on the player's battle statistics that
// decides between the congratulation and the game over. Requested with a step:
//   0 a new event game, 1 after a decided battle, 2 after the result or the game over;
//   5 back to the title fading from white, any other step back to the plain title.
#include <cstdint>

#include "scene/flow/RouterScene.h"

class EventDataSource;

class EventFlow final : public RouterScene {
 public:
  explicit EventFlow(const SceneFactoryRecord& record) : RouterScene(record) {}

  const char* GetName() const override { return "EventFlow"; }
  void Start() override;

  // Where the event records come from (the downloaded event data unless a test says otherwise).
  static void SetEventSource(EventDataSource* source);
  static EventDataSource& EventSource();

 private:
  void StartNewEvent(const uint8_t* entry);
  void AfterBattle();
  void SetUpNextBattle();
  void Leave();
};

// Event entry fields the flow and the result read.
namespace event_entry {
constexpr int32_t kCondition = 64;
constexpr int32_t kRewardAmount = 76;
constexpr int32_t kRewardTitle = 80;
constexpr int32_t kPlayerRules = 100;
constexpr int32_t kOpponentRules = 216;
constexpr int32_t kRounds = 340;
constexpr int32_t kRoundTime = 344;
}  // namespace event_entry

// Reads a little-endian word of an event entry.
int32_t EventEntryWord(const uint8_t* entry, int32_t offset);

// The session's event step back to -1, both player records reset and the builder reset.
void ResetEventState();
// The local record from the match result and the other side's profile cleared.
void UpdateEventAfterBattle();
// 1 when the local player's statistics in the match result meet his clear condition.
int32_t IsEventConditionMet();
