#include "framework/PlatformLayer.h"

#include "arcade/jvs/JvsManager.h"
#include "framework/Application.h"
#include "framework/ChainObserver.h"
#include "graphics/shader/BuiltinShaderPairs.h"
#include "scene/SessionConfig.h"

namespace {

// Bit 0 of node 0's first input byte: the cabinet drives a wide display.
constexpr uint8_t kWideDisplayBit = 0x01;

}  // namespace

// The TEST switch takes the game into the test menu (suspension with code 0).
void PlatformLayer::Update() {
  next_->Update();
  if (JvsManager::IsTestSwitchOn() != 0) Application::Instance().Suspend(kOk);
}

int32_t PlatformLayer::QueryResume(Result exitCode) { return next_->QueryResume(exitCode); }

// Once a fault has suspended the game the bus is left alone; with the test menu (code 0) it
// keeps running.
void PlatformLayer::Idle() {
  Application& app = Application::Instance();
  if (app.GetExitCode() == kOk) {
    if (beforePoll_ != nullptr) beforePoll_();
    NoteChainStep("JvsManager::Poll");
    const Result status = JvsManager::Poll();
    if (status != kOk) app.Suspend(status);
  }
  next_->Idle();
}

void PlatformLayer::Reserved1(uint32_t a) { next_->Reserved1(a); }
void PlatformLayer::Reserved2(uint32_t a) { next_->Reserved2(a); }
void PlatformLayer::Reserved3(uint32_t a, uint32_t b, uint32_t c) { next_->Reserved3(a, b, c); }
void PlatformLayer::Reserved4(uint32_t a, uint32_t b, uint32_t c) { next_->Reserved4(a, b, c); }
void PlatformLayer::Reserved5(uint32_t a, uint32_t b, uint32_t c) { next_->Reserved5(a, b, c); }
void PlatformLayer::Reserved6(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  next_->Reserved6(a, b, c, d);
}

// A bus that does not start suspends the game at once: window and device still come up, and
// the error screen runs in place of the game.
Result PlatformLayer::OnInitialize() {
  Application& app = Application::Instance();
  NoteChainStep("JvsManager::Initialize");
  const Result status = JvsManager::Initialize();
  if (status != kOk) {
    app.Suspend(status);
  } else {
    const bool wide = (JvsManager::GetConfigurationByte() & kWideDisplayBit) != 0;
    app.SetAspectMode(wide ? kAspect16x9 : kAspect4x3);
    // The session's layouts and pictures follow the display the cabinet drives.
    SessionConfig config = CurrentSessionConfig();
    config.wideScreen = wide ? 1 : 0;
    SetSessionConfig(config);
  }
  return next_->OnInitialize();
}

Result PlatformLayer::OnCreate() {
  NoteChainStep("CompileBuiltinShaders");
  CompileBuiltinShaders(Application::Instance().GetDevice());
  return next_->OnCreate();
}

// The device lets go of whatever it still has bound before the built-in pairs go.
void PlatformLayer::OnFinalize() {
  next_->OnFinalize();
  NoteChainStep("ReleaseBuiltinShaders");
  platform::Device* device = Application::Instance().GetDevice();
  if (device != nullptr) {
    device->SetVertexDeclaration(0);
    device->SetVertexShader(0);
    device->SetPixelShader(0);
  }
  ReleaseBuiltinShaders(device);
}

void PlatformLayer::OnRelease() {
  next_->OnRelease();
  NoteChainStep("JvsManager::Shutdown");
  JvsManager::Shutdown();
}

void PlatformLayer::OnSuspend() { next_->OnSuspend(); }
void PlatformLayer::OnResume() { next_->OnResume(); }
void PlatformLayer::OnDeviceReset() { next_->OnDeviceReset(); }
void PlatformLayer::OnDeviceLost() { next_->OnDeviceLost(); }
int32_t PlatformLayer::AfterDeviceReset() { return next_->AfterDeviceReset(); }
void PlatformLayer::BeforeDeviceReset() { next_->BeforeDeviceReset(); }

int32_t PlatformLayer::OnWindowMessage(platform::WindowHandle window, uint32_t message,
                                       uintptr_t wParam, intptr_t lParam) {
  return next_->OnWindowMessage(window, message, wParam, lParam);
}
