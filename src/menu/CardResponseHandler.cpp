#include "menu/CardResponseHandler.h"

#include "net/nesys/NesysAdapter.h"
#include "net/nesys/NesysMemberRecords.h"

// The adapter makes its card service when it starts, so the service is fetched once it runs.
CardResponseHandler::CardResponseHandler() : adapter(&NesysAdapter::Instance()) { Fetch(); }

void CardResponseHandler::Fetch() {
  cards = adapter->IsStarted() != 0 ? &adapter->GetCardService() : nullptr;
}

void CardResponseHandler::Register() {
  Unregister();
  Fetch();
  adapter->AddListener(this);
  registered = 1;
}

void CardResponseHandler::Unregister() {
  if (registered == 0) return;
  adapter->RemoveListener(this);
  registered = 0;
}

// A service that ended or failed answers nothing more: whatever was pending failed.
void CardResponseHandler::OnService(const NesysServiceRecord& record) {
  if (record.GetKind() == 0) return;
  pending = 0;
  profile.InitProfile();
  resultCode = kCardErrorSendFailed;
}

void CardResponseHandler::OnCardCreated(const NesysCardRequest& request) {
  Take(request, kCardRequestCreate, kCardPendingCreate, card);
}

void CardResponseHandler::OnCardLoaded(const NesysCardRequest& request) {
  Take(request, kCardRequestLoad, kCardPendingLoad, card);
}

void CardResponseHandler::OnCardResultSaved(const NesysCardRequest& request) {
  Take(request, kCardRequestSaveResult, kCardPendingSave, card);
}

// A failed renewal is reported under the old card, a done one under the new card.
void CardResponseHandler::OnCardTransferred(const NesysCardRequest& request) {
  Take(request, kCardRequestTransfer, kCardPendingTransfer,
       request.error != 0 ? card : secondCard);
}

void CardResponseHandler::OnCardValue(const NesysCardRequest& request) {
  Take(request, kCardRequestValue, kCardPendingValue, card);
}

void CardResponseHandler::Take(const NesysCardRequest& request, int32_t kind, uint32_t bit,
                               const CardId& match) {
  if (request.kind != kind || !request.card.SameCard(match)) return;
  pending &= ~bit;
  profile.SetProfileFromNesys(request);
  resultCode = request.error;
}
