#pragma once
// One side's use of its card reader: opens the reader with a read-and-hold request and turns the
// reader's state into the few statuses the card session waits on.
#include <cstdint>

enum CardReaderStatus : int32_t {
  kReaderNoCard = 0,
  kReaderReading = 1,
  kReaderCardRead = 2,
  kReaderGivenBack = 3,
};

class CardReaderUse {
 public:
  // False when the reader index is not below the number of readers found.
  bool Open(int32_t readerIndex);
  void Close();
  // On gives the card back (the reader reads again once it was taken out and put in); off stops
  // the reader.
  void SetEnabled(bool on);
  void Poll();
  // A finished read of a card block of the BETA or GAME kind.
  bool IsValidCard() const;
  // The 16 characters of the card identifier read.
  const char* Digits() const;

  int32_t active = 0;
  int32_t readerCount = 0;
  int32_t readerIndex = 0;
  int32_t status = kReaderNoCard;
};
