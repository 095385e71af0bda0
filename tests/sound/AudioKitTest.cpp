/*
 * Runs whole playback paths through the audio kit: cue sheets built by datagen are attached to a
 * CriAuObject, started on CriAuPlayer instances, and mixed by a CriSrBasic renderer into six
 * output channels. The output is compared with the same waveform decoded straight through
 * AdxDecoder. The fixture builds the file system, stream buffers, renderer, object and four
 * players in SetUp, then tears them down in TearDown and checks that the test heap has no blocks
 * left. The state changes checked here happen inside Render and CriKitUpdate, so the tests poll a
 * player's status after calling them. The cases cover playing to the end, resampling, volume and
 * pan, pause, refused calls, looping, voice limits, synths, archive streaming, AHX and segment
 * tables.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/audio/AudioKit.h"
#include "platform/audio/CriAuObject.h"
#include "platform/audio/CriAuPlayer.h"
#include "platform/audio/CriFsManagerCpk.h"
#include "platform/audio/CriFsMemory.h"
#include "platform/audio/CriSrBasic.h"
#include "platform/system/Thread.h"
#include "sound/AdxDecoder.h"
#include "sound/CueSheet.h"
#include "sound/KitTestSupport.h"
#include "tools/datagen/AdxEncoder.h"
#include "tools/datagen/CpkWriter.h"
#include "tools/datagen/CueSheetWriter.h"
#include "tools/datagen/UtfWriter.h"

using datagen::Bytes;
using platform::CriAuPlayer;

namespace {

// This is the renderer's output rate; cues encoded at other rates are resampled to it.
constexpr uint32_t kRate = 48000;

// A signal that starts at once (no fade), so its first sample shows where it begins.
std::vector<float> Ramp(uint32_t count) {
  std::vector<float> samples(count);
  for (uint32_t i = 0; i < count; ++i) {
    // Since sin(0) is 0, the first sample is 0.2 rather than 0, which shows where playback begins.
    samples[i] = 0.4f * std::sin(i * 0.05f) + 0.2f;
  }
  return samples;
}

// What the voice plays: the waveform decoded as the game decodes it.
std::vector<float> Decode(const Bytes& adx) {
  AdxHeaderInfo info;
  AdxParseHeaderInfo(adx.data(), static_cast<uint32_t>(adx.size()), &info);
  AdxDecoder decoder;
  decoder.Reset();
  decoder.SetChannelCount(info.channels);
  decoder.SetCoefficients(info.cutoff, info.sampleRate);
  // The 32 spare samples per channel hold the overshoot of the decoder's last whole block. Only
  // channel 0 is returned.
  std::vector<std::vector<float>> channels(info.channels, std::vector<float>(info.totalSamples + 32));
  std::vector<float*> out;
  for (auto& channel : channels) out.push_back(channel.data());
  uint32_t used = 0;
  AdxDecoder::DecodeFrames(&decoder, info.totalSamples, adx.data() + info.dataOffset,
                           static_cast<uint32_t>(adx.size() - info.dataOffset), &used,
                           info.channels, out.data(), info.totalSamples + 32);
  channels[0].resize(info.totalSamples);
  return channels[0];
}

datagen::CueSheetWriter OneCue(const std::string& name, uint32_t id, Bytes data,
                               const std::string& group = "") {
  datagen::CueSheetWriter sheet;
  sheet.AddCue(name, id, std::move(data), 0, group);
  return sheet;
}

class AudioKitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::CriFsInitialize();
    // The stream buffers have to exist on the test heap before the renderer and object are
    // created.
    ASSERT_EQ(platform::CriStreamBuffers::Create(heap_.get(), 0x87000), 0);
    renderer_ = platform::CriSrBasic::Create(heap_.get(), kRate, 128, 100, 2);
    int32_t error = 0;
    object_ = platform::CriAuObject::Create(heap_.get(), renderer_, "DUMMY", 16, error);
    // All four players come from the same object, so they share its attached sheets.
    for (auto& player : players_) player = object_->CreatePlayer(error);
  }
  void TearDown() override {
    int32_t error = 0;
    // Every voice is stopped before the sheets are detached and destroyed. The object goes next,
    // then the managers and the renderer, and the file system is shut down last, so the heap check
    // can expect every block to be freed.
    object_->StopAll(1, error);
    for (CueSheet* sheet : sheets_) {
      object_->DetachCueSheet(sheet, error);
      sheet->Destroy(error);
    }
    object_->Destroy();
    for (platform::CriFsManagerCpk* manager : managers_) manager->Release();
    renderer_->Destroy();
    platform::CriStreamBuffers::Finalize();
    platform::CriFsFinalize();
    EXPECT_EQ(heap_->GetUsedBlockCount(), 0u);
  }

  CueSheet* Attach(const Bytes& csb) {
    // The sheet is loaded from the copy kept in data_, which lives as long as the fixture, not
    // from the caller's buffer. The inner vector's storage stays in place even if data_ grows.
    data_.push_back(csb);
    CueSheet* sheet = CueSheet::Create(heap_.get());
    int32_t error = 0;
    sheet->LoadFromMemory(data_.back().data(), static_cast<uint32_t>(data_.back().size()), error);
    EXPECT_EQ(error, 0);
    object_->AttachCueSheet(sheet, error);
    EXPECT_EQ(error, 0);
    sheets_.push_back(sheet);
    return sheet;
  }

  void Play(int player, CueSheet* sheet, uint32_t id) {
    int32_t error = 0;
    players_[player]->SetCueById(sheet, id, error);
    players_[player]->Start(error);
  }

  int32_t Status(int player) {
    int32_t error = 0;
    return players_[player]->GetStatus(error);
  }

  // Renders frames; keeps every channel.
  void Render(uint32_t frames) {
    // All six channels are rendered, so the tests can check that a stereo cue leaves channels 2 to
    // 5 silent.
    std::vector<std::vector<float>> buffers(6, std::vector<float>(frames));
    float* pointers[6];
    for (int c = 0; c < 6; ++c) pointers[c] = buffers[c].data();
    EXPECT_EQ(renderer_->Render(6, pointers, frames), frames);
    for (int c = 0; c < 6; ++c) out_[c].insert(out_[c].end(), buffers[c].begin(), buffers[c].end());
  }

  KitMessages messages_;
  // The test heap is 8 MiB; TearDown expects it to be empty again.
  TestHeap heap_{8u << 20};
  // This in-memory file table is what the CPK managers open archives from.
  platform::MemoryReaderFactory files_;
  platform::CriSrBasic* renderer_ = nullptr;
  platform::CriAuObject* object_ = nullptr;
  CriAuPlayer* players_[4] = {};
  std::vector<CueSheet*> sheets_;
  std::vector<platform::CriFsManagerCpk*> managers_;
  std::vector<Bytes> data_;
  std::vector<float> out_[6];
};

}  // namespace

TEST_F(AudioKitTest, PlaysACueToItsEndThroughTheMixer) {
  const std::vector<float> signal = Ramp(1000);
  const Bytes adx = datagen::EncodeAdx({signal, signal}, {});
  CueSheet* sheet = Attach(OneCue("tone", 7, adx).Build());
  Play(0, sheet, 7);
  EXPECT_EQ(Status(0), CriAuPlayer::kStatusPlaying);
  Render(768);
  // Two renders of 768 frames (1536) cover the 1000-sample cue, after which the player has
  // stopped.
  Render(768);
  EXPECT_EQ(Status(0), CriAuPlayer::kStatusStop);
  const std::vector<float> expected = Decode(adx);
  ASSERT_EQ(expected.size(), 1000u);
  for (uint32_t i = 0; i < 1000; ++i) {
    // Both channels match the direct decode exactly, so the mixer passes samples through unchanged
    // at unit volume. They also stay within 0.02 of the encoder's input.
    ASSERT_FLOAT_EQ(out_[0][i], expected[i]) << i;
    ASSERT_FLOAT_EQ(out_[1][i], expected[i]) << i;
    ASSERT_LE(std::fabs(out_[0][i] - signal[i]), 0.02f) << i;
  }
  for (uint32_t i = 1000; i < out_[0].size(); ++i) ASSERT_EQ(out_[0][i], 0.0f) << i;
  for (int c = 2; c < 6; ++c) {
    for (float sample : out_[c]) ASSERT_EQ(sample, 0.0f);
  }
  // The ended voice goes back to the pool on the kit's update.
  platform::CriKitUpdate();
  EXPECT_EQ(renderer_->GetVoice(0)->GetState(), platform::KitVoice::kFree);
}

TEST_F(AudioKitTest, ResamplesToTheRenderersRate) {
  const std::vector<float> signal = Ramp(600);
  datagen::AdxEncodeOptions options;
  options.sampleRate = 24000;
  CueSheet* sheet = Attach(OneCue("low", 1, datagen::EncodeAdx({signal}, options)).Build());
  Play(0, sheet, 1);
  // The 1300 frames cover the 1200 frames that 600 samples at half the rate take.
  Render(1300);
  EXPECT_EQ(Status(0), CriAuPlayer::kStatusStop);
  // 600 samples at half the rate take 1200 output frames; between them the values interpolate.
  EXPECT_NE(out_[0][1199], 0.0f);
  EXPECT_EQ(out_[0][1201], 0.0f);
  // The output frame between two source samples is their midpoint, which is what linear
  // interpolation gives.
  EXPECT_NEAR(out_[0][1], (out_[0][0] + out_[0][2]) / 2, 1e-6);
}

TEST_F(AudioKitTest, VolumeAndPanReachSoundsOnUpdate) {
  const std::vector<float> signal(4000, 0.5f);
  CueSheet* sheet = Attach(OneCue("flat", 1, datagen::EncodeAdx({signal}, {})).Build());
  Play(0, sheet, 1);
  int32_t error = 0;
  Render(256);
  // A new volume is not heard until Update, so frame 300 still shows full volume.
  players_[0]->SetVolume(0.5f, error);
  Render(256);
  const float full = out_[0][300];
  players_[0]->Update(error);
  // Pan is set only after the volume update. At frame 600 both channels are therefore halved, but
  // the pan has not been applied yet.
  players_[0]->SetAisacControl("Pan", 0.1f, error);
  Render(256);
  EXPECT_NEAR(out_[0][600], full * 0.5f, 1e-3);
  EXPECT_NEAR(out_[1][600], full * 0.5f, 1e-3);
  players_[0]->Update(error);
  Render(256);
  EXPECT_NEAR(out_[0][900], full * 0.5f, 1e-3);
  // After Update, a pan of 0.1 leaves the left channel at half volume and cuts the right one to
  // 0.2 of it.
  EXPECT_NEAR(out_[1][900], full * 0.5f * 0.2f, 1e-3);
}

TEST_F(AudioKitTest, PauseHoldsThePosition) {
  const std::vector<float> signal = Ramp(2000);
  const Bytes adx = datagen::EncodeAdx({signal}, {});
  CueSheet* sheet = Attach(OneCue("tone", 1, adx).Build());
  Play(0, sheet, 1);
  int32_t error = 0;
  Render(500);
  // A paused player writes silence but keeps its status as playing.
  players_[0]->Pause(true, error);
  Render(500);
  EXPECT_EQ(Status(0), CriAuPlayer::kStatusPlaying);
  players_[0]->Pause(false, error);
  Render(1600);
  const std::vector<float> expected = Decode(adx);
  EXPECT_FLOAT_EQ(out_[0][499], expected[499]);
  EXPECT_EQ(out_[0][700], 0.0f);
  // Playback resumes at the sample where it paused: output frame 1000 carries decoded sample 500,
  // and output frame 2499 the last one, 1999.
  EXPECT_FLOAT_EQ(out_[0][1000], expected[500]);
  EXPECT_FLOAT_EQ(out_[0][2499], expected[1999]);
  EXPECT_EQ(Status(0), CriAuPlayer::kStatusStop);
}

TEST_F(AudioKitTest, UnknownCueIdIsRefused) {
  CueSheet* sheet = Attach(OneCue("tone", 1, datagen::EncodeAdx({Ramp(100)}, {})).Build());
  int32_t error = 0;
  players_[0]->SetCueById(sheet, 99, error);
  // An unknown ID sets the error to -1 and records the message. A later Start also fails, and the
  // player stays stopped.
  EXPECT_EQ(error, -1);
  EXPECT_TRUE(messages_.Has("E06051105:Not exist cue ID:'99'"));
  players_[0]->Start(error);
  EXPECT_EQ(error, -1);
  EXPECT_EQ(Status(0), CriAuPlayer::kStatusStop);
}

TEST_F(AudioKitTest, AttachableSheetsAreLimited) {
  const Bytes csb = OneCue("tone", 1, datagen::EncodeAdx({Ramp(100)}, {})).Build();
  for (int i = 0; i < 16; ++i) Attach(csb);
  CueSheet* extra = CueSheet::Create(heap_.get());
  int32_t error = 0;
  extra->LoadFromMemory(csb.data(), static_cast<uint32_t>(csb.size()), error);
  // Sixteen sheets fill the object, so a seventeenth is refused.
  object_->AttachCueSheet(extra, error);
  EXPECT_EQ(error, -1);
  EXPECT_TRUE(messages_.Has(
      "E06031001:Can't Attach Cue Sheet.  Attachable Cue Sheets (max=16) are already attached."));
  // Attaching a sheet that is already attached is refused with a different message.
  object_->AttachCueSheet(sheets_[3], error);
  EXPECT_EQ(error, -1);
  EXPECT_TRUE(messages_.Has(
      "E07100213:Can't Attach Cue Sheet.  Attachable Cue Sheets are already attached."));
  // The extra sheet is not in sheets_, so it has to be destroyed here rather than in TearDown.
  extra->Destroy(error);
}

TEST_F(AudioKitTest, DetachingASheetInUseStopsItsPlayer) {
  CueSheet* sheet = Attach(OneCue("tone", 1, datagen::EncodeAdx({Ramp(5000)}, {})).Build());
  Play(2, sheet, 1);
  int32_t error = 0;
  // Detaching a sheet while a player uses it still succeeds. A warning is recorded and the player
  // is stopped.
  object_->DetachCueSheet(sheet, error);
  EXPECT_EQ(error, 0);
  EXPECT_TRUE(messages_.Has(
      "W20071130:CueSheet has been detached though CriAuPlayer is still using it."));
  EXPECT_EQ(Status(2), CriAuPlayer::kStatusStop);
  // TearDown detaches every sheet in sheets_, so this one is attached again first.
  object_->AttachCueSheet(sheet, error);  // attached again for the tear-down
}

TEST_F(AudioKitTest, LoopingWaveformPlaysUntilStopped) {
  datagen::AdxEncodeOptions options;
  options.loop = true;
  options.loopStart = 320;
  options.loopEnd = 960;
  // The loop covers samples 320 to 960, which is 640 samples, inside a 1200-sample ramp.
  CueSheet* sheet = Attach(OneCue("loop", 1, datagen::EncodeAdx({Ramp(1200)}, options)).Build());
  Play(0, sheet, 1);
  Render(5000);
  EXPECT_EQ(Status(0), CriAuPlayer::kStatusPlaying);
  EXPECT_NE(out_[0][4999], 0.0f);
  // After the first pass the loop repeats every 640 samples.
  EXPECT_NEAR(out_[0][4000], out_[0][4640], 0.02f);
  int32_t error = 0;
  // Stop with 1 takes effect immediately: the status is Stop right after the call.
  players_[0]->Stop(1, error);
  EXPECT_EQ(Status(0), CriAuPlayer::kStatusStop);
}

TEST_F(AudioKitTest, VoiceLimitGroupStopsTheOldestVoice) {
  datagen::CueSheetWriter writer = OneCue("tone", 1, datagen::EncodeAdx({Ramp(5000)}, {}), "one");
  // The group "one" allows a single voice, so starting player 1 stops player 0, the older voice.
  writer.voiceLimitGroups = {{"one", 1}};
  CueSheet* sheet = Attach(writer.Build());
  Play(0, sheet, 1);
  Play(1, sheet, 1);
  EXPECT_EQ(Status(0), CriAuPlayer::kStatusStop);
  EXPECT_EQ(Status(1), CriAuPlayer::kStatusPlaying);
}

TEST_F(AudioKitTest, SynthWithChildrenPlaysThemTogether) {
  const std::vector<float> flat(500, 0.25f);
  datagen::CueSheetWriter writer;
  writer.cues = {{"both", 1, "both", "", 0}};
  datagen::SynthDef a;
  a.name = "a";
  a.element = "wave";
  datagen::SynthDef b = a;
  b.name = "b";
  datagen::SynthDef both;
  both.name = "both";
  // This synth of kind 1 plays both children at once, so the two 0.25 signals sum to about 0.5.
  both.kind = 1;
  both.children = {"a", "b"};
  writer.synths = {both, a, b};
  writer.elements = {{"wave", datagen::EncodeAdx({flat}, {}), 0, 0, 0, 0, 0}};
  CueSheet* sheet = Attach(writer.Build());
  Play(0, sheet, 1);
  Render(400);
  EXPECT_NEAR(out_[0][300], 0.5f, 0.02f);
}

TEST_F(AudioKitTest, StreamsAWaveformFromAnArchive) {
  const std::vector<float> signal = Ramp(3000);
  const Bytes adx = datagen::EncodeAdx({signal, signal}, {});
  datagen::CpkWriter writer;
  writer.Add({"", "stream_tone", 0, adx, false, 0, ""});
  // The second entry is flagged for compression. Its 20000 silent samples come out smaller, which
  // the assert below confirms.
  writer.Add({"", "stream_quiet", 1, datagen::EncodeAdx({std::vector<float>(20000, 0.0f)}, {}),
              true, 0, ""});
  const Bytes archive = writer.Build();
  ASSERT_LT(writer.Layout()[1].storedSize, writer.Layout()[1].extractedSize);
  files_.AddFile("Battle\\System\\TEST.cpk", archive.data(), archive.size());
  int32_t error = 0;
  platform::CriFsManagerCpk* manager =
      platform::CriFsManagerCpk::Create(heap_.get(), 0, &files_, error);
  managers_.push_back(manager);
  manager->BindFile("Battle\\System\\TEST.cpk", error);
  EXPECT_EQ(manager->GetStatus(), platform::CriFsManagerCpk::kStatusBusy);
  // BindFile only starts the work. The manager reaches ready through CriKitUpdate, tried up to 20
  // times.
  for (int i = 0; i < 20 && manager->GetStatus() == platform::CriFsManagerCpk::kStatusBusy; ++i) {
    platform::CriKitUpdate();
  }
  ASSERT_EQ(manager->GetStatus(), platform::CriFsManagerCpk::kStatusReady);

  datagen::CueSheetWriter sheetWriter;
  sheetWriter.cues = {{"streamed", 5, "s", "", 0}, {"quiet", 6, "q", "", 0}};
  datagen::SynthDef s;
  s.name = "s";
  s.element = "stream_tone";
  datagen::SynthDef q;
  q.name = "q";
  q.element = "stream_quiet";
  sheetWriter.synths = {s, q};
  sheetWriter.elements = {{"stream_tone", Bytes(), 0, 0, 0, 0, 0},
                          {"stream_quiet", Bytes(), 0, 0, 0, 0, 0}};
  CueSheet* sheet = Attach(sheetWriter.Build());
  sheet->SetStreamSource(manager, "", error);
  Play(0, sheet, 5);
  // A streamed cue waits in Prep until a kit update has fetched its data.
  EXPECT_EQ(Status(0), CriAuPlayer::kStatusPrep);
  platform::CriKitUpdate();
  EXPECT_EQ(Status(0), CriAuPlayer::kStatusPlaying);
  // Five passes of 768 frames, with an update after each, cover the 3000-sample stream.
  for (int i = 0; i < 5; ++i) {
    Render(768);
    platform::CriKitUpdate();
  }
  EXPECT_EQ(Status(0), CriAuPlayer::kStatusStop);
  const std::vector<float> expected = Decode(adx);
  for (uint32_t i = 0; i < 3000; ++i) ASSERT_FLOAT_EQ(out_[0][i], expected[i]) << i;
  EXPECT_EQ(out_[0][3000], 0.0f);

  // A compressed entry is decompressed on the manager's job before it plays.
  Play(1, sheet, 6);
  // Decompression runs on the manager's job, so the loop sleeps between updates, for up to 2000
  // rounds.
  for (int i = 0; i < 2000 && Status(1) == CriAuPlayer::kStatusPrep; ++i) {
    platform::CriKitUpdate();
    platform::Sleep(1);
  }
  EXPECT_EQ(Status(1), CriAuPlayer::kStatusPlaying);
  // Up to 40 passes of 768 frames cover the 20000 silent samples.
  for (int i = 0; i < 40 && Status(1) != CriAuPlayer::kStatusStop; ++i) {
    Render(768);
    platform::CriKitUpdate();
  }
  EXPECT_EQ(Status(1), CriAuPlayer::kStatusStop);
}

TEST_F(AudioKitTest, AhxWaveformPlaysAsSilenceOfItsLength) {
  Bytes ahx(4 + 80, 0);
  ahx[0] = 0x80;
  ahx[3] = 80;
  ahx[4] = 0x11;
  // The header is mono at 48000 Hz with version 6, the version the AHX checks accept.
  ahx[7] = 1;
  ahx[10] = static_cast<uint8_t>(48000 >> 8);
  ahx[11] = static_cast<uint8_t>(48000 & 0xFF);
  ahx[14] = 0x03;  // 1000 samples
  ahx[15] = 0xE8;
  ahx[18] = 6;
  CueSheet* sheet = Attach(OneCue("ahx", 1, ahx).Build());
  Play(0, sheet, 1);
  EXPECT_EQ(Status(0), CriAuPlayer::kStatusPlaying);
  Render(900);
  // After 900 frames of the 1000-sample length the player is still playing. It stops once 1100
  // frames have been rendered.
  EXPECT_EQ(Status(0), CriAuPlayer::kStatusPlaying);
  Render(200);
  EXPECT_EQ(Status(0), CriAuPlayer::kStatusStop);
  // The AHX decoder produces only zeros, so the whole output is silent.
  for (float sample : out_[0]) ASSERT_EQ(sample, 0.0f);
}

TEST_F(AudioKitTest, SegmentTablesPlayTheirSegmentsInMemoryAndStreamed) {
  // Two pieces of one waveform, each with a header of its own; the first without its end block.
  const std::vector<float> first = Ramp(640);
  const std::vector<float> second(320, 0.1f);
  Bytes head = datagen::EncodeAdx({first}, {});
  // Removing the final 18-byte block removes the end mark, so decoding carries on into the second
  // segment's data.
  head.resize(head.size() - AdxDecoder::kBlockSize);
  const Bytes tail = datagen::EncodeAdx({second}, {});
  datagen::UtfWriter table("Segments");
  table.AddColumn("Data", datagen::kUtfData);
  table.AddColumn("Loop", datagen::kUtfU8);
  table.AddRow({datagen::UtfValue::Blob(head), datagen::UtfValue::Number(0)});
  table.AddRow({datagen::UtfValue::Blob(tail), datagen::UtfValue::Number(0)});
  const Bytes segments = table.Build();

  datagen::CpkWriter writer;
  writer.Add({"", "seg", 0, segments, false, 0, ""});
  data_.push_back(writer.Build());
  files_.AddFile("segments.cpk", data_.back().data(), data_.back().size());
  int32_t error = 0;
  platform::CriFsManagerCpk* manager =
      platform::CriFsManagerCpk::Create(heap_.get(), 0, &files_, error);
  managers_.push_back(manager);
  manager->BindFile("segments.cpk", error);
  for (int i = 0; i < 20 && manager->GetStatus() == platform::CriFsManagerCpk::kStatusBusy; ++i) {
    platform::CriKitUpdate();
  }
  ASSERT_EQ(manager->GetStatus(), platform::CriFsManagerCpk::kStatusReady);

  // The memory cue plays the segment table's bytes directly as its waveform, while the streamed
  // cue reads the same bytes from the archive entry "seg".
  datagen::CueSheetWriter sheetWriter = OneCue("memory", 1, segments);
  sheetWriter.cues.push_back({"streamed", 2, "s", "", 0});
  datagen::SynthDef s;
  s.name = "s";
  s.element = "seg";
  sheetWriter.synths.push_back(s);
  sheetWriter.elements.push_back({"seg", Bytes(), 0, 0, 0, 0, 0});
  CueSheet* sheet = Attach(sheetWriter.Build());
  sheet->SetStreamSource(manager, "", error);

  Play(0, sheet, 1);
  Render(1200);
  EXPECT_EQ(Status(0), CriAuPlayer::kStatusStop);
  EXPECT_NEAR(out_[0][100], first[100], 0.02f);
  // The two pieces add up to 640 + 320 = 960 samples. Frame 959 still carries the 0.1 tail, and
  // frame 961 is silent.
  EXPECT_NE(out_[0][959], 0.0f);
  EXPECT_EQ(out_[0][961], 0.0f);

  // The output is cleared so the streamed run's frames are indexed from 0 again.
  for (auto& channel : out_) channel.clear();
  Play(1, sheet, 2);
  platform::CriKitUpdate();
  ASSERT_EQ(Status(1), CriAuPlayer::kStatusPlaying);
  Render(1200);
  EXPECT_EQ(Status(1), CriAuPlayer::kStatusStop);
  EXPECT_NEAR(out_[0][100], first[100], 0.02f);
  EXPECT_NE(out_[0][959], 0.0f);
  EXPECT_EQ(out_[0][961], 0.0f);
}
