#pragma once
// One card-reader request as the game writes it and as the link side works it off. The result
// byte, the six keys and the data block are one contiguous area that replies fill.
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct JvsCardRequest {
  uint8_t kind;       // 1-7, 0 none
  uint8_t step;       // game side: the accepted kind; link side: the machine's step
  uint8_t status;     // the reader's status (0x6D); 253 too many retries; 255 failure or time-out
  uint8_t parameter;
  uint8_t keyIndex;   // 0-5
  uint8_t result;
  uint8_t keys[6][4];  // key k is sent with a request as its four bytes in memory order
  uint8_t data[144];

  // The key area from key k on, for copies that span several keys.
  uint8_t* KeyArea(int k) { return &keys[0][0] + 4 * k; }
  const uint8_t* KeyArea(int k) const { return &keys[0][0] + 4 * k; }
  uint32_t GetKey(int k) const;
  void SetKey(int k, uint32_t value);
};
#pragma pack(pop)

static_assert(sizeof(JvsCardRequest) == 174);
static_assert(offsetof(JvsCardRequest, result) == 5);
static_assert(offsetof(JvsCardRequest, keys) == 6);
static_assert(offsetof(JvsCardRequest, data) == 30);
