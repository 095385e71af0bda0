// A battle-sized frame on the OpenGL device (headless): 300 draws of a skinned mesh, each with
// its own world matrix (4 registers) and a 48-bone palette (144 registers), recorded into a
// command list and played through the command player to the device; the frame ends with
// glFinish so the driver's work is counted. The same frame with constants written once, before
// the first draw, gives the cost of a draw whose constants do not change. The counter
// per_draw_us is the played frame's time (recording left out) per draw in microseconds (goal:
// changing constants within 1.5 x unchanged ones); frame_ms is the played frame's time.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/HeadlessDevice.h"
#include "graphics/render/RenderCommandList.h"
#include "graphics/render/RenderCommandPlayer.h"
#include "graphics/render/RenderCommandWriter.h"
#include "platform/video/RenderStates.h"
#include "platform/video/ShaderBlob.h"

namespace {

constexpr uint32_t kDraws = 300;
constexpr uint32_t kBones = 48;
constexpr uint32_t kPaletteStart = 8;  // c8..c151: three rows per bone
constexpr uint32_t kListWords = 1u << 20;
constexpr uint32_t kListEntries = 1024;
constexpr uint32_t kMeshVertices = 24;
constexpr uint32_t kMeshTriangles = 12;

constexpr char kVertexText[] =
    "layout(location = VX_POSITION) in vec4 inPosition;\n"
    "layout(location = VX_BLENDINDICES) in vec4 inBones;\n"
    "void main() {\n"
    "  int row = 8 + int(inBones.x) * 3;\n"
    "  vec4 p = vec4(dot(inPosition, c[row]), dot(inPosition, c[row + 1]),\n"
    "                dot(inPosition, c[row + 2]), 1.0);\n"
    "  gl_Position = vec4(dot(p, c[0]), dot(p, c[1]), dot(p, c[2]), dot(p, c[3]));\n"
    "}\n";
constexpr char kPixelText[] = "void main() { oC0 = vec4(c[0].xyz, 1.0); }\n";

struct Vertex {
  float x, y, z;
  uint8_t bones[4];
};

// The headless device and the frame's resources, made for each benchmark.
class Frame {
 public:
  Frame() : buffer_(std::aligned_alloc(64, RenderCommandList::BufferBytes(kListWords, kListEntries))) {
    list_.Init(buffer_, kListWords, kListEntries);
    writer_.stateBlock = &state_;
    writer_.list = &list_;
    device_ = gl_.Get();
    if (device_ == nullptr) return;
    CreateResources();
    player_.SetDevice(device_);
    FillConstants();
  }

  ~Frame() {
    for (platform::ObjectId object : {vertexShader_, pixelShader_, declaration_, vertices_, indices_}) {
      if (object != 0) device_->ReleaseObject(object);
    }
    std::free(buffer_);
  }

  bool Ready() const { return device_ != nullptr && vertexShader_ != 0 && pixelShader_ != 0; }

  // Records the frame: with changing constants every draw writes its own matrix and palette,
  // else they are written once before the first draw.
  void Record(bool changing) {
    list_.Rewind();
    writer_.Begin();
    writer_.SetRenderState(platform::kRsZEnable, 1);
    writer_.SetVertexShader(vertexShader_);
    writer_.SetPixelShader(pixelShader_);
    writer_.SetVertexDeclaration(declaration_);
    writer_.SetStreamSource(0, 0, sizeof(Vertex), vertices_);
    writer_.SetIndices(indices_);
    for (uint32_t draw = 0; draw < kDraws; ++draw) {
      if (changing || draw == 0) {
        writer_.SetVertexShaderConstantF(0, &world_[draw][0][0], 4);
        writer_.SetVertexShaderConstantF(kPaletteStart, &palette_[draw][0][0], kBones * 3);
      }
      writer_.DrawIndexedPrimitive(platform::kPrimTriangleList, kMeshTriangles, 0, kMeshVertices, 0);
    }
    writer_.End();
  }

  void Play() {
    player_.Play(list_);
    glFinish();
  }

 private:
  void CreateResources() {
    const std::vector<uint8_t> vs =
        platform::BuildShaderBlob(platform::ShaderStage::kVertex, 3, kVertexText);
    const std::vector<uint8_t> ps =
        platform::BuildShaderBlob(platform::ShaderStage::kPixel, 3, kPixelText);
    device_->CreateVertexShader(vs.data(), static_cast<uint32_t>(vs.size()), &vertexShader_);
    device_->CreatePixelShader(ps.data(), static_cast<uint32_t>(ps.size()), &pixelShader_);
    const platform::VertexElement elements[] = {
        {0, 0, platform::kDeclTypeFloat3, platform::kDeclMethodDefault,
         platform::kDeclUsagePosition, 0},
        {0, 12, platform::kDeclTypeUbyte4, platform::kDeclMethodDefault,
         platform::kDeclUsageBlendIndices, 0},
        platform::kVertexElementEnd};
    device_->CreateVertexDeclaration(elements, &declaration_);
    // A small box of 24 vertices over the bones.
    Vertex mesh[kMeshVertices];
    for (uint32_t v = 0; v < kMeshVertices; ++v) {
      mesh[v] = Vertex{static_cast<float>(v % 2), static_cast<float>(v / 2 % 2),
                       static_cast<float>(v / 4) * 0.1f,
                       {static_cast<uint8_t>(v * 2 % kBones), 0, 0, 0}};
    }
    uint16_t triangles[kMeshTriangles * 3];
    for (uint32_t i = 0; i < kMeshTriangles * 3; ++i) triangles[i] = static_cast<uint16_t>(i % kMeshVertices);
    device_->CreateVertexBuffer(sizeof mesh, 0, 0, platform::kPoolManaged, &vertices_);
    device_->CreateIndexBuffer(sizeof triangles, 0, platform::kFmtIndex16, platform::kPoolManaged,
                               &indices_);
    void* data = nullptr;
    if (device_->LockBuffer(vertices_, 0, sizeof mesh, &data, 0) == platform::kD3dOk) {
      std::memcpy(data, mesh, sizeof mesh);
      device_->UnlockBuffer(vertices_);
    }
    if (device_->LockBuffer(indices_, 0, sizeof triangles, &data, 0) == platform::kD3dOk) {
      std::memcpy(data, triangles, sizeof triangles);
      device_->UnlockBuffer(indices_);
    }
  }

  // Each draw's own world matrix (a small offset on the screen) and palette (bones shifted
  // by the draw's number), so changing constants really change.
  void FillConstants() {
    for (uint32_t draw = 0; draw < kDraws; ++draw) {
      const float dx = static_cast<float>(draw % 20) * 0.09f - 0.9f;
      const float dy = static_cast<float>(draw / 20) * 0.12f - 0.9f;
      const float world[4][4] = {{0.05f, 0, 0, dx}, {0, 0.05f, 0, dy}, {0, 0, 0.1f, 0.5f},
                                 {0, 0, 0, 1}};
      std::memcpy(world_[draw], world, sizeof world);
      for (uint32_t bone = 0; bone < kBones; ++bone) {
        const float shift = static_cast<float>((bone + draw) % 7) * 0.1f;
        const float rows[3][4] = {{1, 0, 0, shift}, {0, 1, 0, 0}, {0, 0, 1, 0}};
        std::memcpy(palette_[draw][bone * 3], rows, sizeof rows);
      }
    }
  }

  void* buffer_;
  RenderCommandList list_;
  RenderWriterState state_;
  RenderCommandWriter writer_;
  RenderCommandPlayer player_;
  HeadlessDevice gl_{1280, 720};
  platform::Device* device_ = nullptr;
  platform::ObjectId vertexShader_ = 0;
  platform::ObjectId pixelShader_ = 0;
  platform::ObjectId declaration_ = 0;
  platform::ObjectId vertices_ = 0;
  platform::ObjectId indices_ = 0;
  float world_[kDraws][4][4];
  float palette_[kDraws][kBones * 3][4];
};

void PlayFrames(benchmark::State& state, bool changing) {
  const auto made = std::make_unique<Frame>();
  Frame& frame = *made;
  if (!frame.Ready()) {
    state.SkipWithError("no GL device");
    return;
  }
  frame.Record(changing);
  frame.Play();  // the first frame gives every buffer its storage
  double seconds = 0.0;
  for (auto _ : state) {
    frame.Record(changing);  // the player empties the list it played
    const auto start = std::chrono::steady_clock::now();
    frame.Play();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["per_draw_us"] = seconds * 1e6 / (frames * kDraws);
  state.counters["frame_ms"] = seconds * 1e3 / frames;
  state.SetItemsProcessed(state.iterations() * kDraws);
}

void BM_GlFrame300DrawsChangingConstants(benchmark::State& state) { PlayFrames(state, true); }
BENCHMARK(BM_GlFrame300DrawsChangingConstants)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GlFrame300DrawsUnchangedConstants(benchmark::State& state) { PlayFrames(state, false); }
BENCHMARK(BM_GlFrame300DrawsUnchangedConstants)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
