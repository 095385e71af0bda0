/*
 * Encodes host frames with escaping and a running checksum, and decodes replies through a stage
 * machine fed one byte at a time. A sync byte always restarts decoding, so a broken frame costs
 * only its own bytes. Escapes are undone before the stage machine sees a byte, so length and
 * checksum work on plain values.
 */
#include "arcade/jvs/JvsFrame.h"

int EscapeJvsByte(uint8_t value, uint8_t* out) {
  if (value == kJvsSync || value == kJvsEscape) {
    out[0] = kJvsEscape;
    // Subtracting 1 keeps the second byte off both markers: 0xE0 travels as 0xD0 0xDF, and 0xD0 as
    // 0xD0 0xCF.
    out[1] = static_cast<uint8_t>(value - 1);
    return 2;
  }
  out[0] = value;
  return 1;
}

int EncodeJvsFrame(uint8_t node, const uint8_t* data, int dataLength, uint8_t* out) {
  if (dataLength < 0 || dataLength > 254) return 0;
  // The length byte counts the checksum too, so 254 data bytes give 255, the largest byte value.
  const uint8_t length = static_cast<uint8_t>(dataLength + 1);
  int at = 0;
  out[at++] = kJvsSync;
  at += EscapeJvsByte(node, out + at);
  at += EscapeJvsByte(length, out + at);
  // The checksum sums the unescaped node and length values, not their escaped forms.
  uint8_t sum = static_cast<uint8_t>(node + length);
  for (int i = 0; i < dataLength; ++i) {
    at += EscapeJvsByte(data[i], out + at);
    sum = static_cast<uint8_t>(sum + data[i]);
  }
  at += EscapeJvsByte(sum, out + at);
  return at;
}

void JvsFrameReceiver::Reset() {
  stage_ = Stage::kIdle;
  escape_ = false;
  received_ = 0;
}

JvsFrameReceiver::Event JvsFrameReceiver::Feed(uint8_t byte) {
  // A sync also drops any pending escape, so a frame starts clean even after a cut-off one.
  if (byte == kJvsSync) {
    stage_ = Stage::kNode;
    escape_ = false;
    received_ = 0;
    return Event::kNone;
  }
  if (stage_ == Stage::kIdle || stage_ == Stage::kSkip) return Event::kNone;
  if (byte == kJvsEscape) {
    escape_ = true;
    return Event::kNone;
  }
  // Undoes the escape: 0xD0 0xDF yields 0xE0 again.
  uint8_t value = escape_ ? static_cast<uint8_t>(byte + 1) : byte;
  escape_ = false;
  return Take(value);
}

JvsFrameReceiver::Event JvsFrameReceiver::Take(uint8_t value) {
  switch (stage_) {
    case Stage::kNode:
      node_ = value;
      sum_ = value;
      // A frame for another node is skipped until the next sync.
      stage_ = (acceptedNode_ == kAnyNode || acceptedNode_ == value) ? Stage::kLength : Stage::kSkip;
      return Event::kNone;
    case Stage::kLength:
      // A length of 0 cannot hold even the checksum: the frame is broken.
      if (value == 0) {
        stage_ = Stage::kIdle;
        return Event::kBadFrame;
      }
      expected_ = value - 1;
      received_ = 0;
      sum_ = static_cast<uint8_t>(sum_ + value);
      stage_ = expected_ > 0 ? Stage::kData : Stage::kChecksum;
      return Event::kNone;
    case Stage::kData:
      // Length is at most 255, so at most 254 data bytes arrive, within the 258-byte buffer.
      data_[received_++] = value;
      sum_ = static_cast<uint8_t>(sum_ + value);
      if (received_ == expected_) stage_ = Stage::kChecksum;
      return Event::kNone;
    case Stage::kChecksum:
      stage_ = Stage::kIdle;
      return value == sum_ ? Event::kFrame : Event::kBadFrame;
    default:
      return Event::kNone;
  }
}
