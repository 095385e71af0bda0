#include "framework/GameAppBase.h"

#include "core/Random.h"
#include "framework/Application.h"
#include "framework/ChainObserver.h"
#include "graphics/2d/SpriteFilters.h"
#include "graphics/material/MaterialLibrary.h"
#include "graphics/post/PostEffectRenderer.h"
#include "graphics/render/Renderer.h"
#include "graphics/shader/ShaderSetup.h"
#include "input/InputManager.h"
#include "input/InputRecorder.h"
#include "input/JvsPadSource.h"
#include "input/PadSource.h"
#include "platform/audio/CriAuObject.h"
#include "platform/audio/CriSrBasic.h"
#include "sound/SoundManager.h"
#include "sound/SoundMixer.h"

Result GameAppBase::Initialize() {
  // The vertex declarations once more, the built-in shaders with the shader packs and the
  // built-in programs with the technique file; a file that does not load leaves the built-ins.
  NoteChainStep("LoadGameShaderSet");
  LoadGameShaderSet();
  NoteChainStep("MaterialLibrary::BuildProgramMaterials");
  MaterialLibrary::BuildProgramMaterials();
  NoteChainStep("CriSrBasic::SetDownmixMode");
  if (platform::CriSrBasic* renderer = SoundManager::GetRenderer()) renderer->SetDownmixMode(4);
  PostEffectRenderer::Instance().ResolveTechniques();
  NoteChainStep("SoundMixer::Initialize");
  SoundMixer::Initialize();
  NoteChainStep("InputManager::Initialize");
  InputManager::Instance().Initialize();
  // The pads read the cabinet's switch nodes; a source left by an earlier run is released.
  NoteChainStep("SetPadSource");
  delete SetPadSource(new JvsPadSource());
  NoteChainStep("InputRecorder::Allocate");
  InputRecorder::Instance().Allocate();
  // The sprite filters are registered last.
  SpriteFilters::Register();
  return kOk;
}

// The pad source stays installed: the idle step keeps reading the pads while the game module is
// down for the test menu.
void GameAppBase::Finalize() {
  // The sprite filters are unregistered first.
  SpriteFilters::Unregister();
  NoteChainStep("InputRecorder::Free");
  InputRecorder::Instance().Free();
  NoteChainStep("InputManager::Shutdown");
  InputManager::Instance().Shutdown();
  NoteChainStep("CriAuObject::StopAll");
  if (platform::CriAuObject* audio = SoundManager::GetAudioObject()) {
    int32_t error = 0;
    audio->StopAll(0, error);
  }
  NoteChainStep("SoundMixer::Finalize");
  SoundMixer::Finalize();
  PostEffectRenderer::Instance().DeleteTargets();
  NoteChainStep("ClearShaderSet");
  ClearShaderSet();
  NoteChainStep("MaterialLibrary::Release");
  MaterialLibrary::DefaultInstance().Release();
}

void GameAppBase::Update() {
  GlobalRandom().NextUInt();
  InputManager::Instance().Update();
  PreUpdate();
  UpdateScenes();
  PostUpdate();
}

void GameAppBase::BeginRender() {
  Application& app = Application::Instance();
  Renderer& renderer = Renderer::Instance();
  RenderCore& core = renderer.Core();
  const auto width = static_cast<uint32_t>(app.GetLetterboxWidth());
  const auto height = static_cast<uint32_t>(app.GetLetterboxHeight());
  renderer.backBufferWidth = width;
  renderer.backBufferHeight = height;
  core.shaderParams.renderWidth = width;
  core.shaderParams.renderHeight = height;
  core.shaderParams.SetScreenSize(static_cast<uint32_t>(app.GetViewportWidth()),
                                  static_cast<uint32_t>(app.GetViewportHeight()));
  RenderContext& context = core.GetCurrentContext();
  context.BeginFrame();
  // The layer roles and prologues of the frame (the sort key starts afresh).
  PostEffectRenderer::Instance().BindLayers(core);
  core.shaderParams.Upload();
  core.WriteFramePrologue(static_cast<uint32_t>(app.GetLetterboxX()),
                          static_cast<uint32_t>(app.GetLetterboxY()), width, height);
}

RenderCommandList* GameAppBase::EndRender() { return Renderer::Instance().Core().EndFrame(); }
