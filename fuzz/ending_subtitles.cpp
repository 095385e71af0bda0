// Reads arbitrary bytes as an ending's subtitle file: the "#EMB" container, its caption texture
// pack on the recording device, the UTF-16 timing script into the cue table, then a run of the
// cues and caption layers over a few seconds of movie position.
#include <cstddef>
#include <cstdint>

#include "graphics/render/Renderer.h"
#include "io/EmbContainer.h"
#include "platform/video/RecordingDevice.h"
#include "scene/ending/EndingCaptionOverlay.h"
#include "scene/ending/EndingSubtitles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::RecordingDevice device;
  device.logCalls = false;
  Renderer::Instance().device = &device;
  {
    const EmbContainer file(data, static_cast<uint32_t>(size));
    EndingCaptionOverlay overlay;
    overlay.LoadCaptions(file.ItemData(0), file.ItemSize(0));
    for (int32_t screenMode : {0, 2}) {
      EndingSubtitles subtitles;
      subtitles.Parse(file.ItemData(1), file.ItemSize(1), overlay.GetCaptions(), screenMode);
      overlay.Reset();
      for (int frame = 0; frame < 600; frame += 7) {
        overlay.Update();
        subtitles.Update(frame / 60.0, overlay);
      }
    }
  }
  Renderer::Instance().device = nullptr;
  return 0;
}
