#pragma once
// The short pop-up words of a fight beside each player's side: the combo counter with its
// points when a combo ends, the combo's grade word, the bonus messages with their points, super
// cancel and stun, and the two finishing calls. Events wait in a queue per player until the
// display item they need is free.
#include <cstdint>

#include "battle/HudMessage.h"
#include "battle/hud/HudPart.h"
#include "battle/hud/HudValue.h"

class HudLayout;
class LayoutNode;

struct HudEvent {
  int32_t kind;
  int32_t sub;  // sub-kind or combo count
  int32_t points;
  int32_t unused;
};

// A ring of events that doubles when full.
class HudEventQueue {
 public:
  ~HudEventQueue() { Free(); }
  bool Allocate();  // 16 events, emptied
  void Free();
  void Clear() { count_ = head_ = 0; }
  void Push(const HudEvent& event);
  void Pop();
  const HudEvent& Front() const { return events_[head_]; }
  bool Empty() const { return count_ == 0; }
  uint32_t Count() const { return count_; }
  uint32_t Capacity() const { return capacity_; }

 private:
  bool Grow();

  HudEvent* events_ = nullptr;
  uint32_t capacity_ = 0, log2_ = 0, mask_ = 0, count_ = 0, head_ = 0;
};

enum HudDisplayKind : int32_t {
  kDisplayNone = -1,
  kDisplayCombo = 0,
  kDisplayBonus = 1,
  kDisplayCancelOrStun = 2,
  kDisplayFinish = 3,
  kDisplayGrade = 4,
};

struct HudMessageItem {
  int32_t row = 0;
  int32_t showing = 0;
  int32_t display = kDisplayNone;
  int32_t sub = 0;
  HudIntValue comboCount;
  HudIntValue points;
  int32_t showPoints = 1;
  int32_t showGrade = 1;
  int32_t line = 0;
  float offsetX = 0.0f, offsetY = 0.0f;
  HudLayout* layout = nullptr;
  SpriteList* list = nullptr;
  LayoutNode* word = nullptr;
  LayoutNode* number = nullptr;

  LayoutNode* CreateNode(const char* name, uint32_t mask);
  void ReleaseNodes();
  void ShowCombo();
  void ShowBonus(int32_t subKind);
  void ShowCancelOrStun(int32_t subKind);
  void ShowFinish(int32_t subKind);
  void ShowGrade();
  void Refresh();
};

struct HudMessageRow {
  HudEventQueue combos;
  HudEventQueue events;
  HudMessageItem items[3];
};

class HudMessagePart final : public HudPart, public HudMessage {
 public:
  HudMessagePart();
  ~HudMessagePart() override;

  void SetShowPoints(int32_t row, int32_t flag);
  void SetShowGrade(int32_t row, int32_t flag);
  void PushComboCount(int32_t row, int32_t count) override;
  void PushComboEnd(int32_t row, int32_t points) override;
  void PushFinish(int32_t row, int32_t subKind) override;
  void PushBonus(int32_t row, int32_t subKind, int32_t points) override;
  void PushCancelOrStun(int32_t row, int32_t subKind);
  int32_t GetShowPoints(int32_t row) const { return rows_[row & 1].items[0].showPoints; }
  int32_t GetShowGrade(int32_t row) const { return rows_[row & 1].items[0].showGrade; }

  const HudMessageItem& GetItem(int32_t row, int32_t item) const { return rows_[row & 1].items[item % 3]; }
  const HudMessageRow& GetRow(int32_t row) const { return rows_[row & 1]; }

 protected:
  void LoadPart(const BattleSetup* setup) override;
  void StartPart(const RoundStartInfo* info) override;
  void StopPart() override;
  void UnloadPart() override;
  void UpdateFrame() override;

 private:
  void TakeCombos(HudMessageRow& row);
  void TakeEvents(HudMessageRow& row);

  int32_t rowCount_ = 0;
  int32_t battleMode_ = 0;
  HudLayout* layout_ = nullptr;
  HudMessageRow rows_[2];
};

// The number of decimal digits of an unsigned value, 1 to 10.
int32_t HudDigitCount(uint32_t value);
