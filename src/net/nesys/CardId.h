#pragma once
// A player card's number: its 16 characters twice and a terminating zero (33 bytes). The number
// sent to the network service is the second half; a card is valid when that half is 16 decimal
// digits, and cards are told apart by their first half.
#include <cstdint>

struct CardId {
  static constexpr int kDigits = 16;

  char first[kDigits];
  char second[kDigits];
  char terminator;

  // All 33 bytes zero.
  void Clear();
  // Writes 16 characters into the first half and copies them to the second.
  void Assign(const char* digits);
  // Writes 16 characters into the second half and copies them to the first.
  void AssignSecond(const char* digits);
  bool IsValid() const;
  bool SameCard(const CardId& other) const;
};
static_assert(sizeof(CardId) == 33);

// 1 when all 16 characters are decimal digits.
int32_t AreCardDigits(const char* characters);
