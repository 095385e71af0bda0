// The card session of one side against the simulated card reader and network service: a new
// card registered with the character the player chose, a registered card used, a used-up card
// renewed, declining the offers, a reader error, a failed service and the release on time-out.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "arcade/card/CardReaders.h"
#include "arcade/jvs/JvsManager.h"
#include "graphics/2d/SpriteList.h"
#include "graphics/render/RenderCore.h"
#include "graphics/render/Renderer.h"
#include "menu/CardSession.h"
#include "net/nesys/NesysAdapter.h"
#include "platform/video/RecordingDevice.h"
#include "tests/arcade/jvs/JvsTestSupport.h"
#include "tests/menu/MenuDataFixture.h"
#include "tests/menu/TestPads.h"
#include "tests/net/nesys/NesysServiceFixture.h"

namespace {

// Pad bits that Answer writes into pad_.pressed: kDecide confirms the dialog's cursor, and kMove
// shifts it from YES to NO first.
constexpr uint32_t kDecide = 0x20;
constexpr uint32_t kMove = 0x8;

// Builds one card block whose text is copied as exactly 16 bytes. The card numbers passed here are
// 16 digits, so the string's terminator is not copied.
SimJvsCardBlock Block(const char* text) {
  SimJvsCardBlock block;
  block.header = 0x11223344u;
  std::memcpy(block.text, text, 16);
  return block;
}

// A simulated JVS board with a switch and coin node, then a card reader node. The bus_ member is
// built from this board, and InsertCard sets cards on it.
std::unique_ptr<SimJvsBoard> MakeBoard() {
  std::unique_ptr<SimJvsBoard> board(new SimJvsBoard());
  board->AddNode(SimJvsNode::SwitchCoinBoard());
  board->AddNode(SimJvsNode::CardReader());
  return board;
}

class CardSessionTest : public NesysServiceFixture {
 protected:
  // The recording device is put on the renderer singleton before the command buffers are created.
  // The destructor clears it again, so the singleton keeps no pointer to this destroyed member.
  CardSessionTest() : bus_(MakeBoard()) {
    Renderer::Instance().device = &device_;
    EXPECT_EQ(core_.CreateCommandBuffers(), kOk);
  }
  ~CardSessionTest() override {
    Renderer::Instance().device = nullptr;
    core_.ReleaseCommandBuffers();
  }
  // Each test starts with JVS and the adapter running and a fresh sprite list. The service is
  // started, and the adapter is pumped with Update until it reports kNesysOnline. The setup block
  // asks for card entry, with side 0 on pad 0.
  void SetUp() override {
    NesysServiceFixture::SetUp();
    ASSERT_EQ(JvsManager::Initialize(), kOk);
    ASSERT_EQ(adapter_.Start(), kOk);
    list_ = SpriteList::Create();
    ASSERT_NE(list_, nullptr);
    ASSERT_TRUE(StartService());
    adapter_.Connect();
    ASSERT_TRUE(WaitFor([this] { return adapter_.GetState() == kNesysOnline; },
                        [this] { adapter_.Update(); }));
    setup_.flags = kSelectCardEntry;
    setup_.sides[0].padIndex = 0;
  }
  void TearDown() override {
    // The session is bound to list_, so it is destroyed before the list is released. The reader is
    // stopped before JVS and the adapter shut down, and the service fixture is torn down last.
    session_.reset();
    list_->Release();
    CardReaders::Instance().Request(0, kCardStop);
    JvsManager::Shutdown();
    adapter_.Shutdown();
    NesysServiceFixture::TearDown();
  }

  // Makes, loads, binds and opens the session of side 0.
  void OpenSession() {
    // Init returns 1 for side 0. The session's data loads in the background, so MenuData::WaitFor
    // polls IsReadyToBind before Bind is called. After Open the session waits for a card, with
    // caption kind 0.
    session_.reset(new CardSession());
    ASSERT_EQ(session_->Init(0, setup_), 1);
    ASSERT_TRUE(MenuData::WaitFor([this] { return session_->IsReadyToBind(); }));
    session_->Bind(list_);
    ASSERT_TRUE(session_->IsBound());
    session_->GetDialog().SetInput(&pad_);
    session_->Open();
    ASSERT_EQ(session_->GetState(), kCardWaitCard);
    EXPECT_EQ(session_->GetCaption().GetKind(), 0);
  }
  void Frame() {
    // One frame, in this order: the link settles, JVS is polled, the reader and the adapter
    // update, and the session updates last. This lets the session see the card and service state
    // of the same frame.
    WaitLinkSettled();
    JvsManager::Poll();
    CardReaders::Instance().Update();
    adapter_.Update();
    session_->Update();
  }
  // Frames (a short pause for the service's threads between them) until the condition holds.
  bool RunUntil(const std::function<bool()>& done) {
    return WaitFor(done, [this] { Frame(); });
  }
  // Presses decide (with the cursor on YES, or NO after a move) once the dialog takes buttons.
  void Answer(bool yes) {
    // Ten idle frames pass before any press so the dialog can take buttons. Each press lasts one
    // frame and is cleared afterwards, so it is not read again on the next frame.
    pad_.pressed = 0;
    for (int i = 0; i < 10; ++i) Frame();
    if (!yes) {
      pad_.pressed = kMove;
      Frame();
    }
    pad_.pressed = kDecide;
    Frame();
    pad_.pressed = 0;
  }
  // Puts a present card, with one block holding the digits, in the board's slot 1.
  void InsertCard(const char* digits) { bus_.Board().SetCard(1, true, {Block(digits)}); }

  MenuData data_;
  SimulatedBus bus_;
  platform::RecordingDevice device_;
  RenderCore core_;
  // The adapter is a shared singleton that lives across tests, which is why TearDown shuts it
  // down.
  NesysAdapter& adapter_ = NesysAdapter::Instance();
  SpriteList* list_ = nullptr;
  SelectSetupBlock setup_;
  PressPad pad_;
  std::unique_ptr<CardSession> session_;
};

TEST_F(CardSessionTest, ANewCardIsRegisteredWithTheChosenCharacterAndAccepted) {
  OpenSession();
  InsertCard("2021000000000042");
  // The service has no record of this number, so the session offers registration with its dialog
  // shown.
  ASSERT_TRUE(RunUntil([this] { return session_->GetState() == kCardOfferRegistration; }));
  EXPECT_EQ(session_->GetDialog().shown, 1);
  Answer(true);
  ASSERT_EQ(session_->GetState(), kCardChooseCharacter);
  EXPECT_EQ(session_->result, kCardResultChooseCharacter);
  EXPECT_EQ(session_->GetCaption().GetKind(), 2);
  // The slot writes the cursor's character and, on decide, the chosen flag.
  session_->profile.character = 7;
  session_->characterChosen = 1;
  // Allows up to ten frames for the session to notice characterChosen and move on to the
  // confirmation.
  for (int i = 0; i < 10 && session_->GetState() != kCardConfirmRegistration; ++i) Frame();
  ASSERT_EQ(session_->GetState(), kCardConfirmRegistration);
  EXPECT_EQ(session_->result, kCardResultHandling);
  for (int i = 0; i < 10; ++i) Frame();  // the last dialog closes before the next opens
  Answer(true);
  ASSERT_TRUE(RunUntil([this] { return session_->GetState() == kCardAccept; }));
  EXPECT_EQ(session_->result, kCardResultAccepted);
  EXPECT_EQ(session_->busy, 0);
  EXPECT_EQ(session_->profile.character, 7) << "the service created the card with character 7";
  EXPECT_EQ(session_->GetCaption().GetKind(), -1);
}

// A registered card's profile line: character 3, the name "RIN", numbers 4-12, flags 23 and 27.
constexpr const char* kRinProfile =
    "3,\"RIN\",\"\",0,0,0,100,0,2,5,6,0,\"\",0,0,0,0,0,0,0,0,0,1,0,0,0,1,0,0";

TEST_F(CardSessionTest, ARegisteredCardWithUsesLeftIsConfirmedAndAccepted) {
  // The service answers this card with 12 and 4, which the session stores as cardValue1 and
  // cardValue2.
  service_.AddCard("2021000000000123", kRinProfile, 12, 4);
  OpenSession();
  InsertCard("2021000000000123");
  ASSERT_TRUE(RunUntil([this] { return session_->GetState() == kCardConfirmCard; }));
  EXPECT_EQ(session_->profileLoaded, 1);
  EXPECT_EQ(session_->GetDialog().shown, 1);
  Answer(true);
  ASSERT_EQ(session_->GetState(), kCardAccept);
  EXPECT_EQ(session_->result, kCardResultAccepted);
  EXPECT_EQ(session_->busy, 0);
  EXPECT_EQ(session_->profile.character, 3);
  EXPECT_EQ(session_->profile.cardValue1, 12) << "the remaining uses the service answered";
  EXPECT_EQ(session_->profile.cardValue2, 4);
}

TEST_F(CardSessionTest, NoOnTheCardConfirmationCancels) {
  service_.AddCard("2021000000000123", kRinProfile, 12, 4);
  OpenSession();
  InsertCard("2021000000000123");
  ASSERT_TRUE(RunUntil([this] { return session_->GetState() == kCardConfirmCard; }));
  // Answering NO on the confirmation cancels, and no result is set.
  Answer(false);
  EXPECT_EQ(session_->GetState(), kCardCancel);
  EXPECT_EQ(session_->result, kCardResultNone);
}

TEST_F(CardSessionTest, AUsedUpCardIsRenewedOntoANewCardThatCarriesTheProfile) {
  // The same profile as before, but with its first counter at 0.
  service_.AddCard("2021000000000123", kRinProfile, 0, 4);
  OpenSession();
  InsertCard("2021000000000123");
  ASSERT_TRUE(RunUntil([this] { return session_->GetState() == kCardOfferRenewal; }))
      << "a counter at 0 is offered a renewal, not accepted";
  EXPECT_NE(session_->result, kCardResultAccepted);
  Answer(true);
  ASSERT_EQ(session_->GetState(), kCardWaitNewCard);
  EXPECT_EQ(session_->GetCaption().GetKind(), 4) << "insert the new card";
  // The player takes the old card and inserts a new one.
  bus_.Board().SetCard(1, false, {});
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(session_->GetState(), kCardWaitNewCard);
  InsertCard("2021000000000456");
  ASSERT_TRUE(RunUntil([this] { return session_->GetState() == kCardAccept; }))
      << "state " << session_->GetState();
  EXPECT_EQ(session_->result, kCardResultAccepted);
  EXPECT_EQ(session_->busy, 0);
  EXPECT_EQ(session_->profile.character, 3);
  // The renewal moved the profile line to the new number and left the old number with an empty
  // profile.
  EXPECT_EQ(service_.CardProfile("2021000000000456"), kRinProfile) << "the profile moved";
  EXPECT_EQ(service_.CardProfile("2021000000000123"), "");
}

TEST_F(CardSessionTest, DecliningTheRegistrationGoesBackToTheCardPromptAfterTheCardIsTaken) {
  OpenSession();
  InsertCard("2021000000000077");
  ASSERT_TRUE(RunUntil([this] { return session_->GetState() == kCardOfferRegistration; }));
  Answer(false);
  // Declining cancels at once. The session returns to the card prompt only after the card leaves
  // the reader.
  EXPECT_EQ(session_->GetState(), kCardCancel);
  EXPECT_EQ(session_->result, kCardResultNone);
  bus_.Board().SetCard(1, false, {});
  ASSERT_TRUE(RunUntil([this] { return session_->GetState() == kCardWaitCard; }));
  EXPECT_EQ(session_->GetCaption().GetKind(), 0);
}

TEST_F(CardSessionTest, ACardOfAnotherKindShowsTheReaderErrorForThirtyFrames) {
  OpenSession();
  // This number does not belong to the card kind the session accepts, so the session enters
  // kCardError with the reader parameter.
  InsertCard("9900000000000001");  // a test card
  ASSERT_TRUE(RunUntil([this] { return session_->GetState() == kCardError; }));
  EXPECT_EQ(session_->GetParameter(), kCardErrorReader);
  EXPECT_EQ(session_->GetCaption().GetKind(), 7);
  EXPECT_EQ(session_->busy, 1);
  bus_.Board().SetCard(1, false, {});
  // The frame that entered the state counted one; the state leaves once its count exceeds 29.
  for (int i = 0; i < 29; ++i) Frame();
  EXPECT_EQ(session_->GetState(), kCardError);
  EXPECT_EQ(session_->GetFramesInState(), 30);
  // One more frame returns the session to the card prompt and clears busy.
  Frame();
  EXPECT_EQ(session_->GetState(), kCardWaitCard);
  EXPECT_EQ(session_->busy, 0);
}

TEST_F(CardSessionTest, AServiceFailureFailsWhatWasPending) {
  OpenSession();
  CardResponseHandler& responses = session_->GetResponses();
  // Two requests are pending before the service reports.
  responses.pending = kCardPendingLoad | kCardPendingCreate;
  NesysServiceRecord record;
  record.kind = 0;
  responses.OnService(record);
  EXPECT_EQ(responses.pending, kCardPendingLoad | kCardPendingCreate) << "kind 0: service fine";
  // A record of kind 2 fails every pending request at once: the pending bits drop from load plus
  // create to 0, and resultCode becomes 18.
  record.kind = 2;
  responses.OnService(record);
  EXPECT_EQ(responses.pending, 0u);
  EXPECT_EQ(responses.resultCode, 18);
}

TEST_F(CardSessionTest, ARenewalAnswerIsMatchedToTheOldCardWhenItFailed) {
  OpenSession();
  CardResponseHandler& responses = session_->GetResponses();
  responses.card.Assign("2021000000000001");
  responses.secondCard.Assign("2021000000000002");
  NesysCardRequest answer;
  answer.Reset();
  answer.kind = kCardRequestTransfer;
  struct Case {
    const char* card;
    int32_t error;
    bool taken;
  };
  // A transfer answer with error 5 is taken only for the old card (…001), and one with error 0
  // only for the new card (…002). An answer that is not taken leaves pending set and resultCode at
  // -1.
  for (const Case& c : {Case{"2021000000000002", 5, false}, Case{"2021000000000001", 5, true},
                        Case{"2021000000000001", 0, false}, Case{"2021000000000002", 0, true}}) {
    SCOPED_TRACE(c.card);
    // Both values are reset before each case, so one case's outcome cannot carry over into the
    // next.
    responses.pending = kCardPendingTransfer;
    responses.resultCode = -1;
    answer.card.Assign(c.card);
    answer.error = c.error;
    responses.OnCardTransferred(answer);
    EXPECT_EQ(responses.pending == 0, c.taken);
    EXPECT_EQ(responses.resultCode, c.taken ? c.error : -1);
  }
}

TEST_F(CardSessionTest, TheReleaseStateHoldsSixtyFramesThenIdles) {
  OpenSession();
  InsertCard("2021000000000042");
  ASSERT_TRUE(RunUntil([this] { return session_->GetState() == kCardOfferRegistration; }));
  Answer(true);
  ASSERT_EQ(session_->GetState(), kCardChooseCharacter);
  // Release is entered directly from character choice. It shows caption kind 8, holds busy and
  // sets no result for 60 frames, then goes idle on the 61st frame.
  session_->Enter(kCardRelease);
  EXPECT_EQ(session_->GetCaption().GetKind(), 8);
  EXPECT_EQ(session_->busy, 1);
  EXPECT_EQ(session_->result, kCardResultNone);
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_EQ(session_->GetState(), kCardRelease);
  Frame();
  EXPECT_EQ(session_->GetState(), kCardIdle);
  EXPECT_EQ(session_->busy, 0);
}

}  // namespace
