#pragma once
// The pass phrases of the program's encrypted files come from the launcher's settings, not from
// the code.
#include "platform/crypto/Rc4.h"

namespace platform {

// A fresh cipher keyed from the backup pass phrase (the MD5 digest of its bytes).
Rc4Cipher BackupCipher();
// The pass phrase of the network service's event files.
const char* ContentPassPhrase();

}  // namespace platform
