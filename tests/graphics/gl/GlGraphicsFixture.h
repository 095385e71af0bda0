#pragma once
// The game's graphics on the real OpenGL device in headless mode: built-in shaders, programs and
// vertex declarations on the device, a render core recording into its current context, and
// Play() to run the recorded list on the device. Pixels are read back from the back buffer.
#include <gtest/gtest.h>

#include "graphics/shader/BuiltinShaders.h"
#include "graphics/render/RenderCommandPlayer.h"
#include "graphics/render/RenderCore.h"
#include "graphics/render/Renderer.h"
#include "graphics/shader/ShaderLibrary.h"
#include "graphics/shader/ShaderTable.h"
#include "graphics/shader/VertexDeclarationTable.h"
#include "platform/system/DebugOutput.h"
#include "tests/platform/video/GlDeviceFixture.h"

class GlGraphicsTest : public GlDeviceTest {
 protected:
  void SetUp() override {
    GlDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    Renderer::Instance().device = device_;
    ASSERT_EQ(core.CreateCommandBuffers(), kOk);
    AddBuiltinVertexShaders(VertexShaderTable::Instance());
    AddBuiltinPixelShaders(PixelShaderTable::Instance());
    ASSERT_EQ(VertexShaderTable::Instance().Count(), 15) << Messages();
    ASSERT_EQ(PixelShaderTable::Instance().Count(), 29) << Messages();
    ShaderLibrary::Instance().AddBuiltinPrograms();
    VertexDeclarationTable::Instance().CreateBuiltin();
    ASSERT_EQ(VertexDeclarationTable::Instance().Count(), 28);
    core.shaderParams.SetScreenSize(kWidth, kHeight);
    BeginList();
  }

  void TearDown() override {
    if (device_ != nullptr) {
      VertexDeclarationTable::Instance().Clear();
      ShaderLibrary::Instance().Clear();
      VertexShaderTable::Instance().Clear();
      PixelShaderTable::Instance().Clear();
      RenderCommandPlayer::Instance().SetDevice(nullptr);
    }
    core.ReleaseCommandBuffers();
    Renderer::Instance().device = nullptr;
    GlDeviceTest::TearDown();
  }

  RenderCommandWriter& Writer() { return core.GetCurrentContext().Writer(); }

  void BeginList() {
    ASSERT_EQ(Writer().Begin(), kOk);
    // Depth off: 2D draws sit at z = 0 and need no depth test.
    Writer().SetRenderState(platform::kRsZEnable, 0);
  }

  // Closes, sorts and plays the current context's list on the device, then starts it again.
  // The depth surface goes back afterwards, as the Application's frame puts it back.
  void Play() {
    ASSERT_EQ(Writer().End(), kOk);
    platform::ObjectId depth = 0;
    device_->GetDepthStencilSurface(&depth);
    RenderCommandPlayer::Instance().SetDevice(device_);
    RenderCommandPlayer::Instance().Play(core.GetCurrentContext().List());
    device_->SetDepthStencilSurface(depth);
    if (depth != 0) device_->ReleaseObject(depth);
    BeginList();
  }

  // True when every colour channel of the pixel is at least `level`.
  static bool Bright(uint32_t pixel, uint32_t level = 0xF0) {
    return ((pixel >> 16) & 0xFF) >= level && ((pixel >> 8) & 0xFF) >= level &&
           (pixel & 0xFF) >= level;
  }

  std::string Messages() const {
    std::string text;
    for (const std::string& line : debug.Texts()) text += line;
    return text;
  }

  platform::DebugCapture debug;
  RenderCore core;
};
