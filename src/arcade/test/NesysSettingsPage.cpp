/*
 * Runs the NESYS SETTINGS page: one option row bound to ConfigRecord::networkService plus the exit
 * row, and a per-frame state machine that drives the menu's TestNetworkService. Change,
 * FactorySetting and Select only pick a pending state and set busy_; ConnectionStep, called at the
 * start of each Update, makes the Connect and Disconnect calls and waits on GetState against frame
 * counts that Enter resets. The exit result is kept in exitResult_ and returned only once the
 * state reaches kNesysSettingsLeaving. The location images are made on reaching online and freed
 * on disconnect and destruction.
 */
#include "arcade/test/NesysSettingsPage.h"

#include <cstdio>
#include <cstring>

#include "arcade/bookkeeping/ConfigRecord.h"
#include "arcade/test/TestMenu.h"
#include "arcade/test/TestNetworkService.h"
#include "arcade/test/TestScreen.h"

namespace {

constexpr int32_t kNesysRow = 0;
constexpr int32_t kStatusY = 176;
constexpr int32_t kLinePitch = 16;
constexpr int32_t kCaptionX = -12;
constexpr int32_t kValueX = 12;

TestField NetworkService() {
  return {[](const ConfigRecord& c) -> int32_t { return c.networkService; },
          [](ConfigRecord& c, int32_t v) { c.networkService = v; }};
}

}  // namespace

NesysSettingsPage::NesysSettingsPage(TestMenu& menu)
    : TestFieldOptionPage(menu, kTestNesysSettings, "NESYS SETTINGS", kTestNetworkOptions) {
  AddField(TestOptionRow::Named("NESYS", "", kTestOffOn, 1), NetworkService());
  FinishRows();
  // The last row is the one Select treats as exit.
  exitRow_ = rowCount_ - 1;
  // LAN is started for the page's lifetime and stopped in the destructor.
  menu_.Network().StartLan();
}

NesysSettingsPage::~NesysSettingsPage() {
  ReleaseLocationImages();
  menu_.Network().StopLan();
}

void NesysSettingsPage::Enter(int32_t state) {
  // Every state change restarts the frame count used for the connect delay and the time-outs.
  state_ = state;
  frames_ = 0;
}

void NesysSettingsPage::Change(int32_t row) {
  TestFieldOptionPage::Change(row);
  if (row != kNesysRow) return;
  // Only the NESYS row starts a connection change, after the base Change has run.
  Enter(rows_[kNesysRow].StoredValue() != 0 ? kNesysSettingsConnectPending
                                            : kNesysSettingsDisconnectPending);
  busy_ = 1;
}

void NesysSettingsPage::FactorySetting() {
  // When the row was OFF before the base reset, a connection is started; a reset from ON starts
  // nothing.
  const bool wasOff = rows_[kNesysRow].StoredValue() == 0;
  TestFieldOptionPage::FactorySetting();
  if (wasOff) {
    Enter(kNesysSettingsConnectPending);
    busy_ = 1;
  }
}

int32_t NesysSettingsPage::Select(int32_t row) {
  if (row != exitRow_) return TestFieldOptionPage::Select(row);
  // Exit while online disconnects first; otherwise it leaves directly. Returning 0 keeps the page
  // up until Update sees kNesysSettingsLeaving and returns the saved exitResult_.
  Enter(state_ == kNesysSettingsOnline ? kNesysSettingsDisconnectPending : kNesysSettingsLeaving);
  busy_ = 1;
  exitResult_ = TestFieldOptionPage::Select(row);
  return 0;
}

int32_t NesysSettingsPage::Update() {
  ConnectionStep();
  TestFieldOptionPage::Update();
  DrawStatus();
  return state_ == kNesysSettingsLeaving ? exitResult_ : 0;
}

void NesysSettingsPage::ConnectionStep() {
  TestNetworkService& network = menu_.Network();
  ++frames_;
  switch (state_) {
    case kNesysSettingsStart:
      // Start resolves on the first frame from the stored setting.
      if (rows_[kNesysRow].StoredValue() != 0) {
        busy_ = 1;
        Enter(kNesysSettingsConnectPending);
      } else {
        Enter(kNesysSettingsOffline);
      }
      break;
    case kNesysSettingsConnectPending:
      // Connect is called only after 60 frames in this state.
      if (frames_ >= kConnectDelayFrames) {
        network.Connect();
        Enter(kNesysSettingsConnecting);
      }
      break;
    case kNesysSettingsConnecting: {
      const int32_t service = network.GetState();
      if (service == kTestServiceOnline) {
        // On success the addresses are requested and the location images built from the current
        // Texts.
        network.RequestAddresses();
        busy_ = 0;
        Enter(kNesysSettingsOnline);
        MakeLocationImages();
      } else if (service == kTestServiceFailed) {
        busy_ = 0;
        Enter(kNesysSettingsError);
      } else if (frames_ >= kTimeOutFrames) {
        busy_ = 0;
        Enter(kNesysSettingsTimeOut);
        network.Disconnect();
      }
      break;
    }
    case kNesysSettingsDisconnectPending:
      network.Disconnect();
      Enter(kNesysSettingsDisconnecting);
      break;
    case kNesysSettingsDisconnecting:
      // Stays here until the service reports stopped or 600 frames pass; either way busy_ clears
      // and the images are freed, and a stop reached after EXIT leads to Leaving.
      if (network.GetState() != kTestServiceStopped) {
        if (frames_ < kTimeOutFrames) break;
        Enter(kNesysSettingsTimeOut);
      } else {
        Enter(exitResult_ != 0 ? kNesysSettingsLeaving : kNesysSettingsOffline);
      }
      busy_ = 0;
      ReleaseLocationImages();
      break;
    default:
      break;
  }
  // The service is updated every frame, after the state step.
  network.Update();
}

void NesysSettingsPage::MakeLocationImages() {
  // Old images are released first so reaching online again does not keep the earlier pair
  // allocated.
  ReleaseLocationImages();
  const TestNetworkTexts texts = menu_.Network().Texts();
  locationName_ = Screen().CreateTextImage(texts.locationName);
  locationAddress_ = Screen().CreateTextImage(texts.locationAddress);
}

void NesysSettingsPage::ReleaseLocationImages() {
  delete locationName_;
  delete locationAddress_;
  locationName_ = nullptr;
  locationAddress_ = nullptr;
}

const char* NesysSettingsPage::StatusText(uint32_t* colour) const {
  *colour = kTestWhite;
  switch (state_) {
    case kNesysSettingsOnline: return "ONLINE";
    case kNesysSettingsConnectPending:
    case kNesysSettingsConnecting: return "CONNECTING";
    case kNesysSettingsDisconnectPending:
    case kNesysSettingsDisconnecting: return "TERMINATING";
    case kNesysSettingsTimeOut: *colour = kTestRed; return "TIMEOUT";
    case kNesysSettingsError: *colour = kTestRed; return "ERROR";
    default: return "OFFLINE";
  }
}

void NesysSettingsPage::DrawStatus() {
  TestScreen& screen = Screen();
  const TestNetworkTexts texts = menu_.Network().Texts();
  char mac[18] = "";
  // MAC text of at least 12 characters shows as six colon-separated pairs, 17 characters plus
  // terminator; shorter text leaves the value empty.
  if (std::strlen(texts.mac) >= 12) {
    const char* m = texts.mac;
    std::snprintf(mac, sizeof mac, "%c%c:%c%c:%c%c:%c%c:%c%c:%c%c", m[0], m[1], m[2], m[3], m[4],
                  m[5], m[6], m[7], m[8], m[9], m[10], m[11]);
  }
  uint32_t statusColour = kTestWhite;
  const char* status = StatusText(&statusColour);
  struct Line {
    const char* caption;
    const char* value;
    const TestTextImage* image;
  };
  // Rows with a null caption are blank spacers that still advance y; the location rows draw
  // images, which stay null until online.
  const Line lines[] = {
      {"STATUS:", status, nullptr},
      {nullptr, nullptr, nullptr},
      {"LOCATION NAME:", nullptr, locationName_},
      {"LOCATION ADDRESS:", nullptr, locationAddress_},
      {"GLOBAL IP ADDRESS:", texts.globalAddress, nullptr},
      {nullptr, nullptr, nullptr},
      {"IP ADDRESS:", texts.ipAddress, nullptr},
      {"SUBNET MASK:", texts.subnetMask, nullptr},
      {"MAC ADDRESS:", mac, nullptr},
      {"DEFAULT GATEWAY:", texts.gateway, nullptr},
      {"DHCP SERVER:", texts.dhcpServer, nullptr},
      {"DNS SERVER:", texts.dnsServer, nullptr},
      {nullptr, nullptr, nullptr},
      {"SERVICE VERSION:", texts.serviceVersion, nullptr},
      {"LIBRARY VERSION:", texts.clientVersion, nullptr},
  };
  int32_t y = kStatusY;
  for (const Line& line : lines) {
    if (line.caption != nullptr) {
      screen.Text(kTextRightOfCentre, kCaptionX, y, line.caption, kTestWhite);
      // Only the row whose value pointer is status takes the status colour.
      const uint32_t colour = line.value == status ? statusColour : kTestWhite;
      if (line.value != nullptr) screen.Text(kTextFromCentreX, kValueX, y, line.value, colour);
      if (line.image != nullptr) screen.DrawTextImage(kValueX, y, line.image, kTestWhite);
    }
    y += kLinePitch;
  }
}
