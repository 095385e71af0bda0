/*
 * Parses panel script text into a list of events and plays them back one game frame at a time.
 * Parse checks every line and the frame order, and keeps the events only when all lines are good.
 * Step applies each event whose frame has come and holds at a wait until PassWait finds a matching
 * start reported through NoteSceneStart or NoteNameEntryStart. Frames after a passed wait are
 * offset by anchor_, the frame in which that wait was passed.
 */
#include "tools/sim/PanelScript.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/system/DebugOutput.h"
#include "tools/sim/SimJvsPanel.h"

namespace {

struct SwitchName {
  const char* name;
  uint32_t bits;
};

// BUTTON2 to BUTTON6 take the bits below BUTTON1's, one lower per button, so BUTTON3 is kButton1
// >> 2.
const SwitchName kSwitches[] = {
    {"START", SimJvsPanel::kStart},        {"SERVICE", SimJvsPanel::kService},
    {"UP", SimJvsPanel::kUp},              {"DOWN", SimJvsPanel::kDown},
    {"LEFT", SimJvsPanel::kLeft},          {"RIGHT", SimJvsPanel::kRight},
    {"BUTTON1", SimJvsPanel::kButton1},    {"BUTTON2", SimJvsPanel::kButton1 >> 1},
    {"BUTTON3", SimJvsPanel::kButton1 >> 2}, {"BUTTON4", SimJvsPanel::kButton1 >> 3},
    {"BUTTON5", SimJvsPanel::kButton1 >> 4}, {"BUTTON6", SimJvsPanel::kButton1 >> 5},
};

bool ParseFrame(const std::string& word, int64_t* frame) {
  // At most 12 decimal digits and no sign, so the value stays below 10^12 and cannot overflow
  // int64_t; an empty word fails.
  if (word.empty() || word.size() > 12) return false;
  int64_t value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  *frame = value;
  return true;
}

// "1P_START", "2P_CARD", "TEST".
bool ParseSwitch(const std::string& word, PanelScriptEvent* event, bool* card) {
  *card = false;
  if (word == "TEST") {
    event->test = true;
    return true;
  }
  if (word.size() < 4 || (word.compare(0, 3, "1P_") != 0 && word.compare(0, 3, "2P_") != 0)) {
    return false;
  }
  event->side = word[0] == '1' ? 0 : 1;
  const std::string name = word.substr(3);
  if (name == "CARD") {
    *card = true;
    return true;
  }
  // COIN carries no switch bits, so its press only counts a coin and its release changes nothing
  // held.
  if (name == "COIN") {
    event->coin = true;
    return true;
  }
  for (const SwitchName& s : kSwitches) {
    if (name == s.name) {
      event->switches = s.bits;
      return true;
    }
  }
  return false;
}

// "scene <id>": the id is a scene table index, a few digits.
bool ParseWait(const std::string& line, PanelScriptEvent* event) {
  std::istringstream words(line);
  std::string keyword, id, extra;
  if (!(words >> keyword >> id) || keyword != "scene" || (words >> extra)) return false;
  int64_t value = 0;
  // Four digits at most keeps the cast to int32_t exact; "scene 12" gives a kWaitScene event for
  // scene 12, and any extra word fails.
  if (id.size() > 4 || !ParseFrame(id, &value)) return false;
  event->kind = PanelScriptEvent::kWaitScene;
  event->scene = static_cast<int32_t>(value);
  return true;
}

// "nameentry 1P" or "nameentry 2P".
bool ParseNameEntryWait(const std::string& line, PanelScriptEvent* event) {
  std::istringstream words(line);
  std::string keyword, side, extra;
  if (!(words >> keyword >> side) || keyword != "nameentry" || (words >> extra)) return false;
  if (side != "1P" && side != "2P") return false;
  event->kind = PanelScriptEvent::kWaitNameEntry;
  event->side = side == "1P" ? 0 : 1;
  return true;
}

bool IsWait(const PanelScriptEvent& event) {
  return event.kind == PanelScriptEvent::kWaitScene || event.kind == PanelScriptEvent::kWaitNameEntry;
}

bool ParseLine(const std::string& line, PanelScriptEvent* event) {
  const size_t first = line.find_first_not_of(" \t");
  // The trailing space in the prefix matters: a line starting "scenery" falls through to the frame
  // form and fails there.
  if (first != std::string::npos && line.compare(first, 6, "scene ") == 0) {
    return ParseWait(line, event);
  }
  if (first != std::string::npos && line.compare(first, 10, "nameentry ") == 0) {
    return ParseNameEntryWait(line, event);
  }
  std::istringstream words(line);
  std::string frame, name, action, id, extra;
  // A frame line has three words and an optional fourth, which only a card insert may use.
  if (!(words >> frame >> name >> action)) return false;
  words >> id;
  if (words >> extra) return false;
  if (!ParseFrame(frame, &event->frame)) return false;
  bool card = false;
  if (!ParseSwitch(name, event, &card)) return false;
  if (card) {
    if (action == "remove" && id.empty()) {
      event->kind = PanelScriptEvent::kCardRemove;
      return true;
    }
    // The card id must be exactly as long as the card field (16 characters), all printable ASCII
    // without space; it is copied without a terminator.
    if (action != "insert" || id.size() != sizeof event->card) return false;
    for (char c : id) {
      if (c < 0x21 || c > 0x7E) return false;
    }
    event->kind = PanelScriptEvent::kCardInsert;
    std::memcpy(event->card, id.data(), sizeof event->card);
    return true;
  }
  if (!id.empty()) return false;
  if (action == "press") {
    event->kind = PanelScriptEvent::kPress;
  } else if (action == "release") {
    event->kind = PanelScriptEvent::kRelease;
  } else {
    return false;
  }
  return true;
}

}  // namespace

Result PanelScript::Parse(const char* text, size_t size, int32_t* badLine) {
  // Every call also resets playback, so a script that is parsed again plays from its start.
  events_.clear();
  next_ = 0;
  frame_ = 0;
  anchor_ = 0;
  starts_.clear();
  state_ = PanelScriptState();
  if (badLine != nullptr) *badLine = 0;
  if (size > kMaxBytes) return kErrBadData;
  int32_t number = 0;
  size_t at = 0;
  int64_t last = 0;
  while (at < size) {
    const char* end = static_cast<const char*>(std::memchr(text + at, '\n', size - at));
    const size_t length = end != nullptr ? static_cast<size_t>(end - (text + at)) : size - at;
    std::string line(text + at, length);
    at += length + 1;
    // number counts every line, blank and comment lines included, so *badLine matches the file's
    // own line numbers.
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    PanelScriptEvent event;
    const bool parsed = ParseLine(line, &event);
    const bool wait = parsed && IsWait(event);
    // "100 1P_START press", "scene 3", "10 1P_START release" is valid because last drops back to 0
    // after the wait; without the wait, the 10 after 100 would fail.
    if (!parsed || (!wait && event.frame < last)) {
      // A failed parse leaves no events, so Step plays nothing rather than part of a script.
      events_.clear();
      if (badLine != nullptr) *badLine = number;
      return kErrBadData;
    }
    // The frames after a wait count from the start it waited for.
    last = wait ? 0 : event.frame;
    events_.push_back(event);
  }
  return kOk;
}

Result PanelScript::Load(const std::string& path, int32_t* badLine) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return kErrOpenFailure;
  std::string text;
  char buffer[4096];
  while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
    text.append(buffer, static_cast<size_t>(file.gcount()));
    // Stops once the text outgrows kMaxBytes, so a huge file is never read whole.
    if (text.size() > kMaxBytes) return kErrBadData;
  }
  return Parse(text.data(), text.size(), badLine);
}

const PanelScriptState& PanelScript::Step() {
  // Coin counts and card changes describe only this frame, so they are cleared on each Step; held
  // switches, test and inserted cards carry over.
  for (int side = 0; side < 2; ++side) {
    state_.coins[side] = 0;
    state_.cardChanged[side] = false;
  }
  while (next_ < events_.size()) {
    // An unpassed wait stops all later lines; a passed one moves on at once, so lines at frame 0
    // after it play in this same Step.
    if (IsWait(events_[next_])) {
      if (!PassWait()) break;
      continue;
    }
    // A line is due when anchor_ plus its frame is at most frame_; every due line plays, so lines
    // sharing a frame all take effect together and their coins add up.
    if (anchor_ + events_[next_].frame > frame_) break;
    const PanelScriptEvent& event = events_[next_++];
    const int side = event.side;
    switch (event.kind) {
      case PanelScriptEvent::kPress:
        if (event.test) state_.test = true;
        if (event.coin) ++state_.coins[side];
        state_.switches[side] |= event.switches;
        break;
      case PanelScriptEvent::kRelease:
        if (event.test) state_.test = false;
        state_.switches[side] &= ~event.switches;
        break;
      case PanelScriptEvent::kCardInsert:
        state_.cardInserted[side] = true;
        state_.cardChanged[side] = true;
        std::memcpy(state_.card[side], event.card, sizeof event.card);
        break;
      default:
        state_.cardInserted[side] = false;
        state_.cardChanged[side] = true;
        break;
    }
  }
  // frame_ advances after the lines play, so the first Step plays the lines at frame 0.
  ++frame_;
  return state_;
}

bool PanelScript::PassWait() {
  const PanelScriptEvent& wait = events_[next_];
  const int32_t id = wait.kind == PanelScriptEvent::kWaitScene ? wait.scene : wait.side;
  for (size_t i = 0; i < starts_.size(); ++i) {
    // The oldest matching start is taken: a scene wait compares scene ids, and a name entry wait
    // compares sides.
    if (starts_[i].kind != wait.kind || starts_[i].id != id) continue;
    // A start is noted after the frame's panel update, so this is the first frame that can
    // answer it (or a later one when earlier lines were still to be played).
    anchor_ = frame_;
    // Whoever reads the run's snapshots learns which of them show the awaited screen: the
    // frame of the start itself, which is earlier than this one when the screen had started
    // before the script came to its wait.
    if (wait.kind == PanelScriptEvent::kWaitScene) {
      char line[96];
      std::snprintf(line, sizeof line, "panel script: scene %d started at frame %lld\n", id,
                    static_cast<long long>(starts_[i].frame));
      platform::OutputDebugString(line);
    }
    // The start that was used and every older one are dropped, so none of them can pass a later
    // wait.
    starts_.erase(starts_.begin(), starts_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    ++next_;
    return true;
  }
  return false;
}

void PanelScript::Note(int32_t kind, int32_t id) {
  // Only starts after the last passed wait can pass a later one; a run that never waits keeps
  // few of them.
  constexpr size_t kKept = 256;
  // When the list is full, the oldest start is dropped, so a wait can pass only on one of the last
  // 256 starts.
  if (starts_.size() >= kKept) starts_.erase(starts_.begin());
  starts_.push_back(Noted{kind, id, frame_});
}

void PanelScript::NoteSceneStart(int32_t id) { Note(PanelScriptEvent::kWaitScene, id); }

void PanelScript::NoteNameEntryStart(int32_t side) { Note(PanelScriptEvent::kWaitNameEntry, side); }

int32_t PanelScript::AwaitedScene() const {
  if (next_ >= events_.size() || events_[next_].kind != PanelScriptEvent::kWaitScene) return -1;
  return events_[next_].scene;
}

int32_t PanelScript::AwaitedNameEntry() const {
  if (next_ >= events_.size() || events_[next_].kind != PanelScriptEvent::kWaitNameEntry) return -1;
  return events_[next_].side;
}
