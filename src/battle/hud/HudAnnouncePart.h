#pragma once
// The full-screen calls of a round, one after another: round number, final or extra round,
// fight, KO, double KO, time over, draw, perfect, you win, you lose and the winner's win call.
// Kinds are queued by the round flow and the judge; the next one shows once the list is empty.
#include <cstdint>

#include "battle/HudAnnounce.h"
#include "battle/hud/HudPart.h"

class HudLayout;
class LayoutNode;

constexpr int32_t kAnnounceNodeCount = 12;

class HudAnnouncePart final : public HudPart, public HudAnnounce {
 public:
  HudAnnouncePart();
  ~HudAnnouncePart() override;

  void SetRoundNumber(int32_t round) override { round_ = round; }
  void SetWinner(int32_t player) override { winner_ = player; }
  void Queue(int32_t kind) override;
  void Clear() override;
  int32_t IsBusy() override;

  int32_t QueuedCount() const { return count_; }
  int32_t QueueCapacity() const { return capacity_; }
  LayoutNode* GetNode(int32_t i) const { return i >= 0 && i < kAnnounceNodeCount ? nodes_[i] : nullptr; }
  LayoutNode* GetWinsNode(int32_t player) const { return player == 0 || player == 1 ? wins_[player] : nullptr; }

 protected:
  void LoadPart(const BattleSetup* setup) override;
  void StartPart(const RoundStartInfo* info) override;
  void UnloadPart() override;
  void UpdateFrame() override;

 private:
  void Show(int32_t kind);
  void ShowNode(LayoutNode* node);

  int32_t players_ = 0;
  int32_t round_ = 0;
  int32_t winner_ = 0;
  int32_t* queue_ = nullptr;
  int32_t capacity_ = 0;
  int32_t mask_ = 0;
  int32_t count_ = 0;
  int32_t head_ = 0;
  HudLayout* layout_ = nullptr;
  HudLayout* characterLayouts_[2] = {};
  LayoutNode* nodes_[kAnnounceNodeCount] = {};
  LayoutNode* roundNumber_ = nullptr;
  LayoutNode* wins_[2] = {};
};
