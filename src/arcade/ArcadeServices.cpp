/*
 * Brings up and runs the cabinet services. Start loads the bookkeeping record and the config, then
 * applies the config to the session and the credit manager. Update reads the inputs once per call
 * and feeds both name entries, the credit manager, the card readers and the bookkeeping clock.
 * Shutdown saves the bookkeeping and releases the backup crypto that Start acquired. A coin
 * listener registered with the credit manager counts coin events in the bookkeeping and raises the
 * start requests that StartRequests hands out.
 */
#include "arcade/ArcadeServices.h"

#include <cstdio>

#include "arcade/backup/BackupCrypto.h"
#include "arcade/bookkeeping/Bookkeeping.h"
#include "arcade/card/CardReaders.h"
#include "arcade/credit/CreditManager.h"
#include "arcade/input/CabinetInput.h"
#include "arcade/jvs/JvsManager.h"
#include "platform/system/DebugOutput.h"
#include "scene/SessionConfig.h"

namespace {

constexpr uint8_t kWideDisplayBit = 0x01;

// Counts coin events in the bookkeeping and reports the credits until the overlay shows them.
class CoinBookkeeping : public CoinEventListener {
 public:
  void OnCreditSpent(int32_t player) override { Report(player, "spent"); }
  // Coins, coin credits and service credits are counted separately; a service event adds exactly
  // one service credit, whatever the credits value.
  void OnCoinEvent(int32_t player, int32_t coins, int32_t credits, int32_t service) override {
    Bookkeeping& book = Bookkeeping::Instance();
    if (coins > 0) book.AddCoins(player, coins);
    if (credits > 0) book.AddCoinCredits(credits);
    if (service != 0) book.AddServiceCredits(1);
    // A coin asks the attract loop for the title: the player's own side, or both sides when
    // they share the coin chute.
    int32_t* requests = ArcadeServices::StartRequests();
    // A nonzero chute mode requests only the paying side's title; mode 0 requests both.
    if (CreditManager::Instance().GetSettings().chuteMode != 0) {
      requests[player] = 1;
    } else {
      requests[0] = requests[1] = 1;
    }
    // An event with the service flag and no coins is reported as service; anything else is
    // reported as coin.
    Report(player, service != 0 && coins == 0 ? "service" : "coin");
  }
  void PlayCoinSound(int32_t) override {}

 private:
  static void Report(int32_t player, const char* what) {
    CreditStatus status;
    CreditManager::Instance().GetCreditStatus(player, &status);
    char line[96];
    std::snprintf(line, sizeof(line), "credit %dP %s: credits %d, coins %d/%d\n", player + 1, what,
                  status.credits, status.coins, status.coinsNeeded);
    platform::OutputDebugString(line);
  }
};

CoinBookkeeping g_coinListener;
NameEntry g_nameEntries[2];

}  // namespace

ConfigRecord& ArcadeServices::Config() {
  // Function-local statics give one config and one request pair for the program, created on first
  // use.
  static ConfigRecord config;
  return config;
}

int32_t* ArcadeServices::StartRequests() {
  static int32_t requests[2] = {0, 0};
  return requests;
}

NameEntry& ArcadeServices::GetNameEntry(int32_t player) {
  return g_nameEntries[player == 1 ? 1 : 0];
}

int32_t ArcadeServices::LoadConfig() {
  ConfigRecord& config = Config();
  const int32_t loaded = config.Load(ConfigRecord::kBaseName, ConfigRecord::kExtension);
  // The wide screen flag comes from the JVS configuration byte and overwrites whatever the file
  // loaded.
  config.wideScreen = (JvsManager::GetConfigurationByte() & kWideDisplayBit) != 0 ? 1 : 0;
  return loaded;
}

void ArcadeServices::ApplyConfig() {
  const ConfigRecord& config = Config();
  // The current session config is the base, so fields the config record does not fill keep their
  // values.
  SessionConfig session = CurrentSessionConfig();
  config.FillSessionConfig(&session);
  SetSessionConfig(session);
  CoinSettings coins;
  coins.chuteMode = config.chuteMode;
  coins.coinsPerCredit = config.coinsPerCredit;
  coins.creditsPerCoinUnit = config.creditsPerCoinUnit;
  coins.continuePrice = config.continuePrice;
  coins.freePlay = config.freePlay;
  CreditManager& credits = CreditManager::Instance();
  credits.ApplySettings(coins, &g_coinListener);
  // Both sides return to the start price whenever the settings are applied.
  credits.SetPriceState(0, kPriceStart);
  credits.SetPriceState(1, kPriceStart);
}

void ArcadeServices::Start() {
  BackupCrypto::Instance().Acquire();
  Bookkeeping& book = Bookkeeping::Instance();
  book.ResetState();
  book.LoadRecord();
  // ApplyConfig reads the config that LoadConfig has just filled, so the two run in this order.
  LoadConfig();
  ApplyConfig();
  CabinetInput::Instance().Clear();
  CardReaders::Instance().ResetAll();
}

void ArcadeServices::Update() {
  CabinetInput::Instance().ReadInputs();
  CreditManager::Instance().Update();
  for (int32_t player = 0; player < 2; ++player) {
    // Each name entry gets the rising edges of its own player's inputs, read at the top of this
    // update.
    g_nameEntries[player].Update(CabinetInput::Instance().Rising(player));
  }
  CardReaders::Instance().Update();
  Bookkeeping::Instance().UpdateClock();
}

void ArcadeServices::Shutdown() {
  Bookkeeping::Instance().Save();
  BackupCrypto::Instance().Release();
}
