#pragma once
// Records both players' per-frame input words of a battle, round by round, and plays them back,
// so that a battle repeats exactly from its setup and random seed. A setup with replay mode 1
// records (the normalised setup is kept for the playback battle), replay mode 2 plays back; the
// round flow starts recording or playback at each round call and stops it at the round end.
#include <cstdint>

#include "battle/BattleSetup.h"
#include "core/Result.h"
#include "input/RleWordBuffer.h"

class InputReplay {
 public:
  static constexpr int32_t kSlots = 7;
  static constexpr int32_t kBufferWords = 15360;

  // Modes: the opposite numbering of the setup's replay-mode word.
  static constexpr int32_t kIdle = 0;
  static constexpr int32_t kPlaying = 1;
  static constexpr int32_t kRecording = 2;

  static InputReplay& Instance();

  // 0x80000003 when a buffer cannot be allocated.
  Result Initialize();
  void Shutdown();
  // Normalises a recording setup (replay mode 1) and keeps it; other setups pass unchanged.
  void PrepareSetup(BattleSetup* setup);
  void Flush() { Stop(); }
  const BattleSetup* GetSavedSetup() const { return &savedSetup_; }
  int32_t GetMode() const { return mode_; }
  int32_t IsPlaying() const { return mode_ == kPlaying; }
  int32_t IsRecording() const { return mode_ == kRecording; }
  int32_t IsActive() const { return mode_ != kIdle; }
  // Slots 0..6; 0 for any other slot (the mode stays as it was).
  int32_t StartPlayback(int32_t slot);
  int32_t StartRecording(int32_t slot);
  void Stop();
  // Replaces both words while playing back, appends them while recording.
  void ProcessInputs(uint32_t* word0, uint32_t* word1);

  int32_t GetSlot() const { return slot_; }
  int32_t GetPosition() const { return position_; }
  const RleWordBuffer* GetBuffer(int32_t slot, int32_t player) const;

 private:
  InputReplay();

  RleWordBuffer buffers_[kSlots][2];
  RleWordBuffer* current_[2] = {};
  BattleSetup savedSetup_;
  int32_t mode_ = kIdle;
  int32_t slot_ = -1;
  int32_t position_ = -1;
};
