#pragma once
// Linear congruential generator: state = state x 1664525 + 1013904223 (mod 2^32). The program's
// global instance is advanced once per logic frame and by every RandomInt / RandomBelow; the
// battle system, the particle engine and stage objects own further instances.
#include <cstdint>

class Random {
 public:
  explicit Random(uint32_t seed = 0) : state_(seed) {}
  virtual ~Random() = default;

  virtual void SetSeed(uint32_t value);
  virtual uint32_t GetSeed() const;
  // Advances the state and returns it.
  virtual uint32_t NextUInt();
  // Advances the state and returns its upper 23 bits as a float in [0, 1).
  virtual float NextFloat();

 private:
  uint32_t state_;
};

// The program-wide generator (state 0 at program start).
Random& GlobalRandom();

// One draw of the global generator: its state & 0x7FFFFFFF.
int32_t RandomInt();
// One draw of the global generator: (state & 0x7FFFFFFF) mod n, for n > 0. A non-positive n
// still advances the generator and gives 0.
int32_t RandomBelow(int32_t n);
