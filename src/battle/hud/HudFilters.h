#pragma once
// The two sprite filters of the battle HUD: 128 fits a texture of another size than the authored
// one (rendered text) at one texel per pixel; 129 plays a system sound at every evaluation.
#include <cstdint>

class SpriteFilter;

constexpr int32_t kFilterTexelFit = 128;
constexpr int32_t kFilterSystemSound = 129;

void RegisterHudFilters();
void UnregisterHudFilters();
SpriteFilter* GetHudFilter(int32_t id);
