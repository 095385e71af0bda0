/*
 * Declares the mode-select screen task, its setup block (flags and countdown length) and the
 * record kept for each mode item. Static phase callbacks receive only the task handle and reach
 * the screen through ScreenOf. Setup flags decide which optional items exist and whether a
 * countdown and the alternative button mapping are used. The mode list and the event panel each
 * keep their own bound flag and state code, so either can fail to bind without affecting the
 * other.
 */
#pragma once
// The mode select: a list of modes (arcade, arcade without challengers, trial and, when the
// network service delivered one, the event battle) with a countdown that picks the highlighted
// mode when it runs out, and the event's panel. Phases: opening (45 frames), selecting, timed
// out, leaving (15 frames).
#include <cstdint>

#include "input/InputReader.h"
#include "menu/CountdownTimer.h"
#include "menu/MenuScreen.h"

class LayoutNode;
class MenuLayout;
class MenuSoundHandle;
class SpriteList;
class TextureList;

// Setup flags.
constexpr uint32_t kModeCountdown = 0x1;
constexpr uint32_t kModeTrial = 0x2;
constexpr uint32_t kModeEvent = 0x4;
constexpr uint32_t kModeAlternativeButtons = 0x8;

struct ModeSelectSetup {
  uint32_t flags = 0;
  int32_t countdown = 1859;
};

struct ModeMenuItem {
  int32_t bound = 0;
  int32_t kind = 0;
  int32_t state = -1;  // 0 framing in, 1 not chosen, 2 selected, 3 deselected
  LayoutNode* menu = nullptr;
  LayoutNode* text = nullptr;
};

class ModeSelectScreen : public MenuScreen {
 public:
  explicit ModeSelectScreen(const ModeSelectSetup& setup);
  ~ModeSelectScreen() override;

  bool IsReady() override;
  bool Start() override;
  void Stop() override;
  void DestroyTasks() override;
  bool IsDecided() const { return decided_ != 0; }
  bool IsCancelled() const { return cancelled_ != 0; }
  bool IsFinished() const { return finished_ != 0; }
  // Points at chosen_, which CommonUpdate overwrites every frame with the kind under the cursor,
  // so a held pointer always reads the latest choice.
  const int32_t* GetChoice() const { return &chosen_; }
  void SetDrawGroups(uint32_t bits, bool on);
  uint32_t GetDrawGroups() const { return drawGroups_; }
  void Render(RenderCore& core) override;

  int32_t GetItemCount() const { return count_; }
  const ModeMenuItem& GetItem(int32_t i) const { return items_[i]; }
  int32_t GetCursor() const { return cursor_; }
  bool IsInputOn() const { return inputOn_ != 0; }
  bool IsEventPanelBound() const { return panelBound_ != 0; }
  CountdownTimer& GetCountdown() { return countdown_; }
  SpriteList* GetList() const { return list_; }
  LayoutNode* GetEventNode(int32_t i) const { return panel_[i]; }
  // A null argument restores the screen's own reader, so input_ is never null.
  void SetInput(InputReader* input) { input_ = input != nullptr ? input : &reader_; }

  // Index order must match kPanelNames and the ranges that BindPanel, OpeningActions and
  // UpdatePanel loop over.
  enum PanelNode : int32_t { kEventFrame, kEventRule, kEventLimit, kEventDay, kEventMonth, kEventYear,
                             kEventTitle, kEventCond, kEventPay, kEventText, kPanelNodeCount };

 protected:
  const char* TaskName() const override { return "MODE SELECT"; }
  uint32_t TaskAttribute() const override { return 512; }
  TaskCallback FirstPhase() const override { return &ModeSelectScreen::OpeningPhase; }
  void OpeningActions() override;

 private:
  static ModeSelectScreen* ScreenOf(TaskHandle* handle);
  static void OpeningPhase(TaskHandle* handle);
  static void SelectingPhase(TaskHandle* handle);
  static void TimedOutPhase(TaskHandle* handle);
  static void LeavingPhase(TaskHandle* handle);

  bool BindList();
  void UnbindList();
  bool BindPanel();
  void UnbindPanel();
  void SetItemState(ModeMenuItem& item, int32_t state);
  void MoveListCursor(int32_t next);
  void CommonUpdate();
  void ReadInput();
  void UpdatePanel();
  void Decide();

  ModeSelectSetup setup_;
  // Stays -1 until the first CommonUpdate.
  int32_t chosen_ = -1;
  int32_t inputOn_ = 0;
  int32_t inputSide_ = 0;
  int32_t decided_ = 0;
  int32_t cancelled_ = 0;
  int32_t finished_ = 0;
  // Render draws only the bits set in both drawGroups_ and updateGroups_; CommonUpdate updates by
  // updateGroups_ alone.
  uint32_t drawGroups_ = 0xFFFFFFFFu;
  uint32_t updateGroups_ = 0xFFFFFFFFu;
  CountdownTimer countdown_;
  // The mode list.
  int32_t listBound_ = 0;
  int32_t listState_ = -1;  // 0 framing in, 1 decided, 2 selecting
  int32_t count_ = 0;
  int32_t cursor_ = 0;
  // Up to four kinds; only the first count_ entries are bound, in offer order.
  ModeMenuItem items_[4];
  LayoutNode* cursorNode_ = nullptr;
  LayoutNode* textArea_ = nullptr;
  // The event panel.
  int32_t panelCreated_ = 0;
  int32_t panelBound_ = 0;
  int32_t panelState_ = -1;  // 0 shown, 1 decided, 2 text shown, 3 text hidden
  MenuLayout* eventLayout_ = nullptr;
  LayoutNode* panel_[kPanelNodeCount] = {};
  TextureList* eventTextures_ = nullptr;
  MenuLayout* layout_ = nullptr;
  SpriteList* list_ = nullptr;
  MenuSoundHandle* sound_ = nullptr;
  LayoutNode* fadein_ = nullptr;
  LayoutNode* title_ = nullptr;
  InputReader reader_;
  InputReader* input_ = &reader_;
};
