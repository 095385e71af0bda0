/*
 * Keys nettle's RC4 context only for key sizes nettle accepts, and derives pass-phrase keys
 * through MD5.
 */
#include "platform/crypto/Rc4.h"

#include "platform/crypto/Md5.h"

namespace platform {

Rc4Cipher::Rc4Cipher(const uint8_t* key, size_t keySize) {
  if (key == nullptr || keySize < ARCFOUR_MIN_KEY_SIZE || keySize > ARCFOUR_MAX_KEY_SIZE) return;
  arcfour_set_key(&context_, keySize, key);
  keyed_ = true;
}

bool Rc4Cipher::Crypt(void* buffer, size_t size) {
  // A null buffer is accepted only with size zero; an empty call on a keyed cipher succeeds
  // without advancing the key stream.
  if (!keyed_ || (buffer == nullptr && size != 0)) return false;
  if (size == 0) return true;
  uint8_t* bytes = static_cast<uint8_t*>(buffer);
  arcfour_crypt(&context_, size, bytes, bytes);
  return true;
}

Rc4Cipher DeriveRc4FromPassPhrase(const void* passPhrase, size_t size) {
  uint8_t key[kMd5DigestSize];
  Md5Digest(passPhrase, size, key);
  // All 16 digest bytes become the key, which is within nettle's allowed size range.
  return Rc4Cipher(key, kRc4KeySize);
}

}  // namespace platform
