/*
 * Implements the framework object. Initialize runs the start-up steps in a fixed order and returns
 * the first result that is not kOk: the game's OnInitialize, then the single-instance window, the
 * Direct3D object and desktop mode, the back-buffer size, the present parameters, the device, the
 * timer, the frame command list, and finally OnCreate. In the loop, PumpMessages presents the
 * previous frame, resets a lost device once it can be reset, and drains window messages. Frame
 * then times the frame and records the viewport prologue before ApplicationBase::Frame runs inside
 * BeginScene and EndScene. The deviceLost_ flag links the two calls: Frame does nothing while it
 * is set. Finalize releases in reverse order: OnFinalize, the command buffers, the device and
 * Direct3D, then OnRelease.
 */
#include "framework/Application.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/AlignedAlloc.h"
#include "graphics/render/RenderCommandPlayer.h"
#include "platform/system/Clock.h"
#include "platform/system/DebugOutput.h"
#include "platform/system/ExecutableDirectory.h"
#include "platform/system/InstanceMutex.h"
#include "platform/system/RunDirectory.h"

namespace {

constexpr uint32_t kAdapter = 0;
// Aspect modes none and 4:3 use this fixed back-buffer size.
constexpr uint32_t kStandardWidth = 640;
constexpr uint32_t kStandardHeight = 480;
// The caps must report at least this vertex shader version before hardware vertex processing is
// chosen.
constexpr uint32_t kVertexShader11 = 0xFFFE0101;
// Used for the device's first clear and for the bars drawn around the letterbox.
constexpr uint32_t kOpaqueBlack = 0xFF000000;
constexpr uint32_t kClearAll = platform::kClearTarget | platform::kClearZBuffer |
                               platform::kClearStencil;
// The frame buffer carries 64 bytes beyond the list itself.
constexpr uint32_t kCommandBufferSlack = 64;
// Larger lists would not fit the 32-bit byte sizes the list keeps.
constexpr int32_t kMaxFrameWords = 0x4000000;
constexpr int32_t kMaxFrameEntries = 0x1000000;

// The Application whose window receives the messages.
Application* windowOwner = nullptr;

// The instance check's outcome, with the run folder it was made on: several cabinets of one
// machine tell themselves apart by it.
void SayAboutRunFolder(const char* format) {
  // A run folder path longer than the buffer leaves std::snprintf to truncate the line.
  char line[512];
  std::snprintf(line, sizeof(line), format, platform::RunDirectoryPath().c_str());
  platform::OutputDebugString((std::string("framework: ") + line).c_str());
}

}  // namespace

Application& Application::Instance() {
  static Application instance;
  return instance;
}

Application::Application() = default;

Application::~Application() {
  // Clearing windowOwner makes WindowProc fall back to the default procedure instead of calling a
  // destroyed object.
  if (windowOwner == this) windowOwner = nullptr;
}

Result Application::Initialize(const AppParams* params) {
  if (params == nullptr) return kErrInvalid;
  deviceLost_ = 0;
  if (params->callback == nullptr) return kErrInvalid;
  callback_ = params->callback;
  // Milliseconds are converted to seconds: 1500 becomes 1.5. A negative delay stays negative.
  exitDelay_ = static_cast<float>(params->exitDelay) * 0.001f;
  cursorVisible_ = params->cursorVisible;
  // The mode is set before OnInitialize so the callback can read or change it.
  // ChooseBackBufferSize then sizes the buffer from whatever mode is current at that point.
  SetAspectMode(params->aspectMode);

  Result result = callback_->OnInitialize();
  if (result != kOk) return result;
  result = CreateMainWindow(*params);
  if (result != kOk) return result;
  result = CreateDirect3D(*params);
  if (result != kOk) return result;
  result = ChooseBackBufferSize(*params);
  if (result != kOk) return result;
  // From here on the letterbox covers the whole back buffer unless the game picks a mode.
  SetAspectMode(kAspectNone);
  SetViewport(0, 0, backBufferWidth_, backBufferHeight_);
  FillPresentParameters(params->verticalSync);
  result = CreateDevice();
  if (result != kOk) return result;
  // InitTimer leaves base and stop counters at 0 and the timer stopped. StartTimer then adds (now
  // - 0) to base, so the elapsed time counts from this moment.
  InitTimer();
  StartTimer();
  result = CreateCommandBuffers(params->frameCommandWords, params->frameSortEntries);
  if (result != kOk) return result;
  result = callback_->OnCreate();
  if (result != kOk) return result;
  // A suspend or quit requested during start-up stays in force.
  if (state_ == kAppCreated) state_ = kAppRunning;
  return kOk;
}

Result Application::CreateMainWindow(const AppParams& params) {
  instanceHandle_ = platform::GetInstanceHandle();
  bool alreadyExists = false;
  // The mutex is named after the window class. A return of 0 means it could not be made, and
  // alreadyExists reports that another process already holds it.
  if (platform::CreateMutex(params.windowClassName, &alreadyExists) == 0) {
    SayAboutRunFolder("the instance lock cannot be made in the run folder %s\n");
    return kErrWindowFailure;
  }
  if (alreadyExists) {
    // Another instance runs: bring it to the front and let this one end.
    SayAboutRunFolder("another instance runs on the run folder %s; it is asked to show its window\n");
    const platform::WindowHandle first = platform::FindWindow(params.windowClassName);
    if (first != 0) platform::SetForegroundWindow(first);
    return kErrWindowFailure;
  }
  // Relative paths resolve against the executable's folder, whatever folder the program was
  // started from.
  platform::SetCurrentDirectory(platform::ExecutableDirectory());
  // Registered once per process; a second start-up in the same process finds the class there.
  platform::RegisterClass(platform::WindowClass{0, &Application::WindowProc,
                                                params.windowClassName});
  // windowOwner is set before CreateWindow, so messages sent while the window is being created
  // already reach HandleMessage.
  windowOwner = this;
  windowHandle_ = platform::CreateWindow(params.windowClassName, params.windowTitle,
                                         platform::kWsPopup, platform::kCwUseDefault,
                                         platform::kCwUseDefault, 0, 0);
  // No show call: the full-screen device takes the display.
  return windowHandle_ != 0 ? kOk : kErrInvalid;
}

Result Application::CreateDirect3D(const AppParams&) {
  direct3D_ = platform::Direct3DCreate9(platform::kD3dSdkVersion);
  if (direct3D_ == nullptr) return kErrFailure;
  // A negative result is a failure. The caps are those of the hardware device type on adapter 0.
  if (direct3D_->GetDeviceCaps(kAdapter, platform::kDevTypeHal, &caps_) < 0) return kErrFailure;
  // The desktop mode supplies the starting size, refresh rate and format. ChooseBackBufferSize may
  // replace only the size.
  direct3D_->GetAdapterDisplayMode(kAdapter, &desktopMode_);
  chosenWidth_ = desktopMode_.width;
  chosenHeight_ = desktopMode_.height;
  chosenRefreshRate_ = desktopMode_.refreshRate;
  chosenFormat_ = desktopMode_.format;
  return kOk;
}

// The mode read here may have been changed by OnInitialize.
Result Application::ChooseBackBufferSize(const AppParams& params) {
  const int32_t mode = GetAspectMode();
  // Modes none and 4:3 give 640x480, and 16:9 takes the wide size from AppParams, such as
  // 1280x720. Any other mode keeps the desktop size.
  if (mode == kAspectNone || mode == kAspect4x3) {
    chosenWidth_ = kStandardWidth;
    chosenHeight_ = kStandardHeight;
  } else if (mode == kAspect16x9) {
    if (params.wideWidth < 1 || params.wideHeight < 1) return kErrBadData;
    chosenWidth_ = static_cast<uint32_t>(params.wideWidth);
    chosenHeight_ = static_cast<uint32_t>(params.wideHeight);
  }
  backBufferWidth_ = static_cast<int32_t>(chosenWidth_);
  backBufferHeight_ = static_cast<int32_t>(chosenHeight_);
  return kOk;
}

void Application::FillPresentParameters(int32_t verticalSync) {
  presentParameters_ = platform::PresentParameters{};
  presentParameters_.backBufferWidth = chosenWidth_;
  presentParameters_.backBufferHeight = chosenHeight_;
  presentParameters_.backBufferFormat = chosenFormat_;
  // In Direct3D 9, a count of 0 is taken as one back buffer.
  presentParameters_.backBufferCount = 0;
  presentParameters_.swapEffect = platform::kSwapEffectDiscard;
  presentParameters_.deviceWindow = 0;  // device creation uses its focus window
  presentParameters_.windowed = 0;
  presentParameters_.enableAutoDepthStencil = 1;
  // D24S8 depth is used when the adapter supports it with the chosen back-buffer format, and D16
  // otherwise.
  const bool depth24 =
      direct3D_->CheckDeviceFormat(kAdapter, platform::kDevTypeHal, chosenFormat_,
                                   platform::kUsageDepthStencil, platform::kResourceTypeSurface,
                                   platform::kFmtD24S8) >= 0;
  presentParameters_.autoDepthStencilFormat = depth24 ? platform::kFmtD24S8 : platform::kFmtD16;
  presentParameters_.flags = 0;
  presentParameters_.fullScreenRefreshRate = desktopMode_.refreshRate;
  presentParameters_.presentationInterval =
      verticalSync != 0 ? platform::kPresentIntervalOne : platform::kPresentIntervalImmediate;
}

Result Application::CreateDevice() {
  // Hardware vertex processing needs both the transform-and-lighting capability and the minimum
  // vertex shader version. Otherwise software processing is used.
  const bool hardware = (caps_.devCaps & platform::kDevCapsHwTransformAndLight) != 0 &&
                        caps_.vertexShaderVersion >= kVertexShader11;
  const uint32_t behaviour = hardware ? platform::kCreateHardwareVertexProcessing
                                      : platform::kCreateSoftwareVertexProcessing;
  const platform::HResult result =
      direct3D_->CreateDevice(kAdapter, platform::kDevTypeHal, windowHandle_, behaviour,
                              &presentParameters_, &device_);
  if (result < 0 || device_ == nullptr) {
    // On failure, device_ is nulled so that Frame, PumpMessages and ReleaseDevice treat the device
    // as absent.
    device_ = nullptr;
    return kErrFailure;
  }
  // The first present shows black.
  device_->Clear(0, nullptr, platform::kClearTarget | platform::kClearZBuffer, kOpaqueBlack, 1.0f,
                 0);
  return kOk;
}

Result Application::CreateCommandBuffers(int32_t words, int32_t entries) {
  // Sizes the list cannot hold are refused instead of overflowing the buffer size.
  if (words < 1 || entries < 1 || words > kMaxFrameWords || entries > kMaxFrameEntries) {
    return kErrInvalid;
  }
  // Example: BufferBytes(words, entries) + 64 is the block size. The limits checked above keep
  // this within 32 bits.
  const uint32_t bytes = RenderCommandList::BufferBytes(static_cast<uint32_t>(words),
                                                        static_cast<uint32_t>(entries)) +
                         kCommandBufferSlack;
  // Always a system block, never the game heap: the frame list outlives the heap's arena.
  commandBuffer_ = AllocAligned64(bytes);
  if (commandBuffer_ == nullptr) return kErrOutOfMemory;
  frameList_.Init(commandBuffer_, static_cast<uint32_t>(words), static_cast<uint32_t>(entries));
  // If this step fails, commandBuffer_ stays allocated, and ReleaseCommandBuffers frees it later.
  if (AllocWriterStateBlock(&writer_.stateBlock) != kOk) return kErrOutOfMemory;
  writer_.list = &frameList_;
  return kOk;
}

void Application::ReleaseCommandBuffers() {
  if (commandBuffer_ != nullptr) FreeAligned64(commandBuffer_);
  commandBuffer_ = nullptr;
  FreeAndClear(&writer_.stateBlock);
  writer_.list = nullptr;
  frameList_ = RenderCommandList();
}

void Application::ReleaseDevice() {
  // The player is detached first, so it is not left holding the device that is released below.
  if (RenderCommandPlayer::Instance().GetDevice() == device_) {
    RenderCommandPlayer::Instance().SetDevice(nullptr);
  }
  // The device is released through the Direct3D object, and before the object itself is released.
  if (device_ != nullptr && direct3D_ != nullptr) direct3D_->ReleaseDevice(device_);
  device_ = nullptr;
  if (direct3D_ != nullptr) platform::ReleaseDirect3D(direct3D_);
  direct3D_ = nullptr;
}

void Application::Finalize() {
  if (callback_ != nullptr) callback_->OnFinalize();
  // The command list and the device are released between OnFinalize and OnRelease, so the game can
  // still use them in OnFinalize.
  ReleaseCommandBuffers();
  ReleaseDevice();
  if (callback_ != nullptr) callback_->OnRelease();
}

bool Application::PumpMessages() {
  if (device_ != nullptr) {
    // The previous frame is shown before the next one is recorded.
    if (deviceLost_ == 0 && device_->Present() < 0) deviceLost_ = 1;
    // A device that is merely lost is waited on. A reset is tried only once the device reports
    // that it can be reset.
    if (deviceLost_ != 0 && device_->TestCooperativeLevel() == platform::kD3dErrDeviceNotReset) {
      if (ResetDevice()) return true;
    }
  }
  platform::Message message;
  while (platform::PeekMessage(&message, false)) {
    // GetMessage returns false for the quit message, and PumpMessages then returns true to end the
    // loop.
    if (!platform::GetMessage(&message)) return true;
    platform::TranslateMessage(message);
    platform::DispatchMessage(message);
  }
  return ApplicationBase::PumpMessages();
}

bool Application::ResetDevice() {
  if (device_ == nullptr) return false;
  // While the device is still lost, false is returned and the reset is retried on a later pump.
  if (device_->TestCooperativeLevel() == platform::kD3dErrDeviceLost) return false;
  presentParameters_.backBufferWidth = chosenWidth_;
  presentParameters_.backBufferHeight = chosenHeight_;
  presentParameters_.backBufferFormat = chosenFormat_;
  presentParameters_.fullScreenRefreshRate = chosenRefreshRate_;
  presentParameters_.windowed = 0;
  backBufferWidth_ = static_cast<int32_t>(chosenWidth_);
  backBufferHeight_ = static_cast<int32_t>(chosenHeight_);
  // The flag stays set during the reset. This keeps Frame idle and leaves the device lost if Reset
  // fails.
  deviceLost_ = 1;
  SetViewport(0, 0, backBufferWidth_, backBufferHeight_);
  // The callbacks run in order: BeforeDeviceReset, OnDeviceLost, the Reset itself, OnDeviceReset,
  // then AfterDeviceReset.
  callback_->BeforeDeviceReset();
  callback_->OnDeviceLost();
  if (device_->Reset(presentParameters_) < 0) return false;  // still lost; retried later
  callback_->OnDeviceReset();
  // When the game asks to quit here, true is returned with deviceLost_ still set.
  if (callback_->AfterDeviceReset() != 0) return true;
  // The device state was reset, so the player's cached state is discarded and deviceLost_ is
  // cleared.
  RenderCommandPlayer::Instance().ResetCache();
  deviceLost_ = 0;
  return false;
}

void Application::Frame() {
  if (deviceLost_ != 0 || device_ == nullptr) return;
  UpdateTimer();
  RenderCommandPlayer::Instance().SetDevice(device_);
  // If BeginScene fails, the frame is dropped before anything is recorded or fetched.
  if (device_->BeginScene() < 0) return;
  // The current render target and depth surfaces are fetched here and restored after
  // ApplicationBase::Frame, so targets the game switches to do not last beyond the frame. Direct3D
  // 9 adds a reference on each Get, which the ReleaseObject calls below drop.
  device_->GetRenderTarget(0, &renderTargetSurface_);
  device_->GetDepthStencilSurface(&depthStencilSurface_);
  // The prologue is recorded before the game's frame, so its viewport and clears come first.
  RecordViewport(backBufferWidth_, backBufferHeight_);
  ApplicationBase::Frame();
  device_->SetRenderTarget(0, renderTargetSurface_);
  device_->SetDepthStencilSurface(depthStencilSurface_);
  if (renderTargetSurface_ != 0) device_->ReleaseObject(renderTargetSurface_);
  if (depthStencilSurface_ != 0) device_->ReleaseObject(depthStencilSurface_);
  renderTargetSurface_ = 0;
  depthStencilSurface_ = 0;
  device_->EndScene();
}

// The frame's prologue: full-size viewport, black bars when the size changed, the letterbox
// viewport and the clear to the clear colour, all in the first run (key 0) of the frame list.
void Application::RecordViewport(int32_t width, int32_t height) {
  // If Begin fails, nothing is recorded and the previous letterbox is kept.
  if (writer_.Begin() != kOk) return;
  const uint32_t w = static_cast<uint32_t>(width);
  const uint32_t h = static_cast<uint32_t>(height);
  writer_.SetViewport(0, 0, w, h, 0.0f, 1.0f);
  // letterbox_ still holds the rectangle from the last frame. When its size differs from the back
  // buffer, the whole target is first cleared black so no stale bars remain.
  if (width != letterbox_.width || height != letterbox_.height) {
    writer_.Clear(kClearAll, kOpaqueBlack);
  }
  ComputeLetterbox();
  writer_.SetViewport(static_cast<uint32_t>(letterbox_.x), static_cast<uint32_t>(letterbox_.y),
                      static_cast<uint32_t>(letterbox_.width),
                      static_cast<uint32_t>(letterbox_.height), 0.0f, 1.0f);
  // Only the area inside the letterbox is cleared to the game's clear colour.
  writer_.Clear(kClearAll, clearColor_.Argb());
  writer_.End();
}

void Application::InitTimer() {
  baseCounter_ = 0;
  stopCounter_ = 0;
  lastCounter_ = 0;
  frameTime_ = 0.0f;
  elapsedTime_ = 0.0f;
  timerStopped_ = 1;
  performanceFrequency_ = platform::QueryPerformanceFrequency();
}

void Application::StartTimer() {
  const int64_t now = platform::QueryPerformanceCounter();
  // A stopped timer moves its base forward by the stopped span. For example, a stop at 1000 and a
  // start at 1500 add 500, so elapsed time leaves out the pause.
  if (timerStopped_ != 0) baseCounter_ += now - stopCounter_;
  stopCounter_ = 0;
  lastCounter_ = now;
  timerStopped_ = 0;
}

void Application::UpdateTimer() {
  // While stopped, a non-zero stopCounter_ freezes both times at the moment of the stop.
  const int64_t now = stopCounter_ != 0 ? stopCounter_ : platform::QueryPerformanceCounter();
  // A zero or negative frequency leaves both times unchanged rather than dividing by it.
  if (performanceFrequency_ <= 0) return;
  const long double frequency = static_cast<long double>(performanceFrequency_);
  // Example: at a frequency of 10,000,000, a difference of 25,000,000 counts gives 2.5 seconds.
  elapsedTime_ = static_cast<float>(static_cast<long double>(now - baseCounter_) / frequency);
  frameTime_ = static_cast<float>(static_cast<long double>(now - lastCounter_) / frequency);
  lastCounter_ = now;
}

float Application::GetFrameTime() { return frameTime_; }

float Application::GetElapsedTime() { return elapsedTime_; }

// Example: a frame time of 0.02 s gives 50. A frame time of 0 gives the float division's infinity.
float Application::GetFrameRate() { return 1.0f / frameTime_; }

int32_t Application::GetClientWidth() {
  platform::ClientRect rect{};
  platform::GetClientRect(windowHandle_, &rect);
  // The client rectangle starts at 0,0, so right is the width and bottom is the height.
  return rect.right;
}

int32_t Application::GetClientHeight() {
  platform::ClientRect rect{};
  platform::GetClientRect(windowHandle_, &rect);
  return rect.bottom;
}

platform::ObjectId Application::GetRenderTargetSurface() { return renderTargetSurface_; }

platform::ObjectId Application::GetDepthStencilSurface() { return depthStencilSurface_; }

uintptr_t Application::GetInstanceHandle() { return instanceHandle_; }

platform::WindowHandle Application::GetWindowHandle() { return windowHandle_; }

int64_t Application::GetTimerFrequency() { return performanceFrequency_; }

platform::Direct3D* Application::GetDirect3D() { return direct3D_; }

platform::Device* Application::GetDevice() { return device_; }

intptr_t Application::WindowProc(platform::WindowHandle window, uint32_t message, uintptr_t wParam,
                                 intptr_t lParam) {
  if (windowOwner == nullptr) return platform::DefWindowProc(window, message, wParam, lParam);
  return windowOwner->HandleMessage(window, message, wParam, lParam);
}

intptr_t Application::HandleMessage(platform::WindowHandle window, uint32_t message,
                                    uintptr_t wParam, intptr_t lParam) {
  // The callback's return value is not used. The framework's own handling below runs in every
  // case.
  if (callback_ != nullptr) callback_->OnWindowMessage(window, message, wParam, lParam);
  if (message == platform::kWmDestroy) {
    // The posted quit message is what GetMessage in PumpMessages later reports, and that ends the
    // loop.
    platform::PostQuitMessage(0);
  } else if (message == platform::kWmSetCursor) {
    // With the cursor visible, the arrow is set and the device cursor is shown. Returning 1 skips
    // the default handling.
    if (IsCursorVisible() != 0) {
      platform::SetCursor(platform::LoadArrowCursor());
      if (device_ != nullptr) device_->ShowCursor(1);
      return 1;
    }
    // With the cursor hidden, it is removed only when lParam's hit code includes kHitClient. Other
    // hit areas go to the default procedure.
    if ((lParam & platform::kHitClient) != 0) {
      platform::SetCursor(0);
      return 1;
    }
  }
  return platform::DefWindowProc(window, message, wParam, lParam);
}
