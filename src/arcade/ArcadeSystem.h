#pragma once
// The cabinet's operating core. It keeps the arcade mode and the operator's configuration, turns
// coins into credits and counts them, reads the cabinet switches, drives the card readers and
// the network-service connection, counts the bookkeeping clock and the cards' closing time, runs
// the test menu and draws the error screen, the players' credit lines and prompts and the
// network icon into a command list of its own, handed to the application every frame.
//
// The game layer initialises it before the game module, updates it last in every frame (with
// the suspension's status code while the game is suspended) and shuts it down after the game
// module. Its mode follows the scene kinds reported through the player entry state.
#include <cstdint>

#include "arcade/ArcadeMode.h"
#include "arcade/TestMenuHolder.h"
#include "arcade/bookkeeping/ConfigRecord.h"
#include "arcade/credit/CreditManager.h"
#include "arcade/input/NameEntry.h"
#include "arcade/text/ArcadeDrawContext.h"
#include "arcade/text/CreditLine.h"
#include "arcade/text/NetworkIcon.h"
#include "arcade/text/SystemText.h"
#include "core/Result.h"

// A wave resource of the program, played from memory.
struct ArcadeWave {
  const void* data = nullptr;
  uint32_t size = 0;
};

class ArcadeSystem {
 public:
  static constexpr int32_t kSoundCount = 4;
  enum SoundIndex : int32_t { kSoundNotice = 0, kSoundError = 1, kSoundCoin = 2, kSoundCredit = 3 };

  // The coin-event listener: coins are booked, the players' coin flags set and the credit
  // lines flashed; coin and credit sounds are played.
  class Listener final : public CoinEventListener {
   public:
    explicit Listener(ArcadeSystem& system) : system_(system) {}
    void OnCreditSpent(int32_t player) override;
    void OnCoinEvent(int32_t player, int32_t coins, int32_t credits, int32_t service) override;
    void PlayCoinSound(int32_t level) override;

   private:
    ArcadeSystem& system_;
  };

  static ArcadeSystem& Instance();

  ArcadeSystem();
  ~ArcadeSystem();
  ArcadeSystem(const ArcadeSystem&) = delete;
  ArcadeSystem& operator=(const ArcadeSystem&) = delete;

  // 1, or 0 when the command block cannot be allocated.
  int32_t Initialize();
  // Once per frame: 1 on the frame the test menu ended, else 0.
  int32_t Update(Result statusCode);
  void Shutdown();
  bool IsInitialized() const { return initialized_; }

  // Called by the arcade event handler (and the ending scene): each enter of another mode is
  // preceded by the leave of the current one.
  void EnterMode(int32_t mode);
  void LeaveMode(int32_t mode);
  // Leave the current mode, take the new one and enter it; nothing when it is the current one.
  void ChangeMode(int32_t mode);
  int32_t GetMode() const { return mode_; }

  // The stored configuration ("config"/"dat") into the record: 1 loaded, 0 failed (the
  // defaults were written).
  int32_t LoadConfig();
  ConfigRecord& Config() { return config_; }
  // Minutes until the cards' closing time, from the local clock.
  void UpdateClosingTime();
  int32_t GetClosingState() const { return closingState_; }
  // The closing state that follows the current one: none while the service is offline or CARD
  // OFF is off; a closed state stays; otherwise closed at 0 minutes, the count-down within the
  // count-down minutes, else none.
  static int32_t NextClosingState(int32_t current, bool online, int32_t cardOff, int32_t minutes,
                                  int32_t countdownMinutes);
  int32_t GetMinutesUntilClosing() const { return minutesUntilClosing_; }

  // The players' coin-inserted flags (start requests): 1 after a coin, taken back by the
  // attract scenes and the continue countdown; -1 before the first boot.
  int32_t* CoinFlags() { return coinFlags_; }
  int32_t GetDisplayState(int32_t player) const;
  void SetDisplayState(int32_t player, int32_t state);
  // Whole seconds of the player's continue offer, shown by "CONTINUE? %d".
  void SetContinueNumber(int32_t player, int32_t seconds);
  int32_t GetContinueNumber(int32_t player) const;
  NameEntry& GetNameEntry(int32_t player) { return nameEntries_[player == 1 ? 1 : 0]; }
  CreditLine& GetCreditLine(int32_t player) { return creditLines_[player == 1 ? 1 : 0]; }
  // The player's fade amount 0..1 (the prompt's alpha), which the battle's challenger sign
  // shows inverted.
  float GetPlayerFade(int32_t player) const;
  NetworkIcon& GetNetworkIcon() { return networkIcon_; }
  CoinEventListener* GetListener() { return &listener_; }

  void SetTestMenuHolder(TestMenuHolder* holder) { testMenu_ = holder; }
  TestMenuHolder* GetTestMenuHolder() const { return testMenu_; }

  // Recording of this frame's drawing (open between the start and the end of Update).
  ArcadeDrawContext& DrawContext() { return draw_; }
  SystemText& Text() { return text_; }

  // Per-frame pieces of Update, also run by tests.
  void UpdateClosingState();
  void UpdateCreditLines();
  void DrawCreditLines();
  void UpdateNetworkIcon();
  void DrawErrorScreen(Result statusCode);
  // The game data file that could not be read, named by the error screen under its code (null
  // or empty: none).
  void SetUnreadableFile(const char* path);
  const char* GetUnreadableFile() const { return unreadableFile_; }

 private:
  void LoadSounds();
  void BeginFrameCommands();
  void EndFrameCommands();
  void UpdateTestMode();
  void ResetDisplayStates(int32_t state);
  void ApplyCoinSettings();
  void ApplySessionSettings();
  void ClearCoinFlags();
  void RetryHeldConfig();

  SystemText text_;
  ArcadeDrawContext draw_;
  int32_t mode_ = kArcadeBoot;
  int32_t displayStates_[2] = {-1, -1};
  int32_t coinFlags_[2] = {-1, -1};
  int32_t continueNumbers_[2] = {0, 0};
  int32_t closingState_ = kClosingNone;
  int32_t minutesUntilClosing_ = 0;
  ArcadeWave sounds_[kSoundCount];
  ConfigRecord config_;
  int32_t heldConfigFrames_ = 0;  // frames since the held settings were last tried
  TestMenuHolder* testMenu_ = nullptr;
  NameEntry nameEntries_[2];
  CreditLine creditLines_[2];
  NetworkIcon networkIcon_;
  Listener listener_{*this};
  bool initialized_ = false;
  char unreadableFile_[160] = {};
};
