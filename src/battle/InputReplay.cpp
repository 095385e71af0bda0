#include "battle/InputReplay.h"

#include <cstring>

namespace {

constexpr Fixed kNoTimeLimit = -FixedFromInt(2);

}  // namespace

InputReplay& InputReplay::Instance() {
  static InputReplay replay;
  return replay;
}

InputReplay::InputReplay() { std::memset(&savedSetup_, 0, sizeof(savedSetup_)); }

Result InputReplay::Initialize() {
  for (auto& slot : buffers_) {
    for (RleWordBuffer& buffer : slot) {
      buffer.Free();
      if (buffer.Allocate(kBufferWords) != kOk) return kErrOutOfMemory;
    }
  }
  current_[0] = current_[1] = nullptr;
  mode_ = kIdle;
  slot_ = -1;
  position_ = -1;
  return kOk;
}

void InputReplay::Shutdown() {
  current_[0] = current_[1] = nullptr;
  mode_ = kIdle;
  slot_ = -1;
  position_ = -1;
  for (auto& slot : buffers_) {
    for (RleWordBuffer& buffer : slot) buffer.Free();
  }
}

// A recording keeps what makes the match: characters, gauges, entrances, names, options and the
// timing words. Both players become local humans of a mode-4 battle, and what belongs to a
// session (scores, continues, streaks, computer strength, statistics) returns to its reset value.
void InputReplay::PrepareSetup(BattleSetup* setup) {
  if (setup->replayMode != 1) return;
  BattlePlayerSetup reset;
  reset.Reset();
  for (BattlePlayerSetup& player : setup->players) {
    player.playerKind = 0;
    player.carriedScore = reset.carriedScore;
    player.continues = reset.continues;
    player.winStreak = reset.winStreak;
    player.computerStrength = reset.computerStrength;
    std::memcpy(player.statistics, reset.statistics, sizeof(player.statistics));
    std::memcpy(player.statisticCondition, reset.statisticCondition,
                sizeof(player.statisticCondition));
  }
  if (setup->roundTime == kNoTimeLimit) setup->roundTime = FixedFromInt(99);
  setup->battleMode = 4;
  setup->lanFlag = 0;
  setup->replayMode = 1;
  std::memcpy(&savedSetup_, setup, sizeof(BattleSetup));
}

int32_t InputReplay::StartPlayback(int32_t slot) {
  if (slot < 0 || slot >= kSlots) return 0;
  current_[0] = &buffers_[slot][0];
  current_[1] = &buffers_[slot][1];
  mode_ = kPlaying;
  slot_ = slot;
  position_ = 0;
  return 1;
}

int32_t InputReplay::StartRecording(int32_t slot) {
  if (slot < 0 || slot >= kSlots) return 0;
  for (RleWordBuffer& buffer : buffers_[slot]) buffer.Rewind();
  // The recorded words go into the slot's buffers.
  current_[0] = &buffers_[slot][0];
  current_[1] = &buffers_[slot][1];
  mode_ = kRecording;
  slot_ = slot;
  position_ = 0;
  return 1;
}

void InputReplay::Stop() {
  for (RleWordBuffer*& buffer : current_) {
    if (buffer != nullptr && mode_ == kRecording) buffer->FlushRun();
    buffer = nullptr;
  }
  mode_ = kIdle;
  slot_ = -1;
  position_ = -1;
}

void InputReplay::ProcessInputs(uint32_t* word0, uint32_t* word1) {
  uint32_t* words[2] = {word0, word1};
  if (mode_ == kRecording) {
    for (int32_t i = 0; i < 2; ++i) current_[i]->Push(*words[i]);
    return;
  }
  if (mode_ != kPlaying) return;
  // Frames are counted from 1: position 0 replays the first recorded frame, so every recorded
  // frame is played once and in step with the recording.
  for (int32_t i = 0; i < 2; ++i) *words[i] = current_[i]->GetAt(position_ + 1);
  ++position_;
  if (position_ == current_[0]->GetFramesPushed()) {
    current_[0] = current_[1] = nullptr;
    mode_ = kIdle;
    slot_ = -1;
    position_ = -1;
  }
}

const RleWordBuffer* InputReplay::GetBuffer(int32_t slot, int32_t player) const {
  if (slot < 0 || slot >= kSlots || player < 0 || player > 1) return nullptr;
  return &buffers_[slot][player];
}
