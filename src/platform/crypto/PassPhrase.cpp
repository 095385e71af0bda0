/*
 * Reads the pass phrases from the launch settings on every call; BackupCipher builds a new cipher
 * each time.
 */
#include "platform/crypto/PassPhrase.h"

#include "platform/system/LaunchSettings.h"

namespace platform {

Rc4Cipher BackupCipher() {
  const std::string& phrase = Settings().backupPassPhrase;
  return DeriveRc4FromPassPhrase(phrase.data(), phrase.size());
}

const char* ContentPassPhrase() { return Settings().contentPassPhrase.c_str(); }

}  // namespace platform
