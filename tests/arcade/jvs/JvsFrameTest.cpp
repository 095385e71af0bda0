/*
 * Checks the JVS frame encoder and receiver. EncodeJvsFrame writes the sync byte 0xE0, the node, a
 * length that counts the data plus the checksum, the escaped data and the escaped checksum.
 * JvsFrameReceiver takes one byte per Feed and reports a completed or broken frame. The helpers
 * turn a vector into wire bytes and keep only the events other than kNone.
 */
#include <gtest/gtest.h>

#include <vector>

#include "arcade/jvs/JvsFrame.h"

namespace {

std::vector<uint8_t> Encode(uint8_t node, std::vector<uint8_t> data) {
  uint8_t out[kJvsMaxEncodedFrame];
  // The returned length is how many wire bytes were written into out, and it sizes the vector.
  int length = EncodeJvsFrame(node, data.data(), static_cast<int>(data.size()), out);
  return std::vector<uint8_t>(out, out + length);
}

// Feeds bytes and returns the events that are not kNone.
std::vector<JvsFrameReceiver::Event> FeedAll(JvsFrameReceiver& receiver, std::vector<uint8_t> bytes) {
  std::vector<JvsFrameReceiver::Event> events;
  for (uint8_t b : bytes) {
    JvsFrameReceiver::Event e = receiver.Feed(b);
    if (e != JvsFrameReceiver::Event::kNone) events.push_back(e);
  }
  return events;
}

}  // namespace

// The checksum is the sum mod 256 of node, length and unescaped data: for the reset, FF+03+F0+D9 =
// 0x2CB, kept as CB. 0xD0 and 0xE0 go out as 0xD0 followed by the byte minus one.
TEST(JvsFrame, EncodesWithEscapesAndChecksum) {
  struct Case {
    uint8_t node;
    std::vector<uint8_t> data;
    std::vector<uint8_t> wire;
  };
  const Case cases[] = {
      // Bus reset broadcast.
      {0xFF, {0xF0, 0xD9}, {0xE0, 0xFF, 0x03, 0xF0, 0xD9, 0xCB}},
      // A command byte 0xE0 travels as 0xD0 0xDF, a 0xD0 as 0xD0 0xCF.
      {0x01, {0x32, 0x02, 0xE0, 0xD0}, {0xE0, 0x01, 0x05, 0x32, 0x02, 0xD0, 0xDF, 0xD0, 0xCF, 0xEA}},
      // A checksum of 0xD0 is escaped too: 0x01 + 0x02 + 0xCD = 0xD0.
      {0x01, {0xCD}, {0xE0, 0x01, 0x02, 0xCD, 0xD0, 0xCF}},
      // A checksum of 0xE0: 0x01 + 0x02 + 0xDD.
      {0x01, {0xDD}, {0xE0, 0x01, 0x02, 0xDD, 0xD0, 0xDF}},
  };
  for (const Case& c : cases) EXPECT_EQ(Encode(c.node, c.data), c.wire);
}

// The length byte counts the data plus the checksum, so 254 data bytes is the most one frame
// holds; 255 returns 0.
TEST(JvsFrame, RefusesMoreDataThanOneFrameHolds) {
  std::vector<uint8_t> data(255, 0x11);
  uint8_t out[kJvsMaxEncodedFrame + 16];
  EXPECT_EQ(EncodeJvsFrame(1, data.data(), 255, out), 0);
  EXPECT_GT(EncodeJvsFrame(1, data.data(), 254, out), 0);
}

TEST(JvsFrameReceiver, UnescapesAndChecksTheSum) {
  JvsFrameReceiver receiver(kJvsHostNode);
  // Status 1, report 1, data 0xE0 (sent as D0 DF); sum 00+04+01+01+E0 = E6.
  auto events = FeedAll(receiver, {0xE0, 0x00, 0x04, 0x01, 0x01, 0xD0, 0xDF, 0xE6});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], JvsFrameReceiver::Event::kFrame);
  // The data length counts the status, report and data bytes after unescaping, but not the
  // checksum.
  ASSERT_EQ(receiver.GetDataLength(), 3);
  EXPECT_EQ(receiver.GetData()[2], 0xE0);
}

TEST(JvsFrameReceiver, RoundTripsEveryByteValue) {
  std::vector<uint8_t> data;
  // The values run from 0xC0 and wrap to 0xBD, so both escape bytes, 0xD0 and 0xE0, are among
  // them.
  for (int i = 0; i < 254; ++i) data.push_back(static_cast<uint8_t>(i + 0xC0));
  JvsFrameReceiver receiver;
  auto events = FeedAll(receiver, Encode(0x00, data));
  ASSERT_EQ(events, std::vector<JvsFrameReceiver::Event>{JvsFrameReceiver::Event::kFrame});
  EXPECT_EQ(std::vector<uint8_t>(receiver.GetData(), receiver.GetData() + receiver.GetDataLength()), data);
}

// A frame for another node gives no event at all. Bytes before a sync are ignored. A sync in the
// middle of a frame drops the partial frame: its length of 5 is never reached.
TEST(JvsFrameReceiver, RejectsBrokenFramesAndSkipsOtherNodes) {
  using E = JvsFrameReceiver::Event;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::vector<E> events;
  };
  const Case cases[] = {
      {"wrong checksum", {0xE0, 0x00, 0x02, 0x01, 0x04}, {E::kBadFrame}},
      {"length zero", {0xE0, 0x00, 0x00, 0x01}, {E::kBadFrame}},
      {"frame for node 5 then one for the host",
       {0xE0, 0x05, 0x02, 0x01, 0x08, 0xE0, 0x00, 0x02, 0x01, 0x03}, {E::kFrame}},
      {"bytes before a sync are noise", {0x12, 0x34, 0xE0, 0x00, 0x02, 0x01, 0x03}, {E::kFrame}},
      {"a sync restarts a frame", {0xE0, 0x00, 0x05, 0x01, 0xE0, 0x00, 0x02, 0x01, 0x03}, {E::kFrame}},
  };
  for (const Case& c : cases) {
    // Each case gets a new receiver, so a half-read frame from one case cannot carry into the
    // next.
    JvsFrameReceiver receiver(kJvsHostNode);
    EXPECT_EQ(FeedAll(receiver, c.bytes), c.events) << c.what;
  }
}
