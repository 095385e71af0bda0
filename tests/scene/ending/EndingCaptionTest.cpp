/*
 * Tests the ending's subtitle parser and the caption overlay it drives. A UTF-16LE script is
 * parsed into a fixed table of waiting cues, each with start and end times, a picture and fade
 * lengths. A line with a second picture yields an extra cue placed beside the first. Each frame
 * the overlay advances its layers, then EndingSubtitles::Update puts due cues on free layers and
 * ends cues whose time has passed. Each layer fades in, holds and fades out with frame counters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/render/Renderer.h"
#include "graphics/resource/TextureList.h"
#include "platform/video/RecordingDevice.h"
#include "scene/GameContext.h"
#include "scene/ending/EndingCaptionOverlay.h"
#include "scene/ending/EndingSubtitles.h"
#include "tools/datagen/EmbWriter.h"
#include "tools/datagen/EndingContent.h"
#include "tools/datagen/PngWriter.h"

namespace {

using State = CaptionLayer::State;

// The script as UTF-16LE bytes with its byte order mark (written out by hand, no writer).
std::vector<uint8_t> Script(const std::string& text) {
  // Each character becomes its byte followed by a zero high byte, so only single-byte characters
  // map to the matching UTF-16 code unit.
  std::vector<uint8_t> bytes = {0xFF, 0xFE};
  for (char c : text) {
    bytes.push_back(static_cast<uint8_t>(c));
    bytes.push_back(0);
  }
  return bytes;
}

void Parse(EndingSubtitles& subtitles, const std::string& text, const TextureList* captions = nullptr,
           int32_t screenMode = 0) {
  const std::vector<uint8_t> bytes = Script(text);
  subtitles.Parse(bytes.data(), static_cast<uint32_t>(bytes.size()), captions, screenMode);
}

int32_t CountWaiting(const EndingSubtitles& subtitles) {
  int32_t n = 0;
  // Unfilled slots are not waiting, so the count equals the number of cues the parse produced.
  for (int32_t i = 0; i < EndingSubtitles::kCueCount; ++i) {
    if (subtitles.GetCue(i).state == SubtitleCue::kWaiting) ++n;
  }
  return n;
}

TEST(EndingSubtitles, LinesBecomeWaitingCuesWithTheirTimesAndPictures) {
  EndingSubtitles subtitles;
  Parse(subtitles, "0.5,2.25,3,-1\n\n4,5.5,1,-1\n7,8,9,-1");
  // Three LF characters; the last line has none and is not read; the empty line is skipped.
  EXPECT_EQ(subtitles.GetLineCount(), 3);
  ASSERT_EQ(CountWaiting(subtitles), 2);
  const SubtitleCue& first = subtitles.GetCue(0);
  EXPECT_FLOAT_EQ(first.start, 0.5f);
  EXPECT_FLOAT_EQ(first.end, 2.25f);
  EXPECT_EQ(first.picture, 3);
  EXPECT_EQ(first.hold, -1);
  // The fade lengths default to 10 frames, the layer to -1 (none yet) and the offset to 0 when no
  // caption pictures are given.
  EXPECT_EQ(first.fadeIn, 10);
  EXPECT_EQ(first.fadeOut, 10);
  EXPECT_EQ(first.layer, -1);
  EXPECT_EQ(first.x, 0.0f);
  EXPECT_EQ(first.y, 0.0f);
  EXPECT_FLOAT_EQ(subtitles.GetCue(1).start, 4.0f);
  EXPECT_EQ(subtitles.GetCue(1).picture, 1);
}

TEST(EndingSubtitles, CommaRunsSeparateOnceAndShortLinesAreDropped) {
  EndingSubtitles subtitles;
  // The run ",,," counts as one separator, so the first line reads as 1, 2, 5, -1. The next two
  // lines have only three fields and are dropped.
  Parse(subtitles, "1,,,2,,5,-1\n3,4,6\n\xe3,1,2\n");
  ASSERT_EQ(CountWaiting(subtitles), 1);
  EXPECT_FLOAT_EQ(subtitles.GetCue(0).start, 1.0f);
  EXPECT_FLOAT_EQ(subtitles.GetCue(0).end, 2.0f);
  EXPECT_EQ(subtitles.GetCue(0).picture, 5);
}

// The second picture is counted after the line pictures; the pair stands side by side, the
// second to the left, top-aligned: main 200 x 40 and name 80 x 30 give +40 and -100, -5.
TEST(EndingSubtitles, ASecondPictureIsPlacedBesideTheFirst) {
  platform::RecordingDevice device;
  Renderer::Instance().device = &device;
  datagen::EmbWriter pack;
  // Picture 0 is the main line, picture 1 the second script line and picture 2 the name, counted
  // after the two line pictures.
  const std::pair<int, int> sizes[] = {{200, 40}, {10, 10}, {80, 30}};
  for (const auto& size : sizes) {
    pack.Add(datagen::WritePng(size.first, size.second,
                               std::vector<uint32_t>(size.first * size.second, 0xFFFFFFFFu), true));
  }
  const datagen::Bytes bytes = pack.Build();
  TextureList* captions = TextureList::CreateFromPack(bytes.data(), static_cast<uint32_t>(bytes.size()), 3);
  ASSERT_NE(captions, nullptr);
  ASSERT_EQ(captions->Count(), 3);

  EndingSubtitles wide;
  Parse(wide, "1,2,0,0\n3,4,1,-1\n", captions, 0);
  ASSERT_EQ(CountWaiting(wide), 3);
  EXPECT_EQ(wide.GetCue(0).picture, 0);
  // Worked: the pair is 200 + 80 = 280 wide and centred, so it spans -140 to 140. The name covers
  // -140..-60 (centre -100) and the main line -60..140 (centre 40). Top-aligned, the name's centre
  // is (30 - 40) / 2 = -5.
  EXPECT_FLOAT_EQ(wide.GetCue(0).x, 40.0f);
  EXPECT_EQ(wide.GetCue(0).y, 0.0f);
  EXPECT_EQ(wide.GetCue(1).picture, 2);  // 0 + two lines
  EXPECT_FLOAT_EQ(wide.GetCue(1).x, -100.0f);
  EXPECT_FLOAT_EQ(wide.GetCue(1).y, -5.0f);
  EXPECT_FLOAT_EQ(wide.GetCue(1).start, 1.0f);
  EXPECT_FLOAT_EQ(wide.GetCue(1).end, 2.0f);
  EXPECT_EQ(wide.GetCue(2).picture, 1);

  // 640 x 480: sizes times 0.65, truncated: 130 x 26 and 52 x 19.
  EndingSubtitles standard;
  // Worked: 130 + 52 = 182 wide, spanning -91 to 91. The name covers -91..-39 (centre -65) and the
  // main line -39..91 (centre 26). The y offset is (19 - 26) / 2 = -3.5.
  Parse(standard, "1,2,0,0\n3,4,1,-1\n", captions, kScreenMode640);
  EXPECT_FLOAT_EQ(standard.GetCue(0).x, 26.0f);
  EXPECT_FLOAT_EQ(standard.GetCue(1).x, -65.0f);
  EXPECT_FLOAT_EQ(standard.GetCue(1).y, -3.5f);
  delete captions;
  Renderer::Instance().device = nullptr;
}

TEST(EndingSubtitles, TheTableKeepsThirtyPicturesAndDropsASecondOnTheLast) {
  std::string script;
  // 29 lines fill cue slots 0 to 28, leaving one slot of the 30.
  for (int i = 0; i < 29; ++i) script += std::to_string(i) + "," + std::to_string(i + 1) + ",0,-1\n";
  script += "50,51,7,2\n";   // the 30th entry: its second picture has no place
  script += "60,61,8,-1\n";  // nothing left
  EndingSubtitles subtitles;
  Parse(subtitles, script);
  // The 30th line takes the last slot and loses its second picture; the line after it finds the
  // table full.
  EXPECT_EQ(CountWaiting(subtitles), 30);
  EXPECT_EQ(subtitles.GetCue(29).picture, 7);
  EXPECT_FLOAT_EQ(subtitles.GetCue(29).start, 50.0f);
}

class OverlayCueTest : public ::testing::Test {
 protected:
  // A frame of the ending: the layers advance, then the cues at the position.
  void Frame(double position) {
    // The layers advance before the cues are checked, so a layer freed in this frame can be taken
    // by a waiting cue in the same frame.
    overlay.Update();
    subtitles.Update(position, overlay);
  }
  EndingCaptionOverlay overlay;
  EndingSubtitles subtitles;
};

TEST_F(OverlayCueTest, ACaptionFadesInHoldsUntilItsEndAndFadesOut) {
  Parse(subtitles, "1.0,2.0,4,-1\n");
  Frame(0.9);
  EXPECT_EQ(overlay.GetLayer(0).state, State::kOff);
  Frame(1.0);
  EXPECT_EQ(subtitles.GetCue(0).state, SubtitleCue::kShown);
  EXPECT_EQ(subtitles.GetCue(0).layer, 0);
  EXPECT_EQ(overlay.GetLayer(0).state, State::kFadingIn);
  // Starting sets the counter to the cue's fadeIn of 10. After ten frames it reaches 0 while still
  // fading in, and the next frame switches to holding with counter -1.
  EXPECT_EQ(overlay.GetLayer(0).counter, 10);
  EXPECT_EQ(overlay.GetLayer(0).picture, 4);
  for (int i = 0; i < 10; ++i) Frame(1.1);
  EXPECT_EQ(overlay.GetLayer(0).counter, 0);
  EXPECT_EQ(overlay.GetLayer(0).state, State::kFadingIn);
  Frame(1.2);
  EXPECT_EQ(overlay.GetLayer(0).state, State::kHolding);
  EXPECT_EQ(overlay.GetLayer(0).counter, -1);
  for (int i = 0; i < 100; ++i) Frame(1.5);
  EXPECT_EQ(overlay.GetLayer(0).state, State::kHolding) << "hold -1 waits for the end time";
  // Reaching the end time marks the cue done and starts a 10-frame fade-out. The layer goes off
  // one frame after the counter reaches 0.
  Frame(2.0);
  EXPECT_EQ(subtitles.GetCue(0).state, SubtitleCue::kDone);
  EXPECT_EQ(overlay.GetLayer(0).state, State::kFadingOut);
  EXPECT_EQ(overlay.GetLayer(0).counter, 10);
  for (int i = 0; i < 10; ++i) Frame(2.1);
  EXPECT_EQ(overlay.GetLayer(0).state, State::kFadingOut);
  Frame(2.2);
  EXPECT_EQ(overlay.GetLayer(0).state, State::kOff);
}

TEST_F(OverlayCueTest, ACueEndingAtItsStartFadesOutInTheNextFrame) {
  Parse(subtitles, "1,1,0,-1\n");
  // The first frame starts the cue; the end check then sees 1.0 already reached in the next frame.
  Frame(1.0);
  EXPECT_EQ(overlay.GetLayer(0).state, State::kFadingIn);
  Frame(1.0);
  EXPECT_EQ(overlay.GetLayer(0).state, State::kFadingOut);
}

TEST_F(OverlayCueTest, OverlappingCaptionsShareLayersAndASixthWaits) {
  // The first five cues fill the five layers, so the sixth, due at the same time, must wait.
  Parse(subtitles, "1,9,0,-1\n1,9,1,-1\n1,9,2,-1\n1,9,3,-1\n1,9,4,-1\n1,3,5,-1\n");
  Frame(1.0);
  for (int layer = 0; layer < 5; ++layer) EXPECT_EQ(overlay.GetLayer(layer).picture, layer);
  EXPECT_EQ(subtitles.GetCue(5).state, SubtitleCue::kWaiting);
  overlay.EndCaption(2);
  for (int i = 0; i < 10; ++i) Frame(2.0);
  EXPECT_EQ(overlay.GetLayer(2).state, State::kFadingOut);
  EXPECT_EQ(subtitles.GetCue(5).state, SubtitleCue::kWaiting);
  // The layer goes off and the waiting cue takes it in the same frame.
  Frame(2.0);
  EXPECT_EQ(subtitles.GetCue(5).state, SubtitleCue::kShown);
  EXPECT_EQ(subtitles.GetCue(5).layer, 2);
  EXPECT_EQ(overlay.GetLayer(2).picture, 5);
}

TEST_F(OverlayCueTest, EndCaptionLeavesOffAndFadingLayersAndIgnoresBadIndices) {
  Parse(subtitles, "0,9,0,-1\n");
  Frame(0.0);
  // Indices 5 and -1 lie outside the layers and change nothing. Layer 1 is already off and stays
  // off, while fading-in layer 0 switches to fading out.
  overlay.EndCaption(5);
  overlay.EndCaption(-1);
  EXPECT_EQ(overlay.GetLayer(0).state, State::kFadingIn);
  overlay.EndCaption(1);
  EXPECT_EQ(overlay.GetLayer(1).state, State::kOff);
  overlay.EndCaption(0);
  EXPECT_EQ(overlay.GetLayer(0).state, State::kFadingOut);
  overlay.EndCaption(0);
  EXPECT_EQ(overlay.GetLayer(0).counter, 10);
  // SwitchOff puts layer 0 straight to off with its counter at 0, without a fade.
  overlay.SwitchOff();
  EXPECT_EQ(overlay.GetLayer(0).state, State::kOff);
  EXPECT_EQ(overlay.GetLayer(0).counter, 0);
}

TEST(EndingCaptionOverlay, ScaleAndOriginFollowTheScreenMode) {
  EndingCaptionOverlay overlay;
  // Before any SetScreenMode the origin is (0, 0); setting mode 0 explicitly gives an origin y of
  // 0.88.
  EXPECT_EQ(overlay.GetScale(), 1.0f);
  EXPECT_EQ(overlay.GetOriginX(), 0.0f);
  EXPECT_EQ(overlay.GetOriginY(), 0.0f);
  overlay.SetScreenMode(kScreenMode640);
  EXPECT_FLOAT_EQ(overlay.GetScale(), 0.65f);
  EXPECT_FLOAT_EQ(overlay.GetOriginX(), 0.5f);
  EXPECT_FLOAT_EQ(overlay.GetOriginY(), 0.85f);
  overlay.SetScreenMode(0);
  EXPECT_FLOAT_EQ(overlay.GetScale(), 1.0f);
  EXPECT_FLOAT_EQ(overlay.GetOriginY(), 0.88f);
}

// The sample subtitles: two lines, the first with the speaker's name beside it.
TEST(EndingSubtitles, TheSampleScriptReadsAsTwoLinesAndAName) {
  // The generator writes the script bytes. The first line's second picture adds a third cue whose
  // picture is 0 + 2 lines = 2.
  const datagen::Bytes script = datagen::SubtitleScript("0.6,1.9,0,0\n2.1,3.6,1,-1\n");
  EndingSubtitles subtitles;
  subtitles.Parse(script.data(), static_cast<uint32_t>(script.size()), nullptr, 0);
  EXPECT_EQ(subtitles.GetLineCount(), 2);
  EXPECT_EQ(CountWaiting(subtitles), 3);
  EXPECT_EQ(subtitles.GetCue(1).picture, 2);
}

}  // namespace
