/*
 * Keeps one process-wide table. channels_ owns the four channel objects and open_ points to the
 * ones currently reachable. Create must run first; opening a channel before it leaves the slot
 * null.
 */
#include "net/lan/LanChannelTable.h"

LanChannelTable& LanChannelTable::Instance() {
  static LanChannelTable table;
  return table;
}

void LanChannelTable::OpenChannel(int32_t number) {
  if (number < 0 || number >= kLanChannelCount) return;
  open_[number] = channels_[number];
}

void LanChannelTable::CloseChannel(int32_t number) {
  if (number < 0 || number >= kLanChannelCount || open_[number] == nullptr) return;
  // Clearing on close drops any entries left over from the phase that is ending.
  open_[number]->Clear();
  open_[number] = nullptr;
}

LanChannel* LanChannelTable::GetChannel(int32_t number) const {
  if (number < 0 || number >= kLanChannelCount) return nullptr;
  return open_[number];
}

void LanChannelTable::Create() {
  for (int32_t i = 0; i < kLanChannelCount; ++i) {
    if (channels_[i] == nullptr) channels_[i] = new LanChannel(i);
    open_[i] = nullptr;
  }
  OpenChannel(kLanChannelKeepAlive);
}

void LanChannelTable::Destroy() {
  for (int32_t i = 0; i < kLanChannelCount; ++i) {
    CloseChannel(i);
    delete channels_[i];
    channels_[i] = nullptr;
  }
}
