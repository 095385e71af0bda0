/*
 * Runs the three-letter ranking name entry one frame at a time. Start resets the entry and formats
 * the rank text. Update moves from Started to Entering and then acts on the rising switch bits,
 * using Select and Turn to work the symbol wheel. Finish swaps an empty or blocked name for a
 * default. displayName_ holds the letters, underscores and a blinking cursor column, and each
 * Update rewrites outputLine_ from the rank text and that name.
 */
#include "arcade/input/NameEntry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "arcade/input/CabinetInput.h"

namespace {

constexpr int32_t kBlinkPeriod = 16;
constexpr int32_t kBlinkHidden = 10;  // above this count the cursor symbol is blank

// Words no ranking shows: rude words, slurs, names of hate groups, and fillers.
constexpr const char* kBlockedWords[] = {
    "ASS", "FUK", "FUC", "FCK", "FUQ", "SEX", "CUM", "TIT", "DIK", "DIC", "COK", "FAG", "NIG", "KKK",
    "NAZ", "SS",  "SHT", "PIS", "WTF", "VAG", "ANL", "POO", "A",   "AA",  "AAA", "XX",  "XXX",
};
static_assert(sizeof(kBlockedWords) / sizeof(kBlockedWords[0]) == 27);

constexpr const char* kDefaultNames[] = {"BEK", "MOR"};  // even and odd draws

NameEntry::StartObserver startObserver = nullptr;

const char* OrdinalSuffix(int32_t place) {
  // 11, 12 and 13 take TH whatever their last digit: 12 gives 12TH, while 22 gives 22ND.
  if (place % 100 >= 11 && place % 100 <= 13) return "TH";
  switch (place % 10) {
    case 1: return "ST";
    case 2: return "ND";
    case 3: return "RD";
    default: return "TH";
  }
}

}  // namespace

NameEntry::NameEntry() { std::strcpy(displayName_, "___"); }

char NameEntry::WheelSymbol(int32_t position) {
  if (position == kDeleteSymbol) return kDeleteGlyph;
  if (position == kEndSymbol) return kEndGlyph;
  if (position >= kFirstLetter && position < kFirstLetter + 26) {
    return static_cast<char>('A' + position - kFirstLetter);
  }
  return '.';
}

bool NameEntry::IsBlocked(const char* name) {
  for (const char* word : kBlockedWords) {
    if (std::strcmp(name, word) == 0) return true;
  }
  return false;
}

void NameEntry::Start(int32_t player, int32_t place, int32_t time) {
  player_ = player;
  state_ = kNameEntryStarted;
  timeLeft_ = time;
  bonusMask_ = 0;
  blink_ = 0;
  letters_ = 0;
  wheel_ = kFirstLetter;
  name_[0] = 0;
  std::strcpy(displayName_, "___");
  rankText_[0] = 0;
  // Places outside 1-99 leave the rank text empty.
  if (place >= 1 && place <= 99) {
    std::snprintf(rankText_, sizeof(rankText_), "%d%s ", place, OrdinalSuffix(place));
  }
  FormatOutputLine();
  if (startObserver != nullptr) startObserver(player);
}

void NameEntry::SetStartObserver(StartObserver observer) { startObserver = observer; }

void NameEntry::Reset() {
  name_[0] = 0;
  letters_ = 0;
  wheel_ = kFirstLetter;
}

void NameEntry::FormatOutputLine() {
  // The name is padded to four columns: three letters plus the cursor column.
  std::snprintf(outputLine_, sizeof(outputLine_), "%s%-4s", rankText_, displayName_);
}

void NameEntry::Update(uint32_t rising) {
  if (state_ == kNameEntryIdle) return;
  if (state_ == kNameEntryStarted) {
    state_ = kNameEntryEntering;
  } else if (state_ == kNameEntryEntering) {
    // A time of exactly 0 ends the entry, and the check comes before the countdown, so a time of 1
    // takes input for one more frame and times out on the next.
    if (timeLeft_ == 0) {
      state_ = kNameEntryTimedOut;
      Finish();
      FormatOutputLine();
      return;
    }
    if (timeLeft_ > 0) --timeLeft_;  // a negative time never runs out
    blink_ = (blink_ + 1) % kBlinkPeriod;
    // Only one action per frame: a button press is handled before DOWN or UP are looked at.
    if ((rising & kCabinetButtons) != 0) {
      if (Select() != 0) {
        state_ = kNameEntryConfirmed;
        Finish();
      }
    } else if ((rising & kCabinetDown) != 0) {
      Turn(1);
    } else if ((rising & kCabinetUp) != 0) {
      Turn(-1);
    }
    if (state_ == kNameEntryEntering) {
      // The cursor column shows the wheel's symbol, blank on counts 11-15 of each 16-frame blink.
      displayName_[letters_] = blink_ > kBlinkHidden ? ' ' : WheelSymbol(wheel_);
    }
  }
  if (state_ == kNameEntryConfirmed || state_ == kNameEntryTimedOut) blink_ = 0;
  FormatOutputLine();
}

int32_t NameEntry::Select() {
  if (wheel_ == kEndSymbol) return 1;
  if (wheel_ == kDeleteSymbol) {
    // Deleting from "ABC" leaves the display "AB_" and the name "AB".
    if (letters_ > 0) {
      if (letters_ == kLetters) displayName_[kLetters] = 0;  // the cursor column goes
      displayName_[letters_ - 1] = '_';
      if (letters_ < kLetters) displayName_[letters_] = '_';
      --letters_;
      name_[letters_] = 0;
    }
    return 0;
  }
  const char symbol = WheelSymbol(wheel_);
  name_[letters_] = symbol;
  name_[letters_ + 1] = 0;
  displayName_[letters_] = symbol;
  // The bonus is given once per letter position, so deleting and retyping the same position earns
  // no more time.
  if ((bonusMask_ & (1 << letters_)) == 0) {
    timeLeft_ += kLetterBonusFrames;
    bonusMask_ |= 1 << letters_;
  }
  ++letters_;
  // After the third letter the wheel moves to the end symbol, and Turn then only switches between
  // delete and end.
  if (letters_ == kLetters) wheel_ = kEndSymbol;
  return 0;
}

void NameEntry::Turn(int32_t direction) {
  // A full name leaves two positions, delete and end; otherwise the whole wheel turns. The double
  // modulo wraps -1 to the last position.
  const int32_t n = letters_ == kLetters ? 2 : kWheelSize;
  wheel_ = static_cast<int8_t>(((wheel_ + direction) % n + n) % n);
}

void NameEntry::Finish() {
  // The name is empty when time runs out or the end symbol is chosen before any letter.
  if (name_[0] == 0 || IsBlocked(name_)) {
    std::strcpy(name_, kDefaultNames[std::rand() & 1]);
  }
  std::strcpy(displayName_, name_);
}
