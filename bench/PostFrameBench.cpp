// A battle frame of the 3D drawing on the headless OpenGL device at 1280 x 720: two skinned
// 48-bone figures of 20 sub-parts each (every sub-part its own material set-up and palette),
// a floor, the background and character shadow passes drawing the figures through their hooks,
// the velocity pass, and the full post pass list of the battle. Counters: record_ms (the pass
// tasks and model draws recorded into the context), sort_ms (closing and sorting the list),
// play_ms (the list played to the device, with glFinish: on a software GL this includes the
// rasterisation of every full-screen pass) and cpu_ms (record + sort + play, wall clock). The
// benchmark's own CPU column is the main thread's processor time per frame. Goal: the main
// thread's time for record, sort and play at most 4 ms.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <unistd.h>
#include <string>
#include <vector>

#include "bench/HeadlessDevice.h"
#include "core/Task.h"
#include "graphics/material/MaterialLibrary.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/post/PostEffectRenderer.h"
#include "graphics/render/RenderCommandPlayer.h"
#include "graphics/render/Renderer.h"
#include "graphics/resource/TextureList.h"
#include "graphics/shader/ShaderSetup.h"
#include "platform/system/HostPath.h"
#include "tools/datagen/DataTree.h"
#include "tools/datagen/DdsWriter.h"
#include "tools/datagen/EmbWriter.h"
#include "tools/datagen/EmmWriter.h"
#include "tools/datagen/EmoWriter.h"
#include "tools/datagen/SampleScene.h"
#include "tools/datagen/SampleTree.h"
#include "tools/datagen/ShaderContent.h"

namespace {

constexpr int kBones = 48;
constexpr int kSubParts = 20;

using Clock = std::chrono::steady_clock;

// Gives the milliseconds from a to b as a double, so sub-millisecond phases keep their fractions.
double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// A chain of 48 bones and 20 boxes, each box on its own sub-part with a palette of three bones.
datagen::ModelSpec Figure() {
  datagen::ModelSpec spec;
  for (int i = 0; i < kBones; ++i) {
    // Bone i hangs under bone i - 1 (the root under -1), each 0.035 above its parent, so the chain
    // is 47 * 0.035 = 1.645 tall.
    spec.skeleton.nodes.push_back({std::string("B").append(std::to_string(i)), static_cast<int16_t>(i - 1), 0, 0.1f,
                                   i == 0 ? datagen::IdentityMatrix()
                                          : datagen::TranslationMatrix(0, 0.035f, 0)});
  }
  datagen::PartSpec part;
  part.vertexFlags = 0x207;
  // The stride matches what each vertex below writes: 3 position floats (12 bytes), 5 more floats
  // (20), one byte plus 3 zeros (4) and 3 floats (12), 48 bytes in all.
  part.stride = 48;
  part.samplerSets = {{datagen::SamplerEntrySpec{0}}};
  datagen::ByteWriter vertices;
  uint16_t count = 0;
  for (int s = 0; s < kSubParts; ++s) {
    datagen::SubPartSpec sub;
    sub.material = "Body";
    // first runs 0, 2, ..., 38 over the 20 sub-parts, so the modulo by 45 never wraps here and
    // first + 2 stays below 48. Each box sits at the height of its first bone, first * 0.035.
    const int first = (s * 2) % (kBones - 3);
    sub.palette = {static_cast<int16_t>(first), static_cast<int16_t>(first + 1),
                   static_cast<int16_t>(first + 2)};
    const float y = static_cast<float>(first) * 0.035f;
    // v % 2, v / 2 % 2 and v / 4 % 2 pick the 8 corners of a 0.2 by 0.1 by 0.2 box, and each
    // corner is written three times over the 24 vertices.
    for (int v = 0; v < 24; ++v) {
      const float p[3] = {static_cast<float>(v % 2) * 0.2f - 0.1f, y + static_cast<float>(v / 2 % 2) * 0.1f,
                          static_cast<float>(v / 4 % 2) * 0.2f - 0.1f};
      for (float f : p) vertices.F32(f);
      for (float f : {0.0f, 0.0f, -1.0f, 0.0f, 0.0f}) vertices.F32(f);
      vertices.U8(static_cast<uint8_t>(v % 3));
      vertices.Zeros(3);
      for (float f : {1.0f, 0.0f, 0.0f}) vertices.F32(f);
    }
    // Because 7 and 24 share no factor, t = 0..23 reaches each of the sub-part's 24 vertices once
    // and t = 24..35 repeats the first 12. Adding count points the indices at this sub-part's own
    // vertices; count reaches 480 after 20 boxes.
    for (int t = 0; t < 36; ++t) sub.indices.push_back(static_cast<uint16_t>(count + (t * 7) % 24));
    count = static_cast<uint16_t>(count + 24);
    part.subParts.push_back(sub);
  }
  part.vertexCount = count;
  part.vertices = vertices.Take();
  part.sphere = {0, 1, 0, 1.5f};
  spec.meshes = {{{datagen::VariantSpec{0, {part}}}}};
  return spec;
}

// The scene with its own device, shaders, targets and models, made for the benchmark and
// released after it. The post pass hooks reach the one live scene through current_.
class PostScene {
 public:
  // current_ is set before Build so the static hooks can reach this scene; with one static
  // pointer, only one scene can be live at a time.
  PostScene() {
    current_ = this;
    Build();
  }

  // Device-side teardown runs only if Build got far enough to set the device. A scene built
  // without a GL device releases just its own models, libraries and textures.
  ~PostScene() {
    for (ModelInstance* figure : figures_) {
      if (figure != nullptr) figure->Delete();
    }
    if (floor_ != nullptr) floor_->Delete();
    figureLibrary_.Release();
    floorLibrary_.Release();
    if (textures_ != nullptr) {
      textures_->ReleaseAll();
      delete textures_;
    }
    Renderer& renderer = Renderer::Instance();
    if (renderer.device != nullptr) {
      PostEffectRenderer::Instance().DeleteTargets();
      ClearShaderSet();
      MaterialLibrary::DefaultInstance().Release();
      RenderCommandPlayer::Instance().SetDevice(nullptr);
      renderer.Core().ReleaseCommandBuffers();
      renderer.device = nullptr;
    }
    current_ = nullptr;
  }

  PostScene(const PostScene&) = delete;
  PostScene& operator=(const PostScene&) = delete;

  bool Ready() const { return ready_; }

  // record covers the frame's begin, the uniform uploads, the prologue and every pass callback.
  // sort covers EndFrame alone. play covers playing the list plus glFinish, which waits for the
  // device to finish.
  void RunFrame(double* record, double* sort, double* play) {
    Renderer& renderer = Renderer::Instance();
    RenderCore& core = renderer.Core();
    PostEffectRenderer& post = PostEffectRenderer::Instance();
    const Clock::time_point start = Clock::now();
    RenderContext& context = core.GetCurrentContext();
    context.BeginFrame();
    post.BindLayers(core);
    core.shaderParams.Upload();
    core.shaderParams.UploadLights();
    core.WriteFramePrologue(0, 0, 1280, 720);
    core.drawParams.textureList = textures_;
    bool drewScene = false;
    for (uint32_t i : order_) {
      const PostEffectPass& pass = post.Pass(i);
      // order_ is sorted by taskKey, so the floor and figures are drawn once, just before the
      // first pass whose key is above 0x2400000. If no pass is above it, the scene is not drawn
      // directly.
      if (!drewScene && pass.taskKey > 0x2400000u) {
        DrawScene(core);
        drewScene = true;
      }
      // Each pass callback gets a task built on the stack whose data holds the pass index as its
      // first word.
      Task task{};
      uint32_t data[2] = {i, 0};
      task.data = data;
      TaskHandle handle(&task, 0);
      pass.callback(&handle);
    }
    const Clock::time_point recorded = Clock::now();
    RenderCommandList* list = core.EndFrame();
    const Clock::time_point sorted = Clock::now();
    if (list != nullptr) RenderCommandPlayer::Instance().Play(*list);
    glFinish();
    const Clock::time_point played = Clock::now();
    *record = Ms(start, recorded);
    *sort = Ms(recorded, sorted);
    *play = Ms(sorted, played);
  }

 private:
  void Build() {
    platform::Device* device = gl_.Get();
    // Every early return leaves ready_ false, and the benchmark then skips with an error.
    if (device == nullptr) return;
    Renderer& renderer = Renderer::Instance();
    renderer.device = device;
    renderer.backBufferWidth = 1280;
    renderer.backBufferHeight = 720;
    RenderCommandPlayer::Instance().SetDevice(device);
    // The device is attached to both the renderer and the player before the command buffers are
    // made.
    renderer.CreateCommandBuffers();
    // Shader sources are generated under a per-process temporary folder and loaded from it. The
    // folder is removed only after the shader sets and program materials are built.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("vorlax-bench-" + std::to_string(::getpid()));
    platform::Paths().dataRoot = root.string();
    datagen::DataTree tree(root.string());
    datagen::BuildFolders(tree);
    datagen::BuildShaders(tree);
    LoadBuiltinShaderSet();
    LoadGameShaderSet();
    MaterialLibrary::BuildProgramMaterials();
    std::filesystem::remove_all(root);

    datagen::EmbWriter pack;
    datagen::DdsSpec dds;
    pack.Add("white", datagen::WriteFlatDds(dds, 0xFFFFFFFFu));
    pack.Add("white2", datagen::WriteFlatDds(dds, 0xFFFFFFFFu));
    packBytes_ = pack.Build();
    textures_ = TextureList::CreateFromPack(packBytes_.data(), static_cast<uint32_t>(packBytes_.size()), 0);
    figureFile_ = datagen::WriteEmo(Figure());
    // The material is named Body, the name every sub-part of the figure asks for.
    figureMaterials_ = datagen::WriteEmm({{"Body", "CharaLit", {datagen::FloatParam("MatCol0R", 0.7f)}}});
    figureLibrary_.Bind(figureMaterials_.data(), static_cast<uint32_t>(figureMaterials_.size()));
    for (int i = 0; i < 2; ++i) {
      figures_[i] = ModelInstance::Create(figureFile_.data(), static_cast<uint32_t>(figureFile_.size()));
      if (figures_[i] == nullptr) return;
      figures_[i]->BindMaterials(&figureLibrary_);
      // The figures stand at x = -1 and x = 1. CommitPose runs once here at build time, and the
      // timed frames never pose the figures again.
      figures_[i]->Root().m[3][0] = i == 0 ? -1.0f : 1.0f;
      figures_[i]->CommitPose();
    }
    floorFile_ = datagen::WriteEmo(datagen::SampleFloor());
    floorMaterials_ = datagen::WriteEmm(datagen::SampleFloorMaterials());
    floorLibrary_.Bind(floorMaterials_.data(), static_cast<uint32_t>(floorMaterials_.size()));
    floor_ = ModelInstance::Create(floorFile_.data(), static_cast<uint32_t>(floorFile_.size()));
    if (floor_ == nullptr) return;
    floor_->BindMaterials(&floorLibrary_);

    GlobalShaderParams& p = renderer.Core().shaderParams;
    Mat44LookAtLH(p.view, Vec4{0, 1.2f, -4, 1}, Vec4{0, 1, 0, 1}, Vec4{0, 1, 0, 0});
    Mat44PerspectiveFovLH(p.projection, 0.8f, 16.0f / 9.0f, 0.1f, 100.0f);
    Mat44LookAtLH(p.shadowView0, Vec4{0, 10, 0, 1}, Vec4{0, 0, 0, 1}, Vec4{0, 0, 1, 0});
    Mat44PerspectiveFovLH(p.shadowProjection0, 1.0f, 1.0f, 1.0f, 20.0f);
    p.matrixDirty = kDirtyAllMatrices;

    PostEffectRenderer& post = PostEffectRenderer::Instance();
    post.ResolveTechniques();
    post.ResetParameters();
    post.ResetPasses();
    post.CreateTargets(kFeatureBattle | 0x80000000u);
    post.ClearPassCount();
    post.BuildBackgroundPasses(kFeatureBattle);
    post.BuildScenePasses(kFeatureBattle);
    post.BuildPostPasses(kFeatureBattle);
    // The shadow-caster, shadow and velocity passes draw only the figures through their hooks,
    // while the background shadow receiver draws only the floor.
    post.hooks[kHookCharaShadowCaster] = DrawFigures;
    post.hooks[kHookCharaShadow] = DrawFigures;
    post.hooks[kHookVelocity] = DrawFigures;
    post.hooks[kHookBgShadowReceiver] = DrawFloor;
    for (uint32_t i = 0; i < post.PassCount(); ++i) order_.push_back(i);
    // stable_sort keeps passes with equal taskKey in the order they were built, so RunFrame visits
    // them by task key with ties broken by build order.
    std::stable_sort(order_.begin(), order_.end(), [&post](uint32_t a, uint32_t b) {
      return post.Pass(a).taskKey < post.Pass(b).taskKey;
    });
    ready_ = true;
  }

  static void DrawFigures(RenderCore& core, void*) {
    PostScene& scene = *current_;
    // The library in drawParams is swapped for the figures' own and put back afterwards, so the
    // pass that called the hook keeps its library.
    MaterialLibrary* saved = core.drawParams.materialLibrary;
    core.drawParams.materialLibrary = &scene.figureLibrary_;
    for (ModelInstance* figure : scene.figures_) figure->Draw(core);
    core.drawParams.materialLibrary = saved;
  }
  static void DrawFloor(RenderCore& core, void*) {
    PostScene& scene = *current_;
    MaterialLibrary* saved = core.drawParams.materialLibrary;
    core.drawParams.materialLibrary = &scene.floorLibrary_;
    scene.floor_->Draw(core);
    core.drawParams.materialLibrary = saved;
  }
  // When RunFrame draws the scene directly, the floor goes in before the figures.
  void DrawScene(RenderCore& core) {
    DrawFloor(core, nullptr);
    DrawFigures(core, nullptr);
  }

  static inline PostScene* current_ = nullptr;
  // gl_ is initialised before the constructor body runs, so the headless 1280 x 720 device already
  // exists when Build asks it for a device.
  HeadlessDevice gl_{1280, 720};
  bool ready_ = false;
  datagen::Bytes packBytes_, figureFile_, figureMaterials_, floorFile_, floorMaterials_;
  TextureList* textures_ = nullptr;
  MaterialLibrary figureLibrary_;
  MaterialLibrary floorLibrary_;
  ModelInstance* figures_[2] = {};
  ModelInstance* floor_ = nullptr;
  std::vector<uint32_t> order_;
};

void BM_PostEffectBattleFrame(benchmark::State& state) {
  // The scene lives on the heap and is destroyed when the benchmark returns, whether it was
  // skipped or not.
  const auto made = std::make_unique<PostScene>();
  PostScene& scene = *made;
  if (!scene.Ready()) {
    state.SkipWithError("no GL device or scene");
    return;
  }
  double record = 0, sort = 0, play = 0;
  scene.RunFrame(&record, &sort, &play);  // the first frame gives every target its storage
  double totalRecord = 0, totalSort = 0, totalPlay = 0;
  // The averages below divide by this count of timed frames; the warm-up frame above is left out.
  int64_t frames = 0;
  for (auto _ : state) {
    scene.RunFrame(&record, &sort, &play);
    totalRecord += record;
    totalSort += sort;
    totalPlay += play;
    ++frames;
  }
  if (frames > 0) {
    state.counters["record_ms"] = totalRecord / static_cast<double>(frames);
    state.counters["sort_ms"] = totalSort / static_cast<double>(frames);
    state.counters["play_ms"] = totalPlay / static_cast<double>(frames);
    state.counters["cpu_ms"] = (totalRecord + totalSort + totalPlay) / static_cast<double>(frames);
    // mesh_draws reports the renderer's counter as read after the last frame, not an average.
    state.counters["mesh_draws"] = static_cast<double>(Renderer::Instance().meshDrawCount);
  }
}
// MinTime asks for at least two seconds of timed frames.
BENCHMARK(BM_PostEffectBattleFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
