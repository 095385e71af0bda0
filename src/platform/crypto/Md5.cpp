/*
 * Wraps nettle's MD5 context: the constructor starts a message, Update adds bytes, Final writes
 * the digest.
 */
#include "platform/crypto/Md5.h"

namespace platform {

Md5Hash::Md5Hash() { md5_init(&context_); }

void Md5Hash::Update(const void* data, size_t size) {
  // Empty or null input returns early, so nettle is never handed a null pointer.
  if (data == nullptr || size == 0) return;
  md5_update(&context_, size, static_cast<const uint8_t*>(data));
}

void Md5Hash::Final(uint8_t digest[kMd5DigestSize]) {
  md5_digest(&context_, kMd5DigestSize, digest);
}

void Md5Digest(const void* data, size_t size, uint8_t digest[kMd5DigestSize]) {
  Md5Hash hash;
  hash.Update(data, size);
  hash.Final(digest);
}

}  // namespace platform
