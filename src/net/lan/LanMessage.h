#pragma once
// The header every session message starts with ({int16 group, int16 id}, little-endian) and the
// send path shared by all of them: the message is written into a 1000-byte buffer and goes by
// broadcast (target kLanBroadcastPeer) or over the stream of one peer.
#include <cstdint>

#include "core/BinaryStream.h"
#include "net/lan/LanChannel.h"

enum LanMessageGroup : int16_t {
  kLanGroupRole = 0,
  kLanGroupMatch = 1,
  kLanGroupInfo = 2,
};

constexpr int32_t kLanMessageHeaderSize = 4;
constexpr int32_t kLanMessageBufferSize = 1000;
// Ids above this are ignored by the handlers.
constexpr int16_t kLanMaxHandledId = 6;

class LanMessage {
 public:
  LanMessage(int16_t group, int16_t id) : group_(group), id_(id) {}
  virtual ~LanMessage() = default;

  // Header then payload; 0 at the first field that does not fit (the fields before it stay
  // written or read).
  virtual int32_t Write(BinaryStream& stream) const {
    return WriteHeader(stream) && WritePayload(stream);
  }
  virtual int32_t Read(BinaryStream& stream) { return ReadHeader(stream) && ReadPayload(stream); }

  int32_t WriteHeader(BinaryStream& stream) const {
    return stream.WriteInt16(group_) && stream.WriteInt16(id_);
  }
  int32_t ReadHeader(BinaryStream& stream) {
    return stream.ReadInt16(group_) && stream.ReadInt16(id_);
  }
  int16_t GetGroup() const { return group_; }
  int16_t GetId() const { return id_; }

 protected:
  virtual int32_t WritePayload(BinaryStream&) const { return 1; }
  virtual int32_t ReadPayload(BinaryStream&) { return 1; }

 private:
  int16_t group_;
  int16_t id_;
};

// Reads a received message of channel 1 into a fresh message object: 1 when every field was
// there.
int32_t ReadLanMessage(LanMessage& message, const LanChannelMessage& received);

// Sends the written bytes on the channel: broadcast by UDP to port 30000 for kLanBroadcastPeer,
// else over TCP to that peer with the flush request. The channel's result; 1 without a channel.
int32_t SendLanMessage(const LanMessage& message, LanChannel* channel, LanPeerId target);
