/*
 * Sets up and tears down, around each test, the global services the challenger code uses. SetUp
 * writes the generated content into the temporary root and stops if any file failed, then starts
 * the file system, sprite pools and renderer device. It resets the game context and entry state,
 * builds the logging manager and prepares input playback. TearDown undoes these steps roughly in
 * reverse. Tests drive a frame by calling Pads and then the manager's Update, and check the
 * manager log and the bridge calls.
 */
#pragma once
// The challenger screens over their sample packages: a data root with the generator's
// "Game\Intrusion\" files, the loader thread, the sprite pools, a recording device, a scene
// manager that logs what the watcher asks of it, a bridge on the player entry state and the
// pads played back from recorded words.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "arcade/PlayerEntryState.h"
#include "arcade/credit/CreditManager.h"
#include "graphics/2d/SpriteManager.h"
#include "graphics/render/Renderer.h"
#include "graphics/resource/TextureCreateQueue.h"
#include "input/InputManager.h"
#include "input/InputRecorder.h"
#include "io/FileSystem.h"
#include "platform/video/RecordingDevice.h"
#include "scene/GameContext.h"
#include "scene/SceneId.h"
#include "scene/SceneManager.h"
#include "scene/challenger/ChallengerDetect.h"
#include "scene/challenger/ComIntrusion.h"
#include "scene/challenger/IntrusionNotice.h"
#include "tests/io/TempDataRoot.h"
#include "tools/datagen/ChallengerContent.h"

// Every call the watcher makes on the manager, in order.
class LoggingSceneManager : public SceneManager {
 public:
  explicit LoggingSceneManager(const SceneFactory* table) : SceneManager(table, kSceneTableSize) {}
  // Each override logs first and then forwards to SceneManager, so scenes still change as normal.
  // Tests match the log in order with ElementsAre, so these exact formats, such as "Request 12 2
  // 0", are what they compare.
  void Request(int32_t id, int32_t param, int32_t flags) override {
    log.push_back("Request " + std::to_string(id) + " " + std::to_string(param) + " " +
                  std::to_string(flags));
    SceneManager::Request(id, param, flags);
  }
  void ActivateNext() override {
    log.push_back("ActivateNext");
    SceneManager::ActivateNext();
  }
  void CancelNext() override {
    log.push_back("CancelNext");
    SceneManager::CancelNext();
  }
  // Fields are logged as index, activate, speed, which is not the parameter order. Speed is shown
  // as "1/60" only when it equals 1.0f / 60.0f exactly. So FadeOut(3, 1/60, 1) logs "FadeOut 3 1
  // 1/60".
  void FadeOut(int32_t index, float speed, int32_t activate) override {
    log.push_back("FadeOut " + std::to_string(index) + " " + std::to_string(activate) +
                  (speed == 1.0f / 60.0f ? " 1/60" : " other"));
    SceneManager::FadeOut(index, speed, activate);
  }
  void HoldFade() override {
    log.push_back("HoldFade");
    SceneManager::HoldFade();
  }
  std::vector<std::string> log;
};

// The entry changes the scenes and the watcher report.
class RecordingBridge : public ArcadeBridge {
 public:
  // Only start, continue, name and game-over calls are recorded, each tagged with its side;
  // scene-kind enter and leave calls are ignored.
  void PlayStarted(int32_t side) override { calls.push_back("start " + std::to_string(side)); }
  void PlayContinued(int32_t side) override { calls.push_back("continue " + std::to_string(side)); }
  void NameEntryStart(int32_t side) override { calls.push_back("name " + std::to_string(side)); }
  void GameOverStart(int32_t side) override { calls.push_back("over " + std::to_string(side)); }
  void EnterSceneKind(SceneKind) override {}
  void LeaveSceneKind(SceneKind) override {}
  std::vector<std::string> calls;
};

class ChallengerFixture : public testing::Test {
 protected:
  void SetUp() override {
    datagen::DataTree tree = root_.Tree();
    datagen::BuildChallengerContent(tree);
    ASSERT_EQ(tree.Failures(), 0);
    const FileSystemCounts counts = {32, 32, 32};
    ASSERT_EQ(FileSystem::Instance().Start(&counts), kOk);
    SpriteManager::Instance().Start(nullptr);
    Renderer::Instance().device = &device_;
    GameContext::Instance().Initialize();
    manager = new LoggingSceneManager(table_);
    PlayerEntryState& entries = PlayerEntryState::Instance();
    // Released before the bridge is set, so entry records from an earlier test do not carry over;
    // both sides are then reset to idle.
    entries.Release();
    entries.SetBridge(&bridge);
    for (int32_t side = 0; side < 2; ++side) *entries.Side(side) = EntrySide{kEntryIdle, 0, 1, 0};
    InputManager::Instance().Initialize();
    ASSERT_EQ(InputRecorder::Instance().Allocate(), kOk);
  }
  void TearDown() override {
    // The watcher and the computer-challenger screen are shut down before the manager is deleted,
    // because they added tasks to the manager's task groups.
    ShutdownIntrusionDetect();
    ReleaseComIntrusion();
    delete manager;
    InputRecorder::Instance().Stop();
    InputRecorder::Instance().Free();
    InputManager::Instance().Shutdown();
    PlayerEntryState::Instance().Release();
    // Default coin settings undo any FreePlay call a test made.
    CreditManager::Instance().ApplySettings(CoinSettings(), nullptr);
    GameContext::Instance().Initialize();
    // Pending texture creation is abandoned before the renderer loses its device.
    TextureCreateQueue::Instance().Abandon();
    Renderer::Instance().device = nullptr;
    SpriteManager::Instance().Stop();
    FileSystem::Instance().Stop();
  }

  // Polls every millisecond, kicking the file system each time, and returns false after 30
  // seconds. If done() already holds on the first check, it returns true without a kick.
  static bool WaitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      FileSystem::Instance().Kick();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // The pads of the next frame: `pressed` holds the new presses of side 0 (bits 0-11) and side 1
  // (bits 12-23).
  static void Pads(uint32_t pressed) {
    // Records a single frame and plays it back, so InputManager::Update reads it as this frame's
    // pads. The pressed bits go into the first two words and the last two words stay zero. kStart0
    // is bit 10, and kStart1 is the same bit in side 1's range, bit 22 (0x400000).
    InputRecorder& recorder = InputRecorder::Instance();
    recorder.StartRecording();
    const uint32_t words[4] = {pressed, pressed, 0, 0};
    recorder.WriteFrame(words);
    recorder.StartPlayback();
    InputManager::Instance().Update();
    recorder.Stop();
  }
  static constexpr uint32_t kStart0 = 0x400;
  static constexpr uint32_t kStart1 = 0x400u << 12;

  static void FreePlay(int32_t on) {
    CoinSettings settings;
    settings.freePlay = on;
    CreditManager::Instance().ApplySettings(settings, nullptr);
  }
  // Returns a reference into the singleton, so tests can assign a whole EntrySide or a single
  // field.
  static EntrySide& Side(int32_t side) { return *PlayerEntryState::Instance().Side(side); }

  // Frames of the manager's update pass.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) manager->Update();
  }
  // Group 0 holds the update tasks and group 1 the render tasks.
  TaskList* Updates() const { return manager->GetTaskGroup(0); }
  TaskList* Renders() const { return manager->GetTaskGroup(1); }

  TempDataRoot root_;
  platform::RecordingDevice device_;
  SceneFactory table_[kSceneTableSize] = {};
  RecordingBridge bridge;
  LoggingSceneManager* manager = nullptr;
};
