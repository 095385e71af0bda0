// The sound output and the cabinet's wave sounds on a machine where no sound card answers: SDL
// is told to use ALSA (SDL_AUDIODRIVER=alsa), and ALSA's configuration names no device at all
// (ALSA_CONFIG_PATH=/dev/null), so the machine's own cards do not matter. Each case runs in a
// child process, whose environment and SDL audio are its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/audio/DirectSound.h"
#include "platform/audio/WaveSound.h"
#include "platform/system/LaunchSettings.h"
#include "sound/CriSmpSoundOutput.h"
#include "tools/datagen/ArcadeContent.h"

namespace {

int cardCheckFailures = 0;

void CardCheck(bool ok, const char* what) {
  if (ok) return;
  ++cardCheckFailures;
  std::fprintf(stderr, "check failed: %s\n", what);
}

// The game's sound at start-up, then three coins, each with its coin sound, which asks for a
// device of its own.
int StartSoundAndDropCoins(bool headless) {
  ::setenv("SDL_AUDIODRIVER", "alsa", 1);
  ::setenv("ALSA_CONFIG_PATH", "/dev/null", 1);
  platform::Settings().headless = headless;
  platform::SetDirectSoundProvider(nullptr);
  CardCheck(CriSmpSoundOutput::Initialize() == 1, "the output device initialises");
  CriSmpSoundOutput* output = CriSmpSoundOutput::Create();
  CardCheck(output != nullptr, "the output is made");
  if (output != nullptr) output->Start();
  const datagen::Tone tone[] = {{1000.0f, 20}};
  const datagen::Bytes wave = datagen::MakeToneWave(tone, 1);
  for (int coin = 0; coin < 3; ++coin) {
    platform::PlayWaveSound(wave.data(), static_cast<uint32_t>(wave.size()),
                            platform::kSoundMemory | platform::kSoundAsync);
  }
  if (output != nullptr) output->Destroy();
  CriSmpSoundOutput::Finalize();
  platform::CloseWaveSound();
  std::fflush(stderr);
  return cardCheckFailures;
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

struct CardCase {
  const char* name;
  bool headless;
  size_t soundOffLines;  // lines that say sound is off and why
};

class SoundCardTest : public ::testing::TestWithParam<CardCase> {};

// A windowed run says once that sound is off, naming the driver that found no card, and stays on
// the dummy driver: the coin sounds do not ask ALSA for the card again, nor say it again. A
// headless run takes the dummy driver at once and has nothing to say. Neither writes ALSA's own
// lines.
TEST_P(SoundCardTest, SaysOnceThatSoundIsOffAndKeepsTheLibrarysLinesOut) {
  const CardCase& card = GetParam();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto stderrOfTheRun = ::testing::Truly([&card](const std::string& err) {
    return Occurrences(err, "ALSA lib") == 0 &&
           Occurrences(err, "sound is off") == card.soundOffLines &&
           Occurrences(err, "on the alsa driver") == card.soundOffLines;
  });
  EXPECT_EXIT(std::_Exit(StartSoundAndDropCoins(card.headless)), ::testing::ExitedWithCode(0),
              stderrOfTheRun);
}

INSTANTIATE_TEST_SUITE_P(NoCard, SoundCardTest,
                         ::testing::Values(CardCase{"Windowed", false, 1},
                                           CardCase{"Headless", true, 0}),
                         [](const ::testing::TestParamInfo<CardCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
