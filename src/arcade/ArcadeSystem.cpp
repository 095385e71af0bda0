/*
 * Runs the cabinet's operating core. Initialize sets up the draw context, text, font, sounds and
 * cipher and enters Boot. Update then runs once per frame: it opens this frame's command list,
 * reads the switches, card readers and network connection, and then works by mode. Test runs the
 * menu, Error draws the error screen, and every other mode advances credits, the bookkeeping
 * clock, held settings, closing time, name entries, credit lines and the network icon before the
 * list is submitted. Mode changes go through LeaveMode and then EnterMode, and the Listener
 * carries the credit manager's coin events back into bookkeeping, the coin flags and the credit
 * lines.
 */
#include "arcade/ArcadeSystem.h"

#include <cstdio>

#include "arcade/ArcadeErrorTable.h"
#include "arcade/backup/BackupCrypto.h"
#include "arcade/bookkeeping/Bookkeeping.h"
#include "arcade/card/CardReaders.h"
#include "arcade/input/CabinetInput.h"
#include "arcade/jvs/JvsManager.h"
#include "arcade/text/GdiTextTexture.h"
#include "framework/Application.h"
#include "net/lan/NetworkSystem.h"
#include "net/nesys/NesysAdapter.h"
#include "net/nesys/NesysConnection.h"
#include "platform/audio/WaveSound.h"
#include "platform/system/ExecutableResource.h"
#include "platform/system/ProgramEnding.h"
#include "platform/system/WallClock.h"
#include "scene/GameContext.h"
#include "scene/SessionConfig.h"

namespace {

constexpr uint8_t kWideDisplayBit = 0x01;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
constexpr int32_t kMinutesPerDay = 1440;
// Held settings are tried again as often as an idle cabinet saves its bookkeeping.
constexpr int32_t kHeldConfigRetryFrames = Bookkeeping::kIdleSaveSeconds * 60;

// Resource names looked up by LoadSounds under the "AS_SOUND" type; their order must match
// SoundIndex, so entry 2 is the coin sound and entry 3 the credit sound.
constexpr const char* kWaveNames[ArcadeSystem::kSoundCount] = {
    "AS_SOUND_NOTICE", "AS_SOUND_ERROR", "AS_SOUND_COIN", "AS_SOUND_CREDIT"};

}  // namespace

// ---- the coin listener -------------------------------------------------------------------------

void ArcadeSystem::Listener::OnCreditSpent(int32_t player) {
  system_.GetCreditLine(player).flashFrames = kCreditFlashFrames;
}

// Coins and coin credits are booked only when positive, while any non-zero service value books
// exactly one service credit.
void ArcadeSystem::Listener::OnCoinEvent(int32_t player, int32_t coins, int32_t credits,
                                         int32_t service) {
  Bookkeeping& book = Bookkeeping::Instance();
  if (coins > 0) book.AddCoins(player, coins);
  if (credits > 0) book.AddCoinCredits(credits);
  if (service != 0) book.AddServiceCredits(1);
  // A coin asks the attract loop for the title and restarts a continue countdown: the
  // player's own side, or both sides when they share the coin chute.
  int32_t* flags = system_.CoinFlags();
  // With a non-zero chute mode, only the coin's own side is flagged: player 1 sets flag 1 and any
  // other player value sets flag 0. With chute mode 0, a coin from either player sets both flags
  // to 1.
  if (system_.Config().chuteMode != 0) {
    flags[player == 1 ? 1 : 0] = 1;
  } else {
    flags[0] = flags[1] = 1;
  }
  system_.GetCreditLine(player).flashFrames = kCreditFlashFrames;
}

void ArcadeSystem::Listener::PlayCoinSound(int32_t level) {
  // Level 1 plays the coin sound and level 2 the credit sound; any other level is silent. The
  // locked resource plays from memory without the caller waiting.
  const int32_t index = level == 1 ? kSoundCoin : level == 2 ? kSoundCredit : -1;
  if (index < 0) return;
  const ArcadeWave& wave = system_.sounds_[index];
  platform::PlayWaveSound(wave.data, wave.size,
                          platform::kSoundMemory | platform::kSoundNoDefault |
                              platform::kSoundAsync);
}

// ---- life ----------------------------------------------------------------------------------------

ArcadeSystem& ArcadeSystem::Instance() {
  // A function-local static, built on the first call; its destructor runs at program exit and
  // calls Shutdown from there.
  static ArcadeSystem system;
  return system;
}

ArcadeSystem::ArcadeSystem() = default;

ArcadeSystem::~ArcadeSystem() {
  if (platform::EndingMidRun()) return;  // see ProgramEnding.h
  Shutdown();
}

int32_t ArcadeSystem::Initialize() {
  // A repeated call returns 1 without setting anything up twice.
  if (initialized_) return 1;
  // Failing here returns before anything else is acquired, so initialized_ stays false and
  // Shutdown does nothing.
  if (draw_.Create() != kOk) return 0;
  Application& app = Application::Instance();
  // Read before EnterMode(kArcadeBoot) below, because LoadConfig keeps this flag across the reload
  // of the stored record.
  config_.wideScreen = (JvsManager::GetConfigurationByte() & kWideDisplayBit) != 0 ? 1 : 0;
  text_.Initialize(app.GetDevice(), &draw_);
  GdiTextTexture::CreateFont(app.GetDevice());
  LoadSounds();
  BackupCrypto::Instance().Acquire();
  Bookkeeping::Instance().ResetState();
  // The width falls back to 1280 when the back buffer reports none. The anchors are a quarter of
  // the width either side of 0: -320 and 320 at 1280.
  const int32_t width = app.GetBackBufferWidth() > 0 ? app.GetBackBufferWidth() : 1280;
  for (int32_t player = 0; player < 2; ++player) {
    creditLines_[player] = CreditLine{};
    creditLines_[player].anchor = player == 0 ? -(width / 4) : width / 4;
  }
  networkIcon_.Load(app.GetDevice());
  NesysConnection::Instance().Start(GameContext::Instance().ratingThresholds.rows);
  mode_ = kArcadeBoot;
  displayStates_[0] = displayStates_[1] = -1;
  // ClearCoinFlags leaves -1 untouched, so these flags stay -1 until a coin event writes 1 into
  // them.
  coinFlags_[0] = coinFlags_[1] = -1;
  closingState_ = kClosingNone;
  minutesUntilClosing_ = 0;
  initialized_ = true;
  // EnterMode is called directly because mode_ already holds Boot, and ChangeMode would return
  // without doing anything.
  EnterMode(kArcadeBoot);
  return 1;
}

void ArcadeSystem::LoadSounds() {
  for (int32_t i = 0; i < kSoundCount; ++i) {
    // LockResource also writes the resource's byte count into the entry's size.
    sounds_[i].data = platform::LockResource(kWaveNames[i], "AS_SOUND", &sounds_[i].size);
  }
}

void ArcadeSystem::Shutdown() {
  // Does nothing when not initialized, so the destructor's call after an explicit Shutdown has no
  // effect.
  if (!initialized_) return;
  // Only the menu inside the holder is deleted; the holder stays installed for a later Initialize.
  if (testMenu_ != nullptr) testMenu_->Delete();
  NesysConnection::Instance().Shutdown();
  networkIcon_.Release();
  CreditManager::Instance().Reset();
  BackupCrypto::Instance().Release();
  GdiTextTexture::ReleaseFont();
  text_.Release();
  draw_.Destroy();
  platform::CloseWaveSound();
  for (ArcadeWave& wave : sounds_) wave = ArcadeWave{};
  initialized_ = false;
}

// ---- the frame -------------------------------------------------------------------------------

int32_t ArcadeSystem::Update(Result statusCode) {
  // The frame is opened before any mode work, so the test text and error screen drawn below also
  // land in this frame's list. Inputs are read before they are consumed.
  BeginFrameCommands();
  CabinetInput::Instance().ReadInputs();
  CardReaders::Instance().Update();
  NesysConnection::Instance().Update();
  int32_t testEnded = 0;
  switch (mode_) {
    case kArcadeTest:
      // While the holder has no menu, a centred "TEST MODE" text is drawn instead. When the menu
      // reports that the operator left, Boot is entered again, which reloads the settings and
      // reapplies the coin settings, and 1 is returned for this frame only.
      if (testMenu_ != nullptr && testMenu_->HasMenu() != 0) {
        if (testMenu_->Update() != 0) {
          testMenu_->Delete();
          LeaveMode(kArcadeTest);
          mode_ = kArcadeBoot;
          EnterMode(kArcadeBoot);
          testEnded = 1;
        }
      } else {
        DrawSystemText(kTextFromCentreX | kTextFromCentreY | kTextAlignCentre | kTextAlignMiddle,
                       0, 0, "TEST MODE", kOpaqueWhite);
      }
      break;
    case kArcadeError:
      DrawErrorScreen(statusCode);
      break;
    // Boot, Notice, Attract and Game all take this path. The closing time is computed before the
    // closing state so the state uses this frame's minutes, and name entries get only the switches
    // that rose this frame.
    default:
      CreditManager::Instance().Update();
      Bookkeeping::Instance().UpdateClock();
      RetryHeldConfig();
      UpdateClosingTime();
      UpdateClosingState();
      for (int32_t player = 0; player < 2; ++player) {
        nameEntries_[player].Update(CabinetInput::Instance().Rising(player));
      }
      DrawCreditLines();
      if (mode_ != kArcadeBoot) UpdateNetworkIcon();
      break;
  }
  // Runs in every mode, so a list opened above is always closed and submitted.
  EndFrameCommands();
  return testEnded;
}

void ArcadeSystem::BeginFrameCommands() {
  Application& app = Application::Instance();
  int32_t width = app.GetViewportWidth();
  int32_t height = app.GetViewportHeight();
  // An empty viewport falls back to the back buffer's size, or 1280 by 720 when that is unknown
  // too.
  if (width <= 0 || height <= 0) {
    width = app.GetBackBufferWidth() > 0 ? app.GetBackBufferWidth() : 1280;
    height = app.GetBackBufferHeight() > 0 ? app.GetBackBufferHeight() : 720;
  }
  draw_.BeginFrame(app.GetViewportX(), app.GetViewportY(), width, height);
  // Lines the scenes drew while they rendered (before this frame opened) go in first.
  text_.DrawDeferred();
}

// The list's words stay in the block until the frame list has been played at the end of this
// frame; the next frame's recording starts over them.
void ArcadeSystem::EndFrameCommands() {
  // When no frame was opened there is nothing to end or submit.
  if (!draw_.IsOpen()) return;
  draw_.EndFrame();
  Application::Instance().SubmitCommandList(&draw_.List());
  draw_.Rewind();
}

void ArcadeSystem::UpdateClosingTime() {
  const platform::CalendarTime now = platform::LocalCalendar(platform::WallTimeNow());
  // With the cards closing at 23:30 (1410) and the local time 22:45 (1365), the result is 45. At
  // 23:50 (1430) it is -20 + 1440 = 1420. At exactly 23:30 it is 0.
  const int32_t close = config_.cardOffHour * 60 + config_.cardOffMinute;
  const int32_t current = now.hour * 60 + now.minute;
  minutesUntilClosing_ = close - current;
  if (close < current) minutesUntilClosing_ += kMinutesPerDay;
}

// Once closed, the cards stay closed until the service goes offline, CARD OFF is switched off
// or the test mode starts.
int32_t ArcadeSystem::NextClosingState(int32_t current, bool online, int32_t cardOff,
                                       int32_t minutes, int32_t countdownMinutes) {
  if (!online || cardOff == 0) return kClosingNone;
  // The closed state has to stick because one minute after closing time the minutes wrap to 1439.
  // Without this rule the state would fall back to none.
  if (current == kClosingClosed) return kClosingClosed;
  // With a count-down of 15 minutes, 10 minutes left gives the count-down, 20 gives none, and 0
  // gives closed.
  if (minutes > 0) return minutes <= countdownMinutes ? kClosingCountdown : kClosingNone;
  return kClosingClosed;
}

void ArcadeSystem::UpdateClosingState() {
  closingState_ = NextClosingState(closingState_,
                                   NesysAdapter::Instance().GetState() == kNesysOnline,
                                   config_.cardOff, minutesUntilClosing_,
                                   config_.countdownMinutes);
}

// ---- modes -----------------------------------------------------------------------------------

void ArcadeSystem::ChangeMode(int32_t mode) {
  if (mode == mode_) return;
  LeaveMode(mode_);
  mode_ = mode;
  EnterMode(mode);
}

// Test and Error both clear the closing state, reset credits and readers and suspend the network
// connection.
void ArcadeSystem::EnterMode(int32_t mode) {
  CreditManager& credits = CreditManager::Instance();
  switch (mode) {
    case kArcadeBoot:
      // Boot reloads the settings before ApplyCoinSettings, so the credit manager gets the freshly
      // loaded chute, price and free-play values.
      ResetDisplayStates(-1);
      LoadConfig();
      Bookkeeping::Instance().Restart();
      ApplyCoinSettings();
      break;
    case kArcadeNotice:
    case kArcadeAttract:
      ResetDisplayStates(0);
      CardReaders::Instance().ResetAll();
      credits.SetPriceState(0, kPriceStart);
      credits.SetPriceState(1, kPriceStart);
      NesysAdapter::Instance().ReportMode(1);
      break;
    case kArcadeGame:
      credits.SetPriceState(0, kPriceStart);
      credits.SetPriceState(1, kPriceStart);
      NesysAdapter::Instance().ReportMode(0);
      break;
    case kArcadeTest: {
      CardReaders::Instance().ResetAll();
      ResetDisplayStates(-1);
      closingState_ = kClosingNone;
      minutesUntilClosing_ = 0;
      credits.Reset();
      Bookkeeping& book = Bookkeeping::Instance();
      // Bookkeeping is reloaded when a play is active and saved otherwise, before the menu starts
      // over the configuration.
      if (book.IsPlayActive()) {
        book.LoadRecord();
      } else {
        book.Save();
      }
      NesysConnection::Instance().Suspend();
      // The menu is started over config_ itself, so its edits reach the settings without a copy.
      if (testMenu_ != nullptr) testMenu_->Start(config_);
      break;
    }
    case kArcadeError:
      CardReaders::Instance().ResetAll();
      ResetDisplayStates(-1);
      closingState_ = kClosingNone;
      minutesUntilClosing_ = 0;
      credits.Reset();
      NesysConnection::Instance().Suspend();
      break;
    default:
      break;
  }
}

void ArcadeSystem::LeaveMode(int32_t mode) {
  switch (mode) {
    // Leaving Boot zeroes the coin flags and both players' credits.
    case kArcadeBoot:
      // Coins dropped while booting are discarded.
      ClearCoinFlags();
      CreditManager::Instance().ResetPlayer(0);
      CreditManager::Instance().ResetPlayer(1);
      break;
    case kArcadeGame:
      ClearCoinFlags();
      break;
    case kArcadeTest:
      ClearCoinFlags();
      // Pairs with the Suspend done when Test was entered.
      NesysConnection::Instance().Resume();
      break;
    default:
      break;
  }
}

int32_t ArcadeSystem::LoadConfig() {
  // The wide-screen flag comes from the I/O board, not the file, so it is kept across Reload.
  const int32_t wide = config_.wideScreen;
  // Settings the test menu could not save are saved now, and kept while they still cannot be.
  const int32_t loaded = config_.Reload(ConfigRecord::kBaseName, ConfigRecord::kExtension);
  config_.wideScreen = wide;
  // The session settings are applied whether or not the record loaded, so a failed load still
  // hands the defaults on.
  ApplySessionSettings();
  return loaded != 0 ? 1 : 0;
}

// Settings the test menu could not save live on in memory only: they are tried again now and
// then, so that they are saved soon after the drive has room.
void ArcadeSystem::RetryHeldConfig() {
  // The counter restarts whenever nothing is held, so a newly held record waits a full interval
  // before its first retry.
  if (!config_.IsHeld()) {
    heldConfigFrames_ = 0;
    return;
  }
  if (++heldConfigFrames_ < kHeldConfigRetryFrames) return;
  heldConfigFrames_ = 0;
  config_.Save(ConfigRecord::kBaseName, ConfigRecord::kExtension, true);
}

void ArcadeSystem::ApplySessionSettings() {
  // Starts from the current session settings, so fields the record does not fill keep their
  // values.
  SessionConfig session = CurrentSessionConfig();
  config_.FillSessionConfig(&session);
  SetSessionConfig(session);
}

void ArcadeSystem::ApplyCoinSettings() {
  CoinSettings coins;
  coins.chuteMode = config_.chuteMode;
  coins.coinsPerCredit = config_.coinsPerCredit;
  coins.creditsPerCoinUnit = config_.creditsPerCoinUnit;
  coins.continuePrice = config_.continuePrice;
  coins.freePlay = config_.freePlay;
  // The listener is registered here so that the credit manager's coin events call back into this
  // object.
  CreditManager::Instance().ApplySettings(coins, &listener_);
}

void ArcadeSystem::ResetDisplayStates(int32_t state) {
  displayStates_[0] = displayStates_[1] = state;
}

// A flag that holds -1 (no boot yet) stays -1.
void ArcadeSystem::ClearCoinFlags() {
  for (int32_t& flag : coinFlags_) {
    if (flag != -1) flag = 0;
  }
}

// ---- state read by others --------------------------------------------------------------------

int32_t ArcadeSystem::GetDisplayState(int32_t player) const {
  // A player other than 0 or 1 reads -1 here, 0 for the continue number and 0.0 for the fade, and
  // is ignored by the setters.
  return player == 0 || player == 1 ? displayStates_[player] : -1;
}

void ArcadeSystem::SetDisplayState(int32_t player, int32_t state) {
  if (player == 0 || player == 1) displayStates_[player] = state;
}

void ArcadeSystem::SetContinueNumber(int32_t player, int32_t seconds) {
  if (player == 0 || player == 1) continueNumbers_[player] = seconds;
}

int32_t ArcadeSystem::GetContinueNumber(int32_t player) const {
  return player == 0 || player == 1 ? continueNumbers_[player] : 0;
}

float ArcadeSystem::GetPlayerFade(int32_t player) const {
  return player == 0 || player == 1 ? creditLines_[player].promptAlpha : 0.0f;
}

// ---- drawing ---------------------------------------------------------------------------------

void ArcadeSystem::UpdateCreditLines() {
  // The first line's hidden flags are cleared every frame. The second line and prompt are hidden
  // unless the peer type is no-LAN.
  const bool noLan = config_.peerType == kPeerNoLan;
  creditLines_[0].lineHidden = creditLines_[0].promptHidden = 0;
  creditLines_[1].lineHidden = creditLines_[1].promptHidden = noLan ? 0 : 1;
  for (int32_t player = 0; player < 2; ++player) {
    CreditLineInput input;
    input.player = player;
    input.mode = mode_;
    input.displayState = displayStates_[player];
    input.freePlay = config_.freePlay;
    CreditManager::Instance().GetCreditStatus(player, &input.status);
    input.hasCredit = PlayerHasCredit(player);
    input.noLan = noLan ? 1 : 0;
    input.continueNumber = continueNumbers_[player];
    input.nameEntryLine = nameEntries_[player].GetOutputLine();
    input.firstPlayerBlink = creditLines_[0].blinkPhase;
    creditLines_[player].Update(input);
  }
}

void ArcadeSystem::DrawCreditLines() {
  UpdateCreditLines();
  for (const CreditLine& line : creditLines_) line.Draw();
}

void ArcadeSystem::UpdateNetworkIcon() {
  // Nothing is drawn while the icon is disabled or the service adapter has not started.
  if (networkIcon_.enabled == 0 || !NesysAdapter::Instance().IsStarted()) return;
  const NetworkIconCells cells = NetworkIcon::ChooseCells(
      NesysAdapter::Instance().GetState(), config_.peerType, config_.groupId,
      NetworkSystem::Instance().GetLinkState());
  networkIcon_.Draw(draw_, cells);
}

void ArcadeSystem::DrawErrorScreen(Result statusCode) {
  // Nothing is drawn for kOk. Otherwise the heading is drawn at the centre and the detail 16 below
  // it, and the file line at 32 appears only when the formatted file name is not empty.
  if (statusCode == kOk) return;
  const ArcadeErrorLines lines = FormatArcadeError(static_cast<uint32_t>(statusCode), unreadableFile_);
  constexpr int32_t kCentred =
      kTextFromCentreX | kTextFromCentreY | kTextAlignCentre | kTextAlignMiddle;
  DrawSystemText(kCentred, 0, 0, lines.heading, kOpaqueWhite);
  DrawSystemText(kCentred, 0, 16, lines.detail, kOpaqueWhite);
  if (lines.file[0] != 0) DrawSystemText(kCentred, 0, 32, lines.file, kOpaqueWhite);
}

void ArcadeSystem::SetUnreadableFile(const char* path) {
  // Paths longer than 159 characters are cut to fit the buffer with its terminator, and a null
  // path is stored as no name.
  std::snprintf(unreadableFile_, sizeof unreadableFile_, "%s", path != nullptr ? path : "");
}
