// Shaders from our blobs on the GL device: the register files of both stages (floats and
// booleans, up to their last register) reach the shaders, changed registers reach the next
// draw, and the vertex element types arrive as Direct3D gives them to a shader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/video/ShaderCompiler.h"
#include "tests/platform/video/GlDeviceFixture.h"

using namespace platform;

namespace {

ObjectId MakeShader(Device* device, ShaderStage stage, const std::string& glsl) {
  const std::vector<uint8_t> blob = BuildShaderBlob(stage, 3, glsl);
  ObjectId shader = 0;
  const HResult result =
      stage == ShaderStage::kVertex
          ? device->CreateVertexShader(blob.data(), static_cast<uint32_t>(blob.size()), &shader)
          : device->CreatePixelShader(blob.data(), static_cast<uint32_t>(blob.size()), &shader);
  EXPECT_EQ(result, kD3dOk) << glsl;
  return shader;
}

// Clip-space positions straight through; the colour comes from the vertex registers.
constexpr char kRegisterVertex[] = R"(
layout(location = VX_POSITION) in vec4 inPosition;
out vec4 vColor0;
void main() {
  gl_Position = inPosition;
  vColor0 = b[15] ? c[255] : c[0];
}
)";

// Adds the pixel registers' last float, or their first, by the last boolean.
constexpr char kRegisterPixel[] = R"(
in vec4 vColor0;
void main() { oC0 = vColor0 + (b[15] ? c[223] : c[1]); }
)";

struct ClipVertex {
  float x, y, z;
};

}  // namespace

class GlShaderPathTest : public GlDeviceTest {
 protected:
  void SetUp() override {
    GlDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    vs_ = MakeShader(device_, ShaderStage::kVertex, kRegisterVertex);
    ps_ = MakeShader(device_, ShaderStage::kPixel, kRegisterPixel);
    const VertexElement elements[] = {{0, 0, kDeclTypeFloat3, 0, kDeclUsagePosition, 0},
                                      kVertexElementEnd};
    ASSERT_EQ(device_->CreateVertexDeclaration(elements, &declaration_), kD3dOk);
    device_->SetVertexShader(vs_);
    device_->SetPixelShader(ps_);
    device_->SetVertexDeclaration(declaration_);
    device_->SetRenderState(kRsZEnable, 0);
  }
  void TearDown() override {
    if (device_ != nullptr) {
      device_->SetVertexShader(0);
      device_->SetPixelShader(0);
      device_->SetVertexDeclaration(0);
      for (ObjectId id : {vs_, ps_, declaration_}) device_->ReleaseObject(id);
    }
    GlDeviceTest::TearDown();
  }
  uint32_t DrawFullScreen() {
    const ClipVertex quad[4] = {{-1, 1, 0}, {1, 1, 0}, {1, -1, 0}, {-1, -1, 0}};
    EXPECT_EQ(device_->DrawPrimitiveUP(kPrimTriangleFan, 2, quad, sizeof(ClipVertex)), kD3dOk);
    return At(ReadBackBuffer(), 320, 240);
  }

  ObjectId vs_ = 0;
  ObjectId ps_ = 0;
  ObjectId declaration_ = 0;
};

TEST_F(GlShaderPathTest, BothRegisterFilesReachTheirShadersAndChangesReachTheNextDraw) {
  const float red[4] = {1, 0, 0, 1};
  const float blue[4] = {0, 0, 1, 0};
  const float green[4] = {0, 1, 0, 1};
  const float half[4] = {0, 0, 0.5f, 0};
  ASSERT_EQ(device_->SetVertexShaderConstantF(0, red, 1), kD3dOk);
  ASSERT_EQ(device_->SetPixelShaderConstantF(1, blue, 1), kD3dOk);
  ASSERT_EQ(device_->SetVertexShaderConstantF(255, green, 1), kD3dOk);
  ASSERT_EQ(device_->SetPixelShaderConstantF(223, half, 1), kD3dOk);
  ClearTo(0xFF000000u);
  EXPECT_EQ(DrawFullScreen(), 0xFFFF00FFu);  // c0 red + c1 blue

  const int32_t on[1] = {1};
  ASSERT_EQ(device_->SetVertexShaderConstantB(15, on, 1), kD3dOk);
  ASSERT_EQ(device_->SetPixelShaderConstantB(15, on, 1), kD3dOk);
  const uint32_t switched = DrawFullScreen();  // c255 green + c223 half blue
  EXPECT_EQ(switched & 0xFFFFFF00u, 0xFF00FF00u);
  EXPECT_NEAR(static_cast<int>(switched & 0xFF), 0x80, 1);

  const float white[4] = {1, 1, 1, 1};
  ASSERT_EQ(device_->SetVertexShaderConstantF(255, white, 1), kD3dOk);
  EXPECT_EQ(DrawFullScreen(), 0xFFFFFFFFu);
}

// A frame of thousands of small draws from user memory, each with its own colour register: every
// draw shows its own vertices, indices and colour, though they all stream through the same
// rings within one frame, and none of them re-specifies the rings' storage.
TEST_F(GlShaderPathTest, ThousandsOfDrawsFromUserMemoryInOneFrameEachDrawTheirOwnData) {
  constexpr uint32_t kColumns = 64;
  constexpr uint32_t kRows = 48;  // cells of 10 x 10 pixels
  ClearTo(0xFF000000u);
  const uint64_t renewalsBefore = gl_->StreamRenewals();
  const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
  for (uint32_t row = 0; row < kRows; ++row) {
    for (uint32_t column = 0; column < kColumns; ++column) {
      const float left = -1.0f + 2.0f * static_cast<float>(column) / kColumns;
      const float right = -1.0f + 2.0f * static_cast<float>(column + 1) / kColumns;
      const float top = 1.0f - 2.0f * static_cast<float>(row) / kRows;
      const float bottom = 1.0f - 2.0f * static_cast<float>(row + 1) / kRows;
      const ClipVertex quad[4] = {{left, top, 0}, {right, top, 0}, {right, bottom, 0}, {left, bottom, 0}};
      const float color[4] = {static_cast<float>(column * 4) / 255.0f, static_cast<float>(row * 5) / 255.0f,
                              0.5f, 1.0f};
      ASSERT_EQ(device_->SetVertexShaderConstantF(0, color, 1), kD3dOk);
      ASSERT_EQ(device_->DrawIndexedPrimitiveUP(kPrimTriangleList, 0, 4, 2, indices, quad, sizeof(ClipVertex)),
                kD3dOk);
    }
  }
  EXPECT_EQ(gl_->StreamRenewals(), renewalsBefore);
  const std::vector<uint32_t> pixels = ReadBackBuffer();
  for (uint32_t row = 0; row < kRows; ++row) {
    for (uint32_t column = 0; column < kColumns; ++column) {
      const uint32_t pixel = At(pixels, column * 10 + 5, row * 10 + 5);
      ASSERT_EQ(pixel & 0xFFFFFF00u, 0xFF000000u | column * 4 << 16 | row * 5 << 8)
          << "cell " << column << ", " << row;
      ASSERT_NEAR(static_cast<int>(pixel & 0xFF), 0x80, 1) << "cell " << column << ", " << row;
    }
  }
}

// Registers rewritten with the values they hold send nothing; a changed one sends its stage's
// registers again, and the other stage's stay as they were.
TEST_F(GlShaderPathTest, OnlyRegistersWhoseValuesChangedAreSent) {
  const float quarterBlue[4] = {0, 0, 0.25f, 0};
  const float black[4] = {0, 0, 0, 1};
  const float red[4] = {1, 0, 0, 1};
  ASSERT_EQ(device_->SetPixelShaderConstantF(1, quarterBlue, 1), kD3dOk);
  ASSERT_EQ(device_->SetVertexShaderConstantF(0, black, 1), kD3dOk);
  ClearTo(0xFF000000u);
  DrawFullScreen();
  const uint64_t sent = gl_->RegisterUploads();
  ASSERT_EQ(device_->SetVertexShaderConstantF(0, black, 1), kD3dOk);
  ASSERT_EQ(device_->SetPixelShaderConstantF(1, quarterBlue, 1), kD3dOk);
  uint32_t pixel = DrawFullScreen();
  EXPECT_EQ(pixel & 0xFFFFFF00u, 0xFF000000u);
  EXPECT_NEAR(static_cast<int>(pixel & 0xFF), 0x40, 1);
  EXPECT_EQ(gl_->RegisterUploads(), sent);

  ASSERT_EQ(device_->SetVertexShaderConstantF(0, red, 1), kD3dOk);
  ASSERT_EQ(device_->SetPixelShaderConstantF(1, quarterBlue, 1), kD3dOk);
  pixel = DrawFullScreen();
  EXPECT_EQ(pixel & 0xFFFFFF00u, 0xFFFF0000u);
  EXPECT_NEAR(static_cast<int>(pixel & 0xFF), 0x40, 1);
  EXPECT_EQ(gl_->RegisterUploads(), sent + 1);
}

TEST_F(GlShaderPathTest, ADrawWithoutAPixelShaderDrawsNothing) {
  ClearTo(0xFF102030u);
  device_->SetPixelShader(0);
  EXPECT_EQ(DrawFullScreen(), 0xFF102030u);
}

TEST_F(GlShaderPathTest, BlobsOfTheWrongStageOrBadGlslAreRefused) {
  const std::vector<uint8_t> vertexBlob = BuildShaderBlob(ShaderStage::kVertex, 3, kRegisterVertex);
  ObjectId shader = 7;
  EXPECT_EQ(device_->CreatePixelShader(vertexBlob.data(), static_cast<uint32_t>(vertexBlob.size()),
                                       &shader),
            kD3dErrInvalidCall);
  EXPECT_EQ(shader, 0u);
  const std::vector<uint8_t> bad = BuildShaderBlob(ShaderStage::kPixel, 3, "void main() { x; }");
  EXPECT_EQ(device_->CreatePixelShader(bad.data(), static_cast<uint32_t>(bad.size()), &shader),
            kD3dErrInvalidCall);

  // The compiler stand-in checks GLSL on the device while it lives.
  ShaderBuffer* code = nullptr;
  ShaderBuffer* errors = nullptr;
  const char source[] = "void main() { oC0 = vec4(missing); }";
  EXPECT_NE(platform::CompileShader(source, sizeof source - 1, "main", "ps_3_0", &code, &errors),
            kD3dOk);
  ASSERT_NE(errors, nullptr);
  EXPECT_NE(std::string(static_cast<const char*>(errors->Data())).find("missing"),
            std::string::npos);
  errors->Release();
}

// Render target 1 beside the back buffer: the scene's second target, which only the shaders
// that write oC1 may change (a glare or depth writer); every other draw must leave it as it was,
// as Direct3D does, where GL would write undefined values into it.
TEST_F(GlShaderPathTest, ATargetWhoseOutputTheShaderDoesNotWriteKeepsItsPixels) {
  ObjectId texture = 0;
  ASSERT_EQ(device_->CreateTexture(kWidth, kHeight, 1, kUsageRenderTarget, kFmtA8R8G8B8,
                                   kPoolDefault, &texture),
            kD3dOk);
  ObjectId second = 0;
  ASSERT_EQ(device_->GetSurfaceLevel(texture, 0, &second), kD3dOk);
  ASSERT_EQ(device_->SetRenderTarget(1, second), kD3dOk);
  const ObjectId both = MakeShader(device_, ShaderStage::kPixel,
                                   "void main() { oC0 = vec4(1.0, 0.0, 0.0, 1.0);\n"
                                   "  oC1 = vec4(0.0, 0.0, 1.0, 1.0); }\n");
  auto secondAt = [&](uint32_t x, uint32_t y) {
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    EXPECT_EQ(gl_->ReadSurface(second, pixels.data(), pixels.size()), kD3dOk);
    return At(pixels, x, y);
  };
  const float white[4] = {1, 1, 1, 1};
  ASSERT_EQ(device_->SetVertexShaderConstantF(0, white, 1), kD3dOk);

  struct Case {
    const char* what;
    ObjectId shader;
    uint32_t secondMask;  // colour writes of target 1
    uint32_t back;        // expected back buffer
    uint32_t target1;     // expected target 1
  };
  // In this order: each case's shader follows the previous case's.
  const Case cases[] = {
      {"a shader writing oC0 only", ps_, 0xF, 0xFFFFFFFFu, 0xFF204060u},
      {"a shader writing both", both, 0xF, 0xFFFF0000u, 0xFF0000FFu},
      {"both, target 1 masked to its colour", both, 0x7, 0xFFFF0000u, 0xFF0000FFu},
      {"both, target 1 masked off", both, 0x0, 0xFFFF0000u, 0xFF204060u},
      {"oC0 only after a shader writing both", ps_, 0xF, 0xFFFFFFFFu, 0xFF204060u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearTo(0xFF204060u);  // clears both targets
    ASSERT_EQ(device_->SetRenderState(kRsColorWriteEnable1, c.secondMask), kD3dOk);
    device_->SetPixelShader(c.shader);
    EXPECT_EQ(DrawFullScreen(), c.back);
    EXPECT_EQ(secondAt(320, 240), c.target1);
  }
  ASSERT_EQ(device_->SetRenderState(kRsColorWriteEnable1, 0xF), kD3dOk);
  device_->SetPixelShader(ps_);
  ASSERT_EQ(device_->SetRenderTarget(1, 0), kD3dOk);
  device_->ReleaseObject(second);
  device_->ReleaseObject(texture);
  device_->ReleaseObject(both);
}
