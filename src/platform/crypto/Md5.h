#pragma once
// MD5 digests (the crypto provider's hash object). Used to turn pass phrases into cipher keys
// and by callers that need a content digest; not for anything that must resist forgery.
#include <cstddef>
#include <cstdint>

#include <nettle/md5.h>

namespace platform {

constexpr size_t kMd5DigestSize = 16;

class Md5Hash {
 public:
  Md5Hash();
  // Adds bytes to the hashed message; a null pointer with size 0 adds nothing.
  void Update(const void* data, size_t size);
  // Writes the 16-byte digest and starts a new message.
  void Final(uint8_t digest[kMd5DigestSize]);

 private:
  md5_ctx context_;
};

// The digest of one buffer.
void Md5Digest(const void* data, size_t size, uint8_t digest[kMd5DigestSize]);

}  // namespace platform
