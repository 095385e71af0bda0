/*
 * Implements the battle's card service on top of the NesysAdapter singleton. Results and value
 * updates are queued to the adapter's card service, their progress is polled by card, and Release
 * resets a card's finished request. Each card call first checks that the adapter has started. When
 * it has not, queuing answers 1 (refused), status answers done with a connection error, and
 * Release does nothing.
 */
#include "net/nesys/NesysNetCardService.h"

#include "arcade/ArcadeSystem.h"
#include "net/nesys/NesysAdapter.h"

// Starts from Clear, so every field not set here keeps Clear's value. flag is narrowed to 8 bits,
// and finishKinds and battleTime to 32-bit integers.
NesysPlayResult MakeNesysPlayResult(const NetPlayResult& result) {
  NesysPlayResult play;
  play.Clear();
  play.saveKey = result.kind;
  play.resultFlag = static_cast<int8_t>(result.flag);
  play.numbersA[1] = result.won;
  play.numbersA[2] = result.battlePoints;
  play.numbersA[3] = result.opponentCharacter;
  play.numbersB[0] = static_cast<int32_t>(result.finishKinds);
  play.numbersB[1] = static_cast<int32_t>(result.battleTime);
  play.numbersB[2] = result.opponentClass;
  play.numbersB[7] = result.playerClass;
  return play;
}

int32_t NesysNetCardService::IsOnline() {
  return NesysAdapter::Instance().GetState() == kNesysOnline ? 1 : 0;
}

// The card service answers 0 accepted, 1 refused; the save value is the result kind (never
// the -1 that means none).
int32_t NesysNetCardService::QueuePlayResult(const CardId& card, const NetPlayResult& result) {
  NesysAdapter& adapter = NesysAdapter::Instance();
  if (adapter.IsStarted() == 0) return 1;
  // A negative kind (-1, none) is sent as 0, while kind 3 is sent as 3.
  const int32_t saveValue = result.kind < 0 ? 0 : result.kind;
  return adapter.GetCardService().RequestSaveResult(card, saveValue, MakeNesysPlayResult(result));
}

int32_t NesysNetCardService::QueueValueUpdate(const CardId& card, int32_t value) {
  NesysAdapter& adapter = NesysAdapter::Instance();
  if (adapter.IsStarted() == 0) return 1;
  return adapter.GetCardService().RequestValue(card, value);
}

// *error is written on every path, so error must not be null. FindRequest returns a reference, so
// every card yields some request's state.
int32_t NesysNetCardService::GetStatus(const CardId& card, int32_t* error) {
  NesysAdapter& adapter = NesysAdapter::Instance();
  if (adapter.IsStarted() == 0) {
    *error = kCardErrorConnection;
    return kCardRequestDone;
  }
  const NesysCardRequest& request = adapter.GetCardService().FindRequest(card);
  *error = request.error;
  return request.state;
}

void NesysNetCardService::Release(const CardId& card) {
  NesysAdapter& adapter = NesysAdapter::Instance();
  if (adapter.IsStarted() != 0) adapter.GetCardService().ResetFinished(card);
}

// Does nothing with the side.
void NesysNetCardService::ClearReaderDisplay(int32_t) {}

int32_t NesysNetCardService::GetArcadeStateWord() {
  return ArcadeSystem::Instance().GetClosingState();
}
