#pragma once
// The subtitle cues of an ending movie. The subtitle script (UTF-16 little-endian text, lines
// ending with LF) gives per line the movie times at which a caption picture shows and hides,
// its picture index and an optional second picture shown beside it (the speaker's name):
//
//   start seconds,end seconds,picture,second picture (-1 for none)
//
// A second picture is counted from the first picture after the line pictures: its index in the
// caption list is the value plus the number of LF characters in the whole script. Each frame
// the cue table, driven by the movie position, hands due pictures to free overlay layers and
// ends them when their time has passed.
//
// The script is outside data: lines are read within the bytes given, a line that does not hold
// four fields is dropped, and at most 30 pictures are kept.
#include <cstdint>

class EndingCaptionOverlay;
class TextureList;

struct SubtitleCue {
  enum State : int32_t { kFree = 0, kWaiting = 1, kShown = 2, kDone = 3 };
  int32_t state = kFree;
  int32_t layer = -1;
  float start = 0.0f;  // seconds of movie position
  float end = 0.0f;
  int32_t picture = 0;
  int32_t hold = 0;
  int32_t fadeIn = 0;
  int32_t fadeOut = 0;
  float x = 0.0f;  // picture centre from the overlay origin, reference pixels
  float y = 0.0f;
};

class EndingSubtitles {
 public:
  static constexpr int32_t kCueCount = 30;
  static constexpr int32_t kFadeFrames = 10;
  // Longest line read, in code units; the rest of a longer line is ignored.
  static constexpr int32_t kMaxLine = 256;

  EndingSubtitles() { Clear(); }

  // Every entry free, layer -1; line count 0.
  void Clear();
  // Reads the script into free entries. The caption list gives the picture sizes that place a
  // pair side by side (null: sizes 0); screen mode 2 scales them by 0.65.
  void Parse(const uint8_t* script, uint32_t bytes, const TextureList* captions,
             int32_t screenMode);
  // One frame at the movie position.
  void Update(double position, EndingCaptionOverlay& overlay);

  int32_t GetLineCount() const { return lineCount_; }
  const SubtitleCue& GetCue(int32_t index) const { return cues_[index]; }

 private:
  void ParseLine(const char* line, const TextureList* captions, int32_t screenMode);
  int32_t FirstFreeCue() const;

  SubtitleCue cues_[kCueCount];
  int32_t lineCount_ = 0;
};
