#pragma once
// The game's button words of the cabinet's two sides, once per logic frame: the pad bits through
// a per-player map, and twelve keyboard keys per player that set the low bits directly.
//
// Game bits: up 0x1, down 0x2, left 0x4, right 0x8, buttons 1-6 0x10-0x200, start 0x400, and
// 0x800 for the player's twelfth key.
#include <cstdint>

class KeyboardDevice;

class InputManager {
 public:
  static constexpr int kPlayers = 2;
  static constexpr int kKeysPerPlayer = 12;
  static constexpr uint32_t kUp = 0x1;
  static constexpr uint32_t kDown = 0x2;
  static constexpr uint32_t kLeft = 0x4;
  static constexpr uint32_t kRight = 0x8;
  static constexpr uint32_t kButton1 = 0x10;
  static constexpr uint32_t kStart = 0x400;

  static InputManager& Instance();

  void Initialize();
  void Shutdown() { enabled_ = false; }
  void Update();

  uint32_t GetHeld(int player) const;
  uint32_t GetPressed(int player) const;
  uint32_t GetReleased(int player) const;
  uint32_t GetRepeat(int player) const;
  uint32_t GetDecideMask() const { return decideMask_; }
  uint32_t GetCancelMask() const { return cancelMask_; }
  uint32_t GetMapping(int player, int padBit) const;
  int GetReadLevel(int player) const;
  void SetDecideMask(uint32_t mask) { decideMask_ = mask; }
  void SetCancelMask(uint32_t mask) { cancelMask_ = mask; }
  void SetMapping(int player, int padBit, uint32_t gameBits);
  // A player, or -1 for both; other values are ignored.
  void SetReadLevel(int player, int level);

 private:
  struct Words {
    uint32_t held;
    uint32_t pressed;
    uint32_t released;
    uint32_t repeat;
  };

  const Words* PlayerWords(int player) const;
  void UpdatePlayer(int player);
  void ApplyRecorder();

  KeyboardDevice* keyboard_ = nullptr;
  Words players_[kPlayers] = {};
  uint32_t decideMask_ = 0x410;
  uint32_t cancelMask_ = 0x20;
  int32_t readLevels_[kPlayers] = {-1, -1};
  uint32_t buttonMap_[kPlayers][32] = {};
  bool enabled_ = false;
};
