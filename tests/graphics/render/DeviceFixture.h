#pragma once
// A recording device behind the Renderer and a render core of its own whose current context
// records; Recorded() decodes what was recorded since the last call, PlayRecorded() plays it on
// the device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandDecoder.h"
#include "graphics/render/RenderCommandPlayer.h"
#include "graphics/render/RenderCore.h"
#include "graphics/render/Renderer.h"
#include "platform/video/RecordingDevice.h"

class DeviceTest : public testing::Test {
 protected:
  DeviceTest() {
    Renderer::Instance().device = &device;
    EXPECT_EQ(core.CreateCommandBuffers(), kOk);
    EXPECT_EQ(Writer().Begin(), kOk);
    mark = List().Cursor();
  }
  ~DeviceTest() override {
    Renderer::Instance().device = nullptr;
    core.ReleaseCommandBuffers();
  }
  RenderCommandWriter& Writer() { return core.GetCurrentContext().Writer(); }
  RenderCommandList& List() { return core.GetCurrentContext().List(); }
  std::vector<std::string> Recorded() {
    std::vector<std::string> words = DecodeWords(mark, List().Cursor());
    mark = List().Cursor();
    return words;
  }
  // Ends the list, plays it on the device and begins it again: the device's calls of the play.
  std::vector<platform::DeviceCall> PlayRecorded() {
    EXPECT_EQ(Writer().End(), kOk);
    device.ClearLog();
    RenderCommandPlayer::Instance().SetDevice(&device);
    RenderCommandPlayer::Instance().Play(List());
    RenderCommandPlayer::Instance().SetDevice(nullptr);
    std::vector<platform::DeviceCall> calls = device.Calls();
    EXPECT_EQ(Writer().Begin(), kOk);
    mark = List().Cursor();
    return calls;
  }

  platform::RecordingDevice device;
  RenderCore core;
  const uint32_t* mark = nullptr;
};
