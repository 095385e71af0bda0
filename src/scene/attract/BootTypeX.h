#pragma once
// The first scene after start-up and after every resume: it checks the boards on the JVS bus,
// sets up LAN play when the cabinet is configured for it (local address, match session, the
// search for its group's master), shows its progress as lines of system text on black, then
// connects the network service, installs the challenger detector and hands over to the warning
// screen. Seven steps, each with an optional enter, update and render function; the lines of
// earlier steps stay on the screen.
#include <cstdint>

#include "core/Result.h"
#include "scene/Scene.h"

class BootTypeX : public Scene {
 public:
  enum BootError : int32_t {
    kErrorNone = 0,
    kErrorSetup = 1,         // "Network setup error."
    kErrorAnotherMaster = 2, // "Another master found."
    kErrorNoMaster = 3,      // "Master not found."
  };
  static constexpr int32_t kStepCount = 7;
  // Frames between two address queries while the link is up and no address came.
  static constexpr int32_t kAddressPeriod = 600;
  static constexpr int32_t kAddressGiveUp = 5400;
  // Frames the finished boot stays before the warning screen.
  static constexpr int32_t kFinishFrames = 300;
  static constexpr Result kIoConfigurationError = ResultCode(0x80020006u);

  explicit BootTypeX(const SceneFactoryRecord& record);

  const char* GetName() const override { return "BootTypeX"; }
  void Load() override;
  void Start() override;
  void Stop() override { StopTasks(); }

  // Whether the boards found suit the cabinet: a switch-and-coin boards, b card-reader nodes,
  // peerType 2 for a cabinet without LAN.
  static bool IsIoConfigurationValid(int32_t a, int32_t b, int32_t peerType);
  // The group letter of the LAN lines: 'A' + group for 0..7, 'A' below, 'I' above.
  static char GroupLetter(int32_t group);
  static const char* ErrorText(int32_t error);

  int32_t GetStep() const { return step_; }
  int32_t GetError() const { return error_; }

 private:
  using EnterFunction = void (*)(BootTypeX& boot);
  using UpdateFunction = void (*)(BootTypeX& boot, int32_t frame);
  using RenderFunction = void (*)(BootTypeX& boot, int32_t frame, int32_t currentStep);
  struct StepEntry {
    EnterFunction enter;
    UpdateFunction update;
    RenderFunction render;
  };
  static const StepEntry kSteps[kStepCount];

  void GoToStep(int32_t step);
  void Fail(int32_t error);

  static void UpdateTask(TaskHandle* handle);
  static void RenderTask(TaskHandle* handle);
  static void NesysReconnectTask(TaskHandle* handle);

  static void CheckIoBoards(BootTypeX& boot, int32_t frame);
  static void AfterVersion(BootTypeX& boot, int32_t frame);
  static void WaitLanSetup(BootTypeX& boot, int32_t frame);
  static void StartMasterSearch(BootTypeX& boot);
  static void SearchMaster(BootTypeX& boot, int32_t frame);
  static void Finish(BootTypeX& boot, int32_t frame);
  static void DrawError(BootTypeX& boot, int32_t frame, int32_t currentStep);
  static void DrawVersion(BootTypeX& boot, int32_t frame, int32_t currentStep);
  static void DrawLanSetup(BootTypeX& boot, int32_t frame, int32_t currentStep);
  static void DrawPeers(BootTypeX& boot, int32_t frame, int32_t currentStep);
  void StartNesysReconnect();

  int32_t step_ = 0;
  int32_t error_ = kErrorNone;
};

// The reconnect task's states, for tests: 0 watching, 1 counting a connection attempt, 2 waiting
// for the cut attempt to go offline, 3 done (the task ends).
constexpr int32_t kNesysReconnectFrames = 600;
