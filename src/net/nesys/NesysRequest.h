#pragma once
// Requests to the network service, built byte by byte: an 8-byte header {kind, total length}
// in little-endian words, then the kind's payload with big-endian integers and texts that are
// either exactly their length or 32-byte zero-padded fields.
#include <cstdint>

namespace nesys {

class Request {
 public:
  static constexpr int32_t kMaxPayload = 4096;

  // A request of this kind without payload.
  explicit Request(uint32_t kind);

  uint32_t Kind() const { return kind_; }
  const uint8_t* Bytes() const { return bytes_; }
  int32_t Size() const { return size_; }
  // False when a field did not fit; such a request is never sent.
  bool IsValid() const { return valid_; }

  void AppendBe32(uint32_t value);
  // The text's bytes without a terminator.
  void AppendText(const char* text, int32_t length);
  // A 32-byte field: the text (at most 31 bytes kept) and zero bytes after it.
  void AppendTextField(const char* text);

 private:
  void Grow(int32_t bytes);

  uint32_t kind_;
  int32_t size_ = 8;
  bool valid_ = true;
  uint8_t bytes_[8 + kMaxPayload] = {};
};

// Kind 6: value 0, then the 16 digits of the card.
Request CardLoadRequest(const char* cardNumber, uint32_t value);
// Kind 7: values A and B, the card in a 32-byte field, then the create data.
Request CardCreateRequest(const char* cardNumber, uint32_t valueA, uint32_t valueB,
                          const char* data, int32_t length);
// Kind 8: the save value, 0, the card, then the play-result line.
Request CardSaveResultRequest(const char* cardNumber, uint32_t saveValue, uint32_t valueB,
                              const char* data, int32_t length);
// Kind 9: the new card, then the old card, each in a 32-byte field.
Request CardTransferRequest(const char* newCardNumber, const char* oldCardNumber);
// Kind 11: the card in a 32-byte field, then the value.
Request CardValueRequest(const char* cardNumber, uint32_t value);
// Kind 14: the list selector and the location id.
Request RankingRequest(uint32_t selector, uint32_t locationId);
// Kind 18: the query text (1 to 32 bytes).
Request RtRequest(const char* text, int32_t length);

// The 16 digits of a card number are sent; a shorter text is sent as it is.
int32_t CardNumberLength(const char* cardNumber);

}  // namespace nesys
