/*
 * Drives the pop-up fight messages. Each player row has a combo queue and an event queue that feed
 * three display items: item 0 shows the combo counter, item 1 the grade and events, and item 2
 * events on a second line. Push methods only enqueue. UpdateFrame moves queued events into free
 * items, then lets each item advance its numbers and release its nodes once they finish. Items
 * build nodes from the shared HudLayout as the row-th child of a named element and list them with
 * a mask bit per message kind.
 */
#include "battle/hud/HudMessagePart.h"

#include <initializer_list>
#include <new>

#include "battle/BattleSetup.h"
#include "battle/hud/HudLayout.h"
#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/SpriteList.h"
#include "graphics/2d/SpritePackage.h"

namespace {

constexpr HudTaskKeys kKeys = {"HUD MESSAGE", 0x7200000, 0xA200000, kHudTaskAttributes};
// Queues start at 16 events (1 << 4) and double when full.
constexpr uint32_t kQueueLog2 = 4;
constexpr float kLineHeight = 69.0f;
constexpr float kGradeLift = 35.0f;

// Count and combo-end events go to the combo queue and the others to the event queue, so the two
// uses of the value 1 never share a queue. Bonus, cancel-or-stun and finish equal their
// HudDisplayKind values, which TakeEvents compares.
constexpr int32_t kEventCount = 0;
constexpr int32_t kEventComboEnd = 1;
constexpr int32_t kEventBonus = 1;
constexpr int32_t kEventCancelOrStun = 2;
constexpr int32_t kEventFinish = 3;

const char* BonusName(int32_t sub) {
  static constexpr const char* kNames[4] = {"first_attack", "reversal", "technical", "counter_hit"};
  // Sub-kinds outside 0 to 3 give null, and CreateNode then builds nothing.
  return sub >= 0 && sub < 4 ? kNames[sub] : nullptr;
}

// Counts of 12 and up give marvelous, and each step of two lower gives a lower word: a 7-hit combo
// is wonderful, and 2 or 3 hits is good.
const char* GradeName(uint32_t count) {
  if (count >= 12) return "marvelous";
  if (count >= 10) return "amazing";
  if (count >= 8) return "fantastic";
  if (count >= 6) return "wonderful";
  if (count >= 4) return "great";
  return "good";
}

}  // namespace

int32_t HudDigitCount(uint32_t value) {
  int32_t digits = 1;
  // Each power of ten at or below the value adds a digit, so 12345 passes 10 through 10000 and
  // gives 5. The 10-digit cap and the break once power exceeds 429496729 keep power from wrapping.
  for (uint32_t power = 10; digits < 10 && value >= power; power *= 10) {
    ++digits;
    if (power > 0xFFFFFFFFu / 10) break;
  }
  return digits;
}

// ---- queue ----

bool HudEventQueue::Allocate() {
  Free();
  events_ = new (std::nothrow) HudEvent[1u << kQueueLog2];
  if (events_ == nullptr) return false;
  capacity_ = 1u << kQueueLog2;
  log2_ = kQueueLog2;
  mask_ = capacity_ - 1;
  count_ = head_ = 0;
  return true;
}

void HudEventQueue::Free() {
  delete[] events_;
  events_ = nullptr;
  capacity_ = log2_ = mask_ = count_ = head_ = 0;
}

bool HudEventQueue::Grow() {
  const uint32_t log2 = capacity_ == 0 ? kQueueLog2 : log2_ + 1;
  HudEvent* grown = new (std::nothrow) HudEvent[1u << log2];
  if (grown == nullptr) return false;
  // Copies the live events, oldest first, to the start of the new buffer, so head_ restarts at 0.
  // With capacity 16, head 14 and 16 events, slots 14, 15 and 0 to 13 become 0 to 15.
  for (uint32_t i = 0; i < count_; ++i) grown[i] = events_[(head_ + i) & mask_];
  delete[] events_;
  events_ = grown;
  capacity_ = 1u << log2;
  log2_ = log2;
  mask_ = capacity_ - 1;
  head_ = 0;
  return true;
}

void HudEventQueue::Push(const HudEvent& event) {
  // If growing fails, the event is dropped.
  if (count_ >= capacity_ && !Grow()) return;
  events_[(head_ + count_) & mask_] = event;
  ++count_;
}

void HudEventQueue::Pop() {
  if (count_ == 0) return;
  head_ = (head_ + 1) & mask_;
  --count_;
}

// ---- items ----

LayoutNode* HudMessageItem::CreateNode(const char* name, uint32_t mask) {
  if (name == nullptr || layout == nullptr) return nullptr;
  // The node is the row-th child of the named element, placed at the item's offsets with its own
  // transform. The list drops it when it finishes.
  LayoutNode* node = layout->CreatePlayerNode(name, row);
  if (node == nullptr) return nullptr;
  SpriteTransform& t = node->GetTransform();
  t.x = offsetX;
  t.y = offsetY;
  t.z = 0.0f;
  node->AddFlags(kNodeOwnTransform);
  if (list != nullptr) list->Add(node, mask, kEntryRemoveWhenFinished, 0.0f);
  return node;
}

void HudMessageItem::ReleaseNodes() {
  for (LayoutNode** node : {&word, &number}) {
    if (*node == nullptr) continue;
    // The node is removed from the list before release, so the list keeps no pointer to it.
    if (list != nullptr) list->RemoveObject(*node);
    (*node)->Release();
    *node = nullptr;
  }
}

void HudMessageItem::ShowCombo() {
  // A combo of fewer than 2 hits shows nothing.
  if (showing || comboCount.target < 2) return;
  ReleaseNodes();
  offsetY = static_cast<float>(line) * kLineHeight;
  // Row 0 shifts 30 for each combo digit beyond two, so a 123-hit target gives 30. Row 1 is never
  // shifted.
  offsetX = row == 0 ? 30.0f * static_cast<float>(HudDigitCount(static_cast<uint32_t>(comboCount.target)) - 2) : 0.0f;
  word = CreateNode("combo", 2);
  if (showPoints) {
    // The points shift 18 per digit minus 126, so 5000 points on row 0 sit at 72 - 126 = -54.
    offsetX = row == 0 ? 18.0f * static_cast<float>(HudDigitCount(static_cast<uint32_t>(points.target))) - 126.0f : 0.0f;
    number = CreateNode("combo_pts", 2);
  }
  display = kDisplayCombo;
  sub = 0;
  showing = 1;
}

void HudMessageItem::ShowBonus(int32_t subKind) {
  if (showing) return;
  ReleaseNodes();
  offsetY = static_cast<float>(line) * kLineHeight;
  offsetX = 0.0f;
  word = CreateNode(BonusName(subKind), 4);
  if (showPoints) {
    offsetX = row == 0 ? 18.0f * static_cast<float>(HudDigitCount(static_cast<uint32_t>(points.target))) - 126.0f : 0.0f;
    number = CreateNode("bonus_pts", 4);
  }
  display = kDisplayBonus;
  sub = subKind;
  showing = 1;
}

void HudMessageItem::ShowCancelOrStun(int32_t subKind) {
  if (showing) return;
  ReleaseNodes();
  offsetY = static_cast<float>(line) * kLineHeight;
  offsetX = 0.0f;
  word = CreateNode(subKind == 0 ? "super_cancel" : subKind == 1 ? "stun" : nullptr, 8);
  display = kDisplayCancelOrStun;
  sub = subKind;
  showing = 1;
}

void HudMessageItem::ShowFinish(int32_t subKind) {
  if (showing) return;
  ReleaseNodes();
  offsetY = static_cast<float>(line) * kLineHeight;
  offsetX = 0.0f;
  word = CreateNode(subKind == 0 ? "sc_finish" : subKind == 1 ? "uc_finish" : nullptr, 16);
  display = kDisplayFinish;
  sub = subKind;
  showing = 1;
}

void HudMessageItem::ShowGrade() {
  if (showing || !showGrade || comboCount.target < 2) return;
  ReleaseNodes();
  offsetY = static_cast<float>(line) * kLineHeight - (showPoints ? 0.0f : kGradeLift);
  offsetX = 0.0f;
  word = CreateNode(GradeName(static_cast<uint32_t>(comboCount.target)), 32);
  display = kDisplayGrade;
  sub = 0;
  showing = 1;
}

void HudMessageItem::Refresh() {
  if (!showing) return;
  if (display == kDisplayCombo) {
    comboCount.Advance();
    LayoutSetNumber(word, static_cast<uint32_t>(comboCount.current), 1, 2, true);
  }
  if ((display == kDisplayCombo || display == kDisplayBonus) && showPoints) {
    points.Advance();
    LayoutSetNumber(number, static_cast<uint32_t>(points.current), 1, 7, true);
  }
  // A missing node counts as finished, so the item frees itself once every node it made has
  // finished.
  const bool wordDone = word == nullptr || word->IsFinished();
  const bool numberDone = number == nullptr || number->IsFinished();
  if (wordDone && numberDone) {
    ReleaseNodes();
    showing = 0;
    display = kDisplayNone;
    sub = 0;
  }
}

// ---- the part ----

HudMessagePart::HudMessagePart() : HudPart(kKeys) {}

HudMessagePart::~HudMessagePart() { UnloadPart(); }

void HudMessagePart::LoadPart(const BattleSetup* setup) {
  rowCount_ = setup != nullptr ? setup->playerCount : 0;
  // Clamped to 0 to 2, the number of rows.
  if (rowCount_ > 2) rowCount_ = 2;
  if (rowCount_ < 0) rowCount_ = 0;
  battleMode_ = setup != nullptr ? setup->battleMode : 0;
  layout_ = new HudLayout(HudResourceTable::GetSystemSlot(kHudSlotMessage), nullptr);
  for (int32_t r = 0; r < rowCount_; ++r) {
    HudMessageRow& row = rows_[r];
    row.combos.Allocate();
    row.events.Allocate();
    for (int32_t i = 0; i < 3; ++i) {
      row.items[i] = HudMessageItem{};
      row.items[i].row = r;
      row.items[i].line = i == 2 ? 1 : 0;
      row.items[i].layout = layout_;
      row.items[i].list = list_;
    }
  }
}

void HudMessagePart::StartPart(const RoundStartInfo*) {
  for (int32_t r = 0; r < rowCount_; ++r) {
    const bool computer = setup_->players[r].playerKind == 2;
    const bool otherComputer = rowCount_ > 1 && setup_->players[1 - r].playerKind == 2;
    // Points show only for a non-computer player facing a computer, and only when battleMode_ is
    // below 2. Grade words are off for a computer row.
    const int32_t points = !computer && otherComputer && battleMode_ < 2 ? 1 : 0;
    SetShowPoints(r, points);
    SetShowGrade(r, computer ? 0 : 1);
    HudMessageRow& row = rows_[r];
    row.combos.Clear();
    row.events.Clear();
    for (HudMessageItem& item : row.items) {
      item.comboCount = HudIntValue{};
      item.comboCount.maximum = 99;
      item.points = HudIntValue{};
      item.points.maximum = 999999;
    }
  }
}

void HudMessagePart::StopPart() {
  if (list_ != nullptr) list_->Remove(0, kMatchAll);
  for (int32_t r = 0; r < rowCount_; ++r) {
    for (HudMessageItem& item : rows_[r].items) {
      item.ReleaseNodes();
      item.showing = 0;
    }
  }
}

void HudMessagePart::UnloadPart() {
  // Both rows are cleared, whatever rowCount_ is.
  for (int32_t r = 0; r < 2; ++r) {
    rows_[r].combos.Free();
    rows_[r].events.Free();
    for (HudMessageItem& item : rows_[r].items) {
      item.ReleaseNodes();
      item = HudMessageItem{};
    }
  }
  ReleaseHudObject(&layout_);
}

void HudMessagePart::SetShowPoints(int32_t row, int32_t flag) {
  for (HudMessageItem& item : rows_[row & 1].items) item.showPoints = flag;
}

void HudMessagePart::SetShowGrade(int32_t row, int32_t flag) {
  for (HudMessageItem& item : rows_[row & 1].items) item.showGrade = flag;
}

void HudMessagePart::PushComboCount(int32_t row, int32_t count) {
  rows_[row & 1].combos.Push(HudEvent{kEventCount, count, 0, 0});
}

void HudMessagePart::PushComboEnd(int32_t row, int32_t points) {
  rows_[row & 1].combos.Push(HudEvent{kEventComboEnd, 0, points, 0});
}

void HudMessagePart::PushFinish(int32_t row, int32_t subKind) {
  rows_[row & 1].events.Push(HudEvent{kEventFinish, subKind, 0, 0});
}

void HudMessagePart::PushBonus(int32_t row, int32_t subKind, int32_t points) {
  rows_[row & 1].events.Push(HudEvent{kEventBonus, subKind, points, 0});
}

void HudMessagePart::PushCancelOrStun(int32_t row, int32_t subKind) {
  rows_[row & 1].events.Push(HudEvent{kEventCancelOrStun, subKind, 0, 0});
}

void HudMessagePart::TakeCombos(HudMessageRow& row) {
  HudMessageItem& combo = row.items[0];
  HudMessageItem& grade = row.items[1];
  // Count events only set the combo and grade targets and keep the loop going. The first other
  // event ends the combo and is handled once per call.
  while (!combo.showing && !row.combos.Empty()) {
    const HudEvent event = row.combos.Front();
    if (event.kind == kEventCount) {
      combo.comboCount.Set(event.sub);
      grade.comboCount.Set(event.sub);
      row.combos.Pop();
      continue;
    }
    if (grade.showGrade) {
      // With grades on, the end event waits in the queue until the grade item is free, so the
      // grade and the combo start together.
      if (grade.showing) return;
      grade.ShowGrade();
    }
    combo.points.Set(event.points);
    // The end event is popped even when ShowCombo declines a combo under 2 hits.
    combo.ShowCombo();
    row.combos.Pop();
    return;
  }
}

void HudMessagePart::TakeEvents(HudMessageRow& row) {
  for (int32_t i = 1; i <= 2; ++i) {
    HudMessageItem& item = row.items[i];
    while (!item.showing && !row.events.Empty()) {
      const HudEvent event = row.events.Front();
      // An event matching the kind and sub-kind already shown on item 1 or 2 is dropped, so a
      // repeated message does not stack.
      const bool same = (row.items[1].showing && row.items[1].display == event.kind &&
                         row.items[1].sub == event.sub) ||
                        (row.items[2].showing && row.items[2].display == event.kind &&
                         row.items[2].sub == event.sub);
      if (same) {
        row.events.Pop();
        continue;
      }
      if (event.kind == kEventBonus) {
        item.points.Set(event.points);
        item.ShowBonus(event.sub);
      } else if (event.kind == kEventCancelOrStun) {
        item.ShowCancelOrStun(event.sub);
      } else if (event.kind == kEventFinish) {
        item.ShowFinish(event.sub);
      }
      row.events.Pop();
      // Each item takes at most one event per frame.
      break;
    }
  }
}

void HudMessagePart::UpdateFrame() {
  for (int32_t r = 0; r < rowCount_; ++r) {
    // Queues are drained before Refresh, so a newly shown item gets its first number update in the
    // same frame.
    TakeCombos(rows_[r]);
    TakeEvents(rows_[r]);
  }
  for (int32_t r = 0; r < rowCount_; ++r) {
    for (HudMessageItem& item : rows_[r].items) item.Refresh();
  }
  if (list_ != nullptr) list_->Update(updateMask_, kMatchAny);
}
