/*
 * Reads the installed pad source once per Update and keeps one record per player: held bits in
 * game order, edge words against the previous frame, and a repeat word driven by per-bit hold
 * counters. The source is a process-wide pointer swapped by SetPadSource. With no source
 * installed, Update keeps the last player count but reads zero words, so held buttons read as
 * released. Players beyond the count are wiped every frame, which also marks them disconnected for
 * the getters.
 */
#include "input/PadDevice.h"

#include <cstring>

#include "input/PadSource.h"

namespace {

PadSource* installedSource = nullptr;

}  // namespace

PadSource* GetPadSource() { return installedSource; }

// Returns the previous source so a caller can restore it; nothing here deletes either one.
PadSource* SetPadSource(PadSource* source) {
  PadSource* previous = installedSource;
  installedSource = source;
  return previous;
}

PadDevice& PadDevice::Instance() {
  static PadDevice device;
  return device;
}

Result PadDevice::Enable() {
  enabled_ = true;
  return kOk;
}

void PadDevice::Disable() {
  ClearPlayers();
  enabled_ = false;
}

void PadDevice::ClearPlayers() {
  std::memset(players_, 0, sizeof players_);
  playerCount_ = 0;
}

uint32_t PadDevice::MapRawWord(uint32_t raw) {
  // The top six raw bits are start, service and four directions, and each direction sets one bit
  // in both the low and the high nibble. The sixteen bits from bit 25 downward become bits 16-31.
  // For example, raw 0x20000000 gives 0x11 and raw 0x02000000 gives 0x10000.
  static const uint32_t kTopBits[6] = {kStart, kService, 0x11, 0x22, 0x44, 0x88};
  uint32_t bits = 0;
  for (int i = 0; i < 6; ++i) {
    if (raw & (1u << (31 - i))) bits |= kTopBits[i];
  }
  for (int button = 1; button <= 16; ++button) {
    if (raw & (1u << (26 - button))) bits |= 1u << (15 + button);
  }
  return bits;
}

void PadDevice::UpdatePlayer(Player& record, uint32_t bits) {
  record.pressed = bits & ~record.held;
  record.released = record.held & ~bits;
  record.held = bits;
  record.repeat = 0;
  for (int bit = 0; bit < 32; ++bit) {
    const uint32_t mask = 1u << bit;
    int32_t& counter = record.holdCounters[bit];
    // Releasing a bit zeroes its counter, so the next press starts the delay over.
    if ((bits & mask) == 0) {
      counter = 0;
      continue;
    }
    ++counter;
    const bool pressedNow = (record.pressed & mask) != 0;
    // With delay 30 and interval 5, a held bit repeats on the press and when its counter reaches
    // 30, 35, 40 and so on.
    const int32_t past = counter - repeatDelay_;
    // An interval of 0 repeats only once, at the delay.
    const bool due = past >= 0 && (repeatInterval_ == 0 ? past == 0 : past % repeatInterval_ == 0);
    if (pressedNow || due) record.repeat |= mask;
  }
}

void PadDevice::Update() {
  if (!enabled_) return;
  PadSource* source = GetPadSource();
  uint8_t system = 0;
  uint32_t words[kMaxPlayers] = {};
  if (source != nullptr) {
    uint16_t players = 0;
    uint16_t bytes = 0;
    source->GetLayout(&players, &bytes);
    // The count is clamped to kMaxPlayers whatever the source reports.
    playerCount_ = players < kMaxPlayers ? players : kMaxPlayers;
    source->Read(&system, words);
  }
  // These are the system bits that went from 0 to 1 since the last Update. For example, 0x01
  // followed by 0x03 gives 0x02.
  systemNewBits_ = static_cast<uint8_t>(system & ~systemByte_);
  systemByte_ = system;
  for (int player = 0; player < kMaxPlayers; ++player) {
    Player& record = players_[player];
    if (player >= playerCount_) {
      // Zeroing clears connected and the counters, so a player who reappears starts fresh.
      std::memset(&record, 0, sizeof record);
      continue;
    }
    record.connected = 1;
    UpdatePlayer(record, MapRawWord(words[player]));
  }
}

const PadDevice::Player* PadDevice::Connected(int player) const {
  if (player < 0 || player >= kMaxPlayers || players_[player].connected == 0) return nullptr;
  return &players_[player];
}

int PadDevice::IsConnected(int player) const { return Connected(player) != nullptr ? 1 : 0; }

void PadDevice::GetSystemByte(uint8_t* current, uint8_t* newlySet) const {
  if (current != nullptr) *current = systemByte_;
  if (newlySet != nullptr) *newlySet = systemNewBits_;
}

uint32_t PadDevice::GetHeld(int player) const {
  const Player* record = Connected(player);
  return record != nullptr ? record->held : 0;
}

uint32_t PadDevice::GetPressed(int player) const {
  const Player* record = Connected(player);
  return record != nullptr ? record->pressed : 0;
}

uint32_t PadDevice::GetReleased(int player) const {
  const Player* record = Connected(player);
  return record != nullptr ? record->released : 0;
}

uint32_t PadDevice::GetRepeat(int player) const {
  const Player* record = Connected(player);
  return record != nullptr ? record->repeat : 0;
}

void PadDevice::SetRepeat(int delay, int interval) {
  if (delay < 0 || interval < 0) return;
  repeatDelay_ = delay;
  repeatInterval_ = interval;
}

void PadDevice::SetHeld(int player, uint32_t word) {
  // Applies only to a connected player and marks every held bit as pressed. The next Update
  // computes its edges against this word.
  if (Connected(player) == nullptr) return;
  Player& record = players_[player];
  record.held = word;
  record.pressed = word;
  record.released = 0;
  record.repeat = 0;
}
