#include "framework/GameAppBase.h"

#include "core/Random.h"
#include "framework/Application.h"
#include "framework/ChainObserver.h"
#include "graphics/Renderer.h"
#include "input/InputManager.h"
#include "input/InputRecorder.h"
#include "input/JvsPadSource.h"
#include "input/PadSource.h"

Result GameAppBase::Initialize() {
  // Shader tables and packs come first: the built-in vertex declarations, the built-in vertex
  // shaders and "Shader\VsUserShader.emb", "Shader\VsBgShader.emb", the built-in pixel shaders
  // and "Shader\PsUserShader.emb", "Shader\PsBgShader.emb", the built-in programs,
  // "Shader\setting_technique.sds" and the program materials, all read through one File object.
  // The sound renderer's downmix mode 4 follows, then the post-effect techniques and the mixer.
  NoteChainStep("InputManager::Initialize");
  InputManager::Instance().Initialize();
  // The pads read the cabinet's switch nodes; a source left by an earlier run is released.
  NoteChainStep("SetPadSource");
  delete SetPadSource(new JvsPadSource());
  NoteChainStep("InputRecorder::Allocate");
  InputRecorder::Instance().Allocate();
  // The sprite filters are registered last.
  return kOk;
}

// The pad source stays installed: the idle step keeps reading the pads while the game module is
// down for the test menu.
void GameAppBase::Finalize() {
  // The sprite filters are unregistered first.
  NoteChainStep("InputRecorder::Free");
  InputRecorder::Instance().Free();
  NoteChainStep("InputManager::Shutdown");
  InputManager::Instance().Shutdown();
  // Then every voice of the audio object is stopped at once and the mixer finalised, the
  // post-effect target set is deleted, and the vertex declarations, both shader tables, the
  // shader library and the default material library are cleared.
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
  // The post-effect renderer binds its layers to the context's roles here.
  context.ResetSortKey();
  core.shaderParams.Upload();
  core.WriteFramePrologue(static_cast<uint32_t>(app.GetLetterboxX()),
                          static_cast<uint32_t>(app.GetLetterboxY()), width, height);
}

RenderCommandList* GameAppBase::EndRender() { return Renderer::Instance().Core().EndFrame(); }
