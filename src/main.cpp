// The program's entry point: reads the launcher's settings (the settings file beside the
// executable, then the options), then runs the Application until it quits. The process always
// ends with exit code 0.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "framework/AppCallback.h"
#include "framework/AppParams.h"
#include "framework/Application.h"
#include "platform/ExecutableDirectory.h"
#include "platform/LaunchSettings.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"

namespace {

// Until the game's own layers take over, this chain answers every call without recording
// anything, so the frame road runs as it will for the game: pump, present, timer, the letterbox
// prologue with the clear colour, suspend and quit.
class LauncherCallback : public AppCallback {
 public:
  void Update() override {}
  int32_t QueryResume(Result) override { return 1; }
  void Idle() override {}
  Result OnInitialize() override { return kOk; }
  Result OnCreate() override { return kOk; }
  void OnFinalize() override {}
  void OnRelease() override {}
  void OnSuspend() override {}
  void OnResume() override {}
  void OnDeviceReset() override {}
  void OnDeviceLost() override {}
  int32_t AfterDeviceReset() override { return 0; }
  void BeforeDeviceReset() override {}
  int32_t OnWindowMessage(platform::WindowHandle, uint32_t, uintptr_t, intptr_t) override {
    return 0;
  }
};

// False when an option is bad: the launcher then only explains its usage.
bool ReadSettings(int argc, char** argv) {
  platform::LaunchSettings& settings = platform::Settings();
  const std::string file = platform::ExecutableDirectory() + "/" + platform::kSettingsFileName;
  int32_t badLine = 0;
  if (platform::ReadSettingsFile(file, &settings, &badLine) == kErrBadData) {
    std::fprintf(stderr, "vorlax4: %s: line %d is not a setting and was skipped\n", file.c_str(),
                 badLine);
  }
  std::string error;
  if (platform::ApplyLaunchOptions(argc, argv, &settings, &error) != kOk) {
    std::fprintf(stderr,
                 "vorlax4: %s\nusage: vorlax4 [--headless] [--frames N] [--snapshot-dir DIR] "
                 "[--snapshot-every K] [--jvs-device PATH] [--run-dir DIR]\n",
                 error.c_str());
    return false;
  }
  // A message box waits for the player only in a windowed run; headless runs go on.
  platform::SetInteractiveMessageBoxes(!settings.headless);
  return true;
}

void RunGame() {
  static LauncherCallback callback;
  AppParams params;
  params.callback = &callback;
  params.frameCommandWords = 4096;
  params.frameSortEntries = 4096;
  params.aspectMode = 0;
  params.verticalSync = 1;
  params.exitDelay = -1;
  params.cursorVisible = 0;
  params.windowTitle = u"Vorlax 4";
  params.windowClassName = u"Vorlax 4";
  params.wideWidth = 1280;
  params.wideHeight = 720;

  Application& app = Application::Instance();
  const Result result = app.Initialize(&params);
  if (result != kOk) {
    std::fprintf(stderr, "vorlax4: start-up failed: 0x%08X\n", static_cast<unsigned>(result));
    app.RequestExit(result);
  }
  const int64_t frameLimit = platform::Settings().frames;
  int64_t frames = 0;
  if (frameLimit == 0) app.RequestExit(kOk);
  while (!app.PumpMessages()) {
    app.Frame();
    if (frameLimit > 0 && ++frames >= frameLimit) app.RequestExit(kOk);
  }
  app.Finalize();
}

}  // namespace

int main(int argc, char** argv) {
  platform::SetInstanceHandle(static_cast<uintptr_t>(getpid()));
  if (ReadSettings(argc, argv)) RunGame();
  return 0;
}
