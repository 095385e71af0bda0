#pragma once
// The volume table of the sound manager's 32 voices. Each voice has a fixed row naming a volume
// group and a volume category, and a gain its owner writes; the volume its player gets is
// category x group x gain x master. The game's options set the group volumes; scenes, scene
// transitions and the battle's sound set categories and gains. The mixer also keeps the common
// sound-effect sheet "Game\Sound\GAME_SE.csb" in cue-sheet slot 4 from start-up to shut-down.
// Main thread only.
#include <cstdint>

class CueSheetRequest;

class SoundMixer {
 public:
  static constexpr int32_t kVoices = 32;
  static constexpr int32_t kGroups = 7;
  static constexpr int32_t kCategories = 9;
  static constexpr int32_t kAllRows = -1;
  // SetCategoryVolume kinds beyond the single categories 0 to 8.
  static constexpr int32_t kCategoriesUpTo7 = -1;
  static constexpr int32_t kCategories0And1 = 10;
  static constexpr int32_t kCategories4To6 = 11;
  static constexpr int32_t kCategories5And6 = 12;
  static constexpr const char* kCommonSheetFile = "Game\\Sound\\GAME_SE.csb";

  struct VoiceRow {
    int32_t group;
    int32_t category;
    float gain;    // written by the voice's owner, not clamped
    float volume;  // the last volume sent to the player
  };

  // Every volume, gain and result back to 1.0 and applied; then the common sheet is requested
  // into slot 4 and read at once.
  static void Initialize();
  // Drops the common sheet's reference: the last one unloads slot 4 and frees the file.
  static void Finalize();

  // kAllRows applies every row in order; other numbers outside 0..31 do nothing. A row's volume
  // reaches its player, and a sound in progress when the player is active.
  static void ApplyVoiceVolume(int32_t row);
  // Clamped to 0..1; the group's rows are applied. Groups outside 0..6 do nothing.
  static void SetGroupVolume(int32_t group, float volume);
  // Clamped to 0..1; sets the categories of `kind` (0..8 one, -1 categories 0 to 7, 10, 11, 12
  // the pairs and runs above; any other kind nothing) and applies their rows.
  static void SetCategoryVolume(int32_t kind, float volume);
  // Plays only a cue the sheet in `slot` has (0 <= cueId < its cue count).
  static void PlayCueChecked(int32_t cueId, int32_t slot, int32_t voice);
  // -1 stops every voice of the audio object at once, 0..31 one voice; others do nothing.
  static void StopVoice(int32_t voice);
  static void PauseVoices5To8(bool paused);
  static void PauseVoices13To29(bool paused);
  static void PauseVoices30To31(bool paused);

  // The gain owners write before applying their row; rows outside 0..31 are ignored.
  static void SetGain(int32_t row, float gain);
  static const VoiceRow& GetRow(int32_t row);
  static float GetGroupVolume(int32_t group);
  static float GetCategoryVolume(int32_t category);
  static float GetMasterVolume();
  static const CueSheetRequest& GetCommonSheetRequest();

 private:
  static void ApplyRow(int32_t row);
  static void PauseVoices(int32_t first, int32_t last, bool paused);
};
