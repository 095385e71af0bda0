#pragma once
// A test menu over a scratch backup folder, with a screen that remembers what each frame drew,
// a sound layer and a network service that only record what they are asked, and player 1's
// switches pressed by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "arcade/bookkeeping/Bookkeeping.h"
#include "arcade/bookkeeping/ConfigRecord.h"
#include "arcade/input/CabinetInput.h"
#include "arcade/test/TestMenu.h"
#include "arcade/test/TestNetworkService.h"
#include "arcade/test/TestOptionPage.h"
#include "arcade/test/TestScreen.h"
#include "arcade/test/TestSound.h"
#include "support/BackupFolder.h"

struct DrawnText {
  int32_t flags;
  int32_t x;
  int32_t y;
  std::string text;
  uint32_t colour;
};

struct DrawnShape {
  float x0, y0, x1, y1;  // a rectangle's corner and size, or a line's ends
  uint32_t colour;
};

class RecordingScreen final : public TestScreen {
 public:
  class Image final : public TestTextImage {
   public:
    explicit Image(std::string text) : text(std::move(text)) {}
    std::string text;
  };

  void Prepare() override { ++prepared; }
  void Restore() override { ++restored; }
  int32_t Width() const override { return width; }
  int32_t Height() const override { return height; }
  void Text(int32_t flags, int32_t x, int32_t y, const char* text, uint32_t argb) override {
    if (text != nullptr && text[0] != '\0') texts.push_back({flags, x, y, text, argb});
  }
  void FillRect(float x, float y, float w, float h, uint32_t argb) override {
    rects.push_back({x, y, w, h, argb});
  }
  void Line(float x0, float y0, float x1, float y1, uint32_t argb) override {
    lines.push_back({x0, y0, x1, y1, argb});
  }
  TestTextImage* CreateTextImage(const char* text) override { return new Image(text); }
  void DrawTextImage(int32_t x, int32_t y, const TestTextImage* image, uint32_t argb) override {
    texts.push_back({-1, x, y, "[" + static_cast<const Image*>(image)->text + "]", argb});
  }

  void Clear() {
    texts.clear();
    rects.clear();
    lines.clear();
  }
  // The first text drawn this frame that equals `text`, or null.
  const DrawnText* Find(const std::string& text) const {
    for (const DrawnText& t : texts) {
      if (t.text == text) return &t;
    }
    return nullptr;
  }
  // The texts drawn at a height, in drawing order, joined by '|'.
  std::string At(int32_t y) const {
    std::string line;
    for (const DrawnText& t : texts) {
      if (t.y != y) continue;
      if (!line.empty()) line += "|";
      line += t.text;
    }
    return line;
  }

  int32_t width = 640;
  int32_t height = 480;
  int32_t prepared = 0;
  int32_t restored = 0;
  std::vector<DrawnText> texts;
  std::vector<DrawnShape> rects;
  std::vector<DrawnShape> lines;
};

class RecordingSound final : public TestSound {
 public:
  void Open() override { log.push_back("open"); }
  bool LoadSheet(int32_t slot, const char* path) override {
    log.push_back("load " + std::to_string(slot) + " " + path);
    playing[slot] = false;
    return true;
  }
  void Play(int32_t slot, int32_t cue) override {
    log.push_back("play " + std::to_string(slot) + " " + std::to_string(cue));
    playing[slot] = true;
  }
  bool IsPlaying(int32_t slot) override { return playing[slot]; }
  void Stop(int32_t slot) override {
    log.push_back("stop " + std::to_string(slot));
    playing[slot] = false;
  }
  void SetVolumes(float m, float e) override {
    music = m;
    effects = e;
  }
  void Close() override { log.push_back("close"); }

  std::vector<std::string> log;
  bool playing[2] = {false, false};
  float music = -1.0f;
  float effects = -1.0f;
};

// The service's state is set by the test; connect and disconnect are counted.
class ScriptedNetwork final : public TestNetworkService {
 public:
  void StartLan() override { ++lanStarts; }
  void StopLan() override { ++lanStops; }
  int32_t GetState() override { return state; }
  void Connect() override {
    ++connects;
    if (answerConnect) state = kTestServiceOnline;
  }
  void Disconnect() override {
    ++disconnects;
    if (answerDisconnect) state = kTestServiceStopped;
  }
  void Update() override { ++updates; }
  void RequestAddresses() override { ++addressRequests; }
  TestNetworkTexts Texts() override { return texts; }

  int32_t state = kTestServiceStopped;
  bool answerConnect = false;
  bool answerDisconnect = true;
  int32_t lanStarts = 0, lanStops = 0, connects = 0, disconnects = 0, updates = 0;
  int32_t addressRequests = 0;
  TestNetworkTexts texts;
};

class TestMenuFixture : public ::testing::Test {
 protected:
  TestMenuFixture() {
    CabinetInput::Instance().Clear();
    Bookkeeping::Instance().ResetState();
    services_.screen = &screen_;
    services_.sound = &sound_;
    services_.network = &network_;
  }
  ~TestMenuFixture() override {
    delete menu_;
    CabinetInput::Instance().Clear();
  }

  void Start() { TestMenu::Start(&menu_, services_, config_); }

  // One frame with these switches of player 1 held; the menu's result.
  int32_t Frame(uint32_t held = 0) {
    CabinetInput::Instance().Feed(held, 0);
    screen_.Clear();
    return menu_->Update();
  }
  // A press and release: the first frame's result (the frame that saw the rising edge).
  int32_t Press(uint32_t mask) {
    const int32_t result = Frame(mask);
    if (result == 0) Frame(0);
    return result;
  }
  // Presses DOWN until the cursor of the option page is on the row with this caption.
  void MoveTo(const std::string& caption) {
    for (int i = 0; i < TestOptionPage::kMaxRows; ++i) {
      const TestOptionPage* page = OptionPage();
      ASSERT_NE(page, nullptr);
      if (caption == page->Row(page->Cursor()).caption) return;
      Press(kCabinetDown);
    }
    FAIL() << "no row " << caption;
  }
  // Opens the row's page from the option page shown.
  void Choose(const std::string& caption) {
    MoveTo(caption);
    Press(kCabinetService);
  }
  const TestOptionPage* OptionPage() const {
    return dynamic_cast<const TestOptionPage*>(menu_->Page());
  }
  int32_t PageId() const { return menu_->Page() != nullptr ? menu_->Page()->Id() : 0; }
  int32_t ConfigGenerations() const {
    return BackupStore::Count(ConfigRecord::kExtension, ConfigRecord::kBaseName);
  }
  // The settings as the next start would load them.
  ConfigRecord StoredConfig() const {
    ConfigRecord stored;
    stored.Load(ConfigRecord::kBaseName, ConfigRecord::kExtension);
    return stored;
  }

  BackupFolder folder_;
  RecordingScreen screen_;
  RecordingSound sound_;
  ScriptedNetwork network_;
  TestMenuServices services_;
  ConfigRecord config_;
  TestMenu* menu_ = nullptr;
};
