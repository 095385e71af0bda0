/*
 * Runs one side's card flow as a table-driven state machine. Enter records the state, its
 * parameter and a zeroed frame count, then calls that state's enter handler once; Update polls the
 * reader, updates the dialog and calls the current update handler each frame. Init, Bind and Open
 * must come in that order, because each later call returns early without the earlier one. Network
 * answers arrive through responses_: request states set pending bits, and the waiting states hold
 * until those bits clear. Results reach the slot through result, busy, profileLoaded and
 * characterChosen.
 */
#include "menu/CardSession.h"

#include <climits>
#include <cstring>

#include "arcade/ArcadeSystem.h"
#include "arcade/card/CardReaders.h"
#include "net/nesys/NesysAdapter.h"

namespace {

// Caption messages of the card strip.
constexpr int32_t kCaptionInsert = 0;
constexpr int32_t kCaptionReading = 1;
constexpr int32_t kCaptionChoose = 2;
constexpr int32_t kCaptionRegistering = 3;
constexpr int32_t kCaptionInsertNew = 4;
constexpr int32_t kCaptionReadingNew = 5;
constexpr int32_t kCaptionServiceError = 6;
constexpr int32_t kCaptionReaderError = 7;
constexpr int32_t kCaptionReleased = 8;
constexpr int32_t kCaptionRefused = 9;

constexpr int32_t kErrorFrames = 29;
constexpr int32_t kReleaseFrames = 60;
constexpr int32_t kDialogOpenDelay = 10;
constexpr int32_t kNameCharacters = 20;

// Card errors the session routes on its own.
constexpr int32_t kCardErrorRead = 9;
constexpr int32_t kCardErrorUnregistered = 12;
constexpr int32_t kCardErrorUnusable = 13;

}  // namespace

// Indexed by CardSessionState, so the order must match the enum. Idle has no handlers and accept
// has no update handler, so both stay put until Open or the slot moves the session.
const CardSession::StateHandlers CardSession::kStates[kCardStateCount] = {
    {nullptr, nullptr},
    {&CardSession::EnterAccept, nullptr},
    {&CardSession::EnterCancel, &CardSession::UpdateCancel},
    {&CardSession::EnterError, &CardSession::UpdateError},
    {&CardSession::EnterRelease, &CardSession::UpdateRelease},
    {&CardSession::EnterWaitCard, &CardSession::UpdateWaitCard},
    {&CardSession::EnterReadCard, &CardSession::UpdateReadCard},
    {&CardSession::EnterAskProfile, &CardSession::UpdateAskProfile},
    {&CardSession::EnterOfferRegistration, &CardSession::UpdateOfferRegistration},
    {&CardSession::EnterChooseCharacter, &CardSession::UpdateChooseCharacter},
    {&CardSession::EnterConfirmRegistration, &CardSession::UpdateConfirmRegistration},
    {&CardSession::EnterRegister, &CardSession::UpdateRegister},
    {&CardSession::EnterConfirmCard, &CardSession::UpdateConfirmCard},
    {&CardSession::EnterOfferRenewal, &CardSession::UpdateOfferRenewal},
    {&CardSession::EnterWaitNewCard, &CardSession::UpdateWaitNewCard},
    {&CardSession::EnterReadNewCard, &CardSession::UpdateReadNewCard},
    {&CardSession::EnterRenew, &CardSession::UpdateRenew},
};

CardSession::CardSession() = default;

bool CardSession::ServiceOnline() {
  const NesysAdapter& adapter = NesysAdapter::Instance();
  return adapter.IsStarted() != 0 && adapter.GetState() == kNesysOnline;
}

// No card session starts once the card service has closed for the day.
int32_t CardSession::Init(int32_t side, const SelectSetupBlock& setup) {
  if (active_ != 0) return 1;
  const int32_t closing = ArcadeSystem::Instance().GetClosingState();
  // Only the no-closing and countdown states allow a session; any other closing state, or a
  // service that is not online, returns 0 before any member changes.
  if ((closing != kClosingNone && closing != kClosingCountdown) || !ServiceOnline()) return 0;
  side_ = side;
  setup_ = setup;
  active_ = 1;
  const int32_t pad = setup.sides[side].padIndex;
  // active_ is already set, so the Release below really runs; a pad with no reader undoes the
  // start and returns 0.
  if (!reader_.Open(pad)) {
    Release();
    return 0;
  }
  caption_.Open(side);
  dialog_.Open(side);
  dialog_.SetPad(pad);
  return 1;
}

void CardSession::Release() {
  if (active_ == 0) return;
  Close(false);
  caption_.Unbind();
  dialog_.Unbind();
  reader_.Close();
  caption_.Release();
  dialog_.Release();
  responses_.Unregister();
  active_ = 0;
  bound_ = 0;
  list_ = nullptr;
}

bool CardSession::IsReadyToBind() const {
  return active_ != 0 && caption_.IsLoaded() && dialog_.IsLoaded();
}

void CardSession::Bind(SpriteList* list) {
  if (!IsReadyToBind()) return;
  // A second Bind while bound works as a toggle and unbinds both parts.
  if (bound_ != 0) {
    caption_.Unbind();
    dialog_.Unbind();
    bound_ = 0;
    list_ = nullptr;
    return;
  }
  // Each side gets its own mask range. Side 1 gives base 0x10000, so the caption takes 0x10040 and
  // the dialog 0x10080.
  const uint32_t base = static_cast<uint32_t>(side_) << 16;
  if (!caption_.Bind(list, base + 64) || !dialog_.Bind(list, base + 128)) {
    // If the caption bound but the dialog failed, the caption is undone so neither stays half
    // bound; if the caption failed, the dialog was never tried.
    caption_.Unbind();
    return;
  }
  list_ = list;
  bound_ = 1;
}

void CardSession::Open() {
  if (bound_ == 0) return;
  Close(false);
  open_ = 1;
  responses_.Register();
  // pending is cleared so no answer to a request from before this open is waited on.
  responses_.pending = 0;
  // Reopening in the card prompt shows the prompt again (closing hid it).
  if (state_ == kCardWaitCard) state_ = kCardIdle;
  Enter(kCardWaitCard);
}

void CardSession::Close(bool disableReader) {
  if (open_ == 0) return;
  open_ = 0;
  responses_.Unregister();
  caption_.Hide();
  dialog_.Close();
  // Only a disabling close stops the reader and forgets the state; a plain close keeps state_ and
  // leaves the reader request as it was.
  if (disableReader) {
    reader_.SetEnabled(false);
    state_ = kCardIdle;
  }
}

void CardSession::Update() {
  if (open_ == 0) return;
  reader_.Poll();
  dialog_.Update();
  // The reader is polled and the dialog updated first, so the handler sees this frame's status and
  // answer.
  const Handler update = kStates[state_].update;
  if (update != nullptr) (this->*update)();
  // frames_ stops at INT_MAX instead of wrapping, so the frame checks of the error and release
  // states stay passed for a session left open.
  if (frames_ < INT_MAX) ++frames_;
}

void CardSession::CancelRequest() {
  // The service is told to reset only for a valid card and a fetched service; the card id is
  // cleared in every case.
  if (responses_.card.IsValid() && responses_.cards != nullptr) {
    responses_.cards->ResetFinished(responses_.card);
  }
  responses_.card.Clear();
}

void CardSession::Enter(int32_t state, uint32_t parameter) {
  // Re-entering the current state does nothing and keeps its frame count and parameter;
  // out-of-range states are ignored.
  if (state == state_ || state < 0 || state >= kCardStateCount) return;
  state_ = state;
  parameter_ = parameter;
  frames_ = 0;
  const Handler enter = kStates[state].enter;
  if (enter != nullptr) (this->*enter)();
}

// Drops everything the slot could read from the last card, hands the card back and forgets the
// card id.
void CardSession::ResetCard() {
  profile.InitProfile();
  result = kCardResultNone;
  busy = 0;
  profileLoaded = 0;
  characterChosen = 0;
  GiveCardBack();
  CancelRequest();
}

void CardSession::StopReader() { CardReaders::Instance().Request(reader_.readerIndex, kCardStop); }

void CardSession::GiveCardBack() { reader_.SetEnabled(true); }

void CardSession::ShowDialog(int32_t title, int32_t text, bool showCount) {
  dialog_.shown = 1;
  // kind records the state that opened the dialog.
  dialog_.kind = state_;
  dialog_.openDelay = kDialogOpenDelay;
  dialog_.inputEnabled = 1;
  dialog_.Show(title, text, showCount);
}

void CardSession::ShowProfileDialog(int32_t title, int32_t text) {
  std::memset(dialog_.playerName, 0, sizeof(dialog_.playerName));
  // Copies up to 20 units or up to the first zero; the 21st unit stays 0 from the memset, so the
  // dialog's name always ends.
  for (int32_t i = 0; i < kNameCharacters && profile.playerName[i] != 0; ++i) {
    dialog_.playerName[i] = profile.playerName[i];
  }
  dialog_.count = profile.cardValue1;
  ShowDialog(title, text, true);
}

// While reading, nothing happens. A done read leads to next only for a valid card on reader 0 or
// 1; an invalid read, no card and a given-back card all enter the error state with errorParameter.
// Example: in UpdateReadCard, a read BETA card on reader 0 enters kCardAskProfile with parameter
// 0.
void CardSession::AfterRead(int32_t next, uint32_t errorParameter) {
  const int32_t status = reader_.status;
  if (status == kReaderReading) return;
  if (status == kReaderCardRead) {
    busy = 0;
    const bool valid = reader_.IsValidCard() && reader_.readerIndex <= 1;
    Enter(valid ? next : kCardError, valid ? 0 : errorParameter);
    return;
  }
  Enter(kCardError, errorParameter);
}

bool CardSession::Answered() const {
  const int32_t answer = dialog_.GetResult();
  return answer == kCardResultNo || answer == kCardResultYes;
}

void CardSession::Answer(int32_t no, int32_t yes) {
  if (!Answered()) return;
  Enter(dialog_.GetResult() == kCardResultNo ? no : yes);
}

void CardSession::EnterAccept() {
  // Copies the handler's last matching answer; after a renewal, that is the transfer answer for
  // the new card.
  PlayerSetup::CopyProfile(profile, responses_.profile);
  result = kCardResultAccepted;
  caption_.Hide();
}

void CardSession::EnterCancel() {
  ResetCard();
  caption_.Hide();
}

void CardSession::UpdateCancel() {
  // Prompts again only once the dialog is gone and the card is no longer in the given-back state.
  if (dialog_.shown == 0 && reader_.status != kReaderGivenBack) Enter(kCardWaitCard);
}

void CardSession::EnterError() {
  // The renewal bit keeps the old card's data and only hands the new card back; other errors reset
  // the whole card.
  if ((parameter_ & kCardErrorRenewal) != 0) {
    GiveCardBack();
  } else {
    ResetCard();
  }
  busy = 1;
  // The reader bit wins over the service bit, and the refusal caption is the fallback. Example:
  // parameter 5 (reader and renewal) shows caption 7 and later returns to kCardWaitNewCard.
  if ((parameter_ & kCardErrorReader) != 0) {
    caption_.Show(kCaptionReaderError);
  } else if ((parameter_ & kCardErrorService) != 0) {
    caption_.Show(kCaptionServiceError);
  } else {
    caption_.Show(kCaptionRefused);
  }
  dialog_.Close();
}

void CardSession::UpdateError() {
  // The error shows until frames_ exceeds 29; busy then clears even while the card still sits
  // given back.
  if (frames_ <= kErrorFrames) return;
  busy = 0;
  if (reader_.status == kReaderGivenBack) return;
  Enter((parameter_ & kCardErrorRenewal) == 0 ? kCardWaitCard : kCardWaitNewCard);
}

void CardSession::EnterRelease() {
  ResetCard();
  StopReader();
  busy = 1;
  dialog_.Close();
  caption_.Show(kCaptionReleased);
}

void CardSession::UpdateRelease() {
  // After kReleaseFrames (60) counted frames, the session drops to idle with the reader stopped.
  if (frames_ < kReleaseFrames) return;
  busy = 0;
  Enter(kCardIdle);
}

void CardSession::EnterWaitCard() {
  // If the service went offline, the reader is stopped and the session idles instead of prompting.
  if (ServiceOnline()) {
    caption_.Show(kCaptionInsert);
    return;
  }
  StopReader();
  caption_.Hide();
  Enter(kCardIdle);
}

void CardSession::UpdateWaitCard() {
  // A card that is already read counts as well as one being read, so a fast read still reaches
  // kCardReadCard.
  if (reader_.status == kReaderReading || reader_.status == kReaderCardRead) Enter(kCardReadCard);
}

void CardSession::EnterReadCard() {
  result = kCardResultHandling;
  busy = 1;
  caption_.Show(kCaptionReading);
}

void CardSession::UpdateReadCard() { AfterRead(kCardAskProfile, kCardErrorReader); }

void CardSession::EnterAskProfile() {
  // The card id comes from the reader's digits and is kept in responses_.card, which answers are
  // matched against. No service, or a non-zero return from the request, goes to the refusal error.
  responses_.card.Assign(reader_.Digits());
  if (responses_.cards == nullptr || responses_.cards->RequestLoad(responses_.card) != 0) {
    Enter(kCardError, 0);
    return;
  }
  responses_.pending |= kCardPendingLoad;
  busy = 1;
}

void CardSession::UpdateAskProfile() {
  // Waits for the load bit to clear; pending also clears when the service reports an end or
  // failure.
  if (responses_.pending != 0) return;
  busy = 0;
  caption_.Hide();
  // 9 goes to the service error, 12 to the registration offer and 13 to the reader error. Example
  // for code 0: cardValue1 3 with cardValue2 0 offers a renewal.
  switch (responses_.resultCode) {
    case 0:
      PlayerSetup::CopyProfile(profile, responses_.profile);
      profileLoaded = 1;
      // A card with no uses left (either counter at 0) is offered a renewal.
      Enter(profile.cardValue1 > 0 && profile.cardValue2 > 0 ? kCardConfirmCard
                                                              : kCardOfferRenewal);
      break;
    case kCardErrorRead: Enter(kCardError, kCardErrorService); break;
    case kCardErrorUnregistered: Enter(kCardOfferRegistration); break;
    case kCardErrorUnusable: Enter(kCardError, kCardErrorReader); break;
    default: Enter(kCardError, 0); break;
  }
}

void CardSession::EnterOfferRegistration() {
  // The name buffer is cleared first, so a registration offer shows no name.
  std::memset(dialog_.playerName, 0, sizeof(dialog_.playerName));
  ShowDialog(0, 0, false);
}

void CardSession::UpdateOfferRegistration() { Answer(kCardCancel, kCardChooseCharacter); }

void CardSession::EnterChooseCharacter() {
  result = kCardResultChooseCharacter;
  characterChosen = 0;
  caption_.Show(kCaptionChoose);
}

void CardSession::UpdateChooseCharacter() {
  // Waits for the slot to set the public characterChosen field.
  if (characterChosen == 0) return;
  result = kCardResultHandling;
  caption_.Hide();
  Enter(kCardConfirmRegistration);
}

void CardSession::EnterConfirmRegistration() { ShowDialog(0, 1, false); }

// No at the confirmation goes back to choosing a character instead of cancelling.
void CardSession::UpdateConfirmRegistration() { Answer(kCardChooseCharacter, kCardRegister); }

void CardSession::EnterRegister() {
  // profile.character is cut to one byte; the create request reuses the card id kept by
  // EnterAskProfile.
  const uint8_t character = static_cast<uint8_t>(profile.character);
  if (responses_.cards == nullptr || responses_.cards->RequestCreate(responses_.card, character) != 0) {
    Enter(kCardError, 0);
    return;
  }
  responses_.pending |= kCardPendingCreate;
  busy = 1;
  caption_.Show(kCaptionRegistering);
}

void CardSession::UpdateRegister() {
  if (responses_.pending != 0) return;
  busy = 0;
  caption_.Hide();
  if (responses_.resultCode == 0) {
    Enter(kCardAccept);
  } else {
    Enter(kCardError, 0);
  }
}

void CardSession::EnterConfirmCard() { ShowProfileDialog(1, 2); }

void CardSession::UpdateConfirmCard() {
  if (!Answered()) return;
  if (dialog_.GetResult() == kCardResultNo) {
    Enter(kCardCancel);
  } else if (ServiceOnline()) {
    Enter(kCardAccept);
  } else {
    Enter(kCardError, 0);
  }
}

void CardSession::EnterOfferRenewal() { ShowProfileDialog(2, 3); }

void CardSession::UpdateOfferRenewal() { Answer(kCardCancel, kCardWaitNewCard); }

void CardSession::EnterWaitNewCard() {
  if (ServiceOnline()) {
    // The old card is handed back so the player can insert the new one.
    GiveCardBack();
    caption_.Show(kCaptionInsertNew);
    return;
  }
  StopReader();
  caption_.Hide();
  Enter(kCardIdle);
}

void CardSession::UpdateWaitNewCard() {
  if (reader_.status == kReaderReading || reader_.status == kReaderCardRead) Enter(kCardReadNewCard);
}

void CardSession::EnterReadNewCard() {
  busy = 1;
  caption_.Show(kCaptionReadingNew);
}

void CardSession::UpdateReadNewCard() {
  // Errors on the new card carry the renewal bit, so EnterError keeps the old card's data and
  // returns to kCardWaitNewCard.
  AfterRead(kCardRenew, kCardErrorReader | kCardErrorRenewal);
}

void CardSession::EnterRenew() {
  CardId newCard;
  newCard.Assign(reader_.Digits());
  if (responses_.cards == nullptr ||
      responses_.cards->RequestTransfer(newCard, responses_.card) != 0) {
    Enter(kCardError, 0);
    return;
  }
  // secondCard is set only after the request is accepted; a done transfer answer is matched
  // against it, and a failed one against the old card.
  responses_.secondCard = newCard;
  responses_.pending |= kCardPendingTransfer;
  busy = 1;
}

void CardSession::UpdateRenew() {
  if (responses_.pending != 0) return;
  busy = 0;
  caption_.Hide();
  if (responses_.resultCode == 0) {
    Enter(kCardAccept);
  } else if (responses_.resultCode == kCardErrorSendFailed) {
    Enter(kCardError, 0);
  } else {
    Enter(kCardError, kCardErrorReader | kCardErrorRenewal);
  }
}
