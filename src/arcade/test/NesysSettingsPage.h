#pragma once
// NESYS SETTINGS: switches the cabinet's use of the network service on or off and shows the
// connection as it happens, with the location and address information the service reports.
// Switching ON connects (after a second, so a quick ON-OFF does not reach the service), OFF
// disconnects; either way the keys wait until the service answers or ten seconds pass. EXIT
// while online first disconnects.
#include <cstdint>

#include "arcade/test/TestFieldOptionPage.h"

class TestTextImage;

enum NesysSettingsState : int32_t {
  kNesysSettingsStart = 0,
  kNesysSettingsLeaving = 1,
  kNesysSettingsOffline = 2,
  kNesysSettingsOnline = 3,
  kNesysSettingsConnectPending = 4,
  kNesysSettingsConnecting = 5,
  kNesysSettingsDisconnectPending = 6,
  kNesysSettingsDisconnecting = 7,
  kNesysSettingsError = -1,
  kNesysSettingsTimeOut = -2,
};

class NesysSettingsPage final : public TestFieldOptionPage {
 public:
  static constexpr int32_t kFramesPerSecond = 60;
  static constexpr int32_t kConnectDelayFrames = 1 * kFramesPerSecond;
  static constexpr int32_t kTimeOutFrames = 10 * kFramesPerSecond;

  explicit NesysSettingsPage(TestMenu& menu);
  ~NesysSettingsPage() override;

  int32_t Update() override;
  int32_t State() const { return state_; }

 protected:
  int32_t Select(int32_t row) override;
  void Change(int32_t row) override;
  void FactorySetting() override;

 private:
  void Enter(int32_t state);
  void ConnectionStep();
  void MakeLocationImages();
  void ReleaseLocationImages();
  void DrawStatus();
  const char* StatusText(uint32_t* colour) const;

  int32_t state_ = kNesysSettingsStart;
  int32_t frames_ = 0;  // frames since the state was entered
  int32_t exitResult_ = 0;
  int32_t exitRow_ = -1;
  TestTextImage* locationName_ = nullptr;
  TestTextImage* locationAddress_ = nullptr;
};
