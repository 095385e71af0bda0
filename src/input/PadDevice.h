#pragma once
// The cabinet's control panels as per-player words of logical pad bits: held, newly pressed,
// newly released and auto-repeat (on the press, then after the repeat delay every interval).
//
// Logical bits of a raw player word (bit 31 the first switch of the first byte): start 0x200,
// service 0x400, up 0x11, down 0x22, left 0x44, right 0x88 (each direction sets two bits), and
// buttons 1-16 at 1 << (15 + n). Raw bits 9-0 are not used.
#include "input/InputDevice.h"

class PadDevice final : public InputDevice {
 public:
  static constexpr int kMaxPlayers = 4;
  static constexpr uint32_t kStart = 0x200;
  static constexpr uint32_t kService = 0x400;

  static PadDevice& Instance();

  Result Enable() override;
  void Disable() override;
  void Update() override;
  int GetKind() const override { return 0; }

  void ClearPlayers();
  int GetPlayerCount() const { return playerCount_; }
  int GetPlayerCapacity() const { return kMaxPlayers; }
  int IsConnected(int player) const;
  // The current system byte and the bits newly set in it.
  void GetSystemByte(uint8_t* current, uint8_t* newlySet) const;
  uint32_t GetHeld(int player) const;
  uint32_t GetPressed(int player) const;
  uint32_t GetReleased(int player) const;
  uint32_t GetRepeat(int player) const;
  void SetRepeat(int delay, int interval);
  // For a connected player: held = pressed = word, released = repeat = 0.
  void SetHeld(int player, uint32_t word);

  static uint32_t MapRawWord(uint32_t raw);

 private:
  struct Player {
    int32_t connected;
    uint32_t pressed;
    uint32_t released;
    uint32_t held;
    uint32_t repeat;
    int32_t holdCounters[32];
  };

  const Player* Connected(int player) const;
  void UpdatePlayer(Player& record, uint32_t bits);

  int32_t playerCount_ = 0;
  int32_t repeatDelay_ = 30;
  int32_t repeatInterval_ = 5;
  Player players_[kMaxPlayers] = {};
  uint8_t systemByte_ = 0;
  uint8_t systemNewBits_ = 0;
  bool enabled_ = false;
};
