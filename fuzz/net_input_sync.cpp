// The opponent's input-sync messages as channel 3 hands them to the battle: any size, any
// sender, any player, round, kind, value and input word, mixed with the battle's own frames and
// round starts. Nothing may be read or written outside the signal rows and the input rings, a
// signal bit belongs to a player of the battle, and the inputs the battle plays are only ever
// words a player gave.
//
// Input: byte 0 gives the two player kinds (bits 0-1 and 2-3; 3 is no kind the battle knows).
// Then operations by the low two bits of a byte: 0 a message follows (a byte whose bits 0-4 are
// its size and bit 7 says it comes from another cabinet, then its bytes), 1 one pass of the
// module's main task, 2 a whole frame with local inputs (the next byte), 3 the next round.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>

#include "battle/BattleSetup.h"
#include "battle/BattleSystem.h"
#include "battle/modules/NetInputSync.h"
#include "net/lan/LanChannelTable.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

constexpr LanPeerId kStranger = 0x0200007Fu;

class Exchange {
 public:
  Exchange(int32_t kind0, int32_t kind1) {
    static const bool created = [] {
      LanChannelTable::Instance().Create();
      return true;
    }();
    (void)created;
    setup_.Reset();
    setup_.playerCount = 2;
    setup_.players[0].playerKind = kind0;
    setup_.players[1].playerKind = kind1;
    setup_.lanFlag = 1;
    sync_.Load(&setup_);
    NextRound();
  }
  ~Exchange() {
    sync_.Stop();
    sync_.Unload();
    BattleSystem::Instance().ClearHaltFlags(kNetHaltFlag);
  }

  void Message(const uint8_t* bytes, int32_t size, bool stranger) {
    LanChannel* channel = LanChannelTable::Instance().GetChannel(kLanChannelInput);
    Check(channel != nullptr);
    const LanPeerId from = stranger ? kStranger : sync_.GetOpponentId();
    channel->Push(LanChannelMessage{from, size, bytes, kLanTcp}, from);
    // A short message reads as far as it goes, the rest as zeros.
    NetSyncMessage m{};
    if (size > 0) std::memcpy(&m, bytes, size < 12 ? static_cast<size_t>(size) : sizeof(m));
    if (!stranger && m.kind == 1 && m.player <= 1) given_[m.player].insert(static_cast<uint32_t>(m.input));
  }

  void Pass() {
    sync_.RunMain();
    CheckPlayed();
  }

  void Frame(uint8_t word) {
    for (int32_t player = 0; player < 2; ++player) {
      const uint32_t input = word * (player + 1u);
      sync_.SetLocalInput(player, input);
      if (sync_.GetLocalMask() & (1u << player)) given_[player].insert(input);
    }
    sync_.SendInputs();
    sync_.RunMain();
    CheckPlayed();
  }

  void NextRound() {
    sync_.Stop();
    const RoundStartInfo info{};
    sync_.Start(&info);
  }

 private:
  // A remote player's bits come only from the opponent's messages of remote players.
  void CheckPlayed() {
    for (int32_t player = 0; player < 2; ++player) {
      const uint32_t input = sync_.GetPlayerInput(player);
      Check(input == 0 || given_[player].count(input) == 1);
    }
    const uint32_t known = sync_.GetLocalMask() | sync_.GetRemoteMask();
    for (int32_t round = 0; round < NetInputSync::kRoundRows; ++round) {
      for (int32_t signal = 0; signal < 3; ++signal) Check((sync_.GetSignals(round, signal) & ~known) == 0);
    }
    Check(sync_.GetPlayerInput(2) == 0 && sync_.GetPlayerInput(-1) == 0);
  }

  BattleSetup setup_;
  NetInputSync sync_;
  std::set<uint32_t> given_[2];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Exchange exchange(data[0] & 3, (data[0] >> 2) & 3);
  size_t at = 1;
  while (at < size) {
    const uint8_t op = data[at++];
    switch (op & 3) {
      case 0: {
        if (at >= size) break;
        const uint8_t head = data[at++];
        const size_t want = head & 0x1F;
        const size_t length = want < size - at ? want : size - at;
        // A copy of exactly the message, so that a read past it is seen.
        uint8_t* bytes = length > 0 ? static_cast<uint8_t*>(std::malloc(length)) : nullptr;
        if (length > 0) std::memcpy(bytes, data + at, length);
        exchange.Message(bytes, static_cast<int32_t>(length), (head & 0x80) != 0);
        exchange.Pass();
        std::free(bytes);
        at += length;
        break;
      }
      case 1:
        exchange.Pass();
        break;
      case 2:
        exchange.Frame(at < size ? data[at++] : 0);
        break;
      default:
        exchange.NextRound();
        break;
    }
  }
  return 0;
}
