#pragma once
// Two lookups into loaded data blocks shared by the character and effect code. Both check the
// tables against the block's size, so a damaged file gives null instead of a read past its end.
#include <cstdint>

// Action script block: u16 track count at byte 22, u32 offset of the track table at byte 24
// (0 = none); 12-byte entries beginning with a u16 track type. Returns the first entry of the
// given type, or null.
const uint8_t* FindActionScriptTrack(const uint8_t* block, uint32_t blockSize, uint16_t trackType);

// Effect table block: i32 entry count at byte 36, u32 offset of the entry array at byte 40
// (0 = none); 48-byte entries. Returns entry index for 0 <= index < count, else null.
const uint8_t* GetEffectEntry(int32_t index, const uint8_t* block, uint32_t blockSize);
