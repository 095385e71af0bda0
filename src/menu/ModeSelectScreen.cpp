/*
 * Runs the mode select as a task whose phase callbacks each call CommonUpdate once per frame. The
 * constructor starts loading the layouts, the event data and the music bank, and IsReady is polled
 * until all of them are loaded. Start binds the list and panel nodes, and OpeningActions puts them
 * on the sprite list. The phases then go from opening through selecting, or a countdown time-out,
 * to leaving, after which IsFinished turns true. Each mode item and the event panel keep a state
 * code, so SetItemState and UpdatePanel add or remove nodes only when that state changes.
 */
#include "menu/ModeSelectScreen.h"

#include <initializer_list>

#include "core/ByteOrder.h"
#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/SpriteList.h"
#include "graphics/2d/SpriteManager.h"
#include "graphics/2d/SpritePackage.h"
#include "graphics/render/RenderContext.h"
#include "graphics/render/RenderCore.h"
#include "graphics/resource/TextureList.h"
#include "menu/MenuLayout.h"
#include "menu/MenuResourceTable.h"
#include "menu/MenuSound.h"
#include "menu/MenuWidget.h"
#include "scene/EventData.h"
#include "scene/GameContext.h"
#include "sound/SoundMixer.h"

namespace {

constexpr int32_t kOpeningFrames = 45;
constexpr int32_t kLeavingFrames = 15;
// Item j sits at x 280, y 215 + 75 * j; for example the third item (j = 2) is at y 365, and the
// cursor uses the same formula with cursor_.
constexpr float kItemX = 280.0f;
constexpr float kItemTop = 215.0f;
constexpr float kItemStep = 75.0f;
// In the default mapping any of these press bits decides; with kModeAlternativeButtons only
// kAlternativeDecide decides and only kAlternativeCancel cancels.
constexpr uint32_t kDecideBits = 0x7F0;
constexpr uint32_t kAlternativeDecide = 0x80;
constexpr uint32_t kAlternativeCancel = 0x100;
constexpr int32_t kSeMove = 12, kSeDecide = 13, kSeCancel = 14;
constexpr uint32_t kPackFlags = 3;
// Ordered like the PanelNode enum; entries before kEventTitle come from the mode-select layout,
// the rest from the event layout.
constexpr const char* kPanelNames[ModeSelectScreen::kPanelNodeCount] = {
    "event_frame", "event_rule", "event_limit", "event_day", "event_month", "event_year", "title", "cond", "pay", "text"};

void Place(LayoutNode* node, float x, float y) {
  if (node == nullptr) return;
  // The node is flagged to use its own transform before the position is written, with depth fixed
  // at 0.
  node->AddFlags(kNodeOwnTransform);
  SpriteTransform& t = node->GetTransform();
  t.x = x;
  t.y = y;
  t.z = 0.0f;
}

// A rule item's frame: its type, plus its value for the types that carry a level.
int32_t RuleFrame(const uint8_t* item) {
  const int32_t type = ReadLe16(item);
  // The value is read as signed 16 bits, so a stored 0xFFFF counts as -1.
  const int32_t value = static_cast<int16_t>(ReadLe16(item + 2));
  // Example: type 304 with value 2 gives frame 306; any other type, such as 100, gives 100
  // whatever its value.
  return type == 202 || type == 304 || type == 404 ? type + value : type;
}

}  // namespace

ModeSelectScreen::ModeSelectScreen(const ModeSelectSetup& setup) {
  setup_ = setup;
  // When the event data fails to load, the event flag is cleared, so IsReady, Start and the item
  // list all behave as if no event was offered.
  if (setup_.flags & kModeEvent) {
    if (EventData::Instance().Load() != 0) {
      eventLayout_ = new MenuLayout(kMenuSlotEvent);
      panelCreated_ = 1;
    } else {
      setup_.flags &= ~kModeEvent;
    }
  }
  layout_ = new MenuLayout(kMenuSlotModeSelect);
  list_ = SpriteList::Create();
  sound_ = new MenuSoundHandle(kMenuBankModeMusic);
}

ModeSelectScreen::~ModeSelectScreen() {
  // Tasks are destroyed and the nodes released through Stop before the sprite list and the layouts
  // they came from are released below.
  DestroyTasks();
  Stop();
  // The music plays from the bank the handle holds: it stops before the bank goes, which would
  // otherwise take its cue sheet from under the playing voice.
  if (sound_ != nullptr) sound_->Stop(0);
  delete sound_;
  if (list_ != nullptr) list_->Release();
  if (layout_ != nullptr) layout_->Release();
  if (eventLayout_ != nullptr) eventLayout_->Release();
}

bool ModeSelectScreen::IsReady() {
  if (layout_ == nullptr || !layout_->IsLoaded()) return false;
  // With an event, readiness also waits for the event layout and for EventData::Update to report
  // nonzero, the same checks BindPanel repeats.
  if (setup_.flags & kModeEvent) {
    if (!panelCreated_ || !eventLayout_->IsLoaded() || EventData::Instance().Update() == 0) return false;
  }
  return sound_ != nullptr && sound_->IsLoaded();
}

bool ModeSelectScreen::Start() {
  // A second call returns true without binding again; without a main layout it returns false.
  if (started_ || layout_ == nullptr) return started_ != 0;
  started_ = 1;
  // Pairs with the Unacquire in Stop, which runs only when started_ is set here.
  layout_->Acquire();
  fadein_ = BindPlainMenuNode(layout_, "fadein");
  title_ = BindPlainMenuNode(layout_, "framein_titile");
  if (setup_.flags & kModeCountdown) countdown_.Start(layout_, list_, setup_.countdown, 4);
  // The result is not checked: a failed bind leaves listBound_ and count_ at 0, so the list code
  // elsewhere does nothing.
  BindList();
  if (setup_.flags & kModeEvent) BindPanel();
  return true;
}

bool ModeSelectScreen::BindList() {
  listBound_ = 1;
  listState_ = -1;
  count_ = 0;
  cursor_ = 0;
  cursorNode_ = BindPlainMenuNode(layout_, "cursol");
  textArea_ = BindPlainMenuNode(layout_, "framein_textarea");
  bool complete = cursorNode_ != nullptr && textArea_ != nullptr;
  for (int32_t kind = 0; complete && kind < 4; ++kind) {
    // Kinds 0 and 1 are always offered, kind 2 only with kModeTrial and kind 3 only with
    // kModeEvent. Items are packed, so with the event flag but no trial the items are kinds 0, 1
    // and 3, and cursor 2 means kind 3.
    const bool offered = kind < 2 || (kind == 2 && (setup_.flags & kModeTrial)) || (kind == 3 && (setup_.flags & kModeEvent));
    if (!offered) continue;
    ModeMenuItem& item = items_[count_];
    item.kind = kind;
    item.state = -1;
    // The kind, not the item index, picks which child of "mode_menu" and "mode_text" is bound.
    item.menu = BindMenuNode(layout_, "mode_menu", kind);
    item.text = BindMenuNode(layout_, "mode_text", kind);
    item.bound = 1;
    // count_ rises before the check, so an item that bound only partly still has its nodes
    // released by UnbindList.
    ++count_;
    complete = item.menu != nullptr && item.text != nullptr;
  }
  if (!complete) UnbindList();
  return complete;
}

void ModeSelectScreen::UnbindList() {
  for (ModeMenuItem& item : items_) {
    ReleaseMenuNode(item.menu);
    ReleaseMenuNode(item.text);
    item.bound = 0;
    item.state = -1;
  }
  ReleaseMenuNode(cursorNode_);
  ReleaseMenuNode(textArea_);
  listBound_ = 0;
  count_ = 0;
}

bool ModeSelectScreen::BindPanel() {
  // The panel cannot bind until the event layout is loaded and the event data has updated;
  // otherwise panelBound_ stays 0.
  if (!panelCreated_ || !eventLayout_->IsLoaded() || EventData::Instance().Update() == 0) return false;
  panelBound_ = 1;
  panelState_ = -1;
  // panelBound_ is already set, so the Unacquire in UnbindPanel balances this call even when
  // binding fails below.
  eventLayout_->Acquire();
  bool complete = true;
  for (int32_t i = 0; i < kPanelNodeCount; ++i) {
    panel_[i] = BindPlainMenuNode(i < kEventTitle ? layout_ : eventLayout_, kPanelNames[i]);
    complete = complete && panel_[i] != nullptr;
  }
  const EventData& data = EventData::Instance();
  eventTextures_ = TextureList::Create();
  // Short-circuit evaluation skips LoadPack when the list or the resource is missing, and only a
  // return of 0 counts as loaded.
  complete = complete && eventTextures_ != nullptr && data.GetResource(0) != nullptr &&
             eventTextures_->LoadPack(data.GetResource(0), data.GetResourceSize(0), kPackFlags) == 0;
  if (!complete) {
    UnbindPanel();
    return false;
  }
  // Only the title, condition, pay and text nodes draw from the event's own textures.
  for (int32_t i = kEventTitle; i <= kEventText; ++i) panel_[i]->SetTextureList(eventTextures_);
  return true;
}

void ModeSelectScreen::UnbindPanel() {
  for (LayoutNode*& node : panel_) ReleaseMenuNode(node);
  // Deleting a null pointer does nothing, so this also runs when no panel textures were made.
  delete eventTextures_;
  eventTextures_ = nullptr;
  if (panelBound_ && eventLayout_ != nullptr) eventLayout_->Unacquire();
  panelBound_ = 0;
  panelState_ = -1;
}

void ModeSelectScreen::Stop() {
  if (!started_) return;
  started_ = 0;
  countdown_.Stop();
  UnbindList();
  UnbindPanel();
  ReleaseMenuNode(fadein_);
  ReleaseMenuNode(title_);
  layout_->Unacquire();
}

void ModeSelectScreen::SetItemState(ModeMenuItem& item, int32_t state) {
  if (item.state == state || !item.bound) return;
  // The text node is on the list only in state 2, and the menu child for states 0..3 sits at the
  // index of that state. State -1 therefore removes both.
  if (item.state == 2) list_->RemoveObject(item.text);
  if (item.state >= 0 && item.state <= 3) {
    if (LayoutNode* child = item.menu->GetChild(item.state)) list_->RemoveObject(child);
  }
  // Example: changing from 2 to 3 removes the text and child 2, then adds child 3 under mask 8.
  if (state == 2) AddMenuNode(list_, item.text, 16);
  if (state >= 0 && state <= 3) AddMenuNode(list_, item.menu->GetChild(state), 8);
  item.state = state;
}

void ModeSelectScreen::MoveListCursor(int32_t next) {
  // The highlight moves only while selecting; before that only cursor_ changes, and OpeningPhase
  // later highlights whichever item it points to.
  if (listState_ == 2 && next != cursor_) {
    SetItemState(items_[cursor_], 3);
    SetItemState(items_[next], 2);
  }
  cursor_ = next;
}

void ModeSelectScreen::OpeningActions() {
  // The countdown is reset to display 0 and held paused until OpeningPhase ends the opening.
  if (countdown_.IsActive() && countdown_.GetDisplay() != 0) {
    countdown_.SetDisplay(0);
    countdown_.Restart();
    countdown_.SetPaused(true);
  }
  if (listBound_) {
    listState_ = 0;
    for (int32_t i = 0; i < count_; ++i) SetItemState(items_[i], 0);
    AddMenuNode(list_, textArea_, 16);
  }
  if (panelBound_) {
    panelState_ = 0;
    // The frame through pay nodes go on now; the text node is added by UpdatePanel only while the
    // cursor is on the event item.
    for (int32_t i = kEventFrame; i <= kEventPay; ++i) AddMenuNode(list_, panel_[i], 32);
  }
  AddMenuNode(list_, fadein_, 1);
  AddMenuNode(list_, title_, 2);
  if (sound_ != nullptr) {
    sound_->PlayCue(0, 0);
    sound_->SetVolume(0, 1.0f);
  }
  PlayMenuVoice(0);
  // Input stays off during the opening, and the own reader follows the side that started the game.
  inputOn_ = 0;
  inputSide_ = GameContext::Instance().startSide;
  reader_.SetPlayer(inputSide_);
  reader_.SetLevel(-1);
}

void ModeSelectScreen::DestroyTasks() {
  if (!tasksCreated_) return;
  // Voices stop and the list is emptied in stages: items, cursor and text area, then mask 32 for
  // the panel, then everything left.
  SoundMixer::StopVoice(kMenuEffectVoice);
  SoundMixer::StopVoice(kMenuVoiceVoice);
  countdown_.SetDisplay(-1);
  for (int32_t i = 0; i < count_; ++i) SetItemState(items_[i], -1);
  listState_ = -1;
  if (list_ != nullptr) {
    if (cursorNode_ != nullptr) list_->RemoveObject(cursorNode_);
    if (textArea_ != nullptr) list_->RemoveObject(textArea_);
    HideMenuNodes(list_, 32);
    list_->Remove(0, kMatchAll);
  }
  panelState_ = -1;
  MenuScreen::DestroyTasks();
}

void ModeSelectScreen::SetDrawGroups(uint32_t bits, bool on) {
  if (on) drawGroups_ |= bits;
  else drawGroups_ &= ~bits;
}

// ---- phases ----

ModeSelectScreen* ModeSelectScreen::ScreenOf(TaskHandle* handle) {
  ScreenTaskData* data = DataOf(handle);
  return data != nullptr ? static_cast<ModeSelectScreen*>(data->screen) : nullptr;
}

void ModeSelectScreen::OpeningPhase(TaskHandle* handle) {
  ModeSelectScreen* screen = ScreenOf(handle);
  if (screen == nullptr) return;
  // The opening ends once the frame counter reaches kOpeningFrames (45). On that frame the
  // countdown resumes, the cursor item is highlighted and input turns on.
  const bool activate = DataOf(handle)->counter > kOpeningFrames - 1;
  if (activate) {
    screen->countdown_.SetPaused(false);
    if (screen->listBound_) {
      screen->listState_ = 2;
      screen->SetItemState(screen->items_[screen->cursor_], 2);
      AddMenuNode(screen->list_, screen->cursorNode_, 8);
    }
    screen->inputOn_ = 1;
  }
  // CommonUpdate runs before the phase changes, so input is already read on the activation frame.
  screen->CommonUpdate();
  if (activate) NextPhase(handle, &ModeSelectScreen::SelectingPhase);
  else CountFrame(handle);
}

void ModeSelectScreen::SelectingPhase(TaskHandle* handle) {
  ModeSelectScreen* screen = ScreenOf(handle);
  if (screen == nullptr) return;
  TaskCallback next = nullptr;
  // A decision is checked before the countdown, so a press on the frame time runs out goes
  // straight to leaving.
  if (screen->decided_) {
    screen->Decide();
    next = &ModeSelectScreen::LeavingPhase;
  } else if (screen->countdown_.IsActive() && screen->countdown_.GetRemaining() < 1) {
    // A time-out marks the screen decided without calling Decide. TimedOutPhase sees decided_ on
    // the next frame, calls Decide and leaves, so it lasts one frame.
    screen->decided_ = 1;
    PlayMenuSe(kSeDecide);
    screen->inputOn_ = 0;
    next = &ModeSelectScreen::TimedOutPhase;
  }
  screen->CommonUpdate();
  if (next != nullptr) NextPhase(handle, next);
  else CountFrame(handle);
}

void ModeSelectScreen::TimedOutPhase(TaskHandle* handle) {
  ModeSelectScreen* screen = ScreenOf(handle);
  if (screen == nullptr) return;
  const bool leave = screen->decided_ != 0;
  if (leave) screen->Decide();
  screen->CommonUpdate();
  if (leave) NextPhase(handle, &ModeSelectScreen::LeavingPhase);
  else CountFrame(handle);
}

void ModeSelectScreen::LeavingPhase(TaskHandle* handle) {
  ModeSelectScreen* screen = ScreenOf(handle);
  if (screen == nullptr) return;
  // After kLeavingFrames (15) counted frames the screen is finished and the task's phases end.
  const bool done = DataOf(handle)->counter > kLeavingFrames - 1;
  screen->CommonUpdate();
  if (done) {
    screen->finished_ = 1;
    EndPhases(handle);
  } else {
    CountFrame(handle);
  }
}

// ---- per frame ----

void ModeSelectScreen::ReadInput() {
  const uint32_t pressed = input_->Press();
  const uint32_t repeated = input_->Repeat();
  if (count_ > 0) {
    uint32_t d = pressed;
    if (repeated & 3) {
      // Held directions stop at the ends of the list; pressed ones wrap.
      if (cursor_ > 0 && (repeated & 1)) d |= repeated;
      if (cursor_ < count_ - 1 && (repeated & 2)) d |= repeated;
    }
    // Bit 0 moves up and bit 1 moves down, so with both set they cancel. Example with count_ 3:
    // cursor 0 pressing up gives -1, and (-1 % 3 + 3) % 3 = 2 wraps to the last item. Holding up
    // at cursor 0 adds no repeat, so the cursor stays put.
    int32_t next = cursor_ + ((d >> 1) & 1) - (d & 1);
    next = (next % count_ + count_) % count_;
    if (next != cursor_) {
      MoveListCursor(next);
      PlayMenuSe(kSeMove);
    }
  }
  const bool alternative = (setup_.flags & kModeAlternativeButtons) != 0;
  if (pressed & (alternative ? kAlternativeDecide : kDecideBits)) {
    decided_ = 1;
    PlayMenuSe(kSeDecide);
  }
  // Cancelling exists only with the alternative mapping.
  if (alternative && (pressed & kAlternativeCancel)) {
    cancelled_ = 1;
    PlayMenuSe(kSeCancel);
  }
}

void ModeSelectScreen::UpdatePanel() {
  if (!panelBound_) return;
  // Panel states 2 and 3 keep the text node from being added or removed again on every frame.
  const bool onEvent = count_ > 0 && items_[cursor_].kind == 3;
  if (onEvent && panelState_ != 2) {
    AddMenuNode(list_, panel_[kEventText], 32);
    panelState_ = 2;
  } else if (!onEvent && panelState_ != 3) {
    list_->RemoveObject(panel_[kEventText]);
    panelState_ = 3;
  }
  const EventData& data = EventData::Instance();
  const EventDate* date = data.GetDate();
  // Each date part is taken modulo 100 for two digits; for example a stored 123 shows 23.
  LayoutSetNumber(panel_[kEventDay], static_cast<uint32_t>(date->day % 100), 2, 2, false);
  LayoutSetNumber(panel_[kEventMonth], static_cast<uint32_t>(date->month % 100), 2, 2, false);
  LayoutSetNumber(panel_[kEventYear], static_cast<uint32_t>(date->year % 100), 2, 2, false);
  const uint8_t* entry = data.GetEntry(0);
  for (int32_t which = 0; which < 2; ++which) {
    LayoutNode* row = panel_[kEventRule]->GetChild(which);
    if (row == nullptr) continue;
    const int32_t count = data.GetRuleCount(0, which);
    for (int32_t i = 0; i < 5; ++i) {
      LayoutNode* icon = row->GetChild(i);
      if (icon == nullptr) continue;
      // Row 0 reads 16-byte rule items from offset 100 and row 1 from offset 216; for example row
      // 1, icon 2 reads at 248. Icons past the rule count, or without an entry, show frame 0.
      const int32_t frame = entry != nullptr && i < count ? RuleFrame(entry + (which == 0 ? 100 : 216) + 16 * i) : 0;
      icon->SetFrameInt(frame);
    }
  }
}

void ModeSelectScreen::CommonUpdate() {
  if (inputOn_) ReadInput();
  countdown_.Update();
  for (int32_t j = 0; j < count_; ++j) {
    ModeMenuItem& item = items_[j];
    if (item.state >= 0 && item.state <= 3) Place(item.menu->GetChild(item.state), kItemX, kItemTop + kItemStep * j);
  }
  Place(cursorNode_, kItemX, kItemTop + kItemStep * cursor_);
  UpdatePanel();
  // With no items, the kind of items_[0] is used, which defaults to 0.
  chosen_ = items_[count_ > 0 ? cursor_ : 0].kind;
  // Only list entries whose mask shares a bit with updateGroups_ are updated.
  list_->Update(updateGroups_, kMatchAny);
}

void ModeSelectScreen::Decide() {
  if (countdown_.IsActive() && countdown_.GetDisplay() != 1) countdown_.SetDisplay(1);
  countdown_.SetPaused(true);
  if (listBound_) {
    listState_ = 1;
    for (int32_t i = 0; i < count_; ++i) {
      // The cursor item keeps state 2 while every other item goes to state 1.
      if (i != cursor_) SetItemState(items_[i], 1);
    }
  }
  if (panelBound_) panelState_ = 1;
  SoundMixer::StopVoice(kMenuVoiceVoice);
  inputOn_ = 0;
}

void ModeSelectScreen::Render(RenderCore& core) {
  if (list_ == nullptr) return;
  RenderContext& context = core.GetCurrentContext();
  context.PushSortKey();
  // Two passes with their own sort keys: group bit 1 (the fade-in) first, then bits 0x3E for the
  // title (2), items and cursor (8), text (16) and panel (32). A bit cleared in either drawGroups_
  // or updateGroups_ hides its nodes.
  context.SetSortKey(0, 20, 0, 0);
  context.CommitSortKey();
  list_->Draw(core, drawGroups_ & updateGroups_ & 1, kMatchAny, kSortDepthDescending);
  context.SetSortKey(7, 29, 12, 0);
  context.CommitSortKey();
  list_->Draw(core, drawGroups_ & updateGroups_ & 0x3E, kMatchAny, kSortDepthDescending);
  // Popping and committing again restores whatever sort key was active before Render.
  context.PopSortKey();
  context.CommitSortKey();
}
