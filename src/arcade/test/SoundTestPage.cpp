/*
 * Builds the sound test as a field option page. Two number rows pick an entry of the built-in
 * music and effect lists, and two named rows edit the music and effect volume settings. Selecting
 * an entry row plays it through the menu's TestSound. Each play, volume change or factory reset
 * then sends both volumes to the sound service. The sound service is opened in the constructor and
 * closed in the destructor.
 */
#include "arcade/test/SoundTestPage.h"

#include <initializer_list>

#include "arcade/bookkeeping/ConfigRecord.h"
#include "arcade/test/SoundPlayList.h"
#include "arcade/test/TestMenu.h"
#include "arcade/test/TestSound.h"

namespace {

// Must match the order of the AddRow and AddField calls in the constructor; FACTORY SETTING and
// EXIT follow these rows.
enum SoundRow : int32_t { kMusicRow = 0, kEffectRow, kMusicVolumeRow, kEffectVolumeRow };

// Values from 0 to 100 in steps of 5; the default of 75 is one of them.
constexpr TestValueName kVolumes[] = {
    {0, "0"},   {5, "5"},   {10, "10"}, {15, "15"}, {20, "20"}, {25, "25"}, {30, "30"},
    {35, "35"}, {40, "40"}, {45, "45"}, {50, "50"}, {55, "55"}, {60, "60"}, {65, "65"},
    {70, "70"}, {75, "75"}, {80, "80"}, {85, "85"}, {90, "90"}, {95, "95"}, {100, "100"}};
constexpr int32_t kDefaultVolume = 75;

TestField MusicVolume() {
  return {[](const ConfigRecord& c) -> int32_t { return c.bgmVolume; },
          [](ConfigRecord& c, int32_t v) { c.bgmVolume = v; }};
}
TestField EffectVolume() {
  return {[](const ConfigRecord& c) -> int32_t { return c.seVolume; },
          [](ConfigRecord& c, int32_t v) { c.seVolume = v; }};
}

// An empty list still gives the range 0 to 0; there Entry fails, so nothing plays.
int32_t LastIndex(const SoundPlayList& list) { return list.Count() > 0 ? list.Count() - 1 : 0; }

}  // namespace

SoundTestPage::SoundTestPage(TestMenu& menu)
    : TestFieldOptionPage(menu, kTestSound, "SOUND TEST", kTestMainMenu) {
  AddRow(TestOptionRow::Number("BGM", "", 0, 0, LastIndex(SoundPlayList::Music())));
  AddRow(TestOptionRow::Number("SE", "", 0, 0, LastIndex(SoundPlayList::Effects())));
  AddField(TestOptionRow::Named("BGM VOLUME", " %", kVolumes, kDefaultVolume), MusicVolume());
  AddField(TestOptionRow::Named("SE VOLUME", " %", kVolumes, kDefaultVolume), EffectVolume());
  FinishRows();
  menu_.Sound().Open();
}

SoundTestPage::~SoundTestPage() { menu_.Sound().Close(); }

int32_t SoundTestPage::Select(int32_t row) {
  if (row == kMusicRow) {
    PlayMusic(rows_[row].value);
  } else if (row == kEffectRow) {
    PlayEffect(rows_[row].value);
  } else {
    return TestFieldOptionPage::Select(row);
  }
  // Volumes are sent again after each play, taken from the current settings.
  ApplyVolumes();
  return 0;
}

void SoundTestPage::Change(int32_t row) {
  TestFieldOptionPage::Change(row);
  ApplyVolumes();
}

void SoundTestPage::FactorySetting() {
  // Only the volume rows are reset; the chosen music and effect entries stay as they are.
  for (int32_t row : {kMusicVolumeRow, kEffectVolumeRow}) {
    rows_[row].value = rows_[row].defaultValue;
    WriteField(row);
  }
  ApplyVolumes();
}

void SoundTestPage::PlayMusic(int32_t index) {
  SoundPlayEntry entry;
  if (!SoundPlayList::Music().Entry(index, &entry)) return;
  TestSound& sound = menu_.Sound();
  // loaded_ holds the index whose sheet was last loaded on this channel, or -1 for none. The sheet
  // is reloaded whenever a different entry is chosen, even if that entry names the same sheet.
  if (index != loaded_[TestSound::kMusic]) {
    sound.LoadSheet(TestSound::kMusic, entry.path);
    loaded_[TestSound::kMusic] = index;
  }
  // A press while music plays stops it instead of starting the chosen cue, so starting a new entry
  // during playback takes a second press.
  if (sound.IsPlaying(TestSound::kMusic)) {
    sound.Stop(TestSound::kMusic);
  } else {
    sound.Play(TestSound::kMusic, static_cast<int32_t>(entry.cue));
  }
}

void SoundTestPage::PlayEffect(int32_t index) {
  SoundPlayEntry entry;
  if (!SoundPlayList::Effects().Entry(index, &entry)) return;
  TestSound& sound = menu_.Sound();
  if (index != loaded_[TestSound::kEffects]) {
    sound.LoadSheet(TestSound::kEffects, entry.path);
    loaded_[TestSound::kEffects] = index;
  }
  // An effect restarts from the beginning on every press.
  sound.Stop(TestSound::kEffects);
  sound.Play(TestSound::kEffects, static_cast<int32_t>(entry.cue));
}

void SoundTestPage::ApplyVolumes() {
  // The settings are percentages, so 75 becomes 0.75.
  menu_.Sound().SetVolumes(static_cast<float>(Config().bgmVolume) / 100.0f,
                           static_cast<float>(Config().seVolume) / 100.0f);
}
