// Draws through a small GL program built on the device's shader preludes, as the shader path
// will, to check the Direct3D conventions the device keeps: top-down targets, half-pixel centres,
// cull winding, clip planes, alpha test and clip-space z in [0, 1].
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/video/GlFixedStages.h"
#include "platform/video/GlVertexFormats.h"
#include "tests/platform/video/GlDeviceFixture.h"

using namespace platform;

namespace {

constexpr char kPositionVertexBody[] =
    "layout(location = 0) in vec4 position;\n"
    "void main() { vxEmitPosition(position); }\n";
constexpr char kFragmentBody[] =
    "uniform vec4 colour;\n"
    "out vec4 result;\n"
    "void main() { result = colour; vxAlphaTest(colour.a); }\n";

// Creates and compiles one shader from the whole text. On failure the driver's log becomes a
// non-fatal test failure, but the handle is still returned, so a broken prelude also shows up
// later as a failed link.
GLuint Compile(GLenum type, const std::string& text) {
  const GLuint shader = glCreateShader(type);
  const char* source = text.c_str();
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
    ADD_FAILURE() << log;
  }
  return shader;
}

// Read through attribute 0 as four GL_FLOATs with this struct's size as stride; with w at 1, clip
// coordinates equal normalised device coordinates.
struct PositionVertex {
  float x, y, z, w;
};

}  // namespace

class GlConventionsTest : public GlDeviceTest {
 protected:
  // Stops if the base fixture failed fatally, so no GL call is made without a device. The version
  // line goes first, then the device prelude, then the body. The shaders are deleted once the
  // program is linked, which keeps them alive only inside it.
  void SetUp() override {
    GlDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    const GLuint vs = Compile(GL_VERTEX_SHADER, std::string("#version 330 core\n") +
                                                    GlFixedStages::VertexPrelude() + kPositionVertexBody);
    const GLuint fs =
        Compile(GL_FRAGMENT_SHADER,
                std::string("#version 330 core\n") + GlFixedStages::FragmentPrelude() + kFragmentBody);
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &linked);
    ASSERT_TRUE(linked);
    // Given the linked program before any draw, so the prelude's uniforms are tied to it before
    // the tests set render states.
    GlFixedStages::BindProgram(program_);
    glGenBuffers(1, &buffer_);
    // Every test starts from a black target, so any white pixel was drawn by that test.
    ClearTo(kBlack);
  }

  void TearDown() override {
    glDeleteBuffers(1, &buffer_);
    glDeleteProgram(program_);
    GlDeviceTest::TearDown();
  }

  // Vertices in Direct3D screen pixels of the current viewport (y down) at clip depth z.
  PositionVertex Screen(float x, float y, float z = 0.5f) const {
    // Maps viewport pixels to clip space with y flipped. In a 640 by 480 viewport, (320, 0)
    // becomes (0, 1): the centre column on the top edge. No half-pixel shift is added here; the
    // tests below expect the prelude to apply it.
    const Viewport& v = gl_->CurrentViewport();
    return {x / static_cast<float>(v.width) * 2.0f - 1.0f,
            1.0f - y / static_cast<float>(v.height) * 2.0f, z, 1.0f};
  }

  void Draw(const std::vector<PositionVertex>& vertices, GLenum mode, float alpha = 1.0f) {
    // Returns from the draw at once if the device cannot prepare it. The buffer is refilled on
    // every call, so each draw uses only its own vertices, all white with the given alpha.
    ASSERT_TRUE(gl_->PrepareDraw());
    glUseProgram(program_);
    glUniform4f(glGetUniformLocation(program_, "colour"), 1.0f, 1.0f, 1.0f, alpha);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(PositionVertex)),
                 vertices.data(), GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(PositionVertex), nullptr);
    glDrawArrays(mode, 0, static_cast<GLsizei>(vertices.size()));
    glUseProgram(0);
  }

  // A quad over [left, right) × [top, bottom) of screen pixels.
  void Quad(float left, float top, float right, float bottom, float z = 0.5f, float alpha = 1.0f) {
    // Fan order is top-left, top-right, bottom-right, bottom-left, which covers the rectangle in
    // two triangles.
    Draw({Screen(left, top, z), Screen(right, top, z), Screen(right, bottom, z),
          Screen(left, bottom, z)},
         GL_TRIANGLE_FAN, alpha);
  }

  GLuint program_ = 0;
  GLuint buffer_ = 0;
};

TEST_F(GlConventionsTest, PixelCentresAreOnIntegersAndRowZeroIsTheTop) {
  // Covers Direct3D's centre of pixel (1, 3) and no GL centre without the half-pixel shift.
  Quad(0.6f, 2.6f, 1.4f, 3.4f);
  const std::vector<uint32_t> pixels = ReadBackBuffer();
  EXPECT_EQ(At(pixels, 1, 3), kWhite);
  EXPECT_EQ(At(pixels, 0, 3), kBlack);
  EXPECT_EQ(At(pixels, 2, 3), kBlack);
  EXPECT_EQ(At(pixels, 1, 2), kBlack);
  EXPECT_EQ(At(pixels, 1, 4), kBlack);
}

TEST_F(GlConventionsTest, AScreenQuadAtMinusHalfCoversExactlyTheViewport) {
  // A 200 by 100 viewport at (100, 50). The quad from -0.5 to 199.5 covers centres 0 through 199,
  // which are window pixels 100 to 299 and 50 to 149. The pixel just outside each edge must stay
  // black.
  ASSERT_EQ(device_->SetViewport({100, 50, 200, 100, 0.0f, 1.0f}), kD3dOk);
  Quad(-0.5f, -0.5f, 199.5f, 99.5f);
  const std::vector<uint32_t> pixels = ReadBackBuffer();
  EXPECT_EQ(At(pixels, 100, 50), kWhite);
  EXPECT_EQ(At(pixels, 299, 149), kWhite);
  EXPECT_EQ(At(pixels, 99, 50), kBlack);
  EXPECT_EQ(At(pixels, 100, 49), kBlack);
  EXPECT_EQ(At(pixels, 300, 149), kBlack);
  EXPECT_EQ(At(pixels, 299, 150), kBlack);
}

TEST_F(GlConventionsTest, CullModesFollowTheWindingSeenOnScreen) {
  // With y running down the screen, (10,10), (40,10), (10,40) turn clockwise; both triangles cover
  // pixel (15,15).
  const std::vector<PositionVertex> clockwise = {Screen(10, 10), Screen(40, 10), Screen(10, 40)};
  const std::vector<PositionVertex> counterClockwise = {Screen(10, 10), Screen(10, 40), Screen(40, 10)};
  struct Case {
    uint32_t cull;
    const std::vector<PositionVertex>* triangle;
    uint32_t expected;
  };
  // kCullCcw drops the counter-clockwise triangle and keeps the clockwise one, kCullCw does the
  // reverse, and kCullNone draws both.
  const Case cases[] = {
      {kCullCcw, &clockwise, kWhite},         {kCullCcw, &counterClockwise, kBlack},
      {kCullCw, &clockwise, kBlack},          {kCullCw, &counterClockwise, kWhite},
      {kCullNone, &counterClockwise, kWhite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cull " << c.cull << (c.triangle == &clockwise ? " cw" : " ccw"));
    ClearTo(kBlack);
    ASSERT_EQ(device_->SetRenderState(kRsCullMode, c.cull), kD3dOk);
    Draw(*c.triangle, GL_TRIANGLES);
    EXPECT_EQ(At(ReadBackBuffer(), 15, 15), c.expected);
  }
}

TEST_F(GlConventionsTest, ClipPlanesCutInClipSpaceWhileEnabled) {
  // The plane (1, 0, 0, 0) keeps clip x >= 0, the right half. Pixel 100 lies left of centre 320
  // and is cut, while 500 is kept.
  const float keepRight[4] = {1.0f, 0.0f, 0.0f, 0.0f};
  ASSERT_EQ(device_->SetClipPlane(0, keepRight), kD3dOk);
  Quad(0, 0, 640, 480);
  EXPECT_EQ(At(ReadBackBuffer(), 100, 240), kWhite);  // enable bit still off
  EXPECT_EQ(At(ReadBackBuffer(), 500, 240), kWhite);  // enable bit still off
  EXPECT_FALSE(glIsEnabled(GL_CLIP_DISTANCE0));

  ClearTo(kBlack);
  // Setting a plane alone clips nothing; only bit 0 of kRsClipPlaneEnable turns GL_CLIP_DISTANCE0
  // on.
  ASSERT_EQ(device_->SetRenderState(kRsClipPlaneEnable, 1), kD3dOk);
  Quad(0, 0, 640, 480);
  const std::vector<uint32_t> pixels = ReadBackBuffer();
  EXPECT_EQ(At(pixels, 100, 240), kBlack);
  EXPECT_EQ(At(pixels, 500, 240), kWhite);
}

TEST_F(GlConventionsTest, AlphaTestComparesWithTheReference) {
  struct Case {
    uint32_t enable, func, ref;
    uint32_t expected;
  };
  // The quad's alpha is 128 out of 255. It fails greater-equal 200 and passes 100. It fails
  // strictly greater than 128 because the two are equal, but passes greater-equal 128. Never
  // discards everything, unless the test is disabled.
  const Case cases[] = {
      {1, kCmpGreaterEqual, 200, kBlack}, {1, kCmpGreaterEqual, 100, kWhite},
      {1, kCmpGreater, 128, kBlack},      {1, kCmpGreaterEqual, 128, kWhite},
      {1, kCmpNever, 0, kBlack},          {0, kCmpNever, 0, kWhite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.enable << " " << c.func << " " << c.ref);
    ClearTo(kBlack);
    ASSERT_EQ(device_->SetRenderState(kRsAlphaTestEnable, c.enable), kD3dOk);
    ASSERT_EQ(device_->SetRenderState(kRsAlphaFunc, c.func), kD3dOk);
    ASSERT_EQ(device_->SetRenderState(kRsAlphaRef, c.ref), kD3dOk);
    Quad(0, 0, 64, 64, 0.5f, 128.0f / 255.0f);
    EXPECT_EQ(At(ReadBackBuffer(), 10, 10), c.expected);
  }
}

TEST_F(GlConventionsTest, ClipDepthRunsFromZeroToOneAndMapsToTheViewportRange) {
  auto depthAt = [](int x, int y) {
    float depth = -1.0f;
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    return depth;
  };
  // With the default viewport depth range of 0 to 1, clip z of 0.25 is stored as 0.25.
  Quad(0, 0, 64, 64, 0.25f);
  EXPECT_NEAR(depthAt(10, 10), 0.25f, 1e-4f);

  ClearTo(kBlack);
  // Direct3D's near plane is at z = 0, so -0.1 is clipped; under GL's default range of -1 to 1 it
  // would have been drawn.
  Quad(0, 0, 64, 64, -0.1f);  // in front of the near plane: clipped
  EXPECT_EQ(At(ReadBackBuffer(), 10, 10), kBlack);

  // A depth range of 0.5 to 1 maps z onto 0.5 + z * (1 - 0.5); for 0.25 that gives 0.625.
  ASSERT_EQ(device_->SetViewport({0, 0, 640, 480, 0.5f, 1.0f}), kD3dOk);
  Quad(0, 0, 64, 64, 0.25f);
  EXPECT_NEAR(depthAt(10, 10), 0.625f, 1e-4f);
}

TEST_F(GlConventionsTest, VertexColoursAreReadAsDirect3DColourWords) {
  const std::string vertex = std::string("#version 330 core\n") + GlFixedStages::VertexPrelude() +
                             "layout(location = 0) in vec4 position;\n"
                             "layout(location = 1) in vec4 colour;\n"
                             "layout(location = 2) in vec4 indices;\n"
                             "out vec4 shade;\n"
                             "void main() {\n"
                             "  shade = indices.y == 200.0 ? colour : vec4(1.0, 0.0, 1.0, 1.0);\n"
                             "  vxEmitPosition(position);\n"
                             "}\n";
  const std::string fragment = std::string("#version 330 core\n") +
                               GlFixedStages::FragmentPrelude() +
                               "in vec4 shade;\nout vec4 result;\n"
                               "void main() { result = shade; vxAlphaTest(shade.a); }\n";
  const GLuint vs = Compile(GL_VERTEX_SHADER, vertex);
  const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment);
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GlFixedStages::BindProgram(program);

  // position FLOAT4, colour D3DCOLOR 0xFF336699, blend indices UBYTE4 (7, 200, 0, 0).
  struct ColouredVertex {
    PositionVertex position;
    uint32_t colour;
    uint8_t indices[4];
  };
  std::vector<ColouredVertex> vertices;
  for (const PositionVertex& v : {Screen(0, 0), Screen(64, 0), Screen(64, 64), Screen(0, 64)}) {
    vertices.push_back({v, 0xFF336699u, {7, 200, 0, 0}});
  }
  // Both attribute layouts come from the device's format table, not from hand-written GL types.
  const GlVertexFormat* colour = GlVertexFormatOf(kDeclTypeColor);
  const GlVertexFormat* indices = GlVertexFormatOf(kDeclTypeUbyte4);
  ASSERT_NE(colour, nullptr);
  ASSERT_NE(indices, nullptr);
  ASSERT_TRUE(gl_->PrepareDraw());
  glUseProgram(program);
  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(ColouredVertex)),
               vertices.data(), GL_STREAM_DRAW);
  // PositionVertex takes 16 bytes, so colour is at offset 16, indices at 20, and the stride is 24.
  const GLsizei stride = sizeof(ColouredVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, colour->size, colour->type, colour->normalized, stride,
                        reinterpret_cast<const void*>(offsetof(ColouredVertex, colour)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, indices->size, indices->type, indices->normalized, stride,
                        reinterpret_cast<const void*>(offsetof(ColouredVertex, indices)));
  glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
  // Afterwards only attribute 0 stays enabled, the layout Draw sets up.
  glDisableVertexAttribArray(1);
  glDisableVertexAttribArray(2);
  glUseProgram(0);
  glDeleteProgram(program);

  // The pixel read back must equal the colour word written into the vertex, so the format has to
  // keep the channels in the order the target stores them.
  EXPECT_EQ(At(ReadBackBuffer(), 10, 10), 0xFF336699u);
  EXPECT_EQ(GlVertexFormatOf(13), nullptr);  // UDEC3
  // Both lookups give null, so a caller has to check the result before using its size, type or
  // normalized fields.
  EXPECT_EQ(GlVertexFormatOf(kDeclTypeUnused), nullptr);
}
