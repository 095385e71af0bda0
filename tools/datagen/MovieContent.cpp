/*
 * Draws and encodes the attract-loop opening (two cuts) and one ending movie per roster character,
 * then writes each into the data tree. Each movie is a MovieSpec, a per-frame drawing lambda built
 * from the small helpers here (gradient sky, rectangles, a blocky figure, faded overlays) and a
 * synthesised stereo tune, all passed to WriteMovie. Frame time t is the frame index divided by
 * spec.framesPerSecond, so every scripted moment (approach, title fade, closing fade) is in
 * seconds. An empty result from WriteMovie is reported as unreadable instead of written.
 */
#include "tools/datagen/MovieContent.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/datagen/CharacterContent.h"
#include "tools/datagen/HudArt.h"
#include "tools/datagen/MovieWriter.h"

namespace datagen {

namespace {

constexpr int kRate = 48000;
constexpr double kPi = 3.14159265358979323846;

MovieSpec OpeningSpec() {
  MovieSpec spec;
  spec.frameCount = 100;  // 5 s at 20 frames a second
  return spec;
}

MovieSpec EndingSpec() {
  MovieSpec spec;
  spec.frameCount = 80;  // 4 s
  return spec;
}

uint32_t Lerp(uint32_t a, uint32_t b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const float ca = static_cast<float>((a >> shift) & 0xFF), cb = static_cast<float>((b >> shift) & 0xFF);
    out |= static_cast<uint32_t>(ca + (cb - ca) * t + 0.5f) << shift;
  }
  return out;
}

void FillGradient(Image& canvas, uint32_t top, uint32_t bottom) {
  for (int y = 0; y < canvas.height; ++y) {
    // Row 0 gets exactly `top` and the last row exactly `bottom`, because t runs from 0 to (height
    // - 1) / (height - 1).
    const uint32_t c = Lerp(top, bottom, static_cast<float>(y) / (canvas.height - 1));
    std::fill_n(canvas.pixels.begin() + static_cast<size_t>(y) * canvas.width, canvas.width, c);
  }
}

// The image with its alpha multiplied by `opacity`.
Image Faded(const Image& image, float opacity) {
  Image out = image;
  const float o = std::clamp(opacity, 0.0f, 1.0f);
  for (uint32_t& p : out.pixels) {
    // Rounds to the nearest step, so opacity 0.5 turns alpha 255 into 128.
    const uint32_t a = static_cast<uint32_t>(static_cast<float>(p >> 24) * o + 0.5f);
    p = (p & 0x00FFFFFFu) | (a << 24);
  }
  return out;
}

void BlitCentred(Image& canvas, const Image& image, int cx, int cy, float opacity) {
  // The fade is applied before the blit, so the image's own alpha is scaled rather than the
  // canvas.
  Blit(canvas, Faded(image, opacity), cx - image.width / 2, cy - image.height / 2);
}

void FillRect(Image& canvas, int left, int top, int width, int height, uint32_t color) {
  // Clips to the canvas on both axes, so callers may pass rectangles that start off-screen or run
  // past an edge.
  for (int y = std::max(0, top); y < std::min(canvas.height, top + height); ++y) {
    for (int x = std::max(0, left); x < std::min(canvas.width, left + width); ++x) {
      canvas.pixels[static_cast<size_t>(y) * canvas.width + x] = color;
    }
  }
}

// A standing fighter seen from the front, `tall` pixels high, its feet at (cx, feet).
void DrawFigure(Image& canvas, const CharacterLook& look, int cx, int feet, int tall, float sway) {
  // Proportions for tall = 90 and build 1: head 12, shoulders 23, limb max(3, 6) = 6. The head and
  // leg lengths decide the torso height, and the torso rises from the hips up to the neck.
  const int head = tall / 7;
  const int shoulders = static_cast<int>(tall * 0.26f * look.build);
  const int legs = static_cast<int>(tall * 0.46f * look.legLength);
  const int body = tall - legs - head;
  const int hips = feet - legs;
  const int neck = hips - body;
  const int limb = std::max(3, tall / 14);
  // Moves the two legs in opposite directions by up to 5% of the height (about 4 px at tall = 90),
  // giving a stride as sway advances.
  const int step = static_cast<int>(std::sin(sway) * tall * 0.05f);
  // Drawn back to front: legs, torso, arms, head, then hair over the top third of the head.
  FillRect(canvas, cx - shoulders / 2 + limb / 2 - step, hips, limb, legs, look.bottom);
  FillRect(canvas, cx + shoulders / 2 - limb * 3 / 2 + step, hips, limb, legs, look.bottom);
  FillRect(canvas, cx - shoulders / 2, neck, shoulders, body, look.top);
  const int arm = static_cast<int>(body * 1.1f * look.armLength);
  FillRect(canvas, cx - shoulders / 2 - limb, neck + 2, limb, arm, look.skin);
  FillRect(canvas, cx + shoulders / 2, neck + 2, limb, arm, look.skin);
  Blit(canvas, MakeDisc(head, look.skin, 0, 0), cx - head / 2, neck - head);
  FillRect(canvas, cx - head / 2, neck - head, head, head / 3, look.hair);
}

// A simple tune: a pad of three notes under a plucked melody, stereo at 48000 Hz.
std::vector<float> Music(double seconds, const int* melody, int notes, double root, double pan) {
  const size_t total = static_cast<size_t>(seconds * kRate);
  std::vector<float> out(total * 2, 0.0f);
  // Notes have equal length. With 5 s and 10 notes each lasts 0.5 s, so t = 1.2 plays note 2 at
  // local time 0.2. The min keeps the last samples inside the melody array.
  const double noteLength = seconds / notes;
  for (size_t i = 0; i < total; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const int n = std::min(notes - 1, static_cast<int>(t / noteLength));
    const double local = t - n * noteLength;
    // Melody values are semitones above the root, so 12 doubles the pitch (220 Hz becomes 440 Hz).
    const double hz = root * std::pow(2.0, melody[n] / 12.0);
    const double pluck = std::exp(-local * 5.0) * std::sin(2 * kPi * hz * t);
    double pad = 0.0;
    // The pad is a fixed major triad (0, 4, 7 semitones) one octave below the root, held under the
    // whole tune.
    for (int k : {0, 4, 7}) pad += std::sin(2 * kPi * root / 2 * std::pow(2.0, k / 12.0) * t);
    // Ramps in over the first 0.25 s and out over the last 0.5 s, and stays at 1 in between.
    const double fade = std::min({1.0, t * 4.0, (seconds - t) * 2.0});
    // Pan only places the pluck: at 0.6 the left gets 0.088 and the right 0.132 of it, while the
    // pad is the same in both channels.
    const double left = (0.22 * pluck * (1.0 - pan) + 0.05 * pad) * fade;
    const double right = (0.22 * pluck * pan + 0.05 * pad) * fade;
    out[i * 2] = static_cast<float>(left);
    out[i * 2 + 1] = static_cast<float>(right);
  }
  return out;
}

}  // namespace

// Two cuts of one title sequence: light sweeping over the arena, two fighters facing each other,
// then the game's name. The second cut runs in other colours with other fighters.
Bytes MakeOpeningMovie(int32_t cut) {
  const MovieSpec spec = OpeningSpec();
  TextStyle titleStyle;
  titleStyle.pixelSize = 44;
  titleStyle.top = 0xFFFFF0A0u;
  titleStyle.bottom = 0xFFE06010u;
  titleStyle.outline = 3;
  const Image title = RenderText("VORLAX 4", titleStyle);
  TextStyle smallStyle;
  smallStyle.pixelSize = 14;
  smallStyle.outline = 1;
  const Image tagline = RenderText(cut == 0 ? "THE TOURNAMENT RETURNS" : "EVERY FIGHTER HAS A STORY",
                                   smallStyle);
  const CharacterLook left = RosterLook(cut == 0 ? 0 : 2);
  const CharacterLook right = RosterLook(cut == 0 ? 5 : 9);
  const uint32_t skyTop = cut == 0 ? 0xFF081030u : 0xFF200818u;
  const uint32_t skyBottom = cut == 0 ? 0xFF3050A0u : 0xFFA04020u;
  const DrawMovieFrame draw = [&](int frame, Image& canvas) {
    const float t = static_cast<float>(frame) / spec.framesPerSecond;
    FillGradient(canvas, skyTop, skyBottom);
    FillRect(canvas, 0, spec.height * 3 / 4, spec.width, spec.height / 4, 0xFF202028u);
    for (int beam = 0; beam < 3; ++beam) {
      // Each beam moves at 90 px/s and wraps over width + 60. The -30 makes it enter from 30 px
      // off the left edge, and the three beams start 120 px apart.
      const int x = static_cast<int>(std::fmod(t * 90.0f + beam * 120.0f, spec.width + 60.0f)) - 30;
      FillRect(canvas, x, 0, 6, spec.height * 3 / 4, Lerp(skyBottom, 0xFFFFFFFFu, 0.35f));
    }
    // The fighters walk inward until 2.5 s, which caps their approach at 45 px. The title then
    // appears at the moment they stop.
    const int approach = static_cast<int>(std::min(t, 2.5f) * 18.0f);
    const int feet = spec.height * 3 / 4 + 8;
    DrawFigure(canvas, left, 40 + approach, feet, 90, t * 4.0f);
    // The right fighter is drawn slightly taller and 1.5 radians out of step, so the two strides
    // never match.
    DrawFigure(canvas, right, spec.width - 40 - approach, feet, 96, t * 4.0f + 1.5f);
    if (t > 2.5f) {
      // The title and tagline fade in together over 0.8 s.
      const float o = std::min(1.0f, (t - 2.5f) / 0.8f);
      BlitCentred(canvas, title, spec.width / 2, spec.height / 3, o);
      BlitCentred(canvas, tagline, spec.width / 2, spec.height / 3 + 34, o);
    }
    if (t > 4.4f) {
      const Image black = Blank(spec.width, spec.height, 0xFF000000u);
      // A black layer covers the frame from 4.4 s, reaching full black 0.6 s later.
      Blit(canvas, Faded(black, (t - 4.4f) / 0.6f), 0, 0);
    }
  };
  static const int kMelodyA[] = {0, 7, 12, 10, 7, 5, 3, 7, 12, 15};
  static const int kMelodyB[] = {0, 3, 7, 10, 12, 10, 7, 3, 5, 0};
  const double seconds = static_cast<double>(spec.frameCount) / spec.framesPerSecond;
  const std::vector<float> music =
      Music(seconds, cut == 0 ? kMelodyA : kMelodyB, 10, cut == 0 ? 220.0 : 196.0, 0.6);
  return WriteMovie(spec, draw, music);
}

// The character walks home into the evening; the captions are laid over it by the game.
Bytes MakeEndingMovie(int32_t character) {
  const MovieSpec spec = EndingSpec();
  const CharacterLook look = RosterLook(character);
  // The sky colour cycles in five steps by roster index: character 7 gives 7 % 5 / 4 = 0.5,
  // halfway between the two colours.
  const uint32_t sky = Lerp(0xFF402060u, 0xFFE08040u, static_cast<float>(character % 5) / 4.0f);
  const DrawMovieFrame draw = [&](int frame, Image& canvas) {
    const float t = static_cast<float>(frame) / spec.framesPerSecond;
    FillGradient(canvas, 0xFF101028u, sky);
    Blit(canvas, MakeDisc(40, 0xFFFFE0A0u, 0, 0), spec.width - 90, spec.height / 2 - 10);
    FillRect(canvas, 0, spec.height * 2 / 3, spec.width, spec.height / 3, 0xFF182018u);
    // The figure walks right at 40 px/s from x = 60.
    const int x = 60 + static_cast<int>(t * 40.0f);
    DrawFigure(canvas, look, x, spec.height * 2 / 3 + 20, 80, t * 6.0f);
    // Fades in from black over the first half second.
    if (t < 0.5f) Blit(canvas, Faded(Blank(spec.width, spec.height, 0xFF000000u), 1.0f - t / 0.5f), 0, 0);
  };
  static const int kMelody[] = {0, 4, 7, 12, 11, 7, 4, 2};
  const double seconds = static_cast<double>(spec.frameCount) / spec.framesPerSecond;
  // Each character gets its own key: the root rises 3 Hz per index, so character 18 plays at 228.6
  // Hz.
  return WriteMovie(spec, draw, Music(seconds, kMelody, 8, 174.6 + character * 3.0, 0.4));
}

// A movie the encoders could not make counts as a failed file.
void WriteMovieFile(DataTree& tree, const std::string& gamePath, const Bytes& movie) {
  // WriteMovie returns empty bytes on any encoder or muxer failure.
  if (movie.empty()) {
    tree.ReportUnreadable(gamePath);
    return;
  }
  tree.Write(gamePath, movie);
}

void BuildMovieContent(DataTree& tree) {
  WriteMovieFile(tree, "Game\\Movie\\vx4op.wmv", MakeOpeningMovie(0));
  WriteMovieFile(tree, "Game\\Movie\\vx4op_F02.wmv", MakeOpeningMovie(1));
  // Endings are numbered F00 to F18, one per roster index 0 to 18.
  for (int32_t c = 0; c < 19; ++c) {
    char path[64];
    std::snprintf(path, sizeof(path), "Game\\Ending\\Movie\\F%02d.wmv", c);
    WriteMovieFile(tree, path, MakeEndingMovie(c));
  }
}

}  // namespace datagen
