#include "arcade/jvs/JvsSwitchCoinDevice.h"

#include <cstring>

#include "arcade/jvs/JvsManager.h"

namespace {

constexpr uint8_t kReadSwitches = 0x20;
constexpr uint8_t kReadCoins = 0x21;
constexpr uint8_t kDecrementCoins = 0x30;
constexpr uint8_t kIncrementCoins = 0x35;

}  // namespace

int JvsSwitchCoinDevice::Players() const {
  const JvsNodeInfo* record = JvsManager::GetNodeRecord(node_);
  return record != nullptr ? record->features[kJvsFeatureSwitchInput].parameter1 : 0;
}

// The board is asked for switches / 8 + 1 bytes per player.
int JvsSwitchCoinDevice::BytesPerPlayer() const {
  const JvsNodeInfo* record = JvsManager::GetNodeRecord(node_);
  return record != nullptr ? record->features[kJvsFeatureSwitchInput].parameter2 / 8 + 1 : 1;
}

void JvsSwitchCoinDevice::Advance(int16_t& request, int16_t& inFlight) {
  if (inFlight != 0) return;
  if (request > 0) {
    inFlight = request;
    request = static_cast<int16_t>(-request);
  } else if (request < 0) {
    request = 0;  // the earlier amount has been taken
  }
}

// The coin slot's condition is re-evaluated every poll, so a cleared jam clears its code; a
// normal slot clears only a coin code, never a bus fault that a reply reported.
void JvsSwitchCoinDevice::UpdateCoinStatus() {
  static const Result kConditionCodes[4] = {kOk, kJvsErrCoinJam, kJvsErrCoinCounter, kJvsErrCoinBusy};
  const Result code = kConditionCodes[coinWord_ >> 14];
  const Result current = JvsManager::GetStatusCode();
  const bool currentIsCoinCode = current == kJvsErrCoinJam || current == kJvsErrCoinCounter || current == kJvsErrCoinBusy;
  if (code != kOk || currentIsCoinCode) JvsManager::SetStatusCode(code);
}

void JvsSwitchCoinDevice::QueueCommands() {
  std::memcpy(switches_, receivedSwitches_, sizeof switches_);
  coinWord_ = receivedCoinWord_;
  UpdateCoinStatus();
  Advance(decrementRequest_, decrementInFlight_);
  Advance(incrementRequest_, incrementInFlight_);

  ClearQueue();
  const uint8_t readSwitches[3] = {kReadSwitches, static_cast<uint8_t>(Players()),
                                   static_cast<uint8_t>(BytesPerPlayer())};
  if (!Queue(readSwitches, 3)) return;
  if (decrementInFlight_ != 0) {
    const uint8_t decrement[4] = {kDecrementCoins, 0x01, static_cast<uint8_t>(decrementInFlight_ >> 8),
                                  static_cast<uint8_t>(decrementInFlight_)};
    if (!Queue(decrement, 4)) return;
  }
  if (incrementInFlight_ != 0) {
    const uint8_t increment[4] = {kIncrementCoins, 0x01, static_cast<uint8_t>(incrementInFlight_ >> 8),
                                  static_cast<uint8_t>(incrementInFlight_)};
    if (!Queue(increment, 4)) return;
  }
  const uint8_t readCoins[2] = {kReadCoins, 0x01};
  Queue(readCoins, 2);
}

int JvsSwitchCoinDevice::RequestCoinDecrement(int16_t count) {
  if (decrementRequest_ != 0 || (coinWord_ >> 14) != 0) return 0;
  decrementRequest_ = count;
  return 1;
}

int JvsSwitchCoinDevice::RequestCoinIncrement(int16_t count) {
  if (incrementRequest_ != 0 || (coinWord_ >> 14) != 0) return 0;
  incrementRequest_ = count;
  return 1;
}

// The system byte and the players' bytes (as many as the command asked for) follow the report;
// at most 16 of them are kept.
int JvsSwitchCoinDevice::TakeSwitches(const uint8_t* command, const uint8_t* data, int remaining) {
  const int count = command[1] * command[2] + 1;
  if (remaining < count) {
    JvsManager::SetStatusCode(kJvsErrReport);
    return remaining;
  }
  std::memcpy(receivedSwitches_, data, static_cast<size_t>(count < kSwitchBytes ? count : kSwitchBytes));
  return count;
}

int JvsSwitchCoinDevice::OnReply(int node, const uint8_t* command, const uint8_t* reply, int remaining) {
  if (node != node_ || remaining < 1) return -1;
  const uint8_t code = command[0];
  if (code != kReadSwitches && code != kReadCoins && code != kDecrementCoins && code != kIncrementCoins) {
    return -1;
  }
  if (reply[0] != kJvsReportNormal) {
    JvsManager::SetStatusCode(kJvsErrReport);
    return 1;
  }
  switch (code) {
    case kReadSwitches:
      return 1 + TakeSwitches(command, reply + 1, remaining - 1);
    case kReadCoins: {
      // Two bytes for each slot the command asked for; the word of slot 1 is kept.
      const int used = 1 + 2 * command[1];
      if (remaining < 3 || remaining < used) {
        JvsManager::SetStatusCode(kJvsErrReport);
        return remaining;
      }
      receivedCoinWord_ = static_cast<uint16_t>((reply[1] << 8) | reply[2]);
      return used;
    }
    case kDecrementCoins:
      decrementInFlight_ = 0;
      return 1;
    default:
      incrementInFlight_ = 0;
      return 1;
  }
}
