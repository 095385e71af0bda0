/*
 * Runs each player's card reader as a small state machine over the JVS reader devices. Request
 * records what a player wants (a read, a read that holds the card, giving the card back, or
 * stopping) and sets the reader's hold output to match. Update advances each player's read by one
 * device request at a time, watches a given-back card for removal, and empties the result while a
 * player sits at the start state. Kind derives a card kind from a finished read's first block.
 */
#include "arcade/card/CardReaders.h"

#include <cstring>

#include "arcade/jvs/JvsCardReaderDevice.h"
#include "arcade/jvs/JvsManager.h"

namespace {

constexpr uint8_t kReadKeyList = 1;
constexpr uint8_t kReadKeyArea = 2;
constexpr int kMaxKeys = 2;

}  // namespace

// Filling keys with 0xFF makes the first key read 0xFFFFFFFF, which Kind takes as no card; the
// blocks become '0' characters.
void CardReaderState::ClearResult() {
  keyIndex = 0;
  keyCount = 0;
  std::memset(keys, 0xFF, sizeof(keys));
  std::memset(blocks, '0', sizeof(blocks));
}

CardKind CardReaderState::Kind() const {
  uint32_t key0;
  std::memcpy(&key0, keys, sizeof(key0));
  if (state != kDone || key0 == 0xFFFFFFFFu) return kCardNone;
  const char* id = blocks[0];
  // The first block's leading characters decide: "200" develop, "201" beta, "202" game, any other
  // "20x" none, "99" test, anything else other.
  if (id[0] == '2' && id[1] == '0') {
    if (id[2] == '0') return kCardDevelop;
    if (id[2] == '1') return kCardBeta;
    if (id[2] == '2') return kCardGame;
    return kCardNone;
  }
  if (id[0] == '9' && id[1] == '9') return kCardTest;
  return kCardOther;
}

CardReaders& CardReaders::Instance() {
  static CardReaders readers;
  return readers;
}

// Any player but 0 or 1 gets null, and each caller here treats null as no reader.
JvsCardReaderDevice* CardReaders::Reader(int32_t player) {
  return player == 0 || player == 1 ? JvsManager::GetCardReader(player) : nullptr;
}

// Only the hold bit changes; the other wanted output bits are written back as they were.
void CardReaders::SetHold(JvsCardReaderDevice* device, bool hold) {
  const uint8_t wanted = device->GetOutputWanted();
  device->SetOutputWanted(hold ? wanted | JvsCardReaderDevice::kHoldCard
                               : wanted & ~JvsCardReaderDevice::kHoldCard);
}

int32_t CardReaders::GetCardReaderCount() const {
  return (Reader(0) != nullptr ? 1 : 0) + (Reader(1) != nullptr ? 1 : 0);
}

CardKind CardReaders::GetCardKind(int32_t player) const {
  if (player < 0 || player > 1) return kCardNone;
  return states_[player].Kind();
}

int32_t CardReaders::Request(int32_t player, int32_t kind) {
  JvsCardReaderDevice* device = Reader(player);
  // Returns -1 for no reader or for a kind outside kCardStop..kCardReadAndHold. Every other call
  // returns 0, including a give-back that does nothing.
  if (device == nullptr || kind < kCardStop || kind > kCardReadAndHold) return -1;
  CardReaderState& st = states_[player];
  switch (kind) {
    case kCardStop:
      st.request = kCardStop;
      st.state = CardReaderState::kStart;
      st.mode = CardReaderState::kIdle;
      SetHold(device, false);
      break;
    case kCardGiveBack:
      // A give-back is ignored while stopped or with no card present, leaving state and mode
      // unchanged.
      if (st.request == kCardStop ||
          (device->GetInput() & JvsCardReaderDevice::kCardPresent) == 0) {
        break;
      }
      // The kGivenBack mode makes Update watch for removal, and the kCardGivenBack state makes it
      // clear the result each frame.
      st.state = CardReaderState::kCardGivenBack;
      st.mode = CardReaderState::kGivenBack;
      SetHold(device, false);
      break;
    default:
      // A new read starts from an empty result: the per-frame clearing comes only after the
      // first read step has moved the state on, so a one-key card would keep the previous
      // card's second block.
      st.ClearResult();
      st.request = kind;
      st.state = CardReaderState::kStart;
      st.mode = CardReaderState::kReading;
      SetHold(device, kind == kCardReadAndHold);
      break;
  }
  return 0;
}

// Once the card given back has been taken, the stored request starts again for the next card.
void CardReaders::WatchRemoval(int32_t player) {
  JvsCardReaderDevice* device = Reader(player);
  if (device == nullptr) return;
  // The card counts as taken only when both the inserted and present bits are clear. The stored
  // request then starts again, or stops the reader if it was kCardStop.
  const uint8_t card = JvsCardReaderDevice::kCardInserted | JvsCardReaderDevice::kCardPresent;
  if ((device->GetInput() & card) == 0) Request(player, states_[player].request);
}

void CardReaders::ReadStep(int32_t player) {
  JvsCardReaderDevice* device = Reader(player);
  if (device == nullptr) return;
  CardReaderState& st = states_[player];
  // A plain read needs the card inserted; the holding kinds also need it present. Losing it sends
  // the read back to kStart, whose result Update then clears.
  const uint8_t needed =
      st.request == kCardRead
          ? JvsCardReaderDevice::kCardInserted
          : JvsCardReaderDevice::kCardInserted | JvsCardReaderDevice::kCardPresent;
  if ((device->GetInput() & needed) != needed) {
    st.state = CardReaderState::kStart;
    return;
  }
  JvsCardRequest& game = device->GameRequest();
  st.keyCount = game.result;
  // keyCount above follows the device's result on every call, even while the reader is busy and
  // the state cannot move.
  if (game.kind != 0 || game.step != 0) return;  // the reader is still busy

  switch (st.state) {
    case CardReaderState::kStart:
      game.kind = kReadKeyList;
      device->SetBusyTime(0.0f);
      st.state = CardReaderState::kStatusAsked;
      break;
    case CardReaderState::kStatusAsked:
      // No keys, or a failed status, ends the read with zeroed keys and the blocks left as '0'
      // characters.
      if (game.result == 0 || game.status != 0) {
        st.state = CardReaderState::kDone;
        std::memset(st.keys, 0, sizeof(st.keys));
        break;
      }
      game.keyIndex = 0;
      game.kind = kReadKeyArea;
      device->SetBusyTime(0.0f);
      st.state = CardReaderState::kReadingBlocks;
      st.keyIndex = 0;
      // Each key takes 4 bytes, and at most two are kept: a result of 3 copies 8 bytes.
      std::memcpy(st.keys, game.KeyArea(0), 4 * (game.result < kMaxKeys ? game.result : kMaxKeys));
      break;
    case CardReaderState::kReadingBlocks:
      if (game.status != 0) {
        std::memset(st.blocks[st.keyIndex], '0', kCardBlockChars);
      } else {
        std::memcpy(st.blocks[st.keyIndex], game.KeyArea(2), kCardBlockChars);
      }
      // A second block is read only when exactly two keys were found; one or three keys end the
      // read after the first block.
      if (st.keyCount == 2 && st.keyIndex == 0) {
        game.keyIndex = 1;
        game.kind = kReadKeyArea;
        device->SetBusyTime(0.0f);
        st.keyIndex = 1;
      } else {
        st.state = CardReaderState::kDone;
      }
      break;
    default:
      break;
  }
}

// The clearing comes last, so a state set back to kStart by WatchRemoval or ReadStep has its
// result emptied in the same frame.
void CardReaders::Update() {
  for (int32_t player = 0; player < 2; ++player) {
    CardReaderState& st = states_[player];
    if (st.mode == CardReaderState::kGivenBack) WatchRemoval(player);
    if (st.mode == CardReaderState::kReading) ReadStep(player);
    if (st.state == CardReaderState::kStart || st.state == CardReaderState::kCardGivenBack) {
      st.ClearResult();
    }
  }
}

// Players without a reader are skipped and keep their state.
void CardReaders::ResetAll() {
  for (int32_t player = 0; player < 2; ++player) {
    JvsCardReaderDevice* device = Reader(player);
    if (device == nullptr) continue;
    CardReaderState& st = states_[player];
    st.request = kCardStop;
    st.mode = CardReaderState::kIdle;
    st.state = CardReaderState::kStart;
    SetHold(device, false);
  }
}

int32_t GetCardReaderCount() { return CardReaders::Instance().GetCardReaderCount(); }

int32_t GetCardKind(int32_t player) { return CardReaders::Instance().GetCardKind(player); }
