/*
 * Maps one side onto a card reader and turns the reader's shared state into the four statuses the
 * card session waits on. Open must come first: Close, SetEnabled, Poll and IsValidCard return
 * early while active is 0. Digits reads the reader state for whatever readerIndex holds.
 */
#include "menu/CardReaderUse.h"

#include "arcade/card/CardReaders.h"

bool CardReaderUse::Open(int32_t index) {
  readerCount = GetCardReaderCount();
  if (index < 0 || index >= readerCount) return false;
  readerIndex = index;
  active = 1;
  status = kReaderNoCard;
  // Only indexes 0 and 1 get a read-and-hold request; a higher valid index still opens, but
  // without a request.
  if (index <= 1) CardReaders::Instance().Request(index, kCardReadAndHold);
  return true;
}

void CardReaderUse::Close() {
  if (active == 0) return;
  active = 0;
  // Stop is sent only while the reader has not reached kDone.
  if (CardReaders::Instance().State(readerIndex).state != CardReaderState::kDone) {
    CardReaders::Instance().Request(readerIndex, kCardStop);
  }
}

void CardReaderUse::SetEnabled(bool on) {
  if (active == 0) return;
  CardReaders::Instance().Request(readerIndex, on ? kCardGiveBack : kCardStop);
}

void CardReaderUse::Poll() {
  if (active == 0) return;
  switch (CardReaders::Instance().State(readerIndex).state) {
    case CardReaderState::kStart: status = kReaderNoCard; break;
    case CardReaderState::kCardGivenBack: status = kReaderGivenBack; break;
    case CardReaderState::kStatusAsked:
    // The status query and block reading both count as reading, so the session sees a single
    // in-progress status.
    case CardReaderState::kReadingBlocks: status = kReaderReading; break;
    case CardReaderState::kDone: status = kReaderCardRead; break;
    default: break;  // a state the session does not know keeps the last status
  }
}

bool CardReaderUse::IsValidCard() const {
  if (active == 0) return false;
  const CardReaderState& state = CardReaders::Instance().State(readerIndex);
  // A done read with keyCount 0 is rejected before the card kind is looked up.
  if (state.state != CardReaderState::kDone || state.keyCount == 0) return false;
  const int32_t kind = GetCardKind(readerIndex);
  return kind == kCardBeta || kind == kCardGame;
}

const char* CardReaderUse::Digits() const {
  return CardReaders::Instance().State(readerIndex).blocks[0];
}
