/*
 * Turns a UTF-16 subtitle script into a table of timed cues and moves them onto the caption
 * overlay each frame. Parse first counts every LF in the script, then hands each LF-ended line to
 * ParseLine. ParseLine splits the line into four numbers and fills the next free cue, plus the
 * following cue when the line names a second picture. Update compares the movie position with each
 * cue's start and end, starting a free overlay layer or ending the layer the cue holds. A cue goes
 * from waiting to shown to done, and stays done until Clear.
 */
#include "scene/ending/EndingSubtitles.h"

#include <cstdlib>

#include "graphics/resource/Texture.h"
#include "graphics/resource/TextureList.h"
#include "scene/GameContext.h"
#include "scene/ending/EndingCaptionOverlay.h"

namespace {

constexpr uint16_t kByteOrderMark = 0xFEFF;
constexpr uint16_t kLineFeed = 10;
constexpr int32_t kFieldCount = 4;
constexpr float kStandardScale = 0.65f;

uint16_t CodeUnit(const uint8_t* script, uint32_t index) {
  // Two bytes make one unit, low byte first.
  return static_cast<uint16_t>(script[index * 2] | script[index * 2 + 1] << 8);
}

struct PictureSize {
  int32_t width = 0;
  int32_t height = 0;
};

PictureSize SizeOf(const TextureList* captions, int32_t picture, int32_t screenMode) {
  const Texture* texture = captions != nullptr ? captions->At(picture) : nullptr;
  PictureSize size;
  if (texture == nullptr) return size;
  size.width = static_cast<int32_t>(texture->storedWidth);
  size.height = static_cast<int32_t>(texture->storedHeight);
  if (screenMode == kScreenMode640) {
    size.width = static_cast<int32_t>(static_cast<float>(size.width) * kStandardScale);
    size.height = static_cast<int32_t>(static_cast<float>(size.height) * kStandardScale);
  }
  return size;
}

// The fields of a line split at commas (a run of commas is one separator); at most `count`.
int32_t SplitFields(char* line, char** fields, int32_t count) {
  // Writes a NUL over each separating comma, so the line must be writable. Leading and repeated
  // commas are skipped, so "1.5,,4,3,-1" gives the fields 1.5, 4, 3 and -1 and no field is ever
  // empty. Once count fields are found, the rest of the line is not read.
  int32_t found = 0;
  char* at = line;
  while (*at != '\0' && found < count) {
    while (*at == ',') ++at;
    if (*at == '\0') break;
    fields[found++] = at;
    while (*at != '\0' && *at != ',') ++at;
    if (*at == ',') *at++ = '\0';
  }
  return found;
}

SubtitleCue WaitingCue(float start, float end, int32_t picture) {
  SubtitleCue cue;
  cue.state = SubtitleCue::kWaiting;
  cue.layer = -1;
  cue.start = start;
  cue.end = end;
  cue.picture = picture;
  // A hold of -1 keeps the layer up until Update ends it at the cue's end time; both fades last 10
  // frames.
  cue.hold = -1;
  cue.fadeIn = EndingSubtitles::kFadeFrames;
  cue.fadeOut = EndingSubtitles::kFadeFrames;
  return cue;
}

}  // namespace

void EndingSubtitles::Clear() {
  for (SubtitleCue& cue : cues_) cue = SubtitleCue{};
  lineCount_ = 0;
}

int32_t EndingSubtitles::FirstFreeCue() const {
  for (int32_t i = 0; i < kCueCount; ++i) {
    if (cues_[i].state == SubtitleCue::kFree) return i;
  }
  return -1;
}

void EndingSubtitles::Parse(const uint8_t* script, uint32_t bytes, const TextureList* captions,
                            int32_t screenMode) {
  if (script == nullptr) return;
  // Halving drops an odd trailing byte, and a leading byte-order mark is skipped in both passes.
  const uint32_t units = bytes / 2;
  uint32_t first = units > 0 && CodeUnit(script, 0) == kByteOrderMark ? 1 : 0;
  lineCount_ = 0;
  // Every LF is counted before any line is read, so all second pictures are offset by the same
  // total.
  for (uint32_t i = first; i < units; ++i) {
    if (CodeUnit(script, i) == kLineFeed) ++lineCount_;
  }
  char line[kMaxLine + 1];
  int32_t length = 0;
  for (uint32_t i = first; i < units; ++i) {
    const uint16_t unit = CodeUnit(script, i);
    if (unit != kLineFeed) {
      // The fields are ASCII numbers; anything else only ends a number.
      if (length < kMaxLine) line[length++] = unit < 0x80 ? static_cast<char>(unit) : '?';
      continue;
    }
    // A CR before the LF stays in the line, where strtof and strtol simply stop at it; empty lines
    // are skipped.
    line[length] = '\0';
    if (length > 0) ParseLine(line, captions, screenMode);
    length = 0;
  }
  // A last line without its LF is not read.
}

void EndingSubtitles::ParseLine(const char* text, const TextureList* captions,
                                int32_t screenMode) {
  // When all 30 entries are taken, the line is dropped before it is read.
  const int32_t index = FirstFreeCue();
  if (index < 0) return;
  // The text is copied because SplitFields writes into the line it splits.
  char line[kMaxLine + 1];
  int32_t n = 0;
  while (text[n] != '\0' && n < kMaxLine) {
    line[n] = text[n];
    ++n;
  }
  line[n] = '\0';
  char* fields[kFieldCount] = {};
  // A line with fewer than four numbers is dropped; a field that is not a number reads as 0.
  if (SplitFields(line, fields, kFieldCount) < kFieldCount) return;
  const float start = std::strtof(fields[0], nullptr);
  const float end = std::strtof(fields[1], nullptr);
  const int32_t picture = static_cast<int32_t>(std::strtol(fields[2], nullptr, 10));
  const int32_t second = static_cast<int32_t>(std::strtol(fields[3], nullptr, 10));
  cues_[index] = WaitingCue(start, end, picture);
  // A pair also needs the next entry, so in the last entry only the first picture is kept. The
  // second picture's index is the value plus the script's LF count: with 12 LFs, a value of 2
  // names picture 14.
  if (second == -1 || index + 1 >= kCueCount) return;
  // The pair side by side, the second picture to the left, top-aligned, centred together.
  const int32_t secondPicture = second + lineCount_;
  const PictureSize main = SizeOf(captions, picture, screenMode);
  const PictureSize other = SizeOf(captions, secondPicture, screenMode);
  cues_[index + 1] = WaitingCue(start, end, secondPicture);
  // Example: with a 400 x 60 main picture and a 120 x 40 second picture, the main centre moves
  // right by 60 and spans -140..260, while the second sits at -200 and spans -260..-140. The pair
  // covers -260..260, and a y of -10 for the second picture puts both tops at -30.
  cues_[index].x = static_cast<float>(other.width) / 2.0f;
  cues_[index + 1].x = -static_cast<float>(main.width) / 2.0f;
  cues_[index + 1].y = -static_cast<float>(main.height - other.height) / 2.0f;
}

void EndingSubtitles::Update(double position, EndingCaptionOverlay& overlay) {
  for (SubtitleCue& cue : cues_) {
    // A due cue starts only when a layer is free; otherwise it stays waiting and is tried again
    // each frame, so it can show late.
    if (cue.state == SubtitleCue::kWaiting && position >= cue.start) {
      const int32_t layer = overlay.FindFreeLayer();
      if (layer < 0) continue;  // waits for a layer
      CaptionLayer picture;
      picture.picture = cue.picture;
      picture.hold = cue.hold;
      picture.fadeIn = cue.fadeIn;
      picture.fadeOut = cue.fadeOut;
      picture.x = cue.x;
      picture.y = cue.y;
      overlay.StartLayer(layer, picture);
      cue.layer = layer;
      cue.state = SubtitleCue::kShown;
    } else if (cue.state == SubtitleCue::kShown && position >= cue.end) {
      // EndCaption only starts the fade-out; the overlay turns the layer off by itself when the
      // fade is done.
      overlay.EndCaption(cue.layer);
      cue.state = SubtitleCue::kDone;
    }
  }
}
