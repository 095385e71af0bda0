#include "framework/ServiceLayer.h"

#include "graphics/2d/SpriteManager.h"

#include <cstdio>

#include "core/GlobalNew.h"
#include "core/Heap.h"
#include "framework/Application.h"
#include "framework/ChainObserver.h"
#include "graphics/resource/IndexBufferManager.h"
#include "graphics/resource/RenderTargetPool.h"
#include "graphics/material/MaterialLibrary.h"
#include "graphics/render/Renderer.h"
#include "graphics/shader/ShaderSetup.h"
#include "graphics/resource/TextureCreateQueue.h"
#include "graphics/resource/TextureManager.h"
#include "graphics/resource/VertexBufferManager.h"
#include "input/InputDevice.h"
#include "io/FileSystem.h"
#include "platform/audio/AudioKit.h"
#include "platform/system/DebugOutput.h"
#include "sound/SoundManager.h"
#include "battle/vfx/particle/ParticleEngine.h"

namespace {

// The game's heap: 240 MiB in 131072 handles, no second region, no integrity walk, no callback.
// The game itself keeps about 10000 blocks live at its peak, in a battle; 32768 handles would
// serve it. But the OpenGL driver runs in this process and its shader compiler allocates through
// the same global operator new: compiling a battle's shaders with no shader cache yet (a new
// machine, the first battle) holds another 23000 or so small blocks for a moment, which ran a
// table of 32768 out and stopped the game for want of a 40-byte block.
constexpr HeapConfig kGameHeap = {0x0F000000u, 131072u, 0u, 0u, nullptr};
constexpr FileSystemCounts kFileCounts = {256, 256, 256};

}  // namespace

// After the game layer recorded and submitted its frame, whatever was recorded into the closed
// context since then reaches the frame list too.
void ServiceLayer::Update() {
  // Finished particle effects are freed here, before the frame.
  ParticleEngine::Instance().Sweep();
  next_->Update();
  RenderCore& core = Renderer::Instance().Core();
  Application::Instance().SubmitCommandList(&core.GetContext(core.ContextIndex() ^ 1u).List());
}

int32_t ServiceLayer::QueryResume(Result exitCode) { return next_->QueryResume(exitCode); }

// A broken heap suspends the game before anything else touches it.
void ServiceLayer::Idle() {
  NoteChainStep("Heap::CheckIntegrity");
  if (Heap::Instance().CheckIntegrity() < 0) {
    Application::Instance().Suspend(kErrCorruptHeap);
    return;
  }
  NoteChainStep("UpdateInputDevices");
  UpdateInputDevices();
  NoteChainStep("CriKitUpdate");
  platform::CriKitUpdate();
  NoteChainStep("FileSystem::Kick");
  FileSystem::Instance().Kick();
  next_->Idle();
}

void ServiceLayer::Reserved1(uint32_t a) { next_->Reserved1(a); }
void ServiceLayer::Reserved2(uint32_t a) { next_->Reserved2(a); }
void ServiceLayer::Reserved3(uint32_t a, uint32_t b, uint32_t c) { next_->Reserved3(a, b, c); }
void ServiceLayer::Reserved4(uint32_t a, uint32_t b, uint32_t c) { next_->Reserved4(a, b, c); }
void ServiceLayer::Reserved5(uint32_t a, uint32_t b, uint32_t c) { next_->Reserved5(a, b, c); }
void ServiceLayer::Reserved6(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  next_->Reserved6(a, b, c, d);
}

// Without its heap the game does not start: the code goes back to the Application.
Result ServiceLayer::OnInitialize() {
  NoteChainStep("Heap::Configure");
  const Result result = Heap::Instance().Configure(&kGameHeap);
  if (result < 0) return result;
  return next_->OnInitialize();
}

Result ServiceLayer::OnCreate() {
  StartServices();
  return next_->OnCreate();
}

void ServiceLayer::OnFinalize() {
  next_->OnFinalize();
  StopServices();
}

// The heap stops serving: every block of the arena is dead from here on (the frame list and the
// layers are system blocks). The arena's memory itself stays until the process ends, because
// the GL driver's compiler allocated through operator new as well and frees at exit. How many of
// its handles the run needed at most is said first: the driver's share of them differs from one
// machine and driver to the next, and the handle count must leave room for it.
void ServiceLayer::OnRelease() {
  next_->OnRelease();
  NoteChainStep("Heap::StopServing");
  Heap& heap = Heap::Instance();
  char line[96];
  std::snprintf(line, sizeof line, "heap: at most %u of %u handles were in use\n",
                static_cast<unsigned>(heap.GetStatistics().peakLiveHandles),
                static_cast<unsigned>(heap.GetHandleCount()));
  platform::OutputDebugString(line);
  heap.StopServing();
}

void ServiceLayer::OnSuspend() { next_->OnSuspend(); }
void ServiceLayer::OnResume() { next_->OnResume(); }

// The device is back: the drawn size (narrowed to the aspect ratio) becomes the renderer's, and
// the device resources are re-created in the order they were released.
void ServiceLayer::OnDeviceReset() {
  Application& app = Application::Instance();
  int32_t width = app.GetViewportWidth();
  int32_t height = app.GetViewportHeight();
  const float ratio = app.GetAspectRatio();
  // A ratio is known once a frame was drawn; before that the whole viewport stays.
  if (app.GetAspectMode() != kAspectNone && ratio > 0.0f) {
    if (static_cast<float>(height) < static_cast<float>(width) * (1.0f / ratio)) {
      width = static_cast<int32_t>(ratio * static_cast<float>(height));
    }
    height = static_cast<int32_t>(static_cast<float>(width) * (1.0f / ratio));
  }
  Renderer& renderer = Renderer::Instance();
  renderer.backBufferWidth = static_cast<uint32_t>(width);
  renderer.backBufferHeight = static_cast<uint32_t>(height);
  NoteChainStep("RenderTargetPool::RecreateAll");
  RenderTargetPool::Instance().RecreateAll();
  NoteChainStep("VertexBufferManager::RecreateAll");
  VertexBufferManager::Instance().RecreateAll();
  NoteChainStep("IndexBufferManager::RecreateAll");
  IndexBufferManager::Instance().RecreateAll();
  NoteChainStep("TextureManager::RecreateAll");
  TextureManager::Instance().RecreateAll();
  NoteChainStep("GlobalShaderParams::Upload");
  renderer.Core().shaderParams.Upload();
  ++renderer.deviceResetCount;
  next_->OnDeviceReset();
}

// Textures of the managed pool stay.
void ServiceLayer::OnDeviceLost() {
  NoteChainStep("RenderTargetPool::ReleaseAll");
  RenderTargetPool::Instance().ReleaseAll();
  NoteChainStep("VertexBufferManager::ReleaseAll");
  VertexBufferManager::Instance().ReleaseAll();
  NoteChainStep("IndexBufferManager::ReleaseAll");
  IndexBufferManager::Instance().ReleaseAll();
  NoteChainStep("TextureManager::ReleaseAll");
  TextureManager::Instance().ReleaseAll();
  ++Renderer::Instance().deviceLostCount;
  next_->OnDeviceLost();
}

int32_t ServiceLayer::AfterDeviceReset() { return next_->AfterDeviceReset(); }
void ServiceLayer::BeforeDeviceReset() { next_->BeforeDeviceReset(); }

int32_t ServiceLayer::OnWindowMessage(platform::WindowHandle window, uint32_t message,
                                      uintptr_t wParam, intptr_t lParam) {
  return next_->OnWindowMessage(window, message, wParam, lParam);
}

void ServiceLayer::StartServices() {
  Application& app = Application::Instance();
  Renderer& renderer = Renderer::Instance();
  NoteChainStep("Renderer::CreateCommandBuffers");
  renderer.CreateCommandBuffers();
  renderer.backBufferWidth = static_cast<uint32_t>(app.GetViewportWidth());
  renderer.backBufferHeight = static_cast<uint32_t>(app.GetViewportHeight());
  renderer.device = app.GetDevice();
  // The built-in vertex declarations, vertex shaders (up to the first failure), pixel shaders
  // and programs.
  NoteChainStep("LoadBuiltinShaderSet");
  LoadBuiltinShaderSet();
  NoteChainStep("FileSystem::Start");
  FileSystem::Instance().Start(&kFileCounts);
  NoteChainStep("InitializeInputDevices");
  InitializeInputDevices(app.GetWindowHandle());
  // Without its work area the game runs silent.
  soundWork_ = NewTagged(SoundManager::kWorkSize, __FILE__, __LINE__);
  if (soundWork_ != nullptr) {
    NoteChainStep("SoundManager::Initialize");
    SoundManager::Initialize(soundWork_);
  }
  NoteChainStep("TextureCreateQueue::SetMode");
  TextureCreateQueue::Instance().SetMode(kCreateAtOnce);
  SpriteManager::Instance().Start(nullptr);
  SpriteManager::Instance().SetScreenForDisplay(static_cast<uint32_t>(app.GetViewportWidth()),
                                                static_cast<uint32_t>(app.GetViewportHeight()));
  // Then the particle pools {256, 1024, 1024, 2048} in one block sized for our records.
  NoteChainStep("ParticleEngine::SetupPools");
  particleBlock_ = NewTagged(static_cast<size_t>(ParticleEngine::BlockSize(kGameParticlePools)), __FILE__, __LINE__);
  if (particleBlock_ != nullptr) ParticleEngine::Instance().SetupPools(&kGameParticlePools, particleBlock_);
}

void ServiceLayer::StopServices() {
  // The particle pools stop first, then the sprite manager.
  NoteChainStep("ParticleEngine::ReleasePools");
  ParticleEngine::Instance().ReleasePools();
  ReleaseMemory(particleBlock_);
  particleBlock_ = nullptr;
  SpriteManager::Instance().Stop();
  NoteChainStep("SoundManager::Finalize");
  SoundManager::Finalize();
  ReleaseMemory(soundWork_);
  soundWork_ = nullptr;
  NoteChainStep("ShutdownInputDevices");
  ShutdownInputDevices();
  NoteChainStep("FileSystem::Stop");
  FileSystem::Instance().Stop();
  NoteChainStep("ClearShaderSet");
  ClearShaderSet();
  NoteChainStep("MaterialLibrary::Release");
  MaterialLibrary::DefaultInstance().Release();
  NoteChainStep("RenderCore::ReleaseCommandBuffers");
  Renderer& renderer = Renderer::Instance();
  renderer.Core().ReleaseCommandBuffers();
  renderer.device = nullptr;
}
