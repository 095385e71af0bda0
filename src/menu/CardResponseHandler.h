#pragma once
// The card session's receiver of the network service's card answers: it remembers which
// requests are still pending for its card and keeps the profile and card error of the last
// answer that concerned it.
#include <cstdint>

#include "net/nesys/CardId.h"
#include "net/nesys/NesysEventListener.h"
#include "scene/PlayerSetup.h"

class NesysAdapter;
class NesysCardService;

// Pending bits, one per card request kind the session sends.
constexpr uint32_t kCardPendingCreate = 1u << 0;
constexpr uint32_t kCardPendingLoad = 1u << 1;
constexpr uint32_t kCardPendingSave = 1u << 2;
constexpr uint32_t kCardPendingTransfer = 1u << 3;
constexpr uint32_t kCardPendingValue = 1u << 4;

class CardResponseHandler final : public NesysEventListener {
 public:
  CardResponseHandler();

  void OnService(const NesysServiceRecord& record) override;
  void OnCardCreated(const NesysCardRequest& request) override;
  void OnCardLoaded(const NesysCardRequest& request) override;
  void OnCardResultSaved(const NesysCardRequest& request) override;
  void OnCardTransferred(const NesysCardRequest& request) override;
  void OnCardValue(const NesysCardRequest& request) override;

  void Register();
  void Unregister();
  // The adapter's card service while the adapter runs, else null.
  void Fetch();

  int32_t registered = 0;
  NesysAdapter* adapter = nullptr;
  NesysCardService* cards = nullptr;
  CardId card = {};
  CardId secondCard = {};
  uint32_t pending = 0;
  int32_t resultCode = 0;
  PlayerSetup profile;

 private:
  // Takes an answer for `match` of the given kind: clears its bit, keeps profile and error.
  void Take(const NesysCardRequest& request, int32_t kind, uint32_t bit, const CardId& match);
};
