#include "arcade/test/ArcadeTestMenu.h"

#include "arcade/test/TestNetworkService.h"
#include "arcade/test/TestScreen.h"
#include "arcade/test/TestSound.h"
#include "framework/Application.h"

namespace {

class SystemScreen final : public TestScreen {
 public:
  // The menu uses the whole back buffer over black.
  void Prepare() override {
    Application& app = Application::Instance();
    app.SetAspectMode(0);
    app.SetClearColor(0xFF000000u);
  }
  int32_t Width() const override { return SystemScreenWidth(); }
  int32_t Height() const override { return SystemScreenHeight(); }
  void Text(int32_t flags, int32_t x, int32_t y, const char* text, uint32_t argb) override {
    DrawSystemText(flags, x, y, text, argb);
  }
  void FillRect(float x, float y, float width, float height, uint32_t argb) override {
    DrawSystemRect(x, y, width, height, argb);
  }
  void Line(float x0, float y0, float x1, float y1, uint32_t argb) override {
    DrawSystemLine(x0, y0, x1, y1, argb);
  }
  TestTextImage* CreateTextImage(const char*) override { return nullptr; }
  void DrawTextImage(int32_t, int32_t, const TestTextImage*, uint32_t) override {}
};

}  // namespace

TestScreen& SystemTextScreen() {
  static SystemScreen screen;
  return screen;
}

ArcadeTestMenu& ArcadeTestMenu::Instance() {
  static ArcadeTestMenu holder;
  return holder;
}

void ArcadeTestMenu::Start(ConfigRecord& config) {
  TestMenuServices services;
  services.screen = &SystemTextScreen();
  services.sound = &SoundLayerTestSound();
  services.network = &NesysTestNetworkService();
  TestMenu::Start(&menu_, services, config);
}

// A menu that could not be made lets the operator out at once.
int32_t ArcadeTestMenu::Update() { return menu_ != nullptr ? menu_->Update() : 1; }

void ArcadeTestMenu::Delete() {
  delete menu_;
  menu_ = nullptr;
}
