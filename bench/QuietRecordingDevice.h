#pragma once
// For benchmarks that build models but play nothing to a screen: one recording device for the
// whole run, its call log off, as the renderer's device, with the built-in vertex declarations.
#include "graphics/render/Renderer.h"
#include "graphics/shader/VertexDeclarationTable.h"
#include "platform/video/RecordingDevice.h"

inline void UseQuietRecordingDevice() {
  static platform::RecordingDevice* device = [] {
    auto* recording = new platform::RecordingDevice();
    recording->logCalls = false;
    Renderer::Instance().device = recording;
    VertexDeclarationTable::Instance().CreateBuiltin();
    return recording;
  }();
  (void)device;
}
