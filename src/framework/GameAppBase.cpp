#include "framework/GameAppBase.h"

#include "core/Random.h"
#include "framework/Application.h"
#include "framework/ChainObserver.h"
#include "graphics/BuiltinShaders.h"
#include "graphics/Renderer.h"
#include "graphics/ShaderLibrary.h"
#include "graphics/ShaderTable.h"
#include "graphics/VertexDeclarationTable.h"
#include "input/InputManager.h"
#include "input/InputRecorder.h"
#include "input/JvsPadSource.h"
#include "input/PadSource.h"
#include "io/File.h"

namespace {

// Reads a whole shader file with `file` and hands its bytes to `load`; a file that cannot be read
// is left out.
template <typename Load>
void LoadShaderFile(File& file, const char* path, Load load) {
  if (file.LoadSync(path, 0) != 0) {
    load(file.GetData(), static_cast<uint32_t>(file.GetSize()));
  }
  file.Close();
}

// The built-in shaders and programs, then those of the shader packs and the technique file.
void LoadShaders() {
  File* file = new File();
  if (file == nullptr) return;
  NoteChainStep("VertexShaderTable");
  VertexShaderTable& vertexShaders = VertexShaderTable::Instance();
  vertexShaders.Clear();
  AddBuiltinVertexShaders(vertexShaders);
  auto loadVertexPack = [&](const void* data, uint32_t size) {
    vertexShaders.LoadPack(data, size);
  };
  LoadShaderFile(*file, "Shader\\VsUserShader.emb", loadVertexPack);
  LoadShaderFile(*file, "Shader\\VsBgShader.emb", loadVertexPack);
  NoteChainStep("PixelShaderTable");
  PixelShaderTable& pixelShaders = PixelShaderTable::Instance();
  pixelShaders.Clear();
  AddBuiltinPixelShaders(pixelShaders);
  auto loadPixelPack = [&](const void* data, uint32_t size) {
    pixelShaders.LoadPack(data, size);
  };
  LoadShaderFile(*file, "Shader\\PsUserShader.emb", loadPixelPack);
  LoadShaderFile(*file, "Shader\\PsBgShader.emb", loadPixelPack);
  NoteChainStep("ShaderLibrary");
  ShaderLibrary& library = ShaderLibrary::Instance();
  library.Clear();
  library.AddBuiltinPrograms();
  LoadShaderFile(*file, "Shader\\setting_technique.sds", [&](const void* data, uint32_t size) {
    library.LoadTechniqueFile(data, size);
  });
  // The program materials are built here.
  file->Release();
}

}  // namespace

Result GameAppBase::Initialize() {
  NoteChainStep("VertexDeclarationTable::CreateBuiltin");
  VertexDeclarationTable::Instance().CreateBuiltin();
  LoadShaders();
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
  // Then every voice of the audio object is stopped at once and the mixer finalised, and the
  // post-effect target set is deleted.
  NoteChainStep("VertexDeclarationTable::Clear");
  VertexDeclarationTable::Instance().Clear();
  NoteChainStep("ShaderTable::Clear");
  VertexShaderTable::Instance().Clear();
  PixelShaderTable::Instance().Clear();
  NoteChainStep("ShaderLibrary::Clear");
  ShaderLibrary::Instance().Clear();
  // The default material library is released here.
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
