#pragma once
// The card session of one side of the character select: drives the side's card reader, asks the
// network service for the card's profile, offers registration of a new card and renewal of a
// used-up one, and hands the accepted profile to the player slot. A table of 17 states, each
// with an enter handler (once on entry) and an update handler (every frame).
#include <cstdint>

#include "menu/CardCaption.h"
#include "menu/CardDialog.h"
#include "menu/CardReaderUse.h"
#include "menu/CardResponseHandler.h"
#include "menu/SelectSetupBlock.h"
#include "scene/PlayerSetup.h"

class SpriteList;

enum CardSessionState : int32_t {
  kCardIdle = 0,
  kCardAccept = 1,
  kCardCancel = 2,
  kCardError = 3,
  kCardRelease = 4,
  kCardWaitCard = 5,
  kCardReadCard = 6,
  kCardAskProfile = 7,
  kCardOfferRegistration = 8,
  kCardChooseCharacter = 9,
  kCardConfirmRegistration = 10,
  kCardRegister = 11,
  kCardConfirmCard = 12,
  kCardOfferRenewal = 13,
  kCardWaitNewCard = 14,
  kCardReadNewCard = 15,
  kCardRenew = 16,
  kCardStateCount = 17,
};

// What the slot reads.
enum CardSessionResult : int32_t {
  kCardResultNone = 0,
  kCardResultHandling = 1,
  kCardResultChooseCharacter = 2,
  kCardResultAccepted = 3,
};

// Parameter bits of the error state.
constexpr uint32_t kCardErrorReader = 1u << 0;    // caption 7: the card could not be read
constexpr uint32_t kCardErrorService = 1u << 1;   // caption 6
constexpr uint32_t kCardErrorRenewal = 1u << 2;   // within a renewal: back to the new card

class CardSession {
 public:
  CardSession();
  ~CardSession() { Release(); }
  CardSession(const CardSession&) = delete;
  CardSession& operator=(const CardSession&) = delete;

  // 1 when the session may run for the side (the card service open and online), else 0 with
  // everything released.
  int32_t Init(int32_t side, const SelectSetupBlock& setup);
  void Release();
  bool IsReadyToBind() const;
  void Bind(SpriteList* list);
  void Open();
  void Close(bool disableReader);
  void Update();
  void CancelRequest();
  // Enters a state with its parameter (nothing when the session is already in it).
  void Enter(int32_t state, uint32_t parameter = 0);

  bool IsActive() const { return active_ != 0; }
  bool IsBound() const { return bound_ != 0; }
  bool IsOpen() const { return open_ != 0; }
  int32_t GetState() const { return state_; }
  uint32_t GetParameter() const { return parameter_; }
  int32_t GetFramesInState() const { return frames_; }
  CardCaption& GetCaption() { return caption_; }
  CardDialog& GetDialog() { return dialog_; }
  CardReaderUse& GetReader() { return reader_; }
  CardResponseHandler& GetResponses() { return responses_; }

  // Fields the slot reads and writes.
  int32_t result = kCardResultNone;
  int32_t busy = 0;
  int32_t profileLoaded = 0;
  int32_t characterChosen = 0;
  PlayerSetup profile;

 private:
  using Handler = void (CardSession::*)();
  struct StateHandlers {
    Handler enter;
    Handler update;
  };
  static const StateHandlers kStates[kCardStateCount];

  static bool ServiceOnline();
  void ResetCard();
  void StopReader();
  void GiveCardBack();
  void ShowDialog(int32_t title, int32_t text, bool showCount);
  void ShowProfileDialog(int32_t title, int32_t text);
  // Reader status of a read state: the valid card's next state, or the error parameter.
  void AfterRead(int32_t next, uint32_t errorParameter);
  // A dialog answer: no and yes go to their states.
  void Answer(int32_t no, int32_t yes);
  bool Answered() const;

  void EnterAccept();
  void EnterCancel();
  void UpdateCancel();
  void EnterError();
  void UpdateError();
  void EnterRelease();
  void UpdateRelease();
  void EnterWaitCard();
  void UpdateWaitCard();
  void EnterReadCard();
  void UpdateReadCard();
  void EnterAskProfile();
  void UpdateAskProfile();
  void EnterOfferRegistration();
  void UpdateOfferRegistration();
  void EnterChooseCharacter();
  void UpdateChooseCharacter();
  void EnterConfirmRegistration();
  void UpdateConfirmRegistration();
  void EnterRegister();
  void UpdateRegister();
  void EnterConfirmCard();
  void UpdateConfirmCard();
  void EnterOfferRenewal();
  void UpdateOfferRenewal();
  void EnterWaitNewCard();
  void UpdateWaitNewCard();
  void EnterReadNewCard();
  void UpdateReadNewCard();
  void EnterRenew();
  void UpdateRenew();

  int32_t active_ = 0;
  int32_t bound_ = 0;
  int32_t open_ = 0;
  int32_t side_ = 0;
  SelectSetupBlock setup_;
  int32_t state_ = kCardIdle;
  uint32_t parameter_ = 0;
  int32_t frames_ = 0;
  CardCaption caption_;
  CardDialog dialog_;
  SpriteList* list_ = nullptr;
  CardReaderUse reader_;
  CardResponseHandler responses_;
};
