/*
 * Tracks whether the cipher context is taken, and runs each buffer through a newly made backup
 * cipher, so one call both encrypts and decrypts.
 */
#include "arcade/backup/BackupCrypto.h"

#include "platform/crypto/PassPhrase.h"

BackupCrypto& BackupCrypto::Instance() {
  static BackupCrypto crypto;
  return crypto;
}

int32_t BackupCrypto::Acquire() {
  acquired_ = true;
  return 0;
}

void BackupCrypto::Release() { acquired_ = false; }

void BackupKey::CryptBuffer(void* buffer, uint32_t size) {
  platform::Rc4Cipher cipher = platform::BackupCipher();
  cipher.Crypt(buffer, size);
}
