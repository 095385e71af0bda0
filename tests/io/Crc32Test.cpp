/*
 * Compares Crc32 with zlib's crc32_z on random bytes: for every length from 0 to 300 at offsets 0,
 * 1 and 7, over the whole 5000 bytes, and when chained over 777-byte pieces.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "io/Crc32.h"

TEST(Crc32, MatchesZlibForEveryLengthAndStart) {
  std::mt19937 random(21);
  std::vector<uint8_t> data(5000);
  for (uint8_t& byte : data) byte = static_cast<uint8_t>(random());
  for (size_t size = 0; size <= 300; ++size) {
    for (size_t start : {0u, 1u, 7u}) {
      // The seed varies with the length and is cut to 32 bits; length 0 gets seed 0.
      const uint32_t seed = static_cast<uint32_t>(size * 2654435761u);
      EXPECT_EQ(Crc32(seed, data.data() + start, size),
                crc32_z(seed, data.data() + start, size))
          << size << " " << start;
    }
  }
  EXPECT_EQ(Crc32(0, data.data(), data.size()), crc32_z(0, data.data(), data.size()));
  // Running over pieces gives the value of the whole.
  uint32_t running = 0;
  for (size_t at = 0; at < data.size(); at += 777) {
    running = Crc32(running, data.data() + at, std::min<size_t>(777, data.size() - at));
  }
  EXPECT_EQ(running, crc32_z(0, data.data(), data.size()));
}
