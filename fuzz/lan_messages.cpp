// Every reader of the LAN session messages over arbitrary bytes, and the channel ring fed with
// them: reads must stay inside the message, counts must stay inside their tables, and texts must
// end inside their blocks.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "net/lan/LanChannel.h"
#include "net/lan/LanSessionMessages.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckText(const char* text) { Check(std::memchr(text, 0, kLanTextBlock) != nullptr); }

void CheckPeers(int32_t count, const LanPeerInfo* peers) {
  Check(count >= 0 && count <= kLanMaxPeers);
  for (int32_t i = 0; i < kLanMaxPeers; ++i) CheckText(peers[i].name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the input's size, so the sanitizer sees any read past its end.
  std::vector<uint8_t> bytes(data, data + size);
  const LanChannelMessage received{1, static_cast<int32_t>(size), bytes.data(), kLanTcp};

  LanMessage header(0, 0);
  ReadLanMessage(header, received);
  LanJoinMessage join(kJoinRequest);
  ReadLanMessage(join, received);
  CheckText(join.version.text);
  LanMasterNotice notice;
  ReadLanMessage(notice, received);
  CheckPeers(notice.count, notice.peers);
  LanEntryNotice entry;
  ReadLanMessage(entry, received);
  CheckText(entry.name);
  LanPeerList list;
  ReadLanMessage(list, received);
  CheckPeers(list.count, list.peers);
  LanValueMessage value(kLanGroupMatch, kEntryState);
  ReadLanMessage(value, received);
  LanPlayerEntry player;
  ReadLanMessage(player, received);
  IsPlayerRecordHonourable(player.player);
  LanMatchDataMessage match;
  if (ReadLanMessage(match, received)) Check(match.data.count >= 0 && match.data.count <= 2);
  IsMatchDataHonourable(match.data);
  LanPeerInfoReply reply;
  ReadLanMessage(reply, received);
  CheckText(reply.peer.name);

  // The ring takes the bytes as entries of the sizes the first bytes name.
  LanChannel channel(1);
  size_t at = 0;
  while (at < size) {
    const int32_t length = static_cast<int32_t>(std::min<size_t>(data[at] * 8u, size - at));
    channel.Push(LanChannelMessage{0, length, bytes.data() + at, kLanTcp}, 1);
    LanChannelMessage out{};
    if ((data[at] & 1) != 0 && channel.Receive(&out)) {
      Check(out.size >= 0 && out.size < LanChannel::kRingSize);
    }
    at += static_cast<size_t>(length) + 1;
  }
  return 0;
}
