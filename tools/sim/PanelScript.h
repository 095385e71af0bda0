#pragma once
// A script that plays the simulated cabinet's control panel, so an unattended run can use the
// cabinet as a person would. One line per change:
//
//   <frame> <switch> press|release
//   <frame> <side>_CARD insert <16 characters of the card id>
//   <frame> <side>_CARD remove
//   scene <id>
//   nameentry <side>
//
// frame counts the panel's updates from 0 (one per game frame); switches are TEST, and per side
// (1P or 2P) COIN, START, SERVICE, UP, DOWN, LEFT, RIGHT, BUTTON1 to BUTTON6, written like
// "1P_START". A COIN press drops one coin. Blank lines and lines starting with '#' are skipped.
// Lines must be in frame order.
//
// "scene <id>" waits until the scene of that id starts (the game tells the script through
// NoteSceneStart); the frames of the lines after it count from that start, and their order
// starts over. Loading takes as many frames as the machine needs, so a script that waits for
// each screen presses its buttons on that screen whatever the machine's speed. A start the game
// reported before the script came to the wait counts, as long as it came after the previous
// wait's scene start; the lines after it then count from the frame the script came to the wait.
//
// "nameentry 1P" (or 2P) waits in the same way until the arcade starts that side's ranking name
// entry (the game tells the script through NoteNameEntryStart): the entry starts when a game
// ends, after a fight whose length the script cannot know.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Result.h"

struct PanelScriptEvent {
  enum Kind : int32_t {
    kPress = 0,
    kRelease = 1,
    kCardInsert = 2,
    kCardRemove = 3,
    kWaitScene = 4,
    kWaitNameEntry = 5,
  };

  int64_t frame = 0;     // for a wait: 0
  int32_t scene = -1;    // the scene a wait is for
  int32_t kind = kPress;
  int32_t side = 0;      // 0 for 1P, 1 for 2P; TEST is on 1P; the side a name entry wait is for
  uint32_t switches = 0; // SimJvsPanel switch bits of the side's word, 0 for TEST and cards
  bool test = false;
  bool coin = false;
  char card[16] = {};
};

// What the script holds down in one frame, and what it did in that frame.
struct PanelScriptState {
  uint32_t switches[2] = {};
  bool test = false;
  int32_t coins[2] = {};           // coins dropped this frame
  bool cardInserted[2] = {};       // the card set this frame (insert or remove)
  bool cardChanged[2] = {};
  char card[2][16] = {};
};

class PanelScript {
 public:
  static constexpr size_t kMaxBytes = 1 << 20;

  // kOk, or kErrBadData with the number of the first bad line (1-based) in *badLine.
  Result Parse(const char* text, size_t size, int32_t* badLine);
  // kErrOpenFailure when the file cannot be read, else Parse's result.
  Result Load(const std::string& path, int32_t* badLine);

  // Applies the lines of the next frame and returns the state they leave.
  const PanelScriptState& Step();
  // The game started the scene of `id`; it counts from the next Step on.
  void NoteSceneStart(int32_t id);
  // The arcade started the name entry of `side` (0 or 1); it counts from the next Step on.
  void NoteNameEntryStart(int32_t side);
  // The scene a wait holds the script at, -1 while none does.
  int32_t AwaitedScene() const;
  // The side whose name entry a wait holds the script for, -1 while none does.
  int32_t AwaitedNameEntry() const;
  const std::vector<PanelScriptEvent>& Events() const { return events_; }
  int64_t Frame() const { return frame_; }

 private:
  // Something the game told the script: a scene start (kWaitScene, the scene's id) or a name
  // entry start (kWaitNameEntry, the side), and the first frame that could see it.
  struct Noted {
    int32_t kind;
    int32_t id;
    int64_t frame;
  };

  // Passes the wait at next_ when its scene or name entry has started; false while it holds.
  bool PassWait();
  void Note(int32_t kind, int32_t id);

  std::vector<PanelScriptEvent> events_;
  size_t next_ = 0;
  int64_t frame_ = 0;
  int64_t anchor_ = 0;          // the frame the current block's frames count from
  std::vector<Noted> starts_;  // starts since the last passed wait, oldest first
  PanelScriptState state_;
};
