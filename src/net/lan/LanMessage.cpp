/*
 * Reads a received session message into a message object, and writes one into a stack buffer to
 * send it over a channel. The written size is the stream position, so a message cut short goes out
 * cut.
 */
#include "net/lan/LanMessage.h"

#include "net/lan/LanAddress.h"

int32_t ReadLanMessage(LanMessage& message, const LanChannelMessage& received) {
  if (received.data == nullptr || received.size <= 0) return 0;
  // Only read from; the cast fits the stream's non-const buffer.
  BinaryStream stream(const_cast<uint8_t*>(received.data), received.size, BinaryStreamMode::kRead);
  return message.Read(stream);
}

int32_t SendLanMessage(const LanMessage& message, LanChannel* channel, LanPeerId target) {
  if (channel == nullptr) return 1;
  uint8_t buffer[kLanMessageBufferSize];
  BinaryStream stream(buffer, sizeof(buffer), BinaryStreamMode::kWrite);
  message.Write(stream);  // a message too long is cut at the last field that fits
  const int32_t size = stream.GetPosition();
  if (target == kLanBroadcastPeer) {
    return channel->Broadcast(LanChannelMessage{target, size, buffer, kLanUdp}, LanPort());
  }
  return channel->SendToPeer(LanChannelMessage{target, size, buffer, kLanTcp}, 1);
}
