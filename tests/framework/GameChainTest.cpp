// The three callback layers and the game module against the recording device and the simulated
// cabinet: start-up and shut-down order, the heap's line at shut-down, the idle step, the frame
// road, and suspension by the TEST switch and by a JVS fault with the resume from the test menu.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "arcade/ArcadeSystem.h"
#include "arcade/jvs/JvsManager.h"
#include "core/Heap.h"
#include "core/Random.h"
#include "framework/GameApp.h"
#include "framework/GameChain.h"
#include "graphics/render/Renderer.h"
#include "graphics/shader/ShaderLibrary.h"
#include "graphics/font/FontLibrary.h"
#include "graphics/shader/ShaderTable.h"
#include "input/PadSource.h"
#include "io/FileSystem.h"
#include "platform/system/DebugOutput.h"
#include "scene/GameContext.h"
#include "scene/challenger/ChallengerDetect.h"

namespace {

using chain::Check;
using chain::CheckSteps;
using chain::Count;
using chain::Find;

Application& App() { return Application::Instance(); }

// The tests pass 0x01 for the wide display (1280 x 720) and 0x00 for the narrow one (640 x 480).
// release() gives up ownership; the board is never deleted, because the child ends with _Exit.
SimJvsBoard* NewCabinet(uint8_t configuration) {
  // The LAN cabinet's bus (one board for both sides), which the boot accepts for a master.
  SimJvsBoard* board = SimJvsBoard::CreateLanCabinet(false).release();
  board->SetConfigurationByte(configuration);
  return board;
}

// Checks the steps starting at `at` against `expected`, ignoring what follows them.
void CheckStepsAt(int at, std::initializer_list<const char*> expected,
                  std::source_location where = std::source_location::current()) {
  // A negative index means Find did not see the first expected step, so a failure is counted
  // instead of reading the log at -1.
  if (at < 0) {
    Check(false, "the steps were taken", where);
    return;
  }
  const int saved = chain::log.count;
  // Shortens the log for the moment, so that CheckSteps, which wants an exact length, compares
  // only the next expected.size() steps. For example, at = 10 with 5 expected and 40 logged gives
  // 15. If fewer steps remain than are expected, min keeps the real count and the length mismatch
  // is reported.
  chain::log.count = std::min(saved, at + static_cast<int>(expected.size()));
  CheckSteps(at, expected, where);
  chain::log.count = saved;
}

void RunInChild(int (*body)()) {
  // The threadsafe style re-executes the test binary and runs only this body in the child, so the
  // game heap never replaces operator new in the runner. The body returns its failure count, _Exit
  // makes that the exit code, and ExitedWithCode(0) passes only when no check failed. The empty
  // pattern accepts any stderr output.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(body()), ::testing::ExitedWithCode(0), "");
}

int StartUpAndShutDown() {
  // Static because the child ends with _Exit and no destructor runs. Static storage also outlives
  // the game heap's arena, which Finish gives back.
  static chain::Run run(NewCabinet(0x01));
  Check(run.Start() == kOk, "start-up succeeds");
  // The whole start-up in order: the JVS bus first, then the heap, the device and the platform
  // services, and last the game module from GameApp::Initialize to SceneManager::Request.
  CheckSteps(0, {"JvsManager::Initialize", "Heap::Configure", "(device created)",
                 "CompileBuiltinShaders", "Renderer::CreateCommandBuffers", "LoadBuiltinShaderSet",
                 "FileSystem::Start", "InitializeInputDevices", "SoundManager::Initialize",
                 "TextureCreateQueue::SetMode", "ParticleEngine::SetupPools", "ArcadeSystem::Initialize", "GameApp::Initialize",
                 "GameAppBase::Initialize",
                 "LoadGameShaderSet", "MaterialLibrary::BuildProgramMaterials", "CriSrBasic::SetDownmixMode", "SoundMixer::Initialize",
                 "InputManager::Initialize", "SetPadSource", "InputRecorder::Allocate",
                 "GameContext::CreateSession", "PlayerEntryState::Install", "BattleSystem::Initialize",
                 "NetworkSystem::Start", "SceneManager", "MatchSession::Init",
                 "FontLibrary::Initialize", "ArcadeOverlay::Initialize", "SoundMixer::SetGroupVolume", "SceneManager::StopAll",
                 "SceneManager::Request"});
  Check(App().GetState() == kAppRunning, "the game runs");
  Check(App().GetBackBufferWidth() == 1280 && App().GetBackBufferHeight() == 720,
        "the wide display bit gives a 1280 x 720 back buffer");
  Check(Heap::Instance().IsReady(), "the game heap serves");
  // Kept past shut-down, as the GL driver keeps what it made until its exit handlers run.
  auto* kept = static_cast<uint8_t*>(::operator new(64));
  Check(Heap::Instance().Contains(kept), "objects come from the game heap");
  kept[63] = 0x5A;
  Check(JvsManager::GetSwitchCoinDeviceCount() == 1, "the cabinet's switch board is on the bus");
  Check(FileSystem::Instance().IsRunning(), "the file loader runs");
  Check(Renderer::Instance().Core().contexts[0].HasCommandBuffer(), "the contexts can record");
  Check(VertexShaderTable::Instance().Count() == VertexShaderTable::kBuiltinCount &&
            PixelShaderTable::Instance().Count() == PixelShaderTable::kBuiltinCount,
        "the built-in shaders are on the device");
  Check(ShaderLibrary::Instance().Count() == ShaderLibrary::kBuiltinCount,
        "the built-in programs are in the library");
  Check(GetPadSource() != nullptr, "the pads read the JVS bus");
  Check(GameApp::Instance().IsInitialized() == 1, "the game module is up");
  Check(GameApp::Instance().GetSceneManager() != nullptr, "the scene manager runs");
  Check(IsIntrusionDetectInstalled() == 1 && IsIntrusionDetectArmed() == 0,
        "the challenger watcher waits disarmed in the scene manager");
  Check(GameContext::Instance().battleSetup != nullptr, "the game session exists");
  Check(GameContext::Instance().screenMode == 0, "the wide display bit selects the 1280 x 720 set");
  Check(FontLibrary::Instance() != nullptr, "the font library is up");

  // Marks where the shut-down steps begin in the log.
  const int shutDown = chain::log.count;
  run.Finish();
  // The order reverses start-up. ClearShaderSet and MaterialLibrary::Release appear twice: once in
  // the game module's part and once in the platform's part before the device goes.
  CheckSteps(shutDown, {"SceneManager::StopAll", "SceneManager::Update", "GameApp::Finalize",
                        "MatchSession::Release", "ArcadeOverlay::Release", "SceneManager::Release", "FontLibrary::Finalize",
                        "NetworkSystem::Stop", "BattleSystem::Shutdown", "GameContext::ReleaseSession",
                        "PlayerEntryState::Release",
                        "GameAppBase::Finalize", "InputRecorder::Free", "InputManager::Shutdown",
                        "CriAuObject::StopAll", "SoundMixer::Finalize", "ClearShaderSet", "MaterialLibrary::Release",
                        "ArcadeSystem::Shutdown", "ParticleEngine::ReleasePools", "SoundManager::Finalize", "ShutdownInputDevices", "FileSystem::Stop",
                        "ClearShaderSet", "MaterialLibrary::Release", "RenderCore::ReleaseCommandBuffers",
                        "ReleaseBuiltinShaders", "(device released)", "Heap::StopServing",
                        "JvsManager::Shutdown"});
  Check(IsIntrusionDetectInstalled() == 0, "the challenger watcher goes with the game module");
  Check(!Heap::Instance().IsReady(), "the heap no longer serves");
  Check(kept[63] == 0x5A, "the arena's memory stays until the process ends");
  ::operator delete(kept);  // ignored
  // Allocated after Heap::StopServing, so operator new no longer returns arena memory.
  void* late = ::operator new(64);
  Check(!Heap::Instance().Contains(late), "later objects are system blocks");
  ::operator delete(late);
  Check(!FileSystem::Instance().IsRunning(), "the file loader stopped");
  Check(JvsManager::GetNodeDevice(0) == nullptr, "the bus is closed");
  Check(GameApp::Instance().IsInitialized() == 0, "the game module is down");
  Check(FontLibrary::Instance() == nullptr, "the font library is gone");
  run.Exit();
}

TEST(GameChain, StartsJvsHeapWindowServicesAndGameInOrderAndShutsDownInReverse) {
  RunInChild(StartUpAndShutDown);
}

int NarrowDisplay() {
  // Configuration byte 0x00 leaves the wide display bit clear.
  static chain::Run run(NewCabinet(0x00));
  Check(run.Start() == kOk, "start-up succeeds");
  Check(App().GetBackBufferWidth() == 640 && App().GetBackBufferHeight() == 480,
        "without the wide display bit the back buffer is 640 x 480");
  Check(GameContext::Instance().screenMode == kScreenMode640,
        "without the wide display bit the session uses the 640 x 480 set");
  run.Finish();
  run.Exit();
}

TEST(GameChain, WithoutTheWideDisplayBitTheBackBufferIs640x480) { RunInChild(NarrowDisplay); }

// Keeps the heap's shut-down line in static storage (the arena stops serving as it is said).
class HeapLineSink : public platform::DebugSink {
 public:
  // Keeps only lines that start with "heap: "; snprintf cuts a longer one to 127 characters plus
  // its terminator.
  void Write(const char* text) override {
    if (std::strncmp(text, "heap: ", 6) == 0) std::snprintf(line, sizeof line, "%s", text);
  }
  char line[128] = {};
};
// A global, so the captured line lives in static storage and not in the arena.
HeapLineSink heapLine;

// The heap's line at shut-down gives the most handles the run held at once, not the few still
// held at its end: a heap is sized from it, and a run that held many handles for a while (a
// battle) and let them go must not read as one that needed few.
int HeapLineGivesThePeak() {
  static chain::Run run(NewCabinet(0x01));
  Check(run.Start() == kOk, "start-up succeeds");
  constexpr int kHeld = 20000;
  // Static, so the 20000 pointers sit neither on the stack nor in the arena.
  static void* blocks[kHeld];
  Heap& heap = Heap::Instance();
  // Makes sure there are enough free handles first, so the peak below is not cut short by a failed
  // nothrow allocation.
  Check(heap.GetHandleCount() - heap.GetLiveCount() > kHeld, "the heap has the handles to spare");
  for (void*& block : blocks) block = ::operator new(64, std::nothrow);
  // Read while all 20000 blocks are held. After the deletes the live count drops back, so a line
  // that gave the count at the end would fall below this value.
  const uint32_t heldAtOnce = heap.GetLiveCount();
  for (void* block : blocks) ::operator delete(block);
  // Installed only around Finish, so only shut-down output reaches the sink.
  platform::SetDebugSink(&heapLine);
  run.Finish();
  platform::SetDebugSink(nullptr);
  unsigned most = 0;
  unsigned handles = 0;
  // sscanf returns 2 only when both numbers were parsed from the line.
  const bool said = std::sscanf(heapLine.line, "heap: at most %u of %u handles were in use", &most,
                                &handles) == 2;
  Check(said, "the heap says how many of its handles were in use");
  if (!said) std::fprintf(stderr, "heap line: \"%s\"\n", heapLine.line);
  Check(handles == heap.GetHandleCount(), "the line gives the heap's handle count");
  Check(most >= heldAtOnce, "the line gives the most handles held at once");
  if (most < heldAtOnce) {
    std::fprintf(stderr, "at most %u said; %u were held at once\n", most, heldAtOnce);
  }
  run.Exit();
}

TEST(GameChain, TheHeapsShutDownLineGivesTheMostHandlesHeldAtOnce) {
  RunInChild(HeapLineGivesThePeak);
}

int IdleAndFrame() {
  static chain::Run run(NewCabinet(0x01));
  Check(run.Start() == kOk, "start-up succeeds");
  RenderCore& core = Renderer::Instance().Core();
  platform::RecordingDevice& device = *run.Direct3D().LastDevice();

  const int idle = chain::log.count;
  // The seed before one pass; the pass must step it exactly once.
  const uint32_t seed = GlobalRandom().GetSeed();
  const uint32_t context = core.ContextIndex();
  device.ClearLog();
  run.Pass();
  CheckSteps(idle, {"JvsManager::Poll", "Heap::CheckIntegrity", "UpdateInputDevices",
                    "CriKitUpdate", "FileSystem::Kick"});
  // This is a linear congruential step with unsigned 32-bit wrap-around. For example, seed 1
  // becomes 1664525 + 1013904223 = 1015568748.
  Check(GlobalRandom().GetSeed() == seed * 1664525u + 1013904223u,
        "the global random generator steps once a frame");
  // The two contexts alternate by XOR with 1: 0 becomes 1, and 1 becomes 0.
  Check(core.ContextIndex() == (context ^ 1u), "the next frame records into the other context");
  Check(core.GetContext(context).List().EntryCount() == 0, "the recorded list was rewound");
  Check(App().GetFrameCommandList()->EntryCount() == 0, "the frame list was played");
  // The Application's prologue sets two viewports, the game's frame prologue a third and the
  // arcade system's list a fourth.
  Check(device.CountCalls("SetViewport") == 4, "the game's frame reached the device");

  // While paused, the pass must still record and draw its frame but leave the generator alone.
  App().SetPause(1);
  const uint32_t pausedSeed = GlobalRandom().GetSeed();
  device.ClearLog();
  run.Pass();
  Check(GlobalRandom().GetSeed() == pausedSeed, "a paused game does not step the generator");
  Check(core.ContextIndex() == context, "a paused game still records its frame");
  Check(device.CountCalls("SetViewport") == 4, "a paused game still draws");
  App().SetPause(0);

  run.Finish();
  run.Exit();
}

TEST(GameChain, IdleRunsJvsHeapInputAndFilesAndTheFrameSubmitsTheRecordedContext) {
  RunInChild(IdleAndFrame);
}

int TestSwitch() {
  // The board is static too, so the test can flip its switches after the Run, itself static, has
  // installed it.
  static SimJvsBoard* board = NewCabinet(0x01);
  static chain::Run run(board);
  Check(run.Start() == kOk, "start-up succeeds");
  run.Pass();
  // Steps logged before the press are left out of the search below.
  const int pressed = chain::log.count;
  board->SetSystemSwitches(0, 0x80);
  Check(run.PassUntil([] { return App().GetState() == kAppSuspended; }),
        "the TEST switch suspends the game");
  Check(App().GetExitCode() == kOk, "the test menu's code is 0");
  // Suspension tears down only the game module, through MaterialLibrary::Release. The next step is
  // already the bus poll, with the device, heap and file loader untouched.
  CheckStepsAt(Find("PlayerEntryState::MoveToSceneKind", pressed),
               {"PlayerEntryState::MoveToSceneKind", "SceneManager::StopAll",
                "SceneManager::Update", "GameApp::Finalize", "MatchSession::Release",
                "ArcadeOverlay::Release", "SceneManager::Release", "FontLibrary::Finalize", "NetworkSystem::Stop",
                "BattleSystem::Shutdown",
                "GameContext::ReleaseSession", "PlayerEntryState::Release",
                "GameAppBase::Finalize", "InputRecorder::Free", "InputManager::Shutdown",
                "CriAuObject::StopAll", "SoundMixer::Finalize", "ClearShaderSet", "MaterialLibrary::Release",
                "JvsManager::Poll"});
  Check(ArcadeSystem::Instance().GetMode() == kArcadeTest, "the arcade system is told to open the test menu");
  Check(GameApp::Instance().IsInitialized() == 0, "the game module is down for the test menu");
  Check(FileSystem::Instance().IsRunning() && Heap::Instance().IsReady(),
        "the services stay up while suspended");

  // The test menu runs: the bus keeps being polled and the game asks every frame to resume.
  const int polls = Count("JvsManager::Poll");
  board->SetSystemSwitches(0, 0x00);
  Check(run.PassUntil([] { return JvsManager::IsTestSwitchOn() == 0; }), "the switch is let go");
  Check(Count("JvsManager::Poll") > polls, "the bus is polled while the test menu runs");
  Check(run.Game().queries > 0 && run.Game().lastCode == kOk, "the game asks to resume");
  Check(App().GetState() == kAppSuspended, "the game waits for the test menu");

  const int resumed = chain::log.count;
  // With the answer set to 1, the next QueryResume tells the application to leave the suspension.
  run.Game().resumeAnswer = 1;
  run.Pass();
  Check(App().GetState() == kAppRunning, "leaving the test menu resumes the game");
  // Resuming repeats exactly the game module's part of start-up, from GameApp::Initialize to
  // SceneManager::Request.
  CheckStepsAt(Find("GameApp::Initialize", resumed),
               {"GameApp::Initialize", "GameAppBase::Initialize", "LoadGameShaderSet",
                "MaterialLibrary::BuildProgramMaterials",
                "CriSrBasic::SetDownmixMode", "SoundMixer::Initialize", "InputManager::Initialize",
                "SetPadSource", "InputRecorder::Allocate", "GameContext::CreateSession",
                "PlayerEntryState::Install", "BattleSystem::Initialize", "NetworkSystem::Start", "SceneManager",
                "MatchSession::Init", "FontLibrary::Initialize",
                "ArcadeOverlay::Initialize", "SoundMixer::SetGroupVolume", "SceneManager::StopAll", "SceneManager::Request"});
  Check(GameApp::Instance().IsInitialized() == 1, "the game module is rebuilt");
  Check(App().GetExitCode() == kOk, "the code is cleared");

  run.Finish();
  run.Exit();
}

TEST(GameChain, TheTestSwitchSuspendsTheGameAndLeavingTheTestMenuResumesIt) {
  RunInChild(TestSwitch);
}

int JvsFault() {
  static SimJvsBoard* board = NewCabinet(0x01);
  static chain::Run run(board);
  Check(run.Start() == kOk, "start-up succeeds");
  run.Pass();
  // The board stops answering from here on.
  board->SetSilent(-1);
  // A larger bound than the default: 3000 passes of at least 2 ms each, which gives a silent bus
  // room to be reported as faulty.
  Check(run.PassUntil([] { return App().GetState() == kAppSuspended; }, 3000),
        "a silent bus suspends the game");
  const Result code = App().GetExitCode();
  // The code must fall within the bus's range of status codes, 0x80020001 to 0x80020005.
  Check(code >= ResultCode(0x80020001u) && code <= ResultCode(0x80020005u),
        "the suspension carries the bus's status code");
  Check(code == ResultCode(0x80020003u), "a silent board is a communication failure: 0x80020003");
  Check(GameApp::Instance().IsInitialized() == 0, "the game module is down");
  Check(ArcadeSystem::Instance().GetMode() == kArcadeError, "the arcade system is told to show the error screen");
  platform::RecordingDevice& device = *run.Direct3D().LastDevice();
  device.ClearLog();
  run.Pass();
  // "JVS ERROR" and "0002: CONNECT ERROR": one batch of glyph quads per line.
  Check(device.CountCalls("DrawPrimitiveUP") == 2, "the error screen draws its two lines");

  const int polls = Count("JvsManager::Poll");
  const int queries = run.Game().queries;
  // Each of the five passes runs the error screen once, so the query count rises by exactly 5
  // while the poll count stays the same.
  for (int i = 0; i < 5; ++i) run.Pass();
  Check(Count("JvsManager::Poll") == polls, "a faulty bus is no longer polled");
  Check(run.Game().queries == queries + 5 && run.Game().lastCode == code,
        "the error screen asks to resume with the code every frame");
  Check(App().GetState() == kAppSuspended, "the error screen stays");
  run.Finish();
  run.Exit();
}

TEST(GameChain, AJvsFaultSuspendsTheGameWithItsCode) { RunInChild(JvsFault); }

// A lost device: resources go before the reset and come back after it, in the drawn size
// narrowed to the aspect ratio.
int DeviceReset() {
  // The narrow cabinet gives a 640 x 480 viewport, which the 16:9 mode then narrows.
  static chain::Run run(NewCabinet(0x00));
  Check(run.Start() == kOk, "start-up succeeds");
  Renderer& renderer = Renderer::Instance();
  App().SetAspectMode(kAspect16x9);
  // The first frame computes the ratio that the reset path uses for the drawn size.
  run.Pass();  // the first frame computes the ratio
  const uint32_t lost = renderer.deviceLostCount;
  const uint32_t reset = renderer.deviceResetCount;
  run.Direct3D().LastDevice()->ForceLost();
  const int from = chain::log.count;
  // Zeroed, so the sizes checked after the reset are the ones the reset path wrote, not the ones
  // left by the earlier frame.
  renderer.backBufferWidth = renderer.backBufferHeight = 0;
  // The present fails and the device is reset in the same pump, before the next frame sets
  // the sizes again.
  App().PumpMessages();
  // Lost and reset within this one pump, with no Frame in between.
  Check(App().IsDeviceLost() == 0, "the device is back");
  Check(renderer.deviceLostCount == lost + 1 && renderer.deviceResetCount == reset + 1,
        "one release and one re-creation");
  CheckStepsAt(from, {"RenderTargetPool::ReleaseAll", "VertexBufferManager::ReleaseAll",
                      "IndexBufferManager::ReleaseAll", "TextureManager::ReleaseAll",
                      "RenderTargetPool::RecreateAll", "VertexBufferManager::RecreateAll",
                      "IndexBufferManager::RecreateAll", "TextureManager::RecreateAll",
                      "GlobalShaderParams::Upload"});
  // 640 wide at 16:9 gives 640 × 9 / 16 = 360 rows.
  Check(renderer.backBufferWidth == 640 && renderer.backBufferHeight == 360,
        "a 640 x 480 viewport in 16:9 draws 640 x 360");
  // One more frame after the reset, before shut-down.
  App().Frame();
  run.Finish();
  run.Exit();
}

TEST(GameChain, ADeviceResetRecreatesTheResourcesInTheDrawnSize) { RunInChild(DeviceReset); }

// Without anything on the serial port the bus reports 0x80020001 at its first poll.
int NoBus() {
  // A null board leaves the serial port with nothing behind it, so no configuration byte is read.
  static chain::Run run(nullptr);
  Check(run.Start() == kOk, "start-up succeeds without the bus");
  Check(App().GetBackBufferWidth() == 640, "no configuration byte: 640 x 480");
  run.Pass();
  run.Pass();
  // After two passes the game is suspended with the port's code.
  Check(App().GetState() == kAppSuspended && App().GetExitCode() == ResultCode(0x80020001u),
        "the first poll suspends the game with the port's code");
  // At that point the resume query has run exactly once.
  Check(run.Game().queries == 1 && run.Game().lastCode == ResultCode(0x80020001u),
        "the error screen runs under the resume query");
  run.Finish();
  run.Exit();
}

// A bus that fails while it starts suspends the game during start-up; window and device still
// come up and the first pass takes the suspension up.
int BusFailsAtStart() {
  static SimJvsBoard* board = NewCabinet(0x01);
  // Silenced before the Run constructor installs the board as the serial provider, so the bus is
  // already silent when start-up scans it.
  board->SetSilent(-1);
  static chain::Run run(board);
  Check(run.Start() == kOk, "start-up goes on");
  const Result code = App().GetExitCode();
  // The suspension is only requested during start-up; it is carried out at the first pass.
  Check(App().GetState() == kAppSuspendRequested, "the suspension is requested at start-up");
  Check(code >= ResultCode(0x80020001u) && code <= ResultCode(0x80020005u), "with the bus's code");
  Check(code == ResultCode(0x80020003u), "a board silent at start-up fails the bus scan: 0x80020003");
  Check(App().GetDevice() != nullptr, "the device exists");
  const int first = chain::log.count;
  run.Pass();
  // The first pass performs the same game module teardown as a suspension, then the idle steps.
  // JvsManager::Poll is missing, because a faulty bus is not polled.
  CheckSteps(first, {"PlayerEntryState::MoveToSceneKind", "SceneManager::StopAll",
                     "SceneManager::Update", "GameApp::Finalize", "MatchSession::Release",
                     "ArcadeOverlay::Release", "SceneManager::Release", "FontLibrary::Finalize", "NetworkSystem::Stop",
                "BattleSystem::Shutdown",
                     "GameContext::ReleaseSession", "PlayerEntryState::Release", "GameAppBase::Finalize",
                     "InputRecorder::Free",
                     "InputManager::Shutdown", "CriAuObject::StopAll", "SoundMixer::Finalize",
                     "ClearShaderSet", "MaterialLibrary::Release", "Heap::CheckIntegrity", "UpdateInputDevices", "CriKitUpdate",
                     "FileSystem::Kick"});
  Check(run.Game().queries == 1 && run.Game().lastCode == code, "the error screen runs");
  run.Finish();
  run.Exit();
}

// Every heap handle is taken while the session is created, so its builder cannot be had, and
// given back when the game module's base goes down.
struct HandleHoard {
  // Set above the game heap's handle count, so the nothrow loop ends on a null result, not at the
  // array's end.
  static constexpr int kCapacity = 140000;  // more than the game heap has handles
  void* blocks[kCapacity];
  int count = 0;
};
// A global, so the block pointers live in static storage and not in the arena they exhaust.
HandleHoard hoard;

// Logs the step as usual, then acts on two of them. At the session's creation it takes heap blocks
// until nothrow new returns null, so the session's builder gets no handle. At
// GameAppBase::Finalize it frees them all, so the rest of the teardown and Finish can allocate
// again.
void ObserveAndHoard(const char* step) {
  chain::Observe(step);
  if (std::strcmp(step, "GameContext::CreateSession") == 0) {
    while (hoard.count < HandleHoard::kCapacity) {
      void* block = ::operator new(64, std::nothrow);
      if (block == nullptr) break;
      hoard.blocks[hoard.count++] = block;
    }
  } else if (std::strcmp(step, "GameAppBase::Finalize") == 0) {
    while (hoard.count > 0) ::operator delete(hoard.blocks[--hoard.count]);
  }
}

int SessionCannotBeCreated() {
  static chain::Run run(NewCabinet(0x01));
  // Replaces the observer the Run constructor installed. It must happen before Start, since the
  // hoarding is triggered by a start-up step.
  SetChainObserver(ObserveAndHoard);
  Check(run.Start() != kOk, "start-up fails without a game session");
  const int at = Find("GameContext::CreateSession");
  // The failure skips everything after the session and goes straight into the game module base's
  // teardown.
  CheckStepsAt(at, {"GameContext::CreateSession", "GameAppBase::Finalize", "InputRecorder::Free",
                    "InputManager::Shutdown", "CriAuObject::StopAll", "SoundMixer::Finalize",
                    "ClearShaderSet"});
  // Find returns -1 when the step never appears in the log.
  Check(Find("BattleSystem::Initialize") < 0, "nothing after the session starts");
  Check(GameApp::Instance().IsInitialized() == 0, "the game module is not up");
  Check(GameApp::Instance().GetSceneManager() == nullptr, "no scene manager");
  run.Finish();
  run.Exit();
}

TEST(GameChain, AGameSessionThatCannotBeCreatedFailsTheStartUp) {
  RunInChild(SessionCannotBeCreated);
}

TEST(GameChain, ABusThatCannotStartSuspendsTheGame) {
  // Two children in one test; each has its own exit code checked by RunInChild.
  RunInChild(NoBus);
  RunInChild(BusFailsAtStart);
}

}  // namespace
