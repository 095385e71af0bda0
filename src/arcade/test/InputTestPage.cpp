/*
 * Runs INPUT TEST for player 0's switches and reader 0's card. Construction asks both card readers
 * to read and hold a card and destruction resets them all, so the hold lasts only while the page
 * exists. Each Update first handles the give-back key, then draws one line per entry of kSwitches,
 * two lines from the JVS card reader's input bits, and the card identifier and kind.
 */
#include "arcade/test/InputTestPage.h"

#include "arcade/card/CardReaders.h"
#include "arcade/input/CabinetInput.h"
#include "arcade/jvs/JvsCardReaderDevice.h"
#include "arcade/jvs/JvsManager.h"
#include "arcade/test/TestScreen.h"

namespace {

constexpr int32_t kSwitchX = -60;
constexpr int32_t kFirstLineY = 64;
constexpr int32_t kLinePitch = 16;

// Pairs a line format with the Current(0) bit it reports as 0 or 1.
struct SwitchLine {
  const char* format;
  uint32_t mask;
};

constexpr SwitchLine kSwitches[] = {
    {"START    %d", kCabinetStart},     {"SERVICE  %d", kCabinetService},
    {"UP       %d", kCabinetUp},        {"DOWN     %d", kCabinetDown},
    {"LEFT     %d", kCabinetLeft},      {"RIGHT    %d", kCabinetRight},
    {"BUTTON1  %d", kCabinetButton1},   {"BUTTON2  %d", kCabinetButton2},
    {"BUTTON3  %d", kCabinetButton3},   {"BUTTON4  %d", kCabinetButton4},
    {"BUTTON5  %d", kCabinetButton5},   {"BUTTON6  %d", kCabinetButton6},
};

const char* const kKindNames[] = {"", "(OTHER)", "(TEST)", "(DEVELOP)", "(BETA)", "(GAME)"};

}  // namespace

InputTestPage::InputTestPage(TestMenu& menu) : TestPage(menu) {
  CardReaders& readers = CardReaders::Instance();
  for (int32_t player = 0; player < 2; ++player) readers.Request(player, kCardReadAndHold);
}

InputTestPage::~InputTestPage() { CardReaders::Instance().ResetAll(); }

int32_t InputTestPage::Update() {
  CabinetInput& input = CabinetInput::Instance();
  // START or SERVICE sends a give-back request to both readers.
  if ((input.Rising(0) & (kCabinetStart | kCabinetService)) != 0) {
    // Only a reader that holds a read request and has a card gives it back.
    for (int32_t player = 0; player < 2; ++player) {
      CardReaders::Instance().Request(player, kCardGiveBack);
    }
  }
  DrawTitle("INPUT TEST");
  DrawBottomLine(28, "EJECT CARD: 1P START (SERVICE)");
  DrawBottomLine(12, "EXIT: 1P START+BUTTON1 (TEST)");
  DrawSwitches();
  DrawCard();
  // This page leaves on TestKeyExit, unlike the select key the other pages use.
  return input.TestKeyExit() != 0 ? kTestMainMenu : 0;
}

void InputTestPage::DrawSwitches() {
  const uint32_t held = CabinetInput::Instance().Current(0);
  int32_t y = kFirstLineY;
  for (const SwitchLine& line : kSwitches) {
    TestText(Screen(), kTextFromCentreX, kSwitchX, y, kTestWhite, line.format,
             (held & line.mask) != 0 ? 1 : 0);
    y += kLinePitch;
  }
  const JvsCardReaderDevice* reader = JvsManager::GetCardReader(0);
  // Without a JVS card reader both card lines show 0.
  const uint8_t card = reader != nullptr ? reader->GetInput() : 0;
  TestText(Screen(), kTextFromCentreX, kSwitchX, y, kTestWhite, "CARD0    %d",
           (card & JvsCardReaderDevice::kCardPresent) != 0 ? 1 : 0);
  TestText(Screen(), kTextFromCentreX, kSwitchX, y + kLinePitch, kTestWhite, "CARD1    %d",
           (card & JvsCardReaderDevice::kCardInserted) != 0 ? 1 : 0);
}

void InputTestPage::DrawCard() {
  TestScreen& screen = Screen();
  screen.Text(kTextCentred, 0, 336, "CARD ID", kTestWhite);
  const int32_t kind = CardReaders::Instance().GetCardKind(0);
  // Kinds outside the range from just above kCardNone up to kCardGame show a dashed identifier and
  // no kind line.
  if (kind <= kCardNone || kind > kCardGame) {
    screen.Text(kTextCentred, 0, 352, "---- ---- ---- ----", kTestWhite);
    return;
  }
  const char* id = CardReaders::Instance().State(0).blocks[0];
  // Prints the first 16 characters of block 0 in groups of four.
  TestText(screen, kTextCentred, 0, 352, kTestWhite, "%c%c%c%c %c%c%c%c %c%c%c%c %c%c%c%c", id[0],
           id[1], id[2], id[3], id[4], id[5], id[6], id[7], id[8], id[9], id[10], id[11], id[12],
           id[13], id[14], id[15]);
  screen.Text(kTextCentred, 0, 368, kKindNames[kind], kTestWhite);
}
