// Textures on the OpenGL device, sampled by small programs on the device's preludes and read back
// from the back buffer: formats, mip levels, cube faces, render-target textures drawn top-down,
// float targets with 1.0 in their missing channels, locking, sampler states, reference counts and
// the pools around a reset.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/video/GlFormats.h"
#include "platform/video/RenderStates.h"
#include "platform/image/TextureLoader.h"
#include "tests/platform/video/GlDeviceFixture.h"
#include "tools/datagen/DdsWriter.h"

using namespace platform;

namespace {

// Passes each vertex's texture coordinates through to the fragment stage and hands the position to
// vxEmitPosition from the device's prelude; attribute locations 0 and 1 are the ones Quad fills
// from TexturedVertex.
constexpr char kTexturedVertexBody[] =
    "layout(location = 0) in vec4 position;\n"
    "layout(location = 1) in vec2 uv;\n"
    "out vec2 texcoord;\n"
    "void main() { texcoord = uv; vxEmitPosition(position); }\n";

// The fragment programs write the texel at the texture coordinates, its alpha as grey, the texel
// of a cube texture in a direction, or a flat colour.
constexpr char kTexelBody[] =
    "uniform sampler2D s0;\n"
    "in vec2 texcoord;\n"
    "out vec4 result;\n"
    "void main() { result = vec4(texture(s0, texcoord).rgb, 1.0); }\n";
// Copies alpha into red, green and blue with an opaque result, so a texel's alpha reads back as a
// grey level: alpha 0x80 becomes Grey(0x80).
constexpr char kAlphaBody[] =
    "uniform sampler2D s0;\n"
    "in vec2 texcoord;\n"
    "out vec4 result;\n"
    "void main() { result = vec4(texture(s0, texcoord).aaa, 1.0); }\n";
// Samples the cube texture along the direction uniform, which each cube case sets, so every pixel
// of the quad reads the same texel; texcoord is declared but unused.
constexpr char kCubeBody[] =
    "uniform samplerCube s0;\n"
    "uniform vec3 direction;\n"
    "in vec2 texcoord;\n"
    "out vec4 result;\n"
    "void main() { result = vec4(texture(s0, direction).rgb, 1.0); }\n";
// Writes the colour uniform that FlatQuad sets, whatever texture is bound.
constexpr char kFlatBody[] =
    "uniform vec4 colour;\n"
    "in vec2 texcoord;\n"
    "out vec4 result;\n"
    "void main() { result = colour; }\n";

// A clip-space position for attribute 0 followed by texture coordinates for attribute 1; Quad
// relies on this packing for its stride and for the offset of u.
struct TexturedVertex {
  float x, y, z, w, u, v;
};

// Builds an opaque grey with the level in red, green and blue: Grey(0x80) is 0xFF808080.
uint32_t Grey(uint32_t level) { return 0xFF000000u | level << 16 | level << 8 | level; }

// Each colour channel of a within tolerance of b's.
::testing::AssertionResult Near(uint32_t a, uint32_t b, int tolerance) {
  // Steps through all four bytes, alpha included, so an alpha mismatch fails too; e.g. 0xFF7F8081
  // is near 0xFF808080 with tolerance 1.
  for (int shift = 0; shift < 32; shift += 8) {
    const int delta = static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
    if (std::abs(delta) > tolerance) {
      return ::testing::AssertionFailure() << std::hex << "0x" << a << " is not near 0x" << b;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

// Links the four test programs once per test, keeps one vertex buffer that every quad refills, and
// starts each test from a black back buffer, so pixels no quad covers read as kBlack.
class GlTextureTest : public GlDeviceTest {
 protected:
  void SetUp() override {
    GlDeviceTest::SetUp();
    // A fatal failure in the base set-up leaves no device to link against, so the rest is skipped.
    if (HasFatalFailure()) return;
    texel_ = LinkProgram(kTexturedVertexBody, kTexelBody);
    alpha_ = LinkProgram(kTexturedVertexBody, kAlphaBody);
    cube_ = LinkProgram(kTexturedVertexBody, kCubeBody);
    flat_ = LinkProgram(kTexturedVertexBody, kFlatBody);
    ASSERT_TRUE(texel_ != 0 && alpha_ != 0 && cube_ != 0 && flat_ != 0);
    glGenBuffers(1, &buffer_);
    ClearTo(kBlack);
  }

  void TearDown() override {
    glDeleteBuffers(1, &buffer_);
    // TearDown runs even after a failed SetUp; OpenGL ignores a zero buffer or program name passed
    // to these delete calls.
    for (GLuint program : {texel_, alpha_, cube_, flat_}) glDeleteProgram(program);
    GlDeviceTest::TearDown();
  }

  // ASSERT_* cannot be used in a function that returns a value, so a failed creation is reported
  // with EXPECT_EQ and the test goes on with whatever id came back, 0 if none was written.
  ObjectId NewTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                      uint32_t format, uint32_t pool = kPoolManaged) {
    ObjectId texture = 0;
    EXPECT_EQ(device_->CreateTexture(width, height, levels, usage, format, pool, &texture),
              kD3dOk);
    return texture;
  }

  // Unbinds stage 0 and drops the test's reference, which must be the last.
  void ReleaseTexture(ObjectId texture) {
    // The stage-0 binding holds its own reference, so unbinding first is what lets the release
    // below bring the count to zero.
    ASSERT_EQ(device_->SetTexture(0, 0), kD3dOk);
    device_->ReleaseObject(texture);
    EXPECT_EQ(gl_->RefCount(texture), 0u);
  }

  // Writes face 0 of one level from packed 0xAARRGGBB texels in row order, passing their byte
  // count at four per texel: a 2 x 2 level takes four texels, 16 bytes.
  void Fill(ObjectId texture, uint32_t level, const std::vector<uint32_t>& argb) {
    ASSERT_EQ(device_->UpdateTextureLevel(texture, 0, level, argb.data(),
                                          static_cast<uint32_t>(argb.size() * 4)),
              kD3dOk);
  }

  // A quad over pixels [left, right) x [top, bottom) of the current viewport, with texture
  // coordinates (u0, v0) at its top left corner and (u1, v1) at its bottom right one.
  void Quad(GLuint program, float left, float top, float right, float bottom, float u0 = 0.0f,
            float v0 = 0.0f, float u1 = 1.0f, float v1 = 1.0f) {
    // Positions are converted against the viewport of the current render target, so after
    // switching to a 64 x 64 texture target the same pixel numbers address that texture.
    const Viewport& view = gl_->CurrentViewport();
    const auto width = static_cast<float>(view.width);
    const auto height = static_cast<float>(view.height);
    // Direct3D's pixel centres are on integers: edges lie half a pixel before them.
    auto at = [&](float x, float y, float u, float v) {
      // With a 64-pixel-wide viewport, x = 0 maps to -1.015625 and x = 64 to 0.984375; y is
      // negated so pixel row 0 is at the top, and z is 0.5 with w 1.
      return TexturedVertex{(x - 0.5f) / width * 2.0f - 1.0f, 1.0f - (y - 0.5f) / height * 2.0f, 0.5f,
                    1.0f, u, v};
    };
    // Fan order is top-left, top-right, bottom-right, bottom-left; with the default coordinates v
    // runs from 0 at the top edge to 1 at the bottom, so a texture's first row lands on the quad's
    // top rows.
    const TexturedVertex vertices[4] = {at(left, top, u0, v0), at(right, top, u1, v0),
                                at(right, bottom, u1, v1), at(left, bottom, u0, v1)};
    // The quad samples with the texture and sampler states set on the device before it is drawn,
    // so tests change those first and then call Quad.
    ASSERT_TRUE(gl_->PrepareDraw());
    glUseProgram(program);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    // Each quad replaces the whole contents of the one shared buffer, so nothing from an earlier
    // quad is drawn again.
    glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(TexturedVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(TexturedVertex),
                          reinterpret_cast<const void*>(offsetof(TexturedVertex, u)));
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glDisableVertexAttribArray(1);
    glUseProgram(0);
  }

  // Converts 0xAARRGGBB to the 0..1 RGBA the uniform takes, moving alpha from the top byte to the
  // last component; e.g. 0xFF336699 becomes (0.2, 0.4, 0.6, 1.0).
  void FlatQuad(uint32_t argb, float left, float top, float right, float bottom) {
    // flat_ must be current here because glUniform writes to the current program.
    glUseProgram(flat_);
    glUniform4f(glGetUniformLocation(flat_, "colour"),
                static_cast<float>(argb >> 16 & 0xFF) / 255.0f,
                static_cast<float>(argb >> 8 & 0xFF) / 255.0f,
                static_cast<float>(argb & 0xFF) / 255.0f, static_cast<float>(argb >> 24) / 255.0f);
    Quad(flat_, left, top, right, bottom);
  }

  // Reads the whole back buffer for one pixel, so tests that check several pixels call
  // ReadBackBuffer once and use At instead.
  uint32_t Pixel(uint32_t x, uint32_t y) { return At(ReadBackBuffer(), x, y); }

  // Every sampler setting goes to stage 0, the stage the tests bind their textures to, and stays
  // in force for later quads in the same test.
  void SetSampler(uint32_t type, uint32_t value) {
    ASSERT_EQ(device_->SetSamplerState(0, type, value), kD3dOk);
  }

  // Program names filled by SetUp, 0 until then.
  GLuint texel_ = 0;
  GLuint alpha_ = 0;
  GLuint cube_ = 0;
  GLuint flat_ = 0;
  GLuint buffer_ = 0;
};

TEST_F(GlTextureTest, BgraTexelsAreSampledTopRowFirstWithTheirAlpha) {
  const ObjectId texture = NewTexture(2, 2, 1, 0, kFmtA8R8G8B8);
  // Each texel covers a 32 x 32 block of the 64 x 64 quad: red and green on top, blue and a
  // half-transparent white below. The texel program forces alpha to opaque, so the bottom-right
  // reads kWhite; beside it, kRed's alpha reads white and the 0x80 alpha Grey(0x80).
  Fill(texture, 0, {kRed, kGreen, kBlue, 0x80FFFFFFu});
  ASSERT_EQ(device_->SetTexture(0, texture), kD3dOk);
  Quad(texel_, 0, 0, 64, 64);
  Quad(alpha_, 64, 0, 128, 64);
  const std::vector<uint32_t> pixels = ReadBackBuffer();
  EXPECT_EQ(At(pixels, 16, 16), kRed);
  EXPECT_EQ(At(pixels, 48, 16), kGreen);
  EXPECT_EQ(At(pixels, 16, 48), kBlue);
  EXPECT_EQ(At(pixels, 48, 48), kWhite);
  EXPECT_EQ(At(pixels, 64 + 16, 16), kWhite);
  EXPECT_EQ(At(pixels, 64 + 48, 48), Grey(0x80));
  ReleaseTexture(texture);
}

TEST_F(GlTextureTest, X8R8G8B8IgnoresTheStoredAlphaByte) {
  const ObjectId texture = NewTexture(1, 1, 1, 0, kFmtX8R8G8B8);
  Fill(texture, 0, {0x00336699u});
  ASSERT_EQ(device_->SetTexture(0, texture), kD3dOk);
  Quad(texel_, 0, 0, 8, 8);
  // The stored alpha byte is 0, yet the alpha quad must read full white, so the format treats
  // alpha as 1.
  Quad(alpha_, 8, 0, 16, 8);
  EXPECT_EQ(Pixel(4, 4), 0xFF336699u);
  EXPECT_EQ(Pixel(12, 4), kWhite);
  ReleaseTexture(texture);
}

TEST_F(GlTextureTest, DxtBlocksAreSampledWithOrWithoutS3tc) {
  datagen::DdsSpec spec;
  spec.format = kFmtDxt1;
  spec.width = 8;
  spec.height = 4;
  spec.levels = 4;  // down to 1 x 1: levels smaller than a block
  spec.mipCountFlag = true;
  // Texels left of x = 4 are red and the rest blue, so level 0 is one red 4 x 4 block beside one
  // blue one.
  const datagen::Bytes dds = datagen::WriteDds(
      spec, [](uint32_t, uint32_t, uint32_t x, uint32_t) { return x < 4 ? kRed : kBlue; });
  // The same file is loaded once with S3TC storage on and once off; either way the level must
  // still report kFmtDxt1 and decode to the same pixels.
  for (bool s3tc : {true, false}) {
    SCOPED_TRACE(s3tc ? "S3TC blocks" : "decoded blocks");
    gl_->SetStoresS3tc(s3tc);
    ObjectId texture = 0;
    ASSERT_EQ(CreateTextureFromFileInMemoryEx(device_, dds.data(),
                                              static_cast<uint32_t>(dds.size()),
                                              kD3dxDefaultNonPow2, kD3dxDefaultNonPow2, 0, 0,
                                              kFmtUnknown, kPoolManaged, kD3dxDefault,
                                              kD3dxDefault, 0, &texture),
              kD3dOk);
    SurfaceDesc desc = {};
    ASSERT_EQ(device_->GetLevelDesc(texture, 0, &desc), kD3dOk);
    EXPECT_EQ(desc.format, kFmtDxt1);
    EXPECT_EQ(device_->GetLevelCount(texture), 4u);
    ASSERT_EQ(device_->SetTexture(0, texture), kD3dOk);
    // Cleared inside the loop so the second pass cannot pass on the first pass's pixels.
    ClearTo(kBlack);
    // Drawn one texel per pixel so level 0 is sampled: (1, 1) lies in the red block and (6, 2) in
    // the blue one.
    Quad(texel_, 0, 0, 8, 4);
    EXPECT_EQ(Pixel(1, 1), kRed);
    EXPECT_EQ(Pixel(6, 2), kBlue);
    ReleaseTexture(texture);
  }
}

TEST_F(GlTextureTest, CheckDeviceFormatReportsDxtWhenTheDriverHasS3tc) {
  // DXT formats are expected as plain textures exactly when the context has S3TC, and never as
  // render targets.
  const HResult dxt = GlContextHasS3tc() ? kD3dOk : kD3dErrNotAvailable;
  for (uint32_t format : {kFmtDxt1, kFmtDxt3, kFmtDxt5}) {
    EXPECT_EQ(d3d_->CheckDeviceFormat(0, kDevTypeHal, kFmtX8R8G8B8, 0, kResourceTypeTexture,
                                      format),
              dxt);
    EXPECT_EQ(d3d_->CheckDeviceFormat(0, kDevTypeHal, kFmtX8R8G8B8, kUsageRenderTarget,
                                      kResourceTypeTexture, format),
              kD3dErrNotAvailable);
  }
  // Without a current context the provider asks a context of its own.
  SDL_GLContext context = SDL_GL_GetCurrentContext();
  // Detaches the window's context so the check below runs with none current; the saved context is
  // made current again so the rest of the test and TearDown can draw.
  ASSERT_EQ(SDL_GL_MakeCurrent(SdlWindowOf(window_), nullptr), 0);
  EXPECT_EQ(d3d_->CheckDeviceFormat(0, kDevTypeHal, kFmtX8R8G8B8, 0, kResourceTypeTexture,
                                    kFmtDxt5),
            dxt);
  ASSERT_EQ(SDL_GL_MakeCurrent(SdlWindowOf(window_), context), 0);
}

TEST_F(GlTextureTest, MipLevelsHalveAndTheMipFilterPicksThem) {
  datagen::DdsSpec spec;
  spec.width = 8;
  spec.height = 8;
  spec.levels = 4;
  spec.mipCountFlag = true;
  // One flat colour per level, so the colour read back names the level that was sampled.
  const uint32_t levelColours[4] = {kRed, kGreen, kBlue, kWhite};
  const datagen::Bytes dds = datagen::WriteDds(
      spec, [&](uint32_t, uint32_t level, uint32_t, uint32_t) { return levelColours[level]; });
  ObjectId texture = 0;
  ASSERT_EQ(CreateTextureFromFileInMemoryEx(device_, dds.data(), static_cast<uint32_t>(dds.size()),
                                            kD3dxDefaultNonPow2, kD3dxDefaultNonPow2, 0, 0,
                                            kFmtUnknown, kPoolDefault, kD3dxDefault, kD3dxDefault,
                                            0, &texture),
            kD3dOk);
  EXPECT_EQ(device_->GetLevelCount(texture), 4u);
  for (uint32_t level = 0; level < 4; ++level) {
    SurfaceDesc desc = {};
    ASSERT_EQ(device_->GetLevelDesc(texture, level, &desc), kD3dOk);
    // Each level halves the one above: 8, 4, 2, 1.
    EXPECT_EQ(desc.width, 8u >> level);
    EXPECT_EQ(desc.height, 8u >> level);
    EXPECT_EQ(desc.format, kFmtA8R8G8B8);
  }
  SurfaceDesc desc = {};
  // Level 4 is past the four-level chain.
  EXPECT_EQ(device_->GetLevelDesc(texture, 4, &desc), kD3dErrInvalidCall);

  struct Case {
    float size;  // pixels the 8 x 8 texture is drawn on
    uint32_t mipFilter;
    uint32_t expected;
  };
  // The 8 x 8 texture drawn on 8, 4, 2 and 1 pixels shrinks by 1, 2, 4 and 8, which with point mip
  // filtering picks levels 0 to 3; with no mip filter only level 0 is used, so even one pixel
  // reads red.
  const Case cases[] = {
      {8, kTexFilterPoint, kRed},  {4, kTexFilterPoint, kGreen}, {2, kTexFilterPoint, kBlue},
      {1, kTexFilterPoint, kWhite}, {1, kTexFilterNone, kRed},
  };
  ASSERT_EQ(device_->SetTexture(0, texture), kD3dOk);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " pixels, mip filter " << c.mipFilter);
    SetSampler(kSampMipFilter, c.mipFilter);
    ClearTo(kBlack);
    Quad(texel_, 0, 0, c.size, c.size);
    EXPECT_EQ(Pixel(0, 0), c.expected);
  }
  ReleaseTexture(texture);
}

TEST_F(GlTextureTest, CubeFacesKeepDirect3DOrderAndOrientation) {
  // Face colours in the order +X, -X, +Y, -Y, +Z, -Z; the bottom half of each face is darker.
  const uint32_t faces[6] = {kRed, kGreen, kBlue, 0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu};
  // Clears the top bit of each colour channel and keeps alpha: dark(0xFFFFFF00) is 0xFF7F7F00.
  auto dark = [](uint32_t colour) { return colour & 0xFF7F7F7Fu; };
  datagen::DdsSpec spec;
  spec.cube = true;
  // The callback gets the face index first; rows y < 2 are the top half of each 4-texel face.
  const datagen::Bytes dds = datagen::WriteDds(spec, [&](uint32_t face, uint32_t, uint32_t,
                                                         uint32_t y) {
    return y < 2 ? faces[face] : dark(faces[face]);
  });
  ObjectId texture = 0;
  ASSERT_EQ(CreateCubeTextureFromFileInMemoryEx(device_, dds.data(),
                                                static_cast<uint32_t>(dds.size()),
                                                kD3dxDefaultNonPow2, 1, 0, kFmtUnknown,
                                                kPoolManaged, kD3dxDefault, kD3dxDefault, 0,
                                                &texture),
            kD3dOk);
  SurfaceDesc desc = {};
  ASSERT_EQ(device_->GetLevelDesc(texture, 0, &desc), kD3dOk);
  EXPECT_EQ(desc.width, 4u);
  ObjectId surface = 0;
  // Cube faces are written by face index, not reached as surfaces.
  EXPECT_EQ(device_->GetSurfaceLevel(texture, 0, &surface), kD3dErrInvalidCall);

  struct Case {
    float x, y, z;
    uint32_t expected;
  };
  // On the side faces positive y hits the top half; the +Y face's top half lies toward -Z and the
  // -Y face's toward +Z; (0, -0.5, -1) lands in the lower half of -Z.
  const Case cases[] = {
      {1, 0.5f, 0, faces[0]},        {1, -0.5f, 0, dark(faces[0])}, {-1, 0.5f, 0, faces[1]},
      {0, 1, -0.5f, faces[2]},       {0, 1, 0.5f, dark(faces[2])},  {0, -1, 0.5f, faces[3]},
      {0, 0.5f, 1, faces[4]},        {0, -0.5f, -1, dark(faces[5])},
  };
  ASSERT_EQ(device_->SetTexture(0, texture), kD3dOk);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << ", " << c.z);
    // cube_ must be current for the direction uniform to reach it.
    glUseProgram(cube_);
    glUniform3f(glGetUniformLocation(cube_, "direction"), c.x, c.y, c.z);
    Quad(cube_, 0, 0, 4, 4);
    EXPECT_EQ(Pixel(2, 2), c.expected);
  }
  ReleaseTexture(texture);
}

TEST_F(GlTextureTest, ARenderTargetTextureIsDrawnAndSampledTopDown) {
  const ObjectId target = NewTexture(64, 64, 1, kUsageRenderTarget, kFmtA8R8G8B8, kPoolDefault);
  ObjectId surface = 0;
  // SetRenderTarget takes the level's surface object; the back buffer is fetched so it can be
  // rebound later, and both are released at the end.
  ASSERT_EQ(device_->GetSurfaceLevel(target, 0, &surface), kD3dOk);
  ObjectId backBuffer = 0;
  ASSERT_EQ(device_->GetRenderTarget(0, &backBuffer), kD3dOk);

  ASSERT_EQ(device_->SetRenderTarget(0, surface), kD3dOk);
  // The viewport follows the bound target's 64 x 64 size.
  EXPECT_EQ(gl_->CurrentViewport().width, 64u);
  ClearTo(kBlack);
  FlatQuad(kWhite, 0, 0, 64, 16);  // the top quarter
  std::vector<uint32_t> drawn(64 * 64);
  // ReadSurface fills rows top-down, row y at index y * 64: row 5 lies in the white band, row 60
  // below it.
  ASSERT_EQ(gl_->ReadSurface(surface, drawn.data(), drawn.size()), kD3dOk);
  EXPECT_EQ(drawn[5 * 64 + 10], kWhite);
  EXPECT_EQ(drawn[60 * 64 + 10], kBlack);

  ASSERT_EQ(device_->SetRenderTarget(0, backBuffer), kD3dOk);
  ASSERT_EQ(device_->SetTexture(0, target), kD3dOk);
  // Sampled back one texel per pixel, the white band must cover exactly rows 0 to 15, so the
  // texture is neither flipped nor shifted by a row.
  Quad(texel_, 0, 0, 64, 64);
  const std::vector<uint32_t> pixels = ReadBackBuffer();
  EXPECT_EQ(At(pixels, 10, 5), kWhite);
  EXPECT_EQ(At(pixels, 10, 15), kWhite);
  EXPECT_EQ(At(pixels, 10, 16), kBlack);
  EXPECT_EQ(At(pixels, 10, 60), kBlack);

  LockedRect locked;
  // Render-target textures cannot be locked, and the failed lock leaves bits null.
  EXPECT_EQ(device_->LockRect(target, 0, &locked, 0), kD3dErrInvalidCall);
  EXPECT_EQ(locked.bits, nullptr);
  // The binding and the surface each hold the texture, so both go before ReleaseTexture checks for
  // the last reference.
  ASSERT_EQ(device_->SetTexture(0, 0), kD3dOk);
  device_->ReleaseObject(backBuffer);
  device_->ReleaseObject(surface);
  ReleaseTexture(target);
}

TEST_F(GlTextureTest, FloatTargetsReadOneInTheChannelsTheyLack) {
  struct Case {
    uint32_t format;
    uint32_t texel;  // as 0xAARRGGBB after clearing to 0x40806020
  };
  // The clear colour has alpha 0x40, red 0x80, green 0x60, blue 0x20. R32F keeps only red and
  // reads 1.0 elsewhere, giving 0xFF80FFFF; G16R16F keeps red and green, giving 0xFF8060FF; the
  // four-channel format keeps all of them.
  const Case cases[] = {
      {kFmtR32F, 0xFF80FFFFu},
      {kFmtG16R16F, 0xFF8060FFu},
      {kFmtA16B16G16R16F, 0x40806020u},
  };
  ObjectId backBuffer = 0;
  ASSERT_EQ(device_->GetRenderTarget(0, &backBuffer), kD3dOk);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const ObjectId target = NewTexture(4, 4, 1, kUsageRenderTarget, c.format, kPoolDefault);
    ObjectId surface = 0;
    ASSERT_EQ(device_->GetSurfaceLevel(target, 0, &surface), kD3dOk);
    ASSERT_EQ(device_->SetRenderTarget(0, surface), kD3dOk);
    // Cleared through the device with the surface bound; the back buffer is rebound before the
    // texture is sampled.
    ASSERT_EQ(device_->Clear(0, nullptr, kClearTarget, 0x40806020u, 1.0f, 0), kD3dOk);
    ASSERT_EQ(device_->SetRenderTarget(0, backBuffer), kD3dOk);
    ASSERT_EQ(device_->SetTexture(0, target), kD3dOk);
    Quad(texel_, 0, 0, 4, 4);
    Quad(alpha_, 4, 0, 8, 4);
    const std::vector<uint32_t> pixels = ReadBackBuffer();
    // The texel program forces alpha to 1, hence the OR with 0xFF000000; the alpha quad reads 0xFF
    // for the two formats without alpha and 0x40 for the last. A tolerance of 1 per channel allows
    // for the conversion through float storage.
    EXPECT_TRUE(Near(At(pixels, 1, 1), c.texel | 0xFF000000u, 1));
    EXPECT_TRUE(Near(At(pixels, 5, 1), Grey(c.texel >> 24), 1));
    ASSERT_EQ(device_->SetTexture(0, 0), kD3dOk);
    device_->ReleaseObject(surface);
    ReleaseTexture(target);
  }
  device_->ReleaseObject(backBuffer);
}

TEST_F(GlTextureTest, ALockedTextTextureShowsWhatWasWritten) {
  // The text page's shape: one column wider than the glyph area, with a full mip chain.
  const ObjectId text = NewTexture(65, 32, kFullMipChain, 0, kFmtA8R8G8B8);
  // Halving with truncation, 65 x 32 goes to 32 x 16, 16 x 8, 8 x 4, 4 x 2, 2 x 1 and 1 x 1: seven
  // levels.
  EXPECT_EQ(device_->GetLevelCount(text), 7u);
  LockedRect locked;
  ASSERT_EQ(device_->LockRect(text, 0, &locked, 0), kD3dOk);
  // Rows are 65 texels of 4 bytes with no padding.
  ASSERT_EQ(locked.pitch, 65 * 4);
  LockedRect again;
  // A level that is already locked cannot be locked again.
  EXPECT_EQ(device_->LockRect(text, 0, &again, 0), kD3dErrInvalidCall);
  auto* bits = static_cast<uint8_t*>(locked.bits);
  // Every row is zeroed through the pitch, so all texels start as transparent black.
  for (int row = 0; row < 32; ++row) std::memset(bits + row * locked.pitch, 0, 65 * 4);
  // Captures bits by reference, so it addresses the new lock's memory once bits is reassigned
  // below.
  auto texel = [&](int x, int y) { return reinterpret_cast<uint32_t*>(bits + y * locked.pitch) + x; };
  *texel(10, 5) = 0x00FFFFFFu | 0x80u << 24;
  *texel(64, 31) = 0xFFFFFFFFu;
  // After the unlock the writes are what the draw shows; a second unlock of the same level is
  // refused.
  ASSERT_EQ(device_->UnlockRect(text, 0), kD3dOk);
  EXPECT_EQ(device_->UnlockRect(text, 0), kD3dErrInvalidCall);

  ASSERT_EQ(device_->SetTexture(0, text), kD3dOk);
  // Alpha is drawn one texel per pixel: the 0x80 texel reads Grey(0x80), the opaque texel in the
  // extra column at x = 64 reads white, and a zeroed neighbour reads black.
  Quad(alpha_, 0, 0, 65, 32);
  const std::vector<uint32_t> pixels = ReadBackBuffer();
  EXPECT_EQ(At(pixels, 10, 5), Grey(0x80));
  EXPECT_EQ(At(pixels, 64, 31), kWhite);
  EXPECT_EQ(At(pixels, 11, 5), kBlack);

  // A lock without kLockDiscard holds what the level holds.
  ASSERT_EQ(device_->LockRect(text, 0, &locked, 0), kD3dOk);
  bits = static_cast<uint8_t*>(locked.bits);
  EXPECT_EQ(*texel(10, 5), 0x80FFFFFFu);
  EXPECT_EQ(*texel(11, 5), 0u);
  ASSERT_EQ(device_->UnlockRect(text, 0), kD3dOk);
  // Level 1 is 32 texels wide, so its pitch is 128 bytes.
  ASSERT_EQ(device_->LockRect(text, 1, &locked, kLockDiscard), kD3dOk);
  EXPECT_EQ(locked.pitch, 32 * 4);
  ASSERT_EQ(device_->UnlockRect(text, 1), kD3dOk);
  // Level 7 is one past the seven-level chain.
  EXPECT_EQ(device_->LockRect(text, 7, &locked, 0), kD3dErrInvalidCall);
  ASSERT_EQ(device_->SetTexture(0, 0), kD3dOk);
  ReleaseTexture(text);
}

TEST_F(GlTextureTest, AddressModesWrapMirrorAndClamp) {
  const ObjectId texture = NewTexture(2, 1, 1, 0, kFmtA8R8G8B8);
  Fill(texture, 0, {kRed, kGreen});
  ASSERT_EQ(device_->SetTexture(0, texture), kD3dOk);
  struct Case {
    uint32_t mode;
    uint32_t at5, at25, at105;  // u = -0.86, -0.36 and 1.64
  };
  // Red is texel 0 and green texel 1. Wrap keeps the fraction: -0.86 becomes 0.14 (red), -0.36
  // becomes 0.64 (green), 1.64 becomes 0.64 (green). Mirror reflects: 0.86 green, 0.36 red, 2 -
  // 1.64 = 0.36 red. Clamp pins to 0 or 1: red, red, green.
  const Case cases[] = {
      {kTexAddressWrap, kRed, kGreen, kGreen},
      {kTexAddressMirror, kGreen, kRed, kRed},
      {kTexAddressClamp, kRed, kRed, kGreen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    SetSampler(kSampAddressU, c.mode);
    // u runs from -1 to 2 across 120 pixels; each case redraws the same pixels, so no clear is
    // needed, and v stays within 0..1 so only the U mode matters.
    Quad(texel_, 0, 0, 120, 4, -1.0f, 0.0f, 2.0f, 1.0f);
    const std::vector<uint32_t> pixels = ReadBackBuffer();
    EXPECT_EQ(At(pixels, 5, 2), c.at5);
    EXPECT_EQ(At(pixels, 25, 2), c.at25);
    EXPECT_EQ(At(pixels, 105, 2), c.at105);
  }
  ReleaseTexture(texture);
}

TEST_F(GlTextureTest, FiltersAndAnisotropyReachTheSampler) {
  const ObjectId texture = NewTexture(2, 1, 1, 0, kFmtA8R8G8B8);
  Fill(texture, 0, {kBlack, kWhite});
  ASSERT_EQ(device_->SetTexture(0, texture), kD3dOk);
  // Clamp keeps u inside the texture, so only the two texels themselves can be mixed.
  SetSampler(kSampAddressU, kTexAddressClamp);
  Quad(texel_, 0, 0, 64, 4);
  EXPECT_EQ(Pixel(31, 2), kBlack);  // point filtering by default
  // Linear magnification blends the black and white texels at the quad's middle into a grey, where
  // point filtering gave black.
  SetSampler(kSampMagFilter, kTexFilterLinear);
  Quad(texel_, 0, 0, 64, 4);
  EXPECT_TRUE(Near(Pixel(31, 2), Grey(0x7C), 8));

  // Reads the maximum anisotropy of the sampler object bound to unit 0, where the stage-0 sampler
  // states are expected to land.
  auto boundAnisotropy = [&] {
    glActiveTexture(GL_TEXTURE0);
    GLint sampler = 0;
    glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
    GLfloat anisotropy = 0.0f;
    glGetSamplerParameterfv(static_cast<GLuint>(sampler), GL_TEXTURE_MAX_ANISOTROPY_EXT,
                            &anisotropy);
    return anisotropy;
  };
  // Skipped when the driver lacks the anisotropic filtering extension whose parameter the lambda
  // queries.
  if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic")) {
    SetSampler(kSampMaxAnisotropy, 8);
    Quad(texel_, 0, 0, 64, 4);
    EXPECT_EQ(boundAnisotropy(), 1.0f);  // only the anisotropic filter uses it
    SetSampler(kSampMinFilter, kTexFilterAnisotropic);
    Quad(texel_, 0, 0, 64, 4);
    EXPECT_EQ(boundAnisotropy(), 8.0f);
  }
  ReleaseTexture(texture);
}

TEST_F(GlTextureTest, ReferencesAreCountedAsInDirect3D) {
  const ObjectId texture = NewTexture(16, 16, 1, kUsageRenderTarget, kFmtA8R8G8B8, kPoolDefault);
  // A new texture starts with one reference, the creator's.
  EXPECT_EQ(gl_->RefCount(texture), 1u);
  device_->AddRefObject(texture);
  EXPECT_EQ(gl_->RefCount(texture), 2u);
  device_->ReleaseObject(texture);
  EXPECT_EQ(gl_->RefCount(texture), 1u);

  // One surface object per level, holding its texture.
  ObjectId surface = 0;
  ObjectId same = 0;
  // Both calls return the same level-0 surface, each adding a reference to it, while the surface
  // holds a single reference to its texture.
  ASSERT_EQ(device_->GetSurfaceLevel(texture, 0, &surface), kD3dOk);
  ASSERT_EQ(device_->GetSurfaceLevel(texture, 0, &same), kD3dOk);
  EXPECT_EQ(same, surface);
  EXPECT_EQ(gl_->RefCount(surface), 2u);
  EXPECT_EQ(gl_->RefCount(texture), 2u);

  // Bindings hold references too.
  ASSERT_EQ(device_->SetTexture(3, texture), kD3dOk);
  ASSERT_EQ(device_->SetRenderTarget(1, surface), kD3dOk);
  // SetTexture on stage 3 and SetRenderTarget on slot 1 each add one more.
  EXPECT_EQ(gl_->RefCount(texture), 3u);
  EXPECT_EQ(gl_->RefCount(surface), 3u);
  device_->ReleaseObject(surface);
  device_->ReleaseObject(surface);
  device_->ReleaseObject(texture);
  // With the test's own references dropped, the surface lives on through its target binding and
  // the texture through its stage binding and the surface, so it still answers GetLevelDesc.
  EXPECT_EQ(gl_->RefCount(surface), 1u);
  EXPECT_EQ(gl_->RefCount(texture), 2u);
  SurfaceDesc desc = {};
  EXPECT_EQ(device_->GetLevelDesc(texture, 0, &desc), kD3dOk);

  ASSERT_EQ(device_->SetRenderTarget(1, 0), kD3dOk);
  // Unbinding the target frees the surface, which lets go of the texture.
  EXPECT_EQ(gl_->RefCount(surface), 0u);
  EXPECT_EQ(gl_->RefCount(texture), 1u);
  ASSERT_EQ(device_->SetTexture(3, 0), kD3dOk);
  // The stage binding was the last reference; after it goes the id is refused.
  EXPECT_EQ(gl_->RefCount(texture), 0u);
  EXPECT_EQ(device_->GetLevelDesc(texture, 0, &desc), kD3dErrInvalidCall);
  EXPECT_EQ(device_->SetTexture(0, texture), kD3dErrInvalidCall);
}

TEST_F(GlTextureTest, ManagedTexturesSurviveAResetAndDefaultOnesMustBeReleasedFirst) {
  const ObjectId managed = NewTexture(1, 1, 1, 0, kFmtA8R8G8B8, kPoolManaged);
  Fill(managed, 0, {kGreen});
  const ObjectId target = NewTexture(8, 8, 1, kUsageRenderTarget, kFmtR32F, kPoolDefault);
  ObjectId surface = 0;
  ASSERT_EQ(device_->GetSurfaceLevel(target, 0, &surface), kD3dOk);
  device_->ReleaseObject(target);  // the surface still holds it

  // A live default-pool object blocks Reset, and the device then reports that it still needs one.
  EXPECT_EQ(device_->Reset(params_), kD3dErrInvalidCall);
  EXPECT_EQ(device_->TestCooperativeLevel(), kD3dErrDeviceNotReset);
  // Dropping the surface also drops the last reference to the render-target texture, so Reset can
  // succeed.
  device_->ReleaseObject(surface);
  ASSERT_EQ(device_->Reset(params_), kD3dOk);
  EXPECT_EQ(device_->TestCooperativeLevel(), kD3dOk);

  // The managed texture's green texel is still there after the reset without being filled again.
  ClearTo(kBlack);
  ASSERT_EQ(device_->SetTexture(0, managed), kD3dOk);
  Quad(texel_, 0, 0, 4, 4);
  EXPECT_EQ(Pixel(1, 1), kGreen);
  ASSERT_EQ(device_->SetTexture(0, 0), kD3dOk);
  ReleaseTexture(managed);
}

TEST_F(GlTextureTest, CreationAndLevelCallsCheckTheirArguments) {
  struct Case {
    uint32_t width, height, usage, format, pool;
  };
  // Each row breaks one rule: zero width, an unknown format code, a depth-stencil format as a
  // plain texture, an unknown pool value, an unaccepted usage bit, a DXT render target, a render
  // target outside the default pool, and a width of 1 << 20.
  const Case bad[] = {
      {0, 4, 0, kFmtA8R8G8B8, kPoolManaged},
      {4, 4, 0, 0x12345u, kPoolManaged},
      {4, 4, 0, kFmtD24S8, kPoolDefault},
      {4, 4, 0, kFmtA8R8G8B8, 2},
      {4, 4, 0x400, kFmtA8R8G8B8, kPoolDefault},
      {4, 4, kUsageRenderTarget, kFmtDxt1, kPoolDefault},
      {4, 4, kUsageRenderTarget, kFmtA8R8G8B8, kPoolManaged},
      {1u << 20, 4, 0, kFmtA8R8G8B8, kPoolManaged},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(testing::Message() << c.width << " " << c.usage << " " << c.format << " "
                                    << c.pool);
    // Preset to a nonzero value to check that a failed creation writes 0 out.
    ObjectId texture = 123;
    EXPECT_EQ(device_->CreateTexture(c.width, c.height, 1, c.usage, c.format, c.pool, &texture),
              kD3dErrInvalidCall);
    EXPECT_EQ(texture, 0u);
  }

  // Levels past the chain are cut to it.
  const ObjectId texture = NewTexture(4, 2, 9, 0, kFmtA8R8G8B8);
  // A 4 x 2 chain is 4 x 2, 2 x 1 and 1 x 1, so the nine requested levels become three.
  EXPECT_EQ(device_->GetLevelCount(texture), 3u);
  const std::vector<uint32_t> level0(8, kRed);
  // Level 0 holds 8 texels, 32 bytes; 31 bytes, face 1 of a 2D texture, level 3, null data and an
  // unknown id are each refused before the valid call.
  EXPECT_EQ(device_->UpdateTextureLevel(texture, 0, 0, level0.data(), 31), kD3dErrInvalidCall);
  EXPECT_EQ(device_->UpdateTextureLevel(texture, 1, 0, level0.data(), 32), kD3dErrInvalidCall);
  EXPECT_EQ(device_->UpdateTextureLevel(texture, 0, 3, level0.data(), 32), kD3dErrInvalidCall);
  EXPECT_EQ(device_->UpdateTextureLevel(texture, 0, 0, nullptr, 32), kD3dErrInvalidCall);
  EXPECT_EQ(device_->UpdateTextureLevel(0x7777, 0, 0, level0.data(), 32), kD3dErrInvalidCall);
  EXPECT_EQ(device_->UpdateTextureLevel(texture, 0, 0, level0.data(), 32), kD3dOk);

  // Only render-target surfaces can be bound as targets.
  ObjectId surface = 0;
  ASSERT_EQ(device_->GetSurfaceLevel(texture, 1, &surface), kD3dOk);
  // Level 1 of a texture made without kUsageRenderTarget can be fetched but not bound as a target.
  EXPECT_EQ(device_->SetRenderTarget(0, surface), kD3dErrInvalidCall);
  device_->ReleaseObject(surface);
  // A failed GetSurfaceLevel writes 0 out, and an unknown id reports no levels.
  EXPECT_EQ(device_->GetSurfaceLevel(texture, 3, &surface), kD3dErrInvalidCall);
  EXPECT_EQ(surface, 0u);
  EXPECT_EQ(device_->GetLevelCount(0x7777), 0u);

  ObjectId cube = 0;
  // A one-level cube with 4-texel edges, which cannot be locked and is written face by face
  // instead.
  ASSERT_EQ(device_->CreateCubeTexture(4, 1, 0, kFmtA8R8G8B8, kPoolManaged, &cube), kD3dOk);
  LockedRect locked;
  EXPECT_EQ(device_->LockRect(cube, 0, &locked, 0), kD3dErrInvalidCall);
  const std::vector<uint32_t> face(16, kBlue);
  // Faces are numbered 0 to 5 and each takes exactly 16 texels, 64 bytes.
  EXPECT_EQ(device_->UpdateTextureLevel(cube, 5, 0, face.data(), 63), kD3dErrInvalidCall);
  EXPECT_EQ(device_->UpdateTextureLevel(cube, 5, 0, face.data(), 64), kD3dOk);
  EXPECT_EQ(device_->UpdateTextureLevel(cube, 6, 0, face.data(), 64), kD3dErrInvalidCall);
  ReleaseTexture(cube);
  ReleaseTexture(texture);
}
