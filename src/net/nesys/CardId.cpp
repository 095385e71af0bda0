/*
 * Fills, checks and compares the 33-byte card number. Assign and AssignSecond leave both halves
 * equal, IsValid checks only the second half, and SameCard compares only the first.
 */
#include "net/nesys/CardId.h"

#include <cstring>

void CardId::Clear() { std::memset(this, 0, sizeof(CardId)); }

void CardId::Assign(const char* digits) {
  std::memcpy(first, digits, kDigits);
  std::memcpy(second, first, kDigits);
  terminator = 0;
}

void CardId::AssignSecond(const char* digits) {
  std::memcpy(second, digits, kDigits);
  std::memcpy(first, second, kDigits);
  terminator = 0;
}

bool CardId::IsValid() const { return AreCardDigits(second) != 0; }

bool CardId::SameCard(const CardId& other) const {
  return std::memcmp(first, other.first, kDigits) == 0;
}

int32_t AreCardDigits(const char* characters) {
  for (int i = 0; i < CardId::kDigits; ++i) {
    if (characters[i] < '0' || characters[i] > '9') return 0;
  }
  return 1;
}
