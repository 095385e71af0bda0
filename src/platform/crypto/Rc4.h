#pragma once
// RC4 stream cipher (the crypto provider's RC4 key). Encryption and decryption are the same
// operation: the key stream is XORed over the buffer in place, continuing from where the last call
// stopped.
#include <cstddef>
#include <cstdint>

#include <nettle/arcfour.h>

namespace platform {

constexpr size_t kRc4KeySize = 16;  // 128-bit keys throughout the program

class Rc4Cipher {
 public:
  // keySize from 1 to 256 bytes; any other size leaves the cipher without a key (Crypt then
  // returns false and leaves the buffer alone).
  Rc4Cipher(const uint8_t* key, size_t keySize);
  bool HasKey() const { return keyed_; }
  bool Crypt(void* buffer, size_t size);

 private:
  arcfour_ctx context_{};
  bool keyed_ = false;
};

// The 128-bit RC4 key that the provider derives from a pass phrase: the MD5 digest of its bytes,
// used whole (no salt).
Rc4Cipher DeriveRc4FromPassPhrase(const void* passPhrase, size_t size);

}  // namespace platform
