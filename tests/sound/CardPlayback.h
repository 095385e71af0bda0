#pragma once
// Helpers of the tests that play cues through the whole sound layer: the samples of a sound
// element as the game's decoder gives them, the fake card played until a voice has ended, and
// the comparison of what the feeder wrote with the decoded samples at a given volume.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/audio/AudioKit.h"
#include "platform/audio/CriAuPlayer.h"
#include "platform/audio/FakeDirectSound.h"
#include "sound/AdxDecoder.h"
#include "sound/AdxHeader.h"
#include "sound/CriSmpSoundOutput.h"
#include "sound/CueSheet.h"
#include "sound/SoundManager.h"

// The first channel of the element's waveform as the game decodes it.
inline std::vector<float> DecodeElement(CueSheet* sheet, const char* name) {
  int32_t error = 0;
  SoundElementRecord element;
  EXPECT_TRUE(sheet->FindSoundElementByName(name, &element, error));
  AdxHeaderInfo info;
  AdxParseHeaderInfo(element.data, element.dataSize, &info);
  AdxDecoder decoder;
  decoder.Reset();
  decoder.SetChannelCount(info.channels);
  decoder.SetCoefficients(info.cutoff, info.sampleRate);
  std::vector<std::vector<float>> channels(info.channels,
                                           std::vector<float>(info.totalSamples + 32));
  std::vector<float*> out;
  for (auto& channel : channels) out.push_back(channel.data());
  uint32_t used = 0;
  AdxDecoder::DecodeFrames(&decoder, info.totalSamples, element.data + info.dataOffset,
                           element.dataSize - info.dataOffset, &used, info.channels, out.data(),
                           info.totalSamples + 32);
  channels[0].resize(info.totalSamples);
  return channels[0];
}

// Lets the card play, each round moving its cursor on by what a 16 ms pass uses, until the
// voice has been stopped for ten rounds (at most 20 s). Returns whether it stopped.
inline bool PlayCardUntilVoiceEnds(platform::FakeSoundBuffer* buffer, int32_t voice) {
  platform::CriAuPlayer* player = SoundManager::GetPlayer(voice);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int quietRounds = 0;
  int32_t error = 0;
  while (quietRounds < 10 && std::chrono::steady_clock::now() < deadline) {
    platform::CriKitUpdate();
    buffer->AdvancePlayCursor(768 * 12);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    quietRounds = player->GetStatus(error) == platform::CriAuPlayer::kStatusStop ? quietRounds + 1
                                                                                 : 0;
  }
  return player->GetStatus(error) == platform::CriAuPlayer::kStatusStop;
}

// Checks that the six-channel frames the feeder wrote hold `expected` x gain once, whole, on
// the front pair, with silence on the other channels and after the cue's end. The start is
// found by a stretch of the cue's samples.
inline void ExpectCueOnCard(const std::vector<int16_t>& written, const std::vector<float>& expected,
                            float gain) {
  const size_t frames = written.size() / 6;
  ASSERT_GT(expected.size(), 1000u);
  size_t start = frames;
  for (size_t k = 0; k + expected.size() <= frames && start == frames; ++k) {
    bool match = true;
    for (size_t i = 400; i < 432 && match; ++i) {
      match = written[(k + i) * 6] == CriSmpSoundOutputLoc::ToPcm(expected[i] * gain);
    }
    if (match) start = k;
  }
  ASSERT_LT(start, frames) << "the cue is not on the card";
  for (size_t i = 0; i < expected.size(); ++i) {
    const int16_t want = CriSmpSoundOutputLoc::ToPcm(expected[i] * gain);
    const int16_t* frame = &written[(start + i) * 6];
    ASSERT_EQ(frame[0], want) << i;  // front left
    ASSERT_EQ(frame[1], want) << i;  // front right
    for (int c = 2; c < 6; ++c) ASSERT_EQ(frame[c], 0) << i;
  }
  for (size_t f = start + expected.size(); f < frames; ++f) ASSERT_EQ(written[f * 6], 0) << f;
}
