/*
 * Fills the adapter's member records from the network-service client's replies. Each OnEvent acts
 * only while its record is waiting and the event is its own, reads the matching client getters,
 * and then notifies the listeners through ForEachListener; the service-version record notifies no
 * one. Reset puts a record back to zeros, except that the service record returns to kind 1.
 * Addresses arrive as bounded text and are parsed into a network-order word, and both are cleared
 * when the text does not parse.
 */
#include "net/nesys/NesysMemberRecords.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "net/nesys/NesysClient.h"
#include "net/nesys/NesysWire.h"

namespace {

// The text of a reply field that may lack its terminator.
void CopyField(char* destination, size_t size, const char* source, size_t sourceSize) {
  // The bound is the smaller of the source's size and one less than the destination's, so the
  // terminator always fits. For example, size 16 and sourceSize 16 copy at most 15 bytes. size
  // must be at least 1.
  const size_t length = strnlen(source, sourceSize < size ? sourceSize : size - 1);
  std::memcpy(destination, source, length);
  destination[length] = 0;
}

// Four decimal numbers of 0 to 255 joined by dots, as the service writes them ("010" is ten);
// the address in network byte order, i.e. the first number in the lowest byte in memory.
bool ParseDottedQuad(const char* text, uint32_t* address) {
  // The numbers are gathered here and copied out only on success, so a failed parse leaves
  // *address unchanged.
  uint8_t parts[4];
  const char* at = text;
  for (int part = 0; part < 4; ++part) {
    // Each part must start with a digit, which rejects empty parts ("1..2.3"), signs and spaces.
    if (*at < '0' || *at > '9') return false;
    uint32_t value = 0;
    int digits = 0;
    while (*at >= '0' && *at <= '9') {
      value = value * 10 + static_cast<uint32_t>(*at++ - '0');
      // A part is rejected at its fourth digit or once it passes 255: "0255" and "256" both fail,
      // while "010" gives ten.
      if (++digits > 3 || value > 255) return false;
    }
    parts[part] = static_cast<uint8_t>(value);
    // The post-increment consumes the dot after each of the first three parts. Short-circuiting
    // means no character is read after the fourth part.
    if (part < 3 && *at++ != '.') return false;
  }
  if (*at != 0) return false;
  std::memcpy(address, parts, sizeof(parts));
  return true;
}

}  // namespace

// Codes -1 to -16 of a refused session map onto kinds 2 to 12, with several codes sharing a kind:
// -5 gives 5 and -11 gives 8. Any other code, including 0 and positive ones, gives 13.
int32_t NesysSessionErrorKind(int32_t code) {
  switch (code) {
    case -1: return 2;
    case -2: return 3;
    case -3: return 4;
    case -4:
    case -5:
    case -6: return 5;
    case -7:
    case -8: return 6;
    case -9: return 7;
    case -10:
    case -11: return 8;
    case -12:
    case -13: return 9;
    case -14: return 10;
    case -15: return 11;
    case -16: return 12;
    default: return 13;
  }
}

void NesysSessionRecord::Reset() {
  state = 0;
  code = 0;
  kind = 0;
}

// The state is not changed here, so the record keeps taking session events until someone else
// moves it out of waiting. code is written only on a refusal.
void NesysSessionRecord::OnEvent(int32_t event, const NesysListenerList& listeners) {
  if (state != kNesysRecordWaiting) return;
  if (event == nesys::kEventSessionFull) {
    kind = 0;
  } else if (event == nesys::kEventSession) {
    kind = 1;
  } else if (event == nesys::kEventSessionRefused) {
    code = NesysClientGetErrorCode();
    kind = NesysSessionErrorKind(code);
  } else {
    return;
  }
  ForEachListener(listeners, [this](NesysEventListener& l) { l.OnSession(*this); });
}

// Kind 1 (terminated) matches the field's default.
void NesysServiceRecord::Reset() {
  state = 0;
  code = 0;
  kind = 1;
}

void NesysServiceRecord::OnEvent(int32_t event, const NesysListenerList& listeners) {
  if (state != kNesysRecordWaiting) return;
  if (event == nesys::kEventMessage) {
    // A message event leaves kind and code alone, and does nothing if the client holds no message.
    if (NesysClientHasMessage() != 1) return;
    const char* text = NesysClientGetMessageText();
    // A lone "x" or "X" means 0. Any other text goes through strtol in base 10, so "12abc" gives
    // 12 and non-numeric text gives 0.
    const bool cross = (text[0] == 'x' || text[0] == 'X') && text[1] == 0;
    const int32_t value = cross ? 0 : static_cast<int32_t>(std::strtol(text, nullptr, 10));
    ForEachListener(listeners, [value](NesysEventListener& l) { l.OnMessage(value); });
    return;
  }
  // A service error and a client error are treated alike: both give kind 2 and the client's error
  // code.
  if (event == nesys::kEventServiceError || event == nesys::kEventClientError) {
    kind = 2;
    code = NesysClientGetErrorCode();
  } else if (event == nesys::kEventReady) {
    kind = 0;
  } else if (event == nesys::kEventTerminated) {
    kind = 1;
  } else {
    return;
  }
  ForEachListener(listeners, [this](NesysEventListener& l) { l.OnService(*this); });
}

void NesysAddress::Take(const char* dotted) {
  CopyField(text, sizeof(text), dotted, 16);
  if (!ParseDottedQuad(text, &address)) {
    address = 0;
    text[0] = 0;
  }
}

void NesysGlobalAddressRecord::Reset() {
  state = 0;
  code = 0;
  address = NesysAddress{};
}

void NesysGlobalAddressRecord::OnEvent(int32_t event, const NesysListenerList& listeners) {
  if (state != kNesysRecordWaiting || event != nesys::kEventGlobalAddress) return;
  if (NesysClientGetGlobalAddressStatus() == 1) {
    address.Take(NesysClientGetGlobalAddress());
  } else {
    // Reset also zeroes state, so the line after it must set received again.
    Reset();
  }
  // Set after the success or failure branch so that listeners see received in both cases.
  state = kNesysRecordReceived;
  ForEachListener(listeners, [this](NesysEventListener& l) { l.OnGlobalAddress(*this); });
}

void NesysRtRecord::Reset() {
  state = 0;
  code = 0;
  number1 = number2 = number3 = number4 = 0;
  addressA = NesysAddress{};
  addressB = NesysAddress{};
}

void NesysRtRecord::OnEvent(int32_t event, const NesysListenerList& listeners) {
  if (state != kNesysRecordWaiting || event != nesys::kEventRt) return;
  const nesys::RtData* data = NesysClientGetRtData();
  // Both status 1 and a non-null data block are required; otherwise every field is cleared.
  if (NesysClientGetRtStatus() == 1 && data != nullptr) {
    number1 = data->number1;
    number2 = data->number2;
    addressA.Take(data->addressA.text);
    addressB.Take(data->addressB.text);
    number3 = data->number3;
    number4 = data->number4;
  } else {
    Reset();
  }
  state = kNesysRecordReceived;
  ForEachListener(listeners, [this](NesysEventListener& l) { l.OnRtResult(*this); });
}

void NesysNetworkConfigRecord::Reset() {
  state = 0;
  code = 0;
  first = 0;
  gateway = ipAddress = subnetMask = dhcpServer = dnsServer = NesysAddress{};
  std::memset(mac, 0, sizeof(mac));
}

void NesysNetworkConfigRecord::OnEvent(int32_t event, const NesysListenerList& listeners) {
  if (state != kNesysRecordWaiting || event != nesys::kEventNetworkConfig) return;
  const nesys::NetworkConfigData* data = NesysClientGetNetworkConfig();
  if (NesysClientGetNetworkConfigStatus() == 1 && data != nullptr) {
    first = data->first;
    gateway.Take(data->gateway.text);
    ipAddress.Take(data->ipAddress.text);
    subnetMask.Take(data->subnetMask.text);
    dhcpServer.Take(data->dhcpServer.text);
    dnsServer.Take(data->dnsServer.text);
    // The copy is bounded by both the reply's buffer and this record's buffer, and is always
    // terminated.
    CopyField(mac, sizeof(mac), data->mac, sizeof(data->mac));
  } else {
    Reset();
  }
  state = kNesysRecordReceived;
  ForEachListener(listeners, [this](NesysEventListener& l) { l.OnNetworkConfig(*this); });
}

void NesysServiceVersionRecord::Reset() {
  state = 0;
  code = 0;
  std::memset(text, 0, sizeof(text));
}

void NesysServiceVersionRecord::OnEvent(int32_t event, const NesysListenerList&) {
  if (state != kNesysRecordWaiting || event != nesys::kEventServiceVersion) return;
  // Received is set before the version is read, and no listener is told.
  state = kNesysRecordReceived;
  const char* version = NesysClientGetServiceVersion();
  // The whole buffer is cleared first, so a null version leaves an empty text.
  std::memset(text, 0, sizeof(text));
  if (version != nullptr) CopyField(text, sizeof(text), version, nesys::kVersionTextSize);
}
