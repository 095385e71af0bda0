#pragma once
// Lookups in a loaded stage pack (an "#EMB" container held in memory).
#include <cstdint>

// The index of the entry whose name equals `name` without regard to case; -1 for a null or
// invalid pack, a null or empty name, a pack without a name table, or no match.
int32_t StageFindPackEntry(const void* pack, uint32_t size, const char* name);
