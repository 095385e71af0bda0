/*
 * Replaces a card's 16 digits with 16 digits derived from their MD5 digest, and copies anything
 * else through unchanged.
 */
#include "net/lan/LanCardDigest.h"

#include <cstring>

#include "net/nesys/CardId.h"
#include "platform/crypto/Md5.h"

void MakeLanCardDigest(const char* card, char* out) {
  if (!AreCardDigits(card)) {
    std::memmove(out, card, kLanCardDigits);
    return;
  }
  uint8_t digest[platform::kMd5DigestSize];
  platform::Md5Digest(card, kLanCardDigits, digest);
  // Each of the 16 digest bytes is reduced modulo 10 to give one decimal digit.
  for (int32_t i = 0; i < kLanCardDigits; ++i) out[i] = static_cast<char>('0' + digest[i] % 10);
}
