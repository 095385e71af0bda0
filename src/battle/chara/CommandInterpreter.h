#pragma once
// One player's command reader: converts each frame's input word into the internal word, keeps a
// 256-frame history of held, pressed and released words with the side faced, and matches the
// character's commands (inputs, charges, rotations, repeated presses) backwards through it.
// Fixed-size and allocation-free; runs on the main thread.
#include <cstdint>

#include "battle/chara/CommandData.h"
#include "core/Fixed.h"

constexpr int32_t kHistorySize = 256;
constexpr int32_t kMaxChargeStates = 32;
constexpr int32_t kPlayerKindCpu = 2;

// Results of MatchInput.
constexpr int32_t kMatchExcluded = 0;
constexpr int32_t kMatchFound = 1;
constexpr int32_t kMatchNone = 2;

struct ChargeState {
  const ChargeDef* def = nullptr;
  int32_t chargeCount = 0;
  int32_t graceCount = 0;
  int32_t releaseCount = 0;
};

constexpr int32_t kMoveSlotCount = 17;
constexpr int32_t kContinuationSlot = 16;
constexpr int32_t kMaxCandidateLists = 16;

// Basic input requests answered by SelectRequest.
enum InputRequest : int32_t {
  kRequestNeutral = 0,
  kRequestDown = 1,
  kRequestUp = 2,
  kRequestUpForward = 3,
  kRequestUpBack = 4,
  kRequestForward = 5,
  kRequestBack = 6,
  kRequestDashForward = 7,
  kRequestDashBack = 8,
  kRequestGuardStand = 9,
  kRequestGuardCrouch = 10,
  kRequestGuardStandFree = 11,
  kRequestGuardCrouchFree = 12,
  kRequestRecovery = 13,
};

struct MoveSlot {
  int32_t id = 0;
  const MoveList* list = nullptr;
  int32_t listIndex = -1;
  int32_t value = 0;
};

struct MoveChoice {
  const MoveRecord* move = nullptr;
  int32_t listIndex = -1;
  int32_t moveIndex = -1;  // on entry: the bound a new move must exceed
  int32_t buttons = 0;
  int32_t slotId = -1;
};

struct MoveCandidateList {
  int32_t* moves;
  int32_t count;
  int32_t listIndex;
  int32_t value;
  int32_t slotId;
};

struct MoveCandidates {
  const CommandData* data;
  MoveCandidateList lists[kMaxCandidateLists];
  int32_t listCount;
  int32_t useHoldRelease;
};

// What move selection reads of the player's character and the battle this frame.
struct MoveContext {
  const MoveRecord* currentMove = nullptr;
  const MoveRecord* holdMove = nullptr;
  float distance = 0.0f;  // absolute horizontal distance to the opponent
  float height = 0.0f;    // y of body point 25
  int32_t effectCount = 0;
  int32_t wallContact = 0;
  int32_t special0 = 0;
  int32_t special1 = 0;
  int32_t inAir = 0;
  int32_t stateFlag4 = 0;
  int32_t opponentPosture = 0;
  int32_t superCombo = 0;  // whole part of the super-combo gauge
  int32_t revenge = 0;     // whole part of the revenge gauge
};

// The battle as the interpreter sees it: the player's character, options and round phase.
class CommandEnvironment {
 public:
  virtual ~CommandEnvironment() = default;
  // False when the battle has no character for the player.
  virtual bool FillMoveContext(int32_t player, MoveContext* context) = 0;
  virtual int32_t GetOption(int32_t player, int32_t k) = 0;
  virtual int32_t IsFighting() = 0;
  // The setup's script offset of category-0x400 moves is negative.
  virtual int32_t IsCategory400Missing(int32_t player) = 0;
  virtual int32_t GetGuardKind(int32_t player) = 0;
  virtual int32_t IsCrouching(int32_t player) = 0;
  virtual int32_t IsRecoveryShort(int32_t player) = 0;
  virtual int32_t GetModeSetting(int32_t k) = 0;
};

// The computer opponent's answers for a CPU-controlled player.
class ComController {
 public:
  virtual ~ComController() = default;
  virtual int32_t ChooseRequest(int32_t accepted) = 0;
  virtual int32_t ChooseMove(MoveChoice* choice, const MoveCandidates* candidates) = 0;
  virtual int32_t TestCharge(const ChargeDef* def) = 0;
  virtual int32_t TestHoldRelease(const MoveRecord* move, uint32_t mask) = 0;
  virtual int32_t GetRecentButtons(const uint16_t* record) = 0;
  virtual int32_t IsHoldingSide(int32_t side) = 0;
  virtual int32_t GetNewPressKind() = 0;
};

// The two built-in double-tap commands.
const CommandRecord& ForwardDoubleTapCommand();
const CommandRecord& BackDoubleTapCommand();

// Internal word of a player's input word; mirrors bits 0x8 and 0x10 of a word.
uint32_t ConvertInputWord(uint32_t input);
uint32_t MirrorWord(uint32_t word);

class CommandInterpreter {
 public:
  CommandInterpreter() {
    for (int32_t i = 0; i < kMoveSlotCount; ++i) slots_[i].id = i;
    ResetHistory();
  }

  void SetPlayer(int32_t player, int32_t playerKind) {
    player_ = player;
    playerKind_ = playerKind;
  }
  // Command block the character owns (null: no commands); re-arms the charges and empties the
  // slots.
  void SetCommandData(const CommandData& data);
  const CommandData& GetCommandData() const { return data_; }
  // The character's side to face this frame, -1 without a character.
  void SetSideToFace(int32_t side) { side_ = side; }
  int32_t GetSideToFace() const { return side_; }
  // The battle's scaled frame step (16.16) for the charge times.
  void SetFrameStep(Fixed step) { frameStep_ = step; }
  void SetController(ComController* controller) { controller_ = controller; }
  void SetEnvironment(CommandEnvironment* environment) { environment_ = environment; }
  bool IsCpu() const { return playerKind_ == kPlayerKindCpu; }

  // ---- move selection and requests ----
  uint32_t GetHeld() const { return held_[newest_]; }
  uint32_t GetPressed() const { return pressed_[newest_]; }
  uint32_t GetReleased() const { return released_[newest_]; }
  int32_t SelectRequest(uint32_t accepted);
  int32_t SelectMove(MoveChoice* choice, uint32_t slotMask);
  void EndMove(const MoveRecord* move);
  int32_t SetBaseList(int32_t listIndex);
  int32_t ReselectFromBaseList(MoveChoice* choice, int32_t listIndex);
  void ClearSlots();
  int32_t AddSlot(int32_t listIndex, int32_t value);
  int32_t ClearSlot(int32_t id);
  int32_t IsHoldReleased(const MoveRecord* move, uint32_t mask);
  int32_t IsHeld(uint32_t mask) const;
  int32_t CheckRecentButtons(const uint16_t* record);
  int32_t IsHoldingSide(int32_t side);
  int32_t GetNewPressKind();
  int32_t UpdateToggle(int32_t value) const;
  // History and charges re-armed; every slot emptied.
  void Reset() { ResetHistory(); }
  void Restart();
  void Unload();
  int32_t ChooseMatchingMove(MoveChoice* choice, const MoveCandidates& candidates, int32_t index) const;
  int32_t SelectAutoGuard(uint32_t accepted);

  const MoveSlot& GetSlot(int32_t id) const { return slots_[id]; }
  int32_t GetCurrentMoveIndex() const { return currentMove_; }
  int32_t GetCurrentMoveRing() const { return currentMoveRing_; }
  int32_t GetSourceSlot() const { return sourceSlot_; }

  void ResetHistory();
  void PushInput(uint32_t input);
  void UpdateCharges();
  int32_t MatchInput(int32_t index, uint32_t exclusion, uint32_t mask, uint32_t mode, bool useHoldRelease,
                     bool subset) const;
  int32_t MatchCommand(int32_t index, const CommandRecord& command) const;
  void ConsumeCharge(int32_t key);
  int32_t GetChargeFrames(const ChargeState& state) const;
  bool IsChargeHeld(const ChargeDef& def) const;
  uint32_t MirrorBySide(uint32_t word) const { return side_ == 1 ? MirrorWord(word) : word; }
  // Forgets the move's inputs: the oldest index joins the newest.
  void ForgetHistory() { oldest_ = newest_; }

  int32_t GetNewest() const { return newest_; }
  int32_t GetOldest() const { return oldest_; }
  uint32_t GetHeld(int32_t i) const { return held_[i & 255]; }
  uint32_t GetPressed(int32_t i) const { return pressed_[i & 255]; }
  uint32_t GetReleased(int32_t i) const { return released_[i & 255]; }
  uint32_t GetHoldReleased(int32_t i) const { return holdReleased_[i & 255]; }
  int32_t GetSide(int32_t i) const { return sides_[i & 255]; }
  int32_t GetHoldCounter(int32_t bit) const { return holdCounters_[bit]; }
  int32_t GetChargeStateCount() const { return chargeCount_; }
  const ChargeState& GetChargeState(int32_t i) const { return charges_[i]; }
  ChargeState& GetChargeState(int32_t i) { return charges_[i]; }

 private:
  struct Latch {
    uint32_t mask = 0;
    int32_t index = -1;
    int32_t countdown = 0;
  };

  uint32_t ResolveConflicts(uint32_t* directions, uint32_t* pressed) const;
  void RunLatch(Latch* latch, uint32_t* word, uint32_t held, int32_t index, bool clearWhenHeld);
  bool SameWords(int32_t a, int32_t b) const;
  int32_t MatchElement(const CommandElement& element, int32_t start, bool first) const;
  int32_t MatchInputElement(const CommandElement& element, int32_t start, bool first) const;
  int32_t MatchChargeElement(const CommandElement& element, int32_t start) const;
  int32_t MatchRotationElement(const CommandElement& element, int32_t start) const;
  int32_t MatchRepeatElement(const CommandElement& element, int32_t start) const;
  void ResetCharges();
  bool KeepsMove(const MoveRecord& move, const MoveContext& context, uint32_t excluded, int32_t ownPosture) const;
  bool ConditionsHold(const MoveRecord& move, const MoveContext& context) const;
  uint32_t ExcludedCategories(const MoveContext& context) const;
  int32_t Option(int32_t k) const;
  int32_t SelectRequestHuman(uint32_t accepted) const;
  int32_t SelectRequestCpu(uint32_t accepted);
  bool RequestHolds(int32_t code) const;
  bool StartsWithCharge(const MoveRecord& move, const ChargeState** state) const;

  CommandData data_;
  int32_t player_ = 0;
  int32_t playerKind_ = 0;
  int32_t side_ = -1;
  Fixed frameStep_ = kFixedOne;
  ComController* controller_ = nullptr;
  CommandEnvironment* environment_ = nullptr;

  uint32_t held_[kHistorySize];
  uint32_t pressed_[kHistorySize];
  uint32_t released_[kHistorySize];
  uint32_t holdReleased_[kHistorySize];
  int32_t sides_[kHistorySize];
  int32_t oldest_ = 0;
  int32_t newest_ = 0;
  int32_t holdCounters_[14];
  Latch pressLatch_;
  Latch releaseLatch_;
  Latch holdReleaseLatch_;

  ChargeState charges_[kMaxChargeStates];
  int32_t chargeCount_ = 0;

  MoveSlot slots_[kMoveSlotCount];
  int32_t currentMove_ = -1;
  int32_t currentMoveRing_ = -1;
  int32_t sourceSlot_ = -1;
};
