#pragma once
// The arcade's record of each cabinet side, in plain numbers for the battle's environment: the
// battle and the arcade each name the same states in their own words (0 idle, 1 playing,
// 2 offered a continue, 3 continue over / name entry, 4 game over; a continue offer 0 counting,
// 1 paid, 2 over), and no file can see both sets of names.
#include <cstdint>

class GameEntrySides {
 public:
  // The side's state; 0 without the arcade bridge, when nobody plays.
  static int32_t State(int32_t side);
  // The continue offer's state; 2 (over) without the arcade bridge.
  static int32_t ContinueState(int32_t side);
  static int32_t ContinueFrames(int32_t side);
  static void SetOpen(int32_t side, int32_t open);
  // 1 when the state changed.
  static int32_t SetState(int32_t side, int32_t state);
  static void ContinuePlay(int32_t side);
  static void OfferContinue(int32_t side);
  static void EndContinue(int32_t side);
  // What the arcade shows once a side's continue is over or its game is over.
  static void StartNameEntry(int32_t side);
  static void StartGameOver(int32_t side);
  static void AddVersusResult(int32_t winner, int32_t character0, int32_t character1);
};
