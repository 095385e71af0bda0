#pragma once
// Plays one entry of an action-script block at a time on a 16.16 frame timeline: advances at a
// variable speed, stops at every whole frame to evaluate conditions and speed ranges, follows
// condition jumps and loops, and calls its owner's receiver for every range that is active.
// The player decides timing only; the owner decides what a track does.
#include <cstdint>

#include "core/Fixed.h"

class BattleObject;
struct ScriptEntryHeader;
struct ScriptTrack;

// Player flags.
constexpr uint32_t kScriptStarted = 0x1;
constexpr uint32_t kScriptEnded = 0x2;
constexpr uint32_t kScriptLooped = 0x4;
constexpr uint32_t kScriptChained = 0x8;
constexpr uint32_t kScriptPhase0 = 0x100;
constexpr uint32_t kScriptPhase1 = 0x200;
constexpr uint32_t kScriptPhase2 = 0x400;
constexpr uint32_t kScriptPhase3 = 0x800;

constexpr int32_t kMaxScriptSegments = 8;

struct ActionScriptSegment {
  const ScriptTrack* tracks;
  int32_t trackCount;
  Fixed frameReached;
  Fixed frameFrom;
};

class ActionScriptPlayer {
 public:
  ActionScriptPlayer() = default;
  ~ActionScriptPlayer() = default;
  static void Release(ActionScriptPlayer* player) { delete player; }

  // The block must have passed ValidateScriptBlock; size 0 means unknown (no damage rows are read
  // from it).
  void Bind(const void* script, BattleObject* owner, uint32_t size = 0);
  void Unbind();
  const void* GetScript() const { return script_; }
  uint32_t GetScriptSize() const { return scriptSize_; }
  int32_t GetEntryIndex() const { return entryIndex_; }
  void GetFrame(Fixed* out) const { *out = frame_; }
  void GetSpeed(Fixed* out) const { *out = speed_; }
  Fixed GetPreviousFrame() const { return previousFrame_; }
  bool HasCurrentEntry() const { return entry_ != nullptr; }
  const ScriptEntryHeader* GetCurrentEntry() const { return entry_; }
  uint32_t GetEntryFlags() const;
  uint32_t GetEntryAttributes() const;
  int32_t GetHitClass() const;
  int32_t GetEntryValueA() const;
  int32_t GetEntryValueB() const;
  uint32_t GetEntryValueC() const;
  void GetBoundary1(Fixed* out) const { *out = boundary1_; }
  void GetBoundary2(Fixed* out) const { *out = boundary2_; }
  void GetBoundary3(Fixed* out) const { *out = boundary3_; }
  void GetLength(Fixed* out) const { *out = length_; }
  uint32_t GetFlags() const { return flags_; }
  uint32_t GetRisingFlags() const { return risingFlags_; }
  uint32_t GetFallingFlags() const { return fallingFlags_; }
  int32_t GetLoopCount() const { return loopCount_; }
  int32_t GetSegmentCount() const { return segmentCount_; }
  const ActionScriptSegment& GetSegment(int32_t i) const { return segments_[i]; }

  // Updates of the given step until the frame reaches boundary 3 from the given frame (the
  // current one when negative); 1000 for a looping entry or one with conditions.
  int32_t CountUpdatesToBoundary3(Fixed step, Fixed from) const;
  void Play(int32_t n, int32_t chained);
  void Seek(Fixed frame, Fixed previous);
  void SetSpeed(Fixed v) { speed_ = v; }
  int32_t IsEnded() const { return (flags_ & kScriptEnded) != 0; }
  int32_t HasEntry(int32_t n) const;
  void Update(Fixed step);
  void RunInstantTracks();

 private:
  enum DispatchResult { kContinue = 0, kHold = 1, kJumped = 2 };

  DispatchResult Dispatch(const ActionScriptSegment& segment, uint32_t kindMask);
  DispatchResult HandleRange(const ScriptTrack& track, int32_t j, Fixed reached);
  DispatchResult HandleCondition(const uint8_t* element, Fixed reached);
  void HandleMotion(const uint8_t* element, int32_t start, Fixed reached);
  void HandleBlend(const uint8_t* element, int32_t start, int32_t end, Fixed reached);
  void Advance(Fixed step);
  void OpenSegment(Fixed reached, Fixed from);

  BattleObject* owner_ = nullptr;
  const void* script_ = nullptr;
  uint32_t scriptSize_ = 0;
  const ScriptEntryHeader* entry_ = nullptr;
  const ScriptTrack* tracks_ = nullptr;
  int32_t trackCount_ = 0;
  int32_t entryIndex_ = -1;
  Fixed frame_ = 0;
  Fixed previousFrame_ = 0;
  ActionScriptSegment segments_[kMaxScriptSegments] = {};
  int32_t segmentCount_ = 0;
  Fixed speed_ = 0;
  Fixed length_ = 0;
  int32_t playWord_ = 0;
  Fixed remaining_ = 0;
  Fixed boundary1_ = 0;
  Fixed boundary2_ = 0;
  Fixed boundary3_ = 0;
  uint32_t flags_ = 0;
  uint32_t previousFlags_ = 0;
  uint32_t risingFlags_ = 0;
  uint32_t fallingFlags_ = 0;
  int32_t loopCount_ = 0;
  int32_t loopEnable_ = 0;
};
