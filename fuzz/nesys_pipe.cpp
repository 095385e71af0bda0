// The service pipe as the client's reader gathers it: pieces of any length and content cut into
// replies by their length headers, the queue of 16 that stops the cutting when full, the size
// limit that drops the stream, and the dispatcher that hands each reply over; then the status
// code and text helpers read what the replies stored. The queue must always hold exactly the
// replies a plain reading of the bytes completes, and the reader must give up exactly when a
// header cannot be a reply.
//
// Input: operations by the top two bits of a byte: 0 or 1 a piece follows (its length - 1 in the
// low 2 bits of this byte and the next byte, so 1 to 1024, then its bytes), 2 one reply is
// dispatched, 3 every waiting reply is dispatched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "net/nesys/NesysClient.h"
#include "net/nesys/NesysConnect.h"
#include "net/nesys/NesysWire.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

int32_t Ignore(int32_t, int32_t, int32_t) { return 0; }

// The gathered bytes and the queue as a plain reading sees them.
class PipeModel {
 public:
  // False when a header cannot be a reply.
  bool Add(const uint8_t* piece, size_t length) {
    gathered_.insert(gathered_.end(), piece, piece + length);
    while (gathered_.size() >= static_cast<size_t>(nesys::kHeaderSize)) {
      const uint32_t total = ReadLe32(gathered_.data() + 4);
      if (total < static_cast<uint32_t>(nesys::kHeaderSize) || total > nesys::kMaxReplySize) return false;
      if (gathered_.size() < total || queued_ == nesys::NesysConnect::kReplyQueueSize) break;
      gathered_.erase(gathered_.begin(), gathered_.begin() + total);
      ++queued_;
    }
    return true;
  }
  bool TakeOne() {
    if (queued_ == 0) return false;
    --queued_;
    return true;
  }
  int32_t Queued() const { return queued_; }

 private:
  std::vector<uint8_t> gathered_;
  int32_t queued_ = 0;
};

void CheckText(const char* text) { Check(text != nullptr && std::strlen(text) < (1u << 24)); }

// The helpers over what the replies stored: a code, and a text that ends.
void ReadHelpers(const nesys::NesysConnect& client) {
  for (const nesys::StoredText* stored : {&client.GetResultText(), &client.GetRankingText()}) {
    const int32_t code = NesysStatusCodeOf(stored->text);
    Check(stored->text != nullptr || code == -1);
    CheckText(NesysStatusTextOf(stored->text));
  }
  const nesys::StoredText& error = client.GetErrorText();
  NesysErrorCodeOf(error.text, error.length);
}

// The helpers over a text of the input's own: at most 31 bytes and a terminating zero.
void ReadHelpers(const uint8_t* data, size_t size) {
  char text[32] = {};
  const size_t length = size < sizeof(text) - 1 ? size : sizeof(text) - 1;
  std::memcpy(text, data, length);
  NesysStatusCodeOf(text);
  CheckText(NesysStatusTextOf(text));
  NesysErrorCodeOf(text, static_cast<int32_t>(std::strlen(text)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadHelpers(data, size);
  nesys::NesysConnect client(&Ignore, "\\\\.\\pipe\\fuzz-no-service");
  PipeModel model;
  bool inStep = true;
  size_t at = 0;
  while (at < size) {
    const uint8_t op = data[at++];
    if ((op >> 6) < 2) {
      if (at >= size) break;
      const size_t want = ((op & 3u) << 8 | data[at++]) + 1;
      const size_t length = want < size - at ? want : size - at;
      if (inStep) {
        // A copy of exactly the piece, as the reader's buffer holds it.
        std::vector<uint8_t> piece(data + at, data + at + length);
        const bool kept = client.AppendPiece(piece.data(), static_cast<int32_t>(length));
        inStep = model.Add(piece.data(), length);
        Check(kept == inStep);
      }
      at += length;
    } else {
      const int32_t count = (op >> 6) == 2 ? 1 : nesys::NesysConnect::kReplyQueueSize;
      for (int32_t i = 0; i < count; ++i) {
        Check(client.DispatchOne() == model.TakeOne());
        ReadHelpers(client);
        client.ReleaseAllEvents();
      }
    }
    Check(client.QueuedReplies() == model.Queued());
  }
  while (client.DispatchOne()) client.ReleaseAllEvents();
  ReadHelpers(client);
  return 0;
}
