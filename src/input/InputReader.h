#pragma once
// A consumer's view of one player's button words. A reader below the player's read level reads
// nothing, so raising the level silences every reader under it.
#include <cstdint>

class InputReader {
 public:
  explicit InputReader(int player = 0, int level = -1) : player_(player), level_(level) {}
  virtual ~InputReader() = default;

  virtual uint32_t Direct() const;
  virtual uint32_t Press() const;
  virtual uint32_t Release() const;
  virtual uint32_t Repeat() const;

  int GetPlayer() const { return player_; }
  void SetPlayer(int player) { player_ = player; }
  int GetLevel() const { return level_; }
  void SetLevel(int level) { level_ = level; }

 private:
  bool Silenced() const;

  int32_t player_;
  int32_t level_;
};

// The readers of players 0 and 1, both at level -1.
class InputReaderPair {
 public:
  InputReaderPair() : readers_{InputReader(0), InputReader(1)} {}
  InputReader* GetReader(int index) { return (index == 0 || index == 1) ? &readers_[index] : nullptr; }

 private:
  InputReader readers_[2];
};
