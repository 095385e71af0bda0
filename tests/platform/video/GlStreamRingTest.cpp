// The stream ring: each write takes a fresh aligned range after the last one, with its bytes in
// the buffer; a write that no longer fits renews the storage and starts over at offset 0, and
// one larger than the storage grows it.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

#include "platform/video/GlStreamRing.h"
#include "tests/platform/video/GlDeviceFixture.h"

using platform::GlStreamRing;

namespace {

std::vector<uint8_t> Bytes(uint32_t count, uint8_t first) {
  std::vector<uint8_t> bytes(count);
  for (uint32_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(first + i);
  return bytes;
}

std::vector<uint8_t> ReadRing(const GlStreamRing& ring, uint32_t offset, uint32_t count) {
  std::vector<uint8_t> bytes(count);
  glBindBuffer(GL_COPY_READ_BUFFER, ring.Name());
  glGetBufferSubData(GL_COPY_READ_BUFFER, offset, count, bytes.data());
  glBindBuffer(GL_COPY_READ_BUFFER, 0);
  return bytes;
}

}  // namespace

class GlStreamRingTest : public GlDeviceTest {
 protected:
  void TearDown() override {
    ring_.Destroy();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    GlDeviceTest::TearDown();
  }
  GlStreamRing ring_;
};

TEST_F(GlStreamRingTest, WritesTakeAlignedRangesOneAfterAnother) {
  ring_.Create(GL_ARRAY_BUFFER, 256);
  const std::vector<uint8_t> a = Bytes(20, 1);
  const std::vector<uint8_t> b = Bytes(7, 100);
  const std::vector<uint8_t> c = Bytes(16, 200);
  EXPECT_EQ(ring_.Write(a.data(), 20, 16), 0u);
  EXPECT_EQ(ring_.Write(b.data(), 7, 16), 32u);
  EXPECT_EQ(ring_.Write(c.data(), 16, 4), 40u);
  EXPECT_EQ(ReadRing(ring_, 0, 20), a);
  EXPECT_EQ(ReadRing(ring_, 32, 7), b);
  EXPECT_EQ(ReadRing(ring_, 40, 16), c);
  EXPECT_EQ(ring_.Renewals(), 0u);
}

TEST_F(GlStreamRingTest, AWriteThatNoLongerFitsRenewsTheStorageAndStartsOver) {
  ring_.Create(GL_ARRAY_BUFFER, 64);
  const std::vector<uint8_t> a = Bytes(48, 1);
  const std::vector<uint8_t> b = Bytes(32, 60);
  EXPECT_EQ(ring_.Write(a.data(), 48, 16), 0u);
  EXPECT_EQ(ring_.Write(b.data(), 32, 16), 0u);  // 48 + 32 > 64
  EXPECT_EQ(ring_.Renewals(), 1u);
  EXPECT_EQ(ring_.Capacity(), 64u);
  EXPECT_EQ(ReadRing(ring_, 0, 32), b);
  // Exactly filling what is left fits.
  const std::vector<uint8_t> c = Bytes(32, 150);
  EXPECT_EQ(ring_.Write(c.data(), 32, 16), 32u);
  EXPECT_EQ(ring_.Renewals(), 1u);
  EXPECT_EQ(ReadRing(ring_, 32, 32), c);
}

TEST_F(GlStreamRingTest, AWriteLargerThanTheStorageGrowsIt) {
  ring_.Create(GL_ARRAY_BUFFER, 64);
  const std::vector<uint8_t> big = Bytes(200, 3);
  EXPECT_EQ(ring_.Write(big.data(), 200, 16), 0u);
  EXPECT_EQ(ring_.Capacity(), 256u);
  EXPECT_EQ(ReadRing(ring_, 0, 200), big);
  const std::vector<uint8_t> next = Bytes(40, 9);
  EXPECT_EQ(ring_.Write(next.data(), 40, 16), 208u);
  EXPECT_EQ(ReadRing(ring_, 208, 40), next);
}
