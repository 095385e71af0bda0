#pragma once
// A card request of the network service and the profile a loaded card carries. The card
// service fills these records from the service's replies; the character select copies a loaded
// profile into the side's PlayerSetup.
#include <cstdint>

#include "net/nesys/CardId.h"

enum NesysCardRequestKind : int32_t {
  kCardRequestCreate = 0,
  kCardRequestLoad = 1,
  kCardRequestSaveResult = 2,
  kCardRequestValue = 3,
  kCardRequestTransfer = 4,
  kCardRequestNone = 5,
};

enum NesysCardRequestState : int32_t {
  kCardRequestFree = 0,
  kCardRequestQueued = 1,
  kCardRequestSent = 2,
  kCardRequestDone = 3,
};

// Profile texts in memory, zero-terminated.
constexpr int kNesysProfileTextUnits = 64;

// The service's profile of a card, in the order of its 29 fields. Numbers and flags the game
// only hands on keep the service's numbering.
struct NesysCardProfile {
  int8_t character;                           // 1
  char16_t playerName[kNesysProfileTextUnits];  // 2
  char16_t guildName[kNesysProfileTextUnits];   // 3
  int16_t number4;
  int32_t number5;
  int16_t number6;
  int32_t number7;   // battle points
  int32_t number8;   // player points
  int32_t number9;   // class
  int32_t number10;  // results saved with flag 0 (wins)
  int32_t number11;  // results saved with flag 1 (losses)
  int32_t number12;
  char16_t title[kNesysProfileTextUnits];  // 13
  int16_t number14;
  int16_t number15;
  int8_t flags[12];  // flags 16 to 27 at index 0 to 11
  int32_t number28;
  int32_t number29;

  int8_t Flag(int number) const { return flags[number - 16]; }
  // Every number and flag zero, texts empty.
  void Clear();
};

// A player's result after a networked battle, sent as one line of 18 fields.
struct NesysPlayResult {
  static constexpr int32_t kTextBytes = 64;
  int32_t saveKey;          // field 1
  char text[kTextBytes];    // field 2, single-byte text
  int8_t resultFlag;        // field 3: 0 or 1
  int32_t numbersA[4];      // fields 4-7; the first is the location id when 0 at request time
  int8_t field8;            // field 8
  int32_t numbersB[10];     // fields 9-18

  // Fields 4-7 and 9-18 by their number in the line.
  int32_t Field(int32_t number) const;
  void Clear();
};

// One request of the card service: what was asked and what the service answered.
struct NesysCardRequest {
  int32_t state;  // NesysCardRequestState
  int32_t kind;   // NesysCardRequestKind
  CardId card;
  int32_t value1;  // of the reply; 0 after a failed load
  int32_t value2;
  int32_t error;   // 0 success, 1-18 card errors
  int32_t status;  // the service's status code of the reply (1 success)
  NesysCardProfile profile;
  uint8_t createValue;
  int32_t saveValue;  // -1 none
  NesysPlayResult playResult;
  CardId secondCard;  // transfer: the new card
  int32_t value;

  // Card cleared, free, kind none, values and error 0, status 1, empty profile, create value
  // 0, save value -1, empty play result, second card cleared, value 1.
  void Reset();
};
