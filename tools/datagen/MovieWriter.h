#pragma once
// Writes movie files as the game plays them: an ASF container with a WMV2 video stream and a
// WMA2 soundtrack, encoded by FFmpeg's own encoders. The pictures come from a drawing function,
// one ARGB canvas per frame; the sound from interleaved stereo float samples.
#include <cstdint>
#include <functional>
#include <vector>

#include "tools/datagen/ByteWriter.h"
#include "tools/datagen/HudArt.h"

namespace datagen {

struct MovieSpec {
  int width = 320;
  int height = 180;
  int framesPerSecond = 20;
  int frameCount = 80;
  int audioRate = 48000;
  int videoBitRate = 240000;
  int audioBitRate = 64000;
};

using DrawMovieFrame = std::function<void(int frame, Image& canvas)>;

// The file's bytes, or an empty buffer when an encoder or the container could not be made.
// Without samples the movie has no soundtrack.
Bytes WriteMovie(const MovieSpec& spec, const DrawMovieFrame& draw,
                 const std::vector<float>& stereoSamples);

}  // namespace datagen
