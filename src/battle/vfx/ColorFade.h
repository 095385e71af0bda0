#pragma once
// The colour fades of the two players: per player a kind-0 and a kind-1 fade (flashes when hit,
// glows while charging). A singleton that the visual-effect module loads, starts, stops and
// unloads with itself; its update task "COLOR FADE MAIN" advances every fade.
#include <cstddef>
#include <cstdint>

#include "battle/BattleSetup.h"
#include "battle/vfx/ColorFadeEntry.h"

struct RoundStartInfo;
#include "core/Task.h"

constexpr uint32_t kKeyColorFadeMain = 0x5500000;
constexpr uint32_t kColorFadeTaskGroup = 256;
constexpr uint32_t kColorFadeTaskAttributes = 0x101;
constexpr int32_t kColorFadePlayers = 2;

class ColorFade {
 public:
  // The singleton, built on first use with an empty setup copy.
  static ColorFade& Instance();

  void CreateFades(int32_t player);
  void Load(const BattleSetup* setup);
  int32_t IsReady() const { return 1; }
  void Start(const RoundStartInfo* info);
  void Stop();
  void DestroyFades(int32_t player);
  void Unload();
  void ResetAll();
  // The fade of kind 0 or 1 of player 0..1, or null.
  ColorFadeEntry* GetFade(int32_t kind, int32_t player) const;
  // Ignored for a null record, a player above 1 or a missing fade.
  void Play(const ColorFadeRecord* record, int32_t kind, int32_t player);
  void UpdateAll();

 private:
  ColorFade() { setup_.Reset(); }
  ~ColorFade();
  ColorFade(const ColorFade&) = delete;
  ColorFade& operator=(const ColorFade&) = delete;
  static void MainTask(TaskHandle* handle);

  BattleSetup setup_;
  ColorFadeEntry* fades_[kColorFadePlayers][2] = {};
  TaskHandle mainTask_ = nullptr;
};

// True when a block starts with the magic "#EMA".
bool IsEmaData(const void* block, size_t size);
