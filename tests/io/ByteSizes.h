#pragma once
// One mebibyte: the file tests size their files in it, the loader's budget for one pass.
#include <cstdint>

inline constexpr uint32_t kMiB = 0x100000;
