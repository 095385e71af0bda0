#pragma once
// The audio kit's audio object: the cue sheets attached to it (at most its capacity) and the
// players made from it. Destroying it destroys its players.
#include <cstdint>

#include "platform/audio/CriAuPlayer.h"

class CueSheet;

namespace platform {

class CriHeap;
class CriSrBasic;

class CriAuObject {
 public:
  static constexpr uint32_t kMaxPlayers = 64;
  static constexpr uint32_t kMaxSheets = 64;

  // Null (error -3) when the heap cannot hold it; error -2 without a renderer.
  static CriAuObject* Create(CriHeap* heap, CriSrBasic* renderer, const char* name,
                             uint32_t maxSheets, int32_t& error);
  void Destroy();

  void AttachCueSheet(CueSheet* sheet, int32_t& error);
  // Stops, with a kit warning, the players still using the sheet, and every voice playing it.
  void DetachCueSheet(CueSheet* sheet, int32_t& error);
  bool IsAttached(const CueSheet* sheet) const;
  uint32_t GetAttachedCount() const { return sheetCount_; }
  CriAuPlayer* CreatePlayer(int32_t& error);
  // Stops every player (mode 0 by the mixer, mode 1 at shut-down).
  void StopAll(int32_t mode, int32_t& error);
  const char* GetName() const { return name_; }
  CriSrBasic* GetRenderer() const { return renderer_; }

 private:
  CriAuObject() = default;

  CriHeap* heap_ = nullptr;
  CriSrBasic* renderer_ = nullptr;
  char name_[32] = {};
  uint32_t maxSheets_ = 0;
  CueSheet* sheets_[kMaxSheets] = {};
  uint32_t sheetCount_ = 0;
  CriAuPlayer* players_[kMaxPlayers] = {};
  uint32_t playerCount_ = 0;
};

}  // namespace platform
