/*
 * Gives each test a headless GL device set up the way the framework sets one up, plus helpers to
 * read the back buffer, clear every buffer and build GL programs on the device's shader preludes.
 * SetUp resets the shared launch settings, then starts video and creates the window, provider and
 * device in that order. TearDown releases them in reverse and resets the settings again. gl_ is
 * device_ seen through its GL type.
 */
#pragma once
// A headless GL device as the framework creates it (640 × 480, X8R8G8B8, D24S8), with helpers to
// read the back buffer.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <string>
#include <vector>

#include "platform/video/Direct3D.h"
#include "platform/video/GlFixedStages.h"
#include "platform/video/GlDevice.h"
#include "platform/system/LaunchSettings.h"
#include "platform/video/SdlVideo.h"

class GlDeviceTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kWidth = 640;
  static constexpr uint32_t kHeight = 480;
  // Opaque colours as 0xAARRGGBB words, the way pixels are read back.
  static constexpr uint32_t kBlack = 0xFF000000u;
  static constexpr uint32_t kWhite = 0xFFFFFFFFu;
  static constexpr uint32_t kRed = 0xFFFF0000u;
  static constexpr uint32_t kGreen = 0xFF00FF00u;
  static constexpr uint32_t kBlue = 0xFF0000FFu;

  // Fields not set here stay zero from the value-initialisation, including backBufferCount, which
  // creation raises to 1, and the multisample type.
  static platform::PresentParameters GameParameters(uint32_t width, uint32_t height) {
    platform::PresentParameters params = {};
    params.backBufferWidth = width;
    params.backBufferHeight = height;
    params.backBufferFormat = platform::kFmtX8R8G8B8;
    params.swapEffect = platform::kSwapEffectDiscard;
    params.enableAutoDepthStencil = 1;
    params.autoDepthStencilFormat = platform::kFmtD24S8;
    params.fullScreenRefreshRate = 60;
    params.presentationInterval = platform::kPresentIntervalOne;
    return params;
  }

  // The settings are reset before the headless and pacing flags are set, so nothing from an
  // earlier test survives. A failed ASSERT here ends SetUp and gtest skips the test body, so
  // TearDown must cope with whatever is still null or 0.
  void SetUp() override {
    platform::Settings() = platform::LaunchSettings{};
    platform::Settings().headless = true;
    platform::Settings().pacing = false;
    ASSERT_TRUE(platform::StartVideo());
    window_ = platform::CreateGameWindow("Vorlax 4", 0, 0);
    ASSERT_NE(window_, 0u);
    d3d_ = platform::Direct3DCreate9(platform::kD3dSdkVersion);
    ASSERT_NE(d3d_, nullptr);
    params_ = GameParameters(kWidth, kHeight);
    ASSERT_EQ(d3d_->CreateDevice(0, platform::kDevTypeHal, window_,
                                 platform::kCreateHardwareVertexProcessing, &params_, &device_),
              platform::kD3dOk);
    gl_ = static_cast<platform::GlDevice*>(device_);
  }

  // device_ can be null here, for instance when a test released the device without making a new
  // one. The GL error check runs only while a device exists, so a GL error left pending by any
  // test fails that test.
  void TearDown() override {
    if (device_ != nullptr) {
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
      d3d_->ReleaseDevice(device_);
    }
    platform::ReleaseDirect3D(d3d_);
    platform::DestroyGameWindow(window_);
    platform::StopVideo();
    platform::Settings() = platform::LaunchSettings{};
  }

  std::vector<uint32_t> ReadBackBuffer(uint32_t width = kWidth, uint32_t height = kHeight) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    EXPECT_EQ(gl_->ReadSurface(gl_->BackBuffer(), pixels.data(), pixels.size()),
              platform::kD3dOk);
    return pixels;
  }

  // Pixel (x, y) of a 640-wide read-back, y counted from the top as Direct3D does.
  static uint32_t At(const std::vector<uint32_t>& pixels, uint32_t x, uint32_t y) {
    // The row stride is fixed at kWidth, so this is right only for a 640-wide read-back: (10, 2)
    // is element 2 × 640 + 10 = 1290. The 320-wide read-back after Reset is indexed directly
    // instead.
    return pixels.at(static_cast<size_t>(y) * kWidth + x);
  }

  // A GL program from the bodies of a vertex and a fragment shader, each after "#version 330
  // core" and the device's prelude; 0 (with a failure) when it does not build.
  static GLuint LinkProgram(const std::string& vertexBody, const std::string& fragmentBody) {
    // A shader that fails to compile is reported by CompileGlShader but still attached, so the
    // link then fails and this returns 0.
    const GLuint vs = CompileGlShader(GL_VERTEX_SHADER, platform::GlFixedStages::VertexPrelude(),
                                    vertexBody);
    const GLuint fs = CompileGlShader(GL_FRAGMENT_SHADER,
                                    platform::GlFixedStages::FragmentPrelude(), fragmentBody);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
      ADD_FAILURE() << "program does not link";
      glDeleteProgram(program);
      return 0;
    }
    platform::GlFixedStages::BindProgram(program);
    return program;
  }

  static GLuint CompileGlShader(GLenum type, const char* prelude, const std::string& body) {
    const GLuint shader = glCreateShader(type);
    const std::string text = std::string("#version 330 core\n") + prelude + body;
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

  void ClearTo(uint32_t color) {
    ASSERT_EQ(device_->Clear(0, nullptr, platform::kClearTarget | platform::kClearZBuffer |
                                             platform::kClearStencil,
                             color, 1.0f, 0),
              platform::kD3dOk);
  }

  uintptr_t window_ = 0;
  platform::Direct3D* d3d_ = nullptr;
  platform::Device* device_ = nullptr;
  platform::GlDevice* gl_ = nullptr;
  // Kept as a member because CreateDevice writes back into it: the creation test reads the raised
  // backBufferCount from it.
  platform::PresentParameters params_ = {};
};
