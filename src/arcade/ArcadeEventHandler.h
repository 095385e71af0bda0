#pragma once
// The arcade work behind the game's reports: the arcade mode follows the scene kinds, the
// continue countdown runs, ranking name entries start and end, and plays, continues, character
// use and versus results reach the bookkeeping.
#include <cstdint>

class Bookkeeping;

// A character picked by a human side, and whether the player's profile carries a card.
struct CharacterUse {
  int32_t character;
  int32_t hasCard;
};

// A finished versus match: result 0 the first character won, 1 the second.
struct VersusResult {
  int32_t result;
  int32_t first;
  int32_t second;
};

// Continue offer: frames of the countdown and the buttons it reads.
constexpr int32_t kContinueFrames = 599;
constexpr int32_t kNameEntryFrames = 600;

class ArcadeEventHandler {
 public:
  virtual ~ArcadeEventHandler() = default;

  virtual void Tick();
  virtual void EnterBoot();
  virtual void Idle() {}
  virtual void EnterNotice();
  virtual void EnterAttract();
  virtual void LeaveAttract();
  virtual void EnterGame();
  virtual void EnterTest();
  virtual void EnterError();
  // 0 still counting, 1 the continue was paid, 2 the time ran out.
  virtual int32_t ContinueTick(int32_t side);
  // 1 when the side's name entry was confirmed or timed out.
  virtual int32_t NameEntryFinished(int32_t side);
  virtual int32_t Ready(int32_t side);
  virtual void PlayStarted(int32_t side);
  virtual void PlayContinued(int32_t side);
  virtual void ContinueOffered(int32_t side);
  virtual void ContinueOfferEnded(int32_t side);
  virtual void NameEntryStart(int32_t side);
  virtual void NameEntryEnd(int32_t side);
  virtual void GameOverStart(int32_t side);
  virtual void GameOverEnd(int32_t side);
  virtual void CharacterUsed(const CharacterUse& use);
  virtual Bookkeeping& GetBookkeeping();
  virtual void AddVersusResult(const VersusResult& result);

  int32_t GetCountdown(int32_t side) const { return countdown_[side == 1 ? 1 : 0]; }
  // The buttons the side's player pressed this frame (start 0x400, attacks 0x3F0).
  virtual uint32_t PressedButtons(int32_t side) const;

  // The name as the player setup stores it: "A"-"Z" and "." as full-width forms, anything else
  // an ideographic space.
  static void ToFullWidthName(const char* name, char16_t* out, int32_t units);

 private:
  int32_t countdown_[2] = {0, 0};
  int32_t nameEntryRun_[2] = {0, 0};
};
