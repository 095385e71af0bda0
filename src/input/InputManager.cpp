/*
 * Builds each player's game words on every Update. Pad bits from PadDevice go through the player's
 * 32-entry map, and the player's twelve keys on keyboard 0 are ORed into bits 0-11. The pressed
 * and released words are then derived from the previous held word. After that, the recorder either
 * overwrites the words with a played-back frame or stores them. Initialize must run first, because
 * it sets the keyboard pointer and the maps and enables Update.
 */
#include "input/InputManager.h"

#include <cstring>

#include "input/InputRecorder.h"
#include "input/KeyCodes.h"
#include "input/KeyboardDevice.h"
#include "input/PadDevice.h"

namespace {

// Pad bits 0-3 and 4-7 are the two copies of the directions; 9 is start; 16-21 buttons 1-6.
constexpr uint32_t kDefaultMap[32] = {
    0x1, 0x2, 0x4, 0x8, 0x1, 0x2, 0x4, 0x8, 0, 0x400, 0, 0, 0, 0, 0, 0,
    0x10, 0x20, 0x40, 0x80, 0x100, 0x200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

// The keys of each player in the order of game bits 0-11.
constexpr int kPlayerKeys[InputManager::kPlayers][InputManager::kKeysPerPlayer] = {
    {KeyLetter('W'), KeyLetter('Z'), KeyLetter('A'), KeyLetter('S'), KeyLetter('F'), KeyLetter('G'),
     KeyLetter('H'), KeyLetter('V'), KeyLetter('B'), KeyLetter('N'), kKeySpace, kKeyReturn},
    {kKeyUp, kKeyDown, kKeyLeft, kKeyRight, KeyPad(4), KeyPad(5), KeyPad(6), KeyPad(1), KeyPad(2),
     KeyPad(3), kKeyPadAdd, kKeyPadEnter},
};

// Twelve bits per player let both players share bits 0-23 of one recorder word, so only the twelve
// low game bits of each player survive recording and playback.
constexpr uint32_t kRecordedBits = 0xFFF;

// ORs together the map entries of every set pad bit. For example, pad bits 0x10001 (bits 0 and 16)
// give 0x1 | 0x10 = 0x11 under the default map.
uint32_t MapBits(const uint32_t map[32], uint32_t padBits) {
  uint32_t bits = 0;
  for (int bit = 0; bit < 32; ++bit) {
    if (padBits & (1u << bit)) bits |= map[bit];
  }
  return bits;
}

}  // namespace

InputManager& InputManager::Instance() {
  static InputManager manager;
  return manager;
}

void InputManager::Initialize() {
  keyboard_ = &KeyboardDevice::Instance();
  // Every player starts from the same default map, and SetMapping then changes single entries.
  for (int player = 0; player < kPlayers; ++player) std::memcpy(buttonMap_[player], kDefaultMap, sizeof kDefaultMap);
  enabled_ = true;
}

void InputManager::UpdatePlayer(int player) {
  const PadDevice& pad = PadDevice::Instance();
  uint32_t bits = MapBits(buttonMap_[player], pad.GetHeld(player));
  uint32_t repeat = MapBits(buttonMap_[player], pad.GetRepeat(player));
  for (int key = 0; key < kKeysPerPlayer; ++key) {
    // Reads keyboard 0 through the pointer that Initialize sets. A keyboard that was not read this
    // frame contributes 0.
    const uint8_t state = keyboard_->GetKeyState(0, kPlayerKeys[player][key]);
    if (state & KeyboardDevice::kHeld) bits |= 1u << key;
    if (state & KeyboardDevice::kRepeat) repeat |= 1u << key;
  }
  Words& words = players_[player];
  // The edges compare against last frame's held word, so they must be computed before held is
  // overwritten. For example, held 0x5 followed by 0x6 gives pressed 0x2 and released 0x1.
  words.pressed = bits & ~words.held;
  words.released = words.held & ~bits;
  words.held = bits;
  words.repeat = repeat;
}

// Playback replaces the words with the recorded ones; recording appends them.
void InputManager::ApplyRecorder() {
  InputRecorder& recorder = InputRecorder::Instance();
  if (recorder.GetMode() == InputRecorder::kPlayback) {
    uint32_t channels[4];
    recorder.ReadFrame(channels);
    for (int player = 0; player < kPlayers; ++player) {
      // Player 0 sits in bits 0-11 and player 1 in bits 12-23. For example, a channel 0 word of
      // 0x00A003 gives player 0 held 0x003 and player 1 held 0x00A.
      const int shift = 12 * player;
      Words& words = players_[player];
      words.held = (channels[0] >> shift) & kRecordedBits;
      words.pressed = (channels[1] >> shift) & kRecordedBits;
      words.released = (channels[2] >> shift) & kRecordedBits;
      words.repeat = (channels[3] >> shift) & kRecordedBits;
    }
  } else if (recorder.GetMode() == InputRecorder::kRecord) {
    uint32_t channels[4] = {};
    for (int player = 0; player < kPlayers; ++player) {
      const int shift = 12 * player;
      const Words& words = players_[player];
      channels[0] |= (words.held & kRecordedBits) << shift;
      channels[1] |= (words.pressed & kRecordedBits) << shift;
      channels[2] |= (words.released & kRecordedBits) << shift;
      channels[3] |= (words.repeat & kRecordedBits) << shift;
    }
    recorder.WriteFrame(channels);
  }
}

void InputManager::Update() {
  if (!enabled_) return;
  for (int player = 0; player < kPlayers; ++player) UpdatePlayer(player);
  // The recorder runs only after both players are updated, so a recorded frame holds both sides of
  // the same frame, and playback replaces the live words entirely.
  ApplyRecorder();
}

const InputManager::Words* InputManager::PlayerWords(int player) const {
  // Only players 0 and 1 exist; any other index makes the getters below return 0.
  return (player == 0 || player == 1) ? &players_[player] : nullptr;
}

uint32_t InputManager::GetHeld(int player) const {
  const Words* words = PlayerWords(player);
  return words != nullptr ? words->held : 0;
}

uint32_t InputManager::GetPressed(int player) const {
  const Words* words = PlayerWords(player);
  return words != nullptr ? words->pressed : 0;
}

uint32_t InputManager::GetReleased(int player) const {
  const Words* words = PlayerWords(player);
  return words != nullptr ? words->released : 0;
}

uint32_t InputManager::GetRepeat(int player) const {
  const Words* words = PlayerWords(player);
  return words != nullptr ? words->repeat : 0;
}

uint32_t InputManager::GetMapping(int player, int padBit) const {
  if (player < 0 || player >= kPlayers || padBit < 0 || padBit >= 32) return 0;
  return buttonMap_[player][padBit];
}

int InputManager::GetReadLevel(int player) const {
  // An unknown player gets -1, the same value as the default read level.
  return (player == 0 || player == 1) ? readLevels_[player] : -1;
}

void InputManager::SetMapping(int player, int padBit, uint32_t gameBits) {
  if (player < 0 || player >= kPlayers || padBit < 0 || padBit >= 32) return;
  buttonMap_[player][padBit] = gameBits;
}

void InputManager::SetReadLevel(int player, int level) {
  // -1 sets both sides at once, for example to silence every reader below a level on either side.
  if (player == -1) {
    readLevels_[0] = level;
    readLevels_[1] = level;
  } else if (player == 0 || player == 1) {
    readLevels_[player] = level;
  }
}
