#pragma once
// Entry of a ranking name: three letters picked on a symbol wheel with the player's switches
// within a time limit. Each new letter position gives extra time once. An empty name or a
// blocked word becomes one of two default names.
#include <cstdint>

enum NameEntryState : int32_t {
  kNameEntryIdle = 0,
  kNameEntryStarted = 1,
  kNameEntryEntering = 2,
  kNameEntryConfirmed = 3,
  kNameEntryTimedOut = 4,
};

class NameEntry {
 public:
  static constexpr int32_t kLetters = 3;
  static constexpr int32_t kWheelSize = 29;
  static constexpr int32_t kDeleteSymbol = 0;
  static constexpr int32_t kEndSymbol = 1;
  static constexpr int32_t kFirstLetter = 2;  // "A"
  static constexpr int32_t kLetterBonusFrames = 420;
  static constexpr int32_t kDefaultTime = 600;
  static constexpr char kDeleteGlyph = static_cast<char>(0x84);
  static constexpr char kEndGlyph = static_cast<char>(0x85);

  NameEntry();
  virtual ~NameEntry() = default;

  void Start(int32_t player, int32_t place, int32_t time);
  // One frame with the rising edges of the player's switch mask.
  void Update(uint32_t rising);
  // 1 when the end symbol was chosen.
  int32_t Select();
  void Turn(int32_t direction);
  void Finish();
  // Clears the entered name and puts the wheel on "A"; the state stays.
  void Reset();

  // The symbol of a wheel position (the delete and end glyphs, "A" to "Z", ".").
  static char WheelSymbol(int32_t position);
  // True when the name is one of the words the cabinet does not show.
  static bool IsBlocked(const char* name);

  // Told the player of every name entry as it starts (null: nobody). Tools that play the
  // running game, such as the simulated panel's script, install one before the game starts.
  using StartObserver = void (*)(int32_t player);
  static void SetStartObserver(StartObserver observer);

  int32_t GetState() const { return state_; }
  int32_t GetTimeLeft() const { return timeLeft_; }
  int32_t GetWheel() const { return wheel_; }
  int32_t GetLetterCount() const { return letters_; }
  const char* GetRankText() const { return rankText_; }
  const char* GetDisplayName() const { return displayName_; }
  const char* GetName() const { return name_; }
  // The rank text followed by the display name in four columns.
  const char* GetOutputLine() const { return outputLine_; }

 private:
  void FormatOutputLine();

  int32_t player_ = 0;
  int32_t state_ = kNameEntryIdle;
  int32_t timeLeft_ = kDefaultTime;
  int32_t bonusMask_ = 0;
  int32_t blink_ = 0;
  int32_t letters_ = 0;
  int8_t wheel_ = kFirstLetter;
  char rankText_[8] = {};
  char displayName_[kLetters + 2] = {};
  char name_[kLetters + 1] = {};
  char outputLine_[16] = {};
};
