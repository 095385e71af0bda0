/*
 * Binds the generic test menu to the arcade system. The system screen adapts the test screen
 * interface to the system text, rectangle, line and GDI text-image calls. It also saves the
 * application's aspect mode and clear colour around the menu and restores them after.
 * ArcadeTestMenu holds the one running menu: Start hands TestMenu::Start the screen, sound and
 * network services, Update forwards to the menu, and Delete destroys it.
 */
#include "arcade/test/ArcadeTestMenu.h"

#include "arcade/test/TestNetworkService.h"
#include "arcade/test/TestScreen.h"
#include "arcade/test/TestSound.h"
#include "arcade/text/GdiTextTexture.h"
#include "core/PackedColor.h"
#include "framework/Application.h"

namespace {

// A line of GDI text held by the menu; released with it.
class GdiTextImage final : public TestTextImage {
 public:
  // The image takes the texture over, and its destructor releases it.
  explicit GdiTextImage(GdiTextTexture* texture) : texture_(texture) {}
  ~GdiTextImage() override { GdiTextTexture::Release(&texture_); }
  const GdiTextTexture* Texture() const { return texture_; }

 private:
  GdiTextTexture* texture_;
};

class SystemScreen final : public TestScreen {
 public:
  // The menu uses the whole back buffer over black; the game's picture area and background
  // come back when it ends (the boot scene that follows sets neither).
  void Prepare() override {
    Application& app = Application::Instance();
    // The settings are saved only on the first Prepare since the last Restore, so a repeated
    // Prepare does not save the menu's own black over the game's settings.
    if (!prepared_) {
      savedAspect_ = app.GetAspectMode();
      PackedColor colour(0);
      app.GetClearColor(&colour);
      savedClear_ = colour.Argb();
      prepared_ = true;
    }
    // Aspect mode 0 and opaque black are set on every Prepare.
    app.SetAspectMode(0);
    app.SetClearColor(0xFF000000u);
  }
  void Restore() override {
    // A Restore without a Prepare before it leaves the application as it is.
    if (!prepared_) return;
    Application& app = Application::Instance();
    app.SetAspectMode(savedAspect_);
    app.SetClearColor(savedClear_);
    prepared_ = false;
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
  TestTextImage* CreateTextImage(const char* text) override {
    GdiTextTexture* texture = GdiTextTexture::Create(text);
    if (texture == nullptr) return nullptr;
    GdiTextImage* image = new GdiTextImage(texture);
    if (image == nullptr) GdiTextTexture::Release(&texture);
    return image;
  }
  void DrawTextImage(int32_t x, int32_t y, const TestTextImage* image, uint32_t argb) override {
    if (image != nullptr) {
      // Only CreateTextImage makes images here, all of them GdiTextImage, and the cast relies on
      // only those being passed back.
      GdiTextTexture::Draw(x, y, static_cast<const GdiTextImage*>(image)->Texture(), argb);
    }
  }

 private:
  bool prepared_ = false;
  int32_t savedAspect_ = 0;
  uint32_t savedClear_ = 0;
};

}  // namespace

TestScreen& SystemTextScreen() {
  // One function-local screen, made on first use and shared by every caller.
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
  // Start is given the address of menu_, which Update, Delete and HasMenu read afterwards.
  TestMenu::Start(&menu_, services, config);
}

// A menu that could not be made lets the operator out at once.
int32_t ArcadeTestMenu::Update() { return menu_ != nullptr ? menu_->Update() : 1; }

void ArcadeTestMenu::Delete() {
  // Deleting null does nothing, so Delete may be called when there is no menu.
  delete menu_;
  menu_ = nullptr;
}
