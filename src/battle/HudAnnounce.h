#pragma once
// The HUD announcements: full-screen calls of the round flow, shown one after another.
#include <cstdint>

enum HudAnnouncement : int32_t {
  kAnnounceRound = 0,
  kAnnounceFinalRound = 1,
  kAnnounceExtraRound = 2,
  kAnnounceFight = 3,
  kAnnounceKo = 4,
  kAnnounceDoubleKo = 5,
  kAnnounceTimeOver = 6,
  kAnnounceDraw = 7,
  kAnnouncePerfect = 8,
  kAnnounceYouWin = 9,
  kAnnounceYouLose = 10,
  kAnnounceWinner = 11,
};

class HudAnnounce {
 public:
  virtual ~HudAnnounce() = default;
  virtual void SetRoundNumber(int32_t round) = 0;
  virtual void SetWinner(int32_t player) = 0;
  virtual void Queue(int32_t kind) = 0;
  virtual void Clear() = 0;
  virtual int32_t IsBusy() = 0;
};
