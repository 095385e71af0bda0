/*
 * Builds service requests in a fixed buffer. The constructor writes an 8-byte header of kind and
 * size. Each Append writes at size_, then Grow adds to size_ and rewrites the header's length
 * word, so the header matches the bytes written. An append that does not fit writes nothing and
 * clears valid_. Each free function builds one request kind from its arguments in a fixed field
 * order.
 */
#include "net/nesys/NesysRequest.h"

#include <cstring>

#include "net/nesys/NesysWire.h"

namespace nesys {

Request::Request(uint32_t kind) : kind_(kind) {
  WriteLe32(bytes_, kind);
  // size_ starts at 8, so the length word counts the header itself.
  WriteLe32(bytes_ + 4, static_cast<uint32_t>(size_));
}

void Request::Grow(int32_t bytes) {
  size_ += bytes;
  // After one 32-bit append, for example, the length word reads 12.
  WriteLe32(bytes_ + 4, static_cast<uint32_t>(size_));
}

void Request::AppendBe32(uint32_t value) {
  // The limit is the whole buffer, header included, so payloads can total at most 4096 bytes.
  if (size_ + 4 > static_cast<int32_t>(sizeof(bytes_))) {
    valid_ = false;
    return;
  }
  WriteBe32(bytes_ + size_, value);
  Grow(4);
}

void Request::AppendText(const char* text, int32_t length) {
  // A negative length invalidates the request, and zero appends nothing.
  if (length < 0 || size_ + length > static_cast<int32_t>(sizeof(bytes_))) {
    valid_ = false;
    return;
  }
  if (length > 0) std::memcpy(bytes_ + size_, text, static_cast<size_t>(length));
  Grow(length);
}

void Request::AppendTextField(const char* text) {
  constexpr int32_t kField = 32;
  // The full 32 bytes must fit, even for a short text.
  if (size_ + kField > static_cast<int32_t>(sizeof(bytes_))) {
    valid_ = false;
    return;
  }
  // At most 31 bytes are copied. The rest of the field is zero because bytes past size_ are never
  // written before being appended, and a null text gives an all-zero field.
  const size_t length = text != nullptr ? strnlen(text, kField - 1) : 0;
  if (length > 0) std::memcpy(bytes_ + size_, text, length);
  Grow(kField);
}

int32_t CardNumberLength(const char* cardNumber) {
  // At most 16 bytes are counted, and a null card number counts 0.
  return cardNumber != nullptr ? static_cast<int32_t>(strnlen(cardNumber, 16)) : 0;
}

Request CardLoadRequest(const char* cardNumber, uint32_t value) {
  Request request(kRequestCardLoad);
  request.AppendBe32(value);
  // The card number goes in unpadded, so a 16-digit card makes a 28-byte request.
  request.AppendText(cardNumber, CardNumberLength(cardNumber));
  return request;
}

Request CardCreateRequest(const char* cardNumber, uint32_t valueA, uint32_t valueB,
                          const char* data, int32_t length) {
  // The total size is 8 + 4 + 4 + 32 + length.
  Request request(kRequestCardCreate);
  request.AppendBe32(valueA);
  request.AppendBe32(valueB);
  request.AppendTextField(cardNumber);
  request.AppendText(data, length);
  return request;
}

Request CardSaveResultRequest(const char* cardNumber, uint32_t saveValue, uint32_t valueB,
                              const char* data, int32_t length) {
  Request request(kRequestCardSaveResult);
  request.AppendBe32(saveValue);
  request.AppendBe32(valueB);
  request.AppendTextField(cardNumber);
  request.AppendText(data, length);
  return request;
}

Request CardTransferRequest(const char* newCardNumber, const char* oldCardNumber) {
  Request request(kRequestCardTransfer);
  request.AppendTextField(newCardNumber);
  request.AppendTextField(oldCardNumber);
  return request;
}

Request CardValueRequest(const char* cardNumber, uint32_t value) {
  // Unlike a load, the card comes before the value here.
  Request request(kRequestCardValue);
  request.AppendTextField(cardNumber);
  request.AppendBe32(value);
  return request;
}

Request RankingRequest(uint32_t selector, uint32_t locationId) {
  // Always 16 bytes: the header, the selector and the location id.
  Request request(kRequestRanking);
  request.AppendBe32(selector);
  request.AppendBe32(locationId);
  return request;
}

Request RtRequest(const char* text, int32_t length) {
  Request request(kRequestRt);
  // Any length from 0 up to the buffer's payload room is accepted here.
  request.AppendText(text, length);
  return request;
}

}  // namespace nesys
