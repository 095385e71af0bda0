#pragma once
// The form in which a player's card number travels to the other cabinet: not the number itself
// (the only credential the service needs for a card) but sixteen decimal digits derived from its
// MD5 digest, so that "has a card" still holds and the same card still compares equal.
#include <cstdint>

constexpr int32_t kLanCardDigits = 16;

// 16 digits of the digest of the 16 characters of `card`; an empty card (not all digits) stays
// as it is.
void MakeLanCardDigest(const char* card, char* out);
