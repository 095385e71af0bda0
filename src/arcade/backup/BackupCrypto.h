#pragma once
// The cipher of the backup files. The provider context is taken at arcade start-up and given
// back at shutdown; every file read or written gets a fresh key from the backup pass phrase (a
// launcher setting), used for one pass over the whole buffer and destroyed.
#include <cstdint>

class BackupCrypto {
 public:
  static BackupCrypto& Instance();
  // 0, or the error of the provider (this one always has a context to give).
  int32_t Acquire();
  void Release();
  bool IsAcquired() const { return acquired_; }

 private:
  bool acquired_ = false;
};

class BackupKey {
 public:
  // Encrypts or decrypts the buffer in place: one RC4 stream from its first byte.
  static void CryptBuffer(void* buffer, uint32_t size);
};
