#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "net/lan/LanChannel.h"
#include "net/lan/LanChannelTable.h"

namespace {

// Pushes a payload of `size` bytes filled with `fill`.
int32_t PushFilled(LanChannel& channel, int32_t size, uint8_t fill, LanPeerId peer = 7) {
  std::vector<uint8_t> bytes(static_cast<size_t>(size), fill);
  return channel.Push(LanChannelMessage{peer, size, bytes.data(), kLanTcp}, peer);
}

// Receives one entry and checks its size and fill byte.
void ExpectEntry(LanChannel& channel, int32_t size, uint8_t fill) {
  LanChannelMessage out{};
  ASSERT_EQ(channel.Receive(&out), 1);
  ASSERT_EQ(out.size, size);
  EXPECT_EQ(out.peerId, 7u);
  for (int32_t i = 0; i < size; ++i) ASSERT_EQ(out.data[i], fill) << "byte " << i;
}

TEST(LanChannel, EmptyChannelReportsNothingOverDatagram) {
  LanChannel channel(1);
  LanChannelMessage out{5, 9, reinterpret_cast<const uint8_t*>("x"), kLanTcp};
  EXPECT_EQ(channel.Receive(&out), 0);
  EXPECT_EQ(out.peerId, 0u);
  EXPECT_EQ(out.size, 0);
  EXPECT_EQ(out.data, nullptr);
  EXPECT_EQ(out.transport, kLanUdp);
  EXPECT_EQ(channel.HasMessage(), 0);
}

TEST(LanChannel, KeepAliveIsAcceptedAndStoresNothing) {
  LanChannel channel(0);
  EXPECT_EQ(channel.Push(LanChannelMessage{3, 0, nullptr, kLanTcp}, 3), 1);
  EXPECT_EQ(channel.HasMessage(), 0);
}

// A peer may put bytes on channel 0 all the same: they are taken and dropped, so the channel
// never reports a message nor runs full.
TEST(LanChannel, KeepAliveChannelDropsPacketsThatCarryBytes) {
  LanChannel channel(0);
  for (int i = 0; i < 40; ++i) ASSERT_EQ(PushFilled(channel, 100, 0xC0), 1) << "packet " << i;
  EXPECT_EQ(channel.HasMessage(), 0);
  LanChannelMessage out{};
  EXPECT_EQ(channel.Receive(&out), 0);
}

TEST(LanChannel, EntriesComeOutOldestFirstWithTheirPeer) {
  LanChannel channel(1);
  const uint8_t a[] = {1, 2, 3};
  const uint8_t b[] = {9};
  ASSERT_EQ(channel.Push(LanChannelMessage{0, 3, a, kLanTcp}, 0x0300007F), 1);
  ASSERT_EQ(channel.Push(LanChannelMessage{0, 1, b, kLanUdp}, 0x0200007F), 1);
  LanChannelMessage out{};
  ASSERT_EQ(channel.Receive(&out), 1);
  EXPECT_EQ(out.peerId, 0x0300007Fu);
  ASSERT_EQ(out.size, 3);
  EXPECT_EQ(std::memcmp(out.data, a, 3), 0);
  ASSERT_EQ(channel.Receive(&out), 1);
  EXPECT_EQ(out.peerId, 0x0200007Fu);
  EXPECT_EQ(out.data[0], 9);
  EXPECT_EQ(channel.Receive(&out), 0);
}

// Entries of 492 payload bytes take 500 ring bytes: three fill 0..1500, and a fourth needs
// exactly the 500 left at the end, which is not enough (the end keeps one byte), so it wraps once
// the reader has moved past 500.
TEST(LanChannel, RingWrapsAndReadsOldEntriesBeforeTheWrappedOne) {
  LanChannel channel(2);
  ASSERT_EQ(PushFilled(channel, 492, 0xA1), 1);
  ASSERT_EQ(PushFilled(channel, 492, 0xA2), 1);
  ASSERT_EQ(PushFilled(channel, 492, 0xA3), 1);
  EXPECT_EQ(PushFilled(channel, 492, 0xA4), 0) << "reader still at the start";
  ExpectEntry(channel, 492, 0xA1);
  EXPECT_EQ(PushFilled(channel, 492, 0xA4), 0) << "reader at 500 leaves no free byte";
  ExpectEntry(channel, 492, 0xA2);
  ASSERT_EQ(PushFilled(channel, 492, 0xA4), 1) << "wraps to the start";
  // Writer behind the reader: 1000 - 500 = 500 bytes is no room for a 500-byte entry...
  EXPECT_EQ(PushFilled(channel, 492, 0xA5), 0);
  // ...but a 492-byte entry (484 payload) leaves a byte free.
  ASSERT_EQ(PushFilled(channel, 484, 0xA5), 1);
  ExpectEntry(channel, 492, 0xA3);
  ExpectEntry(channel, 492, 0xA4);
  ExpectEntry(channel, 484, 0xA5);
  LanChannelMessage out{};
  EXPECT_EQ(channel.Receive(&out), 0);
  // Drained: the whole ring is free again.
  ASSERT_EQ(PushFilled(channel, 1900, 0xB0), 1);
  ExpectEntry(channel, 1900, 0xB0);
}

TEST(LanChannel, PayloadsOf1992BytesNeverFit) {
  LanChannel channel(1);
  EXPECT_EQ(PushFilled(channel, 1992, 1), 0);
  EXPECT_EQ(PushFilled(channel, 1991, 1), 1);
}

TEST(LanChannel, ClearDropsEverything) {
  LanChannel channel(1);
  PushFilled(channel, 10, 1);
  channel.Clear();
  EXPECT_EQ(channel.HasMessage(), 0);
}

TEST(LanChannelTable, OpensOnlyChannelsZeroToThree) {
  LanChannelTable table;
  table.Create();
  EXPECT_NE(table.GetChannel(0), nullptr) << "keep-alive channel opens with the table";
  EXPECT_EQ(table.GetChannel(1), nullptr);
  table.OpenChannel(4);
  EXPECT_EQ(table.GetChannel(4), nullptr);
  EXPECT_EQ(table.GetChannel(-1), nullptr);
  table.OpenChannel(3);
  ASSERT_NE(table.GetChannel(3), nullptr);
  EXPECT_EQ(table.GetChannel(3)->GetIndex(), 3);
  table.Destroy();
  EXPECT_EQ(table.GetChannel(0), nullptr);
}

TEST(LanChannelTable, ClosingDiscardsWhatWaited) {
  LanChannelTable table;
  table.Create();
  table.OpenChannel(1);
  PushFilled(*table.GetChannel(1), 8, 1);
  table.CloseChannel(1);
  table.OpenChannel(1);
  EXPECT_EQ(table.GetChannel(1)->HasMessage(), 0);
}

}  // namespace
