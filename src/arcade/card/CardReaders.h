#pragma once
// The players' card readers (the first two card-reader devices of the JVS bus). A small state
// machine per player waits for a card, asks the reader for the card's key list and reads up to
// two 16-character data blocks; the result stays until the reader is stopped. The first block is
// the card identifier.
#include <cstdint>

class JvsCardReaderDevice;

enum CardRequestKind : int32_t {
  kCardStop = 0,
  kCardGiveBack = 1,
  kCardRead = 2,
  kCardReadAndHold = 3,
};

enum CardKind : int32_t {
  kCardNone = 0,
  kCardOther = 1,
  kCardTest = 2,
  kCardDevelop = 3,
  kCardBeta = 4,
  kCardGame = 5,
};

constexpr int32_t kCardBlockChars = 16;

struct CardReaderState {
  enum Mode : int32_t { kIdle = 0, kGivenBack = 1, kReading = 2 };
  enum State : int32_t { kStart = 0, kCardGivenBack = 1, kStatusAsked = 2, kReadingBlocks = 3,
                         kDone = 4 };

  int32_t request = kCardStop;
  int32_t mode = kIdle;
  int32_t state = kStart;
  uint8_t keyIndex = 0;
  uint8_t spare = 0;
  uint8_t keyCount = 0;
  uint8_t keys[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  char blocks[2][kCardBlockChars] = {};

  CardReaderState() { ClearResult(); }
  void ClearResult();
  // The kind of a finished read by the first characters of the card identifier.
  CardKind Kind() const;
};

class CardReaders {
 public:
  static CardReaders& Instance();

  // Card-reader devices among the first two (0, 1 or 2).
  int32_t GetCardReaderCount() const;
  CardKind GetCardKind(int32_t player) const;
  // 0 done or ignored; -1 for a player above 1, a kind above 3 or a missing reader.
  int32_t Request(int32_t player, int32_t kind);
  // Once per frame for both readers.
  void Update();
  // Every present reader idle, with the card given back.
  void ResetAll();
  const CardReaderState& State(int32_t player) const { return states_[player]; }

 private:
  static JvsCardReaderDevice* Reader(int32_t player);
  static void SetHold(JvsCardReaderDevice* device, bool hold);
  void ReadStep(int32_t player);
  void WatchRemoval(int32_t player);

  CardReaderState states_[2];
};

int32_t GetCardReaderCount();
int32_t GetCardKind(int32_t player);
