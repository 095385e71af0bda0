/*
 * Checks the MD5 and RC4 routines against published vectors and against each other. Hex and Bytes
 * convert between raw bytes and lowercase hex text, so results compare as readable strings. The
 * MD5 tests cover one-shot digests, a hash fed in pieces, and reuse of the hash after Final. The
 * RC4 tests cover key streams, a stream split across calls, decryption by a second cipher with the
 * same key, keys the cipher refuses, and a pass-phrase cipher that must match one keyed with the
 * phrase's MD5 digest.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/crypto/Md5.h"
#include "platform/crypto/Rc4.h"

namespace platform {
namespace {

// Writes each byte as two lowercase digits. digits has room for two characters plus the terminator
// snprintf adds, hence size 3. For example, {0x0a, 0xff} gives "0aff".
std::string Hex(const uint8_t* bytes, size_t size) {
  std::string text;
  char digits[3];
  for (size_t i = 0; i < size; ++i) {
    std::snprintf(digits, sizeof(digits), "%02x", bytes[i]);
    text += digits;
  }
  return text;
}

// Reads two hex digits per byte. The i + 1 < size bound drops an odd trailing digit, so "abc"
// gives the single byte 0xab, and empty text gives an empty vector.
std::vector<uint8_t> Bytes(const std::string& hex) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// The test suite of RFC 1321.
struct Md5Case {
  const char* message;
  const char* digest;
};
constexpr Md5Case kMd5Cases[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
     "0",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

// Quoting the message in the failure output keeps the empty-string case visible.
TEST(Md5Test, PublishedVectors) {
  for (const Md5Case& c : kMd5Cases) {
    uint8_t digest[kMd5DigestSize];
    Md5Digest(c.message, std::strlen(c.message), digest);
    EXPECT_EQ(Hex(digest, sizeof(digest)), c.digest) << '"' << c.message << '"';
  }
}

TEST(Md5Test, PiecewiseUpdatesEqualOneBufferAndFinalRestarts) {
  const char* message = kMd5Cases[6].message;
  Md5Hash hash;
  // Feeds the 80-character message in 7-byte slices. The min cuts the last slice to 80 - 77 = 3
  // bytes so it stays inside the message.
  for (size_t i = 0; i < std::strlen(message); i += 7) {
    hash.Update(message + i, std::min<size_t>(7, std::strlen(message) - i));
  }
  // An empty update with a null pointer must leave the running state unchanged.
  hash.Update(nullptr, 0);
  uint8_t digest[kMd5DigestSize];
  hash.Final(digest);
  EXPECT_EQ(Hex(digest, sizeof(digest)), kMd5Cases[6].digest);
  // After Final the object must start over: hashing "abc" next must give the digest of "abc"
  // alone.
  hash.Update("abc", 3);
  hash.Final(digest);
  EXPECT_EQ(Hex(digest, sizeof(digest)), kMd5Cases[2].digest);
}

// Key streams from RFC 6229 (offset 0) and the classic short examples.
struct Rc4Case {
  std::string key;       // hex
  std::string plain;     // hex; zeros give the key stream itself
  std::string expected;  // hex
};

TEST(Rc4Test, PublishedVectors) {
  const Rc4Case cases[] = {
      {"0102030405", "00000000000000000000000000000000", "b2396305f03dc027ccc3524a0a1118a8"},
      {"0102030405060708090a0b0c0d0e0f10", "00000000000000000000000000000000",
       "9ac7cc9a609d1ef7b2932899cde41b97"},
      {"4b6579" /* "Key" */, "506c61696e74657874" /* "Plaintext" */, "bbf316e8d940af0ad3"},
      {"57696b69" /* "Wiki" */, "7065646961" /* "pedia" */, "1021bf0420"},
      {"536563726574" /* "Secret" */, "41747461636b206174206461776e" /* "Attack at dawn" */,
       "45a01f645fc35b383552544b9bf5"},
  };
  // Each case builds a new cipher, so its key stream starts from the first byte.
  for (const Rc4Case& c : cases) {
    const std::vector<uint8_t> key = Bytes(c.key);
    std::vector<uint8_t> buffer = Bytes(c.plain);
    Rc4Cipher cipher(key.data(), key.size());
    ASSERT_TRUE(cipher.Crypt(buffer.data(), buffer.size()));
    EXPECT_EQ(Hex(buffer.data(), buffer.size()), c.expected) << c.key;
  }
}

TEST(Rc4Test, StreamContinuesAcrossCallsAndDecryptsWithAFreshKey) {
  const std::vector<uint8_t> key = Bytes("0102030405060708090a0b0c0d0e0f10");
  std::vector<uint8_t> buffer(16, 0);
  Rc4Cipher split(key.data(), key.size());
  // Splitting the 16 bytes as 5 + 11 must give the same stream as one call. This holds only if the
  // cipher keeps its stream position between calls.
  split.Crypt(buffer.data(), 5);
  split.Crypt(buffer.data() + 5, 11);
  EXPECT_EQ(Hex(buffer.data(), buffer.size()), "9ac7cc9a609d1ef7b2932899cde41b97");
  // A second cipher with the same key starts the stream over, and XOR with the same stream
  // restores the zeros.
  Rc4Cipher again(key.data(), key.size());
  again.Crypt(buffer.data(), buffer.size());
  EXPECT_EQ(buffer, std::vector<uint8_t>(16, 0));
}

TEST(Rc4Test, KeyOutsideTheCipherRangeLeavesTheBufferAlone) {
  uint8_t buffer[4] = {1, 2, 3, 4};
  // A null key with a nonzero size must leave the cipher keyless, and Crypt must report false
  // without touching the buffer.
  Rc4Cipher none(nullptr, 16);
  EXPECT_FALSE(none.HasKey());
  EXPECT_FALSE(none.Crypt(buffer, sizeof(buffer)));
  // RC4 keys run from 1 to 256 bytes, so a 257-byte key must be refused. The first and last buffer
  // bytes must keep their values.
  std::vector<uint8_t> big(257, 7);
  Rc4Cipher tooLong(big.data(), big.size());
  EXPECT_FALSE(tooLong.Crypt(buffer, sizeof(buffer)));
  EXPECT_EQ(buffer[0], 1);
  EXPECT_EQ(buffer[3], 4);
}

TEST(Rc4Test, PassPhraseKeyIsTheMd5DigestOfThePhrase) {
  // MD5("abc") = 900150983cd24fb0d6963f7d28e17f72 as a 128-bit key must give the same stream as
  // the derived cipher.
  const std::vector<uint8_t> key = Bytes(kMd5Cases[2].digest);
  std::vector<uint8_t> expected(32, 0);
  Rc4Cipher direct(key.data(), key.size());
  direct.Crypt(expected.data(), expected.size());
  std::vector<uint8_t> derived(32, 0);
  // Both ciphers encrypt 32 zero bytes, so equal outputs mean equal key streams.
  Rc4Cipher fromPhrase = DeriveRc4FromPassPhrase("abc", 3);
  fromPhrase.Crypt(derived.data(), derived.size());
  EXPECT_EQ(derived, expected);
}

}  // namespace
}  // namespace platform
