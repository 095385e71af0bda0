#pragma once
// A pointer as a number, for the alignment and offset checks of the heap tests.
#include <cstdint>

inline uintptr_t Address(const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); }
